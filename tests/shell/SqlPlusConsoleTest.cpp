// The SQL tool console: the stand-in "sqlplus" records its arguments, environment and
// input; the logon travels on the input only; output, clearing, a second run, a failed
// start and a close while the tool runs.
#include "shell/SqlPlus.h"

#include "components/ConsoleRunner.h"
#include "core/Settings.h"
#include "core/SettingsTools.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zelvar::test;

namespace {

class SqlPlusConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown reads this list back by position, 0 to 4, so a change of the order has to be
        // made in both places.
        saved_ = {OptSqlPlusPath, CurrentUser, CurrentPassword, CurrentServer, CurrentConnectMode};
        savedResultShow_ = OptResultShow;
        OptSqlPlusPath = QStringLiteral(ZELVAR_STANDIN_SQLPLUS);
        CurrentUser = QStringLiteral("SCOTT");
        CurrentPassword = QStringLiteral("p@ss/word");
        CurrentServer = QStringLiteral("ORCL");
        CurrentConnectMode = QStringLiteral("SYSDBA");
        OptResultShow = true;
        record = tmp.file(QStringLiteral("record.txt"));
        qputenv("ZELVAR_STANDIN_RECORD", record.toLocal8Bit());
        console = new TfrmSQLPlus;
    }
    void TearDown() override
    {
        // The pointer is null if the console has already deleted itself, as after the closing
        // test, and deleting null does nothing.
        delete console.data();
        // The environment belongs to the whole test process: a wait or sleep left set would reach
        // the tools of later tests.
        qunsetenv("ZELVAR_STANDIN_RECORD");
        qunsetenv("ZELVAR_STANDIN_SLEEP");
        qunsetenv("ZELVAR_STANDIN_LINES");
        qunsetenv("ZELVAR_STANDIN_WAIT");
        OptSqlPlusPath = saved_[0];
        CurrentUser = saved_[1];
        CurrentPassword = saved_[2];
        CurrentServer = saved_[3];
        CurrentConnectMode = saved_[4];
        OptResultShow = savedResultShow_;
    }
    QString script(const QString& name, const QString& text)
    {
        const QString path = tmp.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        // The file is closed as f goes out of scope, so the text is on disk before the caller
        // hands the path to the tool.
        return path;
    }
    QString recorded() const
    {
        QFile f(record);
        // No record yet reads as empty text, the same as an empty record.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString memo() const { return console->mmSQLPlus->toPlainText(); }

    TempFolder tmp;
    QString record;
    QPointer<TfrmSQLPlus> console;

private:
    QStringList saved_;
    bool savedResultShow_ = true;
};

TEST_F(SqlPlusConsoleTest, LogonGoesOnInputOnlyAndScriptIsDeleted)
{
    const QString path = script(QStringLiteral("run.sql"), QStringLiteral("select 1 from dual;\nexit\n"));
    console->RunSqlToolScript(path);

    const QStringList lines = recorded().split(u'\n');
    QStringList argv, env;
    for (const QString& l : lines) {
        if (l.startsWith(QLatin1String("argv="))) argv << l.mid(5);
        if (l.startsWith(QLatin1String("env="))) env << l.mid(4);
    }
    // With /nolog the tool starts without connecting, which leaves the logon to the CONNECT line
    // on its input.
    EXPECT_EQ(argv, QStringList{QStringLiteral("/nolog")});
    for (const QString& secret : {QStringLiteral("p@ss/word"), QStringLiteral("SCOTT")}) {
        EXPECT_FALSE(argv.join(u' ').contains(secret)) << secret.toStdString();
        EXPECT_FALSE(env.join(u'\n').contains(secret)) << secret.toStdString();
    }
    // Takes all that follows the first "input=" line, line ends included, so the comparison below
    // is exact.
    const QString input = recorded().section(QStringLiteral("input=\n"), 1);
    // The password stands in quotes because its @ and / would otherwise be read as separators of
    // the logon string.
    EXPECT_EQ(input, QStringLiteral("CONNECT SCOTT/\"p@ss/word\"@ORCL AS SYSDBA\n@\"%1\"\n").arg(path));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(memo().contains(QStringLiteral("Connected.")));
    EXPECT_TRUE(memo().contains(QStringLiteral("select 1 from dual;")));
    EXPECT_FALSE(memo().contains(QStringLiteral("p@ss/word")));
}

TEST_F(SqlPlusConsoleTest, LogonLineFollowsModeAndServer)
{
    struct Case {
        const char* mode;
        const char* server;
        const char* connect;
    } cases[] = {
        {"Normal", "ORCL", "CONNECT SCOTT/\"p@ss/word\"@ORCL\n"},
        {"SYSOPER", "ORCL", "CONNECT SCOTT/\"p@ss/word\"@ORCL AS SYSOPER\n"},
        {"Normal", "<LOCAL>", "CONNECT SCOTT/\"p@ss/word\"\n"},
    };
    // Each expected text ends in a line feed, so the prefix check also proves that nothing
    // follows: "Normal" adds no AS clause, and "<LOCAL>" leaves out the @ part altogether.
    for (const Case& c : cases) {
        CurrentConnectMode = QString::fromLatin1(c.mode);
        CurrentServer = QString::fromLatin1(c.server);
        EXPECT_TRUE(zelvar::shell::sqlToolInput(QStringLiteral("/t/s.txt"))
                        .startsWith(QString::fromLatin1(c.connect)))
            << c.mode << " " << c.server;
    }
}

TEST_F(SqlPlusConsoleTest, SecondRunAppendsToTheOutput)
{
    console->RunSqlToolScript(script(QStringLiteral("a.sql"), QStringLiteral("select 'first' from dual;\n")));
    console->RunSqlToolScript(
        script(QStringLiteral("b.sql"), QStringLiteral("select 'second' from dual;\n")));
    const QString text = memo();
    EXPECT_GT(text.indexOf(QStringLiteral("second")), text.indexOf(QStringLiteral("first")));
    EXPECT_EQ(text.count(QStringLiteral("Connected.")), 2);
    // The record grows from run to run, so both starts are found in it.
    EXPECT_EQ(recorded().count(QStringLiteral("argv=/nolog")), 2);
}

// While the tool waits between its first and its later output, the memo is looked at
// (and, for the clear case, emptied); the tool goes on only then. A memo that shows the
// output is looked at once the first output is in it; one that does not, a moment after
// the tool has recorded its input.
TEST_F(SqlPlusConsoleTest, OutputWhileTheToolRuns)
{
    const QString go = tmp.file(QStringLiteral("go"));
    qputenv("ZELVAR_STANDIN_WAIT", QFile::encodeName(go));
    qputenv("ZELVAR_STANDIN_LINES", "3");
    // With the display off, "Connected." is absent midway yet there at the end: the output is held
    // back, not lost. With a clear midway it is seen, then gone for good, while the later lines
    // still arrive.
    struct Case {
        bool resultShow;
        bool clear;
        bool shownMidway;
        bool firstKept;
    } cases[] = {{true, false, true, true}, {false, false, false, true}, {true, true, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resultShow << c.clear);
        // A file left from the case before would let the tool go on at once, before the memo has
        // been looked at.
        QFile::remove(go);
        console->btnSQLClearClick();
        OptResultShow = c.resultShow;
        // The record keeps the earlier cases, so only growth beyond this size shows that the
        // present tool has taken its input.
        const qint64 recordedBefore = QFileInfo(record).size();
        QString midway;
        bool sampled = false;
        QElapsedTimer since;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, console, [&] {
            if (sampled || QFileInfo(record).size() <= recordedBefore) return;
            if (!since.isValid()) since.start();
            const bool shown = memo().contains(QStringLiteral("Connected."));
            // Where output is expected, each tick returns until it shows, but after 60 seconds the
            // sample is taken anyway, so the tool is released and the test fails instead of
            // hanging. Where none is expected, 300 ms pass first, giving wrongly shown output time
            // to appear.
            if (c.shownMidway ? !shown && since.elapsed() < 60000 : since.elapsed() < 300) return;
            midway = memo();
            if (c.clear) console->btnSQLClear->click();
            sampled = true;
            // The tool waits for this file, so it has to come after the sample and the clear.
            writeFile(go, QByteArray());
        });
        poll.start();
        // The poll above fires inside this call; without its go-ahead the tool would stay in its
        // wait.
        console->RunSqlToolScript(script(QStringLiteral("s.sql"), QStringLiteral("select 9 from dual;\n")));
        ASSERT_TRUE(sampled);
        EXPECT_EQ(midway.contains(QStringLiteral("Connected.")), c.shownMidway);
        EXPECT_EQ(memo().contains(QStringLiteral("Connected.")), c.firstKept);
        EXPECT_TRUE(memo().contains(QStringLiteral("00000002 ")));
        EXPECT_TRUE(console->mmSQLPlus->updatesEnabled());
    }
}

TEST_F(SqlPlusConsoleTest, FailedStartNamesTheProgramOnlyAndKeepsTheScript)
{
    OptSqlPlusPath = tmp.file(QStringLiteral("no/such/sqlplus"));
    const QString path = script(QStringLiteral("kept.sql"), QStringLiteral("select 1 from dual;\n"));
    try {
        console->RunSqlToolScript(path);
        FAIL() << "no start error";
    } catch (const EConsoleStartError& e) {
        // Comparing the whole message proves that it holds the path and nothing of the logon.
        EXPECT_EQ(e.Message(), QStringLiteral("実行エラー[") + OptSqlPlusPath + QStringLiteral("]"));
    }
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(console->Running());
}

// Output in chunks as the tool's pipe gives them — CR LF split between two chunks, and
// between two passes into the memo — and more of it than one piece of the waiting output
// holds: the memo has the lines one insertion of the whole text gives.
TEST_F(SqlPlusConsoleTest, OutputInChunksKeepsItsLines)
{
    // The text comes to about 108,000 characters, over a hundred chunks. The lines differ in
    // length, so the chunk borders fall at changing places in them.
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("line %1 ").arg(i) + QString(i % 50, u'x') + QStringLiteral("\r\n");
    text += QStringLiteral("last\rafter a lone CR\n\nend\r\n");
    // The reference: the same text set in one go, with CR LF, a lone CR and a lone LF each ending
    // a line.
    QPlainTextEdit whole;
    whole.setPlainText(text);
    qsizetype at = 0;
    bool waited = false;
    while (at < text.size()) {
        qsizetype n = std::min<qsizetype>(1023, text.size() - at);
        // One chunk ends on the CR of a CR LF, and the memo takes its pass right then.
        const bool splitHere = !waited && at > text.size() / 2 && text.indexOf(u'\r', at) >= 0;
        // Shortens the first chunk past the middle so that its last character is the CR: with at =
        // 1000 and the CR at 1040, n is 41 and the next chunk begins with the LF.
        if (splitHere) n = text.indexOf(u'\r', at) + 1 - at;
        console->appendOutput(text.mid(at, n));
        at += n;
        if (splitHere) {
            // Lets the memo take in the text ending on the CR before the LF arrives. If the two
            // were then counted apart, an extra empty line would appear.
            QTest::qWait(120);
            waited = true;
        }
    }
    QTest::qWait(120);
    EXPECT_TRUE(memo() == whole.toPlainText());
    EXPECT_EQ(console->mmSQLPlus->document()->blockCount(), whole.document()->blockCount());
}

TEST_F(SqlPlusConsoleTest, ClosingWhileTheToolRunsEndsItFirst)
{
    qputenv("ZELVAR_STANDIN_SLEEP", "20000");
    // Fires while the run below is still going on, so the close meets a working tool.
    QTimer::singleShot(300, console, [&] { console->close(); });
    QElapsedTimer timer;
    timer.start();
    console->RunSqlToolScript(script(QStringLiteral("c.sql"), QStringLiteral("select 1 from dual;\n")));
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(console->Running());
    // The window goes once the run has returned.
    for (int i = 0; i < 50 && console; ++i) {
        QCoreApplication::processEvents();
        // processEvents alone does not carry out a deleteLater posted outside a running event
        // loop, so the deferred deletes are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(console.isNull());
}

} // namespace
