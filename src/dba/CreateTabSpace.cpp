// The tablespace dialog.
#include "dba/CreateTabSpace.h"

#include "components/ListViewEx.h"
#include "components/NumberEdit.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/PrivilegeActions.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SettingsValues.h"
#include "core/StatementExec.h"
#include "core/StorageAdmin.h"
#include "dba/TabSpaceInfo.h"
#include "grid/Wextable.h"
#include "grid/WextableEdit.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"

#include <QApplication>
#include <QChildEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

using namespace zelvar::dba;

using namespace zelvar::core;

namespace {

// Runs a modal dialog that creates, copies or edits a tablespace, with its data files in an
// editable grid and, when editing, lists of its stored objects and free extents. FormShow sets up
// the mode and LoadTablespace reads the dictionary into FLoaded, the baseline. Values() collects
// the controls and grid, and the comparison with FLoaded enables btnAPPLY, which OK and Cancel
// consult. FLoading silences the change handlers during a load. An open grid editor must be
// committed before the button is tested. The event filter decides which grid cells accept input.
const QStringList kDatafileLines = {"/* Zelvar */ SELECT",
                                    "  D.FILE_NAME,",
                                    "  V.STATUS,",
                                    "  D.AUTOEXTENSIBLE,",
                                    "  D.BYTES BYTES,",
                                    "  F.INC*V.BLOCK_SIZE NEXT_EXTENT,",
                                    "  F.MAXEXTEND*V.BLOCK_SIZE MAXEXTEND,",
                                    "  D.BYTES-S.BYTES USED,",
                                    "  D.MAXBLOCKS",
                                    "FROM",
                                    "  SYS.DBA_DATA_FILES D,V$DATAFILE V,SYS.FILEXT$ F,",
                                    "  (SELECT",
                                    "     FILE_ID,SUM(BYTES) BYTES",
                                    "   FROM",
                                    "     SYS.DBA_FREE_SPACE",
                                    "   WHERE",
                                    "    TABLESPACE_NAME=:TABLESPACE_NAME",
                                    "   GROUP BY",
                                    "     FILE_ID) S",
                                    "WHERE",
                                    "  (S.FILE_ID (+)=D.FILE_ID) AND",
                                    "  (D.TABLESPACE_NAME=:TABLESPACE_NAME) AND",
                                    "  (D.FILE_NAME = V.NAME) AND",
                                    "  (D.FILE_ID = F.FILE#(+))"};

// The inline views rename their key to TSN, so the bare TABLESPACE_NAME can only mean the
// DBA_TABLESPACES column; giving a view the original name would make it ambiguous. The outer joins
// keep a tablespace that has no matching file or free-space rows.
const QStringList kDefinitionLines = {"/* Zelvar */ SELECT",
                                      "  TABLESPACE_NAME,",
                                      "  CONTENTS,",
                                      "  LOGGING,",
                                      "  STATUS,",
                                      "  NVL(DF.SB,0) BYTES,",
                                      "  INITIAL_EXTENT INITIAL_EXTENT,",
                                      "  NEXT_EXTENT NEXT_EXTENT,",
                                      "  MIN_EXTLEN MIN_EXTLEN,",
                                      "  PCT_INCREASE,",
                                      "  MIN_EXTENTS,",
                                      "  MAX_EXTENTS",
                                      "FROM",
                                      "  SYS.DBA_TABLESPACES,",
                                      "  (",
                                      "  SELECT",
                                      "    TABLESPACE_NAME TSN,",
                                      "    SUM(BYTES) SB",
                                      "  FROM",
                                      "    SYS.DBA_DATA_FILES",
                                      "  GROUP BY",
                                      "    TABLESPACE_NAME",
                                      "  ) DF,",
                                      "  (",
                                      "  SELECT",
                                      "    TABLESPACE_NAME TSN,",
                                      "    SUM(BYTES) SB",
                                      "  FROM",
                                      "    SYS.DBA_FREE_SPACE",
                                      "  GROUP BY",
                                      "    TABLESPACE_NAME",
                                      "  ) FS",
                                      "WHERE",
                                      "  TABLESPACE_NAME=DF.TSN(+) AND",
                                      "  TABLESPACE_NAME=FS.TSN(+) AND",
                                      "  TABLESPACE_NAME=:TABLESPACE_NAME"};

// Grid column positions. The titles and widths arrays and the column count of 7 in the constructor
// follow this order, so a new column has to be added in all of them.
enum GridColumn { colIcon, colName, colSize, colNext, colMax, colUsed, colState };

QComboBox* createTabSpaceUnitBox(QWidget* parent, const char* name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Index 1 is KB, which FormShow relies on. There is no entry for bytes, which is why splitInto
    // converts them.
    box->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
    return box;
}

TNumberEdit* createTabSpaceNumberEdit(QWidget* parent, const char* name, const char* hint)
{
    auto* edit = new TNumberEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setToolTip(QString::fromLatin1(hint));
    edit->setMaximumWidth(110);
    return edit;
}

// Gives an empty text when nothing is selected, instead of a unit the user did not choose.
QString createTabSpaceUnitOf(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : box->currentText();
}

// The shortest decimal text of a whole number of megabytes.
QString mbText(double mb)
{
    // 15 digits keep large whole numbers out of exponent form: 1048576 stays "1048576", where the
    // default of 6 digits would give "1.04858e+06". The grid texts are compared as strings, so the
    // form has to be stable.
    return QString::number(mb, 'g', 15);
}

double roundTo(double value, int decimals)
{
    // Scales, rounds and scales back: 0.0625 with 3 decimals becomes 62.5, then 63, then 0.063.
    const double f = std::pow(10.0, decimals);
    return std::round(value * f) / f; // halves away from zero
}

// A size as the dialog's boxes show it: whole MB or KB. No size (0) shows as 0 KB, as a new
// tablespace's boxes do, and a size in bytes as the KB that hold it; the unit box is never
// left empty.
void splitInto(qint64 bytes, QString& value, QString& unit)
{
    int v = 0, u = -1;
    // SplitStorageSize gets a 32-bit number, so the size is capped at 2147483647 first; a plain
    // cast could turn a larger one negative.
    SplitStorageSize(std::int32_t(std::min<qint64>(bytes, 2147483647)), v, u);
    // Unit 2 is bytes, rounded up to whole KB: 1500 gives (1500 + 1023) / 1024 = 2. The sum is
    // done in 64 bits because adding 1023 to a value near the cap would overflow an int.
    if (u == 2) v = int((qint64(v) + 1023) / 1024);
    value = QString::number(v);
    unit = u == 0 ? QStringLiteral("MB") : QStringLiteral("KB");
}

// Compares list texts as numbers (the size columns).
int compareNumbers(const QString& a, const QString& b)
{
    // As text "10" sorts before "9"; as numbers it does not. A text that is not a number converts
    // to 0 and sorts with the zeros.
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : x > y ? 1 : 0;
}

TListViewEx* createTabSpaceMakeList(QWidget* parent, const char* name, const QStringList& columns)
{
    auto* list = new TListViewEx(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setRootIsDecorated(false);
    // Lets the user pick several rows, which the menu's copy command needs and ObjectPopupPopup
    // counts.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setHeaderLabels(columns);
    list->setColumnWidth(0, 260);
    return list;
}

} // namespace

// Creates the pages and controls, then connects the handlers, so building the widgets triggers no
// change test. Content that depends on the mode is left to FormShow, which runs on first show,
// after the setters have been called.
TfrmCreateTabSpace::TfrmCreateTabSpace(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCreateTabSpace"));
    setWindowTitle(QStringLiteral("新規表領域"));
    auto* layout = new QVBoxLayout(this);
    pgCreateTabSpace = new QTabWidget(this);
    pgCreateTabSpace->setObjectName(QStringLiteral("pgCreateTabSpace"));
    tabWhole = new QWidget(pgCreateTabSpace);
    tabWhole->setObjectName(QStringLiteral("tabWhole"));
    auto* whole = new QVBoxLayout(tabWhole);

    pnlTabSpaceName = new QWidget(tabWhole);
    pnlTabSpaceName->setObjectName(QStringLiteral("pnlTabSpaceName"));
    auto* nameRow = new QHBoxLayout(pnlTabSpaceName);
    nameRow->setContentsMargins(0, 0, 0, 0);
    auto* lblName = new QLabel(QStringLiteral("表領域名(&N)："), pnlTabSpaceName);
    InpTabSpaceName = new QLineEdit(pnlTabSpaceName);
    InpTabSpaceName->setObjectName(QStringLiteral("InpTabSpaceName"));
    lblName->setBuddy(InpTabSpaceName);
    nameRow->addWidget(lblName);
    nameRow->addWidget(InpTabSpaceName, 1);
    whole->addWidget(pnlTabSpaceName);

    DataFileGrid = new TWextable(tabWhole);
    DataFileGrid->setObjectName(QStringLiteral("DataFileGrid"));
    DataFileGrid->SetColCount(7);
    // One header row, one file row and the blank entry row. setGridRows sets the real number
    // later.
    DataFileGrid->SetRowCount(3);
    DataFileGrid->SetFixedRows(1);
    DataFileGrid->SetFixedCols(0);
    TGridOptions options = DataFileGrid->Options();
    // Editing is a grid-wide option. DataFileGridSelectCell switches it on and off as the current
    // cell changes.
    options.Include(goEditing);
    DataFileGrid->SetOptions(options);
    const QStringList titles = {QString(),
                                QStringLiteral("名    前"),
                                QStringLiteral("サイズ(MB)"),
                                QStringLiteral("増分(MB)"),
                                QStringLiteral("最大(MB)"),
                                QStringLiteral("使用量(MB)"),
                                QStringLiteral("状態")};
    const int widths[] = {20, 300, 80, 70, 90, 90, 80};
    for (int c = 0; c < 7; ++c) {
        TColumn* column = DataFileGrid->Columns()[c];
        column->Title().SetCaption(titles[c]);
        // The icon and usage are drawn by DataFileGridDrawCell and the status comes from the
        // database, so none of the three takes input.
        column->SetReadOnly(c == colIcon || c == colUsed || c == colState);
        DataFileGrid->SetColWidths(c, widths[c]);
    }
    DataFileGrid->Columns()[colMax]->SetButtonStyle(cbsPickList);
    DataFileGrid->Columns()[colMax]->PickList() = QStringList{QString(), QStringLiteral("UNLIMITED")};
    // The maximum column is left out of the number format because it must also accept the word
    // UNLIMITED.
    for (int c : {colSize, colNext}) {
        DataFileGrid->Columns()[c]->SetFormat(cfNumber);
        DataFileGrid->Columns()[c]->SetAlignment(taRightJustify);
    }
    DataFileGrid->OnDrawCell = [this](QObject*, QPainter* painter, int col, int row, const QRect& rect) {
        DataFileGridDrawCell(painter, col, row, rect);
    };
    DataFileGrid->setMinimumHeight(120);
    whole->addWidget(DataFileGrid, 1);

    auto* lower = new QHBoxLayout;
    auto* extents = new QGroupBox(QStringLiteral(" エクステント "), tabWhole);
    auto* eg = new QGridLayout(extents);
    InpINITIAL_EXTENT = createTabSpaceNumberEdit(extents, "InpINITIAL_EXTENT", "INITIAL");
    InpNEXT_EXTENT = createTabSpaceNumberEdit(extents, "InpNEXT_EXTENT", "NEXT");
    InpPCT_INCREASE = createTabSpaceNumberEdit(extents, "InpPCT_INCREASE", "PCTINCREASE");
    InpMIN_EXTLEN = createTabSpaceNumberEdit(extents, "InpMIN_EXTLEN", "MINIMUM EXTENT");
    InpMIN_EXTENTS = createTabSpaceNumberEdit(extents, "InpMIN_EXTENTS", "MINEXTENTS");
    InpMAX_EXTENTS = createTabSpaceNumberEdit(extents, "InpMAX_EXTENTS", "MAXEXTENTS");
    cmbInitial = createTabSpaceUnitBox(extents, "cmbInitial");
    cmbNext = createTabSpaceUnitBox(extents, "cmbNext");
    cmbMinExtlen = createTabSpaceUnitBox(extents, "cmbMinExtlen");
    const std::pair<const char*, QWidget*> rows[] = {
        {"初期サイズ：", InpINITIAL_EXTENT}, {"増分サイズ：", InpNEXT_EXTENT},
        {"増加率(%)：", InpPCT_INCREASE},    {"最小サイズ：", InpMIN_EXTLEN},
        {"最小数：", InpMIN_EXTENTS},        {"最大数：", InpMAX_EXTENTS}};
    // Six fields fill two blocks of three rows. For r = 4 the label goes to row 1, column 3, and
    // the edit to row 1, column 4. The unit boxes then take columns 2 and 5 beside the fields they
    // belong to.
    for (int r = 0; r < 6; ++r) {
        eg->addWidget(new QLabel(QString::fromUtf8(rows[r].first), extents), r % 3, (r / 3) * 3);
        eg->addWidget(rows[r].second, r % 3, (r / 3) * 3 + 1);
    }
    eg->addWidget(cmbInitial, 0, 2);
    eg->addWidget(cmbNext, 1, 2);
    eg->addWidget(cmbMinExtlen, 0, 5);
    eg->setRowStretch(3, 1);
    lower->addWidget(extents, 1);
    auto* state = new QGroupBox(QStringLiteral(" 状態 "), tabWhole);
    auto* sg = new QVBoxLayout(state);
    cmbType = new QComboBox(state);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    // The item index is the type code itself: Values() stores it in type and LoadTablespace
    // selects by it. FormShow may append a third entry, so the order must not change.
    cmbType->addItems({QStringLiteral("永続管理表領域"), QStringLiteral("一時表領域")});
    cbOnline = new QCheckBox(QStringLiteral("オンライン(&O)"), state);
    cbOnline->setObjectName(QStringLiteral("cbOnline"));
    cbOnline->setChecked(true);
    cbRedo = new QCheckBox(QStringLiteral("ＲＥＤＯログに記録(&R)"), state);
    cbRedo->setObjectName(QStringLiteral("cbRedo"));
    cbRedo->setChecked(true);
    cbReadOnly = new QCheckBox(QStringLiteral("読込み専用(&E)"), state);
    cbReadOnly->setObjectName(QStringLiteral("cbReadOnly"));
    for (QWidget* w : std::initializer_list<QWidget*>{cmbType, cbOnline, cbRedo, cbReadOnly})
        sg->addWidget(w);
    sg->addStretch(1);
    lower->addWidget(state);
    whole->addLayout(lower);
    pgCreateTabSpace->addTab(tabWhole, QStringLiteral(" 一般 "));

    tabObject = new QWidget(pgCreateTabSpace);
    tabObject->setObjectName(QStringLiteral("tabObject"));
    auto* ol = new QVBoxLayout(tabObject);
    lvObject = createTabSpaceMakeList(tabObject, "lvObject",
                                      {QStringLiteral("オブジェクト名"), QStringLiteral("所有者"),
                                       QStringLiteral("タイプ"), QStringLiteral("サイズ(KB)")});
    ol->addWidget(lvObject);
    tabFree = new QWidget(pgCreateTabSpace);
    tabFree->setObjectName(QStringLiteral("tabFree"));
    auto* fl = new QVBoxLayout(tabFree);
    lvFree = createTabSpaceMakeList(tabFree, "lvFree",
                                    {QStringLiteral("データ･ファイル"), QStringLiteral("サイズ(KB)")});
    fl->addWidget(lvFree);
    // Only the size column is numeric. For the others handled is left as it was, so the list can
    // apply its own order.
    lvObject->OnCustomSort = [](QObject*, int col, const QString& a, const QString& b, int& res,
                                bool& handled) {
        if (col != 3) return;
        res = compareNumbers(a, b);
        handled = true;
    };
    lvFree->OnCustomSort = [](QObject*, int col, const QString& a, const QString& b, int& res,
                              bool& handled) {
        if (col != 1) return;
        res = compareNumbers(a, b);
        handled = true;
    };
    ObjectPopup = new QMenu(this);
    ObjectPopup->setObjectName(QStringLiteral("ObjectPopup"));
    mnuSelectAll = ObjectPopup->addAction(QStringLiteral("すべてを選択"));
    mnuSelectAll->setObjectName(QStringLiteral("mnuSelectAll"));
    mnuSelectAll->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    mnuCopyList = ObjectPopup->addAction(QStringLiteral("リストのコピー"));
    mnuCopyList->setObjectName(QStringLiteral("mnuCopyList"));
    mnuCopyList->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    ObjectPopup->addSeparator();
    mnuHelp = ObjectPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    // The help item has no page of its own; it stays, greyed, as the menu's last item.
    mnuHelp->setEnabled(false);
    connect(ObjectPopup, &QMenu::aboutToShow, this, [this] { ObjectPopupPopup(); });
    // The list is looked up when the command runs, so one menu serves both pages; on the first
    // page popupList gives null.
    connect(mnuSelectAll, &QAction::triggered, this, [this] {
        if (TListViewEx* list = popupList()) list->selectAll();
    });
    connect(mnuCopyList, &QAction::triggered, this, [this] {
        if (TListViewEx* list = popupList(); list && frmMain) frmMain->CopyListViewText(list);
    });
    // Each connection captures its own list, and the requested position is relative to that list's
    // viewport, so it is mapped from there to the screen. The event filter adds the keyboard
    // commands.
    for (TListViewEx* list : {lvObject, lvFree}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& pos) { ObjectPopup->popup(list->viewport()->mapToGlobal(pos)); });
        list->installEventFilter(this);
    }
    pgCreateTabSpace->addTab(tabObject, QStringLiteral(" 格納オブジェクト "));
    pgCreateTabSpace->addTab(tabFree, QStringLiteral(" 空き容量 "));
    layout->addWidget(pgCreateTabSpace, 1);

    auto* buttons = new QHBoxLayout;
    btnSQL = new QPushButton(QStringLiteral("ＳＱＬ表示(&S)..."), this);
    btnSQL->setObjectName(QStringLiteral("btnSQL"));
    btnCoalesce = new QPushButton(QStringLiteral("未使用領域の結合(&L)"), this);
    btnCoalesce->setObjectName(QStringLiteral("btnCoalesce"));
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnAPPLY = new QPushButton(QStringLiteral("適用(&A)"), this);
    btnAPPLY->setObjectName(QStringLiteral("btnAPPLY"));
    btnAPPLY->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("ヘルプ(&H)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(btnSQL);
    buttons->addWidget(btnCoalesce);
    buttons->addStretch(1);
    for (QPushButton* b : {btnOK, btnAPPLY, btnClose, btnHelp})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    resize(760, 520);

    auto changed = [this] { UpdateApplyButton(); };
    // textEdited comes from typing only, so the setText here does not call this handler again and
    // loading a name does not overwrite the proposed file name. setText moves the cursor to the
    // end, hence the saved position.
    connect(InpTabSpaceName, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int at = InpTabSpaceName->cursorPosition();
        InpTabSpaceName->setText(text.toUpper());
        InpTabSpaceName->setCursorPosition(at);
        InpTabSpaceNameChange();
    });
    // textChanged also fires when LoadTablespace sets the values; the FLoading test in
    // UpdateApplyButton keeps those calls without effect.
    for (TNumberEdit* e :
         {InpINITIAL_EXTENT, InpNEXT_EXTENT, InpPCT_INCREASE, InpMIN_EXTLEN, InpMIN_EXTENTS, InpMAX_EXTENTS})
        connect(e, &QLineEdit::textChanged, this, changed);
    // activated reports the user's choices only, not setCurrentIndex.
    for (QComboBox* b : {cmbInitial, cmbNext, cmbMinExtlen, cmbType})
        connect(b, QOverload<int>::of(&QComboBox::activated), this, changed);
    for (QCheckBox* b : {cbOnline, cbRedo, cbReadOnly})
        connect(b, &QCheckBox::toggled, this, changed);
    DataFileGrid->OnChange = [this](QObject*) { UpdateApplyButton(); };
    // Every cell written, by the editor, a pick list or the dialog, counts as an edit.
    connect(DataFileGrid->model(), &QAbstractItemModel::dataChanged, this, [this] { UpdateApplyButton(); });
    // Whenever another cell becomes current, by keyboard or by code, the editing option is
    // adjusted to the new cell.
    connect(DataFileGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) DataFileGridSelectCell(current.column(), current.row());
            });
    // The grid delivers the keys, and its viewport the mouse presses and the creation of the
    // in-place editor. The eventFilter method needs both.
    DataFileGrid->installEventFilter(this);
    DataFileGrid->viewport()->installEventFilter(this);
    for (QCheckBox* b : {cbOnline, cbRedo, cbReadOnly})
        b->installEventFilter(this);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnAPPLY, &QPushButton::clicked, this, [this] { btnAPPLYClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btnSQL, &QPushButton::clicked, this, [this] { btnSQLClick(); });
    connect(btnCoalesce, &QPushButton::clicked, this, [this] { btnCoalesceClick(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (frmMain) frmMain->ShowHelpTopic(this, 15, 102);
    });
}

// FShown restricts the set-up to the first show event, so showing the window again does not
// discard input. btnAPPLYClick calls FormShow directly when it wants a fresh load.
void TfrmCreateTabSpace::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!FShown) {
        FShown = true;
        FormShow();
    }
}

// Sizes the grid for the header, the files and one blank entry row: two files give four rows, with
// row 3 blank. A states list shorter than rows leaves the remaining status cells empty, which is
// how new and copied files appear.
void TfrmCreateTabSpace::setGridRows(const QList<TabSpaceFileRow>& rows, const QStringList& states)
{
    DataFileGrid->SetRowCount(int(rows.size()) + 2);
    for (int r = 0; r < rows.size(); ++r) {
        DataFileGrid->SetCells(colName, r + 1, rows[r].file);
        DataFileGrid->SetCells(colSize, r + 1, rows[r].size);
        DataFileGrid->SetCells(colNext, r + 1, rows[r].next);
        DataFileGrid->SetCells(colMax, r + 1, rows[r].max);
        DataFileGrid->SetCells(colState, r + 1, r < states.size() ? states[r] : QString());
    }
    // Clears the entry row, which may hold text from an earlier, longer or shorter set of files.
    for (int c = 0; c < 7; ++c)
        DataFileGrid->SetCells(c, int(rows.size()) + 1, QString());
}

// Resets the dialog for FMode: N proposes a new tablespace, while C and E read FTablespaceName. It
// runs on first show and again after a successful Apply, when the mode has become E. The wait
// cursor is pushed and popped in the same call, so an early return added between them would leave
// it on.
void TfrmCreateTabSpace::FormShow()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FLoading = true;
    // FormShow can run more than once, and the count test stops the undo entry from being added
    // twice.
    if (Server9OrLater && cmbType->count() < 3) cmbType->addItem(QStringLiteral("ＵＮＤＯ表領域"));
    // The folder and extension are kept because InpTabSpaceNameChange builds the first file's name
    // from them on each edit of the tablespace name.
    GetDefaultDatafileLocation(FExtension, FFolder);
    FLoaded = TabSpaceValues();
    FLoaded.name.clear();
    if (FMode == QLatin1String("N")) {
        setWindowTitle(QStringLiteral("新規表領域"));
        pnlTabSpaceName->setEnabled(true);
        // Pages 1 and 2 list stored objects and free space, which a tablespace not yet created
        // does not have.
        pgCreateTabSpace->setTabVisible(1, false);
        pgCreateTabSpace->setTabVisible(2, false);
        // A file that the statement can create as proposed: its AUTOEXTEND clause needs an
        // increment and a maximum.
        setGridRows({{FFolder, QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("UNLIMITED")}}, {});
        cbReadOnly->setEnabled(false);
        cmbType->setCurrentIndex(0);
        for (QComboBox* b : {cmbInitial, cmbNext, cmbMinExtlen})
            b->setCurrentIndex(1);
        btnCoalesce->hide();
        FLoaded.rows.clear();
        FUsedMb.clear();
        // Matches the KB entries just selected, so that the baseline and the untouched unit boxes
        // hold the same texts.
        FLoaded.minExtlenUnit = FLoaded.initialUnit = FLoaded.nextUnit = QStringLiteral("KB");
        InpTabSpaceName->setFocus();
    } else {
        if (FMode == QLatin1String("C"))
            setWindowTitle(QStringLiteral("新規表領域"));
        else
            setWindowTitle(QStringLiteral("表領域の編集 - %1").arg(FTablespaceName));
        LoadTablespace();
    }
    FLoading = false;
    // The button may still be enabled from the edits that were just applied, and the load itself
    // did not touch it.
    btnAPPLY->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

// Reads the files and then the definition into local variables, and touches FLoaded and the
// controls only when both queries have succeeded. A failed query or a missing tablespace therefore
// returns false with the baseline as FormShow reset it. Afterwards the mode decides what is kept:
// a copy takes over files and settings but not the name, the status texts or the two lists.
bool TfrmCreateTabSpace::LoadTablespace()
{
    QList<TabSpaceFileRow> files;
    QStringList states;
    QList<double> used;
    TabSpaceValues def;
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        prepareReader(*q, kDatafileLines.join(QStringLiteral("\r\n")), {QStringLiteral("TABLESPACE_NAME")},
                      {FTablespaceName});
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const double bytes = fieldFloat(*q, QStringLiteral("BYTES"));
            // The grid works in whole megabytes, so a file of 5.5 MB shows as 6. The rounded text
            // also becomes the baseline, so an untouched file compares as unchanged.
            const double sizeMb = roundTo(bytes / 1048576, 0);
            // The query has already multiplied the increment and the maximum, which the dictionary
            // holds in blocks, by the block size, so the same division by 1048576 applies here.
            const double nextMb = roundTo(fieldFloat(*q, QStringLiteral("NEXT_EXTENT")) / 1048576, 0);
            double maxMb = roundTo(fieldFloat(*q, QStringLiteral("MAXEXTEND")) / 1048576, 0);
            // A growing file whose maximum is over 100 times its size is shown as UNLIMITED. With
            // a size of 5 and a maximum of 32768 the ratio is about 6553, so it is; with 500 and
            // 2000 it is 4, and "2000" is shown. The test for a size of 0 comes first to avoid the
            // division.
            if (fieldText(*q, QStringLiteral("AUTOEXTENSIBLE")) != QLatin1String("NO") &&
                (sizeMb == 0 || maxMb / sizeMb > 100))
                maxMb = -1;
            files.append(TabSpaceFileRow{fieldText(*q, QStringLiteral("FILE_NAME")), mbText(sizeMb),
                                         mbText(nextMb),
                                         maxMb < 0 ? QStringLiteral("UNLIMITED") : mbText(maxMb)});
            // The states and used lists grow in step with files, because setGridRows and the usage
            // gauge find their entry by the same position.
            states << fieldText(*q, QStringLiteral("STATUS"));
            used << roundTo(fieldFloat(*q, QStringLiteral("USED")) / 1048576, 3);
        }
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("表領域情報取得(SELECT)"), e.Message());
        return false;
    }
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        prepareReader(*q, kDefinitionLines.join(QStringLiteral("\r\n")), {QStringLiteral("TABLESPACE_NAME")},
                      {FTablespaceName});
        q->Open();
        if (q->Eof()) return false;
        def.type = TablespaceContentsCode(fieldText(*q, QStringLiteral("CONTENTS")));
        def.logging = fieldText(*q, QStringLiteral("LOGGING")) == QLatin1String("LOGGING");
        const QString status = fieldText(*q, QStringLiteral("STATUS"));
        // The dictionary has one status column for two check boxes: READ ONLY means online and
        // read-only together, and any text other than these two means offline.
        def.online = status == QLatin1String("ONLINE") || status == QLatin1String("READ ONLY");
        def.readOnly = status == QLatin1String("READ ONLY");
        splitInto(qint64(fieldFloat(*q, QStringLiteral("INITIAL_EXTENT"))), def.initial, def.initialUnit);
        splitInto(qint64(fieldFloat(*q, QStringLiteral("NEXT_EXTENT"))), def.next, def.nextUnit);
        splitInto(qint64(fieldFloat(*q, QStringLiteral("MIN_EXTLEN"))), def.minExtlen, def.minExtlenUnit);
        def.pctIncrease = QString::number(fieldInt(*q, QStringLiteral("PCT_INCREASE")));
        def.minExtents = QString::number(fieldInt(*q, QStringLiteral("MIN_EXTENTS")));
        def.maxExtents = QString::number(fieldInt(*q, QStringLiteral("MAX_EXTENTS")));
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("表領域状態/ｴｸｽﾃﾝﾄ情報取得(SELECT)"), e.Message());
        return false;
    }
    const bool edit = FMode == QLatin1String("E");
    // The empty name makes the user enter one for a copy, since ExecuteChanges refuses to run
    // without it.
    def.name = edit ? FTablespaceName : QString();
    def.rows = files;
    FLoaded = def;
    FUsedMb = used;
    InpTabSpaceName->setText(def.name);
    pnlTabSpaceName->setEnabled(!edit);
    // Read-only can be set only on an existing tablespace, in line with mode N in FormShow.
    cbReadOnly->setEnabled(edit);
    btnCoalesce->setVisible(edit);
    pgCreateTabSpace->setTabVisible(1, edit);
    pgCreateTabSpace->setTabVisible(2, edit);
    setGridRows(files, edit ? states : QStringList());
    // A type the box has no entry for, such as code 2 when the undo item was not added, leaves it
    // without a selection. Values() then reports 255.
    cmbType->setCurrentIndex(def.type < cmbType->count() ? def.type : -1);
    cbOnline->setChecked(def.online);
    cbRedo->setChecked(def.logging);
    cbReadOnly->setChecked(def.readOnly);
    auto setUnit = [](QComboBox* b, const QString& u) { b->setCurrentIndex(b->findText(u)); };
    InpINITIAL_EXTENT->SetValue(def.initial.toDouble());
    setUnit(cmbInitial, def.initialUnit);
    InpNEXT_EXTENT->SetValue(def.next.toDouble());
    setUnit(cmbNext, def.nextUnit);
    InpMIN_EXTLEN->SetValue(def.minExtlen.toDouble());
    setUnit(cmbMinExtlen, def.minExtlenUnit);
    InpPCT_INCREASE->SetValue(def.pctIncrease.toDouble());
    InpMIN_EXTENTS->SetValue(def.minExtents.toDouble());
    InpMAX_EXTENTS->SetValue(def.maxExtents.toDouble());
    // what the controls show is the loaded state the changes are measured against
    FLoaded.initial = InpINITIAL_EXTENT->text();
    FLoaded.next = InpNEXT_EXTENT->text();
    FLoaded.minExtlen = InpMIN_EXTLEN->text();
    FLoaded.pctIncrease = InpPCT_INCREASE->text();
    FLoaded.minExtents = InpMIN_EXTENTS->text();
    FLoaded.maxExtents = InpMAX_EXTENTS->text();
    // A copy has no objects or free space of its own, and its two pages are hidden.
    if (edit) {
        LoadObjects();
        LoadFreeSpace();
    }
    return true;
}

// Fills the object page from DBA_SEGMENTS. Each item is created with the list as its parent, which
// adds it and hands over ownership. The sizes are formatted without thousands separators so that
// compareNumbers can read them back. An error is logged and leaves the rows read so far.
void TfrmCreateTabSpace::LoadObjects()
{
    lvObject->clear();
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        prepareReader(*q,
                      QStringLiteral("/* Zelvar */ SELECT SEGMENT_NAME,OWNER,SEGMENT_TYPE,BYTES\r\n"
                                     "FROM SYS.DBA_SEGMENTS WHERE TABLESPACE_NAME=:TABLESPACE"),
                      {QStringLiteral("TABLESPACE")}, {FTablespaceName});
        q->Open();
        for (; !q->Eof(); q->Next())
            new QTreeWidgetItem(
                lvObject,
                QStringList{fieldText(*q, QStringLiteral("SEGMENT_NAME")),
                            fieldText(*q, QStringLiteral("OWNER")),
                            fieldText(*q, QStringLiteral("SEGMENT_TYPE")),
                            FormatFloat(QStringLiteral("##0"),
                                        roundTo(fieldFloat(*q, QStringLiteral("BYTES")) / 1024, 1))});
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("格納オブジェクト取得(SELECT)"), e.Message());
    }
}

// Shows one row for each free extent, so a fragmented file appears several times. btnCoalesceClick
// calls this again to show the merged extents; clearing first keeps the old rows from piling up.
void TfrmCreateTabSpace::LoadFreeSpace()
{
    lvFree->clear();
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        prepareReader(*q,
                      QStringLiteral("/* Zelvar */\r\nSELECT\r\n  B.FILE_NAME,A.BYTES BYTES\r\nFROM\r\n"
                                     "  SYS.DBA_FREE_SPACE A, SYS.DBA_DATA_FILES B\r\nWHERE\r\n"
                                     "  A.TABLESPACE_NAME=:TABLESPACE_NAME AND A.FILE_ID = B.FILE_ID"),
                      {QStringLiteral("TABLESPACE_NAME")}, {FTablespaceName});
        q->Open();
        for (; !q->Eof(); q->Next())
            new QTreeWidgetItem(
                lvFree, QStringList{fieldText(*q, QStringLiteral("FILE_NAME")),
                                    FormatFloat(QStringLiteral("##0"),
                                                roundTo(fieldFloat(*q, QStringLiteral("BYTES")) / 1024, 1))});
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("空き容量取得(SELECT)"), e.Message());
    }
}

// Values() and FileSizesChanged() read cells through this method, so the Apply button can follow
// the text while it is still being typed.
QString TfrmCreateTabSpace::gridText(int col, int row) const
{
    // The grid takes an open editor's text only when the editor closes: until then the
    // text being typed is the cell's value.
    if (DataFileGrid->EditorMode() && col == DataFileGrid->Col() && row == DataFileGrid->Row())
        return DataFileGrid->InplaceEditor()->text();
    return DataFileGrid->Cells(col, row);
}

// Closing the editor hands its text to the cell. The button handlers do this first, so that the
// resulting change signal has updated btnAPPLY before they look at it.
void TfrmCreateTabSpace::commitGridEditor()
{
    if (DataFileGrid->EditorMode()) DataFileGrid->HideEditor();
}

TabSpaceValues TfrmCreateTabSpace::Values() const
{
    TabSpaceValues v;
    v.name = InpTabSpaceName->text();
    // 255 stands for "no type selected"; the real codes are the item indexes from 0 up.
    v.type = cmbType->currentIndex() < 0 ? 255 : cmbType->currentIndex();
    // Starts below the header and takes in the blank entry row too, so the list is normally one
    // longer than the number of files. Code that uses rows has to allow for an empty one.
    for (int r = 1; r < DataFileGrid->RowCount(); ++r)
        v.rows.append(
            {gridText(colName, r), gridText(colSize, r), gridText(colNext, r), gridText(colMax, r)});
    v.initial = InpINITIAL_EXTENT->text();
    v.initialUnit = createTabSpaceUnitOf(cmbInitial);
    v.next = InpNEXT_EXTENT->text();
    v.nextUnit = createTabSpaceUnitOf(cmbNext);
    v.minExtlen = InpMIN_EXTLEN->text();
    v.minExtlenUnit = createTabSpaceUnitOf(cmbMinExtlen);
    v.pctIncrease = InpPCT_INCREASE->text();
    v.minExtents = InpMIN_EXTENTS->text();
    v.maxExtents = InpMAX_EXTENTS->text();
    v.logging = cbRedo->isChecked();
    v.online = cbOnline->isChecked();
    v.readOnly = cbReadOnly->isChecked();
    return v;
}

void TfrmCreateTabSpace::UpdateApplyButton()
{
    if (FLoading) return;
    // A copy is compared without the source's files, but FLoaded itself must stay as loaded, so
    // the rows are removed from a local copy.
    TabSpaceValues loaded = FLoaded;
    if (FMode != QLatin1String("E")) {
        // a new tablespace has no loaded files: every named row is to be made
        loaded.rows.clear();
    }
    btnAPPLY->setEnabled(TabSpaceChanged(Values(), loaded));
}

// Proposes the first file's path as folder, name and extension. With a folder "/d/" and an
// extension ".dbf", typing USERS gives "/d/USERS.dbf". Each further edit of the name writes row 1
// again and replaces a path typed there by hand. Existing files are not renamed in edit mode.
void TfrmCreateTabSpace::InpTabSpaceNameChange()
{
    if (FLoading) return;
    if (FMode != QLatin1String("E"))
        DataFileGrid->SetCells(colName, 1, FFolder + InpTabSpaceName->text() + FExtension);
    UpdateApplyButton();
}

// Only the ALTER path can report through Error; it compares the controls with FLoaded. The CREATE
// path leaves Error untouched, so callers must pass in an empty string to test afterwards.
QStringList TfrmCreateTabSpace::BuildScript(QString* Error) const
{
    if (FMode == QLatin1String("E")) return BuildAlterTabSpaceScript(Values(), FLoaded, Error);
    return BuildCreateTabSpaceScript(Values());
}

// Refuses, in this order, an empty name, a read-only logon and a script that could not be built,
// each with a message, before the database is touched. A false result keeps the dialog open for OK
// and Apply alike.
bool TfrmCreateTabSpace::ExecuteChanges()
{
    if (InpTabSpaceName->text().isEmpty()) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("表領域名")), 2);
        InpTabSpaceName->setFocus();
        return false;
    }
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return false;
    }
    const bool edit = FMode == QLatin1String("E");
    const QString tag = edit ? QStringLiteral("ALTER TABLESPACE") : QStringLiteral("CREATE TABLESPACE");
    const QString message =
        (edit ? QStringLiteral("%1 (%2) を変更しました") : QStringLiteral("%1 (%2) を作成しました"))
            .arg(QStringLiteral("表領域"), InpTabSpaceName->text());
    QString error;
    // The builder reports unusable input through error, which must be tested before the script
    // runs.
    const QStringList script = BuildScript(&error);
    if (!error.isEmpty()) {
        ShowMsg(error, 2);
        return false;
    }
    if (!ExecuteScript(script, tag, 2, FStatements)) return false;
    zelvar::shell::reportCompiled(this, tag, message);
    return true;
}

// The editor is committed first; otherwise a value still being typed could be missed by the test
// of btnAPPLY. If that button is disabled, OK closes without running anything.
void TfrmCreateTabSpace::btnOKClick()
{
    commitGridEditor();
    if (btnAPPLY->isEnabled() && !ExecuteChanges()) return;
    accept();
}

// After a successful run the dialog goes on as an editor of the tablespace. FTablespaceName and
// FMode must be set before FormShow, which reloads the tablespace by them and so renews the
// baseline, the file states and the two lists.
void TfrmCreateTabSpace::btnAPPLYClick()
{
    commitGridEditor();
    if (!ExecuteChanges()) return;
    FTablespaceName = InpTabSpaceName->text();
    FMode = QStringLiteral("E");
    FormShow();
    InpTabSpaceName->setReadOnly(true);
    btnAPPLY->setEnabled(false);
}

void TfrmCreateTabSpace::btnSQLClick()
{
    commitGridEditor();
    if (InpTabSpaceName->text().isEmpty()) {
        ShowMsg(QStringLiteral("「%1」 が、設定されていません！").arg(QStringLiteral("表領域名")), 2);
        InpTabSpaceName->setFocus();
        return;
    }
    QString error;
    // An existing tablespace without changes shows the CREATE script that describes it; with
    // changes it shows the ALTER statements. Only the second case can fill error.
    const QStringList script = FMode == QLatin1String("E") && !btnAPPLY->isEnabled()
                                   ? BuildCreateTabSpaceScript(Values())
                                   : BuildScript(&error);
    if (!error.isEmpty()) {
        ShowMsg(error, 2);
        return;
    }
    if (frmMain) frmMain->ShowScriptDialog(FUserName, FTablespaceName, -1, script);
}

// Works on the database immediately, outside the Apply cycle, and leaves pending edits alone.
// Coalescing merges neighbouring free extents and moves no objects, so reloading the free-space
// list is enough.
void TfrmCreateTabSpace::btnCoalesceClick()
{
    if (ReadOnlyLogon) {
        ShowMsg(QStringLiteral("読み取り専用でログインされています！\r\nSQLを実行することはできません。"), 2);
        return;
    }
    if (zelvar::platform::messageBox(
            QStringLiteral("表領域の空きエクステントを結合します｡"), QStringLiteral("確認"),
            zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONQUESTION, this) != zelvar::platform::IDYES)
        return;
    if (!AlterTablespace(InpTabSpaceName->text(), QStringLiteral("COALESCE"))) return;
    ShowMsg(QStringLiteral("表領域の空きエクステントを結合しました｡"), 0);
    LoadFreeSpace();
}

// Cancel, Escape and the window's close button lead here. If changes are pending, the answer
// decides: yes saves through btnOKClick, which leaves the dialog open on failure, cancel returns
// to it, and anything else discards them. Under a read-only logon nothing could be saved, so no
// question is asked.
void TfrmCreateTabSpace::reject()
{
    if (btnAPPLY->isEnabled() && !ReadOnlyLogon && frmMain) {
        int button = 0;
        if (frmMain->AskCompileChanges(windowTitle(), button)) {
            btnOKClick();
            return;
        }
        if (button == zelvar::platform::IDCANCEL) return;
    }
    QDialog::reject();
}

// --- the data file grid ----------------------------------------------------------------------------

int TfrmCreateTabSpace::LoadedFileCount() const
{
    // Only an edited tablespace has files of its own; a copy makes every file anew.
    return FMode == QLatin1String("E") ? int(FLoaded.rows.size()) : 0;
}

// Decides whether a cell accepts input and sets the grid's editing option to match. The name is
// open only below the loaded files: with two of them, rows 1 and 2 are locked and row 3 is not.
// Because the option covers the whole grid, this has to run for each change of cell, before the
// grid reacts to the key or click.
bool TfrmCreateTabSpace::DataFileGridSelectCell(int col, int row)
{
    bool editable = col == colSize || col == colNext || col == colMax;
    if (col == colName) editable = row > LoadedFileCount();
    TGridOptions options = DataFileGrid->Options();
    if (editable)
        options.Include(goEditing);
    else
        options.Exclude(goEditing);
    DataFileGrid->SetOptions(options);
    return editable;
}

// Sees a key before the grid or its editor does; returning true swallows it. On the name of a
// loaded file only the arrow keys get through, so the user can move away but not type.
bool TfrmCreateTabSpace::DataFileGridKeyPress(QKeyEvent* key)
{
    const int col = DataFileGrid->Col();
    const int row = DataFileGrid->Row();
    DataFileGridSelectCell(col, row);
    const int k = key->key();
    const bool arrow = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down;
    // The names of the edited tablespace's own files stay as they are.
    if (col == colName && row >= 1 && row <= LoadedFileCount() && !arrow) return true;
    const QString text = key->text();
    // Control combinations deliver codes below 32 and do not count as typing. Backspace is also
    // below 32 and is let in by name.
    const bool character = !text.isEmpty() && (text[0].unicode() >= 32 || k == Qt::Key_Backspace);
    if (character && row == DataFileGrid->RowCount() - 1) {
        // Typing in the last row starts a new file there, 5 MB large and growing by 1 MB
        // without limit, with an empty row below.
        DataFileGrid->SetRowCount(DataFileGrid->RowCount() + 1);
        DataFileGrid->SetCells(colSize, row, QStringLiteral("5"));
        DataFileGrid->SetCells(colNext, row, QStringLiteral("1"));
        DataFileGrid->SetCells(colMax, row, QStringLiteral("UNLIMITED"));
    }
    // The key goes on to the grid after the defaults are in place, so typing in the size column of
    // a new file acts on the "5" just written.
    return false;
}

// Draws three things itself: a disk icon for rows with a size, a shaded name for loaded files, and
// the usage gauge. It returns without painting for other cells. The loaded test also guarantees
// that FLoaded.rows[row - 1] exists.
void TfrmCreateTabSpace::DataFileGridDrawCell(QPainter* painter, int col, int row, const QRect& rect)
{
    if (row < 1) return;
    const bool edit = FMode == QLatin1String("E");
    const bool loaded = edit && row <= LoadedFileCount();
    if (col == colIcon) {
        if (DataFileGrid->Cells(colSize, row).isEmpty()) return;
        const QIcon icon = style()->standardIcon(QStyle::SP_DriveHDIcon);
        // The icon is at most 16 pixels and shrinks with the cell, keeping a pixel free on each
        // side. In a cell too small for that, nothing is drawn.
        const int side = std::min({16, rect.width() - 2, rect.height() - 2});
        if (side > 0)
            icon.paint(painter, QRect(rect.left() + (rect.width() - side) / 2,
                                      rect.top() + (rect.height() - side) / 2, side, side));
        return;
    }
    if (col == colName && loaded) {
        painter->save();
        painter->fillRect(rect, zelvar::core::toQColor(OptDisabledBackColor));
        painter->setFont(DataFileGrid->Columns()[col]->Font());
        painter->setPen(palette().color(QPalette::WindowText));
        painter->drawText(rect.adjusted(2, 2, -2, -2), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine),
                          DataFileGrid->Cells(col, row));
        painter->restore();
        return;
    }
    if (col == colUsed && loaded && !DataFileGrid->Cells(colName, row).isEmpty()) {
        const double used = row - 1 < FUsedMb.size() ? FUsedMb[row - 1] : 0;
        const double size = FLoaded.rows[row - 1].size.toDouble();
        // The bar covers the used share of the cell: 2 of 5 MB in a cell 90 wide gives 36. It is
        // measured against the loaded size, not one just typed, and a size of 0 gives no bar
        // instead of a division by zero.
        const int bar = size == 0 ? 0 : int(std::lround(rect.width() * used / size));
        painter->save();
        painter->setFont(DataFileGrid->Columns()[col]->Font());
        zelvar::dba::paintUsageGauge(painter, rect,
                                     QRect(rect.left(), rect.top() + 2, bar, rect.height() - 4),
                                     FormatFloat(QStringLiteral("#,##0.000"), used),
                                     int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine));
        painter->restore();
    }
}

// Looks at the loaded files only, so without edit mode it is false. gridText makes a size still in
// the editor count as well.
bool TfrmCreateTabSpace::FileSizesChanged() const
{
    for (int r = 0; r < LoadedFileCount(); ++r)
        if (gridText(colSize, r + 1) != FLoaded.rows[r].size) return true;
    return false;
}

void TfrmCreateTabSpace::mouseDoubleClickEvent(QMouseEvent* event)
{
    QDialog::mouseDoubleClickEvent(event);
    zelvar::platform::messageBox(FileSizesChanged() ? QStringLiteral("変更されています！")
                                                    : QStringLiteral("変更されていせん。"),
                                 windowTitle(), zelvar::platform::MB_OK, this);
}

// --- the stored-object and free-space lists ------------------------------------------------------

TListViewEx* TfrmCreateTabSpace::popupList() const
{
    if (pgCreateTabSpace->currentWidget() == tabObject) return lvObject;
    if (pgCreateTabSpace->currentWidget() == tabFree) return lvFree;
    return nullptr;
}

// Runs just before the menu opens. Select-all is hidden once every row is selected or the list is
// empty, and copying is hidden without a selection.
void TfrmCreateTabSpace::ObjectPopupPopup()
{
    TListViewEx* list = popupList();
    const int count = list ? list->topLevelItemCount() : 0;
    const int selected = list ? int(list->selectedItems().size()) : 0;
    mnuSelectAll->setVisible(list && selected < count);
    mnuCopyList->setVisible(list && selected > 0);
}

// Handles events of the grid, its editor, the check boxes and the two lists ahead of those
// widgets. True ends the processing of an event; false or the call to the base class lets the
// widget continue.
bool TfrmCreateTabSpace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The in-place editor does not exist until first use, so the pointer is tested before the
        // comparison.
        const bool editor = DataFileGrid->InplaceEditor() && watched == DataFileGrid->InplaceEditor();
        if (watched == DataFileGrid || editor) return DataFileGridKeyPress(key);
        if (watched == cbOnline || watched == cbRedo || watched == cbReadOnly) {
            // Enter moves to the next control here; without this it would reach the dialog and
            // could press its default button.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
            return false;
        }
        if (watched == lvObject || watched == lvFree) {
            auto* list = static_cast<TListViewEx*>(watched);
            // The modifiers must be Ctrl alone, so Ctrl+Shift+A falls through to the list.
            // Returning true for A, L and C replaces the list's own handling of those keys.
            if (key->modifiers() == Qt::ControlModifier) {
                if (key->key() == Qt::Key_A) {
                    list->selectAll();
                    return true;
                }
                if (key->key() == Qt::Key_L) {
                    if (frmMain) frmMain->CopyListViewText(list);
                    return true;
                }
                if (key->key() == Qt::Key_C) {
                    if (frmMain) frmMain->CopyListViewCaptions(list);
                    return true;
                }
            }
        }
    } else if (watched == DataFileGrid->viewport() && event->type() == QEvent::ChildPolished) {
        // The grid's in-place editor, made on first use, follows the grid's key rules.
        auto* editor = qobject_cast<QLineEdit*>(static_cast<QChildEvent*>(event)->child());
        // The child is complete at ChildPolished, so the cast to QLineEdit can succeed, which it
        // could not yet do at ChildAdded. The property marks an editor that is already set up.
        if (editor && !editor->property("gridRules").toBool()) {
            editor->setProperty("gridRules", true);
            editor->installEventFilter(this);
        }
    } else if (watched == DataFileGrid->viewport() &&
               (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const QModelIndex index =
            DataFileGrid->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        // The press is examined before the grid handles it, so the editing option already fits the
        // clicked cell when the grid decides whether to open an editor.
        if (index.isValid()) DataFileGridSelectCell(index.column(), index.row());
    }
    return QDialog::eventFilter(watched, event);
}
