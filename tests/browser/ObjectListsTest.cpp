// The object lists on the demo schema: every list kind on servers 9, 10 and 11 with
// and without details, recycle-bin rows, the constraint and dictionary lists, sorting,
// type-ahead and the status texts.
#include "BrowserFixture.h"

#include "core/ObjectTypes.h"

#include <QBrush>
#include <QHeaderView>
#include <QKeyEvent>

using namespace zelvar::test;

namespace {

using ObjectLists = BrowserFixture;

// Loads the object browser's lists under three simulated server versions, with and without
// details, and checks their rows, filters, sorting, key search and status texts. The embedded
// server stays the same: tests set the version flags and OptDetails first, then select a tree node
// or call OpenObjectList(), and the list is built to match. Rows are read back as text through
// Item(i).Fields, where a column's position depends on the list kind. EventLogLines collects
// failures, so an empty log is part of many checks. Two tests need no server and exercise the
// constraint rules and the list model directly.
struct Version {
    const char* text;
    // The flags mean "this version or later", so version 11 sets both and 9.2 sets neither.
    bool ten, eleven;
};
const Version kVersions[] = {
    {"9.2.0.1.0", false, false}, {"10.2.0.1.0", true, false}, {"11.2.0.1.0", true, true}};

} // namespace

TEST_F(ObjectLists, DemoSchemaListsOnEveryVersion)
{
    REQUIRE_SERVER();
    open();
    // The logon's own schema is expected as the first child; the ASSERT stops the test if the tree
    // is ordered otherwise.
    QTreeWidgetItem* own = schemaRoot()->child(0);
    ASSERT_EQ(own->text(0), owner());
    auto typeNode = [&](int code) {
        for (int i = 0; i < own->childCount(); ++i)
            if (own->child(i)->text(0) == ObjectTypeCaption(code)) return own->child(i);
        // The cast gives both return statements the same type; a bare nullptr would make the
        // lambda's return type ambiguous.
        return static_cast<QTreeWidgetItem*>(nullptr);
    };
    struct Expect {
        int code;
        const char* name;
        // -1 means that the type has no detailed form. Without details the kind is -1 for all of
        // these types, so EMP gives 0 and then -1, while V_ORDER_TOTALS gives -1 both times.
        int kind; // with details
    };
    const Expect expects[] = {{otTable, "EMP", 0},
                              {otIndex, "IX_EMP_DEPTNO", 1},
                              {otView, "V_ORDER_TOTALS", -1},
                              {otProcedure, "RAISE_SALARY", -1},
                              {otPackage, "ORDER_PKG", -1},
                              {otPackageBody, "ORDER_PKG", -1},
                              {otTrigger, "TRG_ORDERS_BI", 12},
                              {otSequence, "ORDER_SEQ", 13},
                              {otSynonym, "EMPLOYEES", 15}};
    // Gives the function list one known entry, so that its content can be compared exactly below.
    sql(QStringLiteral("CREATE OR REPLACE FUNCTION BROWSER_FN RETURN NUMBER IS BEGIN RETURN 1; END;"));
    for (const Version& v : kVersions) {
        // The version text and both flags are changed together, before a node is selected, so that
        // the list is loaded for one consistent version.
        ServerVersion = QString::fromLatin1(v.text);
        Server10OrLater = v.ten;
        Server11OrLater = v.eleven;
        for (bool details : {true, false}) {
            OptDetails = details;
            for (const Expect& e : expects) {
                SCOPED_TRACE(std::string(v.text) + (details ? " details " : " plain ") + e.name);
                select(typeNode(e.code));
                EXPECT_TRUE(names().contains(QString::fromLatin1(e.name))) << names().join(',').toStdString();
                EXPECT_EQ(form->ListKind(), details ? e.kind : -1);
                EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.value(0).toStdString();
                // EXPECT lets the loop go on after a failure, so the log is emptied here to keep
                // one type's error from being reported again for the next.
                EventLogLines.clear();
            }
            select(typeNode(otFunction));
            EXPECT_EQ(names(), QStringList({QStringLiteral("BROWSER_FN")}));
        }
    }
    // The comment column of the plain table list comes from 10g on.
    OptDetails = false;
    // The flags still stand at version 11 from the last pass of the loop, so the comment column is
    // present.
    select(typeNode(otTable));
    const int emp = names().indexOf(QStringLiteral("EMP"));
    ASSERT_GE(emp, 0);
    EXPECT_EQ(form->Item(emp).Fields[6], QStringLiteral("社員"));
    EXPECT_EQ(form->Item(emp).Fields[2], QStringLiteral("TABLE"));
    EXPECT_EQ(form->Item(emp).Fields[3], QStringLiteral("VALID"));
    OptDetails = true;
    select(typeNode(otTable));
    // The same comment sits in field 11 of the detailed list and in field 6 of the plain one.
    EXPECT_EQ(form->Item(names().indexOf(QStringLiteral("EMP"))).Fields[11], QStringLiteral("社員"));
    EXPECT_EQ(form->lblStatus->text(),
              QStringLiteral("%1個のオブジェクトがあります。").arg(form->ItemCount()));
    execQuietly(QStringLiteral("DROP FUNCTION BROWSER_FN"));
}

TEST_F(ObjectLists, TheOtherKindsRunOrNameWhatTheServerLacks)
{
    REQUIRE_SERVER();
    // These lists are opened with a DBA logon, unlike the other tests here, which use the default
    // one.
    open(dbaLogon());
    QStringList lacking;
    for (const Version& v : kVersions) {
        Server10OrLater = v.ten;
        Server11OrLater = v.eleven;
        // The codes go straight to OpenObjectList() without a tree node, and the two "%" patterns
        // match any text, so no row is filtered out.
        for (int code : {3, 4, 5, 10, 11, 14, 16, 17, 18, 19, 20, -1}) {
            for (bool details : {true, false}) {
                OptDetails = details;
                // Cleared before the call, so that the first line read afterwards belongs to this
                // list.
                EventLogLines.clear();
                if (form->OpenObjectList(code, QStringLiteral("%"), QStringLiteral("%"))) continue;
                // Takes everything from the fifth tab-separated field to the end, so a message
                // that contains tabs itself is kept whole.
                const QString error = EventLogLines.value(0).section('\t', 4);
                // Only a dictionary view the embedded server does not have may fail.
                EXPECT_TRUE(error.startsWith(QStringLiteral("ORA-00942")))
                    << code << " " << error.toStdString();
                // A missing view does not end the loop. It is noted here and fails the test at the
                // end, so one run names all the lists that could not be opened.
                lacking << QStringLiteral("type %1: %2").arg(code).arg(error);
            }
        }
    }
    // A type can fail up to six times with the same text, for three versions with and without
    // details.
    lacking.removeDuplicates();
    EXPECT_TRUE(lacking.isEmpty()) << "the embedded server lacks: " << lacking.join("; ").toStdString();
}

TEST_F(ObjectLists, RecycleBinNamesAndTheTenGListForANonDba)
{
    REQUIRE_SERVER();
    open();
    // Removes a table left by a run that stopped early; the quiet form tolerates that there is
    // none.
    execQuietly(QStringLiteral("DROP TABLE \"BIN$BROWSER==$0\""));
    // An ordinary table with a recycle-bin style name stands in for a dropped one, so the test
    // does not depend on the server having a recycle bin. The quotes are needed because of the
    // equals signs.
    sql(QStringLiteral("CREATE TABLE \"BIN$BROWSER==$0\" (ID NUMBER)"));
    QTreeWidgetItem* tables = schemaRoot()->child(0)->child(0);
    for (const Version& v : kVersions) {
        Server10OrLater = v.ten;
        Server11OrLater = v.eleven;
        for (bool details : {true, false}) {
            OptDetails = details;
            SCOPED_TRACE(std::string(v.text) + (details ? " details" : " plain"));
            select(tables);
            // Finding EMP proves that the list was loaded, so the missing BIN$ name below is not
            // just the result of an empty list.
            EXPECT_TRUE(names().contains(QStringLiteral("EMP")));
            EXPECT_FALSE(names().contains(QStringLiteral("BIN$BROWSER==$0")));
            EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.value(0).toStdString();
        }
    }
    sql(QStringLiteral("DROP TABLE \"BIN$BROWSER==$0\""));
}

TEST_F(ObjectLists, ZeroRowCountsAreEmptyAndSortingIsByText)
{
    REQUIRE_SERVER();
    open();
    for (const char* t : {"BR_A", "BR_B", "BR_C"})
        execQuietly(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    sql(QStringLiteral("CREATE TABLE BR_A (ID NUMBER)"));
    sql(QStringLiteral("CREATE TABLE BR_B (ID NUMBER)"));
    sql(QStringLiteral("CREATE TABLE BR_C (ID NUMBER)"));
    // The row counts are set in two ways, and both may fail quietly, which is why the check of the
    // count order further down is conditional. BR_C gets no statistics, so its count stays null.
    execQuietly(QStringLiteral("UPDATE USER_TABLES SET NUM_ROWS = 100 WHERE TABLE_NAME = 'BR_A'"));
    execQuietly(QStringLiteral("BEGIN DBMS_STATS.SET_TABLE_STATS(USER, 'BR_A', NUMROWS => 100); END;"));
    execQuietly(QStringLiteral("BEGIN DBMS_STATS.SET_TABLE_STATS(USER, 'BR_B', NUMROWS => 20); END;"));
    OptDetails = true;
    form->cmbObjectFilter->setCurrentText(QString());
    select(schemaRoot()->child(0)->child(0));
    form->cmbObjectFilter->setEnabled(true);
    // The underscore is a LIKE wildcard for one character, so the exact comparison below relies on
    // the schema having no other table that matches.
    form->cmbObjectFilter->setCurrentText(QStringLiteral("BR_"));
    form->RefreshList();
    ASSERT_EQ(names(), QStringList({"BR_A", "BR_B", "BR_C"}));
    EXPECT_EQ(form->Item(2).Fields[8], QString()); // NULL row count
    EXPECT_EQ(form->Item(2).Fields[9], QString()); // NULL row length

    // The name column after a load is ascending: a click turns it descending.
    form->SortByColumn(0);
    EXPECT_EQ(names(), QStringList({"BR_C", "BR_B", "BR_A"}));
    // The selection follows the record and not the row number: BR_A moves from row 0 to row 2.
    EXPECT_EQ(form->SelectedItems(), QList<int>({2})); // BR_A stays selected
    form->SortByColumn(0);
    EXPECT_EQ(names(), QStringList({"BR_A", "BR_B", "BR_C"}));
    EXPECT_EQ(form->lvReport->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Runs only if both counts could be set. Compared as text, "100" comes before "20" because "1"
    // sorts before "2"; compared as numbers, BR_B would come first.
    if (!form->Item(0).Fields[8].isEmpty() && !form->Item(1).Fields[8].isEmpty()) {
        form->SortByColumn(8); // row counts as text: "100" before "20"
        EXPECT_EQ(names().mid(0, 2), QStringList({"BR_A", "BR_B"}));
    }
    // A further column changes only the header image.
    const QStringList before = names();
    form->SortByColumn(11);
    EXPECT_EQ(names(), before);
    for (const char* t : {"BR_A", "BR_B", "BR_C"})
        execQuietly(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
}

TEST_F(ObjectLists, TypeAheadAndSelectionStatus)
{
    REQUIRE_SERVER();
    open();
    select(schemaRoot()->child(0)->child(0));
    ASSERT_GT(form->ItemCount(), 3);
    form->lvReport->setFocus();
    // The keys add up to one prefix until the key timer fires. The lower-case text finds
    // upper-case names, so the search ignores case.
    typeKeys(form->lvReport, QStringLiteral("ord"));
    QList<int> sel = form->SelectedItems();
    ASSERT_EQ(sel.size(), 1);
    EXPECT_TRUE(form->Item(sel.first()).Fields[0].startsWith(QStringLiteral("ORD")));
    typeKeys(form->lvReport, QStringLiteral("zzz")); // no match: selection kept
    EXPECT_EQ(form->SelectedItems(), sel);
    EXPECT_EQ(form->lblStatus->text(),
              QStringLiteral("%1 項目中の 1 項目が選択されました。").arg(form->ItemCount()));
    // After the key timer the text starts afresh.
    form->tmrKey->setInterval(1);
    // The interval is cut to 1 ms, so a 20 ms wait is enough for the timer to fire. If the old
    // text were kept, "e" would be added to it, match nothing and leave the ORD row selected.
    wait(20);
    typeKeys(form->lvReport, QStringLiteral("e"));
    EXPECT_TRUE(form->Item(form->SelectedItems().first()).Fields[0].startsWith(QStringLiteral("E")));
    // The result is a row index, or -1 when no name starts with the prefix; the case of the prefix
    // does not matter.
    EXPECT_EQ(form->FindObjectByPrefix(QStringLiteral("dep")), names().indexOf(QStringLiteral("DEPT")));
    EXPECT_EQ(form->FindObjectByPrefix(QStringLiteral("NOPE")), -1);
}

TEST_F(ObjectLists, ConstraintsDictionaryAndPublicSynonyms)
{
    REQUIRE_SERVER();
    open();
    QTreeWidgetItem* own = schemaRoot()->child(0);
    // The constraints node is expected after all the object types, as the last child.
    QTreeWidgetItem* constraints = own->child(own->childCount() - 1);
    ASSERT_EQ(constraints->text(0), QStringLiteral("制約"));
    select(constraints);
    EXPECT_EQ(form->ListKind(), 98);
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.value(0).toStdString();
    ASSERT_GT(form->ItemCount(), 0);
    for (int i = 0; i < form->ItemCount(); ++i) {
        EXPECT_EQ(form->Item(i).Fields[1], owner());
        // Read-only view constraints are left out of the list; the ListsConstraint() cases below
        // show the rule.
        EXPECT_NE(form->Item(i).Fields[2], QStringLiteral("READ ONLY(VIEW)"));
    }
    QStringList words;
    for (int i = 0; i < form->ItemCount(); ++i)
        words << form->Item(i).Fields[2];
    EXPECT_TRUE(words.contains(QStringLiteral("PRIMARY KEY")));

    QTreeWidgetItem* dict =
        node({connection()->text(0), QStringLiteral("ディクショナリ"), QStringLiteral("USERディクショナリ")});
    select(dict);
    EXPECT_EQ(form->ListKind(), 99);
    ASSERT_GT(form->ItemCount(), 0);
    for (int i = 0; i < form->ItemCount(); ++i)
        EXPECT_TRUE(form->Item(i).Fields[0].startsWith(QStringLiteral("USER")))
            << form->Item(i).Fields[0].toStdString();
    // Typed in lower case, the filter still finds the upper-case names.
    form->cmbObjectFilter->setCurrentText(QStringLiteral("user_tab"));
    form->RefreshList();
    ASSERT_GT(form->ItemCount(), 0);
    for (int i = 0; i < form->ItemCount(); ++i)
        EXPECT_TRUE(form->Item(i).Fields[0].startsWith(QStringLiteral("USER_TAB")));
    // Emptied before the next list is opened, because PLAN_TABLE does not match "user_tab".
    form->cmbObjectFilter->setCurrentText(QString());

    // PUBLIC is expected as the last schema, and its first child holds the synonyms.
    QTreeWidgetItem* pub = schemaRoot()->child(schemaRoot()->childCount() - 1);
    ASSERT_EQ(pub->text(0), QStringLiteral("PUBLIC"));
    select(pub->child(0));
    EXPECT_TRUE(names().contains(QStringLiteral("PLAN_TABLE"))) << names().join(',').toStdString();
    for (int i = 0; i < form->ItemCount(); ++i)
        EXPECT_EQ(form->Item(i).Fields[1], QStringLiteral("PUBLIC"));
}

TEST_F(ObjectLists, TheFilterIsALikePattern)
{
    REQUIRE_SERVER();
    open();
    OptDetails = false;
    select(schemaRoot()->child(0)->child(0));
    // The unescaped underscore matches any one character, so a name such as ORDERS fits as well.
    // The check therefore asks that ORDER_ITEMS is among the names, not that it is alone.
    form->cmbObjectFilter->setCurrentText(QStringLiteral("ORDER_"));
    form->RefreshList();
    EXPECT_TRUE(names().contains(QStringLiteral("ORDER_ITEMS")));
    // The plain SELECT of servers before 10g escapes with a backslash.
    Server10OrLater = Server11OrLater = false;
    // The C++ literal yields one backslash, which makes the underscore stand for itself, so
    // ORDER_ITEMS is the one table left.
    form->cmbObjectFilter->setCurrentText(QStringLiteral("ORDER\\_"));
    form->RefreshList();
    EXPECT_EQ(names(), QStringList({QStringLiteral("ORDER_ITEMS")}));
    // With this filter type the text may stand inside the name: "TEM" is found in ORDER_ITEMS,
    // although the name does not start with it.
    OptFilterType1 = 2;
    form->cmbObjectFilter->setCurrentText(QStringLiteral("TEM"));
    form->RefreshList();
    EXPECT_EQ(names(), QStringList({QStringLiteral("ORDER_ITEMS")}));
    // The option is shared with the other tests, so it is set back to 1.
    OptFilterType1 = 1;
}

// Two rules keep a constraint out of the list: the letter O, and a name in recycle-bin style even
// when its letter is a listed one, as in the last case. A letter without a word of its own, such
// as H, is returned unchanged and is still listed.
TEST(ObjectListModel, ConstraintRowsAndWords)
{
    using zelvar::browser::ConstraintTypeWord;
    using zelvar::browser::ListsConstraint;
    const struct {
        const char* name;
        const char* letter;
        const char* word;
        bool listed;
    } cases[] = {
        {"CK", "C", "CHECK", true},
        {"UK", "U", "UNIQUE", true},
        {"PK", "P", "PRIMARY KEY", true},
        {"FK", "R", "FOREIGN KEY", true},
        {"VC", "V", "CHECK OPTION(VIEW)", true},
        {"RO", "O", "READ ONLY(VIEW)", false},
        {"XX", "H", "H", true},
        {"BIN$abc==$0", "C", "CHECK", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConstraintTypeWord(QLatin1String(c.letter)), QLatin1String(c.word)) << c.letter;
        EXPECT_EQ(ListsConstraint(QLatin1String(c.name), QLatin1String(c.letter)), c.listed) << c.name;
    }
}

TEST(ObjectListModel, StatusCellsAndImages)
{
    // One status cell per row is red with ShowInvalid: by list kind, its column and text.
    std::vector<std::unique_ptr<TSchemaObject>> records;
    // Fills a record's fields from the first one on and leaves the rest at their defaults, so a
    // field's position in the call is its column number.
    auto add = [&](std::initializer_list<const char*> fields) {
        auto r = std::make_unique<TSchemaObject>();
        int i = 0;
        for (const char* f : fields)
            r->Fields[i++] = QString::fromLatin1(f);
        records.push_back(std::move(r));
    };
    add({"P1", "ZELVAR", "PROCEDURE", "INVALID"});
    add({"IX", "ZELVAR", "INDEX", "EMP", "ZELVAR", "TABLE", "USERS", "INVALID"});
    add({"TR", "ZELVAR", "TRIGGER", "BEFORE", "INSERT", "EMP", "ZELVAR", "DISABLED"});
    add({"PK", "ZELVAR", "PRIMARY KEY", "EMP", "DISABLED"});
    zelvar::browser::ObjectListModel model;
    // The model gets a pointer to the vector, so the vector is declared first and outlives the
    // model.
    model.records = &records;
    model.setItemCount(4);
    struct Case {
        int kind, row, column;
        int image;
    };
    // Kind 1, for example, looks at row 1, where field 7 of IX is "INVALID". Rows 2 and 3 show
    // that "DISABLED" is coloured too, in field 7 for triggers and field 4 for constraints.
    for (const Case& c : {Case{-1, 0, 3, otProcedure}, Case{1, 1, 7, otIndex}, Case{12, 2, 7, otTrigger},
                          Case{98, 3, 4, otPrimaryKey}}) {
        // Twelve columns are enough for all the status columns tested. The four records belong to
        // different kinds, so after the kind is switched just the row that fits it is queried.
        model.setColumns(std::vector<zelvar::browser::ListColumn>(12, {QStringLiteral("c"), 80, false}),
                         c.kind);
        model.showInvalid = false;
        EXPECT_FALSE(model.data(model.index(c.row, c.column), Qt::ForegroundRole).isValid());
        model.showInvalid = true;
        EXPECT_EQ(model.data(model.index(c.row, c.column), Qt::ForegroundRole).value<QBrush>().color(),
                  QColor(Qt::red))
            << c.kind;
        // The cell to the left stays uncoloured, so the colour marks the status cell and not the
        // whole row.
        EXPECT_FALSE(model.data(model.index(c.row, c.column - 1), Qt::ForegroundRole).isValid());
        EXPECT_EQ(model.imageOf(c.row), c.image);
    }
    EXPECT_FALSE(model.data(model.index(4, 0), Qt::DisplayRole).isValid()); // beyond the count
}

TEST_F(ObjectLists, EscStopsALoadAtTheNextRow)
{
    REQUIRE_SERVER();
    open();
    QTreeWidgetItem* tables = schemaRoot()->child(0)->child(0);
    // A full load first gives the row count with which the interrupted one is compared.
    select(tables);
    const int all = form->ItemCount();
    ASSERT_GT(all, 0);
    // Esc waiting in the queue reaches the window while the rows are read.
    form->lvReport->setFocus();
    // The event is posted, not sent, so it waits in the queue until the load itself processes
    // events; sent directly, it would arrive before the load had begun. Qt's queue takes ownership
    // of the event object.
    QCoreApplication::postEvent(form->lvReport,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    form->btnRefreshClick();
    // The rows read before the stop remain in the list, and the status text counts just those.
    EXPECT_LT(form->ItemCount(), all);
    EXPECT_EQ(form->lblStatus->text(),
              QStringLiteral("%1個のオブジェクトがあります。").arg(form->ItemCount()));
    // Without the key the next load reads every row again.
    form->btnRefreshClick();
    // The stop request applies to one load and must not carry over to the next.
    EXPECT_EQ(form->ItemCount(), all);
}
