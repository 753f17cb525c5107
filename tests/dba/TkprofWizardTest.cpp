// The trace formatter wizard: its argument text and list, runs of a stand-in formatter
// that records its arguments and writes the output file, and a run of the program's own
// formatter on the trace the server wrote for a session the session monitor traced.
#include "LayoutCheck.h"
#include "SessionFixture.h"

#include "components/EditorEx.h"
#include "core/PrivilegeActions.h"
#include "core/SettingsTools.h"
#include "dba/TkprofWizard.h"
#include "shell/SetupCmd.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

using namespace zelvar::test;

TEST(TkprofArguments, ArgumentTextFollowsTheChosenOptions)
{
    // aggregate and sys are left untouched here, so the expected AGGREGATE=YES SYS=YES shows the
    // defaults of the structure. The same object is then changed step by step, and each block
    // inherits what the blocks before it set.
    TTraceFormatOptions o;
    o.traceFile = QStringLiteral("/u/zelvar_ora_10013.trc");
    o.outputFile = QStringLiteral("/b/TEMP/zelvar_ora_10013.PRF");
    // A sort entry is the whole display text of a list row. Only its first word becomes the key,
    // in capitals: "execpu 実行処理 CPU時間" gives EXECPU.
    o.sortEntries = {QStringLiteral("execpu 実行処理 CPU時間")};
    o.explain = false;
    EXPECT_EQ(
        TfrmTrcOutput::BuildArguments(o),
        QStringLiteral("'/u/zelvar_ora_10013.trc' /b/TEMP/zelvar_ora_10013.PRF SORT=(EXECPU) AGGREGATE=YES "
                       "SYS=YES"));
    // no key: neither SORT nor PRINT, even with a count
    o.sortEntries.clear();
    o.print = QStringLiteral("10");
    o.aggregate = false;
    // Switched off, the two options are still written out as NO and not left away, so the
    // formatter's own defaults never decide.
    o.sys = false;
    EXPECT_EQ(TfrmTrcOutput::BuildArguments(o),
              QStringLiteral("'/u/zelvar_ora_10013.trc' /b/TEMP/zelvar_ora_10013.PRF AGGREGATE=NO SYS=NO"));
    // two keys with a count, explain with a typed user
    o.sortEntries = {QStringLiteral("prscu  解析処理 現行モード 読込数"),
                     QStringLiteral("fchrow フェッチ 読込行数")};
    o.explain = true;
    o.table = QStringLiteral("SCOTT.PLAN_TABLE");
    o.user = QStringLiteral("scott");
    o.password = QStringLiteral("tiger");
    o.server = QStringLiteral("ORCL");
    const QString text = TfrmTrcOutput::BuildArguments(o);
    EXPECT_TRUE(text.contains(QStringLiteral(" SORT=(PRSCU ,FCHROW) PRINT=10 AGGREGATE=NO SYS=NO "
                                             "TABLE=SCOTT.PLAN_TABLE EXPLAIN=scott/tiger@ORCL")))
        << text.toStdString();
    // Splitting takes the quotes off the trace path and keeps a bracketed value whole. The keys
    // are joined with " ,", so SORT=(PRSCU ,FCHROW) holds a blank and must still come out as one
    // argument, eight in all.
    EXPECT_EQ(
        TfrmTrcOutput::SplitArguments(text),
        (QStringList{QStringLiteral("/u/zelvar_ora_10013.trc"),
                     QStringLiteral("/b/TEMP/zelvar_ora_10013.PRF"), QStringLiteral("SORT=(PRSCU ,FCHROW)"),
                     QStringLiteral("PRINT=10"), QStringLiteral("AGGREGATE=NO"), QStringLiteral("SYS=NO"),
                     QStringLiteral("TABLE=SCOTT.PLAN_TABLE"), QStringLiteral("EXPLAIN=scott/tiger@ORCL")}));
    // the client home's own formatter gets the password on its input, never in its arguments
    EXPECT_TRUE(TfrmTrcOutput::BuildArguments(o, true).endsWith(QStringLiteral(" EXPLAIN=scott@ORCL")))
        << TfrmTrcOutput::BuildArguments(o, true).toStdString();
    // The whole text is searched, not just the EXPLAIN part, so a password that turned up in
    // another argument would fail here too.
    EXPECT_FALSE(TfrmTrcOutput::BuildArguments(o, true).contains(QStringLiteral("tiger")));
    // a path with blanks stays one argument
    EXPECT_EQ(TfrmTrcOutput::SplitArguments(QStringLiteral("'/a b/t.trc'  x")),
              (QStringList{QStringLiteral("/a b/t.trc"), QStringLiteral("x")}));
    // Other tests count on these 23 entries: one chosen key leaves 22 in the available list, two
    // leave 21. A change of the default list has to be carried over to them.
    EXPECT_EQ(TfrmTrcOutput::DefaultSortList().size(), 23);
}

namespace {

class TkprofWizardTest : public SessionDbaFixture {
protected:
    void SetUp() override
    {
        SessionDbaFixture::SetUp();
        trace = folder.path() + QStringLiteral("/zelvar_ora_10020.trc");
        QFile f(trace);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // without its trace file. TearDown is still called.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PARSING IN CURSOR #1\nSELECT 1 FROM DUAL\nEND OF STMT\n");
        f.close();
        record = folder.path() + QStringLiteral("/args.txt");
        qputenv("ZELVAR_STANDIN_RECORD", QFile::encodeName(record));
    }
    void TearDown() override
    {
        // The environment belongs to the whole test process, so the variable is removed lest a
        // later test inherit a path in this test's folder.
        qunsetenv("ZELVAR_STANDIN_RECORD");
        SessionDbaFixture::TearDown();
    }
    // Runs the wizard through pages 1 and 2 and waits for the run's end.
    void run(TfrmTrcOutput& w, const QString& program)
    {
        w.InpTrcFile->setText(trace);
        w.NextClick();
        // A fatal check leaves only this helper, not the test that called it. The tests therefore
        // look at the page or the messages themselves after run.
        ASSERT_EQ(w.pages->currentIndex(), 1);
        w.InpProgram->setText(program);
        QEventLoop loop;
        // The callback is set before the click because the click starts the run.
        w.OnRunEnded = [&] { loop.quit(); };
        w.NextClick();
        // The click may refuse to start, or the run may be over already. Waiting is right only
        // while a run is going on: a quit sent before exec is lost, and the loop would then sit
        // until the timer fires.
        if (w.Running()) {
            // An upper limit of 60 seconds, so that a formatter that hangs cannot block the whole
            // test program. The timeout itself reports nothing; the checks after run do.
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    QStringList recorded()
    {
        QFile f(record);
        // The record holds one argument per line. With no file, because the formatter never ran,
        // the list is empty, and empty lines are dropped.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString trace, record;
};

} // namespace

TEST_F(TkprofWizardTest, ProposesTheTraceFileTheEmbeddedServerWrites)
{
    REQUIRE_SERVER();
    // The folder name holds a blank on purpose, so the proposed path has to survive one.
    const QString dumpDest = folder.path() + QStringLiteral("/server udump");
    QDir().mkpath(dumpDest);
    sql(QStringLiteral("ALTER SYSTEM SET user_dump_dest = '%1'").arg(dumpDest));
    // a folder kept from an earlier run against another server
    SaveTraceFolder(QStringLiteral("/u01/app/oracle/admin/zelvar/udump/"));
    auto traced = openSession(QStringLiteral("TK_TRACED"), appLogon());
    const int sid = sidOf(traced.get());
    // Oracle gives a session number to a new session once the old one has ended, so a session is
    // identified by its number and serial number together.
    const int serial = value(QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = %1").arg(sid)).toInt();
    // The grant comes before the first switch and is taken back after the last one, so both calls
    // of the package run while it holds.
    grantTracing(true);
    sql(QStringLiteral("BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(%1, %2, TRUE); END;")
            .arg(sid)
            .arg(serial));
    // The literal is a marker: it is looked for in the wizard's trace pane below, which proves
    // that the proposed file is the one of this session.
    exec(traced.get(), QStringLiteral("SELECT 'seen by the wizard' FROM DUAL"));
    sql(QStringLiteral("BEGIN SYS.DBMS_SYSTEM.SET_SQL_TRACE_IN_SESSION(%1, %2, FALSE); END;")
            .arg(sid)
            .arg(serial));
    grantTracing(false);

    TfrmTrcOutput w;
    // Both numbers go in before show, because showing the window is what makes it propose a trace
    // file.
    w.SetSessionId(sid);
    w.SetSerialNo(serial);
    w.show();
    // the server's folder and the file it wrote, shown at once
    EXPECT_EQ(QFileInfo(w.InpTrcFile->text()).path(), dumpDest);
    EXPECT_TRUE(QFile::exists(w.InpTrcFile->text())) << w.InpTrcFile->text().toStdString();
    EXPECT_TRUE(w.TrcFile->text().contains(QStringLiteral("seen by the wizard")));
}

// The session monitor's switch traces a session that inserts three rows and runs one query
// twice; the wizard proposes the file the server wrote, the program's own formatter (the
// default program on the embedded server) reports the counts the session made.
TEST_F(TkprofWizardTest, TheOwnFormatterReportsWhatTheTracedSessionDid)
{
    REQUIRE_SERVER();
    LoadOraUtilityPaths();
    EXPECT_EQ(OptTkProfPath, QStringLiteral(ZELVAR_BIN_DIR "/client/bin/tkprof"));
    auto traced = openSession(QStringLiteral("TK_REPORT"), appLogon());
    // The table may be missing or left from an earlier run, so a failing drop is accepted. Drop
    // and create both come before tracing starts and stay out of the trace.
    execQuietly(traced.get(), QStringLiteral("DROP TABLE TK_WIZARD"));
    exec(traced.get(), QStringLiteral("CREATE TABLE TK_WIZARD (N NUMBER)"));
    const int sid = sidOf(traced.get());
    const int serial = value(QStringLiteral("SELECT SERIAL# FROM V$SESSION WHERE SID = %1").arg(sid)).toInt();
    grantTracing(true);
    // Here the session monitor's own switch is used, where the test above calls the server package
    // directly.
    ASSERT_TRUE(SetSqlTrace(true, sid, serial));
    exec(traced.get(), QStringLiteral("INSERT INTO TK_WIZARD SELECT 1 FROM DUAL UNION ALL SELECT 2 FROM DUAL "
                                      "UNION ALL SELECT 3 FROM DUAL"));
    // Two runs of a query over three rows give the numbers checked in the report: 2 executions and
    // 2 x 3 = 6 fetched rows.
    for (int run = 0; run < 2; ++run) {
        auto q = queryOn(traced.get(), QStringLiteral("SELECT N FROM TK_WIZARD ORDER BY N"));
        q->Open();
        int rows = 0;
        for (; !q->Eof(); q->Next())
            ++rows;
        q->Close();
        EXPECT_EQ(rows, 3);
    }
    exec(traced.get(), QStringLiteral("COMMIT")); // other sessions write next (the grant, the plan table)
    ASSERT_TRUE(SetSqlTrace(false, sid, serial));
    grantTracing(false);

    TfrmTrcOutput w;
    w.SetSessionId(sid);
    w.SetSerialNo(serial);
    w.show();
    ASSERT_TRUE(QFile::exists(w.InpTrcFile->text())) << w.InpTrcFile->text().toStdString();
    // run types the member trace into the field, so it has to be replaced by the server's file.
    // Otherwise the small file from SetUp would be formatted.
    trace = w.InpTrcFile->text();
    // the plan as the table's owner sees it
    w.cbxExplain->setChecked(true);
    w.rbUserSpecify->setChecked(true);
    // setChecked does not emit clicked, so the handler that follows a user's click is called by
    // hand to bring the page in line with the boxes.
    w.ExplainClick();
    w.InpUser->setText(appLogon().user);
    w.InpPass->setText(appLogon().password);
    w.InpTable->setText(QStringLiteral("PLAN_TABLE"));
    w.cbxSys->setChecked(false);
    run(w, OptTkProfPath);
    ASSERT_EQ(w.pages->currentIndex(), 2)
        << (messages.shown.isEmpty() ? std::string() : messages.shown.last().text.toStdString());
    const QString report = w.TrcText->text();
    // Finds a line that starts with the statement's text, then the first line after it that starts
    // with the call's name and a blank, and cuts that line into words. If either is missing the
    // list is empty, so a caller checks the size before it takes a column. The search does not
    // stop at the end of the statement's own section.
    auto line = [&](const QString& head, const QString& call) {
        const qsizetype text = report.indexOf(QLatin1Char('\n') + head);
        const qsizetype at =
            text < 0 ? -1 : report.indexOf(QLatin1Char('\n') + call + QLatin1Char(' '), text);
        // at is the position of the line break before the wanted line. With breaks at 100 and 140,
        // mid(101, 39) takes the characters 101 to 139, without either break.
        return at < 0 ? QStringList()
                      : report.mid(at + 1, report.indexOf(QLatin1Char('\n'), at + 1) - at - 1)
                            .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    };
    const QStringList insert = line(QStringLiteral("INSERT INTO TK_WIZARD"), QStringLiteral("Execute"));
    // A line of the table has eight words: the call's name, then count, cpu, elapsed, disk, query,
    // current and rows. Index 1 is therefore the count and index 7 the rows, for this insert 1 and
    // 3.
    ASSERT_EQ(insert.size(), 8) << report.toStdString();
    EXPECT_EQ(insert[1], QStringLiteral("1"));
    EXPECT_EQ(insert[7], QStringLiteral("3"));
    // From here to the end of the test this name hides the fixture's exec function, so further
    // statements for the server belong above this line.
    const QStringList exec = line(QStringLiteral("SELECT N FROM TK_WIZARD"), QStringLiteral("Execute"));
    const QStringList fetch = line(QStringLiteral("SELECT N FROM TK_WIZARD"), QStringLiteral("Fetch"));
    ASSERT_EQ(exec.size(), 8) << report.toStdString();
    ASSERT_EQ(fetch.size(), 8);
    EXPECT_EQ(exec[1], QStringLiteral("2"));
    EXPECT_EQ(fetch[7], QStringLiteral("6"));
    EXPECT_GE(fetch[3].toDouble(), 0.0);
    // The table's name in this form comes from the execution plan, so it shows that the EXPLAIN
    // logon worked and the plan was written.
    EXPECT_TRUE(report.contains(QStringLiteral("OF 'TK_WIZARD'"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QStringLiteral("ORA-"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("OVERALL TOTALS FOR ALL NON-RECURSIVE STATEMENTS")));
    // Pending layout events have to be handled first, or the check for clipped texts would measure
    // a page that is not laid out yet.
    QApplication::processEvents();
    EXPECT_TRUE(zelvar::test::findClippedTexts(&w).isEmpty())
        << zelvar::test::describe(zelvar::test::findClippedTexts(&w)).toStdString();
    zelvar::test::saveScreenshot(&w, QStringLiteral("tkprof-3-report"));
}

TEST_F(TkprofWizardTest, TheExampleRunsAndTheOutputIsShownAndKept)
{
    REQUIRE_SERVER();
    TfrmTrcOutput w;
    w.cbxExplain->setChecked(false);
    w.ExplainClick();
    // Each row is set to selected or not selected, so a selection left from before cannot slip
    // into the next move.
    for (int k = 0; k < w.lbxItem->count(); ++k)
        w.lbxItem->item(k)->setSelected(w.lbxItem->item(k)->text().startsWith(QStringLiteral("execpu")));
    w.AddItems();
    EXPECT_EQ(w.lbxItem->count(), 22);
    run(w, QStringLiteral(ZELVAR_STANDIN_TKPROF));
    EXPECT_EQ(w.pages->currentIndex(), 2);
    // The output name follows from the trace name: zelvar_ora_10020.trc becomes
    // zelvar_ora_10020.PRF in the TEMP folder below the base folder.
    const QString output = BaseFolder + QStringLiteral("TEMP/zelvar_ora_10020.PRF");
    // Comparing the whole list also proves the order, that the quotes round the trace path are
    // gone, and that no TABLE or EXPLAIN argument appears while explain is off.
    EXPECT_EQ(recorded(), (QStringList{trace, output, QStringLiteral("SORT=(EXECPU)"),
                                       QStringLiteral("AGGREGATE=YES"), QStringLiteral("SYS=YES")}));
    EXPECT_TRUE(w.TrcText->text().contains(QStringLiteral("SELECT 1 FROM DUAL")));
    EXPECT_TRUE(QFile::exists(output));
    // the report is plain text: no word of it is coloured as a keyword
    EXPECT_TRUE(w.TrcText->Settings().ReserveWords.isEmpty());
    // the command line with a logon never reaches the event log
    for (const QString& line : EventLogLines)
        EXPECT_FALSE(line.contains(QStringLiteral("EXPLAIN")));
}

TEST_F(TkprofWizardTest, ExplainWithATypedUserAndTheOutputDeleted)
{
    REQUIRE_SERVER();
    TfrmTrcOutput w;
    w.cbxExplain->setChecked(true);
    w.rbUserSpecify->setChecked(true);
    w.ExplainClick();
    w.InpUser->setText(QStringLiteral("scott"));
    w.InpPass->setText(QStringLiteral("tiger"));
    w.InpTable->setText(QStringLiteral("SCOTT.PLAN_TABLE"));
    // Unchecked is the state in which the output file is deleted. The text is still in the pane
    // afterwards, so the file is read before it goes. With the box as the window sets it, the test
    // above finds the file kept.
    w.cbxFileDelete->setChecked(false);
    run(w, QStringLiteral(ZELVAR_STANDIN_TKPROF));
    const QStringList args = recorded();
    ASSERT_GE(args.size(), 6);
    // This program is not the client home's own formatter, so the password stands in the argument.
    // The server part reads <LOCAL> although the test types no server.
    EXPECT_EQ(args.last(), QStringLiteral("EXPLAIN=scott/tiger@<LOCAL>"));
    EXPECT_TRUE(args.contains(QStringLiteral("TABLE=SCOTT.PLAN_TABLE")));
    EXPECT_FALSE(QFile::exists(w.OutputFile()));
    EXPECT_TRUE(w.TrcText->text().contains(QStringLiteral("TKPROF")));
}

// One window goes through the failures one after another, each step mending the cause of the one
// before: the trace file, the table name, the program's path and last a file that is no program.
TEST_F(TkprofWizardTest, MissingTableProgramOrFileAndAFailedStart)
{
    REQUIRE_SERVER();
    TfrmTrcOutput w;
    w.InpTrcFile->setText(folder.path() + QStringLiteral("/none.trc"));
    w.NextClick();
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("ファイル ｢%1｣ は、見つかりません。")
                                              .arg(folder.path() + QStringLiteral("/none.trc")));
    EXPECT_EQ(w.pages->currentIndex(), 0);
    w.cbxExplain->setChecked(true);
    w.InpTable->clear();
    // The trace file is valid now, so the wizard gets to page 1 and stops at the empty table name.
    // Nothing is started and run returns without waiting.
    run(w, QStringLiteral(ZELVAR_STANDIN_TKPROF));
    EXPECT_EQ(messages.shown.last().text,
              QStringLiteral("実行計画を出力するテーブル名が指定されていません！"));
    w.cbxExplain->setChecked(false);
    w.InpProgram->setText(folder.path() + QStringLiteral("/tkprof"));
    w.NextClick();
    EXPECT_EQ(
        messages.shown.last().text,
        QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(folder.path() + QStringLiteral("/tkprof")));
    // a program that cannot be started is named, without its arguments
    QFile notProgram(folder.path() + QStringLiteral("/tkprof"));
    // An empty file is enough to pass the test for existence, so the wizard goes on and fails only
    // when it tries to start it.
    ASSERT_TRUE(notProgram.open(QIODevice::WriteOnly));
    notProgram.close();
    QEventLoop loop;
    w.OnRunEnded = [&] { loop.quit(); };
    w.NextClick();
    if (w.Running()) loop.exec();
    EXPECT_EQ(messages.shown.last().text,
              QStringLiteral("%1 の起動に失敗しました！").arg(folder.path() + QStringLiteral("/tkprof")));
    // After a failed start the wizard stays on the options page, where the program can be
    // corrected.
    EXPECT_EQ(w.pages->currentIndex(), 1);
}

// The client home's formatter is told apart from another one; an EXPLAIN logon it refuses
// (a wrong password, given on its input) is told as a failure with the formatter's message.
TEST_F(TkprofWizardTest, AFailedFormatterRunIsToldWithItsMessage)
{
    REQUIRE_SERVER();
    LoadOraUtilityPaths();
    // This distinction decides how the password travels: to the own formatter on its input, to
    // another one in the EXPLAIN argument.
    EXPECT_TRUE(TfrmTrcOutput::IsOwnFormatter(OptTkProfPath));
    EXPECT_FALSE(TfrmTrcOutput::IsOwnFormatter(QStringLiteral(ZELVAR_STANDIN_TKPROF)));
    TfrmTrcOutput w;
    w.cbxExplain->setChecked(true);
    w.rbUserSpecify->setChecked(true);
    w.ExplainClick();
    w.InpUser->setText(appLogon().user);
    w.InpPass->setText(QStringLiteral("wrong-password"));
    w.InpTable->setText(QStringLiteral("PLAN_TABLE"));
    // Emptied so that the loop below judges only the messages of this run.
    messages.shown.clear();
    run(w, OptTkProfPath);
    ASSERT_FALSE(messages.shown.isEmpty());
    // 終了しました is the wording of a normal end. It must not appear in any message, not even before
    // the failure is told.
    for (const auto& m : messages.shown)
        EXPECT_FALSE(m.text.contains(QStringLiteral("終了しました"))) << m.text.toStdString();
    EXPECT_TRUE(messages.shown.last().text.startsWith(
        QStringLiteral("トレースファイルの整形に失敗しました！\r\n終了ステータス: 1\r\nTKPROF: ")))
        << messages.shown.last().text.toStdString();
    EXPECT_TRUE(messages.shown.last().text.contains(QStringLiteral("ORA-01017")))
        << messages.shown.last().text.toStdString();
    EXPECT_EQ(w.pages->currentIndex(), 1);
    for (const QString& line : EventLogLines)
        EXPECT_FALSE(line.contains(QStringLiteral("wrong-password"))) << line.toStdString();
}

TEST_F(TkprofWizardTest, SortKeysAreKeptForTheNextRun)
{
    REQUIRE_SERVER();
    {
        // The first window lives in its own block and is destroyed before the second is built, so
        // the keys can reach the second only from where they were stored outside the window.
        TfrmTrcOutput w;
        w.cbxExplain->setChecked(false);
        // fchrow is chosen first although the keys could be listed otherwise, which lets the SORT
        // argument and the second window prove that the order of choice is kept.
        for (const char* key : {"fchrow", "execpu"}) {
            for (int k = 0; k < w.lbxItem->count(); ++k)
                w.lbxItem->item(k)->setSelected(
                    w.lbxItem->item(k)->text().startsWith(QString::fromLatin1(key)));
            w.AddItems();
        }
        EXPECT_TRUE(w.btnAllDelete->isEnabled());
        run(w, QStringLiteral(ZELVAR_STANDIN_TKPROF));
        EXPECT_TRUE(recorded().contains(QStringLiteral("SORT=(FCHROW ,EXECPU)")));
    }
    TfrmTrcOutput again;
    ASSERT_EQ(again.lbxSelItem->count(), 2);
    EXPECT_TRUE(again.lbxSelItem->item(0)->text().startsWith(QStringLiteral("fchrow")));
    EXPECT_EQ(again.lbxItem->count(), 21);
    again.lbxSelItem->item(0)->setSelected(true);
    again.DeleteItems();
    EXPECT_EQ(again.lbxSelItem->count(), 1);
    // With one entry left the button is off, while with two chosen in the first window it was on.
    EXPECT_FALSE(again.btnAllDelete->isEnabled());
    // the available list: the default entries not chosen, in default order
    QStringList expected = TfrmTrcOutput::DefaultSortList();
    // The position depends on the order of the default list. fchrow is not removed because it was
    // just put back, so 22 entries are expected, with fchrow at its default place again.
    expected.removeAt(9); // execpu
    QStringList available;
    for (int k = 0; k < again.lbxItem->count(); ++k)
        available << again.lbxItem->item(k)->text();
    EXPECT_EQ(available, expected);
}

TEST_F(TkprofWizardTest, BrowsingFillsTheFieldsFromTheFileDialog)
{
    REQUIRE_SERVER();
    TfrmTrcOutput w;
    w.show(); // proposes the session's trace file first
    QList<zelvar::shell::ScriptFileRequest> asked;
    QStringList answer;
    const auto previous =
        zelvar::shell::setScriptFileDialog([&](QWidget*, const zelvar::shell::ScriptFileRequest& r) {
            asked << r;
            return answer;
        });
    // an existing trace file fills the field and the pane
    w.InpTrcFile->setText(folder.path() + QStringLiteral("/other.trc"));
    answer = {trace};
    w.BrowseTraceFile();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("ファイルの参照"));
    // Folder and name are cut out of the path in the field, even though other.trc does not exist.
    EXPECT_EQ(asked[0].folder, folder.path());
    EXPECT_EQ(asked[0].fileName, QStringLiteral("other.trc"));
    EXPECT_EQ(asked[0].filter, QStringLiteral("トレースファイル |*.TRC|すべてのファイル (*.*)|*.*"));
    EXPECT_EQ(w.InpTrcFile->text(), trace);
    EXPECT_TRUE(w.TrcFile->text().contains(QStringLiteral("SELECT 1 FROM DUAL")));
    QApplication::processEvents();
    EXPECT_TRUE(zelvar::test::findClippedTexts(&w).isEmpty())
        << zelvar::test::describe(zelvar::test::findClippedTexts(&w)).toStdString();
    zelvar::test::saveScreenshot(&w, QStringLiteral("tkprof-1-file"));
    // a name that does not exist is told and changes nothing
    const int shown = int(messages.shown.size());
    answer = {folder.path() + QStringLiteral("/gone.trc")};
    w.BrowseTraceFile();
    ASSERT_EQ(int(messages.shown.size()), shown + 1);
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("ファイル ｢%1｣ は、見つかりません。")
                                              .arg(folder.path() + QStringLiteral("/gone.trc")));
    EXPECT_EQ(w.InpTrcFile->text(), trace);
    // the program starts in the base folder while its field is empty; cancel keeps the field
    w.InpProgram->clear();
    // An empty list stands for a cancelled dialog.
    answer = {};
    w.BrowseProgram();
    EXPECT_EQ(asked.last().folder, BaseFolder);
    EXPECT_EQ(asked.last().filter, QStringLiteral("プログラム (*.EXE)|*.EXE"));
    EXPECT_TRUE(w.InpProgram->text().isEmpty());
    answer = {QStringLiteral(ZELVAR_STANDIN_TKPROF)};
    w.BrowseProgram();
    EXPECT_EQ(w.InpProgram->text(), QStringLiteral(ZELVAR_STANDIN_TKPROF));
    w.NextClick();
    QApplication::processEvents();
    EXPECT_TRUE(zelvar::test::findClippedTexts(&w).isEmpty())
        << zelvar::test::describe(zelvar::test::findClippedTexts(&w)).toStdString();
    zelvar::test::saveScreenshot(&w, QStringLiteral("tkprof-2-options"));
    zelvar::shell::setScriptFileDialog(previous);
}
