// The CREATE TABLE script of a table against hand-written expected scripts, the index
// and grant statements it appends, and scripts that run back to the same table.
#include "ReadersFixture.h"
#include "ScriptPrint.h"

#include "core/IndexDdl.h"
#include "core/ObjectDefinitions.h"
#include "core/ScriptSplitter.h"
#include "core/SettingsOutput.h"
#include "core/StatementExec.h"
#include "core/TableDdl.h"

#include <QRegularExpression>
#include <QFile>

using namespace zelvar::test;

namespace {

// Loads an expected script as lines. An unreadable file gives a one-line marker instead of an
// empty list, so the comparison fails with a message that names the cause.
QStringList expectedScript(const char* name)
{
    QFile f(QStringLiteral(ZELVAR_TEST_DATA_DIR "/ddl/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<missing expected script>")};
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // A final newline leaves one empty string after the split ("a\n" gives "a" and ""). Only that
    // one is dropped; further blank lines at the end count as content.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

// Runs each test from the same settings. The Opt variables are globals that shape the generated
// script, so they are saved before the first change and put back afterwards; otherwise a test that
// alters them would affect later suites in the same process.
class TableDdlServer : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        // TearDown restores these by index, so the order here and there must stay the same.
        saved_ = {OptPict, OptExtent, OptAddDefOff, OptAddCommit};
        savedSchema_ = OptOutputSchema;
        savedNaming_ = OptUsesNamingRule;
        OptPict = OptExtent = true;
        OptAddDefOff = OptAddCommit = false;
        OptOutputSchema = 1;
        OptUsesNamingRule = true;
    }
    void TearDown() override
    {
        OptPict = saved_[0];
        OptExtent = saved_[1];
        OptAddDefOff = saved_[2];
        OptAddCommit = saved_[3];
        OptOutputSchema = savedSchema_;
        OptUsesNamingRule = savedNaming_;
        ReadersFixture::TearDown();
    }
    // Builds a parent and a child table that together cover primary, unique, foreign and check
    // constraints, defaults, a mixed-case column and comments with quotes. The child is listed
    // first because Oracle will not simply drop a table that a foreign key still references;
    // creation runs the other way round.
    void makeChild()
    {
        remake(
            {QStringLiteral("T_DDL_CHILD"), QStringLiteral("T_DDL_PARENT")},
            {QStringLiteral("CREATE TABLE T_DDL_PARENT (ID NUMBER(4) CONSTRAINT PK_DDL_PARENT PRIMARY KEY)"),
             QStringLiteral(
                 "CREATE TABLE T_DDL_CHILD (ID NUMBER(6) NOT NULL, \"Name\" VARCHAR2(20) DEFAULT 'x', "
                 "AMOUNT NUMBER(8,2), PARENT_ID NUMBER(4), CREATED DATE DEFAULT SYSDATE, "
                 "CONSTRAINT PK_DDL_CHILD PRIMARY KEY (ID), "
                 "CONSTRAINT UQ_DDL_CHILD UNIQUE (\"Name\"), "
                 "CONSTRAINT FK_DDL_PARENT FOREIGN KEY (PARENT_ID) REFERENCES T_DDL_PARENT(ID), "
                 "CONSTRAINT CK_DDL_AMOUNT CHECK (AMOUNT >= 0))"),
             QStringLiteral("COMMENT ON TABLE T_DDL_CHILD IS 'O''Neil の明細'"),
             QStringLiteral("COMMENT ON COLUMN T_DDL_CHILD.ID IS '番号'"),
             QStringLiteral("COMMENT ON COLUMN T_DDL_CHILD.\"Name\" IS 'it''s'")});
    }
    // Starts from an empty list on each call, so the result holds this table's script alone. By
    // default rows, indexes and grants are left out.
    QStringList tableScript(const QString& table, bool rows = false, bool indexes = false,
                            bool grants = false)
    {
        QStringList script;
        GetTableDdl(owner(), table, rows, indexes, grants, script);
        return script;
    }

private:
    std::array<bool, 4> saved_{};
    int savedSchema_ = 0;
    bool savedNaming_ = false;
};

TEST_F(TableDdlServer, AttributeChoicesShapeTheScript)
{
    makeChild();
    struct Case {
        bool pict, extent;
        const char* expected;
    };
    // The tables are built once and only the two globals change between passes, so a difference
    // between the scripts comes from the settings.
    for (const Case& c : {Case{true, true, "table_full.sql"}, Case{false, false, "table_bare.sql"},
                          Case{true, false, "table_pict_only.sql"}}) {
        OptPict = c.pict;
        OptExtent = c.extent;
        EXPECT_EQ(tableScript(QStringLiteral("T_DDL_CHILD")), expectedScript(c.expected)) << c.expected;
    }
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(u'\n').toStdString();
}

TEST_F(TableDdlServer, TemporaryTableHasNoStorage)
{
    remake({QStringLiteral("T_DDL_WORK")},
           {QStringLiteral("CREATE GLOBAL TEMPORARY TABLE T_DDL_WORK (K NUMBER, V VARCHAR2(10)) "
                           "ON COMMIT DELETE ROWS")});
    OptOutputSchema = 0;
    EXPECT_LINES(tableScript(QStringLiteral("T_DDL_WORK")), expectedScript("table_temporary.sql"));
    // The call takes no table name, so it has to follow directly on the script of the table it is
    // asked about.
    EXPECT_TRUE(TableHasNoTablespace());
}

TEST_F(TableDdlServer, NamesFollowSchemaAndNamingSettings)
{
    remake({QStringLiteral("\"t_lower\"")},
           {QStringLiteral("CREATE TABLE \"t_lower\" (\"Emp_No\" NUMBER, DEPT NUMBER)")});
    OptPict = OptExtent = false;
    struct Case {
        int schema;
        bool naming;
        QStringList expected;
    };
    const QString o = owner();
    // Schema setting 0 puts the owner before the table name, 1 and 2 leave it out. The naming flag
    // decides whether the mixed-case column keeps its quotes, and the column width follows:
    // "Emp_No" is 8 wide with quotes, so DEPT gets six blanks, and 6 without, so DEPT gets four.
    // The table name stays quoted in all three cases.
    for (const Case& c :
         {Case{0,
               true,
               {"CREATE TABLE " + o + ".\"t_lower\"", "(", "    \"Emp_No\"  NUMBER,", "    DEPT      NUMBER",
                ")", "/"}},
          Case{
              1,
              true,
              {"CREATE TABLE \"t_lower\"", "(", "    \"Emp_No\"  NUMBER,", "    DEPT      NUMBER", ")", "/"}},
          Case{2,
               false,
               {"CREATE TABLE \"t_lower\"", "(", "    Emp_No  NUMBER,", "    DEPT    NUMBER", ")", "/"}}}) {
        OptOutputSchema = c.schema;
        OptUsesNamingRule = c.naming;
        EXPECT_EQ(tableScript(QStringLiteral("t_lower")), c.expected) << c.schema;
    }
    remake({QStringLiteral("\"t_lower\"")}, {});
}

TEST_F(TableDdlServer, ScriptRunsBackToTheSameTable)
{
    makeChild();
    for (bool pict : {true, false}) {
        OptPict = OptExtent = pict;
        const QStringList first = tableScript(QStringLiteral("T_DDL_CHILD"));
        // Only the child is dropped: the parent must survive, or the foreign key in the script
        // could not be created. PURGE keeps the dropped table out of the recycle bin.
        sql(QStringLiteral("DROP TABLE T_DDL_CHILD PURGE"));
        TScriptStatementList statements;
        ASSERT_TRUE(ExecuteScript(first, QStringLiteral("DDL"), 2, statements))
            << EventLogLines.join(u'\n').toStdString();
        // Reading the rebuilt table must give the same text line for line. The second pass then
        // starts from the table that the first pass's script created.
        EXPECT_EQ(tableScript(QStringLiteral("T_DDL_CHILD")), first);
    }
}

TEST_F(TableDdlServer, GivenAttributesRunBackUnchanged)
{
    // The values differ from the usual ones, such as PCTFREE 20 against 10. An attribute missing
    // from the script would come back as its default after the rebuild and change the second
    // script.
    remake({QStringLiteral("T_DDL_ATTR"), QStringLiteral("T_DDL_KEEP")},
           {QStringLiteral(
                "CREATE TABLE T_DDL_ATTR (ID NUMBER CONSTRAINT PK_DDL_ATTR PRIMARY KEY USING INDEX "
                "PCTFREE 5 INITRANS 4 TABLESPACE SYSAUX STORAGE(INITIAL 128K NEXT 256K) NOLOGGING, "
                "NAME VARCHAR2(10)) PCTFREE 20 PCTUSED 50 INITRANS 3 MAXTRANS 100 TABLESPACE SYSAUX "
                "STORAGE(INITIAL 256K NEXT 512K MINEXTENTS 2 MAXEXTENTS 500 PCTINCREASE 10 FREELISTS 2 "
                "FREELIST GROUPS 2 BUFFER_POOL KEEP) CACHE NOLOGGING"),
            QStringLiteral("CREATE INDEX IX_DDL_ATTR ON T_DDL_ATTR (NAME) PCTFREE 30 INITRANS 5 TABLESPACE "
                           "SYSAUX STORAGE (INITIAL 32K NEXT 64K BUFFER_POOL RECYCLE) NOLOGGING"),
            QStringLiteral(
                "CREATE GLOBAL TEMPORARY TABLE T_DDL_KEEP (K NUMBER) ON COMMIT PRESERVE ROWS CACHE")});
    // The indexes are asked for as well, because IX_DDL_ATTR is written as a statement of its own,
    // outside CREATE TABLE.
    const QStringList first = tableScript(QStringLiteral("T_DDL_ATTR"), false, true);
    const QString text = first.join(u'\n');
    // The line breaks inside the fragments pin whole lines and their order. Fragments without
    // them, such as the index's STORAGE text ending in a blank, leave the rest of the line open.
    for (const char* given :
         {"\nPCTFREE 20\nPCTUSED 50\nINITRANS 3\nMAXTRANS 100\nTABLESPACE SYSAUX\n",
          "\nSTORAGE(INITIAL 256K NEXT 512K MINEXTENTS 2 MAXEXTENTS 500 PCTINCREASE 10 FREELISTS 2 FREELIST "
          "GROUPS 2 BUFFER_POOL KEEP)\nCACHE\nNOLOGGING\n",
          "PRIMARY KEY (ID) USING INDEX\n        PCTFREE 5\n        INITRANS 4\n",
          "        STORAGE(INITIAL 128K NEXT 256K ", "PCTFREE 30", "INITRANS 5", "BUFFER_POOL RECYCLE"})
        EXPECT_TRUE(text.contains(QLatin1String(given))) << given << "\n" << text.toStdString();
    const QStringList temporary = tableScript(QStringLiteral("T_DDL_KEEP"));
    EXPECT_TRUE(temporary.contains(QStringLiteral("ON COMMIT PRESERVE ROWS")))
        << temporary.join(u'\n').toStdString();
    // dropped and run back: the same scripts
    for (const auto& [table, script] : {std::pair{QStringLiteral("T_DDL_ATTR"), first},
                                        std::pair{QStringLiteral("T_DDL_KEEP"), temporary}}) {
        // Dropping the table also drops its indexes, so the CREATE INDEX in the script can run
        // again under the same name.
        sql(QStringLiteral("DROP TABLE %1 PURGE").arg(table));
        TScriptStatementList statements;
        ASSERT_TRUE(ExecuteScript(script, QStringLiteral("DDL"), 2, statements))
            << EventLogLines.join(u'\n').toStdString();
        // The index flag must match the one used for the first script: true for T_DDL_ATTR, false
        // for T_DDL_KEEP. Otherwise the two texts would differ by the index statements.
        EXPECT_EQ(tableScript(table, false, table == QLatin1String("T_DDL_ATTR")), script);
    }
    remake({QStringLiteral("T_DDL_ATTR"), QStringLiteral("T_DDL_KEEP")}, {});
}

TEST_F(TableDdlServer, RowsIndexesAndGrantsFollowTheTable)
{
    // The table ends up with three indexes: the key's, a plain one and a unique one. Of these only
    // the plain one may show up as a separate statement.
    remake({QStringLiteral("T_DDL_ROWS")},
           {QStringLiteral(
                "CREATE TABLE T_DDL_ROWS (ID NUMBER CONSTRAINT PK_DDL_ROWS PRIMARY KEY, NAME VARCHAR2(10))"),
            QStringLiteral("CREATE INDEX \"IX_DDL_ROWS\" ON \"T_DDL_ROWS\"(NAME)"),
            QStringLiteral("CREATE UNIQUE INDEX UX_DDL_ROWS ON T_DDL_ROWS(NAME, ID)"),
            QStringLiteral("INSERT INTO T_DDL_ROWS VALUES (1, 'a')"),
            QStringLiteral("GRANT SELECT ON T_DDL_ROWS TO PUBLIC")});
    OptPict = OptExtent = false;
    OptAddDefOff = OptAddCommit = true;
    const QStringList script = tableScript(QStringLiteral("T_DDL_ROWS"), true, true, true);
    // Cuts off the CREATE TABLE part and compares what follows, where order matters: DEFINE is
    // switched off before the first INSERT, COMMIT closes the rows, and then come the index and
    // the grant.
    const QStringList tail = script.mid(script.indexOf(QStringLiteral("SET DEFINE OFF")));
    EXPECT_LINES(tail, (QStringList{"SET DEFINE OFF", "", "INSERT INTO \"T_DDL_ROWS\" values(1,'a')", "/",
                                    "COMMIT", "/", "CREATE INDEX \"IX_DDL_ROWS\" ON \"T_DDL_ROWS\"(NAME)",
                                    "/", "GRANT SELECT ON " + owner() + ".T_DDL_ROWS TO PUBLIC", "/"}));
    // the key's index is written inside the table; the unique index is left out
    EXPECT_FALSE(script.join(u'\n').contains(QStringLiteral("UX_DDL_ROWS")));
}

TEST_F(TableDdlServer, FailedReadAppendsNothing)
{
    makeChild();
    QStringList script{QStringLiteral("kept")};
    GetTableDdl(owner(), QStringLiteral("T_DDL_CHILD"), false, false, false, script);
    // From here on the reads fail, because the session they use is gone.
    killOwnSession();
    // The successful call above has written to the list, so it is set back to the marker.
    script = QStringList{QStringLiteral("kept")};
    // All three extras are switched on, so a part written in spite of the failure, even a lone SET
    // DEFINE OFF, would show up beside the marker.
    GetTableDdl(owner(), QStringLiteral("T_DDL_CHILD"), true, true, true, script);
    EXPECT_EQ(script, QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(EventLogLines.isEmpty());
}

TEST_F(TableDdlServer, DoubleByteColumnNamesAreWidenedInBytesAndRunBack)
{
    remake(
        {QStringLiteral("T_DDL_JA")},
        {QStringLiteral("CREATE TABLE T_DDL_JA (\"社員名\" VARCHAR2(20), CODE NUMBER(4), \"部\" NUMBER)")});
    OptPict = OptExtent = false;
    // The slice skips the CREATE TABLE line and the bracket and takes the three columns. Each type
    // starts two blanks after the widest name: the single kanji in quotes is 4 bytes, so it gets 4
    // + 2 blanks, as does CODE.
    const QStringList script = tableScript(QStringLiteral("T_DDL_JA"));
    // "社員名" in quotes is 8 bytes: the others are widened to it.
    EXPECT_EQ(script.mid(2, 3), (QStringList{"    \"社員名\"  VARCHAR2(20),", "    CODE      NUMBER(4),",
                                             "    \"部\"      NUMBER"}));
    sql(QStringLiteral("DROP TABLE T_DDL_JA PURGE"));
    TScriptStatementList statements;
    ASSERT_TRUE(ExecuteScript(script, QStringLiteral("DDL"), 2, statements))
        << EventLogLines.join(u'\n').toStdString();
    EXPECT_EQ(tableScript(QStringLiteral("T_DDL_JA")), script);
    remake({QStringLiteral("T_DDL_JA")}, {});
}

TEST_F(TableDdlServer, AKeyIsWrittenOnceAndItsUsingIndexBlockAlwaysEndsWithAComma)
{
    // A composite key (one constraint item per column) whose index bears another name,
    // written last.
    remake({QStringLiteral("T_DDL_KEY")},
           {QStringLiteral("CREATE TABLE T_DDL_KEY (A NUMBER, B NUMBER)"),
            QStringLiteral("CREATE UNIQUE INDEX IX_DDL_KEY ON T_DDL_KEY (A, B)"),
            QStringLiteral("ALTER TABLE T_DDL_KEY ADD CONSTRAINT PK_DDL_KEY PRIMARY KEY (A, B)")});
    struct Case {
        bool pict, extent;
    };
    // Each pass after the first works on the table that the previous pass's script rebuilt, so an
    // error in one script can also show in the next pass.
    for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        OptPict = c.pict;
        OptExtent = c.extent;
        const QStringList script = tableScript(QStringLiteral("T_DDL_KEY"));
        const QString text = script.join(u'\n');
        // The key has two columns, A and B, and so two constraint items; writing one clause per
        // item would give a count of 2.
        EXPECT_EQ(text.count(QStringLiteral("CONSTRAINT PK_DDL_KEY")), 1) << text.toStdString();
        // Without the storage part no USING INDEX block follows. The constraint is then the last
        // entry and must stand directly before the closing bracket, with no comma.
        if (c.pict && !c.extent)
            EXPECT_TRUE(text.contains(QStringLiteral("    CONSTRAINT PK_DDL_KEY PRIMARY KEY (A, B)\n)")))
                << text.toStdString();
        // a cut USING INDEX is never left behind
        EXPECT_FALSE(QRegularExpression(QStringLiteral("USING INDE(?!X)")).match(text).hasMatch())
            << text.toStdString();
        sql(QStringLiteral("DROP TABLE T_DDL_KEY PURGE"));
        TScriptStatementList statements;
        // EXPECT rather than ASSERT, so the remaining cases and the final clean-up still run after
        // a failure.
        EXPECT_TRUE(ExecuteScript(script, QStringLiteral("DDL"), 2, statements))
            << EventLogLines.join(u'\n').toStdString();
    }
    remake({QStringLiteral("T_DDL_KEY")}, {});
}

TEST_F(TableDdlServer, AGrantableGrantKeepsItsGrantOption)
{
    remake({QStringLiteral("T_DDL_GRANT")},
           {QStringLiteral("CREATE TABLE T_DDL_GRANT (A NUMBER)"),
            QStringLiteral("GRANT SELECT ON T_DDL_GRANT TO SYSTEM WITH GRANT OPTION"),
            QStringLiteral("GRANT INSERT ON T_DDL_GRANT TO SYSTEM")});
    QStringList script;
    GetGrantScript(owner(), QStringLiteral("T_DDL_GRANT"), script);
    const QString on = QStringLiteral(" ON ") + owner() + QStringLiteral(".T_DDL_GRANT TO SYSTEM");
    // Counts lines, not occurrences: a line that ends in WITH GRANT OPTION contains "GRANT " twice
    // but counts once. The two privileges go to the same user yet stay separate, since only one
    // carries the option.
    EXPECT_EQ(script.filter(QStringLiteral("GRANT ")).size(), 2) << script.join(u'\n').toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("GRANT SELECT") + on + QStringLiteral(" WITH GRANT OPTION")))
        << script.join(u'\n').toStdString();
    // The list is searched for a whole line, so an INSERT grant that had wrongly gained the option
    // would not match.
    EXPECT_TRUE(script.contains(QStringLiteral("GRANT INSERT") + on)) << script.join(u'\n').toStdString();
    remake({QStringLiteral("T_DDL_GRANT")}, {});
}
