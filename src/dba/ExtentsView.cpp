// The extent viewer.
#include "dba/ExtentsView.h"

#include "components/ListViewEx.h"
#include "components/NumberEdit.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "core/StorageAdmin.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "shell/Main.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace zelvar::core;

namespace {

// Makes a text usable as an SQL literal by doubling the quotes inside it and adding one at each
// end: O'X becomes 'O''X'. The object type, schema and tablespace conditions are built with it.
QString literal(const QString& text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Maps the code that ObjectTypeCodeOf returns for a segment type to a row icon. Codes other than 0
// and 1 share the plain file icon.
QIcon typeIcon(const QStyle* style, int code)
{
    switch (code) {
    case 0:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case 1:
        return style->standardIcon(QStyle::SP_FileDialogListView);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

// Creates the widgets, the popup menu and the connections, and calls FormCreate last because that
// method sets up the widgets made here. The search itself waits for btnReferenceClick.
TfrmExtentsView::TfrmExtentsView(QWidget* owner) : TfrmBaseClassMDIForm(owner)
{
    // Before the task bar takes the window's icon for its tab.
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    setObjectName(QStringLiteral("frmExtentsView"));
    setWindowTitle(QStringLiteral("エクステント・ビューア"));
    auto* body = new QWidget(this);
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    auto* bar = new QToolBar(body);
    bar->setObjectName(QStringLiteral("pnlButton"));
    btnEnd = new QToolButton(bar);
    btnEnd->setObjectName(QStringLiteral("btnEnd"));
    btnEnd->setText(QStringLiteral("終了(&E)"));
    btnEnd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnEnd->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton));
    bar->addWidget(btnEnd);
    btnHelp = new QToolButton(bar);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setToolTip(QStringLiteral("ヘルプ"));
    btnHelp->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogHelpButton));
    bar->addWidget(btnHelp);
    bar->addSeparator();
    lblSize = new QLabel(QStringLiteral(" サイズ(&S)："), bar);
    cmbSize = new QComboBox(bar);
    cmbSize->setObjectName(QStringLiteral("cmbSize"));
    cmbSize->addItems({QStringLiteral("MB"), QStringLiteral("KB")});
    lblSize->setBuddy(cmbSize);
    bar->addWidget(lblSize);
    bar->addWidget(cmbSize);
    box->addWidget(bar);

    grpbxSearchCondition = new QGroupBox(QStringLiteral(" 検索条件 "), body);
    grpbxSearchCondition->setObjectName(QStringLiteral("grpbxSearchCondition"));
    auto* search = new QGridLayout(grpbxSearchCondition);
    cmbObjectType = new QComboBox(grpbxSearchCondition);
    cmbObjectType->setObjectName(QStringLiteral("cmbObjectType"));
    // The first entry means no restriction and never reaches the statement. The others are
    // compared with SEGMENT_TYPE exactly as written here, so they must not be translated or
    // reworded.
    cmbObjectType->addItems(
        {QStringLiteral("すべてのオブジェクト"), QStringLiteral("TABLE"), QStringLiteral("INDEX"),
         QStringLiteral("CLUSTER"), QStringLiteral("NESTED TABLE"), QStringLiteral("TABLE PARTITION"),
         QStringLiteral("INDEX PARTITION"), QStringLiteral("LOB PARTITION"), QStringLiteral("LOBINDEX"),
         QStringLiteral("LOBSEGMENT"), QStringLiteral("SEGMENT_TYPE"), QStringLiteral("ROLLBACK"),
         QStringLiteral("TYPE2 UNDO")});
    cmbTableSpace = new QComboBox(grpbxSearchCondition);
    cmbTableSpace->setObjectName(QStringLiteral("cmbTableSpace"));
    cmbSchema = new QComboBox(grpbxSearchCondition);
    cmbSchema->setObjectName(QStringLiteral("cmbSchema"));
    for (QComboBox* c : {cmbObjectType, cmbTableSpace, cmbSchema}) {
        c->setMinimumWidth(160);
        c->setMaxVisibleItems(20);
    }
    InpExtents = new TNumberEdit(grpbxSearchCondition);
    InpExtents->setObjectName(QStringLiteral("InpExtents"));
    InpExtents->setMaximumWidth(70);
    // A starting value lets the user search right away, since btnReferenceClick refuses an empty
    // field.
    InpExtents->SetValue(0);
    btnReference = new QPushButton(QStringLiteral("検索開始(&S)"), grpbxSearchCondition);
    btnReference->setObjectName(QStringLiteral("btnReference"));
    search->addWidget(cmbObjectType, 0, 0);
    search->addWidget(cmbSchema, 0, 1);
    search->addWidget(cmbTableSpace, 0, 2);
    auto* extentsRow = new QHBoxLayout;
    extentsRow->addWidget(new QLabel(QStringLiteral("エクステント数："), grpbxSearchCondition));
    extentsRow->addWidget(InpExtents);
    extentsRow->addWidget(new QLabel(QStringLiteral("以上"), grpbxSearchCondition));
    search->addLayout(extentsRow, 0, 3);
    search->setColumnStretch(4, 1);
    search->addWidget(btnReference, 0, 5);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(4, 0, 4, 0);
    searchRow->addWidget(grpbxSearchCondition);
    searchRow->addStretch(1);
    box->addLayout(searchRow);

    lvExtentsView = new TListViewEx(body);
    lvExtentsView->setObjectName(QStringLiteral("lvExtentsView"));
    // Other code relies on this order: RebuildList fills the cells by position, and the popup
    // commands read the object, owner and type from columns 0, 1 and 2.
    lvExtentsView->setHeaderLabels({QStringLiteral("オブジェクト"), QStringLiteral("所有者"),
                                    QStringLiteral("タイプ"), QStringLiteral("表領域"),
                                    QStringLiteral("合計サイズ"), QStringLiteral("Initial Extent"),
                                    QStringLiteral("Next Extent"), QStringLiteral("Pct Increase"),
                                    QStringLiteral("Extents"), QStringLiteral("Max Extents")});
    lvExtentsView->setRootIsDecorated(false);
    lvExtentsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvExtentsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvExtentsView->setContextMenuPolicy(Qt::CustomContextMenu);
    lvExtentsView->setColumnWidth(0, 180);
    // The type column holds "TABLE PARTITION" whole.
    for (int c = 1; c < 4; ++c)
        lvExtentsView->setColumnWidth(c, c == 2 ? 130 : 90);
    // Columns 4 to 9 hold numbers, so their headings are right-aligned like the cells in
    // RebuildList. The three sizes, 4 to 6, get 95 pixels and the last three 85.
    for (int c = 4; c < 10; ++c) {
        lvExtentsView->setColumnWidth(c, c < 7 ? 95 : 85);
        lvExtentsView->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    box->addWidget(lvExtentsView, 1);
    setWidget(body);
    resize(980, 520);

    ExtentsViewPopup = new QMenu(this);
    ExtentsViewPopup->setObjectName(QStringLiteral("ExtentsViewPopup"));
    mFragment = ExtentsViewPopup->addAction(QStringLiteral("断片化状況の表示(&N)..."));
    mProperty = ExtentsViewPopup->addAction(QStringLiteral("プロパティ(&R)"));
    ExtentsViewPopup->addSeparator();
    mSelectAll = ExtentsViewPopup->addAction(QStringLiteral("すべてを選択"));
    mCopyList = ExtentsViewPopup->addAction(QStringLiteral("リストのコピー"));
    ExtentsViewPopup->addSeparator();
    mHelp = ExtentsViewPopup->addAction(QStringLiteral("ヘルプ(&H)"));
    // The viewer has no help page: its help button and item stay, greyed.
    btnHelp->setEnabled(false);
    mHelp->setEnabled(false);

    connect(btnEnd, &QToolButton::clicked, this, [this] { close(); });
    connect(btnReference, &QPushButton::clicked, this, [this] { btnReferenceClick(); });
    // The activated signal comes only from a choice by the user, so setting the index in
    // FormCreate does not rebuild the list.
    connect(cmbSize, QOverload<int>::of(&QComboBox::activated), this, [this] { cmbSizeCloseUp(); });
    connect(lvExtentsView, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // The entries are matched to the selection before the menu opens. The position arrives
        // relative to the viewport of the list, not its frame, and is therefore converted through
        // the viewport.
        PreparePopup();
        ExtentsViewPopup->popup(lvExtentsView->viewport()->mapToGlobal(at));
    });
    connect(mFragment, &QAction::triggered, this, [this] { ShowFragmentation(); });
    connect(mProperty, &QAction::triggered, this, [this] { ShowProperties(); });
    connect(mSelectAll, &QAction::triggered, this, [this] { lvExtentsView->selectAll(); });
    connect(mCopyList, &QAction::triggered, this, [this] {
        // The copy is done by the main window, so without one the command does nothing.
        if (frmMain) frmMain->CopyListViewText(lvExtentsView);
    });
    FormCreate();
}

TfrmExtentsView::~TfrmExtentsView()
{
    // The child widgets still exist at this point, because QWidget deletes them only after this
    // body has run. FormDestroy can therefore still work with the complete window.
    FormDestroy();
}

// Applies what depends on the session and the options: the caption with the user, the saved
// position, the look of the list and the entries of the filter boxes. The base class's FormCreate
// follows when all this is in place.
void TfrmExtentsView::FormCreate()
{
    QString caption = windowTitle() + QStringLiteral(" - ") + CurrentUser;
    if (ReadOnlyLogon) caption += QStringLiteral(" [読み取り専用]");
    setWindowTitle(caption);
    if (OptSaveWinInfo) LoadFormPos(WindowFilePath(QStringLiteral("TOOLS")), QStringLiteral("ExtentsView"));
    if (OptShowGridLines)
        lvExtentsView->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    // With SelectItems a click marks a single cell. The popup commands still work by row, since
    // selectedItems returns a row once however many of its cells are marked.
    lvExtentsView->setSelectionBehavior(OptRowSelect ? QAbstractItemView::SelectRows
                                                     : QAbstractItemView::SelectItems);
    // Any stored unit other than 0 is shown as KB, so the box always gets one of its two entries.
    cmbSize->setCurrentIndex(OptSizeUnit == 0 ? 0 : 1);
    QStringList tablespaces;
    // If the names cannot be read, the box stays empty with index -1. The search treats that like
    // the first entry and covers all tablespaces.
    if (GetTablespaceNames(tablespaces, false)) {
        cmbTableSpace->addItem(QStringLiteral("すべての表領域"));
        cmbTableSpace->addItems(tablespaces);
        cmbTableSpace->setCurrentIndex(0);
    }
    cmbSchema->addItem(QStringLiteral("すべてのユーザー"));
    cmbSchema->addItems(UserNameList);
    cmbSchema->setCurrentIndex(0);
    TfrmBaseClassMDIForm::FormCreate();
}

// Saves the position under the same file and name that FormCreate loads it from. The flag lets a
// further call return at once, so the destructor can call this whether or not it has already run.
void TfrmExtentsView::FormDestroy()
{
    if (FDestroyed) return;
    FDestroyed = true;
    if (OptSaveWinInfo) SaveFormPos(WindowFilePath(QStringLiteral("TOOLS")), QStringLiteral("ExtentsView"));
    FRecords.clear();
    TfrmBaseClassMDIForm::FormDestroy();
}

void TfrmExtentsView::resizeEvent(QResizeEvent* event)
{
    TfrmBaseClassMDIForm::resizeEvent(event);
    // The box follows the window with 30 pixels to spare but does not go below 200: a width of 980
    // gives 950, while 210 gives 200 instead of 180.
    grpbxSearchCondition->setFixedWidth(std::max(200, width() - 30));
}

// Composes the query from up to four conditions. An empty argument leaves its condition out, and
// with all four empty there is no WHERE. The first element carries its own line breaks, so the
// result is a list of text blocks to be joined, not one entry per line.
QStringList TfrmExtentsView::BuildSearchStatement(const QString& Type, const QString& Schema,
                                                  const QString& Tablespace, const QString& Extents)
{
    // The quoted aliases are the names btnReferenceClick passes to FieldByName, so both places
    // have to change together. A partition's name is joined to its segment with a colon: SALES
    // with P1 is listed as SALES:P1.
    QStringList lines{
        QStringLiteral("SELECT\r\n"
                       "  OWNER \"Owner\",\r\n"
                       "  DECODE(PARTITION_NAME, NULL, SEGMENT_NAME, SEGMENT_NAME||':'||PARTITION_NAME) "
                       "\"Object\",\r\n"
                       "  SEGMENT_TYPE \"Type\",\r\n"
                       "  TABLESPACE_NAME \"Tablespace\",\r\n"
                       "  BYTES \"Total Size\",\r\n"
                       "  INITIAL_EXTENT \"Initial Extent\",\r\n"
                       "  NEXT_EXTENT \"Next Extent\",\r\n"
                       "  PCT_INCREASE \"Pct Increase\",\r\n"
                       "  EXTENTS \"Extents\",\r\n"
                       "  MAX_EXTENTS \"Max Extents\"\r\n"
                       "FROM\r\n"
                       "  SYS.DBA_SEGMENTS")};
    QStringList conditions;
    if (!Type.isEmpty()) conditions << QStringLiteral("SEGMENT_TYPE = %1").arg(literal(Type));
    if (!Schema.isEmpty()) conditions << QStringLiteral("OWNER = %1").arg(literal(Schema));
    if (!Tablespace.isEmpty()) conditions << QStringLiteral("TABLESPACE_NAME = %1").arg(literal(Tablespace));
    if (!Extents.isEmpty()) {
        // the edit takes digits only; anything else would not be a number
        bool number = false;
        // Converting to a number and back ensures that nothing but a number enters the statement
        // unquoted: 007 becomes 7, and text that is not a number or does not fit in 64 bits
        // becomes 0.
        const qlonglong n = Extents.trimmed().toLongLong(&number);
        conditions << QStringLiteral("EXTENTS > %1").arg(number ? QString::number(n) : QStringLiteral("0"));
    }
    // The first condition follows WHERE directly and the later ones get an AND. Type TABLE with
    // schema HR gives SEGMENT_TYPE = 'TABLE' on one line and AND OWNER = 'HR' on the next.
    if (!conditions.isEmpty()) {
        lines << QStringLiteral("WHERE");
        for (int i = 0; i < conditions.size(); ++i)
            lines << (i == 0 ? QStringLiteral("  ") : QStringLiteral("  AND ")) + conditions[i];
    }
    // The largest segments come first, and RebuildList adds the rows in the order of the records.
    lines << QStringLiteral("ORDER BY\r\n  BYTES DESC");
    return lines;
}

void TfrmExtentsView::btnReferenceClick()
{
    // An empty field ends the search before FStatement or the displayed rows change.
    if (InpExtents->text().trimmed().isEmpty()) {
        ShowMsg(QStringLiteral("エクステント数が指定されていません！"), 2);
        return;
    }
    // Index 0 is the entry for everything and -1 an empty box. Both give an empty string, which
    // BuildSearchStatement takes as no condition.
    auto chosen = [](const QComboBox* box) {
        return box->currentIndex() > 0 ? box->currentText() : QString();
    };
    FStatement = BuildSearchStatement(chosen(cmbObjectType), chosen(cmbSchema), chosen(cmbTableSpace),
                                      InpExtents->text().trimmed());
    BeginWaitCursor(-11);
    try {
        std::unique_ptr<TOCIQuery> q = newSessionQuery();
        q->SQL.SetText(FStatement.join(QStringLiteral("\r\n")));
        q->Open();
        // Rows gather in a local list that replaces FRecords only after the last one has been
        // read. A database error on the way is written to the event log and leaves the earlier
        // records and the displayed list as they were, although FStatement already holds the new
        // text.
        QList<TExtentsInfo> records;
        for (; !q->Eof(); q->Next()) {
            TExtentsInfo r;
            r.Object = q->FieldByName(QStringLiteral("Object"))->AsString();
            r.Owner = q->FieldByName(QStringLiteral("Owner"))->AsString();
            r.Type = q->FieldByName(QStringLiteral("Type"))->AsString();
            r.Tablespace = q->FieldByName(QStringLiteral("Tablespace"))->AsString();
            // The three sizes are read as floating point because a segment of 2 GB or more does
            // not fit in a signed 32-bit integer.
            r.TotalSize = q->FieldByName(QStringLiteral("Total Size"))->AsFloat();
            r.InitialExtent = q->FieldByName(QStringLiteral("Initial Extent"))->AsFloat();
            r.NextExtent = q->FieldByName(QStringLiteral("Next Extent"))->AsFloat();
            r.PctIncrease = q->FieldByName(QStringLiteral("Pct Increase"))->AsInteger();
            r.Extents = q->FieldByName(QStringLiteral("Extents"))->AsInteger();
            r.MaxExtents = q->FieldByName(QStringLiteral("Max Extents"))->AsInteger();
            records << r;
        }
        FRecords = records;
        RebuildList();
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ｴｸｽﾃﾝﾄ情報取得(SELECT)"), e.Message());
    }
    EndWaitCursor();
}

void TfrmExtentsView::RebuildList()
{
    // The list is hidden during the refill so that it is not repainted while rows are being added.
    lvExtentsView->setVisible(false);
    lvExtentsView->clear();
    // The records keep the sizes as numbers of bytes and only the cells hold formatted text. A
    // change of unit can therefore be shown from FRecords without another query.
    for (const TExtentsInfo& r : FRecords) {
        auto* item =
            new QTreeWidgetItem(lvExtentsView, {r.Object, r.Owner, r.Type, r.Tablespace,
                                                FormatByteSize(r.TotalSize), FormatByteSize(r.InitialExtent),
                                                FormatByteSize(r.NextExtent), QString::number(r.PctIncrease),
                                                QString::number(r.Extents), QString::number(r.MaxExtents)});
        item->setIcon(0, typeIcon(style(), ObjectTypeCodeOf(r.Type)));
        for (int c = 4; c < 10; ++c)
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    lvExtentsView->setVisible(true);
}

void TfrmExtentsView::cmbSizeCloseUp()
{
    // The unit must be stored before the rows are rebuilt, as their size texts depend on it. The
    // rebuild creates each row anew, so the selection is lost.
    OptSizeUnit = cmbSize->currentIndex();
    RebuildList();
}

// Fragmentation and properties need exactly one selected row, copying at least one. Selecting all
// is hidden once all rows are selected, and also for an empty list, where 0 is not less than 0.
void TfrmExtentsView::PreparePopup()
{
    const int selected = int(lvExtentsView->selectedItems().size());
    mFragment->setVisible(selected == 1);
    mProperty->setVisible(selected == 1);
    mSelectAll->setVisible(selected < lvExtentsView->topLevelItemCount());
    mCopyList->setVisible(selected > 0);
}

// Hands the owner, the object and the type code of the one selected row to the main window. The
// code is worked out again from the text in column 2, because RebuildList uses it for the icon and
// does not keep it.
void TfrmExtentsView::ShowFragmentation()
{
    const auto rows = lvExtentsView->selectedItems();
    if (rows.size() != 1 || !frmMain) return;
    frmMain->ShowFragmentation(rows.first()->text(1), rows.first()->text(0), false,
                               ObjectTypeCodeOf(rows.first()->text(2)));
}

// Only the exact type TABLE leads to a property display; TABLE PARTITION, INDEX and the rest get
// the message instead. The object passed on has no colon suffix, since a segment of type TABLE has
// no partition name.
void TfrmExtentsView::ShowProperties()
{
    const auto rows = lvExtentsView->selectedItems();
    if (rows.size() != 1 || !frmMain) return;
    if (rows.first()->text(2) == QLatin1String("TABLE"))
        frmMain->ShowTableProperties(rows.first()->text(1), rows.first()->text(0));
    else
        frmMain->ShowNotAvailableMessage();
}
