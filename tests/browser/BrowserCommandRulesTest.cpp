// The object browser's command rules without widgets: the pop-up items shown for a node,
// a selection and a logon; the filter history; the loops over selected items.
#include "browser/BrowserCommands.h"
#include "core/ObjectTypes.h"

#include <gtest/gtest.h>

using namespace zelvar::browser;

namespace {

// Builds the state most cases start from: a selected node and one of five items picked. The logon
// flags (readOnly, dba) are not set here, so a case that needs one sets it on its own copy.
// listKind defaults to -1, the value the cases use for a plain list.
ListPopupState oneItem(int nodeType, int itemType, int listKind = -1)
{
    ListPopupState s;
    s.nodeSelected = true;
    s.nodeTypeCode = nodeType;
    s.listKind = listKind;
    s.itemCount = 5;
    s.selectedCount = 1;
    s.itemType = itemType;
    return s;
}

// A QSet has no fixed iteration order, so its names are sorted before they can be compared with an
// expected list.
QStringList sorted(const QSet<QString>& set)
{
    QStringList l(set.begin(), set.end());
    l.sort();
    return l;
}

} // namespace

// Each case names items that must be visible and items that must not. An item in neither list is
// not checked for that case, so a new menu item needs a name in the right lists before this test
// guards it.
TEST(BrowserCmdsRules, ListPopupByItemSelectionAndLogon)
{
    using namespace listItem;
    struct Case {
        const char* what;
        ListPopupState state;
        QStringList shown;
        QStringList hidden;
    };
    // The base that most table cases copy and change in one field, so a difference in the result
    // comes from that field alone.
    ListPopupState table = oneItem(otTable, otTable, 0);
    ListPopupState tables = table;
    tables.selectedCount = 3;
    ListPopupState readOnlyTable = table;
    readOnlyTable.readOnly = true;
    ListPopupState dbaTable = table;
    dbaTable.dba = true;
    // These two states differ only in the list kind, 1 against -1. Both offer Rebuild, but
    // OpenData is expected only for kind 1.
    ListPopupState index = oneItem(otIndex, otIndex, 1);
    ListPopupState indexPlain = oneItem(otIndex, otIndex, -1);
    ListPopupState trigger = oneItem(otTrigger, otTrigger, 12);
    // The item's type differs from the node's here: the node is the constraint list, while the
    // selected row is a primary key. The other states built by oneItem pass the same code for
    // both.
    ListPopupState constraint = oneItem(otConstraints, otPrimaryKey, 98);
    ListPopupState dictionary = oneItem(27, 27, 99);
    dictionary.dictionaryNode = true;
    ListPopupState procedure = oneItem(otProcedure, otProcedure);
    // The node stays selected, so commands that need only the node (NewObject, SelectAll) must
    // remain while those that act on an item go.
    ListPopupState noItem = table;
    noItem.selectedCount = 0;
    // Items and a selection are filled in on purpose: the empty menu must come from the lack of a
    // node, not from an empty list.
    ListPopupState noNode;
    noNode.itemCount = 3;
    noNode.selectedCount = 1;
    ListPopupState bookmark = oneItem(otSequence, otSequence, 13);
    bookmark.showBookmark = true;
    ListPopupState cluster = oneItem(otCluster, otCluster, 14);
    cluster.dba = true;
    ListPopupState clusters = cluster;
    clusters.selectedCount = 2;
    ListPopupState readOnlyCluster = cluster;
    readOnlyCluster.readOnly = true;
    // The item type is still a table, but a node type of -1 must be enough to hide the item
    // commands such as OpenData and Task. NewObject, CopyNames and SelectAll stay.
    ListPopupState untypedNode = table;
    untypedNode.nodeTypeCode = -1;
    const Case cases[] = {
        {"one table",
         table,
         {NewObject,
          CopyObject,
          Edit,
          Delete,
          OpenData,
          OpenAllRows,
          OpenFirstRows,
          TableCopy,
          RowCount,
          Task,
          Grant,
          CreateSynonym,
          Script,
          ScriptShow,
          DataOutput,
          Loader,
          TableSpec,
          Truncate,
          Analyze,
          DeleteStatistics,
          SQLGeneration,
          ColumnList,
          Comments,
          Properties,
          CopyNames,
          CopyList,
          CopyComments,
          SelectAll,
          TableCopySeparator},
         {HighWaterMark, Fragmentation, ChangeTablespace, Compile, Rebuild, Monitoring, EnableTrigger,
          EnableConstraint, Bookmark}},
        {"several tables",
         tables,
         {Edit, Delete, OpenData, OpenAllRows, Script, Loader, Analyze, SQLGeneration, CreateSynonym},
         {CopyObject, OpenFirstRows, TableCopy, RowCount, Grant, ScriptShow, DataOutput, Truncate, ColumnList,
          Comments, Properties}},
        {"read-only",
         readOnlyTable,
         {OpenData, RowCount, Script, ColumnList, Properties, TableSpec},
         {NewObject, CopyObject, Edit, Delete, TableCopy, TableCopySeparator, Grant, CreateSynonym,
          DataOutput, Loader, Truncate, Analyze, SQLGeneration, Comments}},
        {"DBA table", dbaTable, {HighWaterMark, Fragmentation, ChangeTablespace}, {}},
        {"index in its detail list",
         index,
         {OpenData, Rebuild, Monitoring, Analyze},
         {Truncate, CreateSynonym}},
        {"index in a plain list", indexPlain, {Rebuild}, {OpenData}},
        {"trigger", trigger, {EnableTrigger, DisableTrigger, Compile, OpenData}, {EnableConstraint}},
        {"constraint list",
         constraint,
         {EnableConstraint, DisableConstraint, OpenData, Edit, Delete},
         {Task, EnableTrigger, Script}},
        {"dictionary view",
         dictionary,
         {OpenData, Script, ScriptShow, TableSpec, ColumnList, Comments, Properties},
         {NewObject, CopyObject, Edit, Delete}},
        {"procedure", procedure, {Compile, Grant, CreateSynonym, Script}, {OpenData, RowCount, Properties}},
        {"no item selected", noItem, {NewObject, SelectAll}, {CopyNames, CopyObject, OpenData, Task}},
        {"no node", noNode, {}, {NewObject, SelectAll, CopyNames}},
        {"bookmarks shown", bookmark, {Bookmark, CopyObject}, {Properties, Compile, OpenData}},
        {"DBA cluster",
         cluster,
         {HighWaterMark, Fragmentation, Truncate, Analyze, DeleteStatistics, Script, ScriptShow},
         {TableCopy, ChangeTablespace, Rebuild, Monitoring, OpenData, RowCount, Properties, Loader,
          ColumnList, CreateSynonym, Compile}},
        {"several clusters",
         clusters,
         {Analyze, DeleteStatistics, Script},
         {HighWaterMark, Fragmentation, Truncate, ScriptShow}},
        {"read-only cluster",
         readOnlyCluster,
         {HighWaterMark, Fragmentation, Script},
         {Truncate, Analyze, DeleteStatistics}},
        {"node without a type", untypedNode, {NewObject, CopyNames, SelectAll}, {CopyObject, OpenData, Task}},
    };
    // c.what is added to the messages because one loop runs through the whole table and the line
    // number would not tell which case failed.
    for (const Case& c : cases) {
        const QSet<QString> v = visibleListPopupItems(c.state);
        for (const QString& name : c.shown)
            EXPECT_TRUE(v.contains(name)) << c.what << ": " << name.toStdString();
        for (const QString& name : c.hidden)
            EXPECT_FALSE(v.contains(name)) << c.what << ": " << name.toStdString();
        // Each visible name must also be in the full item list; a name that is not there would
        // match no menu entry.
        for (const QString& name : v)
            EXPECT_TRUE(listPopupItems().contains(name)) << name.toStdString();
    }
    // The case above names only three hidden items, so the whole set is checked for emptiness
    // here.
    EXPECT_TRUE(visibleListPopupItems(noNode).isEmpty());
}

// The answer depends on the pair of type and list kind, not on the type alone: otIndex opens in
// kind 1 but not in -1, and otSynonym in 15 but not in -1. A table opens even with kind -1.
TEST(BrowserCmdsRules, CanOpenDataByTypeAndList)
{
    struct Case {
        int type, kind;
        bool open;
    } cases[] = {{otTable, -1, true},     {otView, 0, true},      {otIndex, 1, true},
                 {otIndex, -1, false},    {otTrigger, 12, true},  {otTrigger, -1, false},
                 {otSynonym, 15, true},   {otSynonym, -1, false}, {otCheck, 98, true},
                 {27, 99, true},          {28, 99, true},         {otSequence, 13, false},
                 {otProcedure, -1, false}};
    for (const Case& c : cases)
        EXPECT_EQ(CanOpenData(c.type, c.kind), c.open) << c.type << " in " << c.kind;
}

// Unlike the list pop-up test, this one compares the whole set, so an extra item fails as well as
// a missing one. A new tree item must be added to the expected lists of the cases that show it.
TEST(BrowserCmdsRules, TreePopupByNode)
{
    using namespace treeItem;
    using S = TreePopupState;
    // The group expected for a DBA logon on the connection and on the schema root, read-only or
    // not on the connection. A plain type node does not get it, even for a DBA.
    const QStringList admin{DatabaseInfo, NlsPara, UserInfo, TabSpaceInfo, SessionInfo};
    struct Case {
        const char* what;
        S state;
        QStringList shown;
    };
    // What a type node shows to an ordinary logon with write access. The dictionary node has the
    // same list without NewObject; read-only also takes ScriptRunner away.
    const QStringList tools{NewObject, SQLEditor, ScriptRunner, ColumnFind, ObjectSearch, Grep, SQLReference};
    // After the node's place, the four flags stand for dictionary node, schema root, DBA and
    // read-only, in that order. The read-only type node also has the DBA flag set, which shows
    // that read-only wins: ObjectWatch, Extents and Recyclebin are gone.
    const Case cases[] = {
        {"root", {S::Root, false, false, true, false}, {Disconnect}},
        {"connection", {S::Connection, false, false, false, false}, {Disconnect, CopyNodeName}},
        {"connection, DBA",
         {S::Connection, false, false, true, false},
         QStringList{Disconnect, CopyNodeName, Recyclebin} + admin},
        {"connection, DBA read-only",
         {S::Connection, false, false, true, true},
         QStringList{Disconnect, CopyNodeName} + admin},
        {"schema", {S::Schema, false, false, true, false}, {CopyNodeName}},
        {"type node", {S::Other, false, false, false, false}, tools},
        {"type node, DBA",
         {S::Other, false, false, true, false},
         tools + QStringList{ObjectWatch, Extents, Recyclebin}},
        {"schema root, DBA",
         {S::Other, false, true, true, false},
         tools + QStringList{ObjectWatch, Extents, Recyclebin} + admin},
        {"dictionary node",
         {S::Other, true, false, false, false},
         {SQLEditor, ScriptRunner, ColumnFind, ObjectSearch, Grep, SQLReference}},
        {"type node, read-only",
         {S::Other, false, false, true, true},
         {SQLEditor, ColumnFind, ObjectSearch, Grep, SQLReference}},
    };
    for (const Case& c : cases) {
        QStringList expected = c.shown;
        expected.sort();
        // Both sides are sorted, so the order in which a case lists its names does not matter.
        EXPECT_EQ(sorted(visibleTreePopupItems(c.state)), expected) << c.what;
    }
    // A code of -1 means that the node has no single type, so the caption is the general one;
    // otherwise the type's caption takes the place of %1.
    EXPECT_EQ(newObjectCaption(-1), QStringLiteral("新規作成(&N)..."));
    EXPECT_EQ(newObjectCaption(otTable), QStringLiteral("新規%1(&N)...").arg(ObjectTypeCaption(otTable)));
}

TEST(BrowserCmdsRules, FilterHistoryKeepsThirtyTwoNewestFirst)
{
    // Traced: "dept" gives DEPT, EMP, (Clear); "emp" then finds EMP already there and moves it to
    // the front, giving EMP, DEPT, (Clear). Text is compared and stored in upper case, so no
    // second EMP appears.
    QStringList history{QStringLiteral("EMP"), QStringLiteral("(Clear)")};
    EXPECT_EQ(pushFilterHistory(history, QStringLiteral("dept")), QStringLiteral("DEPT"));
    EXPECT_EQ(pushFilterHistory(history, QStringLiteral("emp")), QStringLiteral("EMP"));
    EXPECT_EQ(history,
              QStringList({QStringLiteral("EMP"), QStringLiteral("DEPT"), QStringLiteral("(Clear)")}));
    // Empty text returns an empty string and leaves the three entries as they were.
    EXPECT_TRUE(pushFilterHistory(history, QString()).isEmpty());
    EXPECT_EQ(history.size(), 3);
    // A full history drops its last entry, "(Clear)" included.
    history.clear();
    // T0 to T30 make 31 entries and "(Clear)" the 32nd, so the next push would make 33 and has to
    // drop one.
    for (int i = 0; i < 31; ++i)
        history << QStringLiteral("T%1").arg(i);
    history << QStringLiteral("(Clear)");
    pushFilterHistory(history, QStringLiteral("new"));
    EXPECT_EQ(history.size(), 32);
    EXPECT_EQ(history.first(), QStringLiteral("NEW"));
    EXPECT_FALSE(history.contains(QStringLiteral("(Clear)")));
}

// Three items are tried and the one at index 1 fails. The completed flag tells whether the loop
// reached the end, not whether each item succeeded: Continue gives true despite the failure.
TEST(BrowserCmdsRules, LoopsStopGoOnOrAskAfterAFailureInTheMiddle)
{
    struct Case {
        OnFailure mode;
        bool answer;
        QList<int> tried;
        bool completed;
        int asked;
    } cases[] = {
        {OnFailure::Stop, false, {0, 1}, false, 0},
        {OnFailure::Continue, false, {0, 1, 2}, true, 0},
        {OnFailure::Ask, true, {0, 1, 2}, true, 1},
        {OnFailure::Ask, false, {0, 1}, false, 1},
    };
    for (const Case& c : cases) {
        QList<int> tried;
        int asked = 0;
        const bool completed = runItemLoop(
            3,
            [&](int i) {
                tried << i;
                // Only index 1 fails, so there is one item before the failure and one after it to
                // show whether the loop went on.
                return i != 1;
            },
            c.mode,
            [&] {
                // Counting the questions proves that Stop and Continue do not ask, and that Ask
                // asks once for the one failure.
                ++asked;
                return c.answer;
            });
        EXPECT_EQ(tried, c.tried);
        EXPECT_EQ(completed, c.completed);
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(BrowserCmdsRules, DropOptionsAndPurge)
{
    // The options are read from the names of the checked boxes; a name that is missing from the
    // list means an unchecked box.
    const DropOptions all = dropOptionsOf({"cbCascade1", "cbCascade2", "cbDropError"});
    EXPECT_TRUE(all.first && all.second && all.ignoreErrors);
    const DropOptions none = dropOptionsOf({});
    EXPECT_FALSE(none.first || none.second || none.ignoreErrors);
    // The second box of a table moves it to the recycle bin: unchecked purges, from 10 on.
    EXPECT_FALSE(dropPurges(true, all));
    EXPECT_TRUE(dropPurges(true, none));
    // With the first argument false, for a server before 10, no purge is requested even though the
    // recycle-bin box is unchecked.
    EXPECT_FALSE(dropPurges(false, none));
}
