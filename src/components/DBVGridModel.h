#pragma once
// The Qt side of TVDBGrid: a table model over the grid's non-fixed cells (the record
// window of its data link by data column, transposed in vertical mode), the view that
// shows them with the fixed title and indicator cells as its headers, and the
// delegate and headers that hand every cell to the grid's cell painting.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableView>

class TCustomVDBGrid;

namespace zelvar::components {

class DBVGridModel : public QAbstractTableModel {
public:
    explicit DBVGridModel(TCustomVDBGrid* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Brings the model's row and column counts to the given ones.
    void setShape(int rows, int columns);

private:
    TCustomVDBGrid* grid_;
    int rows_ = 0;
    int columns_ = 0;
};

class DBVGridHeader : public QHeaderView {
public:
    DBVGridHeader(Qt::Orientation orientation, TCustomVDBGrid* grid, QWidget* parent);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TCustomVDBGrid* grid_;
};

class DBVGridDelegate : public QStyledItemDelegate {
public:
    DBVGridDelegate(TCustomVDBGrid* grid, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TCustomVDBGrid* grid_;
};

class DBVGridView : public QTableView {
public:
    explicit DBVGridView(TCustomVDBGrid* grid);
    // The raw grid cell of a model cell and back.
    int headerCols() const;
    int headerRows() const;
    // Sets header and section sizes without reporting them as the user's changes.
    void setSectionSize(Qt::Orientation orientation, int logical, int size);
    void setDefaultSectionSize(Qt::Orientation orientation, int size);
    // Hides or shows a column without reporting the size change as the user's.
    void setColumnShown(int logical, bool shown);
    bool sizing() const { return sizing_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    TCustomVDBGrid* grid_;
    bool sizing_ = false;
};

} // namespace zelvar::components
