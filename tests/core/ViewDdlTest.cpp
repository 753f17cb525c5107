// The scripts of views, sequences and libraries, and scripts that run back to the same
// object.
#include "ReadersFixture.h"
#include "ScriptPrint.h"

#include "core/ScriptSplitter.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "core/ViewDdl.h"

using namespace zelvar::test;

// Keeps OptOutputSchema at 2 throughout, which leaves the owner out of the names these tests
// expect. The old value is restored because the setting is global.
class ViewDdlServer : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        savedSchema_ = OptOutputSchema;
        OptOutputSchema = 2;
    }
    void TearDown() override
    {
        OptOutputSchema = savedSchema_;
        ReadersFixture::TearDown();
    }
    // Runs a generated script and needs it to succeed. ASSERT leaves only this helper: the test is
    // marked as failed, but its caller goes on to the comparison.
    void runBack(const QStringList& script)
    {
        TScriptStatementList statements;
        ASSERT_TRUE(ExecuteScript(script, QStringLiteral("DDL"), 2, statements))
            << EventLogLines.join(u'\n').toStdString();
    }

private:
    int savedSchema_ = 0;
};

TEST_F(ViewDdlServer, ViewColumnListWrapsAtEighty)
{
    // COL_01 to COL_30 take 7 characters each with the comma. After an indent of 3, eleven fit in
    // 80 (3 + 77), so the list needs at least three lines.
    QStringList columns;
    for (int i = 1; i <= 30; ++i)
        columns << QStringLiteral("COL_%1").arg(i, 2, 10, QLatin1Char('0'));
    // The join puts NUMBER after each name but the last; the template supplies that one.
    remake({QStringLiteral("T_VIEW_WIDE")},
           {QStringLiteral("CREATE TABLE T_VIEW_WIDE (%1 NUMBER)")
                .arg(columns.join(QStringLiteral(" NUMBER, "))),
            QStringLiteral("CREATE OR REPLACE VIEW V_VIEW_WIDE AS SELECT * FROM T_VIEW_WIDE"),
            QStringLiteral("COMMENT ON TABLE \"V_VIEW_WIDE\" IS 'a''b'")});
    QStringList script;
    GetViewDdl(owner(), QStringLiteral("V_VIEW_WIDE"), true, script, false, true);
    ASSERT_GE(script.size(), 4);
    EXPECT_EQ(script[0], QStringLiteral("CREATE OR REPLACE FORCE VIEW \"V_VIEW_WIDE\""));
    // Matches a whole line, so AS has to stand alone. An index above 2 means that the column list
    // takes at least two lines.
    const int as = script.indexOf(QStringLiteral("AS"));
    ASSERT_GT(as, 2) << script.join(u'\n').toStdString();
    EXPECT_TRUE(script[1].startsWith(QStringLiteral("  (COL_01,COL_02,")));
    for (int i = 1; i < as; ++i) {
        EXPECT_LE(script[i].size(), 80) << script[i].toStdString();
        // Continuation lines are indented by three blanks, which lines their names up with the
        // first one after "  (".
        if (i > 1) EXPECT_TRUE(script[i].startsWith(QStringLiteral("   COL_"))) << script[i].toStdString();
    }
    EXPECT_TRUE(script[as - 1].endsWith(QStringLiteral("COL_30)")));
    EXPECT_EQ(script.mid(script.size() - 2),
              (QStringList{"COMMENT ON TABLE \"V_VIEW_WIDE\" IS 'a''b'", "/"}));

    // The comment disappears with the view, so equal scripts show that the comment was restored
    // too.
    sql(QStringLiteral("DROP VIEW V_VIEW_WIDE"));
    runBack(script);
    QStringList again;
    GetViewDdl(owner(), QStringLiteral("V_VIEW_WIDE"), true, again, false, true);
    EXPECT_LINES(again, script);

    QStringList plain;
    // With both flags off there is no FORCE and no column list, and AS moves to the end of the
    // first line.
    GetViewDdl(owner(), QStringLiteral("V_VIEW_WIDE"), false, plain, false, false);
    EXPECT_EQ(plain.value(0), QStringLiteral("CREATE OR REPLACE VIEW \"V_VIEW_WIDE\" AS"));
    EXPECT_NE(plain.value(1), QStringLiteral("AS"));
}

TEST_F(ViewDdlServer, SequenceContinuesFromItsLastNumber)
{
    // A sequence left by an earlier run would make the CREATE fail.
    tryExec(QStringLiteral("DROP SEQUENCE S_VIEW_DDL"));
    // NOCACHE keeps the stored last number exact: after 1 and 2 it is 3. With a cache Oracle would
    // store a number further ahead, and START WITH would follow it.
    sql(QStringLiteral("CREATE SEQUENCE S_VIEW_DDL NOCACHE"));
    sql(QStringLiteral("SELECT S_VIEW_DDL.NEXTVAL FROM DUAL"));
    sql(QStringLiteral("SELECT S_VIEW_DDL.NEXTVAL FROM DUAL"));
    QStringList script{QStringLiteral("old")};
    GetSequenceDdl(owner(), QStringLiteral("S_VIEW_DDL"), script);
    EXPECT_LINES(script, (QStringList{"CREATE SEQUENCE \"S_VIEW_DDL\"", "INCREMENT BY 1", "START WITH 3",
                                      "NOMAXVALUE", "NOMINVALUE", "NOCYCLE", "NOCACHE", "NOORDER", "/"}));
    sql(QStringLiteral("DROP SEQUENCE S_VIEW_DDL"));
    runBack(script);
    QStringList again;
    GetSequenceDdl(owner(), QStringLiteral("S_VIEW_DDL"), again);
    EXPECT_LINES(again, script);

    tryExec(QStringLiteral("DROP SEQUENCE S_VIEW_ALL"));
    sql(QStringLiteral("CREATE SEQUENCE S_VIEW_ALL INCREMENT BY 5 START WITH 10 MAXVALUE 1000 MINVALUE 10 "
                       "CYCLE CACHE 4 ORDER"));
    // The list still holds the first sequence's script, which must be replaced. No number has been
    // drawn, so START WITH stays 10.
    GetSequenceDdl(owner(), QStringLiteral("S_VIEW_ALL"), script);
    EXPECT_LINES(script, (QStringList{"CREATE SEQUENCE \"S_VIEW_ALL\"", "INCREMENT BY 5", "START WITH 10",
                                      "MAXVALUE 1000", "MINVALUE 10", "CYCLE", "CACHE 4", "ORDER", "/"}));
}

TEST_F(ViewDdlServer, LibraryQuoteIsDoubledAndRunsBack)
{
    tryExec(QStringLiteral("DROP LIBRARY L_VIEW_DDL"));
    sql(QStringLiteral("CREATE LIBRARY L_VIEW_DDL AS '/opt/o''brien/lib.so'"));
    QStringList script;
    // The dictionary holds the path with a single quote, so the reader has to double it again for
    // the script to run.
    GetLibraryDdl(owner(), QStringLiteral("L_VIEW_DDL"), false, script);
    EXPECT_LINES(script,
                 (QStringList{"CREATE OR REPLACE LIBRARY \"L_VIEW_DDL\"", "AS '/opt/o''brien/lib.so'", "/"}));
    sql(QStringLiteral("DROP LIBRARY L_VIEW_DDL"));
    runBack(script);
    QStringList again;
    GetLibraryDdl(owner(), QStringLiteral("L_VIEW_DDL"), false, again);
    EXPECT_LINES(again, script);
}

TEST_F(ViewDdlServer, FailedReadsLeaveTheScript)
{
    killOwnSession();
    QStringList script{QStringLiteral("old")};
    GetSequenceDdl(owner(), QStringLiteral("S_ANY"), script);
    GetLibraryDdl(owner(), QStringLiteral("L_ANY"), true, script);
    GetViewDdl(owner(), QStringLiteral("V_ANY"), true, script, true, true);
    // Successful calls replace the list, as the tests above show, so it must not be cleared before
    // the read has worked.
    EXPECT_EQ(script, QStringList{QStringLiteral("old")});
    EXPECT_GE(EventLogLines.size(), 3);
}
