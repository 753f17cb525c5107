// The object actions against the embedded server: each exact statement, its effect seen
// from a second session, and the three failure patterns (box and event, event only,
// nothing at all).
#include "ReadersFixture.h"

#include "core/ObjectActions.h"

using namespace zelvar::test;

namespace {

// Runs each action on the main connection and then judges it from two sides. The program-wide
// ActionStatements list and the event log show what was sent and reported, while a second session
// shows what really reached the database. Since that session has its own transaction, it sees an
// action's effect only once it is committed. A test prepares its tables, calls an action, compares
// the text exactly, and calls reset() before the next action so that counts of boxes and events
// start from zero. Where an action must do nothing, the list is first given a marker entry that
// has to survive.
class ObjectActions : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        // A skip raised in the base SetUp only returns from that function, so this one would carry
        // on and try to open a session without the check.
        if (IsSkipped()) return;
        other = openSession(QStringLiteral("<LOCAL>"), appLogon());
        // The list is program-wide and outlives a test, so it is emptied here to keep an earlier
        // test's statements out of the first comparison.
        ActionStatements.clear();
    }
    void TearDown() override
    {
        // The second session is closed before the base fixture takes down what it set up. After a
        // skipped SetUp the pointer is null and the reset does nothing.
        other.reset();
        ReadersFixture::TearDown();
    }
    // A single value read on the second session.
    QString otherValue(const QString& select)
    {
        auto q = queryOn(other.get(), select);
        q->Open();
        return q->Eof() ? QStringLiteral("<none>") : q->Fields(0)->AsString();
    }
    int otherCount(const QString& table)
    {
        // The name goes into the SQL as it stands, so a lower-case table must bring its own
        // quotes: "act_t" with quotes reads the twin, while act_t without them would be folded to
        // ACT_T.
        return otherValue(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
    bool otherSees(const QString& table)
    {
        // Here the name is compared as a string value, so it is passed without quotes and in its
        // exact dictionary case, unlike in otherCount.
        return otherValue(
                   QStringLiteral("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = '%1'").arg(table)) ==
               QLatin1String("1");
    }
    // Two tables that differ only in case: ACT_T with 3 rows, "act_t" with 2.
    void makeCaseTwins()
    {
        // The unquoted name is stored as ACT_T and the quoted one as act_t. The differing row
        // counts, 3 and 2, let a test tell which of the two an action hit.
        remake({QStringLiteral("ACT_T"), QStringLiteral("\"act_t\"")},
               {QStringLiteral("CREATE TABLE ACT_T (N NUMBER)"),
                QStringLiteral("CREATE TABLE \"act_t\" (N NUMBER)"),
                QStringLiteral("INSERT INTO ACT_T VALUES (1)"),
                QStringLiteral("INSERT INTO ACT_T VALUES (2)"),
                QStringLiteral("INSERT INTO ACT_T VALUES (3)"),
                QStringLiteral("INSERT INTO \"act_t\" VALUES (1)"),
                QStringLiteral("INSERT INTO \"act_t\" VALUES (2)")});
    }
    // Exactly one error box and one kind-2 event with the tag.
    void expectBoxAndEvent(const QString& tag)
    {
        EXPECT_EQ(messages.shown.size(), 1);
        // A failed ASSERT leaves only this helper, not the calling test. It has to come before the
        // newestEvent() checks, which need an event to look at; the log is printed to show what
        // was there instead.
        ASSERT_EQ(EventLogLines.size(), 1) << EventLogLines.join(u'\n').toStdString();
        EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
        EXPECT_EQ(newestEvent().value(2), tag);
    }
    // The counterpart for success: no box, and one event of kind 0 whose field 2 is the tag and
    // field 4 the message text. An action that asks for confirmation can't use it, because the
    // question itself counts as a shown box.
    void expectSuccess(const QString& tag, const QString& message)
    {
        EXPECT_TRUE(messages.shown.isEmpty());
        ASSERT_EQ(EventLogLines.size(), 1) << EventLogLines.join(u'\n').toStdString();
        EXPECT_EQ(newestEvent().value(1), QStringLiteral("0"));
        EXPECT_EQ(newestEvent().value(2), tag);
        EXPECT_EQ(newestEvent().value(4), message);
    }
    // Forgets what was shown, logged and sent, but not the answer chosen with setAnswer, which
    // stays in force for later boxes. Call it after preparing SQL and before the action, or
    // leftovers break the exact counts.
    void reset()
    {
        messages.shown.clear();
        EventLogLines.clear();
        ActionStatements.clear();
    }

    // Owned here and opened with the application logon, so the USER_ views it reads are those of
    // that user, even when a test reconnects the main session as the DBA.
    std::unique_ptr<TOCIDatabase> other;
};

} // namespace

TEST(ObjectActionNames, PlainNamesStayQuotedOnesPassOthersAreQuoted)
{
    using zelvar::core::actionName;
    // Capital letters, and after the first letter also digits, _, $ and #, need no quotes.
    EXPECT_EQ(actionName(QStringLiteral("EMP")), QStringLiteral("EMP"));
    EXPECT_EQ(actionName(QStringLiteral("EMP_2$#")), QStringLiteral("EMP_2$#"));
    // Unquoted, emp would be folded to EMP and mean another object.
    EXPECT_EQ(actionName(QStringLiteral("emp")), QStringLiteral("\"emp\""));
    // Text already in quotes passes unchanged; quoting it a second time would make the quotes part
    // of the name.
    EXPECT_EQ(actionName(QStringLiteral("\"emp\"")), QStringLiteral("\"emp\""));
    EXPECT_EQ(actionName(QStringLiteral("A B")), QStringLiteral("\"A B\""));
    // The characters are all plain ones, but a name that starts with a digit can't be written
    // without quotes.
    EXPECT_EQ(actionName(QStringLiteral("1ST")), QStringLiteral("\"1ST\""));
    EXPECT_EQ(actionName(QStringLiteral("社員")), QStringLiteral("\"社員\""));
    // A quote inside the name is doubled, so x"y becomes "x""y" and the name can't end early
    // within the statement.
    EXPECT_EQ(actionName(QStringLiteral("x\"y")), QStringLiteral("\"x\"\"y\""));
}

TEST_F(ObjectActions, CopyTableWithAndWithoutData)
{
    // Removes leftovers of both targets, since CREATE TABLE fails on a name that is taken. The
    // empty second list means nothing is created in their place.
    remake({QStringLiteral("ACT_COPY0"), QStringLiteral("ACT_COPY1")}, {});
    const QString me = owner();
    // The last argument chooses the content: 0 copies only the columns, 1 the rows as well.
    ASSERT_TRUE(CopyTable(me, QStringLiteral("EMP"), me, QStringLiteral("ACT_COPY0"), 0));
    // The statement is kept as lines, so the filter is an entry of its own. ROWNUM = 0 is true for
    // no row, which leaves a table with the right columns and no data. The source name is always
    // in quotes here, the new name only when it needs them.
    EXPECT_EQ(ActionStatements,
              QStringList({QStringLiteral(
                               "/* Zelvar */ CREATE TABLE \"%1\".ACT_COPY0 AS SELECT * FROM \"%1\".\"EMP\"")
                               .arg(me),
                           QStringLiteral("WHERE ROWNUM = 0")}));
    expectSuccess(QStringLiteral("CREATE TABLE"),
                  QStringLiteral("テーブルをコピーしました。(%1.EMP --> %1.ACT_COPY0)").arg(me));
    EXPECT_TRUE(otherSees(QStringLiteral("ACT_COPY0")));
    EXPECT_EQ(otherCount(QStringLiteral("ACT_COPY0")), 0);

    reset();
    ASSERT_TRUE(CopyTable(me, QStringLiteral("EMP"), me, QStringLiteral("ACT_COPY1"), 1));
    // With data there is no filter line, so one entry remains.
    EXPECT_EQ(ActionStatements.size(), 1);
    EXPECT_EQ(otherCount(QStringLiteral("ACT_COPY1")), otherCount(QStringLiteral("EMP")));
    // Without this, the comparison above would also hold if both tables were empty.
    EXPECT_GT(otherCount(QStringLiteral("ACT_COPY1")), 0);

    // the same copy again: the name is taken
    reset();
    EXPECT_FALSE(CopyTable(me, QStringLiteral("EMP"), me, QStringLiteral("ACT_COPY1"), 1));
    expectBoxAndEvent(QStringLiteral("CREATE TABLE"));
    // ORA-00955 is Oracle's error for a name already used by an existing object, which shows the
    // copy failed for the expected reason and not for another.
    EXPECT_TRUE(EventLogLines.first().contains(QStringLiteral("ORA-00955")));
    remake({QStringLiteral("ACT_COPY0"), QStringLiteral("ACT_COPY1")}, {});
}

TEST_F(ObjectActions, TruncateAsksAndHitsOnlyTheNamedTwin)
{
    makeCaseTwins();
    const QString me = owner();
    // Answers the confirmation with No before the call, since the box is answered as soon as it is
    // shown.
    messages.setAnswer(zelvar::platform::IDNO);
    // The marker tells "not touched" from "cleared and left empty"; with an empty list both would
    // look the same.
    ActionStatements = QStringList{QStringLiteral("untouched")};
    EXPECT_FALSE(TruncateTable(me, QStringLiteral("act_t")));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("確認"));
    EXPECT_EQ(
        messages.shown.first().text,
        QStringLiteral(
            "テーブルの全てのレコードを、削除します。\n\n[はい]をクリックすると、削除したレコードを元に戻す"
            "ことはできません｡    \nこれらのレコードを削除してもよろしいですか？"));
    // The question must offer Yes and No with the warning icon; the flags are compared as one
    // combined value.
    EXPECT_EQ(messages.shown.first().flags, zelvar::platform::MB_YESNO | zelvar::platform::MB_ICONWARNING);
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("untouched")});
    EXPECT_TRUE(EventLogLines.isEmpty());
    // Both rows are still there for the second session, so the refusal came before any statement
    // was run.
    EXPECT_EQ(otherCount(QStringLiteral("\"act_t\"")), 2);

    reset();
    messages.setAnswer(zelvar::platform::IDYES);
    ASSERT_TRUE(TruncateTable(me, QStringLiteral("act_t")));
    // The lower-case name must arrive in quotes. Without them the server would fold it to ACT_T
    // and empty the wrong twin.
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("/* Zelvar */ TRUNCATE TABLE %1.\"act_t\"").arg(me)});
    EXPECT_EQ(otherCount(QStringLiteral("\"act_t\"")), 0);
    // The twin keeps its 3 rows, which proves the quoted name reached only its own table.
    EXPECT_EQ(otherCount(QStringLiteral("ACT_T")), 3);

    // a plain name keeps the plain text
    reset();
    // The Yes given earlier still holds here, because reset() leaves the answer alone. The box is
    // shown again, so the event is checked directly and not through expectSuccess.
    ASSERT_TRUE(TruncateTable(me, QStringLiteral("ACT_T")));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("/* Zelvar */ TRUNCATE TABLE %1.ACT_T").arg(me)});
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("正常終了 (%1.ACT_T)").arg(me));
    EXPECT_EQ(otherCount(QStringLiteral("ACT_T")), 0);
    remake({QStringLiteral("ACT_T"), QStringLiteral("\"act_t\"")}, {});
}

TEST_F(ObjectActions, DropByKind)
{
    const QString me = owner();
    // Filled by DropObject with the words of the statement, such as DROP TABLE; the same words
    // serve as the event's tag.
    QString verb;
    // a table with cascade and purge: gone, and not in the recycle bin
    makeCaseTwins();
    // Kind 0 is a table. The first flag adds CASCADE CONSTRAINTS and the last one PURGE; the one
    // between them stays false throughout these tests.
    ASSERT_TRUE(DropObject(0, me, QStringLiteral("act_t"), true, false, true, verb));
    EXPECT_EQ(verb, QStringLiteral("DROP TABLE"));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("DROP TABLE %1.\"act_t\" CASCADE CONSTRAINTS PURGE").arg(me)});
    expectSuccess(QStringLiteral("DROP TABLE"), QStringLiteral("%1.\"act_t\" を削除しました").arg(me));
    EXPECT_FALSE(otherSees(QStringLiteral("act_t")));
    // The upper-case twin must survive, and the cases below build their index, view and synonym on
    // it.
    EXPECT_TRUE(otherSees(QStringLiteral("ACT_T")));
    EXPECT_EQ(
        otherValue(QStringLiteral("SELECT COUNT(*) FROM USER_RECYCLEBIN WHERE ORIGINAL_NAME = 'act_t'")),
        QStringLiteral("0"));

    // other kinds, statement and the object gone for the other session
    struct Case {
        int code;
        const char* make;
        const char* name;
        // These texts end in a space: with no options chosen, the gap before them remains in the
        // statement, and the comparison is exact.
        const char* statement; // %1 = owner
        const char* gone;      // a query counting the object
    };
    // One row for each kind code with its own CREATE, expected statement and counting query. The
    // view, index and synonym depend on ACT_T, which stays in place until the end of the test.
    const Case cases[] = {
        {1, "CREATE INDEX ACT_IX ON ACT_T (N)", "ACT_IX", "DROP INDEX %1.ACT_IX ",
         "SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'ACT_IX'"},
        {2, "CREATE VIEW ACT_V AS SELECT * FROM ACT_T", "ACT_V", "DROP VIEW %1.ACT_V ",
         "SELECT COUNT(*) FROM USER_VIEWS WHERE VIEW_NAME = 'ACT_V'"},
        {6, "CREATE PROCEDURE ACT_P IS BEGIN NULL; END;", "ACT_P", "DROP PROCEDURE %1.ACT_P ",
         "SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'ACT_P'"},
        {13, "CREATE SEQUENCE ACT_S", "ACT_S", "DROP SEQUENCE %1.ACT_S ",
         "SELECT COUNT(*) FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'ACT_S'"},
        {15, "CREATE SYNONYM ACT_SYN FOR ACT_T", "ACT_SYN", "DROP SYNONYM %1.ACT_SYN ",
         "SELECT COUNT(*) FROM USER_SYNONYMS WHERE SYNONYM_NAME = 'ACT_SYN'"},
        {0, "CREATE TABLE ACT_T2 (N NUMBER)", "ACT_T2", "DROP TABLE %1.ACT_T2 ",
         "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'ACT_T2'"},
    };
    for (const Case& c : cases) {
        sql(QString::fromUtf8(c.make));
        // Comes after the CREATE, so that what is counted below belongs to the drop alone.
        reset();
        EXPECT_TRUE(DropObject(c.code, me, QString::fromUtf8(c.name), false, false, false, verb)) << c.name;
        EXPECT_EQ(ActionStatements, QStringList{QString::fromUtf8(c.statement).arg(me)});
        // The table case is dropped without PURGE and may remain in the recycle bin, but under a
        // generated name, so a count by its old name still gives 0.
        EXPECT_EQ(otherValue(QString::fromUtf8(c.gone)), QStringLiteral("0")) << c.name;
    }

    // code 18 (refresh groups have their own action): nothing at all
    reset();
    // ACT_T exists at this point, so a false result comes from the kind code and not from a
    // missing object.
    ActionStatements = QStringList{QStringLiteral("untouched")};
    EXPECT_FALSE(DropObject(18, me, QStringLiteral("ACT_T"), false, false, false, verb));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("untouched")});
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty());

    // a kind the server does not keep: its not-found error, one box and one event
    reset();
    EXPECT_FALSE(DropObject(4, me, QStringLiteral("ACT_JC"), false, false, false, verb));
    // The statement is recorded even though the server refuses it, so a failed action can still be
    // looked up in the list.
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("DROP JAVA CLASS %1.ACT_JC ").arg(me)});
    expectBoxAndEvent(QStringLiteral("DROP JAVA CLASS"));
    remake({QStringLiteral("ACT_T")}, {});
}

TEST_F(ObjectActions, PublicSynonymAndLinkTargetsAreTheNameAlone)
{
    QString verb;
    // run as the DBA, who may drop public synonyms
    reconnect(dbaLogon());
    // Allowed to fail, because a synonym left from an earlier run serves just as well for the
    // drop.
    tryExec(QStringLiteral("CREATE PUBLIC SYNONYM ACT_PSYN FOR DUAL"));
    reset();
    ASSERT_TRUE(
        DropObject(15, QStringLiteral("PUBLIC"), QStringLiteral("ACT_PSYN"), false, false, false, verb));
    EXPECT_EQ(verb, QStringLiteral("DROP PUBLIC SYNONYM"));
    // The owner PUBLIC moves into the verb and is not put before the name: a public synonym
    // belongs to no schema, and PUBLIC.ACT_PSYN would not be valid here.
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("DROP PUBLIC SYNONYM ACT_PSYN ")});
    EXPECT_EQ(otherValue(QStringLiteral("SELECT COUNT(*) FROM ALL_SYNONYMS WHERE SYNONYM_NAME = 'ACT_PSYN'")),
              QStringLiteral("0"));

    reset();
    // No such link exists, so the drop fails, yet verb and statement are filled in and can be
    // compared.
    EXPECT_FALSE(
        DropObject(19, QStringLiteral("PUBLIC"), QStringLiteral("NO.SUCH.LINK"), false, false, false, verb));
    EXPECT_EQ(verb, QStringLiteral("DROP PUBLIC DATABASE LINK"));
    // The dots stay without quotes, since a link name may carry domain parts.
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("DROP PUBLIC DATABASE LINK NO.SUCH.LINK ")});
}

TEST_F(ObjectActions, ConstraintsDisableEnableAndDrop)
{
    const QString me = owner();
    // The constraints are given names so that the tests can address them, and the check M > 0 is
    // one a single value such as -1 can break.
    remake({QStringLiteral("ACT_C")},
           {QStringLiteral("CREATE TABLE ACT_C (N NUMBER CONSTRAINT ACT_C_PK PRIMARY KEY, "
                           "M NUMBER CONSTRAINT ACT_C_CK CHECK (M > 0))")});
    ASSERT_TRUE(AlterConstraintState(me, QStringLiteral("ACT_C"), QStringLiteral("ACT_C_CK"),
                                     QStringLiteral("DISABLE")));
    // The state word goes into the statement as passed, before CONSTRAINT, and appears again in
    // the message.
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER TABLE %1.ACT_C DISABLE CONSTRAINT ACT_C_CK").arg(me)});
    expectSuccess(QStringLiteral("ALTER TABLE"), QStringLiteral("制約(ACT_C_CK)をDISABLEしました"));
    // a disabled check is not enforced, for the other session either
    exec(other.get(), QStringLiteral("INSERT INTO ACT_C VALUES (1, -1)"));
    // Ends the second session's transaction, so that the main session can see and delete the row.
    other->Commit();
    // The row (1, -1) has to go first: ENABLE also checks the rows already stored and would fail
    // on it.
    sql(QStringLiteral("DELETE FROM ACT_C"));
    sql(QStringLiteral("COMMIT"));
    reset();
    ASSERT_TRUE(AlterConstraintState(me, QStringLiteral("ACT_C"), QStringLiteral("ACT_C_CK"),
                                     QStringLiteral("ENABLE")));
    // serverRefuses returns the server's error text, so a non-empty result means that the check is
    // enforced again.
    EXPECT_FALSE(serverRefuses(other.get(), QStringLiteral("INSERT INTO ACT_C VALUES (2, -1)")).isEmpty());
    // Ends any transaction the second session still has open before the main session alters the
    // same table.
    other->Rollback();

    // a primary key with cascade
    reset();
    // For kind 22 the statement needs no constraint name, since a table has just one primary key;
    // the name passed in appears only in the message.
    ASSERT_TRUE(DropConstraint(22, me, QStringLiteral("ACT_C_PK"), true, QStringLiteral("ACT_C")))
        << EventLogLines.join(u'\n').toStdString();
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER TABLE %1.ACT_C DROP PRIMARY KEY CASCADE").arg(me)});
    expectSuccess(QStringLiteral("ALTER TABLE"), QStringLiteral("制約を削除しました｡ (ACT_C_PK)"));
    EXPECT_EQ(otherValue(
                  QStringLiteral("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'ACT_C_PK'")),
              QStringLiteral("0"));
    // a unique key by its columns
    sql(QStringLiteral("ALTER TABLE ACT_C ADD CONSTRAINT ACT_C_UK UNIQUE (M, N)"));
    reset();
    // Kind 25 finds the key's columns in the dictionary and lists them in the order of the
    // constraint. The key was made as (M, N) while the table has N first, so taking the table's
    // order would give (N, M) and fail here.
    ASSERT_TRUE(DropConstraint(25, me, QStringLiteral("ACT_C_UK"), true, QStringLiteral("ACT_C")))
        << EventLogLines.join(u'\n').toStdString();
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER TABLE %1.ACT_C DROP UNIQUE (M, N) CASCADE").arg(me)});
    EXPECT_EQ(otherValue(
                  QStringLiteral("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'ACT_C_UK'")),
              QStringLiteral("0"));
    // a check by name; a second time it is gone: box and event with the failure tag
    reset();
    // Kind 23 is dropped by its name, and with the flag false no CASCADE is added.
    ASSERT_TRUE(DropConstraint(23, me, QStringLiteral("ACT_C_CK"), false, QStringLiteral("ACT_C")));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER TABLE %1.ACT_C DROP CONSTRAINT ACT_C_CK").arg(me)});
    reset();
    EXPECT_FALSE(DropConstraint(23, me, QStringLiteral("ACT_C_CK"), false, QStringLiteral("ACT_C")));
    // The failure tag differs from the ALTER TABLE tag of a success, so events of the two outcomes
    // can't be compared by one tag.
    expectBoxAndEvent(QStringLiteral("制約削除(ALTER TABLE)"));
    remake({QStringLiteral("ACT_C")}, {});
}

TEST_F(ObjectActions, CompileStatementsByKind)
{
    const QString me = owner();
    // Both the specification and the body are needed, because the first compile below names the
    // body.
    sql(QStringLiteral("CREATE OR REPLACE PACKAGE ACT_PKG IS PROCEDURE P; END;"));
    sql(QStringLiteral("CREATE OR REPLACE PACKAGE BODY ACT_PKG IS PROCEDURE P IS BEGIN NULL; END; END;"));
    sql(QStringLiteral("CREATE OR REPLACE VIEW ACT_CV AS SELECT * FROM DUAL"));
    EventLogLines.clear();
    // Kind 9 is the package body: the statement still says ALTER PACKAGE and adds BODY at the end.
    // The last argument asks for DEBUG.
    ASSERT_TRUE(CompileObject(me, QStringLiteral("ACT_PKG"), 9, true));
    EXPECT_EQ(
        ActionStatements,
        QStringList{
            QStringLiteral("/* Zelvar */ ALTER PACKAGE \"%1\".\"ACT_PKG\" COMPILE DEBUG BODY").arg(me)});
    expectSuccess(QStringLiteral("ALTER PACKAGE"),
                  QStringLiteral("再コンパイルしました。(\"%1\".\"ACT_PKG\") DEBUG").arg(me));
    reset();
    ASSERT_TRUE(CompileObject(me, QStringLiteral("ACT_CV"), 2, true));
    // A view takes neither DEBUG nor BODY, so the flag is ignored although it is true. The two
    // spaces after COMPILE are the gaps left by those two words.
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("/* Zelvar */ ALTER VIEW \"%1\".\"ACT_CV\" COMPILE  ").arg(me)});
    reset();
    ActionStatements = QStringList{QStringLiteral("untouched")};
    // A table can't be compiled, so kind 0 gives false before any statement is built.
    EXPECT_FALSE(CompileObject(me, QStringLiteral("ACT_T"), 0, false));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("untouched")});
    // a direct statement that fails: an event, no box
    reset();
    // Kind 6 is a procedure, and none has this name. Unlike the drop actions, this failure is
    // reported in the log alone, so expectBoxAndEvent would not fit.
    EXPECT_FALSE(CompileObject(me, QStringLiteral("ACT_NONE"), 6, false));
    EXPECT_TRUE(messages.shown.isEmpty());
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("再ｺﾝﾊﾟｲﾙ(ALTER)"));
    // Neither object is in a remake() list, so both are dropped by hand, and a failed drop is
    // accepted.
    tryExec(QStringLiteral("DROP PACKAGE ACT_PKG"));
    tryExec(QStringLiteral("DROP VIEW ACT_CV"));
}

TEST_F(ObjectActions, IndexMaintenance)
{
    const QString me = owner();
    remake({QStringLiteral("ACT_I")}, {QStringLiteral("CREATE TABLE ACT_I (N NUMBER)"),
                                       QStringLiteral("CREATE INDEX ACT_I_IX ON ACT_I (N)")});
    // Rebuild and monitoring put both owner and index in quotes, while their messages show the
    // plain form.
    ASSERT_TRUE(RebuildIndexOnline(me, QStringLiteral("ACT_I_IX")));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER INDEX \"%1\".\"ACT_I_IX\" REBUILD ONLINE").arg(me)});
    expectSuccess(QStringLiteral("ALTER INDEX"),
                  QStringLiteral("ｲﾝﾃﾞｯｸｽ(%1.ACT_I_IX)を再構築しました").arg(me));
    reset();
    ASSERT_TRUE(SetIndexMonitoring(me, QStringLiteral("ACT_I_IX"), true));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER INDEX \"%1\".\"ACT_I_IX\" MONITORING USAGE").arg(me)});
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("ｲﾝﾃﾞｯｸｽ(%1.ACT_I_IX)を監視を開始しました").arg(me));
    // V$OBJECT_USAGE lists the indexes of the user who asks, so this works because the second
    // session is logged on as the index's owner.
    EXPECT_EQ(
        otherValue(QStringLiteral("SELECT MONITORING FROM V$OBJECT_USAGE WHERE INDEX_NAME = 'ACT_I_IX'")),
        QStringLiteral("YES"));
    reset();
    ASSERT_TRUE(SetIndexMonitoring(me, QStringLiteral("ACT_I_IX"), false));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ALTER INDEX \"%1\".\"ACT_I_IX\" NOMONITORING USAGE").arg(me)});
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("ｲﾝﾃﾞｯｸｽ(%1.ACT_I_IX)を監視を終了しました").arg(me));
    EXPECT_EQ(
        otherValue(QStringLiteral("SELECT MONITORING FROM V$OBJECT_USAGE WHERE INDEX_NAME = 'ACT_I_IX'")),
        QStringLiteral("NO"));
    reset();
    // Takes no owner, so the index must be in the schema of the current user.
    ASSERT_TRUE(RenameIndex(QStringLiteral("ACT_I_IX"), QStringLiteral("ACT_I_IX2")));
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("正常終了 (ACT_I_IX RENAME TO ACT_I_IX2)"));
    EXPECT_EQ(otherValue(QStringLiteral("SELECT COUNT(*) FROM USER_INDEXES WHERE INDEX_NAME = 'ACT_I_IX2'")),
              QStringLiteral("1"));
    // failing: one box, one event with the same tag as success
    reset();
    // The old name is gone after the rename, which makes this rebuild fail without any further
    // preparation.
    EXPECT_FALSE(RebuildIndexOnline(me, QStringLiteral("ACT_I_IX")));
    expectBoxAndEvent(QStringLiteral("ALTER INDEX"));
    remake({QStringLiteral("ACT_I")}, {});
}

TEST_F(ObjectActions, RenameTable)
{
    // Clears the target name as well, since a leftover ACT_R2 would make the rename fail.
    remake({QStringLiteral("ACT_R1"), QStringLiteral("ACT_R2")},
           {QStringLiteral("CREATE TABLE ACT_R1 (N NUMBER)")});
    ASSERT_TRUE(RenameObject(QStringLiteral("ACT_R1"), QStringLiteral("ACT_R2")));
    // Oracle's RENAME works on the user's own objects and takes no schema, so the statement
    // carries no owner.
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("RENAME ACT_R1 TO ACT_R2")});
    expectSuccess(QStringLiteral("RENAME"), QStringLiteral("正常終了 (ACT_R1 TO ACT_R2)"));
    EXPECT_TRUE(otherSees(QStringLiteral("ACT_R2")));
    EXPECT_FALSE(otherSees(QStringLiteral("ACT_R1")));
    remake({QStringLiteral("ACT_R2")}, {});
}

TEST_F(ObjectActions, StatisticsFilledAndCleared)
{
    const QString me = owner();
    makeCaseTwins();
    // Folds three columns into one text, for example 3/NULL/D for three rows, no block count and
    // an analysis date. The date is reduced to D because its value changes with every run, and a
    // missing value is spelled NULL.
    auto analysed = [&](const QString& table) {
        return otherValue(
            QStringLiteral("SELECT NVL(TO_CHAR(NUM_ROWS), 'NULL') || '/' || NVL(TO_CHAR(BLOCKS), 'NULL') "
                           "|| '/' || NVL2(LAST_ANALYZED, 'D', 'NULL') FROM USER_TABLES "
                           "WHERE TABLE_NAME = '%1'")
                .arg(table));
    };
    ASSERT_TRUE(ComputeStatistics(0, me, QStringLiteral("ACT_T")));
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("ANALYZE TABLE \"%1\".\"ACT_T\" COMPUTE STATISTICS").arg(me)});
    expectSuccess(QStringLiteral("ANALYZE TABLE"),
                  QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ(%1.ACT_T)の統計情報を収集しました").arg(me));
    // Only the row count is fixed; the number of blocks depends on how the server stores the
    // table.
    EXPECT_TRUE(analysed(QStringLiteral("ACT_T")).startsWith(QStringLiteral("3/")))
        << analysed(QStringLiteral("ACT_T")).toStdString();
    EXPECT_TRUE(analysed(QStringLiteral("ACT_T")).endsWith(QStringLiteral("/D")));

    reset();
    // The last two arguments are the sample size and its unit: 50 with 1 gives SAMPLE 50 PERCENT.
    ASSERT_TRUE(EstimateStatistics(0, me, QStringLiteral("act_t"), 50, 1));
    EXPECT_EQ(
        ActionStatements,
        QStringList{
            QStringLiteral("ANALYZE TABLE %1.\"act_t\" ESTIMATE STATISTICS SAMPLE 50 PERCENT").arg(me)});
    EXPECT_TRUE(analysed(QStringLiteral("act_t")).startsWith(QStringLiteral("2/")));
    // The twin keeps its count of 3, so the estimate went to the table named in lower case.
    EXPECT_EQ(analysed(QStringLiteral("ACT_T")).left(2), QStringLiteral("3/"));

    reset();
    ASSERT_TRUE(DeleteStatistics(0, me, QStringLiteral("ACT_T")));
    EXPECT_EQ(newestEvent().value(4), QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ(%1.ACT_T)の統計情報を削除しました").arg(me));
    // Deleting the statistics empties all three columns, not just the row count.
    EXPECT_EQ(analysed(QStringLiteral("ACT_T")), QStringLiteral("NULL/NULL/NULL"));

    // SYS: nothing at all
    for (int op = 0; op < 3; ++op) {
        reset();
        ActionStatements = QStringList{QStringLiteral("untouched")};
        const bool done = op == 0 ? ComputeStatistics(0, QStringLiteral("SYS"), QStringLiteral("DUAL"))
                          : op == 1
                              ? EstimateStatistics(0, QStringLiteral("SYS"), QStringLiteral("DUAL"), 10, 0)
                              : DeleteStatistics(0, QStringLiteral("SYS"), QStringLiteral("DUAL"));
        EXPECT_FALSE(done);
        EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("untouched")});
        EXPECT_TRUE(EventLogLines.isEmpty());
        EXPECT_TRUE(messages.shown.isEmpty());
    }
    remake({QStringLiteral("ACT_T"), QStringLiteral("\"act_t\"")}, {});
}

TEST_F(ObjectActions, FlashbackAndPurge)
{
    remake({QStringLiteral("ACT_FB"), QStringLiteral("ACT_FB2")},
           {QStringLiteral("CREATE TABLE ACT_FB (N NUMBER)")});
    // Dropped without PURGE, so the table goes to the recycle bin, from which the flashback can
    // fetch it.
    sql(QStringLiteral("DROP TABLE ACT_FB"));
    ASSERT_TRUE(FlashbackTable(QStringLiteral("ACT_FB"), QStringLiteral("ACT_FB2")))
        << EventLogLines.join(u'\n').toStdString();
    // Both names are always quoted here, so they must be given in their exact case.
    EXPECT_EQ(ActionStatements,
              QStringList{QStringLiteral("FLASHBACK TABLE \"ACT_FB\" TO BEFORE DROP RENAME TO \"ACT_FB2\"")});
    EXPECT_TRUE(EventLogLines.isEmpty()); // no success line
    EXPECT_TRUE(otherSees(QStringLiteral("ACT_FB2")));

    // The table was renamed on its return, so the bin now holds it under the original name
    // ACT_FB2.
    sql(QStringLiteral("DROP TABLE ACT_FB2"));
    reset();
    ASSERT_TRUE(PurgeObject(QStringLiteral("ACT_FB2"), QStringLiteral("TABLE")));
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("PURGE TABLE \"ACT_FB2\"")});
    EXPECT_EQ(
        otherValue(QStringLiteral("SELECT COUNT(*) FROM USER_RECYCLEBIN WHERE ORIGINAL_NAME = 'ACT_FB2'")),
        QStringLiteral("0"));
    reset();
    // The purge above has removed the last copy, so there is nothing to bring back. The empty
    // second name asks for no rename.
    EXPECT_FALSE(FlashbackTable(QStringLiteral("ACT_FB2"), QString()));
    expectBoxAndEvent(QStringLiteral("FLASHBACK TABLE"));
    reset();
    // Empties the whole recycle bin of the current user, not only the tables of this test.
    ASSERT_TRUE(PurgeRecycleBin());
    EXPECT_EQ(ActionStatements, QStringList{QStringLiteral("PURGE RECYCLEBIN")});
}

TEST_F(ObjectActions, SharedPoolAndRefreshGroups)
{
    const QString me = owner();
    // a non-DBA may not call the package: false, and nothing shown or logged
    const bool kept = KeepInSharedPool(me + QStringLiteral(".ACT_NONE"), QString());
    EXPECT_TRUE(messages.shown.isEmpty());
    if (kept)
        EXPECT_EQ(newestEvent().value(2), QStringLiteral("DBMS_SHARED_POOL.KEEP"));
    else
        EXPECT_TRUE(EventLogLines.isEmpty());

    reset();
    EXPECT_FALSE(DestroyRefreshGroup(me, QStringLiteral("ACT_NO_GROUP")));
    // This action sends a PL/SQL block of several lines, so its parts are checked and not one
    // whole statement.
    EXPECT_EQ(ActionStatements.first(), QStringLiteral("/* Zelvar */ BEGIN"));
    // The group name travels as the bind variable :NAME and not inside the text, so it needs no
    // quoting.
    EXPECT_TRUE(ActionStatements.join(u'\n').contains(QStringLiteral("SYS.DBMS_REFRESH.DESTROY(:NAME)")));
    expectBoxAndEvent(QStringLiteral("ﾘﾌﾚｯｼｭ･ｸﾞﾙｰﾌﾟ削除(DESTROY REFRESH GROUP)"));
}
