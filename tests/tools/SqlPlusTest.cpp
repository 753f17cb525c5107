#include "tools/SqlPlusFormat.h"

#include "ClientToolRun.h"
#include "oci/PackFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zelvar::test::runClientTool;

namespace {

QByteArray utf8(const char* text)
{
    return QByteArray(text);
}

} // namespace

TEST(SqlPlusFormat, FormatsNumbersByModelAndWidth)
{
    using zelvar::tools::fitNumber;
    using zelvar::tools::formatNumberModel;
    struct Case {
        const char* number;
        const char* model;
        const char* text;
    };
    const Case models[] = {
        {"1234.5", "999,990.99", "   1,234.50"},
        {"0.5", "99.99", "   .50"},
        {"0.5", "90.99", "  0.50"},
        {"-12", "999", " -12"},
        {"12345", "999", "####"},
        {"7", "0009", " 0007"},
        {"-3.14159", "S9.99", "-3.14"},
        {"42", "$999", "  $42"},
        {"0", "999", "   0"},
    };
    for (const Case& c : models)
        EXPECT_EQ(formatNumberModel(QString::fromUtf8(c.number), QString::fromUtf8(c.model)),
                  QString::fromUtf8(c.text))
            << c.number << " " << c.model;
    EXPECT_EQ(fitNumber(QStringLiteral("123"), 10), QStringLiteral("123"));
    EXPECT_EQ(fitNumber(QStringLiteral("3.14159265358979"), 10), QStringLiteral("3.14159265"));
    EXPECT_EQ(fitNumber(QStringLiteral("12345678901234"), 10), QStringLiteral("1.2346E+13"));
}

TEST(SqlPlusFormat, LaysOutHeadingsWrapsValuesAndLines)
{
    using namespace zelvar::oci;
    ColumnDescription id;
    id.name = QStringLiteral("ID");
    id.oracleType = otNumber;
    ColumnDescription name;
    name.name = QStringLiteral("NAME");
    name.oracleType = otVarchar2;
    name.dataSize = 6;
    ColumnDescription flag;
    flag.name = QStringLiteral("DUMMY");
    flag.oracleType = otChar;
    flag.dataSize = 1;
    zelvar::tools::LayoutOptions options;
    const zelvar::tools::QueryLayout layout({id, name, flag}, {}, options);
    EXPECT_EQ(layout.headingLines(),
              QStringList({QStringLiteral("        ID NAME   D"), QStringLiteral("---------- ------ -")}));
    // A value wider than its column goes on in the next line; Japanese text takes two columns a character.
    EXPECT_EQ(
        layout.rowLines({QStringLiteral("7"), QStringLiteral("東京都港区"), QString()}, {false, false, true}),
        QStringList({QStringLiteral("         7 東京都  "), QStringLiteral("           港区    ")}));

    options.lineSize = 11;
    const zelvar::tools::QueryLayout narrow(
        {id, name}, {{QStringLiteral("ID"), {QStringLiteral("99.9"), {}, false}}}, options);
    EXPECT_EQ(narrow.headingLines(), QStringList({QStringLiteral("   ID"), QStringLiteral("-----"),
                                                  QStringLiteral("NAME  "), QStringLiteral("------")}));
}

TEST(SqlPlusFormat, PointsAtTheErrorInItsLine)
{
    EXPECT_EQ(zelvar::tools::errorPlaceLines(QStringLiteral("SELECT *\nFROM nothing"), 14),
              QStringList({QStringLiteral("FROM nothing"), QStringLiteral("     *"),
                           QStringLiteral("ERROR at line 2:")}));
}

class SqlPlusTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_SERVER();
        ASSERT_TRUE(work.isValid());
    }
    QTemporaryDir work;
};

// The script of the program's "SQL*Plusで実行": DDL, DML, a query under headings, a block
// writing with DBMS_OUTPUT, a spool file, and an error that ends the run.
TEST_F(SqlPlusTool, RunsAScriptAsTheToolWrites)
{
    zelvar::test::writeFileOrFail(work.filePath(QStringLiteral("run.sql")), utf8(R"(SET SERVEROUTPUT ON
SET TRIMSPOOL ON
SPOOL result
CREATE TABLE T98A (ID NUMBER(5), NAME VARCHAR2(10), BORN DATE);
INSERT INTO T98A VALUES (1, 'Alice', NULL);
INSERT INTO T98A VALUES (2, '花子', NULL);
UPDATE T98A SET BORN = NULL;
COLUMN NAME FORMAT A8 HEADING 'Who'
SELECT ID, NAME FROM T98A ORDER BY ID;
BEGIN
  DBMS_OUTPUT.PUT_LINE('count=' || 2);
END;
/
SPOOL OFF
WHENEVER SQLERROR EXIT SQL.SQLCODE
SELECT *
  FROM NO_SUCH_T98;
PROMPT not reached
)"));
    const auto run = runClientTool(
        QStringLiteral("sqlplus"),
        {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar"), QStringLiteral("@run.sql")}, {}, work.path());
    const QString body = QStringLiteral(R"(
Table created.


1 row created.


1 row created.


2 rows updated.


        ID Who
---------- --------
         1 Alice
         2 花子

count=2

PL/SQL procedure successfully completed.

)");
    EXPECT_EQ(run.output, body + QStringLiteral(R"(  FROM NO_SUCH_T98
       *
ERROR at line 2:
ORA-00942: table or view does not exist

)"));
    EXPECT_EQ(run.exitCode, 942 & 0xFF);
    EXPECT_EQ(zelvar::test::readTextFile(work.filePath(QStringLiteral("result.lst"))), body);
}

// Commands read from standard input after the banner, with prompts, substitution
// variables, settings, DESCRIBE and an exit code of its own.
TEST_F(SqlPlusTool, ReadsCommandsFromItsInput)
{
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("/nolog")}, utf8(R"(CONNECT zelvar/zelvar
SHOW USER
DEFINE tab = DUAL
SET FEEDBACK ON
SELECT DUMMY FROM &tab;
SET VERIFY OFF HEADING OFF FEEDBACK OFF
SELECT 'x' || '&&word' AS W FROM DUAL;
hello
PROMPT &word
DESC NO_SUCH_T98
EXIT 3
)"));
    EXPECT_EQ(run.exitCode, 3);
    const qsizetype start = run.output.indexOf(QStringLiteral("SQL> Connected."));
    ASSERT_GE(start, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.left(start).contains(QStringLiteral("SQL*Plus: Release")))
        << run.output.toStdString();
    const QString rest = run.output.mid(start);
    const QString expected = QStringLiteral(R"(SQL> Connected.
SQL> USER is "ZELVAR"
SQL> SQL> SQL> old   1: SELECT DUMMY FROM &tab
new   1: SELECT DUMMY FROM DUAL

D
-
X

1 row selected.

SQL> SQL> Enter value for word: 
xhello

SQL> hello
SQL> ERROR:
ORA-04043: object NO_SUCH_T98 does not exist

SQL> Disconnected from )");
    EXPECT_TRUE(rest.startsWith(expected)) << rest.toStdString();
}

// A line that starts a SQL statement is no command: its substitution variable is asked for
// once, and a "-" at its end is the statement's own minus, not a joined line.
TEST_F(SqlPlusTool, StatementLinesAreNotReadAsCommands)
{
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                      utf8("SET HEADING OFF FEEDBACK OFF VERIFY OFF\nSELECT 5 -\n3 AS N FROM DUAL;\n"
                           "SELECT '&v' AS V FROM DUAL;\nabc\nEXIT\n"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QStringLiteral("\n         2\n\nEnter value for v: \nabc\n\n"))
        << run.output.toStdString();
}

// A script is read a block at a time: lines ended by CR LF, a line longer than a block, one
// across the end of the first, a nested script and a last line without a line end.
TEST_F(SqlPlusTool, ReadsScriptLinesAcrossItsBlocks)
{
    const QByteArray longLine(70000, 'x'), crossing(60000, 'y');
    zelvar::test::writeFileOrFail(work.filePath(QStringLiteral("outer.sql")),
                                  "PROMPT first\r\nPROMPT " + longLine + "\r\nPROMPT " + crossing +
                                      "\r\n\r\n@@inner\r\nPROMPT last");
    zelvar::test::writeFileOrFail(work.filePath(QStringLiteral("inner.sql")), utf8("PROMPT 内側\r\n"));
    const auto run = runClientTool(
        QStringLiteral("sqlplus"),
        {QStringLiteral("-S"), QStringLiteral("/nolog"), QStringLiteral("@outer.sql")}, {}, work.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QStringLiteral("first\n") + QString::fromLatin1(longLine) + u'\n' +
                              QString::fromLatin1(crossing) + QStringLiteral("\n内側\nlast\n"));
}

TEST_F(SqlPlusTool, ReportsBadLogonsScriptsAndStatements)
{
    auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/wrong")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.output.startsWith(QStringLiteral("ERROR:\nORA-01017"))) << run.output.toStdString();

    run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("/nolog")},
                      utf8("@missing_t98\nSELECT 1 FROM DUAL;\nSET NOSUCH ON\nEXIT FAILURE\n"), work.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.output, QStringLiteral("SP2-0310: unable to open file \"missing_t98\"\n"
                                         "SP2-0640: Not connected\n"
                                         "SP2-0158: unknown SET option \"NOSUCH\"\n"));
}

// A block with several compile errors shows each as an ORA-06550 line with its PLS- line, and
// none of the block runs.
TEST_F(SqlPlusTool, ShowsEveryCompileErrorOfABlock)
{
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                      utf8(R"(SET SERVEROUTPUT ON
BEGIN
  DBMS_OUTPUT.PUT_LINE('ran');
  IF 1 = 1
    NULL;
  END IF;
  DBMS_OUTPUT.PUT_LINE('x')
END;
/
EXIT
)"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QStringLiteral(R"(    NULL;
    *
ERROR at line 4:
ORA-06550: line 4, column 5:
PLS-00103: Encountered the symbol "NULL" when expecting one of the following: * & - + / at mod remainder rem then <an exponent (**)> and or || multiset
ORA-06550: line 7, column 1:
PLS-00103: Encountered the symbol "END" when expecting one of the following: := . ( @ % ;

)"));
}

// The tool ends at once after its logoff: its output to a file (written in blocks) and its
// spool file are complete, EXIT gives its status and its COMMIT or ROLLBACK holds, and the
// database's log no longer stands beside its file (its last connection closed it).
TEST_F(SqlPlusTool, EndsWithItsFilesWrittenAndTheDatabaseClosed)
{
    struct Case {
        const char* table;
        const char* exit; // the script's last line; none: the end of the script
        int status;
        const char* rows;
    };
    for (const Case& c : {Case{"T98E1", "EXIT 5", 5, "2"}, Case{"T98E2", "EXIT ROLLBACK", 0, "0"},
                          Case{"T98E3", nullptr, 0, "2"}}) {
        SCOPED_TRACE(c.table);
        const QString table = QString::fromLatin1(c.table);
        QByteArray script = "SET FEEDBACK OFF\nSPOOL " + table.toLatin1() + "\nCREATE TABLE " +
                            table.toLatin1() + " (N NUMBER);\n";
        for (int n = 1; n <= 2; ++n)
            script += "INSERT INTO " + table.toLatin1() + " VALUES (" + QByteArray::number(n) + ");\n";
        for (int n = 0; n < 3000; ++n) // more than the output's blocks hold
            script += "PROMPT line " + QByteArray::number(n) + "\n";
        script += "PROMPT end of " + table.toLatin1() + "\n";
        if (c.exit) script += QByteArray(c.exit) + "\n";
        zelvar::test::writeFileOrFail(work.filePath(table + QStringLiteral(".sql")), script);

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELVAR_SERVER_DATA"), zelvar::test::clientToolDataFolder());
        env.insert(QStringLiteral("NLS_LANG"), QStringLiteral("AMERICAN_AMERICA.AL32UTF8"));
        env.remove(QStringLiteral("ORACLE_HOME"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(work.path());
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(work.filePath(table + QStringLiteral(".out")));
        process.start(zelvar::test::clientToolPath(QStringLiteral("sqlplus")),
                      {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar"), u'@' + table});
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status);

        const QString tail = QStringLiteral("line 2999\nend of %1\n").arg(table);
        const QString output = zelvar::test::readTextFile(work.filePath(table + QStringLiteral(".out")));
        EXPECT_TRUE(output.endsWith(tail)) << output.right(200).toStdString();
        EXPECT_EQ(output.count(QStringLiteral("line ")), 3000);
        const QString spool = zelvar::test::readTextFile(work.filePath(table + QStringLiteral(".lst")));
        EXPECT_TRUE(spool.endsWith(tail)) << spool.right(200).toStdString();
        EXPECT_FALSE(QFile::exists(zelvar::test::clientToolDataFolder() + QStringLiteral("/LOCAL.zdb-wal")));

        const auto count = runClientTool(
            QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
            "SET HEADING OFF FEEDBACK OFF\nSELECT COUNT(*) FROM " + table.toLatin1() + ";\nEXIT\n");
        EXPECT_EQ(count.output.trimmed(), QString::fromLatin1(c.rows)) << count.output.toStdString();
    }
}

// A line that begins with a command word of the tool is a command of its own: one this tool
// does not carry out is refused on that line alone, and the statement after it runs.
TEST_F(SqlPlusTool, RefusesUnsupportedCommandsAloneAndRunsTheNextStatement)
{
    const char* const commands[] = {"ACCEPT v PROMPT 'x'",
                                    "A text",
                                    "APPEND text",
                                    "BREAK ON ID",
                                    "BTITLE 'b'",
                                    "C /a/b/",
                                    "CHANGE /a/b/",
                                    "COMPUTE SUM OF ID ON ID",
                                    "COPY FROM x",
                                    "DEL 1",
                                    "EDIT",
                                    "ED x.sql",
                                    "HELP INDEX",
                                    "HOST ls",
                                    "HO ls",
                                    "!ls",
                                    "$dir",
                                    "INPUT x",
                                    "I x",
                                    "LIST",
                                    "L",
                                    "L 1",
                                    "PASSWORD",
                                    "PAUSE wait",
                                    "RUN",
                                    "R",
                                    "REPHEADER 'h'",
                                    "REPFOOTER 'f'",
                                    "STORE SET x",
                                    "TIMING START t",
                                    "TTITLE 'a b c'",
                                    "TTI OFF",
                                    "SHUTDOWN",
                                    "STARTUP"};
    QByteArray script = "SET FEEDBACK OFF\nCREATE TABLE T98U (N NUMBER);\n";
    int n = 0;
    for (const char* c : commands)
        script += QByteArray(c) + "\nINSERT INTO T98U VALUES (" + QByteArray::number(++n) + ");\n";
    script += "SET HEADING OFF\nSELECT COUNT(*) || ' ' || SUM(N) FROM T98U;\nEXIT\n";
    zelvar::test::writeFileOrFail(work.filePath(QStringLiteral("u.sql")), script);
    const auto run = runClientTool(
        QStringLiteral("sqlplus"),
        {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar"), QStringLiteral("@u.sql")}, {}, work.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.count(QStringLiteral("SP2-0734: unknown command beginning")), n)
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(
        QStringLiteral("SP2-0734: unknown command beginning \"ACCEPT v P...\" - rest of line ignored.\n")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(
        QStringLiteral("SP2-0734: unknown command beginning \"L\" - rest of line ignored.\n")));
    EXPECT_TRUE(run.output.contains(QStringLiteral("\n%1 %2\n").arg(n).arg(n * (n + 1) / 2)))
        << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("ORA-"))) << run.output.toStdString();
}

// VARIABLE declares bind variables that the following statements read and blocks set; PRINT
// shows them under their names; a statement naming one that is not declared is not sent.
TEST_F(SqlPlusTool, BindVariablesCarryValuesBetweenStatementsAndBlocks)
{
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                      utf8(R"(SET FEEDBACK OFF
CREATE TABLE T98V (ID NUMBER, NAME VARCHAR2(20));
VARIABLE x NUMBER
INSERT INTO T98V VALUES (1, 'a');
VARIABLE name VARCHAR2(12)
PRINT x
BEGIN
  :x := 41.5;
  :name := 'it''s 花子';
END;
/
EXECUTE :x := :x * 2
INSERT INTO T98V VALUES (:x, :name);
PRINT x name
SELECT ID, NAME FROM T98V WHERE ID = :X ORDER BY ID;
VARIABLE
PRINT nope
SELECT :nope FROM DUAL;
VARIABLE y BLOB
VARIABLE z VARCHAR2
SELECT COUNT(*) AS N FROM T98V;
EXIT
)"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, QStringLiteral(R"(
         X
----------



         X
----------
        83


NAME
------------
it's 花子


        ID NAME
---------- --------------------
        83 it's 花子

variable   X
datatype   NUMBER

variable   NAME
datatype   VARCHAR2(12)
SP2-0552: Bind variable "NOPE" not declared.
SP2-0552: Bind variable "NOPE" not declared.
Usage: VAR[IABLE] [ <variable> [ NUMBER | CHAR | CHAR (n [CHAR|BYTE]) |
                    VARCHAR2 (n [CHAR|BYTE]) | NCHAR | NCHAR (n) |
                    NVARCHAR2 (n) | CLOB | NCLOB | BINARY_FLOAT |
                    BINARY_DOUBLE ] ]
Usage: VAR[IABLE] [ <variable> [ NUMBER | CHAR | CHAR (n [CHAR|BYTE]) |
                    VARCHAR2 (n [CHAR|BYTE]) | NCHAR | NCHAR (n) |
                    NVARCHAR2 (n) | CLOB | NCLOB | BINARY_FLOAT |
                    BINARY_DOUBLE ] ]

         N
----------
         2

)")) << run.output.toStdString();
}

// A literal or a comment holding BEGIN, DECLARE or "}" starts no block that takes in the rest
// of the script.
TEST_F(SqlPlusTool, KeywordsInLiteralsAndCommentsStartNoBlock)
{
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                      utf8("SET FEEDBACK OFF HEADING OFF\nCREATE TABLE T98K (S VARCHAR2(10));\n"
                           "INSERT INTO T98K VALUES ('begin');\nINSERT INTO T98K VALUES ('}');\n"
                           "INSERT INTO T98K VALUES ('x');\nCOMMIT;\n"
                           "SELECT COUNT(*) FROM T98K;\nEXIT\n"));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output.trimmed(), QStringLiteral("3")) << run.output.toStdString();
}

// WHENEVER OSERROR EXIT ends the run when a file cannot be opened or written.
TEST_F(SqlPlusTool, WheneverOsErrorExitEndsTheRun)
{
    const auto run = runClientTool(
        QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("/nolog")},
        utf8("WHENEVER OSERROR EXIT 9\nSPOOL no_such_dir_t98/out.lst\nPROMPT not reached\n"), work.path());
    EXPECT_EQ(run.exitCode, 9);
    EXPECT_EQ(run.output, QStringLiteral("SP2-0606: Cannot create SPOOL file \"no_such_dir_t98/out.lst\"\n"));
}

// EXIT's words and their statuses, WHENEVER SQLERROR EXIT and a CONTINUE that cancels it.
TEST_F(SqlPlusTool, ExitGivesTheStatusItsWordsName)
{
    struct Case {
        const char* script;
        int status;
    };
    const Case cases[] = {
        {"EXIT SUCCESS", 0},
        {"EXIT FAILURE", 1},
        {"EXIT WARNING", 2},
        {"EXIT 7", 7},
        {"EXIT 300", 300 & 0xFF},
        {"SELECT * FROM NO_SUCH_T98X;\nEXIT SQL.SQLCODE", 942 & 0xFF},
        {"WHENEVER SQLERROR EXIT 3\nSELECT * FROM NO_SUCH_T98X;\nEXIT 5", 3},
        {"WHENEVER SQLERROR EXIT 3\nWHENEVER SQLERROR CONTINUE\nSELECT * FROM NO_SUCH_T98X;\nEXIT 5", 5},
        {"WHENEVER SQLERROR EXIT SQL.SQLCODE\nSELECT * FROM NO_SUCH_T98X;\nEXIT 5", 942 & 0xFF},
        {"WHENEVER SQLERROR EXIT FAILURE\nSELECT 1 FROM DUAL;\nEXIT", 0},
    };
    for (const Case& c : cases) {
        const auto run =
            runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                          QByteArray(c.script) + "\n");
        EXPECT_EQ(run.exitCode, c.status) << c.script << "\n" << run.output.toStdString();
    }
}

// GET lists the file's lines numbered, the last one marked with "*".
TEST_F(SqlPlusTool, GetListsTheLinesItRead)
{
    zelvar::test::writeFileOrFail(work.filePath(QStringLiteral("g.sql")), "PROMPT a\nPROMPT b\n/\n");
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("/nolog")},
                      "GET g\nEXIT\n", work.path());
    EXPECT_EQ(run.output, QStringLiteral("  1  PROMPT a\n  2* PROMPT b\n")) << run.output.toStdString();
}

// DESCRIBE of a synonym shows what it stands for; of a procedure, function or package the
// subprograms with their arguments.
TEST_F(SqlPlusTool, DescribesSynonymsProceduresAndPackages)
{
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                      "DESC employees\nDESC raise_salary\nDESC order_pkg\nEXIT\n");
    EXPECT_FALSE(run.output.contains(QStringLiteral("ORA-04043"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("\n EMPNO                          NOT NULL NUMBER(4)\n")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral(R"(PROCEDURE RAISE_SALARY
 Argument Name                  Type                    In/Out Default?
 ------------------------------ ----------------------- ------ --------
 P_EMPNO                        NUMBER                  IN
 P_PERCENT                      NUMBER                  IN
)"))) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral(R"(FUNCTION ORDER_TOTAL RETURNS NUMBER
 Argument Name                  Type                    In/Out Default?
 ------------------------------ ----------------------- ------ --------
 P_ORDER_ID                     NUMBER                  IN
PROCEDURE SHIP
)"))) << run.output.toStdString();
}
