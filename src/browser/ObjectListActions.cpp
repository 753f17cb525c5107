// The object browser's commands on the selected list items: open, create, edit, drop,
// compile, statistics, index maintenance, copies, grants, scripts and the windows that
// show an item's columns, comments and properties.
#include "browser/BrowserCommands.h"
#include "browser/NewObject.h"
#include "browser/ObjectList.h"
#include "browser/TableCopy.h"
#include "components/DataSourceEx.h"
#include "components/ListViewEx.h"
#include "core/CompletionLists.h"
#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/IndexDdl.h"
#include "core/Lookups.h"
#include "core/ObjectActions.h"
#include "core/ObjectDefinitions.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/StorageReaders.h"
#include "core/TableDdl.h"
#include "core/ViewDdl.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/MessageBox.h"
#include "shell/Main.h"
#include "shell/WindowOpeners.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QStackedWidget>
#include <QTreeView>
#include <QTreeWidget>

using namespace zelvar::browser;
using zelvar::shell::findWindowClass;
using zelvar::shell::WindowArgs;

namespace {

// The hourglass for the time of a scope.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so a scope nested in another one gives back the outer
    // hourglass, not the arrow. The constructor and destructor have to stay paired for that.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Shows a registered modal dialog; 0 when the class is not there.
int runModal(const QString& className, const WindowArgs& args)
{
    const zelvar::shell::WindowClass* cls = findWindowClass(className);
    // A class without a modal entry counts like an unregistered one. Callers compare the result
    // with 1, so a dialog that isn't there acts like a cancelled one.
    if (!cls || !cls->showModal) return 0;
    return cls->showModal(args);
}

// Whether the object is left INVALID. The server takes a compile with errors as done (it
// only warns), so the compile loop reads the state afterwards.
bool isInvalid(const QString& owner, const QString& name, const QString& typeText)
{
    // With no data module there is nothing to ask, and the object counts as not invalid.
    if (!dmMain) return false;
    try {
        std::unique_ptr<TOCIQuery> q = dmMain->CreateQuery();
        q->SQL.SetText(
            QStringLiteral("/* Zelvar */ SELECT STATUS FROM SYS.ALL_OBJECTS WHERE OWNER = :OWNER AND "
                           "OBJECT_NAME = :NAME AND OBJECT_TYPE = :TYPE"));
        // The three values are compared as plain text with the dictionary columns, so they must be
        // the bare names as the list shows them, without quotes.
        q->ParamByName(QStringLiteral("OWNER"))->SetAsString(owner);
        q->ParamByName(QStringLiteral("NAME"))->SetAsString(name);
        q->ParamByName(QStringLiteral("TYPE"))->SetAsString(typeText);
        q->Open();
        // No row, for instance when the object was dropped in the meantime, also gives false.
        return !q->Eof() && q->Fields(0)->AsString() == QLatin1String("INVALID");
    } catch (const EDatabaseError& e) {
        // A failed state query is logged and answered with false, so in CompileClick it doesn't
        // turn a finished compile into a failed item.
        WriteEventLog(2, QStringLiteral("再ｺﾝﾊﾟｲﾙ(ALTER)"), e.Message());
        return false;
    }
}

} // namespace

// Takes a snapshot of the selection in which the texts are copies, so a command can keep working
// on them after the records are reloaded. The row number is different: it is an index into the
// current records and is good only until the list changes.
QList<TfrmObjectList::SelectedObject> TfrmObjectList::selectedObjects() const
{
    QList<SelectedObject> result;
    for (int row : SelectedItems()) {
        const TSchemaObject& rec = Item(row);
        // The fields are not in the order of the struct: a record starting "EMP", "SCOTT", "TABLE"
        // gives owner SCOTT, name EMP and type text TABLE. Fields[3] is copied for all lists, but
        // it is a table name only in the constraint list.
        SelectedObject o{row,           FModel->imageOf(row), rec.Fields[1],
                         rec.Fields[0], rec.Fields[2],        rec.Fields[3]};
        // Commands that get such a row find its owner themselves, mostly through FindObjectOwner.
        if (FListKind == 99) o.owner.clear(); // a dictionary row: the second field is its comment
        result << o;
    }
    return result;
}

// Reloads after a command that changed objects, if the option asks for it. Otherwise the old rows
// stay until the user refreshes, so a dropped object can still be listed.
void TfrmObjectList::refreshAfterChange()
{
    if (OptAlwaysNewest) RefreshList();
}

// Builds a detached list widget that is not shown here and belongs to the caller. The commands
// below hand out its bare pointer and destroy the widget when they return, so a receiver must not
// hold on to it.
std::unique_ptr<QTreeWidget> TfrmObjectList::SelectionCopy() const
{
    auto view = std::make_unique<QTreeWidget>();
    const int columns = FModel->columnCount();
    view->setColumnCount(columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    view->setHeaderLabels(headers);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int row : SelectedItems()) {
        auto* item = new QTreeWidgetItem(view.get());
        for (int c = 0; c < columns; ++c)
            item->setText(c, FModel->index(row, c).data().toString());
        // The copy has no ObjectListModel behind it, so the type image travels as item data on the
        // first column.
        item->setData(0, zelvar::shell::ImageIndexRole, FModel->imageOf(row));
        // The item is already in the widget here; Qt ignores a selection set on an item without a
        // view.
        item->setSelected(true);
    }
    // The current item moves without touching the selection (a plain setCurrentItem of an
    // extended-selection list selects by the keys held: it would drop items).
    if (view->topLevelItemCount() > 0)
        view->setCurrentItem(view->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
    return view;
}

// --- Create, copy, edit, open ----------------------------------------------------------------------

void TfrmObjectList::NewObjectClick()
{
    if (!frmMain) return;
    int type = SelectedNodeTypeCode();
    // A negative code means the selected node does not stand for one object type, so the user
    // picks the type in a dialog.
    if (type < 0) {
        TfrmNewObject dialog(this);
        if (dialog.exec() != QDialog::Accepted) return;
        type = dialog.SelectedImage();
        // The dialog can be accepted without a usable choice; nothing is created then.
        if (type < 0) return;
    }
    // Always the logon user's object, whatever schema the node belongs to.
    frmMain->NewObjectEditor(CurrentUser, type);
}

// Works on exactly one item, as the copy editor is opened for a single source object.
void TfrmObjectList::CopyObjectClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.size() != 1 || !frmMain) return;
    frmMain->CopyObjectEditor(selected.first().owner, selected.first().name, selected.first().image);
}

// Decides in two steps: the node's type says whether there is an editor at all, then the image of
// the item picks which one. An item whose image fits no branch is passed over silently.
void TfrmObjectList::EditObjectClick()
{
    if (!frmMain) return;
    const int node = SelectedNodeTypeCode();
    // For example, a node of code 14 gets the "not available" message, while 13 and 15 go on to
    // the loop.
    const bool hasEditor = (node >= 6 && node <= 13) || node == 15 || node == 20;
    if (!hasEditor) {
        frmMain->ShowNotAvailableMessage();
        return;
    }
    for (const SelectedObject& o : selectedObjects()) {
        if (o.image >= 6 && o.image <= 12)
            frmMain->OpenStoredProgramEditor(o.owner, o.name, o.image);
        else if (o.image == otSequence)
            frmMain->OpenSequenceEditor(o.owner, o.name);
        else if (o.image == otSynonym)
            frmMain->OpenSynonymEditor(o.owner, o.name);
        else if (o.image == otLibrary)
            frmMain->OpenLibraryEditor(o.owner, o.name);
    }
}

// Opens the data of the selected items. A row that is not itself a table or view is first turned
// into the object behind it, and what is still neither of the two at the end is skipped.
void TfrmObjectList::OpenSelectedData(bool AllRows)
{
    if (!frmMain) return;
    SetBusy(true);
    for (const SelectedObject& o : selectedObjects()) {
        const TSchemaObject& rec = Item(o.row);
        QString owner = o.owner, name = o.name, typeName;
        // Stays -1 when no branch below applies, which keeps the item from being opened.
        int type = -1;
        if (o.image >= 0 && o.image <= 20) {
            // Rows of this kind name the object to open in their fourth and fifth fields. With
            // "EMP" and "SCOTT" there, SCOTT.EMP is looked up and opened if it is a table or view.
            // The dictionary is asked because the row does not tell the type of that object.
            if (FListKind == 1) {
                name = rec.Fields[3];
                owner = rec.Fields[4];
                GetObjectTypeName(owner, name, typeName);
                type = ObjectTypeCodeOf(typeName);
            } else if (FListKind == 12) {
                // The same as for kind 1, with the name and owner two fields further on.
                name = rec.Fields[5];
                owner = rec.Fields[6];
                GetObjectTypeName(owner, name, typeName);
                type = ObjectTypeCodeOf(typeName);
            } else if (FListKind == 15) {
                QString link;
                // A synonym that cannot be resolved or that points over a database link is left
                // out, and the loop goes on with the next item.
                if (!GetSynonymTarget(o.name, owner, name, link) || !link.isEmpty()) continue;
                GetObjectTypeName(owner, name, typeName);
                type = ObjectTypeCodeOf(typeName);
            } else {
                type = o.image;
            }
        } else if (o.image >= 22 && o.image <= 25) {
            // A constraint row opens the table it belongs to. The owner stays that of the row.
            name = o.table;
            type = otTable;
        } else if (o.image == 27 || o.image == 28) {
            // Dictionary rows come without an owner (see selectedObjects), so name and owner are
            // looked up before the type can be asked for.
            QString link;
            if (o.image == 27)
                FindObjectOwner(owner, name);
            else
                GetSynonymTarget(o.name, owner, name, link);
            GetObjectTypeName(owner, name, typeName);
            type = ObjectTypeCodeOf(typeName);
        }
        if (type == otTable || type == otView) frmMain->OpenTableView(owner, name, AllRows);
    }
    // Must be reached on each path after SetBusy(true); the loop therefore leaves an item with
    // continue and not with return.
    SetBusy(false);
}

// Hands over the selection as a whole, and the main window opens the items.
void TfrmObjectList::OpenSelectedObjectsClick()
{
    if (ItemCount() == 0 || SelectedItems().isEmpty() || !frmMain) return;
    std::unique_ptr<QTreeWidget> list = SelectionCopy();
    frmMain->OpenSelectedObjects(list.get());
}

// --- Drop ------------------------------------------------------------------------------------------

void TfrmObjectList::DeleteObjectClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.isEmpty()) return;
    const int kind = SelectedNodeTypeCode();
    // Only nodes with a type code from 0 to 21 can drop. The code comes from the node and sets up
    // the dialog, while the loop below goes by the image of the item.
    if (kind < 0 || kind > 21) return;
    QStringList checked;
    WindowArgs args;
    args.owner = nullptr; // owned by the application
    args.typeCode = kind;
    // Tells the dialog that several objects are to be dropped.
    args.flag = selected.size() > 1;
    // The dialog writes the checked options into this list, which has to live until runModal
    // returns.
    args.editedLines = &checked;
    if (runModal(QStringLiteral("TfrmDropObjectDlg"), args) != 1) return;
    const DropOptions options = dropOptionsOf(checked);
    // This is a shared setting, so the choice stays in force after the command has ended.
    OptIgnoreDropErrors = options.ignoreErrors;
    const bool purge = dropPurges(Server10OrLater, options);
    runItemLoop(
        static_cast<int>(selected.size()),
        [&](int i) {
            // The step returns whether the drop worked. On false the loop stops, or goes on with
            // the next item when the user chose to ignore errors.
            const SelectedObject& o = selected[i];
            // The drop functions receive quoted names, unlike most commands here, which pass the
            // names as listed.
            const QString owner = QuoteObjectName(o.owner);
            const QString name = QuoteObjectName(o.name);
            // A constraint cannot be dropped on its own but only through its table, so it needs
            // the table of the row and a function of its own.
            if (o.image >= 22 && o.image <= 25)
                return DropConstraint(o.image, owner, name, options.first, o.table);
            if (o.image == otRefreshGroup) return DestroyRefreshGroup(owner, name);
            QString verb;
            return DropObject(o.image, owner, name, options.first, options.second, purge, verb);
        },
        options.ignoreErrors ? OnFailure::Continue : OnFailure::Stop);
    // Also runs when the loop stopped early, because the items before the failure may already be
    // gone.
    refreshAfterChange();
}

// --- Grants, synonyms, scripts -----------------------------------------------------------------------

void TfrmObjectList::GrantObjectClick()
{
    // Fills FItemType, FListOwner and FListName from the selection. It has to come first, or the
    // dialog would get the values of an earlier command.
    setCommandContext();
    WindowArgs args;
    args.owner = nullptr;
    args.typeCode = FItemType;
    args.objectOwner = FListOwner;
    args.objectName = FListName;
    runModal(QStringLiteral("TfrmGrantObject"), args);
}

// Opens one child window per selected item. The windows are not modal, so the class needs a create
// entry here and not a showModal one.
void TfrmObjectList::CreateSynonymClick()
{
    const zelvar::shell::WindowClass* cls = findWindowClass(QStringLiteral("TfrmCreateSynonym"));
    if (!cls || !cls->create) return;
    for (const SelectedObject& o : selectedObjects()) {
        WindowArgs args;
        args.owner = frmMain;
        args.objectOwner = o.owner;
        args.objectName = QuoteObjectName(o.name);
        args.typeCode = otSynonym;
        args.mode = QStringLiteral("N");
        // The factory may return null; that item is then passed over.
        if (QWidget* w = cls->create(args)) zelvar::shell::showChildWindow(w);
    }
}

// Shows the script of exactly one item. Rows of the data dictionary are first resolved to the
// object behind them and then treated as views.
void TfrmObjectList::ScriptShowClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.size() != 1 || !frmMain) return;
    QString owner = selected.first().owner, name = selected.first().name;
    int type = selected.first().image;
    if (type == 27 || type == 28) {
        if (type == 27) {
            FindObjectOwner(owner, name);
        } else {
            // The original name is passed from the selection because name and owner are
            // overwritten with the target. The link is left in the member FSynonymLink.
            GetSynonymTarget(selected.first().name, owner, name, FSynonymLink);
        }
        type = otView;
    }
    QStringList script;
    {
        // The block ends the hourglass before the message or the script dialog appears.
        WaitCursor wait;
        // Each branch appends to script. A type without a branch leaves it empty and so ends in
        // the same message as a failed read.
        switch (type) {
        case otTable:
            GetTableDdl(owner, name, false, OptAddIndex, OptAddGrant, script);
            break;
        case otIndex:
            GetIndexDdl(owner, name, script);
            break;
        case otView:
            GetViewDdl(owner, name, OptAddColumn, script, OptAddGrant, OptAddForce);
            break;
        case otJavaSource:
        case otProcedure:
        case otFunction:
        case otPackage:
        case otPackageBody:
        case otType:
        case otTypeBody:
            GetSourceDdl(owner, name, type, script, true, OptAddGrant, true);
            break;
        case otTrigger:
            GetTriggerDdl(owner, name, true, script);
            break;
        case otSequence:
            GetSequenceDdl(owner, name, script);
            break;
        case otCluster:
            GetClusterDdl(owner, name, script);
            break;
        case otSynonym:
            GetSynonymDdl(owner, name, script);
            break;
        case otLibrary:
            GetLibraryDdl(owner, name, OptAddGrant, script);
            break;
        default:
            break;
        }
    }
    if (script.isEmpty()) {
        ShowMsg(QStringLiteral("%1 定義情報の取得に失敗しました！").arg(owner + QLatin1Char('.') + name), 1);
        return;
    }
    frmMain->ShowScriptDialog(owner, name, type, script);
}

// Sends the scripts of all selected items to one target. Any Kind other than 0 and 1 goes to the
// file output.
void TfrmObjectList::ScriptOutputClick(int Kind)
{
    if (!frmMain || SelectedItems().isEmpty()) return;
    std::unique_ptr<QTreeWidget> list = SelectionCopy();
    if (Kind == 0)
        frmMain->CopyObjectScripts(list.get());
    else if (Kind == 1)
        frmMain->PrintObjectScripts(list.get());
    else
        frmMain->OutputObjectScripts(list.get());
}

// --- Compile, statistics, index maintenance -------------------------------------------------------------

void TfrmObjectList::CompileClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.isEmpty()) return;
    if (ConfirmYesNo(QStringLiteral("オブジェクトを再コンパイルしますか？")) != zelvar::platform::IDYES)
        return;
    // Declared outside the block because the closing message needs it after the hourglass has
    // gone.
    bool completed = true;
    {
        WaitCursor wait;
        SetBusy(true);
        // The step returns false for a failed item. With several items selected the user is then
        // asked whether to go on; with a single one there is nothing left to continue, so no
        // question comes.
        completed = runItemLoop(
            static_cast<int>(selected.size()),
            [&](int i) {
                const SelectedObject& o = selected[i];
                const int type = ObjectTypeCodeOf(o.typeText);
                // An item that cannot be compiled counts as done, so a mixed selection does not
                // raise the question for it.
                if (!IsCompilableType(type)) return true;
                // False here means that the statement itself failed. A compile that went through
                // but left errors in the source shows up only in the state check below.
                if (!CompileObject(o.owner, o.name, type, false)) return false;
                if (!isInvalid(o.owner, o.name, o.typeText)) return true;
                ShowMsg(QStringLiteral("%1 は、コンパイル・エラーです。")
                            .arg(o.owner + QLatin1Char('.') + o.name),
                        1);
                return false;
            },
            selected.size() > 1 ? OnFailure::Ask : OnFailure::Continue,
            [] { return ConfirmYesNo(QStringLiteral("処理を続行しますか？")) == zelvar::platform::IDYES; });
        SetBusy(false);
    }
    ShowMsg(completed ? QStringLiteral("オブジェクトが再コンパイルされました。")
                      : QStringLiteral("処理を中止しました！"),
            0);
    refreshAfterChange();
}

// Collects statistics for the selected items with one set of answers. A failed item is reported
// and the loop goes on with the next.
void TfrmObjectList::AnalyzeClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.isEmpty()) return;
    QStringList answer;
    WindowArgs args;
    args.owner = this;
    args.editedLines = &answer;
    if (runModal(QStringLiteral("TfrmSetAnalyze"), args) != 1 || answer.isEmpty()) return;
    // The answer has up to three entries: method, sample size and unit. With "ESTIMATE", "20",
    // "ROWS" the sample is 20 and the unit 0. Missing entries read as empty text, which gives a
    // sample of 0 and unit 1.
    const bool compute = answer.first() == QLatin1String("COMPUTE");
    const int sample = answer.value(1).toInt();
    const int unit = answer.value(2) == QLatin1String("ROWS") ? 0 : 1;
    {
        WaitCursor wait;
        for (const SelectedObject& o : selected) {
            const bool ok = compute ? ComputeStatistics(o.image, o.owner, o.name)
                                    : EstimateStatistics(o.image, o.owner, o.name, sample, unit);
            if (!ok) ShowMsg(QStringLiteral("統計情報の収集に失敗しました！"), 1);
        }
    }
    refreshAfterChange();
    ShowMsg(QStringLiteral("オブジェクトの統計情報を収集しました。"), 0);
}

// Works like AnalyzeClick but without a dialog: a failure is shown for its item and does not end
// the loop.
void TfrmObjectList::DeleteStatisticsClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.isEmpty()) return;
    {
        WaitCursor wait;
        for (const SelectedObject& o : selected)
            if (!DeleteStatistics(o.image, o.owner, o.name))
                ShowMsg(QStringLiteral("統計情報の削除に失敗しました！"), 1);
    }
    ShowMsg(QStringLiteral("オブジェクトの統計情報を削除しました。"), 0);
    refreshAfterChange();
}

// Takes the tables and indexes out of the selection and gives them to the dialog as quoted
// owner.name lines. Other items are ignored, and without a table or index the dialog does not
// open.
void TfrmObjectList::ChangeTablespaceClick()
{
    QStringList names;
    for (const SelectedObject& o : selectedObjects())
        if (o.image == otTable || o.image == otIndex) names << QuoteQualifiedName(o.owner, o.name);
    if (names.isEmpty()) return;
    WindowArgs args;
    args.owner = this;
    args.typeCode = SelectedNodeTypeCode();
    args.lines = names;
    // The list is reloaded only when the dialog ended with 1.
    if (runModal(QStringLiteral("TfrmChgTabspace"), args) == 1) refreshAfterChange();
}

namespace {

// The loop of the index rebuild and monitoring: the indexes of the selection, a question
// after a failure, and the closing message.
bool indexLoop(const QList<TfrmObjectList::SelectedObject>& selected,
               const std::function<bool(const TfrmObjectList::SelectedObject&)>& step)
{
    // An item that is not an index returns true without running the step. For a selection of
    // index, table, index the step runs for the first and the third, and the table raises no
    // question.
    return runItemLoop(
        static_cast<int>(selected.size()),
        [&](int i) { return selected[i].image != otIndex || step(selected[i]); }, OnFailure::Ask,
        [] { return ConfirmYesNo(QStringLiteral("処理を続行しますか？")) == zelvar::platform::IDYES; });
}

} // namespace

// Rebuilds the selected indexes through indexLoop. The busy state is ended before the closing
// message, so the window is usable again when the message shows.
void TfrmObjectList::RebuildIndexClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.isEmpty()) return;
    SetBusy(true);
    const bool completed =
        indexLoop(selected, [](const SelectedObject& o) { return RebuildIndexOnline(o.owner, o.name); });
    SetBusy(false);
    ShowMsg(completed ? QStringLiteral("インデックスを再構築しました。")
                      : QStringLiteral("処理を中止しました！"),
            0);
    refreshAfterChange();
}

// Tag 1 starts the monitoring; any other value ends it. The same test picks the closing message,
// so the two must be changed together.
void TfrmObjectList::IndexMonitoringClick(int Tag)
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.isEmpty()) return;
    SetBusy(true);
    const bool completed = indexLoop(
        selected, [Tag](const SelectedObject& o) { return SetIndexMonitoring(o.owner, o.name, Tag == 1); });
    SetBusy(false);
    if (!completed)
        ShowMsg(QStringLiteral("処理を中止しました！"), 0);
    else
        ShowMsg(Tag == 1 ? QStringLiteral("インデックスの監視を開始しました。")
                         : QStringLiteral("インデックスの監視を終了しました。"),
                0);
    refreshAfterChange();
}

// Acts on the command context, not on the whole selection. An empty name means that there is no
// table to work on, and the reload follows only a truncate that succeeded.
void TfrmObjectList::TruncateClick()
{
    setCommandContext();
    if (FListName.isEmpty()) return;
    if (TruncateTable(FListOwner, FListName)) refreshAfterChange();
}

// --- Copies and counts -----------------------------------------------------------------------------

void TfrmObjectList::TableCopyClick()
{
    setCommandContext();
    if (FListName.isEmpty()) return;
    TfrmTableCopy dialog(this);
    // The source must be set before exec, since the dialog runs its whole course inside that call.
    dialog.SetSourceOwner(FListOwner);
    dialog.SetSourceTable(FListName);
    if (dialog.exec() != QDialog::Accepted) return;
    // The controls can still be read after exec: closing hides the dialog, and it lives until the
    // end of this method.
    if (!CopyTable(FListOwner, FListName, dialog.InpNew_Owner->currentText(), dialog.InpNew_TabName->text(),
                   dialog.CopyOption()))
        ShowMsg(QStringLiteral("テーブルコピーに失敗しました！"), 1);
    refreshAfterChange();
}

// Counts the rows of the context's table on the server and shows the number with English grouping,
// for example 1,234,567.
void TfrmObjectList::RowCountClick()
{
    setCommandContext();
    if (FListName.isEmpty()) return;
    const int count = CountTableRows(FListOwner, FListName);
    zelvar::platform::messageBox(QStringLiteral("行数：") + QLocale(QLocale::English).toString(count),
                                 QStringLiteral("情報"),
                                 zelvar::platform::MB_OK | zelvar::platform::MB_ICONINFORMATION, this);
}

// Builds a SELECT over the columns of the table or view, runs it on the shared dictionary query
// and lets the export dialog read from that query.
void TfrmObjectList::DataOutputClick()
{
    setCommandContext();
    if (FListName.isEmpty() || !frmMain || !dmMain) return;
    // Copies, because the lookups below overwrite them and the context fields should keep naming
    // the selected row.
    QString owner = FListOwner, name = FListName;
    if (FItemType == 27) FindObjectOwner(owner, name);
    if (FItemType == 28) GetSynonymTarget(FListName, owner, name, FSynonymLink);
    // Fills the shared ColumnDefList that the next loop reads, so no other definition may be
    // loaded between the two.
    if (!GetTableDefinition(owner, name)) return;
    QStringList items;
    for (const TTableDefInfo& c : ColumnDefList) {
        QString item;
        // The column's type decides how it is written in the SELECT, so the type is passed in
        // upper case along with the quoted name.
        TimestampSelectItem(QuoteObjectName(c.ColumnName), c.DataType.toUpper(), item);
        items << item;
    }
    TDataSourceEx source;
    source.MsgCaption = QStringLiteral("確認");
    source.SetDataSet(dmMain->DicQuery);
    try {
        // DicQuery is shared with other code and may still be open with another statement, so it
        // is closed before its text is replaced.
        dmMain->DicQuery->Close();
        dmMain->DicQuery->SQL.SetText(
            QStringLiteral("/* Zelvar */ SELECT %1 FROM %2")
                .arg(items.join(QStringLiteral(", ")), QualifyObjectName(owner, name)));
        dmMain->DicQuery->Open();
        frmMain->ShowExportDataDialog(owner, name, nullptr, &source);
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ﾃﾞｰﾀ出力(SELECT)"), e.Message());
    }
    // Runs after an error too. The query outlives this local data source and must not stay
    // attached to it.
    source.SetDataSet(nullptr);
}

// Passes the selected tables as plain owner.name lines, such as SCOTT.EMP. Items that are not
// tables are dropped, and with none left the dialog does not open.
void TfrmObjectList::SQLLoaderClick()
{
    QStringList tables;
    for (const SelectedObject& o : selectedObjects())
        if (o.image == otTable) tables << o.owner + QLatin1Char('.') + o.name;
    if (tables.isEmpty()) return;
    WindowArgs args;
    args.owner = this;
    args.lines = tables;
    runModal(QStringLiteral("TfrmSQLLoader"), args);
}

// --- Windows of the item ---------------------------------------------------------------------------

void TfrmObjectList::SQLGenerationClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.isEmpty() || !frmMain) return;
    QStringList names;
    // The names go over in reverse order: a selection of EMP and DEPT gives "DEPT,EMP". Only the
    // owner of the first item is sent, so the others are named without theirs.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it)
        names << it->name;
    frmMain->ShowSQLGeneration(selected.first().owner, names.join(QLatin1Char(',')));
}

// Opens the columns of one item, which may be a synonym or dictionary row: the source behind it is
// resolved first.
void TfrmObjectList::ColumnListClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.size() != 1 || !frmMain) return;
    // The link is cleared so that one left by an earlier command does not reach the lookup.
    FSynonymLink.clear();
    QString name = selected.first().name, owner = selected.first().owner, type;
    ResolveColumnSource(selected.first().image, name, owner, FSynonymLink, type);
    // The resolver has rewritten name, owner and type by now. With any other type, or an empty
    // one, no window opens.
    if (type == QLatin1String("TABLE") || type == QLatin1String("VIEW"))
        frmMain->OpenColumnList(owner, name, type);
}

// Follows the same path as ColumnListClick, including the reset of the link, and ends in the
// comments editor.
void TfrmObjectList::CommentsEditorClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.size() != 1 || !frmMain) return;
    FSynonymLink.clear();
    QString name = selected.first().name, owner = selected.first().owner, type;
    ResolveColumnSource(selected.first().image, name, owner, FSynonymLink, type);
    if (type == QLatin1String("TABLE") || type == QLatin1String("VIEW"))
        frmMain->OpenCommentsEditor(owner, name);
}

// Goes by the type text of the row and not by its image. Anything but a table, index or cluster
// returns without a message.
void TfrmObjectList::HighWaterMarkClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.size() != 1) return;
    const SelectedObject& o = selected.first();
    if (o.typeText != QLatin1String("TABLE") && o.typeText != QLatin1String("INDEX") &&
        o.typeText != QLatin1String("CLUSTER"))
        return;
    WindowArgs args;
    args.owner = this;
    args.objectOwner = o.owner;
    args.objectName = o.name;
    args.typeCode = ObjectTypeCodeOf(o.typeText);
    runModal(QStringLiteral("TfrmUnusedSpace"), args);
}

// Takes one item and leaves the type unchecked; the code derived from the type text goes along
// with the call.
void TfrmObjectList::FragmentationClick()
{
    const QList<SelectedObject> selected = selectedObjects();
    if (selected.size() != 1 || !frmMain) return;
    frmMain->ShowFragmentation(selected.first().owner, selected.first().name, true,
                               ObjectTypeCodeOf(selected.first().typeText));
}

// Covers the whole selection, in contrast to the column and comment windows, which need exactly
// one item.
void TfrmObjectList::PropertiesClick()
{
    if (SelectedItems().isEmpty() || !frmMain) return;
    std::unique_ptr<QTreeWidget> list = SelectionCopy();
    frmMain->ShowSelectedObjectProperties(list.get());
}

// --- States of triggers and constraints --------------------------------------------------------------

void TfrmObjectList::TriggerStateClick(bool Enable)
{
    // Items that are not triggers are skipped. The reload waits until the loop is over, so the
    // list is read once and not per trigger.
    for (const SelectedObject& o : selectedObjects())
        if (o.image == otTrigger)
            AlterTriggerState(o.owner, o.name, Enable ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"));
    refreshAfterChange();
}

// Switches the selected constraints. The server changes a constraint through its table, so the
// table from the row is passed along with the name.
void TfrmObjectList::ConstraintStateClick(bool Enable)
{
    for (const SelectedObject& o : selectedObjects())
        if (o.image >= 22 && o.image <= 25)
            AlterConstraintState(o.owner, o.table, o.name,
                                 Enable ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"));
    refreshAfterChange();
}

// --- Bookmarks, selection, clipboard ---------------------------------------------------------------

void TfrmObjectList::AddBookmarkClick()
{
    if (!frmMain || !frmMain->BookmarkList) return;
    for (const SelectedObject& o : selectedObjects()) {
        QString name = o.name;
        // Quotes are removed first, so the comment lookup, the duplicate check and the stored
        // bookmark all use the same bare name.
        name.remove(QLatin1Char('"'));
        const bool dictionary = o.image == 27 || o.image == 28;
        // A dictionary row has no owner and its type text is not used, so it is stored as a view
        // of SYS. The duplicate check has to see these values and not those of the row.
        const QString owner = dictionary ? QStringLiteral("SYS") : o.owner;
        const QString type = dictionary ? QStringLiteral("VIEW") : o.typeText;
        QString comment;
        GetTableComment(owner, name, comment);
        if (frmMain->BookmarkExists(owner, name, type)) continue;
        auto* item = new QTreeWidgetItem;
        // The list takes ownership of the item here, so nothing in this method deletes it.
        frmMain->BookmarkList->addTopLevelItem(item);
        frmMain->SetBookmarkItem(item, owner, comment, type, name);
    }
}

// Flattens the selected tables and views into one list of lines for the definition output dialog.
// It runs only while the object list has the focus.
void TfrmObjectList::TableDefOutputClick()
{
    if (!listHasFocus()) return;
    // The list's column of a caption, -1 when it has none.
    auto column = [this](const char* caption) {
        // Columns are found by their caption because their position depends on the list kind.
        // Changing a caption in the column setup therefore needs the same change here.
        for (int c = 0; c < FModel->columnCount(); ++c)
            if (FModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QString::fromUtf8(caption))
                return c;
        return -1;
    };
    // Turns a missing column, or one beyond the twelve fields of a record, into empty text.
    auto field = [this](int row, int c) { return c >= 0 && c < 12 ? Item(row).Fields[c] : QString(); };
    const bool detailed = FListKind == 0;
    QStringList lines;
    for (const SelectedObject& o : selectedObjects()) {
        QString owner = o.owner, name = o.name, type = o.typeText;
        // Both lists start with empty entries and keep their length whichever branch fills them,
        // so the number of lines per object does not vary.
        QStringList storage(5), times(2);
        if (o.image == 27 || o.image == 28) {
            if (o.image == 27)
                FindObjectOwner(owner, name);
            else
                GetSynonymTarget(o.name, owner, name, FSynonymLink);
            type = QStringLiteral("VIEW");
        } else if (o.image != otTable && o.image != otView) {
            continue;
        } else if (detailed) {
            const char* captions[] = {"表領域", "空き領域", "使用領域", "初期サイズ", "次のサイズ"};
            for (int i = 0; i < 5; ++i)
                storage[i] = field(o.row, column(captions[i]));
        } else {
            times[0] = field(o.row, column("作成日時"));
            times[1] = field(o.row, column("更新日時"));
        }
        QString comment;
        GetTableCommentLiteral(owner, name, comment);
        // Each object adds 11 lines: name, owner, type, 5 for storage, 2 times and the comment.
        // The second object thus starts at index 11, and a reader relies on that fixed step.
        lines << name << owner << type << storage << times << comment;
    }
    if (lines.isEmpty()) return;
    WindowArgs args;
    args.owner = this;
    args.lines = lines;
    // The layout with creation and update times, unless the rows come from the detailed table list.
    args.typeCode = detailed ? 0 : 1;
    runModal(QStringLiteral("TfrmDefOutput"), args);
}

// Works as a switch: with 5 of 5 rows selected it clears the selection, with 3 of 5 it selects
// all. An empty list is not given the focus, so the command ends there unless it had it already.
void TfrmObjectList::SelectAllClick()
{
    QAbstractItemView* view = static_cast<QAbstractItemView*>(lvObject->currentWidget());
    if (ItemCount() > 0 && !listHasFocus()) view->setFocus();
    if (!listHasFocus()) return;
    WaitCursor wait;
    {
        // Holds back the selection signals, so handlers do not run for the large change. The views
        // are not told either, which is why they are repainted and the status and buttons updated
        // by hand below.
        const QSignalBlocker block(lvReport->selectionModel());
        if (static_cast<int>(SelectedItems().size()) == ItemCount())
            lvReport->selectionModel()->clearSelection();
        else
            lvReport->selectAll();
    }
    lvReport->viewport()->update();
    lvIcons->viewport()->update();
    updateStatusSelection();
    UpdateToolButtons();
}

// Copies the captions of the selected rows; CopyListClick does the same with the full text of the
// rows.
void TfrmObjectList::CopyNamesClick()
{
    if (!frmMain) return;
    std::unique_ptr<QTreeWidget> list = SelectionCopy();
    frmMain->CopyListViewCaptions(list.get());
}

void TfrmObjectList::CopyListClick()
{
    if (!frmMain) return;
    std::unique_ptr<QTreeWidget> list = SelectionCopy();
    frmMain->CopyListViewText(list.get());
}

// Puts one line per commented item on the clipboard, such as "EMP:Employees". Items without a
// comment are left out, and if none has one the clipboard ends up with empty text.
void TfrmObjectList::CopyCommentsClick()
{
    QStringList lines;
    for (const SelectedObject& o : selectedObjects()) {
        QString comment;
        GetTableComment(o.owner, o.name, comment);
        if (!comment.isEmpty()) lines << o.name + QLatin1Char(':') + comment;
    }
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    // The lines are joined with CR and LF, the line break that Windows programs expect in pasted
    // text.
    clipboard->setText(lines.join(QStringLiteral("\r\n")));
}
