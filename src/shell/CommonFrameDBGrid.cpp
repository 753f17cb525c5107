/*
 * Runs a result grid over one query: record movement, insert and delete, search, marker text,
 * column hints, and editing with commit and rollback. The constructor builds the parts and wires
 * them up, then lays the user's settings over them. Query events drive the display: opening
 * prepares the update statements, and opening or scrolling refreshes the record-number box and
 * calls OnRecordMove. Buttons and menu actions carry a command number that ends in MoveRecord,
 * while mouse and key events of the grid's inner widgets arrive through eventFilter. With cached
 * updates on, posted edits wait in the query until CommitTransaction applies them or
 * RollbackTransaction drops them.
 */
#include "shell/CommonFrameDBGrid.h"
#include "shell/LobEditor.h"

#include "components/DBSearch.h"
#include "components/DBVGrid.h"
#include "components/DataSourceEx.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "platform/Help.h"
#include "platform/MessageBox.h"
#include "shell/HelpBinding.h"
#include "shell/Main.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QThread>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <climits>
#include <utility>

using zelvar::platform::IDYES;
using zelvar::platform::MB_ICONQUESTION;
using zelvar::platform::MB_ICONWARNING;
using zelvar::platform::MB_YESNO;
using zelvar::platform::messageBox;

TDBGridFrame::TDBGridFrame(QWidget* owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("DBGridFrame"));
    buildForm();
    // Must follow buildForm, because it works on DBGrid and qyTableView, which do not exist
    // before.
    ApplyGridSettings(this);
}

TDBGridFrame::~TDBGridFrame()
{
    // The grid goes first so that no link outlives the data source and the query.
    DBGrid->SetDataSource(nullptr);
    // The handlers capture this frame. They are taken off so that an event raised by the query
    // while the rest is torn down cannot call into a frame whose own members are already gone.
    qyTableView->AfterOpen = nullptr;
    qyTableView->AfterScroll = nullptr;
    qyTableView->AfterPost = nullptr;
}

// Builds from the data outward: query, data source and search first, then the grid bound to them,
// then the button bar and the menus. The event filters come last, since they are put on child
// widgets that the grid must already have created.
void TDBGridFrame::buildForm()
{
    qyTableView = new TOCIQuery(this);
    qyTableView->FetchParams.RowsetSize = 100;
    qyTableView->SetMacroCheck(false);
    qyTableView->SetMacroChar(QChar());
    // Without the data module the query simply gets no database name here, and the frame can still
    // be built.
    if (dmMain) qyTableView->SetDatabaseName(dmMain->DB->DatabaseName());
    upTableView = new TOCIUpdateSQL(this);
    qyTableView->UpdateObject = upTableView;
    qyTableView->AfterOpen = [this](TDataSet*) { qyTableViewAfterOpen(); };
    qyTableView->AfterScroll = [this](TDataSet*) { qyTableViewAfterScroll(); };
    qyTableView->AfterPost = [this](TDataSet*) { qyTableViewAfterPost(); };

    dsTableView = new TDataSourceEx(this);
    dsTableView->SetDataSet(qyTableView);
    dsTableView->ChangeItemName = false;
    DataSourceEx::TDataOut* out = dsTableView->DataOut();
    out->AddItemName = false;
    out->AddRecNo = false;
    out->AddTextPrefix = false;
    out->BookMarked = true;
    out->SetDelimiterChar(QLatin1Char(','));
    out->SetQuoteChar(QLatin1Char('"'));
    out->SetTextPrefixChar(QLatin1Char('='));

    DbSearch = new TDBSearch(this);
    DbSearch->SetDataSource(dsTableView);
    // The wildcards are those of SQL LIKE: % for a run of characters and _ for a single one.
    DbSearch->SetMultiCharPattern(QStringLiteral("%"));
    DbSearch->SetSingleCharPattern(QLatin1Char('_'));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    pnlDBGrid = new QWidget(this);
    pnlDBGrid->setObjectName(QStringLiteral("pnlDBGrid"));
    layout->addWidget(pnlDBGrid);
    auto* gridLayout = new QVBoxLayout(pnlDBGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);

    DBGrid = new TVDBGrid(pnlDBGrid);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->SetCursorType(DBVGrid::ctCustom);
    DBGrid->DefaultDrawing = false;
    DBGrid->EnterLikeTab = false;
    // This font and most of the colours below are only starting values. The constructor calls
    // ApplyGridSettings right after this method, and that sets the fonts, the colours and the
    // maximum column width again from the settings.
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    DBGrid->setFont(font);
    DBGrid->SetTitleFont(font);
    DBGrid->SetFixedColsProperty(1);
    // deleteSelectedRows works from the grid's list of selected rows, so selecting several records
    // at once depends on this option.
    DBGrid->SetOptions(DBGrid->Options().Include(DBVGrid::dgMultiSelect));
    DBGrid->SetMarkerBackColor(zelvar::core::clYellow);
    DBGrid->SetMarkerFontColor(zelvar::core::clBlack);
    DBGrid->SetMaxColWidth(0);
    DBGrid->SetSelectBackColor(zelvar::core::clBlack);
    DBGrid->SetSelectFontColor(zelvar::core::clWhite);
    DBGrid->SetNullColor(zelvar::core::clRed);
    DBGrid->SetShowImages(false);
    DBGrid->SetShowMemoText(false);
    DBGrid->SetStripeColor(zelvar::core::clAqua);
    // The designed 16 pixels, or the font's line when that is taller.
    DBGrid->SetDefaultRowHeight(std::max(16, DBGrid->fontMetrics().height() + 2));
    DBGrid->SetTitlesWidth(100);
    DBGrid->SetDataSource(dsTableView);
    // The "..." button of a LOB cell (also Ctrl+Enter or a double click in its editor).
    DBGrid->OnEditButtonClick = [this](QObject*) { DBGridEditButtonClick(); };
    gridLayout->addWidget(DBGrid, 1);

    pnlScrollButton = new QWidget(pnlDBGrid);
    pnlScrollButton->setObjectName(QStringLiteral("pnlScrollButton"));
    gridLayout->addWidget(pnlScrollButton);
    auto* bar = new QHBoxLayout(pnlScrollButton);
    bar->setContentsMargins(2, 1, 2, 1);
    bar->setSpacing(1);
    // The tag is the command number that btnFirstClick hands to MoveRecord, so the tags here must
    // match the cases there. The buttons take no focus themselves; btnFirstClick gives it to the
    // grid after the command.
    auto speedButton = [this, bar](const char* name, int tag, const QString& text, const QString& hint) {
        auto* b = new QToolButton(pnlScrollButton);
        b->setObjectName(QLatin1String(name));
        b->setProperty("Tag", tag);
        b->setText(text);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, b] { btnFirstClick(b); });
        return b;
    };
    btnFirst = speedButton("btnFirst", 1, QStringLiteral("|◀"), QStringLiteral("最初のレコード (Ctrl+Home)"));
    btnPrior = speedButton("btnPrior", 2, QStringLiteral("◀"), QStringLiteral("前のレコード (↑)"));
    btnNext = speedButton("btnNext", 3, QStringLiteral("▶"), QStringLiteral("次のレコード (↓)"));
    btnLast = speedButton("btnLast", 4, QStringLiteral("▶|"), QStringLiteral("最後のレコード (Ctrl+End)"));
    btnInsert = speedButton("btnInsert", 5, QStringLiteral("＋"), QStringLiteral("新しいレコード"));
    btnDelete = speedButton("btnDelete", 6, QStringLiteral("－"), QStringLiteral("レコードの削除"));

    InpRecNo = new QSpinBox(pnlScrollButton);
    InpRecNo->setObjectName(QStringLiteral("InpRecNo"));
    // 0 stands for "no current record": showRecNo raises a negative record number to 0, and
    // InpRecNoKeyPress turns a typed 0 into 1.
    InpRecNo->setRange(0, INT_MAX);
    InpRecNo->setFocusPolicy(Qt::ClickFocus);
    // Typed digits do not change value() until the text is interpreted, so eventFilter has to call
    // interpretText before the number is used.
    InpRecNo->setKeyboardTracking(false);
    InpRecNo->setButtonSymbols(QAbstractSpinBox::NoButtons);
    InpRecNo->setFixedWidth(80);
    InpRecNo->installEventFilter(this);
    bar->addWidget(InpRecNo);
    bar->addStretch(1);

    lblMarker = new QLabel(QStringLiteral("マーカー："), pnlScrollButton);
    bar->addWidget(lblMarker);
    InpMarker = new QLineEdit(pnlScrollButton);
    InpMarker->setObjectName(QStringLiteral("InpMarker"));
    InpMarker->setFixedWidth(140);
    InpMarker->setContextMenuPolicy(Qt::CustomContextMenu);
    InpMarker->installEventFilter(this);
    bar->addWidget(InpMarker);
    // The 2 extra pixels are the bar's top and bottom margins of 1 each. A marker box 21 pixels
    // high leaves the bar at 25, one of 28 makes it 30.
    pnlScrollButton->setFixedHeight(std::max(25, InpMarker->sizeHint().height() + 2));
    btnClear = new QToolButton(pnlScrollButton);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setText(QStringLiteral("×"));
    btnClear->setToolTip(QStringLiteral("マーカーをクリア"));
    btnClear->setAutoRaise(true);
    btnClear->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(btnClear);
    connect(btnClear, &QToolButton::clicked, this, [this] { btnClearClick(); });
    connect(InpMarker, &QLineEdit::textChanged, this, [this] { InpMarkerChange(); });

    IndicatorPopup = new QMenu(this);
    IndicatorPopup->setObjectName(QStringLiteral("IndicatorPopup"));
    // Has to run before RecCopy1->menu() is connected below. Menu entries appear in the order they
    // are added, so moving this call also moves its entries relative to the paste, insert and
    // delete actions.
    buildOutputParts();
    RecPaste1 = IndicatorPopup->addAction(QStringLiteral("レコードの貼り付け"));
    IndicatorPopup->addSeparator();
    RecInsert1 = IndicatorPopup->addAction(QStringLiteral("新しいレコード(&W)"));
    // The same command numbers as on the insert and delete buttons; RecInsert1Click reads them for
    // both actions.
    RecInsert1->setProperty("Tag", 5);
    RecDelete1 = IndicatorPopup->addAction(QStringLiteral("レコードの削除"));
    RecDelete1->setProperty("Tag", 6);
    connect(IndicatorPopup, &QMenu::aboutToShow, this, [this] { IndicatorPopupPopup(); });
    connect(RecCopy1->menu(), &QMenu::aboutToShow, this, [this] { RecCopy1Click(); });
    connect(RecPaste1, &QAction::triggered, this, [this] { RecPaste1Click(); });
    connect(RecInsert1, &QAction::triggered, this, [this] { RecInsert1Click(RecInsert1); });
    connect(RecDelete1, &QAction::triggered, this, [this] { RecInsert1Click(RecDelete1); });

    MarkerPopup = new QMenu(this);
    MarkerPopup->setObjectName(QStringLiteral("MarkerPopup"));
    mnuCut1 = MarkerPopup->addAction(QStringLiteral("切り取り(&X)"));
    mnuCut1->setShortcut(QKeySequence(QStringLiteral("Ctrl+X")));
    mnuCopy1 = MarkerPopup->addAction(QStringLiteral("コピー(&C)"));
    mnuCopy1->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    mnuPaste1 = MarkerPopup->addAction(QStringLiteral("貼り付け(&P)"));
    mnuPaste1->setShortcut(QKeySequence(QStringLiteral("Ctrl+V")));
    MarkerPopup->addSeparator();
    mnuOption1 = MarkerPopup->addAction(QStringLiteral("オプション(&O)..."));
    mnuOption1->setShortcut(QKeySequence(QStringLiteral("Alt+F7")));
    mnuHelp1 = MarkerPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    mnuHelp1->setShortcut(QKeySequence(QStringLiteral("F1")));
    // Keeps this F1 from acting for the whole window, where other widgets have help contexts of
    // their own.
    mnuHelp1->setShortcutContext(Qt::WidgetShortcut);
    zelvar::platform::setHelpContext(InpMarker, 50);
    connect(mnuHelp1, &QAction::triggered, this, [this] { mnuHelp1Click(); });
    connect(mnuOption1, &QAction::triggered, this, [this] { mnuOption1Click(); });
    connect(MarkerPopup, &QMenu::aboutToShow, this, [this] { MarkerPopupPopup(); });
    connect(mnuCut1, &QAction::triggered, this, [this] { mnuCut1Click(); });
    connect(mnuCopy1, &QAction::triggered, this, [this] { mnuCopy1Click(); });
    connect(mnuPaste1, &QAction::triggered, this, [this] { mnuPaste1Click(); });
    connect(InpMarker, &QLineEdit::customContextMenuRequested, this,
            [this](const QPoint& p) { MarkerPopup->popup(InpMarker->mapToGlobal(p)); });

    // Pointer and key events of the grid's cells and titles.
    DBGrid->ViewPort()->setMouseTracking(true);
    // A scroll area receives mouse events on its viewport but key events on itself, which is why
    // viewports and views both get the filter. Tracking is needed because the title hints must
    // follow the pointer with no button held down.
    DBGrid->ViewPort()->installEventFilter(this);
    for (QHeaderView* header : DBGrid->findChildren<QHeaderView*>()) {
        header->setMouseTracking(true);
        header->viewport()->setMouseTracking(true);
        header->viewport()->installEventFilter(this);
    }
    // Covers only the views that exist at this moment. A scroll area added to the grid later would
    // need its own filter.
    for (QAbstractScrollArea* view : DBGrid->findChildren<QAbstractScrollArea*>())
        view->installEventFilter(this);
}

// Can be called again on a frame in use, for example after the options changed. An open result
// then has its columns fitted anew, which is why fonts, NULL and memo display and the width limits
// are set before the fitting.
void TDBGridFrame::ApplyGridSettings(TDBGridFrame* frame)
{
    using zelvar::core::defaultDataSheetFont;
    TVDBGrid* grid = frame->DBGrid;
    grid->setFont(defaultDataSheetFont().font);
    grid->SetTitleFont(defaultDataSheetFont().font);
    grid->SetColor(OptSheetBackColor);
    grid->SetNullColor(OptSheetNullColor);
    grid->SetSelectBackColor(OptSheetSelectBackColor);
    grid->SetSelectFontColor(OptSheetSelectFontColor);
    grid->SetStripeColor(OptGridStripColor);
    grid->SetMarkerBackColor(OptSheetMarkerBackColor);
    grid->SetMarkerFontColor(OptSheetMarkerFontColor);
    grid->SetDefaultColWidth(OptDefaultColWidth);
    grid->SetMaxColWidth(OptDefaultColWidth2);
    grid->SetShowNull(OptShowNull);
    grid->SetShowMemoText(OptShowMemo);
    grid->EnterLikeTab = OptEnterLikeTab;
    grid->SetReadOnly(!OptAllowEdit);
    if (frame->qyTableView->Active()) {
        if (frame->FitToTitles)
            grid->FitColumnsToTitles();
        else
            grid->FitColumnsToData();
    }
    grid->SetGridStyle(OptGridStrip ? DBVGrid::gtStriped : DBVGrid::gtNormal);
    // The options are read, changed and written back as a whole, so that the others, such as
    // multiple selection, keep their state.
    DBVGrid::TDBGridOptions options = grid->Options();
    if (OptHorizontalLine)
        options.Include(DBVGrid::dgRowLines);
    else
        options.Exclude(DBVGrid::dgRowLines);
    if (OptVerticalLine)
        options.Include(DBVGrid::dgColLines);
    else
        options.Exclude(DBVGrid::dgColLines);
    grid->SetOptions(options);
    TOCIQuery* q = frame->qyTableView;
    // Edits are kept as cached changes until a commit unless every post is to go to
    // the database at once; the switch is only possible while nothing is pending.
    if (!q->UpdatesPending() && (!q->Active() || q->State() == dsBrowse)) q->SetCachedUpdates(!OptAutoCommit);
    // Set on the query as well as through the grid's own read-only switch: the grid follows the
    // user's edit setting, the query follows the kind of logon.
    q->ReadOnly = ReadOnlyLogon;
}

// --- records ----------------------------------------------------------------------------

void TDBGridFrame::MoveRecord(int number)
{
    TOCIQuery* q = qyTableView;
    if (!q->Active()) return;
    // Forgotten before any command runs, and set again only by command 5. qyTableViewAfterPost
    // reads it to decide whether a post is logged as an INSERT.
    LastRecordCommand.clear();
    try {
        switch (number) {
        case 1:
            q->First();
            break;
        case 2:
            q->Prior();
            break;
        case 3:
            q->Next();
            break;
        case 4:
            q->Last();
            break;
        case 5:
            LastRecordCommand = QStringLiteral("INSERT");
            try {
                // A failed insert is caught here and goes to the event log only; errors of the
                // other moves reach the outer handler and are shown to the user.
                q->Insert();
            } catch (const EDatabaseError& e) {
                WriteEventLog(2, QStringLiteral("行挿入(INSERT)"), e.Message());
            }
            break;
        case 6:
            deleteSelectedRows();
            break;
        default:
            break;
        }
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
    // The selection is dropped after each command, even one that failed or was declined, so that a
    // later delete cannot act on rows marked before the move. Only a closed query leaves it alone.
    DBGrid->SelectedRows()->Clear();
    DBGrid->ResetCellSelection();
}

void TDBGridFrame::deleteSelectedRows()
{
    const int kind = DBGrid->CellSelectionKind();
    if (kind == 3) {
        // All cells: the whole table goes, but only where the frame knows its table; a
        // query's result has no one table to empty.
        if (TableName.isEmpty()) {
            QApplication::beep();
            return;
        }
        // The result is read again only when the truncate reports success; otherwise the rows
        // shown stay as they are.
        if (TruncateTable(OwnerName, TableName)) qyTableView->Refresh();
        return;
    }
    // Rows or columns selected: the bookmarked rows go.
    DBVGrid::TBookmarkList* rows = DBGrid->SelectedRows();
    // With no row marked nothing happens. The current record alone is not taken as the one to
    // delete.
    if (rows->Count() == 0) return;
    QApplication::beep();
    if (messageBox(QStringLiteral("レコードを削除してもよいですか？"), QStringLiteral("確認"),
                   MB_YESNO | MB_ICONQUESTION, this) != IDYES)
        return;
    // The loop works on its own copy of the bookmarks, so it does not depend on the grid's list
    // staying unchanged while records are being deleted.
    std::vector<TBookmark> marks;
    for (int i = 0; i < rows->Count(); ++i)
        marks.push_back(rows->Items(i));
    const QString tag = QStringLiteral("行削除(DELETE)");
    try {
        for (const TBookmark& mark : marks) {
            // A bookmark that no longer leads to a record is passed over, and the rest are still
            // deleted.
            if (!qyTableView->BookmarkValid(mark)) continue;
            qyTableView->GotoBookmark(mark);
            qyTableView->Delete();
        }
        // One entry stands for the whole run. An error ends the loop at the failing row: with five
        // rows marked and the third failing, the first two are already deleted, the last two are
        // not tried, and only the error is logged.
        WriteEventLog(0, tag, QStringLiteral("正常終了 (%1)").arg(OwnerName));
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, tag, e.Message());
    }
}

void TDBGridFrame::btnFirstClick(QToolButton* sender)
{
    MoveRecord(sender->property("Tag").toInt());
    DBGrid->setFocus();
}

void TDBGridFrame::RecInsert1Click(QAction* sender)
{
    MoveRecord(sender->property("Tag").toInt());
}

void TDBGridFrame::SetFieldNull()
{
    TField* field = DBGrid->GetSelectedField();
    if (!field || !qyTableView->Active()) return;
    try {
        // The field can be cleared only in edit mode, so Edit comes first. Nothing is posted here:
        // the NULL stays part of the record being edited until that is posted or cancelled.
        qyTableView->Edit();
        field->Clear();
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
}

void TDBGridFrame::showRecNo()
{
    // The query may be opened on a worker thread (a long call runs beside the break
    // dialog); the box is then set once the call is back on the GUI thread.
    if (QThread::currentThread() != thread()) {
        // The frame is the context object, so a queued call is discarded if the frame is destroyed
        // before it runs.
        QMetaObject::invokeMethod(
            this, [this] { showRecNo(); }, Qt::QueuedConnection);
        return;
    }
    // Setting the box from the query must not look like input by the user. The block lasts to the
    // end of the method, so OnRecordMove also runs with the box silent.
    const QSignalBlocker block(InpRecNo);
    InpRecNo->setValue(std::max(0, qyTableView->RecNo()));
    if (OnRecordMove) OnRecordMove();
}

void TDBGridFrame::qyTableViewAfterOpen()
{
    // Done on each open, because the update statements belong to the table and columns of the
    // current result, and the same query object may have held a different statement before.
    prepareUpdates();
    showRecNo();
}

void TDBGridFrame::qyTableViewAfterScroll()
{
    showRecNo();
}

void TDBGridFrame::qyTableViewAfterPost()
{
    if (LastRecordCommand == QLatin1String("INSERT"))
        WriteEventLog(0, QStringLiteral("INSERT"), QStringLiteral("正常終了 (%1)").arg(TableName));
}

void TDBGridFrame::prepareUpdates()
{
    // Changed records are written to the table shown (the table view's, or the one
    // table the query reads), found by all their columns.
    QString table;
    if (!TableName.isEmpty())
        table = OwnerName.isEmpty() ? zelvar::oci::quoteColumn(TableName)
                                    : zelvar::oci::quoteColumn(OwnerName) + QLatin1Char('.') +
                                          zelvar::oci::quoteColumn(TableName);
    else
        table = zelvar::oci::tableOfSelect(qyTableView->SQL.Text());
    // Without a single table to write to, the update object is taken off, so statements generated
    // for an earlier result cannot be used for this one. The next result with a table puts it back
    // below.
    if (table.isEmpty()) {
        qyTableView->UpdateObject = nullptr;
        return;
    }
    upTableView->GenerateFor(qyTableView, table);
    qyTableView->UpdateObject = upTableView;
}

void TDBGridFrame::InpRecNoKeyPress()
{
    // Record numbers start at 1, so a typed 0 means the first record.
    if (InpRecNo->value() == 0) InpRecNo->setValue(1);
    if (qyTableView->Active()) {
        try {
            qyTableView->SetRecNo(InpRecNo->value());
        } catch (const EDatabaseError& e) {
            ShowMsg(e.Message(), 1);
        }
        // Shows where the query really stands, which can differ from the number typed, for example
        // after 500 was entered for a result of 120 records or after an error.
        showRecNo();
    }
    DBGrid->setFocus();
}

// Only warns, and only for printable text. Arrow keys bring no text, and Enter or Ctrl+C bring
// control characters, so moving and copying under a read-only logon raise no message.
bool TDBGridFrame::DBGridKeyPress(const QString& text)
{
    if (ReadOnlyLogon && !text.isEmpty() && text.at(0).isPrint())
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nデータを変更することはできません。"),
                2);
    return true;
}

void TDBGridFrame::DBGridEditButtonClick()
{
    TField* field = DBGrid->GetSelectedField();
    if (!field || !qyTableView->Active()) return;
    TfrmLobEditor editor(this);
    editor.SetEditable(true);
    editor.SetField(field);
    editor.SetRowId(CurrentRowId());
    QString owner = OwnerName;
    QString table = TableName;
    if (table.isEmpty()) {
        // A query's result is written to the one table its statement reads.
        table = zelvar::oci::tableOfSelect(qyTableView->SQL.Text());
        // Splits a qualified name at its dot: for A.B the dot is at 1, giving owner A and table B.
        // A name without a dot keeps the frame's OwnerName.
        const qsizetype dot = zelvar::sqleditor::qualifierDot(table);
        if (dot >= 0) {
            owner = table.left(dot);
            table = table.mid(dot + 1);
        }
    }
    editor.SetOwnerName(owner);
    editor.SetTableName(table);
    zelvar::sqleditor::runLobEditor(editor);
}

void TDBGridFrame::DBGridMouseDown(Qt::MouseButton button, const QPoint& pos)
{
    if (button != Qt::RightButton) return;
    // Starting at -1 makes a position outside the cells fail the test below. Column 0 is the
    // indicator column, so a right click on the data cells does not open this menu.
    int col = -1, row = -1;
    DBGrid->MouseCoord(pos.x(), pos.y(), col, row);
    if (col == 0 && row >= 0) IndicatorPopup->popup(DBGrid->mapToGlobal(pos));
}

void TDBGridFrame::DBGridMouseMove(const QPoint& pos)
{
    // Emptied on each move, so the hint disappears as soon as the pointer leaves a title or
    // reaches one without a comment.
    FGridHint.clear();
    int col = -1, row = -1;
    DBGrid->MouseCoord(pos.x(), pos.y(), col, row);
    if (row == 0 && col >= DBGrid->IndicatorOffset() && !TableName.isEmpty()) {
        // Grid columns count the indicator, data columns do not. With an offset of 1, grid column
        // 3 is data column 2. The test that follows guards against the area to the right of the
        // last column.
        const int dataCol = col - DBGrid->IndicatorOffset();
        if (dataCol < DBGrid->Columns()->Count()) {
            QString comment;
            GetColumnComment(OwnerName, TableName, DBGrid->Columns()->Items(dataCol)->FieldName(), comment);
            FGridHint = comment;
        }
    }
    if (FGridHint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(DBGrid->mapToGlobal(pos), FGridHint, DBGrid);
}

void TDBGridFrame::IndicatorPopupPopup()
{
    // True while a line edit inside the grid has the focus, that is, while a cell's text is being
    // edited. Copying whole records is not offered then.
    const bool editorFocused = QApplication::focusWidget() && QApplication::focusWidget() != DBGrid &&
                               DBGrid->isAncestorOf(QApplication::focusWidget()) &&
                               qobject_cast<QLineEdit*>(QApplication::focusWidget());
    RecCopy1->setVisible(!editorFocused &&
                         (DBGrid->SelectedRows()->Count() > 0 || DBGrid->CellSelectionKind() == 3));
    RecPaste1->setVisible(qyTableView->State() == dsInsert);
    // Insert and delete exclude each other: with two rows marked only delete is shown, with
    // nothing marked only insert, and in a read-only grid neither.
    const bool rangeSelected = DBGrid->CellSelectionKind() != 0 || DBGrid->SelectedRows()->Count() > 0;
    RecInsert1->setVisible(!DBGrid->ReadOnly() && !rangeSelected);
    RecDelete1->setVisible(!DBGrid->ReadOnly() && rangeSelected);
}

void TDBGridFrame::RecCopy1Click()
{
    // Runs when the copy submenu is about to open, not when a format is chosen, so opening the
    // submenu is enough to empty the clipboard.
    QApplication::clipboard()->clear();
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        editor && DBGrid->isAncestorOf(editor))
        editor->copy();
}

// --- search ---------------------------------------------------------------------------------

void TDBGridFrame::FindRecord()
{
    searchRecord(false);
}

void TDBGridFrame::FindNextRecord()
{
    searchRecord(true);
}

void TDBGridFrame::searchRecord(bool next)
{
    TField* field = DBGrid->GetSelectedField();
    if (!qyTableView->Active() || !field) return;
    // The search moves through many records: the scroll event waits until it is done.
    struct Detach {
        TOCIQuery* q;
        TDataSetNotifyEvent saved;
        // Putting the handler back in a destructor covers each way out, including an exception
        // other than the one caught below.
        ~Detach() { q->AfterScroll = std::move(saved); }
    } detach{qyTableView, std::exchange(qyTableView->AfterScroll, nullptr)};
    // A new search, or a search next on another column, starts from the current cell
    // and asks for the text with the cell's text offered.
    const bool sameColumn = DbSearch->LocateInfo().FieldName == field->FieldName();
    try {
        // Search next repeats only on the column last searched. If that was column A and the
        // cursor is now in B, a new search on B begins, with B's current text offered.
        if (next && sameColumn) {
            DbSearch->FindNext();
        } else {
            DbSearch->DefSearchField = field->FieldName();
            DbSearch->SetFindText(field->AsString());
            DbSearch->Execute();
        }
    } catch (const EDBSearchPatternNotFound& e) {
        ShowMsg(e.Message(), 2);
    }
    // The scroll handler is still detached here, so the box and OnRecordMove are brought up to
    // date once for the whole search, whether or not anything was found.
    showRecNo();
}

// --- marker ---------------------------------------------------------------------------------

void TDBGridFrame::InpMarkerChange()
{
    DBGrid->SetMarkerText(InpMarker->text());
    DBGrid->InvalidateGrid();
}

void TDBGridFrame::btnClearClick()
{
    // Clearing raises textChanged, and InpMarkerChange then removes the marker from the grid.
    InpMarker->clear();
}

void TDBGridFrame::MarkerPopupPopup()
{
    mnuCut1->setVisible(InpMarker->hasSelectedText());
    mnuCopy1->setVisible(InpMarker->hasSelectedText());
    mnuPaste1->setVisible(!QApplication::clipboard()->text().isEmpty());
}

void TDBGridFrame::mnuCut1Click()
{
    InpMarker->cut();
}

void TDBGridFrame::mnuCopy1Click()
{
    InpMarker->copy();
}

void TDBGridFrame::mnuPaste1Click()
{
    InpMarker->paste();
}

void TDBGridFrame::mnuOption1Click()
{
    if (frmMain) frmMain->ShowOptionsDialog(7);
}

void TDBGridFrame::mnuHelp1Click()
{
    // The same help context that buildForm gives the marker box; change both together.
    zelvar::shell::showHelpContext(window(), 50);
}

// --- cached changes -----------------------------------------------------------------------------

void TDBGridFrame::CommitTransaction()
{
    TOCIQuery* q = qyTableView;
    if (!q->Active()) return;
    const QString tag = QStringLiteral("COMMIT");
    try {
        // A record still being edited is posted first. Otherwise its changes would not be among
        // the pending updates tested next, and the commit could pass them by.
        if (q->State() == dsEdit || q->State() == dsInsert) q->Post();
        if (!q->UpdatesPending()) return;
        // Order matters: ApplyUpdates sends the cached changes to the database, and only then can
        // Commit make them permanent.
        q->ApplyUpdates();
        if (TOCIDatabase* db = q->Database()) db->Commit();
        WriteEventLog(0, tag, QStringLiteral("データベースのトランザクションを COMMIT しました。"));
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, tag, e.Message());
        messageBox(e.Message(), QStringLiteral("Oracle  Error"), MB_ICONWARNING, this);
        // After an error in any of the steps above the cached changes are dropped, so the user has
        // to enter them again.
        q->CancelUpdates();
    }
}

void TDBGridFrame::RollbackTransaction()
{
    TOCIQuery* q = qyTableView;
    if (!q->Active()) return;
    // The record being edited is not yet among the cached changes, so it is cancelled separately,
    // even when nothing else is pending.
    if (q->State() == dsEdit || q->State() == dsInsert) q->Cancel();
    if (!q->UpdatesPending()) return;
    q->CancelUpdates();
    WriteEventLog(0, QStringLiteral("ROLLBACK"),
                  QStringLiteral("データベースのトランザクションを ROLLBACK しました。"));
}

// --- variables ---------------------------------------------------------------------------------

void TDBGridFrame::ClearBindInfoList(TBeforeBindList& values)
{
    values.clear();
}

// Both lists work in two directions. The dialog gets the earlier values, which are replaced only
// after it is accepted, so cancelling leaves them as they were. For a plain statement, names grows
// by the parameter names behind the substitution variables already in it.
bool TDBGridFrame::AskBindVariables(uint8_t isBlock, TBeforeBindList& values, QStringList& names)
{
    using zelvar::sqleditor::isSubstitutionName;
    TOCIParams& params = qyTableView->Params();
    if (isBlock) {
        // The colon names of a block or of stored code are no parameters.
        for (int i = 0; i < params.Count(); ++i)
            params[i]->Clear();
    }
    // A statement with substitution variables is asked for them even without parameters.
    if (names.isEmpty() && (isBlock || params.Count() == 0)) return true;
    if (!isBlock)
        for (int i = 0; i < params.Count(); ++i)
            names << params[i]->Name;

    TfrmInpBind dialog(this);
    dialog.SetVariableNames(&names);
    dialog.SetBindValues(&values);
    if (zelvar::sqleditor::runBindDialog(dialog) != QDialog::Accepted) return false;

    ClearBindInfoList(values);
    // Dialog rows and parameters are matched by position, not by name. With one substitution
    // variable and two parameters, row 0 is skipped, row 1 fills parameter 0 and row 2 parameter
    // 1. This relies on names listing the parameters in their own order.
    int next = 0;
    for (int row = 0; row < dialog.RowCount(); ++row) {
        const QString name = dialog.RowName(row);
        const QString value = dialog.RowValue(row);
        if (!isSubstitutionName(name) && !isBlock && next < params.Count()) {
            TOCIParam* param = params[next++];
            // An empty answer is passed as NULL.
            if (value.isEmpty())
                param->Clear();
            else
                param->SetAsString(value);
        }
        // Each row is kept, substitution variables included, so that the caller can put their text
        // into the statement and the next call can offer the values again.
        values.append(TBeforeBindInfo{name, value});
    }
    return true;
}

// --- events of the parts ---------------------------------------------------------------------------

bool TDBGridFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == InpRecNo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            InpRecNo->interpretText();
            InpRecNoKeyPress();
            // Enter is used up here, so it does not go on to the spin box or to a default button
            // of the surrounding window.
            return true;
        }
    } else if (watched == InpMarker && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // The marker already follows each change of the text, so Enter has nothing left to do and
        // is swallowed.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) return true;
    } else if (auto* w = qobject_cast<QWidget*>(watched); w && DBGrid->isAncestorOf(w)) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // The position is relative to the inner widget that got the event, while the handler
            // expects coordinates of the grid. The event is not consumed, so the grid still reacts
            // to the click.
            DBGridMouseDown(e->button(), w->mapTo(DBGrid, e->position().toPoint()));
            break;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            DBGridMouseMove(w->mapTo(DBGrid, e->position().toPoint()));
            break;
        }
        case QEvent::KeyPress:
            DBGridKeyPress(static_cast<QKeyEvent*>(event)->text());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
