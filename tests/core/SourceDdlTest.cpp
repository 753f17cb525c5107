// Stored source and triggers as CREATE OR REPLACE scripts, the parts taken from a
// trigger's description, and scripts that run back to the same object.
#include "ReadersFixture.h"
#include "ScriptPrint.h"

#include "core/ScriptSplitter.h"
#include "core/SettingsOutput.h"
#include "core/SourceDdl.h"
#include "core/StatementExec.h"

using namespace zelvar::test;

// TriggerHeaderLines drops the trigger's name, trims each line and joins them with CRLF: the
// indented TRG_B text becomes "AFTER UPDATE OF SAL, COMM" and "ON EMP". ParseTriggerTable fills
// the owner from the ON clause alone, so in the first row it stays empty although the trigger
// itself is qualified.
TEST(TriggerDescription, PartsOfTheDescription)
{
    struct Case {
        const char* description;
        const char* header;
        const char* owner;
        const char* table;
    };
    const Case cases[] = {
        {"ZELVAR.TRG_A\nbefore insert on emp\nfor each row\n", "before insert on emp\r\nfor each row", "",
         "emp"},
        {"ZELVAR.TRG_A\nBEFORE INSERT ON ZELVAR.EMP\nFOR EACH ROW\n",
         "BEFORE INSERT ON ZELVAR.EMP\r\nFOR EACH ROW", "ZELVAR", "EMP"},
        {"TRG_B\n    AFTER UPDATE OF SAL, COMM\n    ON EMP\n", "AFTER UPDATE OF SAL, COMM\r\nON EMP", "",
         "EMP"},
        {"TRG_C INSTEAD OF DELETE ON V_EMP", "INSTEAD OF DELETE ON V_EMP", "", "V_EMP"},
    };
    for (const Case& c : cases) {
        const QString d = QString::fromUtf8(c.description);
        EXPECT_EQ(TriggerHeaderLines(d), QString::fromUtf8(c.header)) << c.description;
        QString owner, table;
        ParseTriggerTable(d, owner, table);
        EXPECT_EQ(owner, QString::fromUtf8(c.owner)) << c.description;
        EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.description;
    }
    // The column list is what stands between OF and ON, without the line break.
    EXPECT_EQ(ParseUpdateColumns(QStringLiteral("T\nAFTER UPDATE OF SAL, COMM\nON EMP")),
              QStringLiteral("SAL, COMM"));
    QString oldName, newName;
    // NEW comes first in this text, so the names have to be assigned by keyword and not by
    // position.
    ParseReferencingNames(QStringLiteral("REFERENCING NEW AS N OLD AS O"), oldName, newName);
    EXPECT_EQ(oldName, QStringLiteral("O"));
    EXPECT_EQ(newName, QStringLiteral("N"));
}

// Type and name are matched without regard to case, quotes or an owner in front. The name also
// ends at a bracket, so "F_TWO(A NUMBER)" leaves the parameter list whole. In the "PROCEDURE" row
// the name is not on this line: the rest is empty and found is false, which tells the caller that
// the name is still to come.
TEST(SourceHeader, FirstLineLosesTypeAndName)
{
    struct Case {
        const char* line;
        const char* type;
        const char* name;
        const char* rest;
        bool found;
    };
    const Case cases[] = {
        {"package body \"PKG\" as", "PACKAGE BODY", "PKG", "as", true},
        {"PROCEDURE", "PROCEDURE", "P_ONE", "", false},
        {"PACKAGE BODY ZELVAR.\"PKG\" AS", "PACKAGE BODY", "PKG", "AS", true},
        {"FUNCTION F_TWO(A NUMBER) RETURN NUMBER", "FUNCTION", "F_TWO", "(A NUMBER) RETURN NUMBER", true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a call that leaves it unset fails the
        // check.
        bool found = !c.found;
        EXPECT_EQ(StripSourceHeader(QString::fromUtf8(c.line), QString::fromUtf8(c.type),
                                    QString::fromUtf8(c.name), found),
                  QString::fromUtf8(c.rest))
            << c.line;
        EXPECT_EQ(found, c.found) << c.line;
    }
}

// Sets the global OptOutputSchema to 0 for these tests, the value under which the scripts expected
// below carry the owner in front of the object name, and restores the earlier value afterwards.
class SourceDdlServer : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        savedSchema_ = OptOutputSchema;
        OptOutputSchema = 0;
    }
    void TearDown() override
    {
        OptOutputSchema = savedSchema_;
        ReadersFixture::TearDown();
    }
    // Executes a generated script on the server. The ASSERT leaves this helper but not the calling
    // test, so the lines after a failed call still run.
    void runBack(const QStringList& script)
    {
        TScriptStatementList statements;
        ASSERT_TRUE(ExecuteScript(script, QStringLiteral("DDL"), 2, statements))
            << EventLogLines.join(u'\n').toStdString() << "\n"
            << script.join(u'\n').toStdString();
    }

private:
    int savedSchema_ = 0;
};

TEST_F(SourceDdlServer, StoredSourceRunsBack)
{
    const QString o = owner();
    sql(QStringLiteral(
        "CREATE OR REPLACE PACKAGE PKG_SRC_DDL AS\n  FUNCTION TWICE(N NUMBER) RETURN NUMBER;\nEND;"));
    // The blanks after "N * 2;" are deliberate: the script expected below has the line without
    // them.
    sql(QStringLiteral(
        "CREATE OR REPLACE PACKAGE BODY PKG_SRC_DDL AS\n  FUNCTION TWICE(N NUMBER) RETURN NUMBER IS\n"
        "  BEGIN\n    RETURN N * 2;   \n  END;\nEND;"));
    QStringList script;
    // Here 9 selects the package body and 8, further down, the package itself.
    ASSERT_TRUE(GetSourceDdl(o, QStringLiteral("PKG_SRC_DDL"), 9, script, true, false, true));
    EXPECT_LINES(script, (QStringList{"CREATE OR REPLACE PACKAGE BODY " + o + ".\"PKG_SRC_DDL\" AS",
                                      "  FUNCTION TWICE(N NUMBER) RETURN NUMBER IS", "  BEGIN",
                                      "    RETURN N * 2;", "  END;", "END;", "/"}));
    QStringList packageHead;
    ASSERT_TRUE(GetSourceDdl(o, QStringLiteral("PKG_SRC_DDL"), 8, packageHead, true, false, true));
    // Dropping the package removes its body too, so both scripts have to be fetched before this.
    // They run back with the package first, because the body needs it.
    sql(QStringLiteral("DROP PACKAGE PKG_SRC_DDL"));
    runBack(packageHead + script);
    QStringList again;
    ASSERT_TRUE(GetSourceDdl(o, QStringLiteral("PKG_SRC_DDL"), 9, again, true, false, true));
    EXPECT_LINES(again, script);

    // without the header the first line is the rest alone
    ASSERT_TRUE(GetSourceDdl(o, QStringLiteral("PKG_SRC_DDL"), 9, again, true, true, false));
    EXPECT_EQ(again.value(0), QStringLiteral("AS"));
    EXPECT_NE(again.last(), QStringLiteral("/"));
}

TEST_F(SourceDdlServer, TriggerWithReferencesAndWhen)
{
    remake({QStringLiteral("T_TRG_DDL")}, {QStringLiteral("CREATE TABLE T_TRG_DDL (A NUMBER, B NUMBER)")});
    sql(QStringLiteral(
        "CREATE OR REPLACE TRIGGER TRG_SRC_DDL\nBEFORE INSERT OR UPDATE ON T_TRG_DDL\n"
        "REFERENCING NEW AS N OLD AS O\nFOR EACH ROW\nWHEN (N.A > 0)\nBEGIN\n  :N.B := :N.A;\nEND;"));
    // The script is read from another user's session, so the owner must be passed. It is in
    // capitals because the server stores unquoted names that way.
    reconnect(dbaLogon());
    QStringList script;
    GetTriggerDdl(appLogon().user.toUpper(), QStringLiteral("TRG_SRC_DDL"), true, script);
    ASSERT_FALSE(script.isEmpty()) << EventLogLines.join(u'\n').toStdString();
    EXPECT_EQ(script.value(0), "CREATE OR REPLACE TRIGGER " + appLogon().user.toUpper() + ".\"TRG_SRC_DDL\"");
    // The trigger was created with NEW before OLD. The other order here shows that the clause is
    // rebuilt from the parsed names and not copied.
    EXPECT_TRUE(script.contains(QStringLiteral("REFERENCING OLD AS O NEW AS N")))
        << script.join(u'\n').toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("FOR EACH ROW WHEN (N.A > 0)")))
        << script.join(u'\n').toStdString();
    EXPECT_EQ(script.last(), QStringLiteral("/"));
    // GetTriggerDdl also leaves what it read in the global TriggerDefinition, which is checked
    // here.
    EXPECT_TRUE(TriggerDefinition.OnInsert);
    EXPECT_TRUE(TriggerDefinition.OnUpdate);
    EXPECT_FALSE(TriggerDefinition.OnDelete);
    EXPECT_EQ(TriggerDefinition.TimingKind, 1);
    EXPECT_EQ(TriggerDefinition.TableName, QStringLiteral("T_TRG_DDL"));
    // One FOR EACH ROW, after the REFERENCING clause: the script runs back to a valid trigger,
    // the server refusing a header that repeats it.
    EXPECT_EQ(script.filter(QStringLiteral("FOR EACH ROW")).size(), 1) << script.join(u'\n').toStdString();
    EXPECT_EQ(script.mid(1, 3), (QStringList{"BEFORE INSERT OR UPDATE ON " + appLogon().user.toUpper() +
                                                 ".T_TRG_DDL",
                                             "REFERENCING OLD AS O NEW AS N", "FOR EACH ROW WHEN (N.A > 0)"}))
        << script.join(u'\n').toStdString();
    // The unqualified names below belong to the application user, so the session changes back. The
    // trigger is dropped first, so that the one tested afterwards comes from the script.
    reconnect(appLogon());
    sql(QStringLiteral("DROP TRIGGER TRG_SRC_DDL"));
    runBack(script);
    // Only A is given. The WHEN condition 7 > 0 holds, so the trigger copies 7 into B; without a
    // working trigger B would be null.
    sql(QStringLiteral("INSERT INTO T_TRG_DDL (A) VALUES (7)"));
    std::unique_ptr<TOCIQuery> q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT B FROM T_TRG_DDL"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsInteger(), 7);
}

TEST_F(SourceDdlServer, OwnerWithoutDbaViewsReadsHisTrigger)
{
    // The test has a point only for a user without the DBA views, so this is asserted first.
    ASSERT_FALSE(IsDbaUser);
    sql(QStringLiteral("CREATE OR REPLACE TRIGGER TRG_SRC_NODBA BEFORE INSERT ON EMP BEGIN NULL; END;"));
    // Emptied so that the check after the call covers GetTriggerInfo alone: it has to find the
    // trigger without logging an error on the way.
    EventLogLines.clear();
    EXPECT_TRUE(GetTriggerInfo(owner(), QStringLiteral("TRG_SRC_NODBA")));
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(u'\n').toStdString();
    EXPECT_EQ(TriggerDefinition.TableName, QStringLiteral("EMP"));
    QStringList script;
    GetTriggerDdl(owner(), QStringLiteral("TRG_SRC_NODBA"), true, script);
    EXPECT_EQ(script.value(0), "CREATE OR REPLACE TRIGGER " + owner() + ".\"TRG_SRC_NODBA\"");
    EXPECT_EQ(script.last(), QStringLiteral("/"));
    QList<TTriggerDefInfo> triggers;
    ASSERT_TRUE(GetTableTriggers(owner(), QStringLiteral("EMP"), triggers));
    // EMP may have further triggers, so the list is searched for the name instead of relying on
    // its size or order.
    bool listed = false;
    for (const TTriggerDefInfo& t : triggers)
        listed = listed || t.TriggerName == QLatin1String("TRG_SRC_NODBA");
    EXPECT_TRUE(listed);
    // EMP is not made by this test, so the trigger has to be removed or it would stay on the table
    // for later ones.
    sql(QStringLiteral("DROP TRIGGER TRG_SRC_NODBA"));
}
