#pragma once
// The object browser's command rules apart from its widgets: which items of the tree
// and list pop-up menus show for a node, a selection and a logon; which items can open
// data; the filter history; and the loop over selected items with its stop rules.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace zelvar::browser {

// What the list pop-up's items depend on.
struct ListPopupState {
    bool nodeSelected = false;   // a tree node is selected
    bool dictionaryNode = false; // the node is one of the dictionary nodes
    int nodeTypeCode = -1;       // the node's object-type code (-1 none, 21 the constraint list)
    int listKind = -1;           // the kind of list shown
    int itemCount = 0;           // items in the list
    int selectedCount = 0;       // selected items
    int itemType = -1;           // the image (type code) of the first selected item
    bool dba = false;
    bool readOnly = false;
    bool showBookmark = false;
};

// The object names of the list pop-up's items (the action names of the menu).
namespace listItem {
inline const QString NewObject = QStringLiteral("NewObject1");
inline const QString CopyNames = QStringLiteral("CopyObjectName1");
inline const QString CopyList = QStringLiteral("CopyList1");
inline const QString CopyComments = QStringLiteral("CopyComment1");
inline const QString SelectAll = QStringLiteral("SelectAll1");
inline const QString CopyObject = QStringLiteral("CopyObject1");
inline const QString Edit = QStringLiteral("EditObject1");
inline const QString Delete = QStringLiteral("DeleteObject1");
inline const QString OpenData = QStringLiteral("OpenData1");
inline const QString OpenAllRows = QStringLiteral("OpenAllRows1");
inline const QString OpenFirstRows = QStringLiteral("OpenFirstRows1");
inline const QString TableCopy = QStringLiteral("TableCopy1");
inline const QString TableCopySeparator = QStringLiteral("TableCopySeparator1");
inline const QString RowCount = QStringLiteral("RowCount1");
inline const QString Task = QStringLiteral("Task1");
inline const QString EnableTrigger = QStringLiteral("EnableTrigger1");
inline const QString DisableTrigger = QStringLiteral("DisableTrigger1");
inline const QString EnableConstraint = QStringLiteral("EnableConstraint1");
inline const QString DisableConstraint = QStringLiteral("DisableConstraint1");
inline const QString Grant = QStringLiteral("GrantObject1");
inline const QString CreateSynonym = QStringLiteral("CreateSynonym1");
inline const QString Compile = QStringLiteral("Compile1");
inline const QString Script = QStringLiteral("ScriptOutput1");
inline const QString ScriptShow = QStringLiteral("ScriptShow1");
inline const QString DataOutput = QStringLiteral("DataOutput1");
inline const QString Loader = QStringLiteral("SQLLoader1");
inline const QString TableSpec = QStringLiteral("TableSpec1");
inline const QString HighWaterMark = QStringLiteral("HighWaterMark1");
inline const QString Fragmentation = QStringLiteral("Fragmentation1");
inline const QString Truncate = QStringLiteral("Truncate1");
inline const QString Analyze = QStringLiteral("Analyze1");
inline const QString DeleteStatistics = QStringLiteral("DeleteStatistics1");
inline const QString Rebuild = QStringLiteral("RebuildIndex1");
inline const QString Monitoring = QStringLiteral("IndexMonitoring1");
inline const QString ChangeTablespace = QStringLiteral("ChangeTablespace1");
inline const QString SQLGeneration = QStringLiteral("SQLGeneration1");
inline const QString ColumnList = QStringLiteral("ColumnList1");
inline const QString Comments = QStringLiteral("CommentsEditor1");
inline const QString Bookmark = QStringLiteral("AddBookmark1");
inline const QString Properties = QStringLiteral("Propertie1");
} // namespace listItem

// Every item the rules govern (all start hidden).
QStringList listPopupItems();
// The items visible for the state.
QSet<QString> visibleListPopupItems(const ListPopupState& s);
// Whether the data of an item of that type can be opened from a list of that kind.
bool CanOpenData(int itemType, int listKind);

// What the tree pop-up's items depend on.
struct TreePopupState {
    enum Node { None, Root, Connection, Schema, Other };
    Node node = None;
    bool dictionaryNode = false;
    bool adminNode = false; // the schema root, the group node or "他スキーマ"
    bool dba = false;
    bool readOnly = false;
};

namespace treeItem {
inline const QString Disconnect = QStringLiteral("Disconnect1");
inline const QString CopyNodeName = QStringLiteral("CopyNodeName1");
inline const QString NewObject = QStringLiteral("TreeNewObject1");
inline const QString SQLEditor = QStringLiteral("TreeSQLEditor1");
inline const QString ScriptRunner = QStringLiteral("TreeScriptExc1");
inline const QString ColumnFind = QStringLiteral("TreeColumnFind1");
inline const QString ObjectSearch = QStringLiteral("TreeObjectSearch1");
inline const QString Grep = QStringLiteral("TreeGrep1");
inline const QString SQLReference = QStringLiteral("TreeSQLReference1");
inline const QString ObjectWatch = QStringLiteral("TreeAnalyze1");
inline const QString Extents = QStringLiteral("TreeExtentsView1");
inline const QString Recyclebin = QStringLiteral("TreeRecyclebin1");
inline const QString DatabaseInfo = QStringLiteral("TreeDatabaseInfo1");
inline const QString NlsPara = QStringLiteral("TreeNlsPara1");
inline const QString UserInfo = QStringLiteral("TreeUserInfo1");
inline const QString TabSpaceInfo = QStringLiteral("TreeTabSpaceInfo1");
inline const QString SessionInfo = QStringLiteral("TreeSessionInfo1");
} // namespace treeItem

// The items that the node decides on (the refresh, expand, collapse, options and help
// items always show and are not among them).
QStringList treePopupItems();
QSet<QString> visibleTreePopupItems(const TreePopupState& s);
// "新規作成(&N)..." for no type, else "新規<caption>(&N)...".
QString newObjectCaption(int typeCode);

// Puts a filter text (upper-cased) at the top of the history: an equal entry goes
// first; past 32 entries the last is dropped, whatever it is. An empty text changes
// nothing. Returns the text as stored.
QString pushFilterHistory(QStringList& history, const QString& text);

// What a loop over selected items does after a failed step.
enum class OnFailure { Stop, Continue, Ask };
// Runs step(0..count-1); after a failure Stop ends the loop, Ask ends it when
// askContinue answers false. True when every item was tried.
bool runItemLoop(int count, const std::function<bool(int)>& step, OnFailure onFailure,
                 const std::function<bool()>& askContinue = {});

// The clauses the drop confirmation gives, from the names of its checked boxes.
struct DropOptions {
    bool first = false;  // cascade constraints, force, including tables
    bool second = false; // to the recycle bin (tables), cascade constraints (clusters)
    bool ignoreErrors = false;
};
DropOptions dropOptionsOf(const QStringList& checkedBoxes);
// Whether a table drop purges: from version 10 on, unless it goes to the recycle bin.
bool dropPurges(bool server10OrLater, const DropOptions& options);

} // namespace zelvar::browser
