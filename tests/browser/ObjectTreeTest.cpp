// The schema tree of the object browser in both shapes, for a DBA and for the demo
// owner, with the schema group, PUBLIC and the DBA-only nodes.
#include "BrowserFixture.h"

#include "browser/ObjectList.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/SettingsWindow.h"

#include <QToolButton>

using namespace zelvar::test;

namespace {

using ObjectTree = BrowserFixture;

const QString kSchemas = QStringLiteral("スキーマ");

} // namespace

// Checks the by-schema shape from the top down: connection, schema root, the schemas, then the
// types below a schema. Captions are compared as whole ordered lists, so a missing, extra or moved
// node fails the test.
TEST_F(ObjectTree, BySchemaForTheDemoOwner)
{
    REQUIRE_SERVER();
    open();
    EXPECT_EQ(form->DBTree->topLevelItem(0)->text(0), QStringLiteral("Zelvar"));
    EXPECT_TRUE(connection()->text(0).startsWith(QStringLiteral("<LOCAL> - ZELVAR (")));
    QTreeWidgetItem* root = schemaRoot();
    ASSERT_EQ(root->text(0), kSchemas);
    const QStringList schemas = captions(root);
    // Fatal, because first() and last() must not be called on an empty list.
    ASSERT_FALSE(schemas.isEmpty());
    EXPECT_EQ(schemas.first(), owner()); // Firstmost
    EXPECT_EQ(schemas.last(), QStringLiteral("PUBLIC"));
    EXPECT_TRUE(schemas.contains(QStringLiteral("SYSTEM")));
    QTreeWidgetItem* own = root->child(0);
    // Schema nodes carry 35 under Qt::UserRole in both shapes, and GetSelectedTypeImage returns
    // the same 35 when one is selected.
    EXPECT_EQ(own->data(0, Qt::UserRole).toInt(), 35);
    EXPECT_TRUE(own->isExpanded());
    // Owner, SYSTEM and PUBLIC make at least three children, so child(1) is a schema other than
    // the owner's. The owner's node alone is expected to start open.
    EXPECT_FALSE(root->child(1)->isExpanded());
    // 0 to 21 without the materialized views and their logs (not a DBA).
    QStringList types;
    // The captions are collected in code order, since the tree must show the types in that order:
    // 22 codes less the two skipped ones give 20 captions.
    for (int code = 0; code <= 21; ++code)
        if (code != otMaterializedView && code != otMaterializedViewLog) types << ObjectTypeCaption(code);
    EXPECT_EQ(captions(own), types);
    // PUBLIC is the last child. It gets synonyms and database links instead of the full type list.
    EXPECT_EQ(captions(root->child(root->childCount() - 1)),
              QStringList({ObjectTypeCaption(otSynonym), ObjectTypeCaption(otDatabaseLink)}));
    // node() is given the captions on the way down from the connection. A plain user gets two
    // dictionary entries here; the DBA test expects three.
    EXPECT_EQ(captions(node({connection()->text(0), QStringLiteral("ディクショナリ")})),
              QStringList({QStringLiteral("USERディクショナリ"), QStringLiteral("ALLディクショナリ")}));
    EXPECT_FALSE(node({connection()->text(0), QStringLiteral("ディクショナリ")})->isExpanded());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("オブジェクト - ZELVAR"));
}

// The first tree after a logon is built while the dictionary loader still runs: its
// schema nodes do not wait for the loader's user names.
TEST_F(ObjectTree, FirstTreeListsEverySchemaWhileTheLoaderRuns)
{
    REQUIRE_SERVER();
    // The name list is emptied and the loader replaced by a function that does nothing before
    // open(), so the schema names checked below cannot have come from either of them.
    UserNameList.clear();
    zelvar::browser::browserHooks().startDictionaryLoader = [] {};
    open();
    const QStringList schemas = captions(schemaRoot());
    for (const QString& name :
         {owner(), QStringLiteral("SYS"), QStringLiteral("SYSTEM"), QStringLiteral("PUBLIC")})
        EXPECT_TRUE(schemas.contains(name)) << name.toStdString() << ": " << schemas.join(' ').toStdString();
}

// In this shape the nesting is turned round: types stand directly under the root and the schemas
// under each type.
TEST_F(ObjectTree, ByObjectTypeForADba)
{
    REQUIRE_SERVER();
    OptTreeShow = false;
    open(dbaLogon());
    form->SwitchTreeShape(false);
    // Fatal, because the full type list and the third dictionary entry below hold only for a DBA.
    ASSERT_TRUE(IsDbaUser);
    QTreeWidgetItem* root = schemaRoot();
    QStringList types;
    for (int code = 0; code <= 21; ++code)
        types << ObjectTypeCaption(code);
    EXPECT_EQ(captions(root), types);
    QTreeWidgetItem* tables = root->child(0);
    EXPECT_FALSE(tables->isExpanded());
    EXPECT_EQ(captions(tables).first(), QStringLiteral("SYSTEM"));
    EXPECT_EQ(tables->child(0)->data(0, Qt::UserRole).toInt(), 35);
    // PUBLIC is missing under tables but closes the lists of synonyms and database links, the same
    // two types it has in the by-schema shape.
    EXPECT_FALSE(captions(tables).contains(QStringLiteral("PUBLIC")));
    // A type code serves as child index here. That works only while all 22 types are shown in code
    // order; one hidden type would shift the indexes after it.
    EXPECT_EQ(captions(root->child(otSynonym)).last(), QStringLiteral("PUBLIC"));
    EXPECT_EQ(captions(root->child(otDatabaseLink)).last(), QStringLiteral("PUBLIC"));
    EXPECT_EQ(captions(node({connection()->text(0), QStringLiteral("ディクショナリ")})).size(), 3);

    // Selected-node services of the by-object-type shape.
    form->DBTree->setCurrentItem(tables->child(1));
    // The selected node is a schema under the tables node, so the schema comes from its own
    // caption and the type from its parent.
    QString schema;
    form->GetSelectedSchema(schema);
    EXPECT_EQ(schema, tables->child(1)->text(0));
    EXPECT_EQ(form->GetSelectedTypeImage(), otTable);
    EXPECT_EQ(form->SelectedNodeTypeCode(), otTable);
    EXPECT_TRUE(form->IsListNode());
    form->DBTree->setCurrentItem(tables);
    EXPECT_FALSE(form->IsListNode()); // FaindUser off
    // The root belongs to no type, which is reported as -1.
    form->DBTree->setCurrentItem(root);
    EXPECT_EQ(form->SelectedNodeTypeCode(), -1);
}

TEST_F(ObjectTree, SchemaGroupAndHiddenTypes)
{
    REQUIRE_SERVER();
    open();
    // Group and type options are globals. UpdateObjectTypeFlags() is called after the options
    // change and before the tree is built again, here and in the steps further down.
    SchemaGroupName = QStringLiteral("業務");
    SchemaGroupMembers = QStringList({owner()});
    OptVConstraints = false;
    UpdateObjectTypeFlags();
    form->BuildObjectTree();
    const QStringList top = captions(schemaRoot());
    // With a group set, the root holds two nodes, the group and the remaining schemas, so a schema
    // sits one level deeper than usual: root, group, schema, type.
    EXPECT_EQ(top, QStringList({QStringLiteral("業務"), QStringLiteral("他スキーマ")}));
    EXPECT_EQ(captions(schemaRoot()->child(0)), QStringList({owner()}));
    QStringList others = captions(schemaRoot()->child(1));
    EXPECT_TRUE(others.contains(QStringLiteral("SYSTEM")));
    EXPECT_EQ(others.last(), QStringLiteral("PUBLIC"));
    EXPECT_FALSE(schemaRoot()->child(1)->isExpanded());
    EXPECT_FALSE(captions(schemaRoot()->child(0)->child(0)).contains(QStringLiteral("制約")));

    // The by-object-type shape shows no group; with every kind hidden, no type nodes.
    for (bool* v : {&OptVTable,        &OptVIndex,     &OptVView,     &OptVJavaSource,   &OptVJavaClass,
                    &OptVJavaResource, &OptVProcedure, &OptVFunction, &OptVPackage,      &OptVPackageBody,
                    &OptVType,         &OptVTypeBody,  &OptVTrigger,  &OptVSequence,     &OptVCluster,
                    &OptVSynonym,      &OptVMView,     &OptVMViewLog, &OptVRefreshGroup, &OptVDatabaseLink,
                    &OptVLibrary})
        *v = false;
    UpdateObjectTypeFlags();
    form->SwitchTreeShape(false);
    EXPECT_TRUE(captions(schemaRoot()).isEmpty());
    form->SwitchTreeShape(true);
    // Back in the by-schema shape the owner's node is still there but has no types below it.
    // PUBLIC likewise keeps its place at the end although its two types are hidden.
    EXPECT_TRUE(captions(schemaRoot()->child(0)->child(0)).isEmpty());
    EXPECT_EQ(captions(schemaRoot()->child(1)).last(), QStringLiteral("PUBLIC"));
    // OptVConstraints joins the 21 switches above because it was turned off at the start of the
    // test. A switch left out here would stay off for later tests in the same process.
    for (bool* v : {&OptVTable,        &OptVIndex,      &OptVView,     &OptVJavaSource,   &OptVJavaClass,
                    &OptVJavaResource, &OptVProcedure,  &OptVFunction, &OptVPackage,      &OptVPackageBody,
                    &OptVType,         &OptVTypeBody,   &OptVTrigger,  &OptVSequence,     &OptVCluster,
                    &OptVSynonym,      &OptVMView,      &OptVMViewLog, &OptVRefreshGroup, &OptVDatabaseLink,
                    &OptVLibrary,      &OptVConstraints})
        *v = true;
    UpdateObjectTypeFlags();
    SchemaGroupName.clear();
    SchemaGroupMembers.clear();
    OptTreeShow = true;
}

// Needs neither server nor form: AppendUserCaption is called on the class and extends the string
// it is given, adding the user and, for a read-only logon, the bracketed note.
TEST_F(ObjectTree, ReadOnlyCaptionAndServices)
{
    QString caption = QStringLiteral("表");
    CurrentUser = QStringLiteral("SCOTT");
    ReadOnlyLogon = true;
    TfrmObjectList::AppendUserCaption(caption);
    EXPECT_EQ(caption, QStringLiteral("表 - SCOTT [読み取り専用]"));
    ReadOnlyLogon = false;
}

TEST_F(ObjectTree, WhatEachNodeListsBySchema)
{
    REQUIRE_SERVER();
    open();
    QTreeWidgetItem* own = schemaRoot()->child(0);
    QTreeWidgetItem* tables = own->child(0);
    // One selected node with the two listing options, followed by the expected answers of
    // IsListNode() and SelectedNodeTypeCode().
    struct Case {
        QTreeWidgetItem* node;
        bool faindSchema, faindUser, lists;
        int typeCode;
    };
    // The schema root lists only with OptFaindSchema on and a schema node only with OptFaindUser
    // on. A type node lists with both off, and the connection does not list even with both on.
    for (const Case& c :
         {Case{schemaRoot(), false, false, false, -1}, Case{schemaRoot(), true, false, true, -1},
          Case{own, false, false, false, -1}, Case{own, false, true, true, -1},
          Case{tables, false, false, true, otTable}, Case{connection(), true, true, false, -1}}) {
        OptFaindSchema = c.faindSchema;
        OptFaindUser = c.faindUser;
        form->DBTree->setCurrentItem(c.node);
        EXPECT_EQ(form->IsListNode(), c.lists) << c.node->text(0).toStdString();
        EXPECT_EQ(form->SelectedNodeTypeCode(), c.typeCode) << c.node->text(0).toStdString();
    }
    form->DBTree->setCurrentItem(tables);
    QString schema;
    form->GetSelectedSchema(schema);
    EXPECT_EQ(schema, owner());
    EXPECT_EQ(form->GetSelectedTypeImage(), otTable);
    form->DBTree->setCurrentItem(own);
    form->GetSelectedSchema(schema);
    // The variable still held the owner from the call before, so the empty result shows that
    // GetSelectedSchema overwrites it when a schema node is selected in this shape.
    EXPECT_EQ(schema, QString());
    EXPECT_EQ(form->GetSelectedTypeImage(), 35);

    // A schema node lists every object of the schema with FaindUser on.
    OptFaindUser = true;
    select(own);
    OptFaindUser = false;
    // -1 means no single type, in line with SelectedNodeTypeCode() for a schema node. The listed
    // rows are therefore told apart by their third field, which holds the type name.
    EXPECT_EQ(form->ListKind(), -1);
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.value(0).toStdString();
    QStringList types;
    for (int i = 0; i < form->ItemCount(); ++i)
        types << form->Item(i).Fields[2];
    EXPECT_TRUE(types.contains(QStringLiteral("TABLE")));
    EXPECT_TRUE(types.contains(QStringLiteral("SEQUENCE")));
}

TEST_F(ObjectTree, PlacementIsSavedAndRestored)
{
    REQUIRE_SERVER();
    open();
    OptSaveDatabaseForm = true;
    form->UpdateToolButtons();
    EXPECT_TRUE(form->btnSaveForm->isEnabled());
    form->move(12, 34);
    form->resize(700, 500);
    form->btnSaveFormClick();
    // The click stores the placement in globals. The next form has to take its position and size
    // from them while it is constructed, since it is compared without being shown.
    EXPECT_EQ(DatabaseFormLeft, 12);
    EXPECT_EQ(DatabaseFormTop, 34);
    EXPECT_EQ(DatabaseFormWidth, 700);
    EXPECT_EQ(DatabaseFormHeight, 500);
    closeBrowser();
    form = new TfrmObjectList();
    EXPECT_EQ(form->pos(), QPoint(12, 34));
    EXPECT_EQ(form->size(), QSize(700, 500));
    OptSaveDatabaseForm = false;
}
