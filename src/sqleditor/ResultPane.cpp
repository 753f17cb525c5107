// The SQL editor's result pane: showing the pane and its tabs, the data-sheet toolbar
// (column fit, vertical mode, editing, the grid's transaction, commit and rollback),
// the grid pop-up, the three toolbar toggles, the splitter limits, help and the print,
// preview and data-output commands.
#include "shell/CommonFrameDBGrid.h"
#include "sqleditor/SQLEditor.h"

#include "components/DBSearch.h"
#include "components/DBVGrid.h"
#include "components/DataSourceEx.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "shell/Main.h"
#include "shell/ScriptPrinting.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QClipboard>
#include <QMenu>
#include <QMouseEvent>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>

namespace {

// While a splitter's handle is dragged, its target may grow up to the container's
// height less 50 pixels; the end of a drag runs the given step.
class SplitterLimit : public QObject {
public:
    // Passing the splitter as QObject parent ties the filter's lifetime to it, which is why
    // callers can create one with new and keep no pointer.
    SplitterLimit(QSplitter* splitter, QWidget* target, QWidget* container, std::function<void()> endSplit)
        : QObject(splitter), splitter_(splitter), target_(target), container_(container),
          endSplit_(std::move(endSplit))
    {
        // QSplitter keeps a hidden handle at index 0, so the draggable ones start at 1. A splitter
        // with three panes gets the filter on handles 1 and 2; panes added after construction are
        // not covered.
        for (int i = 1; i < splitter->count(); ++i)
            splitter->handle(i)->installEventFilter(this);
    }

protected:
    // Watches the handles' mouse events without consuming them. The base class returns false, so
    // the handle still receives the press and release and the drag works as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            // The limit is worked out at each press, so it follows the container's current size. A
            // container 600 pixels high allows 550; one 40 pixels high would give -10, which
            // std::max turns into 0.
            target_->setMaximumHeight(std::max(0, container_->height() - 50));
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // QWIDGETSIZE_MAX is Qt's "no maximum" value. Lifting the limit before the end step
            // lets that step and later window resizes lay out the target freely.
            target_->setMaximumHeight(QWIDGETSIZE_MAX);
            // The end step is optional: two of the callers below pass nullptr, and calling an
            // empty std::function would throw.
            if (endSplit_) endSplit_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // None of these widgets is owned here. The target and container are used on every press or
    // release, so they must live as long as the splitter's handles can be dragged.
    QSplitter* splitter_;
    QWidget* target_;
    QWidget* container_;
    std::function<void()> endSplit_;
};

} // namespace

// Run this once, after the toolbar widgets, pnlGrid, FGrid and ResultFrame exist. A second call
// would add another help button and pop-up menu and connect each signal again, so that one click
// would run its command twice.
void TfrmSQLEditor::InitResultPaneCommands()
{
    btnResult->setCheckable(true);
    btnResult->setEnabled(false);
    btnResult->setToolTip(QStringLiteral("結果ペインを表示 (F6)"));
    // Not checkable, because the orientation is kept by the grid itself; btnVerticalClick asks
    // FGrid->Vertical() instead of the button.
    btnVertical->setCheckable(false);
    btnVertical->setToolTip(QStringLiteral("出力方向を変更します"));
    btnEdit->setToolTip(QStringLiteral("レコードの編集を不可にします"));
    btnTransaction->setToolTip(QStringLiteral("トランザクションの開始"));
    btnData->setToolTip(QStringLiteral("グリッドの列幅をデータ幅に調整"));
    btnHeader->setToolTip(QStringLiteral("グリッドの列幅を列名に調整"));
    // The exclusive group keeps one of the two fit buttons checked at a time. btnVerticalClick
    // relies on this when it looks at btnHeader to learn which fit to restore.
    auto* fit = new QButtonGroup(this);
    fit->setExclusive(true);
    fit->addButton(btnData);
    fit->addButton(btnHeader);
    btnData->setChecked(true);
    btnDBMS_OUTPUT->setToolTip(QStringLiteral("DBMS_OUTPUTを有効にする"));
    btnDebug->setToolTip(QStringLiteral("デバッグ"));
    // Tag mirrors the checked state: the toggled handler below writes it and btnDebugClick reads
    // it to find the opposite state.
    btnDebug->setProperty("Tag", 0);
    btnShowEditorButton->setToolTip(QStringLiteral("拡張ツール・バーを表示"));
    btnHelp = new QToolButton(pnlEditorButton1);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setText(QStringLiteral("ヘルプ"));
    btnHelp->setAutoRaise(true);
    pnlEditorButton1->layout()->addWidget(btnHelp);

    connect(btnResult, &QToolButton::clicked, this, [this] { btnResultClick(); });
    connect(btnVertical, &QToolButton::clicked, this, [this] { btnVerticalClick(); });
    connect(btnData, &QToolButton::clicked, this, [this] { btnDataClick(); });
    connect(btnHeader, &QToolButton::clicked, this, [this] { btnHeaderClick(); });
    connect(btnEdit, &QToolButton::clicked, this, [this] { btnEditClick(); });
    connect(btnTransaction, &QToolButton::clicked, this, [this] { btnTransactionClick(); });
    connect(btnCommit, &QToolButton::clicked, this, [this] { btnCommitClick(); });
    connect(btnRollback, &QToolButton::clicked, this, [this] { btnRollbackClick(); });
    connect(btnDBMS_OUTPUT, &QToolButton::clicked, this, [this] { btnDBMS_OUTPUTClick(); });
    connect(btnShowEditorButton, &QToolButton::clicked, this, [this] { btnShowEditorButtonClick(); });
    // The button's state is the debug flag, whether pressed or set.
    connect(btnDebug, &QToolButton::toggled, this, [this](bool on) {
        btnDebug->setProperty("Tag", on ? 1 : 0);
        btnDebug->setProperty("ImageIndex", on ? 100 : -1);
        DebugMode = on;
    });
    connect(btnHelp, &QToolButton::clicked, this, [this] { btnHelpClick(); });
    // With this context the shortcut fires only while the focus is in pnlGrid or one of its
    // children, so this F6 serves to hide the pane from inside it.
    auto* f6 = new QShortcut(QKeySequence(Qt::Key_F6), pnlGrid);
    f6->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f6, &QShortcut::activated, this, [this] { btnResultClick(); });

    GridPopup = new QMenu(this);
    GridPopup->setObjectName(QStringLiteral("GridPopup"));
    Task2 = GridPopup->addMenu(QStringLiteral("タスク"));
    Task2->setObjectName(QStringLiteral("Task2"));
    Print2 = Task2->addAction(QStringLiteral("印刷(&P)"));
    Preview2 = Task2->addAction(QStringLiteral("印刷プレビュー(&V)"));
    Task2->addSeparator();
    ExportData2 = Task2->addAction(QStringLiteral("データ出力(&X)..."));
    GridPopup->addSeparator();
    Cut2 = GridPopup->addAction(QStringLiteral("切り取り(&T)"));
    Copy2 = GridPopup->addAction(QStringLiteral("コピー(&C)"));
    Paste2 = GridPopup->addAction(QStringLiteral("貼り付け(&P)"));
    GridPopup->addSeparator();
    DoNull2 = GridPopup->addAction(QStringLiteral("項目の値を「NULL」に設定"));
    GridPopup->addSeparator();
    RecFind2 = GridPopup->addAction(QStringLiteral("検索(&S)..."));
    RecFindNext2 = GridPopup->addAction(QStringLiteral("次を検索(&N)"));
    GridPopup->addSeparator();
    Option2 = GridPopup->addAction(QStringLiteral("オプション(&O)..."));
    Help3 = GridPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    Help3->setShortcut(QKeySequence(Qt::Key_F1));
    // The object names equal the member names, which lets the actions be found by name through
    // Qt's object tree. An action added to the menu above needs a row here to get its name.
    const std::pair<QAction*, const char*> names[] = {
        {Print2, "Print2"},   {Preview2, "Preview2"}, {ExportData2, "ExportData2"},
        {Cut2, "Cut2"},       {Copy2, "Copy2"},       {Paste2, "Paste2"},
        {DoNull2, "DoNull2"}, {RecFind2, "RecFind2"}, {RecFindNext2, "RecFindNext2"},
        {Option2, "Option2"}, {Help3, "Help3"}};
    for (const auto& [action, name] : names)
        action->setObjectName(QLatin1String(name));
    // aboutToShow is emitted just before the menu appears, so the items' visibility is worked out
    // afresh from the focus, selection and clipboard of that moment.
    connect(GridPopup, &QMenu::aboutToShow, this, [this] { GridPopupPopup(); });
    // The argument true tells printCommand that the call came from the grid, so it prints the grid
    // whatever widget holds the focus when the action fires.
    connect(Print2, &QAction::triggered, this, [this] { btnPrintClick(true); });
    connect(Preview2, &QAction::triggered, this, [this] { btnPreviewClick(true); });
    connect(ExportData2, &QAction::triggered, this, [this] { btnExportDataClick(); });
    zelvar::shell::bindCommandTargets(ExportData2, {QStringLiteral("TfrmExportData")});
    connect(Cut2, &QAction::triggered, this, [this] { Cut2Click(); });
    connect(Copy2, &QAction::triggered, this, [this] { Copy2Click(); });
    connect(Paste2, &QAction::triggered, this, [this] { Paste2Click(); });
    connect(DoNull2, &QAction::triggered, this, [this] { DoNull2Click(); });
    connect(RecFind2, &QAction::triggered, this, [this] { RecFind2Click(); });
    connect(RecFindNext2, &QAction::triggered, this, [this] { RecFindNext2Click(); });
    connect(Option2, &QAction::triggered, this, [this] { Option2Click(); });
    connect(Help3, &QAction::triggered, this, [this] { Help3Click(); });
    // customContextMenuRequested is emitted only under this policy; with the default one the
    // handler below would not run.
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        int col = -1, row = -1;
        FGrid->MouseCoord(pos.x(), pos.y(), col, row);
        // The indicator column has the frame's own pop-up.
        if (col != 0) GridPopup->popup(FGrid->mapToGlobal(pos));
    });
    // Moving to another record changes what the navigation buttons may do, so they are refreshed
    // on each move. This assignment replaces any handler that was set before.
    ResultFrame->OnRecordMove = [this] { UpdateGridButtons(); };

    // Splitter limits; the designer's own splitter when it has one.
    auto* baseSplit = pnlBase->findChild<QSplitter*>(QStringLiteral("HSplitter2"));
    // The splitter is looked up by object name, and the limit is left out when pnlBase has none.
    // The same holds for HSplitter1 and pnlDesign further down.
    if (baseSplit) {
        // When a drag of this splitter ends, the heights inside both of its halves are reset to an
        // even split. pnlDesign is looked up again each time, so it may be absent.
        new SplitterLimit(baseSplit, pnlSQLEditor, pnlBase, [this] {
            if (auto* design = pnlSQLBuilder->findChild<QWidget*>(QStringLiteral("pnlDesign")))
                design->setFixedHeight(qRound(pnlSQLBuilder->height() / 2.0));
            // The second size is rounded and the first is the remainder, so the two add up to the
            // height. For 401, qRound(200.5) gives 201 and the sizes become 200 and 201.
            const int h = pnlSQLEditor->height();
            const int half = qRound(h / 2.0);
            HSplitter3->setSizes({h - half, half});
        });
    }
    new SplitterLimit(HSplitter3, pnlGrid, pnlSQLEditor, nullptr);
    if (auto* designSplit = pnlSQLBuilder->findChild<QSplitter*>(QStringLiteral("HSplitter1")))
        if (auto* design = pnlSQLBuilder->findChild<QWidget*>(QStringLiteral("pnlDesign")))
            new SplitterLimit(designSplit, design, pnlSQLBuilder, nullptr);
    SetHelpContexts();
    // Puts the buttons in their starting state; with the query still closed this disables them.
    UpdateGridButtons();
}

// --- result pane and tabs ------------------------------------------------------------------------

void TfrmSQLEditor::ShowResultPane(bool visible)
{
    // Set only when it changes: a script's run shows and hides the pane per statement.
    const QString tip =
        visible ? QStringLiteral("結果ペインを非表示 (F6)") : QStringLiteral("結果ペインを表示 (F6)");
    if (btnResult->toolTip() != tip) btnResult->setToolTip(tip);
    // Hiding the pane also disables its button. btnResultClick enables it again afterwards, so a
    // pane the user closed can be reopened, while one hidden by other callers keeps the button
    // off.
    btnResult->setEnabled(visible);
    btnResult->setChecked(visible);
    pnlGrid->setVisible(visible);
    // The focus is moved only while btnShowEditor is checked; otherwise it stays where it was.
    if (!btnShowEditor->isChecked()) return;
    // The grid takes the focus only when the pane is shown, the result is current, the last
    // statement was of kind 1 and the data sheet is the front tab. In every other case the focus
    // goes back to the text editor.
    if (btnResult->isChecked() && ResultCurrent && LastStatementKind == 1 &&
        PageResult->currentWidget() == tabResultDataSheet)
        FGrid->setFocus();
    else
        ActiveEditor()->setFocus();
}

// Serves both the button and F6. A click has already flipped the checkable button while F6 has
// not, so the new state is taken from the pane's visibility and ShowResultPane then sets the
// button to match.
void TfrmSQLEditor::btnResultClick()
{
    ShowResultPane(!pnlGrid->isVisible());
    // Must follow ShowResultPane, which disables the button when it hides the pane; without this
    // line the user could not open the pane again with it.
    btnResult->setEnabled(true);
    UpdateCommandStates();
}

void TfrmSQLEditor::ShowDataSheetTab(bool visible)
{
    const int i = PageResult->indexOf(tabResultDataSheet);
    // The tab is hidden, not removed, so its index and page stay valid. Setting the state only
    // when it differs avoids a needless relayout.
    if (PageResult->isTabVisible(i) != visible) PageResult->setTabVisible(i, visible);
}

void TfrmSQLEditor::ShowMessageTab(bool visible)
{
    const int i = PageResult->indexOf(tabMessage);
    if (PageResult->isTabVisible(i) != visible) PageResult->setTabVisible(i, visible);
}

// The argument governs the explain tab alone. The data sheet and message tabs both follow the
// query state: they are shown when the statement is of type 1 and its result is current, and
// hidden otherwise.
void TfrmSQLEditor::ShowExplainTab(bool visible)
{
    const bool query = FQuery->StatementType() == 1 && ResultCurrent;
    ShowDataSheetTab(query);
    ShowMessageTab(query);
    const int i = PageResult->indexOf(tabExplanPlan);
    if (PageResult->isTabVisible(i) != visible) PageResult->setTabVisible(i, visible);
}

// The first argument is ignored, since the data sheet's visibility comes from the statement type
// and ResultCurrent. Unlike ShowExplainTab, the message tab here follows the caller's argument.
void TfrmSQLEditor::ShowResultTabs(bool, bool explain, bool message)
{
    // The end state of the data sheet, explain and message tabs set in turn, where the
    // explain tab's rule decides the data sheet, set once each: hiding a tab only to show
    // it again relays out the pane (and the editor beside it) on every statement of a run.
    const bool query = FQuery->StatementType() == 1 && ResultCurrent;
    ShowDataSheetTab(query);
    const int i = PageResult->indexOf(tabExplanPlan);
    if (PageResult->isTabVisible(i) != explain) PageResult->setTabVisible(i, explain);
    ShowMessageTab(message);
}

// --- data-sheet toolbar ----------------------------------------------------------------------------

void TfrmSQLEditor::btnVerticalClick()
{
    // The grid must leave vertical mode before btnDataClick, which skips the fitting while the
    // grid is vertical. The two fit buttons are usable only in the horizontal layout, as
    // UpdateGridButtons also requires.
    if (FGrid->Vertical()) {
        FGrid->SetVertical(false);
        btnDataClick();
        btnHeader->setEnabled(true);
        btnData->setEnabled(true);
    } else {
        FGrid->SetVertical(true);
        FGrid->SetDefaultColWidth(OptDefaultColWidth);
        btnHeader->setEnabled(false);
        btnData->setEnabled(false);
    }
    // btnDataClick above has cleared OptSizeColToHeader and fitted to the data. If the header
    // button is the checked one, this sets the option again and fits to the titles, so the user's
    // choice survives the switch.
    if (btnHeader->isChecked()) btnHeaderClick();
}

void TfrmSQLEditor::btnDataClick()
{
    // The option is stored even when no query is open or the grid is vertical, so the choice is
    // remembered although nothing is fitted now.
    OptSizeColToHeader = false;
    if (!FGrid->Vertical() && FQuery->Active()) FGrid->FitColumnsToData();
}

void TfrmSQLEditor::btnHeaderClick()
{
    OptSizeColToHeader = true;
    if (FQuery->Active()) FGrid->FitColumnsToTitles();
}

void TfrmSQLEditor::btnEditClick()
{
    // Tag holds the edit mode, and the button's checked state is set from it in both branches.
    // UpdateGridButtons, Cut2Click and Paste2Click read the checked state, so the two must change
    // together. The tooltip names what the next click will do.
    if (btnEdit->property("Tag").toInt() != 0) {
        FGrid->SetReadOnly(true);
        btnEdit->setProperty("Tag", 0);
        btnEdit->setToolTip(QStringLiteral("レコード編集 %1").arg(QStringLiteral("可")));
        btnEdit->setChecked(false);
    } else {
        FGrid->SetReadOnly(false);
        btnEdit->setProperty("Tag", 1);
        btnEdit->setToolTip(QStringLiteral("レコード編集 %1").arg(QStringLiteral("不可")));
        btnEdit->setChecked(true);
    }
    UpdateGridButtons();
}

void TfrmSQLEditor::BeginGridTransaction()
{
    // A row still being edited is posted before the database is touched, so its changes do not get
    // caught between the old and the new state. Errors are not caught here; btnTransactionClick
    // reports them.
    if (FQuery->State() == dsEdit || FQuery->State() == dsInsert) FQuery->Post();
    if (!dmMain) return;
    TOCIDatabase* db = dmMain->DB;
    if (db->InTransaction())
        db->Commit();
    else
        db->StartTransaction();
}

void TfrmSQLEditor::btnTransactionClick()
{
    try {
        if (btnTransaction->isChecked()) {
            // Runs before cached updates are switched on, so the row posted there is handled under
            // the mode in force until now. If it throws, neither the cache mode nor the tooltip
            // changes.
            BeginGridTransaction();
            FQuery->SetCachedUpdates(true);
            btnTransaction->setToolTip(QStringLiteral("トランザクションの%1").arg(QStringLiteral("終了")));
        } else {
            // The cached changes are applied while caching is still on, and only then is it
            // switched off. If ApplyUpdates throws, the next two lines are skipped and caching
            // stays on with its changes.
            if (FQuery->Active()) FQuery->ApplyUpdates();
            FQuery->SetCachedUpdates(false);
            btnTransaction->setToolTip(QStringLiteral("トランザクションの%1").arg(QStringLiteral("開始")));
        }
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
    UpdateCommandStates();
}

void TfrmSQLEditor::btnCommitClick()
{
    try {
        bool applied = false;
        if (FQuery->Active()) {
            // Posting first makes the row being edited part of the pending changes, so it is
            // counted on the next line and written with the others.
            if (FQuery->State() == dsEdit || FQuery->State() == dsInsert) FQuery->Post();
            // Read before ApplyUpdates, because afterwards it would no longer tell whether there
            // was anything to write.
            applied = FQuery->UpdatesPending();
            FQuery->ApplyUpdates();
        }
        // The grid's changes just written count as the transaction to commit.
        if (dmMain && (applied || dmMain->DB->InTransaction())) {
            dmMain->DB->Commit();
            WriteEventLog(0, QStringLiteral("COMMIT"),
                          QStringLiteral("データベースのトランザクションを COMMIT しました。"));
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("COMMIT"), e.Message());
        ShowMsg(e.Message(), 1);
    }
    UpdateGridButtons();
}

void TfrmSQLEditor::btnRollbackClick()
{
    try {
        bool cancelled = false;
        if (FQuery->Active()) {
            // The row being edited is dropped first; it has not been posted, so CancelUpdates
            // below concerns the rows already in the cache.
            if (FQuery->State() == dsEdit || FQuery->State() == dsInsert) FQuery->Cancel();
            // Taken before CancelUpdates empties the cache, for the same reason as in
            // btnCommitClick.
            cancelled = FQuery->UpdatesPending();
            FQuery->CancelUpdates();
        }
        // Cached changes thrown away are a rollback of the grid's transaction.
        if (dmMain && (cancelled || dmMain->DB->InTransaction())) {
            // The condition is tested again because cancelled changes alone are enough to get
            // here, with no database transaction open to roll back. The log entry is written in
            // both cases.
            if (dmMain->DB->InTransaction()) dmMain->DB->Rollback();
            WriteEventLog(0, QStringLiteral("ROLLBACK"),
                          QStringLiteral("データベースのトランザクションを ROLLBACK しました。"));
        }
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
    UpdateGridButtons();
}

void TfrmSQLEditor::UpdateGridButtons()
{
    TDBGridFrame* frame = ResultFrame;
    // The frame may not exist yet, so a call at that point does nothing.
    if (!frame) return;
    const bool open = FQuery->Active();
    btnVertical->setEnabled(open);
    btnData->setEnabled(open && !FGrid->Vertical());
    btnHeader->setEnabled(open && !FGrid->Vertical());
    btnEdit->setEnabled(open);
    const bool editing = btnEdit->isChecked();
    // Commit and rollback need an open query, edit mode and auto-commit off. With auto-commit on,
    // both stay disabled even while editing.
    btnCommit->setEnabled(open && editing && !OptAutoCommit);
    btnRollback->setEnabled(open && editing && !OptAutoCommit);
    frame->pnlScrollButton->setEnabled(open);
    // The position of a closed query is not read: the scroll panel was disabled just above, and
    // the separate buttons keep their last state until a query opens.
    if (!open) return;
    frame->btnPrior->setEnabled(!FQuery->Bof());
    frame->btnNext->setEnabled(FQuery->RecNo() >= 0);
    frame->btnInsert->setEnabled(editing);
    frame->btnDelete->setEnabled(editing);
    frame->btnFirst->setEnabled(true);
    frame->btnLast->setEnabled(true);
}

// --- grid pop-up ---------------------------------------------------------------------------------

void TfrmSQLEditor::GridPopupPopup()
{
    Print2->setEnabled(!ReadOnlyLogon);
    // ExportData2 was bound with bindCommandTargets, so its enabled state is set through the
    // matching shell function and not on the action directly.
    zelvar::shell::setCommandEnabled(ExportData2, !ReadOnlyLogon);
    // Kind 0 means that no cells are selected as a range. The items for a single cell, such as
    // cut, paste, NULL and the searches, are hidden while a range is selected.
    const bool noRange = FGrid->CellSelectionKind() == 0;
    const bool editorFocused = FGrid->IsEditorFocused();
    Cut2->setVisible(editorFocused && FGrid->EditorHasSelection() && noRange);
    Copy2->setVisible(editorFocused && FGrid->EditorHasSelection() && noRange);
    Paste2->setVisible(editorFocused && noRange && !QApplication::clipboard()->text().isEmpty());
    DoNull2->setVisible(noRange);
    // isAncestorOf does not count the grid itself, hence the second test; the first covers a child
    // such as the cell editor. With no focus widget it gives false.
    const bool gridActive = FGrid->isAncestorOf(QApplication::focusWidget()) || FGrid->hasFocus();
    RecFind2->setVisible(gridActive && noRange);
    TField* field = FGrid->GetSelectedField();
    // Searching on is offered only in the column of the last search. If that was on ENAME and the
    // selected cell is in SAL, the item is hidden.
    RecFindNext2->setVisible(gridActive && noRange && field &&
                             ResultFrame->DbSearch->LocateInfo().FieldName == field->FieldName());
}

void TfrmSQLEditor::Cut2Click()
{
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // The whole field's text is put on the clipboard first. With edit mode off the method stops
    // after this, so cutting then acts as a copy and leaves the record unchanged.
    if (TField* field = FGrid->GetSelectedField()) clipboard->setText(field->AsString());
    if (!btnEdit->isChecked()) return;
    try {
        // The dataset has to be in edit state before the cell's text is cut. If the database
        // refuses, for example because the row cannot be edited, Cancel takes it out of that state
        // and no message is shown.
        FQuery->Edit();
        FGrid->CutToClipboard();
    } catch (const EDatabaseError&) {
        FQuery->Cancel();
    }
}

void TfrmSQLEditor::Copy2Click()
{
    // Cleared first so that, when the grid has nothing to copy, no older text is left to be pasted
    // by mistake.
    QApplication::clipboard()->clear();
    FGrid->CopyToClipboard();
}

void TfrmSQLEditor::Paste2Click()
{
    if (!btnEdit->isChecked()) return;
    try {
        // Same pattern as Cut2Click: enter edit state, change the cell, and cancel quietly on a
        // database error. The row is not posted here.
        FQuery->Edit();
        FGrid->PasteFromClipboard();
    } catch (const EDatabaseError&) {
        FQuery->Cancel();
    }
}

void TfrmSQLEditor::RecFind2Click()
{
    // The same focus test as in GridPopupPopup, repeated because the action can fire without the
    // menu having been opened. The command states are refreshed even when no search is started.
    if (FGrid->isAncestorOf(QApplication::focusWidget()) || FGrid->hasFocus()) ResultFrame->FindRecord();
    UpdateCommandStates();
}

void TfrmSQLEditor::RecFindNext2Click()
{
    ResultFrame->FindNextRecord();
}

void TfrmSQLEditor::Option2Click()
{
    if (frmMain) frmMain->ShowOptionsDialog(7);
}

void TfrmSQLEditor::DoNull2Click()
{
    ResultFrame->SetFieldNull();
}

// --- help ----------------------------------------------------------------------------------------

void TfrmSQLEditor::SetHelpContexts()
{
    // These numbers match the topics of the help commands: 34 is what btnHelpClick opens for the
    // SQL text, 54 what Help3Click opens for the grid.
    SQLText->setProperty("HelpContext", 34);
    FGrid->setProperty("HelpContext", 54);
    ResultFrame->InpRecNo->setProperty("HelpContext", 54);
}

void TfrmSQLEditor::Help3Click()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 54);
}

void TfrmSQLEditor::btnHelpClick()
{
    if (frmMain) frmMain->ShowHelpTopic(this, 15, 34);
}

// --- toolbar toggles --------------------------------------------------------------------------------

void TfrmSQLEditor::btnDBMS_OUTPUTClick()
{
    const bool down = btnDBMS_OUTPUT->isChecked();
    // The tooltip names what the next click will do, so a pressed button offers to disable the
    // output.
    btnDBMS_OUTPUT->setToolTip(
        QStringLiteral("DBMS_OUTPUTを%1にする").arg(down ? QStringLiteral("無効") : QStringLiteral("有効")));
    OptDbmsOutput = down;
    SaveButtonSettings();
}

void TfrmSQLEditor::btnShowEditorButtonClick()
{
    const bool down = btnShowEditorButton->isChecked();
    // The selector with the panel's object name limits the border to the panel; a bare rule would
    // be inherited by the buttons inside it. Setting an empty style sheet removes the border
    // again.
    const char* bevel = down ? "QWidget#%1 { border: 1px outset palette(mid); }" : "";
    pnlEditorButton1->setStyleSheet(down ? QString::fromLatin1(bevel).arg(pnlEditorButton1->objectName())
                                         : QString());
    pnlEditorButton2->setStyleSheet(down ? QString::fromLatin1(bevel).arg(pnlEditorButton2->objectName())
                                         : QString());
    btnShowEditorButton->setProperty("ImageIndex", down ? 202 : 201);
    pnlEditorButton2->setVisible(down);
    // Called after pnlEditorButton2 has been shown or hidden, so that the fitting works with its
    // new visibility.
    FitButtonPanel();
    btnShowEditorButton->setToolTip(
        QStringLiteral("拡張ツール・バーを%1").arg(down ? QStringLiteral("非表示") : QStringLiteral("表示")));
    OptShowEditorButton = down;
    SaveButtonSettings();
}

void TfrmSQLEditor::btnDebugClick()
{
    // Only the checked state is changed here; the toggled handler from InitResultPaneCommands does
    // the rest. With Tag 0 this checks the button, and the handler then sets Tag to 1 and
    // DebugMode to true.
    btnDebug->setChecked(btnDebug->property("Tag").toInt() == 0);
}

// --- print, preview and data output --------------------------------------------------------------

bool TfrmSQLEditor::gridHasFocus() const
{
    return FGrid->hasFocus() || FGrid->isAncestorOf(QApplication::focusWidget());
}

void TfrmSQLEditor::printCommand(bool preview, bool fromGrid)
{
    // The grid takes precedence over the editor. When neither has the focus and the call did not
    // come from the grid, both flags are false and the method ends without printing or showing a
    // message.
    const bool gridFocused = fromGrid || gridHasFocus();
    TEditorEx* view = ActiveEditor();
    const bool editorFocused = !gridFocused && view->hasFocus();
    const QString nothing = QStringLiteral("印刷できるものはありません。");
    // Only an open query without rows gives the message. With a closed query the grid branch
    // further down is skipped too, so nothing happens.
    if (gridFocused && FQuery->Active() && FQuery->IsEmpty()) {
        ShowMsg(nothing, 1);
        return;
    }
    if (editorFocused && view->length() == 0) {
        ShowMsg(nothing, 1);
        return;
    }
    const QString title = FileName + QStringLiteral(" のスクリプト内容");
    if (editorFocused) {
        // Both commands show the text in the print preview, which prints from there.
        zelvar::shell::PrepareScriptPrint(title, view->text(), true);
        zelvar::shell::PreviewScript(this);
    } else if (gridFocused && FQuery->Active()) {
        if (preview)
            ResultFrame->PreviewGrid(title);
        else
            ResultFrame->PrintGrid(title);
    }
}

void TfrmSQLEditor::btnPrintClick(bool fromGrid)
{
    printCommand(false, fromGrid);
}

void TfrmSQLEditor::btnPreviewClick(bool fromGrid)
{
    printCommand(true, fromGrid);
}

void TfrmSQLEditor::btnExportDataClick()
{
    // When no range is selected, all cells are selected for the export and released once the
    // dialog call returns. A range chosen by the user is exported as it is and stays selected.
    const bool selectAll = FGrid->CellSelectionKind() == 0;
    if (selectAll) FGrid->SelectAllCells();
    if (frmMain) frmMain->ShowExportDataDialog(QString(), ExtractFileBaseName(FileName), FGrid, nullptr);
    if (selectAll) FGrid->UnselectAllCells();
}
