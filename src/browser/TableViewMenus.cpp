// The table view's pop-up menus (the data grid's and the filter grid's), the filter
// grid's cell, key and drawing rules, the search and column-width buttons and help.
#include "browser/TableView.h"

#include "components/DBSearch.h"
#include "components/DBVGrid.h"
#include "components/DBVGridInput.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "grid/Wextable.h"
#include "grid/WextableEdit.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/Help.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

using namespace zelvar::browser;

namespace {

enum FilterCol { colName = 1, colType = 4, colShow = 6, colOp = 7, colLower = 8, colUpper = 9, colSortPos = 10,
                 colSortDir = 11, colLast = 11 };

QAction* menuItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

bool clipboardHasText()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    return mime && mime->hasText() && !mime->text().isEmpty();
}

} // namespace

void TfrmTableView::buildPopups()
{
    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    Print1 = menuItem(GridPopup, "Print1", QStringLiteral("印刷"));
    Preview1 = menuItem(GridPopup, "Preview1", QStringLiteral("印刷プレビュー"));
    ExportData1 = menuItem(GridPopup, "ExportData1", QStringLiteral("データ出力"));
    GridPopup->addSeparator();
    Cut1 = menuItem(GridPopup, "Cut1", QStringLiteral("切り取り(&T)"));
    Copy1 = menuItem(GridPopup, "Copy1", QStringLiteral("コピー(&C)"));
    Paste1 = menuItem(GridPopup, "Paste1", QStringLiteral("貼り付け(&P)"));
    GridPopup->addSeparator();
    DoNull1 = menuItem(GridPopup, "DoNull1", QStringLiteral("項目の値を「NULL」に設定"));
    GridPopup->addSeparator();
    RecFind1 = menuItem(GridPopup, "RecFind1", QStringLiteral("検索"));
    RecFindNext1 = menuItem(GridPopup, "RecFindNext1", QStringLiteral("次を検索"));
    GridPopup->addSeparator();
    Option1 = menuItem(GridPopup, "Option1", QStringLiteral("オプション(&O)..."));
    Help1 = menuItem(GridPopup, "Help1", QStringLiteral("ヘルプ(&H)"));

    SelectItemPopup = new QMenu(this);
    SelectItemPopup->setObjectName(QStringLiteral("SelectItemPopup"));
    mnuCut1 = menuItem(SelectItemPopup, "mnuCut1", QStringLiteral("切り取り(&T)"));
    mnuCopy1 = menuItem(SelectItemPopup, "mnuCopy1", QStringLiteral("コピー(&C)"));
    mnuPaste1 = menuItem(SelectItemPopup, "mnuPaste1", QStringLiteral("貼り付け(&P)"));
    SelectItemPopup->addSeparator();
    mnuColumnCopy1 = menuItem(SelectItemPopup, "mnuColumnCopy1", QStringLiteral("カラム名のコピー"));
    mnuClearFilterValue1 = menuItem(SelectItemPopup, "mnuClearFilterValue1", QStringLiteral("値を全てクリア"));
    SelectItemPopup->addSeparator();
    mnuSelectAll1 = menuItem(SelectItemPopup, "mnuSelectAll1", QStringLiteral("すべてを選択"));
    mnuSelectAll1->setProperty("tag", 1);
    mnuNotSelectAll1 = menuItem(SelectItemPopup, "mnuNotSelectAll1", QStringLiteral("選択解除"));
    mnuNotSelectAll1->setProperty("tag", 2);
    SelectItemPopup->addSeparator();
    mnuOption1 = menuItem(SelectItemPopup, "mnuOption1", QStringLiteral("オプション(&O)..."));
    mnuHelp1 = menuItem(SelectItemPopup, "mnuHelp1", QStringLiteral("ヘルプ(&H)"));

    zelvar::shell::bindCommandTargets(ExportData1, {QStringLiteral("TfrmExportData")});
    for (QAction* a : {Option1, mnuOption1})
        zelvar::shell::bindCommandTargets(a, {QStringLiteral("TfrmSetup")});

    connect(GridPopup, &QMenu::aboutToShow, this, [this] { GridPopupPopup(); });
    connect(SelectItemPopup, &QMenu::aboutToShow, this, [this] { SelectItemPopupPopup(); });
    const QString printTitle = QStringLiteral("[ %1 の内容 ]").arg(FOwnerName + u'.' + FObjectName);
    connect(Print1, &QAction::triggered, this, [this, printTitle] { FGridFrame->PrintGrid(printTitle); });
    connect(Preview1, &QAction::triggered, this, [this, printTitle] { FGridFrame->PreviewGrid(printTitle); });
    connect(ExportData1, &QAction::triggered, this, [this] { btnExportDataClick(); });
    for (QAction* a : {Cut1, mnuCut1})
        connect(a, &QAction::triggered, this, [this] { Cut1Click(); });
    for (QAction* a : {Copy1, mnuCopy1})
        connect(a, &QAction::triggered, this, [this] { Copy1Click(); });
    for (QAction* a : {Paste1, mnuPaste1})
        connect(a, &QAction::triggered, this, [this] { Paste1Click(); });
    connect(DoNull1, &QAction::triggered, this, [this] { DoNull1Click(); });
    connect(RecFind1, &QAction::triggered, this, [this] { btnRecFindClick(); });
    connect(RecFindNext1, &QAction::triggered, this, [this] { btnRecFindNexClick(); });
    for (QAction* a : {Option1, mnuOption1})
        connect(a, &QAction::triggered, this, [this] { Option1Click(); });
    connect(Help1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 54);
    });
    connect(mnuHelp1, &QAction::triggered, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 50);
    });
    connect(mnuColumnCopy1, &QAction::triggered, this, [this] { mnuColumnCopy1Click(); });
    connect(mnuClearFilterValue1, &QAction::triggered, this, [this] { mnuClearFilterValue1Click(); });
    connect(mnuSelectAll1, &QAction::triggered, this, [this] { mnuSelectAllClick(1); });
    connect(mnuNotSelectAll1, &QAction::triggered, this, [this] { mnuSelectAllClick(2); });

    // The data grid: its indicator column keeps the frame's own menu.
    TVDBGrid* grid = FGridFrame->DBGrid;
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, [this, grid](const QPoint& pos) {
        int col = -1, row = -1;
        grid->MouseCoord(pos.x(), pos.y(), col, row);
        if (col != 0) GridPopup->popup(grid->mapToGlobal(pos));
    });
    FilterGrid->OnDrawCell = [this](QObject*, QPainter* painter, int col, int row, const QRect& rect) {
        FilterGridDrawCell(painter, col, row, rect);
    };
    FilterGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FilterGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { SelectItemPopup->popup(FilterGrid->viewport()->mapToGlobal(pos)); });

    // Help contexts of the controls (F1 asks the control with the focus).
    using zelvar::platform::setHelpContext;
    setHelpContext(cmbFilter, 52);
    // F1 typed in the combo's edit box opens the filter's page.
    setHelpContext(cmbFilter->lineEdit(), 50);
    setHelpContext(FilterGrid, 50);
    setHelpContext(grid, 54);
    setHelpContext(FGridFrame->InpRecNo, 54);
}

// --- data grid pop-up --------------------------------------------------------------------------

void TfrmTableView::GridPopupPopup()
{
    TVDBGrid* grid = FGridFrame->DBGrid;
    Print1->setEnabled(!ReadOnlyLogon);
    zelvar::shell::setCommandEnabled(ExportData1, !ReadOnlyLogon);
    const bool noRange = grid->CellSelectionKind() == 0;
    const bool editorFocused = grid->IsEditorFocused();
    Cut1->setVisible(editorFocused && grid->EditorHasSelection() && noRange);
    Copy1->setVisible(editorFocused && grid->EditorHasSelection() && noRange);
    Paste1->setVisible(editorFocused && noRange && clipboardHasText());
    const bool gridActive = grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget());
    RecFind1->setVisible(gridActive && noRange);
    TField* field = grid->GetSelectedField();
    RecFindNext1->setVisible(gridActive && noRange && field &&
                             FGridFrame->DbSearch->LocateInfo().FieldName == field->FieldName());
    // Setting NULL changes the data: hidden on a read-only logon, and off while the grid is
    // read-only (a row-limited window or editing switched off), where it could not be posted.
    DoNull1->setVisible(!ReadOnlyLogon);
    DoNull1->setEnabled(FGridFrame->qyTableView->Active() && !grid->ReadOnly());
}

bool TfrmTableView::filterEditorInValueColumn() const
{
    const int col = FilterGrid->Col();
    return FilterGrid->EditorMode() && (col == colLower || col == colUpper);
}

void TfrmTableView::Cut1Click()
{
    QApplication::clipboard()->clear();
    if (filterEditorInValueColumn()) {
        FilterGrid->CutToClipboard();
        return;
    }
    TVDBGrid* grid = FGridFrame->DBGrid;
    if (!grid->IsEditorFocused()) return;
    if (TField* field = grid->GetSelectedField()) QApplication::clipboard()->setText(field->AsString());
    if (!btnEdit->isChecked() || grid->ReadOnly()) return;
    TOCIQuery* q = FGridFrame->qyTableView;
    try {
        q->Edit();
        grid->CutToClipboard();
    } catch (const EDatabaseError&) {
        q->Cancel();
    }
}

void TfrmTableView::Copy1Click()
{
    QApplication::clipboard()->clear();
    if (filterEditorInValueColumn()) {
        FilterGrid->CopyToClipboard();
        return;
    }
    TVDBGrid* grid = FGridFrame->DBGrid;
    if (grid->IsEditorFocused() || grid->CellSelectionKind() != 0) FGridFrame->RecCopy1Click();
}

void TfrmTableView::Paste1Click()
{
    if (filterEditorInValueColumn()) {
        FilterGrid->PasteFromClipboard();
        return;
    }
    TVDBGrid* grid = FGridFrame->DBGrid;
    if (grid->IsEditorFocused() || FGridFrame->qyTableView->State() == dsInsert) FGridFrame->RecPaste1Click();
}

void TfrmTableView::DoNull1Click()
{
    if (FGridFrame->DBGrid->ReadOnly()) return;
    FGridFrame->SetFieldNull();
}

void TfrmTableView::Option1Click()
{
    if (frmMain) frmMain->ShowOptionsDialog(7);
    UpdateToolButtons();
    UpdateRecordButtons();
}

// --- filter grid pop-up ------------------------------------------------------------------------

void TfrmTableView::SelectItemPopupPopup()
{
    TWextableInplaceEdit* editor = FilterGrid->InplaceEditor();
    const bool open = FilterGrid->EditorMode();
    const bool selected = open && editor->hasSelectedText();
    mnuCut1->setVisible(selected);
    mnuCopy1->setVisible(selected);
    mnuPaste1->setVisible(open && !editor->isReadOnly() && clipboardHasText());
    mnuColumnCopy1->setVisible(FFilterCol == colName);
}

void TfrmTableView::mnuColumnCopy1Click()
{
    const int row = FilterGrid->Row();
    if (row < 1 || row >= FilterGrid->RowCount()) return;
    QApplication::clipboard()->setText(FilterGrid->Cells(colName, row));
}

void TfrmTableView::mnuClearFilterValue1Click()
{
    if (FilterGrid->EditorMode()) FilterGrid->HideEditor();
    for (int r = 1; r < FilterGrid->RowCount(); ++r) {
        FilterGrid->SetCells(colOp, r, QStringLiteral("="));
        for (int c = colLower; c <= colSortDir; ++c)
            FilterGrid->SetCells(c, r, QString());
    }
    FilterGrid->viewport()->update();
}

void TfrmTableView::mnuSelectAllClick(int tag)
{
    if (FilterGrid->EditorMode()) FilterGrid->HideEditor();
    const QString mark = tag == 1 ? QStringLiteral("1") : QStringLiteral("0");
    for (int r = 1; r < FilterGrid->RowCount(); ++r)
        if (!FilterGrid->Cells(colName, r).isEmpty()) FilterGrid->SetCells(colShow, r, mark);
    FilterGrid->viewport()->update();
}

// --- filter grid rules -------------------------------------------------------------------------

bool TfrmTableView::FilterGridSelectCell(int col, int row)
{
    bool editable = true;
    const QString op = row >= 1 && row < FilterGrid->RowCount() ? FilterGrid->Cells(colOp, row) : QString();
    if (col <= 5 || col == colSortPos)
        editable = false;
    else if (col == colLower && op.contains(QLatin1String("NULL")))
        editable = false;
    else if (col == colUpper && (op.contains(QLatin1String("NULL")) || !op.contains(QLatin1String("BETWEEN"))))
        editable = false;
    else if (col == colSortDir && FilterGrid->Cells(colSortPos, row).isEmpty())
        editable = false;
    TGridOptions options = FilterGrid->Options();
    if (editable)
        options.Include(goEditing);
    else
        options.Exclude(goEditing);
    FilterGrid->SetOptions(options);
    return editable;
}

void TfrmTableView::FilterGridDrawCell(QPainter* painter, int col, int row, const QRect& rect)
{
    if (row < 1 || (col != colLower && col != colUpper)) return;
    const QString op = FilterGrid->Cells(colOp, row);
    const bool greyed = (col == colUpper && !op.contains(QLatin1String("BETWEEN"))) ||
                        (col == colLower && op.contains(QLatin1String("NULL")));
    if (!greyed) return;
    // The whole cell, its margin included, in the disabled colour; the kept value stays
    // readable in the disabled font colour.
    painter->save();
    painter->setClipRect(rect);
    painter->fillRect(rect.adjusted(-2, -2, 2, 2), zelvar::core::toQColor(OptDisabledBackColor));
    const QString text = FilterGrid->Cells(col, row);
    if (!text.isEmpty()) {
        painter->setFont(FilterGrid->Columns()[col]->Font());
        painter->setPen(zelvar::core::toQColor(OptDisabledFontColor));
        painter->drawText(rect.adjusted(2, 2, -2, -2), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                          text);
    }
    painter->restore();
}

bool TfrmTableView::FilterGridKeyPress(QKeyEvent* key)
{
    const int col = FilterGrid->Col();
    const int row = FilterGrid->Row();
    if (row < 1 || row >= FilterGrid->RowCount()) return false;
    FilterGridSelectCell(col, row);
    if (key->key() == Qt::Key_Delete && col == colOp) {
        if (FilterGrid->EditorMode()) FilterGrid->HideEditor();
        FilterGrid->SetCells(colOp, row, QStringLiteral("="));
        FilterGrid->viewport()->update();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (enter) {
        bool swallowed = false;
        if (col == colLower || col == colUpper) {
            // The typed text goes back to its cell first, then is normalised there.
            if (FilterGrid->EditorMode()) {
                FilterGrid->HideEditor();
                swallowed = true;
            }
            const QString value = FilterGrid->Cells(col, row);
            if (!value.isEmpty())
                FilterGrid->SetCells(
                    col, row,
                    NormalizeFilterValue(FilterGrid->Cells(colOp, row), FilterGrid->Cells(colType, row), value));
        }
        if (col >= colOp && col <= colLast && btnFilterExec->isChecked()) SetFilterActive(false);
        FilterGrid->viewport()->update();
        return swallowed;
    }
    // Characters (and Backspace): the operator, sort position and direction change by the
    // mouse and pick lists only, the lower value not under a NULL operator.
    const QString text = key->text();
    const bool character = !text.isEmpty() && (text[0].unicode() >= 32 || key->key() == Qt::Key_Backspace);
    if (!character) return false;
    const QString op = FilterGrid->Cells(colOp, row);
    if (col == colOp || col == colSortPos || col == colSortDir ||
        (col == colLower && op.contains(QLatin1String("NULL")))) {
        FilterGrid->viewport()->update();
        return true;
    }
    return false;
}

void TfrmTableView::FilterGridMouseDown(int col, int row)
{
    FFilterRow = row;
    FFilterCol = col;
    mnuColumnCopy1->setVisible(col == colName);
}

// --- search, width modes, export and help --------------------------------------------------------

void TfrmTableView::btnRecFindClick()
{
    TVDBGrid* grid = FGridFrame->DBGrid;
    if (grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget())) FGridFrame->FindRecord();
    UpdateToolButtons();
}

void TfrmTableView::btnRecFindNexClick()
{
    TVDBGrid* grid = FGridFrame->DBGrid;
    if (grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget())) FGridFrame->FindNextRecord();
    UpdateToolButtons();
}

void TfrmTableView::btnExportDataClick()
{
    TVDBGrid* grid = FGridFrame->DBGrid;
    const bool selectAll = grid->CellSelectionKind() == 0;
    if (selectAll) grid->SelectAllCells();
    if (frmMain) frmMain->ShowExportDataDialog(FOwnerName, FObjectName, grid, nullptr);
    if (selectAll) grid->UnselectAllCells();
}

void TfrmTableView::btnDataClick()
{
    btnData->setChecked(true);
    btnHeader->setChecked(false);
    FGridFrame->SetFitToTitles(false);
    if (!FGridFrame->DBGrid->Vertical() && FGridFrame->qyTableView->Active()) FGridFrame->DBGrid->FitColumnsToData();
}

void TfrmTableView::btnHeaderClick()
{
    btnHeader->setChecked(true);
    btnData->setChecked(false);
    FGridFrame->SetFitToTitles(true);
    if (!FGridFrame->DBGrid->Vertical() && FGridFrame->qyTableView->Active())
        FGridFrame->DBGrid->FitColumnsToTitles();
}

void TfrmTableView::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, pcView->currentWidget() == tabData ? 46 : 48);
}
