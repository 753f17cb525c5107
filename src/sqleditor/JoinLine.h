#pragma once
// A join line of the query designer: a transparent child of the diagram canvas that
// draws a four-point line between a field of one table window and a field of another
// (or of the same one, a self-join), and answers the mouse only inside a small polygon
// around its middle segment.
#include "sqleditor/QueryDesigner.h"

#include <QWidget>

// What a join line draws for its relation and size: the drawing pattern ('A' to 'E'),
// the four points, the two ends, the hit polygon and the arrowhead.
struct TLinkGeometry {
    char Pattern = 'A';
    QPoint P[4];
    QPoint EndPoint1, EndPoint2;
    bool Dotted = false;
    QPolygon HitPolygon;
    bool HasArrow = false;
    QPolygon Arrow; // the filled triangle
};

// Geometry of a line of the relation (LnkX, LnkY) and kind of join, W × H pixels.
TLinkGeometry LinkGeometry(bool selfJoin, int lnkX, int lnkY, int linkType, int w, int h);

// The description shown as the line's tool tip.
QString JoinDescription(const QString& table1, const QString& table2, int linkType, int linkOption,
                        const QString& field2, const QString& field1);

class TQBLink : public QWidget {
    Q_OBJECT
public:
    explicit TQBLink(TQBArea* area);

    QPointer<TQBTable> Table1, Table2;
    QString FieldName1, FieldName2;
    int LinkType = 0;
    int LinkOption = 0;
    int FieldIndex1 = 0, FieldIndex2 = 0;
    uint8_t LnkX = 1, LnkY = 1;
    QPoint EndPoint1, EndPoint2;
    QRegion HitRegion;
    bool Selected = false;
    char Pattern = 'A';

    TQBArea* Area() const { return FArea; }
    bool Uses(const TQBTable* table, int index) const
    {
        return (Table1 == table && FieldIndex1 == index) || (Table2 == table && FieldIndex2 == index);
    }
    // The tool tip from the current items at the field indexes.
    void UpdateHint();
    // Sets bounds, LnkX and LnkY from the two tables.
    void Layout();
    TLinkGeometry Geometry() const;
    // A left or right press inside the hit region.
    void Click(bool right, const QPoint& global = QPoint());

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    TQBArea* FArea;
};

// The vertical position (canvas coordinates) of a field's row in its table window.
int FieldRowY(const TQBTable* table, int index);

// The join-properties dialog.
class TQBLinkForm : public QDialog {
    Q_OBJECT
public:
    TQBLinkForm(TQBArea* area, TQBLink* link);
    QLineEdit *InpLeftTabName, *InpLeftFldName, *InpRightTabName, *InpRightFldName;
    QLabel *lblJoinType1, *lblJoinType2, *lblJoinType3;
    QRadioButton *rbJoinType1, *rbJoinType2, *rbJoinType3;
    QAbstractButton *btnOK, *btnCancel, *btnNewLink;
    void btnOKClick();
    void btnNewLinkClick();
    // True when the dialog closed after a join was made in the new-join dialog.
    bool NewLinkMade = false;

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    TQBArea* FArea;
    QPointer<TQBLink> FLink;
};

// The new-join dialog.
class TQBNewLinkForm : public QDialog {
    Q_OBJECT
public:
    explicit TQBNewLinkForm(TQBArea* area, QWidget* owner = nullptr);
    QComboBox *InpLeftTabName, *InpRightTabName, *InpLeftFldName, *InpRightFldName;
    QAbstractButton *btnOK, *btnCancel;
    void LeftTableCloseUp();
    void RightTableCloseUp();
    void btnOKClick();
    TQBLink* CreatedLink = nullptr;

private:
    void fillFields(QComboBox* tables, QComboBox* fields);
    TQBArea* FArea;
};

namespace zelvar::sqleditor {
// Runs a dialog modally; tests put a handler in place that works the dialog and
// closes it. An empty handler restores exec().
using DesignerDialogHandler = std::function<int(QDialog*)>;
DesignerDialogHandler setDesignerDialogHandler(DesignerDialogHandler handler);
int execDesignerDialog(QDialog* dialog);
} // namespace zelvar::sqleditor
