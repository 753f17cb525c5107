// The export wizard on the embedded server through the host's callbacks: catalogue
// lists, page flow, settings, and runs of the stand-in export tool.
#include "DumpkitFixture.h"

#include "actionmodule/CatalogueQueries.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

namespace zelvar::test {
namespace {

using namespace zelvar::dumpkit;

class ExportWizardTest : public DumpkitFixture {
protected:
    void SetUp() override
    {
        DumpkitFixture::SetUp();
        // The database lives on between the tests: the tables may be there already.
        QString error;
        for (const char* sql : {"CREATE TABLE DK_A (N NUMBER)", "CREATE TABLE DK_B (N NUMBER)"}) {
            const int code = hostExecuteSql(QString::fromLatin1(sql), error);
            ASSERT_TRUE(code == 0 || code == 955) << error.toStdString();
        }
    }
    // Fills page 3 with a dump file in the test folder; the path.
    QString setDump(TfrmMainExp& w, const QString& name = QStringLiteral("out/FULL.DMP"))
    {
        QDir().mkpath(QFileInfo(tmp.file(name)).path());
        w.InpDmpFile->setText(tmp.file(name));
        return tmp.file(name);
    }
};

int32_t failingSql(const char16_t*, const char16_t** message)
{
    *message = u"ORA-00942: table or view does not exist";
    return 942;
}
int32_t failingNext()
{
    return 1013;
}

TEST_F(ExportWizardTest, CatalogueListsThroughTheHost)
{
    QStringList users{"KEPT"};
    ASSERT_TRUE(GetUserList(users));
    EXPECT_TRUE(users.contains("ZELVAR") && users.contains("SYSTEM")) << users.join(',').toStdString();
    QStringList tables;
    ASSERT_TRUE(GetOwnerTables(tables, "ZELVAR"));
    EXPECT_TRUE(tables.contains("ZELVAR.DK_A") && tables.contains("ZELVAR.DK_B"));
    QStringList all;
    ASSERT_TRUE(GetOwnerTables(all, ""));
    EXPECT_TRUE(all.contains("ZELVAR.DK_A"));
    // A quote in the owner stays inside the literal.
    QStringList none{"KEPT"};
    EXPECT_TRUE(GetOwnerTables(none, "O'X"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(eventLines().filter("テーブル一覧取得").isEmpty());
    // No grantee: no query at all.
    registerCallback(cbExecuteSql, reinterpret_cast<THostCallback>(&failingSql));
    EXPECT_FALSE(HasGrantedRole("", "DBA"));
    EXPECT_TRUE(eventLines().isEmpty());

    // A failed statement: one error line under the operation tag; the list is kept.
    QStringList kept{"KEPT"};
    EXPECT_FALSE(GetUserList(kept));
    EXPECT_EQ(kept, QStringList{"KEPT"});
    ASSERT_EQ(eventLines().size(), 1);
    EXPECT_TRUE(eventLines().first().contains("ユーザ一一覧取得(SELECT)"));
    EXPECT_TRUE(eventLines().first().contains("ORA-00942"));
    EXPECT_EQ(hostErrorText(), "ORA-00942: table or view does not exist");

    // A failing row step ends the loop and is logged the same way.
    registerCallback(cbExecuteSql, shell::hostCallback(shell::ModuleTable::Action, cbExecuteSql));
    registerCallback(cbNext, reinterpret_cast<THostCallback>(&failingNext));
    EventLogLines.clear();
    EXPECT_FALSE(GetOwnerTables(kept, "ZELVAR"));
    EXPECT_EQ(kept, QStringList{"KEPT"});
    ASSERT_EQ(eventLines().size(), 1);
    EXPECT_TRUE(eventLines().first().contains("テーブル一覧取得(SELECT)"));

    // An empty slot: the operation fails quietly.
    clearCallbackSlots();
    EXPECT_FALSE(GetTablespaceList(kept));
    EXPECT_FALSE(hostConfirm("x"));
}

TEST_F(ExportWizardTest, PagesAndModeChangesEmptyTheSelection)
{
    auto w = openWizard();
    EXPECT_EQ(w->windowTitle(), "エクスポート - ZELVAR");
    EXPECT_EQ(w->lblTitle->text(), "処理の選択");
    EXPECT_FALSE(w->btnBack->isVisible());
    EXPECT_EQ(w->FMode, 2);
    w->rbTable->click();
    w->btnNext->click();
    ASSERT_EQ(w->currentPage(), 2);
    EXPECT_TRUE(w->cbxAllUser->isVisible());
    EXPECT_FALSE(w->btnNext->isEnabled());
    const int tables = w->lbxAllObject->count();
    EXPECT_FALSE(w->lbxAllObject->findItems("ZELVAR.DK_A", Qt::MatchExactly).isEmpty());
    w->btnAllAdd->click();
    EXPECT_EQ(w->lbxSelObject->count(), tables);
    EXPECT_EQ(w->lbxAllObject->count(), 0);
    EXPECT_TRUE(w->btnNext->isEnabled());
    w->btnBack->click();
    w->rbOwner->click();
    EXPECT_EQ(w->lbxSelObject->count(), 0);
    w->btnNext->click();
    EXPECT_FALSE(w->cbxAllUser->isVisible());
    EXPECT_FALSE(w->lbxAllObject->findItems("ZELVAR", Qt::MatchExactly).isEmpty());

    // The full mode skips the object page both ways.
    w->btnBack->click();
    w->rbFull->click();
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 3);
    EXPECT_EQ(w->btnNext->text(), "完了");
    EXPECT_FALSE(w->btnNext->isEnabled());
    setDump(*w);
    EXPECT_TRUE(w->btnNext->isEnabled());
    w->btnBack->click();
    EXPECT_EQ(w->currentPage(), 1);

    // Direct disables the buffer; the defaults come back with btnInit.
    w->cbxDirect->setChecked(true);
    EXPECT_FALSE(w->InpBuffer->isEnabled());
    w->btnInit->click();
    EXPECT_TRUE(w->InpBuffer->isEnabled());
    w->btnHelp->click();
}

TEST_F(ExportWizardTest, ValidationAndNoToReplaceWriteNothing)
{
    auto w = openWizard();
    w->rbFull->click();
    w->btnNext->click();
    const QString dump = setDump(*w);
    w->InpBuffer->clear();
    w->btnNext->click();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), "警告|「バッファ長」 が、設定されていません！");
    w->InpBuffer->setText("4096");
    w->rbUserSpecify->click();
    EXPECT_TRUE(w->InpUser->isEnabled());
    w->btnNext->click();
    EXPECT_EQ(shown.last(), "警告|「ユーザＩＤ」 が、設定されていません！");
    w->rbLogonUser->click();

    ASSERT_TRUE(writeFile(dump, "old"));
    replaceAnswer = platform::IDNO;
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 3);
    EXPECT_FALSE(QFile::exists(tmp.file("prog/TELO.CFG")));
    EXPECT_FALSE(QFile::exists(exportParameterFile(dump)));
    EXPECT_EQ(readFile(dump), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(tmp.file("record.txt")));

    // No to the run question: nothing either.
    replaceAnswer = platform::IDYES;
    runAnswer = platform::IDNO;
    w->btnNext->click();
    EXPECT_FALSE(QFile::exists(tmp.file("prog/TELO.CFG")));
    EXPECT_FALSE(QFile::exists(tmp.file("record.txt")));
}

TEST_F(ExportWizardTest, ForegroundRunFillsTheLogAndLeavesNoSecret)
{
    // The tool writes its first line and waits until the log page has shown it.
    qputenv("ZELVAR_STANDIN_WAIT", QFile::encodeName(tmp.file("go")));
    auto w = openWizard();
    chooseUsers(*w, {"ZELVAR", "SYSTEM"});
    const QString dump = setDump(*w);
    ASSERT_TRUE(writeFile(dump, "previous dump"));
    w->cbxParDelete->setChecked(true);
    w->cbxLogDelete->setChecked(false);
    QString seenWhileRunning;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!seenWhileRunning.isEmpty() || !w->LogText->toPlainText().contains("開始します")) return;
        seenWhileRunning = w->LogText->toPlainText();
        EXPECT_FALSE(w->btnNext->isEnabled());
        EXPECT_FALSE(w->btnCancel->isEnabled());
        EXPECT_EQ(w->lblTitle->text(), "エクスポートを実行しています。");
        EXPECT_EQ(w->lblExplanation->text(), "実行結果が、逐次下に表示されています。尚、実行中は画面を閉じないで下さい。\n"
                                             "処理を中断する場合は「Esc」ボタンを押して下さい。");
        writeFile(tmp.file("go"), "");
    });
    poll.start(10);
    w->btnNext->click();
    poll.stop();

    EXPECT_FALSE(seenWhileRunning.contains("正常に終了"));
    EXPECT_TRUE(w->LogText->toPlainText().contains("エクスポート: 表 2 を出力しました。"));
    EXPECT_TRUE(w->LogText->toPlainText().contains("正常に終了"));
    EXPECT_EQ(w->currentPage(), 4);
    EXPECT_EQ(w->lblTitle->text(), "エクスポートが、終了しました。");
    EXPECT_EQ(w->btnCancel->text(), "閉じる(&C)");
    EXPECT_TRUE(w->btnNext->isEnabled() && w->btnCancel->isEnabled());

    // The tool got one argument and read its logon from an owner-only file.
    const QStringList rec = recorded();
    ASSERT_GE(rec.size(), 5);
    EXPECT_EQ(rec[0], "argc=1");
    ASSERT_TRUE(rec[1].startsWith("argv=PARFILE=" + tmp.file("tmp/"))) << rec[1].toStdString();
    EXPECT_EQ(rec[2], "mode=600");
    EXPECT_EQ(rec[3], "parfile=");
    EXPECT_EQ(rec[4], "USERID='ZELVAR/zelvar@DK'");
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(',').toStdString();

    // The kept parameter file is the run's without the logon, byte for byte.
    const QByteArray kept = readFile(exportParameterFile(dump));
    EXPECT_FALSE(kept.contains("zelvar@"));
    QStringList users{"SYSTEM", "ZELVAR"};
    ExportOptions defaults;
    EXPECT_EQ(kept, parameterFileBytes(exportParameterLines(ExportUsers, dump, defaults, users)));
    EXPECT_TRUE(kept.endsWith("OWNER=(\n\"SYSTEM\",\n\"ZELVAR\"\n)\n"));
    // The old dump went to its backup; the log file is not kept.
    EXPECT_EQ(readFile(dump + ".~1~"), QByteArray("previous dump"));
    EXPECT_FALSE(QFile::exists(exportLogFile(dump)));

    // Start and end in the event log, no password anywhere.
    const QStringList events = eventLines();
    EXPECT_FALSE(events.filter("エクスポート開始しました。 (ユーザー・モード)").isEmpty());
    EXPECT_FALSE(events.filter("エクスポートが完了しました。").isEmpty());
    for (const QString& line : events)
        EXPECT_FALSE(line.contains("zelvar@")) << line.toStdString();
    EXPECT_EQ(abortQuestions, 0);

    // The settings were written on the confirmed run.
    TMemIniFile ini(tmp.file("prog/TELO.CFG"));
    EXPECT_EQ(ini.ReadString("Export", "LogDelete", ""), "0");
    EXPECT_EQ(ini.ReadString("Export", "Program", ""), kStandInExp);

    // Printing the log goes to the host's preview.
    w->btnNext->click();
}

TEST_F(ExportWizardTest, EscapeAndYesStopTheTool)
{
    // The tool waits for a file that never comes: only the stop ends it.
    qputenv("ZELVAR_STANDIN_WAIT", QFile::encodeName(tmp.file("never")));
    auto w = openWizard();
    w->rbFull->click();
    w->btnNext->click();
    const QString dump = setDump(*w);
    // An Escape before the run asks nothing.
    QTest::keyClick(w->InpDmpFile, Qt::Key_Escape);
    EXPECT_TRUE(escapeRequested().load());
    EXPECT_TRUE(w->isVisible());
    abortAnswer = platform::IDNO;
    int escapes = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!w->LogText->toPlainText().contains("開始します")) return;
        // The first Escape is answered No, the second Yes.
        if (escapes < 2 && abortQuestions == escapes) {
            if (escapes == 1) abortAnswer = platform::IDYES;
            ++escapes;
            QTest::keyClick(w->LogText, Qt::Key_Escape);
        }
    });
    poll.start(10);
    w->btnNext->click();
    poll.stop();
    EXPECT_EQ(abortQuestions, 2);
    EXPECT_FALSE(w->LogText->toPlainText().contains("正常に終了"));
    // A stopped run is no success.
    EXPECT_EQ(w->lblTitle->text(), "エクスポートが失敗しました！ 処理を中止しました。");
    EXPECT_TRUE(eventLines().filter("エクスポートが完了しました。").isEmpty());
    EXPECT_FALSE(eventLines().filter("エクスポートが失敗しました！").isEmpty());
    EXPECT_TRUE(tempFiles().isEmpty()) << tempFiles().join(',').toStdString();
    EXPECT_FALSE(QFile::exists(exportParameterFile(dump)) && !w->cbxParDelete->isChecked());
    EXPECT_TRUE(w->btnCancel->isEnabled());
}

TEST_F(ExportWizardTest, MissingProgramGivesTheStartError)
{
    auto w = openWizard();
    w->rbFull->click();
    w->btnNext->click();
    setDump(*w);
    w->cbxParDelete->setChecked(false);
    w->InpProgram->setText(tmp.file("no/such/exp"));
    w->btnNext->click();
    ASSERT_FALSE(shown.filter("実行エラー[" + tmp.file("no/such/exp") + "]").isEmpty())
        << shown.join('\n').toStdString();
    for (const QString& s : shown)
        EXPECT_FALSE(s.contains("zelvar@")) << s.toStdString();
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(eventLines().filter("エクスポートが完了しました。").isEmpty());
    // Back on the page that starts the run, ready to correct the program and run again.
    EXPECT_EQ(w->currentPage(), 3);
    EXPECT_TRUE(w->btnNext->isEnabled() && w->btnCancel->isEnabled() && w->btnBack->isVisible());
    EXPECT_EQ(w->btnNext->text(), "完了");
    const QStringList failed = eventLines().filter("エクスポートが失敗しました！");
    ASSERT_EQ(failed.size(), 1) << eventLines().join('\n').toStdString();
    EXPECT_TRUE(failed[0].contains("実行エラー[" + tmp.file("no/such/exp") + "]")) << failed[0].toStdString();
}

TEST_F(ExportWizardTest, FailedRunIsReportedAsFailureAndKeepsItsLog)
{
    qputenv("ZELVAR_STANDIN_EXIT", "1");
    auto w = openWizard();
    w->rbFull->click();
    w->btnNext->click();
    // A Japanese dump name reaches the tool as the same path: it writes its log beside the dump.
    const QString dump = setDump(*w, QStringLiteral("出力/日本語名のダンプ.DMP"));
    w->cbxLogDelete->setChecked(false);
    w->btnNext->click();
    EXPECT_EQ(w->currentPage(), 4);
    EXPECT_EQ(w->lblTitle->text(), "エクスポートが失敗しました！ 終了ステータス: 1");
    EXPECT_TRUE(w->btnNext->isEnabled() && w->btnCancel->isEnabled());
    EXPECT_TRUE(eventLines().filter("エクスポートが完了しました。").isEmpty());
    const QStringList failed = eventLines().filter("エクスポートが失敗しました！");
    ASSERT_EQ(failed.size(), 1) << eventLines().join('\n').toStdString();
    EXPECT_TRUE(failed[0].contains("終了ステータス: 1")) << failed[0].toStdString();
    // The log of a failed run stays for the user to read, though not asked to be kept.
    EXPECT_EQ(readFile(exportLogFile(dump)), QByteArray("Export terminated successfully.\n"));
}

TEST_F(ExportWizardTest, BackgroundRunGoesThroughTheHost)
{
    struct Run {
        QString commandLine, parameterFile, logFile;
        bool keepPar = true, keepLog = false;
    };
    QList<Run> runs;
    // The host as the main window's background runs act: the announcement first.
    shell::moduleServices().startExport = [&](int actionId, const QString& cl, const QString& par,
                                              const QString& log, bool keepPar, bool keepLog) {
        EXPECT_EQ(actionId, 2);
        runs << Run{cl, par, log, keepPar, keepLog};
        displayMessageExport();
    };
    auto w = openWizard();
    chooseUsers(*w, {"ZELVAR"});
    const QString dump = setDump(*w);
    w->cbxBackground->setChecked(true);
    w->btnNext->click();
    shell::moduleServices().startExport = nullptr;

    ASSERT_EQ(runs.size(), 1);
    const Run& r = runs.first();
    EXPECT_EQ(r.commandLine, "\"" + kStandInExp + "\" PARFILE='" + r.parameterFile + "'");
    EXPECT_FALSE(r.commandLine.contains("zelvar@"));
    EXPECT_TRUE(r.parameterFile.startsWith(tmp.file("tmp/")));
    EXPECT_TRUE(readFile(r.parameterFile).startsWith("USERID='ZELVAR/zelvar@DK'\n"));
    EXPECT_FALSE(r.keepPar);
    EXPECT_TRUE(r.keepLog);
    EXPECT_EQ(r.logFile, exportLogFile(dump));
    // The announcement wrote the start line, showed the note and closed the wizard.
    EXPECT_FALSE(eventLines().filter("エクスポート開始しました。 (ユーザー・モード)").isEmpty());
    EXPECT_TRUE(
        shown.contains("情報|エクスポートを開始しました。\r\nエクスポートの終了は、［セッション情報］画面で"
                       "確認することができます。"))
        << shown.join('\n').toStdString();
    EXPECT_FALSE(w->isVisible());
    QFile::remove(r.parameterFile);
}

TEST_F(ExportWizardTest, BackgroundRunNotStartedKeepsTheWizardOpen)
{
    auto w = openWizard();
    chooseUsers(*w, {"ZELVAR"});
    setDump(*w);
    w->cbxBackground->setChecked(true);
    // Not connected: the host starts nothing and sends no announcement.
    dmMain->DB->Close();
    w->btnNext->click();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentPage(), 4);
    EXPECT_TRUE(w->btnNext->isEnabled() && w->btnCancel->isEnabled());
    EXPECT_TRUE(tempFiles().isEmpty());
    EXPECT_TRUE(eventLines().filter("エクスポート開始しました").isEmpty());
}

TEST_F(ExportWizardTest, StoredSettingsFillTheForm)
{
    ASSERT_TRUE(
        writeFile(tmp.file("prog/TELO.CFG"),
                  "[Export]\r\nDirect=1\r\nAllUser=1\r\nBackground=1\r\nStatistics=2\r\nProgram=/x/exp\r\n"));
    auto w = std::make_unique<TfrmMainExp>();
    EXPECT_FALSE(w->InpBuffer->isEnabled());
    EXPECT_TRUE(w->cbxAllUser->isChecked());
    // All owners' tables are read at once.
    EXPECT_FALSE(w->lbxAllObject->findItems("ZELVAR.DK_A", Qt::MatchExactly).isEmpty());
    EXPECT_TRUE(w->cbxBackground->isChecked());
    EXPECT_EQ(w->InpProgram->text(), "/x/exp");
    EXPECT_EQ(w->formOptions().statistics, 2);
}

} // namespace
} // namespace zelvar::test
