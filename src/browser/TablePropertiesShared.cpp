/*
 * Supplies what the property dialogs have in common: report lists, routines that turn dictionary
 * records into rows, a storage page, and commands on selected rows or execution plan nodes. A list
 * is built by makeReportList and filled through addListItem; the copy and revoke commands later
 * read the cell texts back, so the column order of a list is part of the contract between filler
 * and command. Other windows are looked up by class name in the shell's registry, and a class that
 * is not registered leaves the command without effect. Running a property dialog and choosing a
 * plan file go through two replaceable functions kept in static storage, which callers can swap
 * and restore.
 */
#include "browser/TablePropertiesShared.h"

#include "browser/ObjectList.h"
#include "core/Constraints.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/PrivilegeActions.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/StrUtils.h"
#include "oci/OCIErrors.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace zelvar::browser {

namespace {

// Holds the current file chooser for savePlanFile. The function-local static is created on first
// use and returned by reference, so setPlanFileDialog can assign to it. The default runs the
// dialog modally and gives an empty string when it is cancelled, which savePlanFile takes as "do
// not save".
PlanFileDialog& planDialog()
{
    static PlanFileDialog d = [](QFileDialog& dialog) {
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
    return d;
}

// Same pattern as planDialog: the returned reference is both the runner that runPropertyDialog
// calls and the slot that setPropertyDialogRunner overwrites.
PropertyDialogRunner& dialogRunner()
{
    static PropertyDialogRunner r = [](QDialog* d) { return d->exec(); };
    return r;
}

// Draws grid lines between the cells of a report list.
void applyGridLines(QTreeWidget* list)
{
    // The option is read once, while makeReportList builds the list. A list that already exists
    // keeps its look when OptShowGridLines changes later.
    list->setStyleSheet(OptShowGridLines
                            ? QStringLiteral("QTreeView::item { border-right: 1px solid #d0d0d0; "
                                             "border-bottom: 1px solid #d0d0d0; }")
                            : QString());
}

} // namespace

// Shows the wait cursor for the lifetime of the object. Qt keeps override cursors on a stack, so
// nested instances work as long as each push here is matched by the pop in the destructor, which
// also runs when an exception leaves the scope.
TWaitCursor::TWaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TWaitCursor::~TWaitCursor()
{
    QApplication::restoreOverrideCursor();
}

// Builds an empty flat list from caption and width pairs. A width of 0 means "not set": the column
// keeps Qt's default width, and if it is the last one it stretches to fill the list. Rows are
// added afterwards with addListItem.
QTreeWidget* makeReportList(QWidget* parent, const char* name, const QList<QPair<QString, int>>& columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setRootIsDecorated(false);
    // With uniform heights Qt measures one row and uses that height for the rest, so cell texts
    // should stay on a single line.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the list shows no menu by itself; it emits customContextMenuRequested, and
    // the dialog that owns the list has to connect to it.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    list->setColumnCount(int(columns.size()));
    QStringList captions;
    for (const auto& c : columns)
        captions << c.first;
    list->setHeaderLabels(captions);
    list->header()->setStretchLastSection(columns.isEmpty() || columns.last().second == 0);
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).second > 0) list->setColumnWidth(i, columns.at(i).second);
    applyGridLines(list);
    return list;
}

// Centres the header at once and records the wish for the cells as a dynamic property, for example
// "centre4" for column 4. addListItem reads that property when it creates a row, so call this
// before filling; rows already present are not realigned.
void centreColumn(QTreeWidget* list, int column)
{
    list->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    list->setProperty(QByteArray("centre") + QByteArray::number(column), true);
}

// Builds the grant page, adds it as the last tab and hands the list and button back through the
// reference parameters, replacing whatever they held. The column order must match fillGrantList,
// and revokeSelectedGrants depends on grantee and privilege being columns 0 and 1. An optionWidth
// of 0 lets the last column stretch.
QWidget* addGrantPage(QTabWidget* pages, QTreeWidget*& lvGrant, QPushButton*& btnGrant, int optionWidth)
{
    auto* tabGrant = new QWidget;
    tabGrant->setObjectName(QStringLiteral("tabGrant"));
    auto* gv = new QVBoxLayout(tabGrant);
    lvGrant = makeReportList(tabGrant, "lvGrant",
                             {{QStringLiteral("権限の付与先"), 145},
                              {QStringLiteral("権限名"), 145},
                              {QStringLiteral("所有者"), 145},
                              {QStringLiteral("オブジェクト名"), 200},
                              {QStringLiteral("GRANT OPTION"), optionWidth}});
    centreColumn(lvGrant, 4);
    gv->addWidget(lvGrant, 1);
    auto* gb = new QHBoxLayout;
    gb->addWidget(
        new QLabel(QStringLiteral("選択されたオブジェクトの、全てのオブジェクト権限が表示されています。"),
                   tabGrant),
        1);
    btnGrant = new QPushButton(QStringLiteral("権限の付与(&G)..."), tabGrant);
    btnGrant->setObjectName(QStringLiteral("btnGrant"));
    gb->addWidget(btnGrant);
    gv->addLayout(gb);
    pages->addTab(tabGrant, QStringLiteral(" オブジェクト権限 "));
    return tabGrant;
}

// Appends a row, which the list then owns. The image number is kept in the item's data even when
// no icon is set, so that itemImage can return it later; 255 and negative numbers mean no icon.
QTreeWidgetItem* addListItem(QTreeWidget* list, const QStringList& texts, int image)
{
    auto* item = new QTreeWidgetItem(list, texts);
    item->setData(0, zelvar::shell::ImageIndexRole, image);
    if (image != 255 && image >= 0) item->setIcon(0, objectIcon(image));
    // Alignment is stored per item and not inherited from the header, so the marks left by
    // centreColumn are applied again to every new row.
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->property(QByteArray("centre") + QByteArray::number(c)).toBool())
            item->setTextAlignment(c, Qt::AlignCenter);
    return item;
}

// Gives 255, the "no icon" number, for a null item. An item that was not made by addListItem
// carries no image data and yields 0 instead, because an empty QVariant converts to 0.
int itemImage(const QTreeWidgetItem* item)
{
    return item ? item->data(0, zelvar::shell::ImageIndexRole).toInt() : 255;
}

// The position in the result equals the image number, so entry 22 is the picture that
// constraintImage assigns to a primary key. The loop includes 40, which gives 41 pixmaps.
QList<QPixmap> objectImagePixmaps()
{
    QList<QPixmap> images;
    for (int i = 0; i <= 40; ++i)
        images << objectIcon(i).pixmap(16, 16);
    return images;
}

// A code without a caption here, such as "V" or "O", is shown as it is.
QString constraintTypeText(const QString& type)
{
    if (type == QLatin1String("P")) return QStringLiteral("PRIMARY KEY");
    if (type == QLatin1String("R")) return QStringLiteral("FOREIGN KEY");
    if (type == QLatin1String("C")) return QStringLiteral("CHECK");
    if (type == QLatin1String("U")) return QStringLiteral("UNIQUE");
    return type;
}

// These numbers go to addListItem as the row's image; other types get 255 and therefore no icon.
int constraintImage(const QString& type)
{
    if (type == QLatin1String("P")) return 22;
    if (type == QLatin1String("R")) return 23;
    if (type == QLatin1String("C")) return 24;
    if (type == QLatin1String("U")) return 25;
    return 255;
}

// Builds the text that describes a constraint. The record itself holds no column list for "P", "R"
// and "U", so these are looked up by constraint name and returned through the text parameter. "V"
// and "O" stay empty, and the remaining types, "C" among them, show the search condition from the
// record.
QString constraintContent(const TTableConstraintInfo& c)
{
    QString text;
    if (c.ConstraintType == QLatin1String("P"))
        GetPrimaryKeyColumns(c.ConstraintName, text);
    else if (c.ConstraintType == QLatin1String("R"))
        GetForeignKeyClause(c.ConstraintName, text);
    else if (c.ConstraintType == QLatin1String("U"))
        GetUniqueKeyColumns(c.ConstraintName, text);
    else if (c.ConstraintType == QLatin1String("V") || c.ConstraintType == QLatin1String("O"))
        text.clear();
    else
        text = c.SearchCondition;
    return text;
}

// Reduces the list to one record per constraint name, keeping the first and the original order:
// records named A, A, B give the first A and then B. Names are compared with case. The search
// through the names seen so far is linear, which suits the short list of one table.
QList<TTableConstraintInfo> firstConstraintRecords(const QList<TTableConstraintInfo>& list)
{
    QList<TTableConstraintInfo> firsts;
    QStringList seen;
    for (const TTableConstraintInfo& c : list) {
        if (seen.contains(c.ConstraintName)) continue;
        seen << c.ConstraintName;
        firsts << c;
    }
    return firsts;
}

// Unknown states pass through unchanged, so an unexpected value stays visible in the list.
QString stateMark(const QString& status)
{
    if (status == QLatin1String("ENABLED")) return QStringLiteral("○");
    if (status == QLatin1String("DISABLED")) return QStringLiteral("×");
    return status;
}

// Replaces all rows; clear() deletes the old items, so pointers to them must not be kept across
// this call. The column name is in column 0 for every layout, but the data type is in column 1 for
// Definition and ViewProperties and in column 2 for TableProperties. showColumnCopy needs that
// number as its typeColumn. Painting is switched off while the rows are added to avoid a repaint
// per row.
void fillColumnList(QTreeWidget* list, const QList<TTableDefInfo>& columns, ColumnLayout layout)
{
    list->setUpdatesEnabled(false);
    list->clear();
    for (const TTableDefInfo& c : columns) {
        const QString size = FormatColumnSize(c.DataType, c.DataLength, c.DataPrecision, c.DataScale);
        // Just "N" counts as not nullable; an empty or unexpected value is shown as nullable.
        const QString nullable = c.Nullable == QLatin1String("N") ? QStringLiteral("×") : QStringLiteral("○");
        switch (layout) {
        case ColumnLayout::Definition:
            // The result of IsPrimaryKeyColumn is used directly as the image number, so key
            // columns can be told apart by their icon.
            addListItem(
                list, {c.ColumnName, c.DataType, size, nullable, TrimDefaultValue(c.DataDefault), c.Comments},
                IsPrimaryKeyColumn(c.ColumnName));
            break;
        case ColumnLayout::TableProperties:
            // Here the comment sits in the second column, in front of the type, and its line
            // breaks are removed so that it fits the uniform row height. The other two layouts
            // show it unchanged in the last column.
            addListItem(list,
                        {c.ColumnName, RemoveLineBreaks(c.Comments), c.DataType, size, nullable,
                         TrimDefaultValue(c.DataDefault)},
                        IsPrimaryKeyColumn(c.ColumnName));
            break;
        case ColumnLayout::ViewProperties:
            addListItem(list, {c.ColumnName, c.DataType, size, nullable, c.Comments}, 116);
            break;
        }
    }
    list->setUpdatesEnabled(true);
}

// The order of the texts follows the captions set in addGrantPage; revokeSelectedGrants reads
// grantee and privilege back from the first two.
void fillGrantList(QTreeWidget* list, const QList<TObjectGrantInfo>& grants)
{
    list->setUpdatesEnabled(false);
    list->clear();
    for (const TObjectGrantInfo& g : grants)
        addListItem(list, {g.Grantee, g.Privilege, g.TableSchema, g.TableName, g.Grantable}, 5);
    list->setUpdatesEnabled(true);
}

// Adds Ctrl+A and, if copies is set, Ctrl+C and Ctrl+L. WidgetShortcut limits them to the time
// when the list itself has the focus, so several lists in one dialog can use the same keys. The
// shortcuts are children of the list, so the captured pointer does not outlive it. Call this once
// per list: a second set of the same keys would make them ambiguous, and Qt would then not emit
// activated.
void installListKeys(QTreeWidget* list, bool copies)
{
    auto* all = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), list, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(all, &QShortcut::activated, list, [list] { list->selectAll(); });
    if (!copies) return;
    auto* copy =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_C), list, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(copy, &QShortcut::activated, list, [list] {
        // frmMain is tested at the key press and not at installation, since the main window may
        // not exist at either moment.
        if (frmMain) frmMain->CopyListViewCaptions(list);
    });
    auto* text =
        new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), list, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(text, &QShortcut::activated, list, [list] {
        if (frmMain) frmMain->CopyListViewText(list);
    });
}

// --- storage page -------------------------------------------------------------------------

TStoragePage::TStoragePage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlStorage"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    // Two pages lie on top of each other, one for ordinary storage settings and one for temporary
    // tables; fill() decides which is visible. The one added first, tabStandard, is current until
    // then.
    pages = new QStackedWidget(this);
    v->addWidget(pages);

    tabStandard = new QWidget(pages);
    tabStandard->setObjectName(QStringLiteral("tabStandard"));
    auto* g = new QGridLayout(tabStandard);
    g->setHorizontalSpacing(8);
    // Each field takes two grid columns, label and editor: col 1 puts the label in grid column 2
    // and the editor in 3. The width also selects the alignment, so the default of 70 gives
    // right-aligned numbers, while wider fields such as the tablespace (160) and the buffer pool
    // (90) hold left-aligned text.
    auto field = [&](const char* name, const QString& label, int row, int col, int width = 70) {
        auto* l = new QLabel(label, tabStandard);
        auto* e = new QLineEdit(tabStandard);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(true);
        e->setMinimumWidth(width);
        e->setAlignment(width > 70 ? Qt::AlignLeft : Qt::AlignRight);
        g->addWidget(l, row, col * 2);
        g->addWidget(e, row, col * 2 + 1);
        return e;
    };
    InpTableSpace = field("InpTableSpace", QStringLiteral("表領域："), 0, 0, 160);
    btnTableSpace = new QPushButton(QStringLiteral("詳細表示(&P)..."), tabStandard);
    btnTableSpace->setObjectName(QStringLiteral("btnTableSpace"));
    // Takes the place of a second field in row 0, across its label and editor columns.
    g->addWidget(btnTableSpace, 0, 2, 1, 2);
    InpPctFree = field("InpPctFree", QStringLiteral("PCTFREE："), 1, 0);
    InpPctUsed = field("InpPctUsed", QStringLiteral("PCTUSED："), 1, 1);
    InpIniTrans = field("InpIniTrans", QStringLiteral("INITRANS："), 2, 0);
    InpMaxTrans = field("InpMaxTrans", QStringLiteral("MAXTRANS："), 2, 1);
    InpInitialExtent = field("InpInitialExtent", QStringLiteral("初期エクステント(KB)："), 3, 0);
    InpNextExtent = field("InpNextExtent", QStringLiteral("次エクステント(KB)："), 3, 1);
    InpMinExtents = field("InpMinExtents", QStringLiteral("最小エクステント数："), 4, 0);
    InpMaxExtents = field("InpMaxExtents", QStringLiteral("最大エクステント数："), 4, 1);
    InpPctIncrease = field("InpPctIncrease", QStringLiteral("増加率(%)："), 5, 0);
    InpFreeLists = field("InpFreeLists", QStringLiteral("FREELISTS："), 5, 1);
    InpFreeListGroups = field("InpFreeListGroups", QStringLiteral("FREELIST GROUPS："), 6, 0);
    InpBufferPool = field("InpBufferPool", QStringLiteral("バッファプール："), 6, 1, 90);
    cbCacheStandard = new QCheckBox(QStringLiteral("キャッシュ："), tabStandard);
    cbCacheStandard->setObjectName(QStringLiteral("cbCacheStandard"));
    cbCacheStandard->setLayoutDirection(Qt::RightToLeft);
    cbLogging = new QCheckBox(QStringLiteral("REDOに記録："), tabStandard);
    cbLogging->setObjectName(QStringLiteral("cbLogging"));
    cbLogging->setLayoutDirection(Qt::RightToLeft);
    // The boxes display dictionary values. Ignoring the mouse keeps clicks from changing them
    // without the greyed look of a disabled control.
    for (QCheckBox* c : {cbCacheStandard, cbLogging})
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
    g->addWidget(cbCacheStandard, 7, 0, 1, 2, Qt::AlignLeft);
    g->addWidget(cbLogging, 7, 2, 1, 2, Qt::AlignLeft);
    // The empty row 8 and column 4 absorb spare space, so the fields stay together at the top left
    // when the dialog grows.
    g->setRowStretch(8, 1);
    g->setColumnStretch(4, 1);
    pages->addWidget(tabStandard);

    tabTmpTable = new QWidget(pages);
    tabTmpTable->setObjectName(QStringLiteral("tabTmpTable"));
    auto* t = new QVBoxLayout(tabTmpTable);
    auto* title = new QLabel(QStringLiteral("一時表"), tabTmpTable);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    t->addWidget(title);
    cbCacheTmpTable1 = new QCheckBox(QStringLiteral("キャッシュ："), tabTmpTable);
    cbCacheTmpTable1->setObjectName(QStringLiteral("cbCacheTmpTable1"));
    cbCacheTmpTable1->setLayoutDirection(Qt::RightToLeft);
    cbCacheTmpTable1->setAttribute(Qt::WA_TransparentForMouseEvents);
    t->addWidget(cbCacheTmpTable1, 0, Qt::AlignLeft);
    auto* duration = new QGroupBox(QStringLiteral(" データ保持期間 "), tabTmpTable);
    duration->setObjectName(QStringLiteral("rdgrpDuration"));
    auto* dv = new QVBoxLayout(duration);
    rbDeleteRows =
        new QRadioButton(QStringLiteral("コミット後に、データ削除 (ON COMMIT DELETE ROWS)"), duration);
    rbPreserveRows = new QRadioButton(
        QStringLiteral("セッション終了後に、データ削除 (ON COMMIT PRESERVE ROWS)"), duration);
    // Both buttons have the group box as parent, which makes them mutually exclusive in Qt; fill()
    // still sets both explicitly.
    for (QRadioButton* r : {rbDeleteRows, rbPreserveRows}) {
        r->setAttribute(Qt::WA_TransparentForMouseEvents);
        dv->addWidget(r);
    }
    t->addWidget(duration);
    t->addStretch(1);
    pages->addWidget(tabTmpTable);
}

// Shows one storage record on the page that suits the table. For a temporary table just the cache
// flag and the duration are taken over, and the fields of the standard page keep their earlier
// contents, including the tablespace name that showTablespace reads.
void TStoragePage::fill(const TTableSpaceInfo& info, bool temporary)
{
    if (temporary) {
        pages->setCurrentWidget(tabTmpTable);
        cbCacheTmpTable1->setChecked(info.Cache == QLatin1String("Y"));
        // Any other duration, an empty one included, is shown as ON COMMIT PRESERVE ROWS.
        const bool transaction = info.Duration == QLatin1String("SYS$TRANSACTION");
        rbDeleteRows->setChecked(transaction);
        rbPreserveRows->setChecked(!transaction);
        return;
    }
    pages->setCurrentWidget(tabStandard);
    InpTableSpace->setText(info.TablespaceName);
    InpPctFree->setText(QString::number(info.PctFree));
    InpPctUsed->setText(QString::number(info.PctUsed));
    InpIniTrans->setText(QString::number(info.IniTrans));
    InpMaxTrans->setText(QString::number(info.MaxTrans));
    // The record holds bytes while the label says KB: 65536 is shown as 64.
    InpInitialExtent->setText(QString::number(info.InitialExtent / 1024));
    InpNextExtent->setText(QString::number(info.NextExtent / 1024));
    InpMinExtents->setText(QString::number(info.MinExtents));
    InpMaxExtents->setText(QString::number(info.MaxExtents));
    InpPctIncrease->setText(QString::number(info.PctIncrease));
    InpFreeLists->setText(QString::number(info.Freelists));
    InpFreeListGroups->setText(QString::number(info.FreelistGroups));
    InpBufferPool->setText(info.BufferPool);
    cbCacheStandard->setChecked(info.Cache == QLatin1String("Y"));
    cbLogging->setChecked(info.Logging == QLatin1String("YES"));
    // The details button needs a DBA user, a tablespace name and a registered tablespace window.
    // showTablespace repeats the check for the window but not the other two.
    btnTableSpace->setEnabled(IsDbaUser && !info.TablespaceName.isEmpty() &&
                              zelvar::shell::windowClassAvailable(QStringLiteral("TfrmCreateTabSpace")));
}

// Opens the tablespace window for the name displayed in InpTableSpace, so fill() must have run for
// a standard table first. Database errors and standard exceptions end here as a message.
void TStoragePage::showTablespace(QWidget* owner) const
{
    const zelvar::shell::WindowClass* cls =
        zelvar::shell::findWindowClass(QStringLiteral("TfrmCreateTabSpace"));
    if (!cls || !cls->showModal) return;
    zelvar::shell::WindowArgs args;
    args.owner = owner;
    args.mode = QStringLiteral("E");
    args.objectOwner = CurrentUser;
    args.objectName = InpTableSpace->text();
    args.text = CurrentServer;
    try {
        cls->showModal(args);
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
}

// Tells which page the last fill() selected; before the first call the answer is false.
bool TStoragePage::temporaryShown() const
{
    return pages->currentWidget() == tabTmpTable;
}

// --- commands -------------------------------------------------------------------------------

int runNamedDialog(const QString& className, QWidget* owner, const QString& objectOwner,
                   const QString& objectName, int typeCode, QStringList* edited, const QStringList& lines,
                   bool flag)
{
    // Opens a registered window modally and returns its result. A missing class and a caught
    // exception both give 0, the value of QDialog::Rejected, so callers can treat them like a
    // cancelled dialog. The edited pointer is passed on for the window to write to and must stay
    // valid until the call returns.
    const zelvar::shell::WindowClass* cls = zelvar::shell::findWindowClass(className);
    if (!cls || !cls->showModal) return 0;
    zelvar::shell::WindowArgs args;
    args.owner = owner;
    args.objectOwner = objectOwner;
    args.objectName = objectName;
    args.typeCode = typeCode;
    args.editedLines = edited;
    args.lines = lines;
    args.flag = flag;
    try {
        return cls->showModal(args);
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
    }
    return 0;
}

// Hands the selected columns to the copy dialog through the global ColumnRecList, which is cleared
// first so that no columns from an earlier call remain. Without a selection the dialog still
// opens, with an empty list. typeColumn must fit the layout used in fillColumnList, for example 2
// for TableProperties.
void showColumnCopy(QWidget* owner, QTreeWidget* columns, int typeColumn, const QString& objectOwner,
                    const QString& objectName)
{
    ClearColumnRecList();
    // Walking the rows by index keeps the columns in list order, which selectedItems() does not
    // promise.
    for (int i = 0; i < columns->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = columns->topLevelItem(i);
        if (!item->isSelected()) continue;
        TColumnRec rec;
        rec.ColumnName = QuoteObjectName(item->text(0));
        rec.DataType = item->text(typeColumn);
        ColumnRecList.append(rec);
    }
    runNamedDialog(QStringLiteral("TfrmColumnCopy"), owner, objectOwner, objectName, -1);
}

// Must name the same class that revokeSelectedGrants opens.
QStringList revokeDialogClasses()
{
    return {QStringLiteral("TfrmRevokeObject")};
}

// Asks for the revoke options and then revokes every selected grant. False means that nothing was
// selected or the dialog was not accepted. True means that the revokes were attempted, even if
// some of them ended in an error message, so the list may no longer match the database.
bool revokeSelectedGrants(QWidget* owner, QTreeWidget* grants, int typeCode, const QString& objectOwner,
                          const QString& objectName)
{
    if (grants->selectedItems().isEmpty()) return false;
    QStringList checked;
    if (runNamedDialog(QStringLiteral("TfrmRevokeObject"), owner, objectOwner, objectName, typeCode,
                       &checked) != QDialog::Accepted)
        return false;
    // The dialog returns its options as names in the list; a name that is absent means the option
    // is off.
    const bool cascade = checked.contains(QStringLiteral("cbCascade"));
    const bool force = checked.contains(QStringLiteral("cbForce"));
    for (int i = 0; i < grants->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = grants->topLevelItem(i);
        if (!item->isSelected()) continue;
        // The try block is inside the loop so that a database error on one grant is reported and
        // the remaining ones are still processed.
        try {
            RevokeObjectPrivilege(typeCode, objectOwner, objectName, item->text(1), item->text(0), cascade,
                                  force);
        } catch (const EDatabaseError& e) {
            ShowMsg(e.Message(), 1);
        }
    }
    return true;
}

// Splits the node's first sub item at the first dot: "SCOTT.EMP" gives owner SCOTT and name EMP,
// while "EMP" gives an empty owner and name EMP. Both results are cleared first, so a null node or
// one without sub items leaves them empty and not at the caller's old values.
void planNodeObject(const TTreeNode* node, QString& owner, QString& name)
{
    owner.clear();
    name.clear();
    if (!node || node->SubItems().isEmpty()) return;
    const QString text = node->SubItems().first();
    const int dot = int(text.indexOf(QLatin1Char('.')));
    if (dot < 0) {
        name = text;
        return;
    }
    owner = text.left(dot);
    name = text.mid(dot + 1);
}

// The decision rests on the node's image number alone, not on its text; a null node gives false.
bool planNodeHasObject(const TTreeNode* node)
{
    return node && (node->ImageIndex == 3 || node->ImageIndex == 5);
}

// The plan node does not say whether its object is a table or a view, so the dictionary is asked:
// type 0 leads to the table dialog, type 2 to the view dialog. The table is tried first, and if
// neither exists nothing happens.
void showPlanObjectProperties(const TTreeNode* node)
{
    if (!planNodeHasObject(node) || !frmMain) return;
    QString owner, name;
    planNodeObject(node, owner, name);
    try {
        if (ObjectExists(0, owner, name))
            frmMain->ShowTableProperties(owner, name);
        else if (ObjectExists(2, owner, name))
            frmMain->ShowViewProperties(owner, name);
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
}

// Unlike showPlanObjectProperties this does not look at the node's image; the existence check by
// itself filters out nodes that are neither a table nor a view.
void openPlanObject(const TTreeNode* node)
{
    if (!node || !frmMain) return;
    QString owner, name;
    planNodeObject(node, owner, name);
    try {
        if (ObjectExists(0, owner, name) || ObjectExists(2, owner, name))
            frmMain->OpenTableView(owner, name, true);
    } catch (const EDatabaseError& e) {
        ShowMsg(e.Message(), 1);
    }
}

// Asks for a file name and writes the plan there. lastName is both input and output: its file part
// is offered as the default, and it receives the new path before the file is written, so it
// changes even when writing fails. Cancelling leaves it untouched and returns false.
bool savePlanFile(QWidget* parent, QString& lastName, const QStringList& lines,
                  const QList<TExplainRow>& rows)
{
    QFileDialog dialog(parent, QStringLiteral("名前を付けて保存"));
    dialog.setObjectName(QStringLiteral("svdlgExplan"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("実行計画ファイル (*.EXP)"));
    dialog.setDefaultSuffix(QStringLiteral("EXP"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog starts in OptSqlFolder each time; the folder part of lastName is not used.
    dialog.setDirectory(OptSqlFolder);
    dialog.selectFile(lastName.isEmpty() ? QString() : QFileInfo(lastName).fileName());
    QString path = planDialog()(dialog);
    if (path.isEmpty()) return false;
    // The file's name part is written upper-cased as the plan viewer lists it.
    const QFileInfo info(path);
    // The folder keeps its case and only the name changes: "/work/plan.exp" becomes
    // "/work/PLAN.EXP".
    path = info.absolutePath() + QLatin1Char('/') + info.fileName().toUpper();
    lastName = path;
    try {
        SaveExplainPlanFile(path, lines, rows);
    } catch (const std::exception& e) {
        ShowMsg(QString::fromLocal8Bit(e.what()), 1);
        return false;
    }
    return true;
}

// Installs another file chooser and returns the previous one, so that a caller can put it back
// afterwards. An empty function restores the default behaviour, which means planDialog() never
// holds an empty function that savePlanFile would fail to call.
PlanFileDialog setPlanFileDialog(PlanFileDialog dialog)
{
    PlanFileDialog old = planDialog();
    planDialog() = dialog ? std::move(dialog) : [](QFileDialog& d) {
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                             : QString();
    };
    return old;
}

// Works like setPlanFileDialog: returns the previous runner, and an empty argument brings back
// plain exec().
PropertyDialogRunner setPropertyDialogRunner(PropertyDialogRunner runner)
{
    PropertyDialogRunner old = dialogRunner();
    dialogRunner() = runner ? std::move(runner) : [](QDialog* d) { return d->exec(); };
    return old;
}

// Runs the dialog through the installed runner and passes its result on. The dialog is not deleted
// here, so it stays with the caller.
int runPropertyDialog(QDialog* dialog)
{
    return dialogRunner()(dialog);
}

} // namespace zelvar::browser
