#pragma once
// The query designer's design grid: ColumnsGrid on pnlDesign below the diagram. Each
// data row is one output field, expression, sort key or condition of the query; the
// grid always ends with one empty row where new fields go.
//
// DesignGrid.cpp: columns, rows, sorting, aggregate mode, the criteria editors;
// DesignGridEvents.cpp: the grid's mouse, drag, pick-list and change events and its
// pop-up menu.
#include "grid/Wextable.h"

#include <QStringList>

class QAction;
class QMenu;
class QToolButton;
class TfrmSQLEditor;
class TQBArea;
class TQBLbx;
class TQBTable;

// The criteria editors: the fragment rewritten by the field's data type. The number
// and date checks give false for a fragment they refuse.
QString CharacterCriteria(const QString& text);
bool NumberCriteria(const QString& text, QString& result);
bool DateCriteria(const QString& text, QString& result);

class TColumnsGrid : public TWextable {
    Q_OBJECT
public:
    TColumnsGrid(TfrmSQLEditor* editor, QWidget* parent);

    TfrmSQLEditor* Editor() const { return FEditor; }
    TQBArea* Area() const;
    bool AggregateMode() const;

    // Columns by role; the aggregate column is -1 outside aggregate mode.
    static constexpr int FieldCol = 1, TableCol = 2, OutputCol = 3;
    int AggregateCol() const { return AggregateMode() ? 4 : -1; }
    int SortCol() const { return AggregateMode() ? 5 : 4; }
    int DirectionCol() const { return SortCol() + 1; }
    int CriteriaCol() const { return SortCol() + 2; }
    int FirstOrCol() const { return SortCol() + 3; }

    // Window state of the grid.
    bool GridEmpty = true;
    bool CriteriaError = false;
    int GridRow = -1, GridCol = -1;
    QStringList SavedAggregates;

    // Row operations.
    void SetRowField(int row, const QString& tableName, const QString& field);
    void DeleteRow(int row);
    void DeleteTableRows(const QString& tableName);
    void ClearGrid();
    int NextSortNumber() const;
    void RemoveSort(int row);
    // A left press on a row's sort-order cell: numbered "昇順", or its sort removed.
    void ToggleSort(int row);
    // Appends an empty row when the last row is no longer empty.
    void EnsureTrailingRow();
    // Sum5 / btnSum: enters or leaves aggregate mode; false when a "*" row prevents it.
    bool ToggleAggregateMode();
    // The first row whose table names no table window gets the warning and its list.
    bool TableCheck();
    // Fields of a table window's list, inserted at the row (GridEmpty: at row 1).
    void DropFields(TQBLbx* list, int row);
    // A double-clicked field of a table window goes into the trailing row.
    void AddField(TQBTable* table, int index);
    // Moves a data row; the empty row stays last.
    void MoveRow(int from, int to);

    // Events, as the grid calls them.
    void ChangeValue(int col, int row, const QString& oldValue, const QString& newValue);
    void PicklistDropdown(int col, int row, QStringList& picklist);
    void PicklistCloseUp(int col, int row, const QString& value);
    void InvalidListValue(int col, int row, bool& showList);

    // Pop-up menu.
    QMenu* pmColumnsGrid = nullptr;
    QAction *Cut5 = nullptr, *Copy5 = nullptr, *Paste5 = nullptr, *Builder5 = nullptr, *Remove5 = nullptr,
            *ClearGrid5 = nullptr, *Sum5 = nullptr, *ShowDataType5 = nullptr;
    void PopupMenuPopup();
    void Builder5Click();
    // The toolbar button of aggregate mode.
    QToolButton* btnSum = nullptr;

    // Sets up the 10 columns and their widths.
    void ResetColumns();
    bool IsRowEmpty(int row) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void buildMenu();
    void initRow(int row);
    void renumberAfter(int removed);
    void syncEditability();
    void showNotInList();
    bool ValidateCriteria(int row, const QString& text, QString& result);
    TfrmSQLEditor* FEditor;
    int FMoveFrom = -1;
};

namespace zelvar::sqleditor {
// Builds pnlDesign with ColumnsGrid below the diagram (called by createDesignView).
void createDesignGrid(TfrmSQLEditor* editor);
TColumnsGrid* designGrid(TfrmSQLEditor* editor);
} // namespace zelvar::sqleditor
