// The trace formatter over traces the server wrote for a session run by the SQL tool, and
// over small trace files of known figures.
#include "ClientToolRun.h"
#include "oci/PackFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using zelvar::test::readTextFile;
using zelvar::test::runClientTool;
using zelvar::test::writeFileOrFail;

namespace {

// One line of a statement's call table: count, cpu, elapsed, disk, query, current, rows.
struct CallLine {
    bool found = false;
    double count = -1, cpu = -1, elapsed = -1, disk = -1, query = -1, current = -1, rows = -1;
};

// The call line ("Parse", "Execute", "Fetch", "total") of the first statement listed after
// the text that starts with head.
CallLine callLine(const QString& report, const QString& head, const QString& call)
{
    CallLine line;
    const qsizetype text = report.indexOf(QLatin1Char('\n') + head);
    if (text < 0) return line;
    const qsizetype at = report.indexOf(QLatin1Char('\n') + call + QLatin1Char(' '), text);
    if (at < 0) return line;
    const QStringList parts = report.mid(at + 1, report.indexOf(QLatin1Char('\n'), at + 1) - at - 1)
                                  .split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 8) return line;
    line.found = true;
    double* fields[] = {&line.count, &line.cpu,     &line.elapsed, &line.disk,
                        &line.query, &line.current, &line.rows};
    for (int k = 0; k < 7; ++k)
        *fields[k] = parts[k + 1].toDouble();
    return line;
}

// The paragraph of the statement whose text starts with head, up to the next line of stars.
QString paragraph(const QString& report, const QString& head)
{
    const qsizetype text = report.indexOf(QLatin1Char('\n') + head);
    if (text < 0) return QString();
    return report.mid(text, report.indexOf(QStringLiteral("*****"), text) - text);
}

class TkprofTool : public ::testing::Test {
protected:
    // A session of the SQL tool traced by ALTER SESSION: a table, an insert of three rows,
    // the same query twice, and a block whose update is a recursive statement.
    static void SetUpTestSuite()
    {
        REQUIRE_SERVER();
        const auto run =
            runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                          QByteArray(R"(SET HEADING OFF FEEDBACK OFF
CREATE TABLE TK98_ROWS (N NUMBER, T VARCHAR2(10));
ALTER SESSION SET SQL_TRACE = TRUE;
INSERT INTO TK98_ROWS SELECT 1, 'a' FROM DUAL UNION ALL SELECT 2, 'b' FROM DUAL UNION ALL SELECT 3, 'c' FROM DUAL;
SELECT N FROM TK98_ROWS ORDER BY N;
SELECT N FROM TK98_ROWS ORDER BY N;
BEGIN UPDATE TK98_ROWS SET T = 'x' WHERE N = 1; END;
/
CREATE USER TK98_SECRET IDENTIFIED BY hush98;
ALTER SESSION SET SQL_TRACE = MAYBE;
ALTER SESSION SET SQL_TRACE = FALSE;
SELECT 'NOT TRACED' FROM DUAL;
EXIT
)"));
        output_ = new QString(run.output);
        // the session's file, in the server's trace folder of the tools' data folder
        trace_ = new QString;
        QDirIterator files(zelvar::test::clientToolDataFolder(), {QStringLiteral("*.trc")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            if (readTextFile(file).contains(QStringLiteral("TK98_ROWS"))) *trace_ = file;
        }
    }
    void SetUp() override
    {
        REQUIRE_SERVER();
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QFile::exists(*trace_)) << trace_->toStdString() << "\n" << output_->toStdString();
    }
    // Runs the formatter on the session's trace; the report's text.
    QString report(const QStringList& options, int* exitCode = nullptr)
    {
        const QString out = work.filePath(QStringLiteral("report.prf"));
        QFile::remove(out);
        const auto run = runClientTool(QStringLiteral("tkprof"), QStringList{*trace_, out} + options);
        if (exitCode) *exitCode = run.exitCode;
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        return readTextFile(out);
    }
    static QString* trace_;
    static QString* output_;
    QTemporaryDir work;
};

QString* TkprofTool::trace_ = nullptr;
QString* TkprofTool::output_ = nullptr;

const QString kInsert = QStringLiteral("INSERT INTO TK98_ROWS");
const QString kQuery = QStringLiteral("SELECT N FROM TK98_ROWS");
const QString kUpdate = QStringLiteral("UPDATE TK98_ROWS");

} // namespace

// The trace holds what the server measured: the statements' records with real times.
TEST_F(TkprofTool, TheServerWritesWhatItMeasured)
{
    const QString trace = readTextFile(*trace_);
    EXPECT_TRUE(trace.contains(QStringLiteral("*** SESSION ID:("))) << trace.toStdString();
    EXPECT_TRUE(trace.contains(QRegularExpression(QStringLiteral(
        "PARSING IN CURSOR #\\d+ len=\\d+ dep=0 uid=\\d+ oct=2 lid=\\d+ tim=\\d+ hv=\\d+ ad='[0-9a-f]+'\n"
        "INSERT INTO TK98_ROWS"))))
        << trace.toStdString();
    EXPECT_TRUE(trace.contains(QRegularExpression(QStringLiteral(
        "EXEC #\\d+:c=\\d+,e=\\d+,p=\\d+,cr=\\d+,cu=[1-9]\\d*,mis=[01],r=3,dep=0,og=1,tim=\\d+"))))
        << trace.toStdString();
    EXPECT_TRUE(
        trace.contains(QRegularExpression(QStringLiteral("dep=1 uid=\\d+ oct=6 [^\n]*\nUPDATE TK98_ROWS"))));
    EXPECT_FALSE(trace.contains(QStringLiteral("NOT TRACED")));
    // a refused statement is traced with its error, its password hidden
    EXPECT_TRUE(trace.contains(QStringLiteral("CREATE USER TK98_SECRET IDENTIFIED BY")));
    EXPECT_TRUE(trace.contains(QRegularExpression(QStringLiteral("\nERROR #\\d+:err=1031 tim="))))
        << trace.toStdString();
    EXPECT_FALSE(trace.contains(QStringLiteral("hush98")));
    EXPECT_TRUE(output_->contains(QStringLiteral("ORA-00096: invalid value MAYBE for parameter sql_trace")))
        << output_->toStdString();
    // elapsed and page figures are measured: some call took time and read pages
    qint64 elapsed = 0, gets = 0;
    const QRegularExpression call(
        QStringLiteral("(?m)^(?:PARSE|EXEC|FETCH) #\\d+:c=\\d+,e=(\\d+),p=\\d+,cr=(\\d+),cu=(\\d+)"));
    for (auto it = call.globalMatch(trace); it.hasNext();) {
        const auto m = it.next();
        elapsed += m.captured(1).toLongLong();
        gets += m.captured(2).toLongLong() + m.captured(3).toLongLong();
    }
    EXPECT_GT(elapsed, 0);
    EXPECT_GT(gets, 0);
}

TEST_F(TkprofTool, ReportsCountsRowsAndTotals)
{
    const QString text = report({});
    ASSERT_TRUE(text.contains(QStringLiteral("TKPROF: Release"))) << text.toStdString();
    const CallLine insert = callLine(text, kInsert, QStringLiteral("Execute"));
    ASSERT_TRUE(insert.found) << text.toStdString();
    EXPECT_EQ(insert.count, 1);
    EXPECT_EQ(insert.rows, 3);
    // the same query twice is one statement with two executes and all six rows fetched
    const CallLine exec = callLine(text, kQuery, QStringLiteral("Execute"));
    const CallLine fetch = callLine(text, kQuery, QStringLiteral("Fetch"));
    const CallLine parse = callLine(text, kQuery, QStringLiteral("Parse"));
    EXPECT_EQ(exec.count, 2);
    EXPECT_EQ(parse.count, 2);
    EXPECT_EQ(fetch.rows, 6);
    EXPECT_EQ(fetch.count, 2);
    const QString query = paragraph(text, kQuery);
    EXPECT_TRUE(query.contains(QStringLiteral("Misses in library cache during parse: 2")))
        << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("Optimizer mode: ALL_ROWS")));
    EXPECT_TRUE(query.contains(QRegularExpression(QStringLiteral("Parsing user id: \\d+\n"))));
    const QString update = paragraph(text, kUpdate);
    EXPECT_TRUE(update.contains(QStringLiteral("(recursive depth: 1)"))) << update.toStdString();
    EXPECT_EQ(callLine(text, kUpdate, QStringLiteral("Execute")).rows, 1);
    // the totals of the session, exactly: the non-recursive statements are the tool's own
    // date query, the insert, the query twice, the block, CREATE USER and the two ALTER SESSION
    // (one refused); the block's update alone is recursive
    struct Total {
        const char* heading;
        const char* call;
        int count, rows;
    };
    for (const Total& t : {Total{"OVERALL TOTALS FOR ALL NON-RECURSIVE", "Parse", 7, 0},
                           {"OVERALL TOTALS FOR ALL NON-RECURSIVE", "Execute", 7, 3 + 1},
                           {"OVERALL TOTALS FOR ALL NON-RECURSIVE", "Fetch", 3, 6 + 1},
                           {"OVERALL TOTALS FOR ALL NON-RECURSIVE", "total", 17, 11},
                           {"OVERALL TOTALS FOR ALL RECURSIVE", "Execute", 1, 1},
                           {"OVERALL TOTALS FOR ALL RECURSIVE", "total", 2, 1}}) {
        const CallLine l = callLine(text, QString::fromLatin1(t.heading), QString::fromLatin1(t.call));
        EXPECT_EQ(l.count, t.count) << t.heading << " " << t.call;
        EXPECT_EQ(l.rows, t.rows) << t.heading << " " << t.call;
    }
    EXPECT_TRUE(text.contains(QStringLiteral("OVERALL TOTALS FOR ALL RECURSIVE STATEMENTS")));
    EXPECT_TRUE(text.contains(QStringLiteral("  session in tracefile.")));
    EXPECT_FALSE(text.contains(QStringLiteral("NOT TRACED")));
    // RECORD= keeps the non-recursive statements as a script
    const QString record = work.filePath(QStringLiteral("record.sql"));
    report({QStringLiteral("record=") + record});
    const QString script = readTextFile(record);
    EXPECT_TRUE(script.contains(QStringLiteral("\nSELECT N FROM TK98_ROWS ORDER BY N;\n")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("\nBEGIN UPDATE TK98_ROWS SET T = 'x' WHERE N = 1; END;\n")))
        << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral(";;"))) << script.toStdString();
    EXPECT_FALSE(script.contains(QLatin1Char('\n') + kUpdate)); // the block's own statement is recursive
}

TEST_F(TkprofTool, SortPrintAndAggregate)
{
    auto order = [](const QString& text) {
        QList<qsizetype> at;
        for (const QString& head : {kInsert, kQuery, kUpdate})
            at << text.indexOf(QLatin1Char('\n') + head);
        return at;
    };
    // rows processed at execute: the insert's three first; rows fetched: the query first
    auto byExecuteRows = order(report({QStringLiteral("sort=exerow")}));
    EXPECT_LT(byExecuteRows[0], byExecuteRows[2]);
    EXPECT_LT(byExecuteRows[2], byExecuteRows[1]);
    auto byFetchRows = order(report({QStringLiteral("SORT=(FCHROW ,EXEROW)")}));
    EXPECT_LT(byFetchRows[1], byFetchRows[0]);
    // only the first statement after sorting
    auto first = order(report({QStringLiteral("sort=fchrow"), QStringLiteral("print=1")}));
    EXPECT_GE(first[1], 0);
    EXPECT_LT(first[0], 0);
    EXPECT_LT(first[2], 0);
    // without aggregation each parse of the query is listed apart
    const QString apart = report({QStringLiteral("aggregate=no")});
    EXPECT_EQ(apart.count(QLatin1Char('\n') + kQuery), 2);
    EXPECT_EQ(callLine(apart, kQuery, QStringLiteral("Execute")).count, 1);
}

TEST_F(TkprofTool, ExplainShowsThePlanAndTheParsingUser)
{
    const QString text = report({QStringLiteral("explain=zelvar/zelvar")});
    const QString query = paragraph(text, kQuery);
    EXPECT_TRUE(query.contains(QStringLiteral("Execution Plan"))) << query.toStdString();
    EXPECT_TRUE(query.contains(QStringLiteral("OF 'TK98_ROWS'"))) << query.toStdString();
    EXPECT_TRUE(query.contains(QRegularExpression(QStringLiteral("Parsing user id: \\d+  \\(ZELVAR\\)"))));
    // a block is not explained
    EXPECT_FALSE(paragraph(text, QStringLiteral("BEGIN UPDATE")).contains(QStringLiteral("Execution Plan")));
    EXPECT_TRUE(text.contains(QStringLiteral("statements EXPLAINed in this session.")));
    // a table name that is not one is refused before anything runs
    const auto bad = runClientTool(QStringLiteral("tkprof"),
                                   {*trace_, work.filePath(QStringLiteral("x.prf")),
                                    QStringLiteral("explain=zelvar/zelvar"), QStringLiteral("table=A;DROP")});
    EXPECT_NE(bad.exitCode, 0);
    EXPECT_TRUE(bad.output.contains(QStringLiteral("invalid table name 'A;DROP'")))
        << bad.output.toStdString();
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("x.prf"))));
}

// Statements parsed as SYS (user id 0) leave the list with SYS=NO and stay in the totals.
TEST_F(TkprofTool, SysNoLeavesOutTheStatementsOfSys)
{
    const QString trace = work.filePath(QStringLiteral("sys.trc"));
    writeFileOrFail(trace,
                    QByteArray("*** SESSION ID:(12.3) 2026-12-16 10:00:00\n"
                               "=====================\n"
                               "PARSING IN CURSOR #1 len=20 dep=1 uid=0 oct=3 lid=0 tim=1000 hv=1 ad='1'\n"
                               "select obj# from obj$\n"
                               "END OF STMT\n"
                               "PARSE #1:c=10,e=20,p=0,cr=0,cu=0,mis=1,r=0,dep=1,og=4,tim=1100\n"
                               "EXEC #1:c=10,e=20,p=0,cr=0,cu=0,mis=0,r=0,dep=1,og=4,tim=1200\n"
                               "FETCH #1:c=10,e=20,p=1,cr=3,cu=0,mis=0,r=5,dep=1,og=4,tim=1300\n"
                               "=====================\n"
                               "PARSING IN CURSOR #2 len=16 dep=0 uid=57 oct=3 lid=57 tim=2000 hv=2 ad='2'\n"
                               "select * from t\n"
                               "END OF STMT\n"
                               "PARSE #2:c=1000,e=2000,p=0,cr=0,cu=0,mis=1,r=0,dep=0,og=1,tim=2100\n"
                               "EXEC #2:c=0,e=5,p=0,cr=0,cu=0,mis=0,r=0,dep=0,og=1,tim=2200\n"
                               "FETCH #2:c=500,e=1500000,p=4,cr=7,cu=0,mis=0,r=14,dep=0,og=1,tim=2300\n"));
    const QString out = work.filePath(QStringLiteral("sys.prf"));
    ASSERT_EQ(runClientTool(QStringLiteral("tkprof"), {trace, out}).exitCode, 0);
    QString text = readTextFile(out);
    EXPECT_TRUE(text.contains(QStringLiteral("\nselect obj# from obj$")));
    EXPECT_TRUE(text.contains(QStringLiteral("Parsing user id: SYS     (recursive depth: 1)")));
    EXPECT_TRUE(
        paragraph(text, QStringLiteral("select obj#")).contains(QStringLiteral("Optimizer mode: CHOOSE")));
    // the figures as the layout gives them
    EXPECT_TRUE(text.contains(
        QStringLiteral("Fetch        1      0.00       1.50          4          7          0          14")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("total        3      0.00       1.50          4          7          0          14")));
    ASSERT_EQ(runClientTool(QStringLiteral("tkprof"), {trace, out, QStringLiteral("sys=no")}).exitCode, 0);
    text = readTextFile(out);
    EXPECT_FALSE(text.contains(QStringLiteral("\nselect obj# from obj$")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nselect * from t")));
    const CallLine recursive =
        callLine(text, QStringLiteral("OVERALL TOTALS FOR ALL RECURSIVE"), QStringLiteral("Fetch"));
    EXPECT_EQ(recursive.rows, 5);
}

// Bad input: a file that is no trace, a missing file, unknown or malformed options: a
// clear message, a non-zero exit and no report.
TEST_F(TkprofTool, RefusesBadInput)
{
    const QString text = work.filePath(QStringLiteral("notes.txt"));
    writeFileOrFail(text, QByteArray("just some notes\nnothing traced here\n"));
    const QString out = work.filePath(QStringLiteral("bad.prf"));
    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {{text, out}, QStringLiteral("is not a trace file")},
        {{work.filePath(QStringLiteral("none.trc")), out}, QStringLiteral("could not open trace file")},
        {{*trace_, out, QStringLiteral("colour=red")}, QStringLiteral("unknown option 'colour'")},
        {{*trace_, out, QStringLiteral("sort=fastest")}, QStringLiteral("invalid sort option 'fastest'")},
        {{*trace_, out, QStringLiteral("sys=maybe")}, QStringLiteral("invalid value 'maybe' for sys=")},
        {{*trace_, out, QStringLiteral("print=x")}, QStringLiteral("invalid value 'x' for print=")},
        {{*trace_}, QStringLiteral("no output file given")},
        {{*trace_, out, QStringLiteral("explain=zelvar/wrong")}, QStringLiteral("ORA-01017")},
    };
    for (const Case& c : cases) {
        const auto run = runClientTool(QStringLiteral("tkprof"), c.arguments);
        EXPECT_NE(run.exitCode, 0) << c.arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.output.contains(c.message)) << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.arguments.join(u' ').toStdString();
    }
    // the report or the record file never takes the trace's place
    const QString same = work.filePath(QStringLiteral("same.trc"));
    ASSERT_TRUE(QFile::copy(*trace_, same));
    const QByteArray traced = zelvar::test::readFile(same);
    for (const QStringList& arguments :
         {QStringList{same, same}, QStringList{same, out, QStringLiteral("record=") + same}}) {
        const auto run = runClientTool(QStringLiteral("tkprof"), arguments, {}, work.path());
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("is the trace file"))) << run.output.toStdString();
        EXPECT_EQ(zelvar::test::readFile(same), traced);
    }
    const auto usage = runClientTool(QStringLiteral("tkprof"), {});
    EXPECT_NE(usage.exitCode, 0);
    EXPECT_TRUE(usage.output.startsWith(QStringLiteral("Usage: tkprof tracefile outputfile")));
    // an output name without an extension gets ".prf"
    ASSERT_EQ(
        runClientTool(QStringLiteral("tkprof"), {*trace_, work.filePath(QStringLiteral("plain"))}).exitCode,
        0);
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("plain.prf"))));
}
