// The bulk loader wizard on the embedded server: the control and data files it writes
// (compared with stored files), the load through a stand-in loader that records its
// arguments and parameter file, the log page, the refusals and the opener.
#include "ScriptDialogsFixture.h"

#include "components/NumberEdit.h"
#include "core/FileUtils.h"
#include "core/TextFiles.h"
#include "objecteditors/SQLLoader.h"
#include "platform/IniFile.h"
#include "shell/ScriptPrinting.h"
#include "shell/SetupCmd.h"
#include "shell/WindowOpeners.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

class SQLLoaderTest : public ScriptDialogsFixture {
protected:
    void SetUp() override
    {
        ScriptDialogsFixture::SetUp();
        // A skip or a fatal failure in the base returns from the base's SetUp only, so this has to
        // be checked before the table is created on a connection that may not exist.
        if (IsSkipped() || HasFatalFailure()) return;
        savedDateFormat_ = OptFormatDate;
        // The date format is a setting, so it is fixed here; the output could otherwise differ
        // from the stored files.
        OptFormatDate = QStringLiteral("yyyy/MM/dd");
        // The rows are chosen for the data file: text outside ASCII, a value that holds double
        // quotes, a date with a time and a missing date.
        table(QStringLiteral("LDR_ITEMS"), QStringLiteral("ID NUMBER(5), NAME VARCHAR2(20), ADDED DATE"),
              {QStringLiteral("1, 'ペン', TO_DATE('2026-04-01 09:30:00', 'YYYY-MM-DD HH24:MI:SS')"),
               QStringLiteral("2, 'say \"hi\"', NULL")});
        // The trailing slash is needed, because the tests build file names by appending to this
        // string.
        out = folder.file(QStringLiteral("OUT/"));
        QDir().mkpath(out);
        record = folder.file(QStringLiteral("record.txt"));
        qputenv("ZELVAR_STANDIN_RECORD", QFile::encodeName(record));
        messages.setAnswer(IDYES);
        EventLogLines.clear();
    }
    void TearDown() override
    {
        qunsetenv("ZELVAR_STANDIN_RECORD");
        // The saved format is still null when SetUp stopped early, and then there is nothing to
        // restore.
        if (!savedDateFormat_.isNull()) OptFormatDate = savedDateFormat_;
        ScriptDialogsFixture::TearDown();
    }
    QString items() const { return owner() + QStringLiteral(".LDR_ITEMS"); }
    // Builds a wizard for the given tables and shows it without a modal loop, so the test keeps
    // control. Focus and visibility can be checked afterwards because the window is really shown.
    std::unique_ptr<TfrmSQLLoader> wizard(const QStringList& tables)
    {
        auto w = std::make_unique<TfrmSQLLoader>();
        w->SetObjectList(tables);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Runs the export page with the given boxes into the output folder.
    void exportFiles(TfrmSQLLoader& w, bool ctl, bool data, bool addToCtl)
    {
        // The first Next goes from the choice of mode to the export page; the second one, at the
        // end, writes the files. The folder and boxes can be set only in between.
        w.rbOutputData->setChecked(true);
        w.btnNextClick();
        ASSERT_EQ(w.CurrentPage(), TfrmSQLLoader::pgDataSelect);
        w.InpOutFolder->setText(out);
        w.cbxCtlFile->setChecked(ctl);
        w.cbxDataFile->setChecked(data);
        (addToCtl ? w.rbAddCtl : w.rbFileOut)->setChecked(true);
        // setChecked() does not raise clicked(), so the handler that applies the rules between the
        // boxes is called by hand.
        w.OptionClick();
        w.btnNextClick();
    }
    // Goes to the load page and starts the load; returns once the run has ended.
    void load(TfrmSQLLoader& w, const QString& program)
    {
        // The choice of mode is skipped when the wizard already stands on the load page, so the
        // same wizard can be used for another run after a failed one.
        if (w.CurrentPage() == TfrmSQLLoader::pgModeSelect) {
            w.rbLosder->setChecked(true);
            w.btnNextClick();
        }
        ASSERT_EQ(w.CurrentPage(), TfrmSQLLoader::pgDataLoad);
        w.InpProgram->setText(program);
        QEventLoop loop;
        // Set before the start, so that the end of even a very short run is reported to it.
        w.OnRunEnded = [&] { loop.quit(); };
        w.btnNextClick();
        // A run that was refused or has already ended must not enter the loop: quit() before
        // exec() has no effect, and the wait would last until the timer.
        if (w.Running()) {
            // Ends the wait after 60 seconds if the loader hangs; the check below then fails
            // because the run is still going. With the loop as its context, the timer is dropped
            // together with the loop.
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        EXPECT_FALSE(w.Running());
    }
    QStringList recorded() const
    {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Compares the file with a stored one, its first line (the time of writing) checked
    // and left out; ZELVAR_UPDATE_GOLDEN=1 rewrites the stored file.
    static void expectGoldenFile(const QString& path, const QString& name)
    {
        QStringList lines = zelvar::core::loadTextLines(path);
        ASSERT_FALSE(lines.isEmpty()) << path.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^-- \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                        .match(lines[0])
                        .hasMatch())
            << lines[0].toStdString();
        // The time differs on each run, so after its form is checked a fixed text takes its place.
        // The rest of the file is compared line by line through the joined text, which does not
        // depend on the line endings.
        lines[0] = QStringLiteral("--");
        const QString actual = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const QString golden = QStringLiteral(ZELVAR_TEST_DATA_DIR "/") + name;
        // The stored file is written before it is read back, so in this mode the comparison
        // matches the output of the moment. The result has to be read by eye before it is kept.
        if (qEnvironmentVariableIntValue("ZELVAR_UPDATE_GOLDEN") == 1) writeFile(golden, actual.toUtf8());
        EXPECT_EQ(actual, QString::fromUtf8(readFile(golden))) << name.toStdString();
    }
    // A data file has no line with the time, so it is compared from its first line on.
    static void expectDataGolden(const QString& path, const QString& name)
    {
        const QString actual = zelvar::core::loadTextLines(path).join(QLatin1Char('\n')) + QLatin1Char('\n');
        const QString golden = QStringLiteral(ZELVAR_TEST_DATA_DIR "/") + name;
        if (qEnvironmentVariableIntValue("ZELVAR_UPDATE_GOLDEN") == 1) writeFile(golden, actual.toUtf8());
        EXPECT_EQ(actual, QString::fromUtf8(readFile(golden))) << name.toStdString();
    }

    QString out, record;

private:
    QString savedDateFormat_;
};

} // namespace

TEST_F(SQLLoaderTest, ExportedFilesByTheBoxesMatchTheStoredOnes)
{
    // The null pointers do double duty: they say that a file must not exist, and they skip its
    // comparison.
    struct Case {
        const char* what;
        bool ctl, data, addToCtl;
        const char* ctlGolden; // nullptr: no control file
        const char* datGolden; // nullptr: no data file
    };
    // Three rows share one control file: it must be the same whether the data goes to its own
    // file, is not written, or the choice to add it was left over. Only the row with all three
    // flags on expects the data inside.
    const Case cases[] = {
        {"control file alone", true, false, false, "loader_separate.ctl", nullptr},
        {"data in a separate file", true, true, false, "loader_separate.ctl", "loader_items.dat"},
        {"data added to the control file", true, true, true, "loader_inline.ctl", nullptr},
        // "制御ファイルに追加" left checked from before the data box was cleared
        {"leftover add with the data box cleared", true, false, true, "loader_separate.ctl", nullptr},
        {"data file alone", false, true, false, nullptr, "loader_items.dat"},
    };
    const QString ctl = out + items() + QStringLiteral(".CTL");
    const QString dat = out + items() + QStringLiteral(".DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Files of the row before would make the existence checks pass wrongly, and would be moved
        // to backup names by the export.
        QFile::remove(ctl);
        QFile::remove(dat);
        messages.shown.clear();
        auto w = wizard({items()});
        exportFiles(*w, c.ctl, c.data, c.addToCtl);
        EXPECT_EQ(w->result(), QDialog::Accepted);
        ASSERT_FALSE(messages.shown.isEmpty());
        // The question is the first message and the report of success the last; what may come
        // between them is left open.
        EXPECT_EQ(messages.shown.first().text, QStringLiteral("ファイルを出力します。 出力を開始しますか？"));
        EXPECT_EQ(messages.shown.last().text, QStringLiteral("ファイルの出力が、終了しました｡"));
        EXPECT_EQ(messages.shown.last().caption, QStringLiteral("確認"));
        EXPECT_EQ(QFile::exists(ctl), c.ctlGolden != nullptr);
        EXPECT_EQ(QFile::exists(dat), c.datGolden != nullptr);
        if (c.ctlGolden) expectGoldenFile(ctl, QLatin1String(c.ctlGolden));
        if (c.datGolden) expectDataGolden(dat, QLatin1String(c.datGolden));
    }
    // the folder is kept for the next export
    auto ini = OpenConfigIni();
    EXPECT_EQ(ini->ReadString(QStringLiteral("Loader"), QStringLiteral("OutFolder"), QString()), out);
    // A second wizard reads the folder back from the settings file, so the kept value is really
    // used and not just written.
    EXPECT_EQ(wizard({items()})->InpOutFolder->text(), out);
}

TEST_F(SQLLoaderTest, TheExportRuleAndBackupsOfEarlierFiles)
{
    auto w = wizard({items()});
    w->btnNextClick();
    ASSERT_EQ(w->CurrentPage(), TfrmSQLLoader::pgDataSelect);
    EXPECT_EQ(w->btnNext->text(), QStringLiteral("完了"));
    // The first three members are the boxes as set, the last three the state that OptionClick()
    // must give.
    struct Rule {
        bool ctl, data, addToCtl;
        bool addEnabled, fileOutEnabled, next;
    };
    // The rows agree with this rule: adding needs both files, a separate file needs the data box,
    // and Next needs at least one file. In the fourth row the data is to be added to a control
    // file that is not written, so Next is off until the other choice is made.
    const Rule rules[] = {
        {true, false, false, false, false, true}, {false, false, false, false, false, false},
        {false, true, false, false, true, true},  {false, true, true, false, true, false},
        {true, true, true, true, true, true},
    };
    for (const Rule& r : rules) {
        w->cbxCtlFile->setChecked(r.ctl);
        w->cbxDataFile->setChecked(r.data);
        (r.addToCtl ? w->rbAddCtl : w->rbFileOut)->setChecked(true);
        w->OptionClick();
        EXPECT_EQ(w->rbAddCtl->isEnabled(), r.addEnabled) << r.ctl << r.data << r.addToCtl;
        EXPECT_EQ(w->rbFileOut->isEnabled(), r.fileOutEnabled) << r.ctl << r.data << r.addToCtl;
        EXPECT_EQ(w->btnNext->isEnabled(), r.next) << r.ctl << r.data << r.addToCtl;
    }
    // back enables the next button again and returns to the first page
    w->btnBackClick();
    // Going back has to undo what the rule did to the button, or a refused combination would leave
    // the first page without a way on.
    EXPECT_EQ(w->CurrentPage(), TfrmSQLLoader::pgModeSelect);
    EXPECT_TRUE(w->btnNext->isEnabled());

    // earlier files move to their backup names whatever the backup setting says
    OptMakeBackup = false;
    const QString ctl = out + items() + QStringLiteral(".CTL");
    const QString dat = out + items() + QStringLiteral(".DAT");
    writeFile(ctl, "old control\r\n");
    writeFile(dat, "old data\r\n");
    auto again = wizard({items()});
    exportFiles(*again, true, true, false);
    // The test's folder holds no backup yet, so the first number is used. The old bytes must be
    // found there unchanged.
    EXPECT_EQ(readFile(ctl + QStringLiteral(".~1~")), QByteArray("old control\r\n"));
    EXPECT_EQ(readFile(dat + QStringLiteral(".~1~")), QByteArray("old data\r\n"));
    // The name itself now belongs to the new control file, so the old one was moved and not
    // appended to.
    EXPECT_TRUE(zelvar::core::loadTextLines(ctl).contains(QStringLiteral("LOAD DATA")));
}

TEST_F(SQLLoaderTest, TwoTablesDisableTheLoadAndWriteTwoSetsOfFiles)
{
    table(QStringLiteral("LDR_MORE"), QStringLiteral("K VARCHAR2(5)"), {QStringLiteral("'x'")});
    const QString more = owner() + QStringLiteral(".LDR_MORE");
    auto w = wizard({items(), more});
    // With two tables the load cannot be chosen, and the export is preselected. The single table
    // below shows that it is the number of tables that decides.
    EXPECT_FALSE(w->rbLosder->isEnabled());
    EXPECT_FALSE(w->lblLoader->isEnabled());
    EXPECT_TRUE(w->rbOutputData->isChecked());
    EXPECT_TRUE(wizard({items()})->rbLosder->isEnabled());
    exportFiles(*w, true, true, false);
    // Two tables with two files each: all four must exist after a single run.
    for (const QString& name : {items(), more})
        for (const char* ext : {".CTL", ".DAT"})
            EXPECT_TRUE(QFile::exists(out + name + QLatin1String(ext)))
                << (name + QLatin1String(ext)).toStdString();
    // without the owner in INTO TABLE
    auto plain = wizard({more});
    // This box changes the text inside the control file. The file name keeps its owner, as the
    // path read below shows.
    plain->cbxAddOwner->setChecked(false);
    exportFiles(*plain, true, false, false);
    EXPECT_TRUE(zelvar::core::loadTextLines(out + more + QStringLiteral(".CTL"))
                    .contains(QStringLiteral("INTO TABLE LDR_MORE")));
}

TEST_F(SQLLoaderTest, ATableThatCannotBeWrittenIsToldNotReportedAsDone)
{
    // The existing table comes first, so the test can show that its file is kept although the
    // second table fails.
    auto w = wizard({items(), owner() + QStringLiteral(".NO_SUCH_TABLE")});
    exportFiles(*w, true, false, false);
    EXPECT_TRUE(QFile::exists(out + items() + QStringLiteral(".CTL")));
    ASSERT_FALSE(messages.shown.isEmpty());
    // The mask keeps the bits of the flags that hold the icon; the buttons and the other flags do
    // not matter here.
    EXPECT_EQ(messages.shown.last().flags & 0xF0, unsigned(MB_ICONWARNING));
    EXPECT_TRUE(messages.shown.last().text.contains(owner() + QStringLiteral(".NO_SUCH_TABLE")));
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("ファイルの出力が、終了しました｡")));
}

TEST_F(SQLLoaderTest, LoadWithTheDefaultOptionsThroughTheStandIn)
{
    auto w = wizard({items()});
    exportFiles(*w, true, true, false);
    const QString ctl = out + items() + QStringLiteral(".CTL");
    const QString dat = out + items() + QStringLiteral(".DAT");
    // The export ends the first wizard with Accepted, so the load starts from a new one, as it
    // would for a user.
    auto l = wizard({items()});
    l->rbLosder->setChecked(true);
    l->btnNextClick();
    ASSERT_EQ(l->CurrentPage(), TfrmSQLLoader::pgDataLoad);
    for (TNumberEdit* f :
         {l->InpDiscardMax, l->InpSkip, l->InpLoad, l->InpErrors, l->InpRows, l->InpBindSize})
        EXPECT_EQ(f->text(), QStringLiteral("0"));
    l->InpCtlFile->setText(ctl);
    // Stands for leaving the field, which looks into the control file for its data. This one has
    // its data in a separate file, so no hint is shown.
    l->InpCtlFileExit();
    EXPECT_TRUE(l->lblHint->isHidden());
    l->InpDataFile->setText(dat);
    // Checked so that the button below has something to clear. It also fills in the defaults,
    // which appear in the parameter file as ERRORS=50, ROWS=64 and BINDSIZE=65536.
    l->cbxDirect->setChecked(true);
    l->btnInitClick();
    EXPECT_FALSE(l->cbxDirect->isChecked());
    messages.shown.clear();
    load(*l, QStringLiteral(ZELVAR_STANDIN_SQLLDR));

    // The parameter file and the log both go to the folder of the control file, and the log takes
    // its name from it.
    const QString par = out + QStringLiteral("LOAD.PAR");
    const QString log = out + items() + QStringLiteral(".LOG");
    // The loader gets one argument, the name of the parameter file. The logon stands inside that
    // file, which only its owner can read (mode 600), so the password does not show on the command
    // line. DISCARDMAX, SKIP and LOAD have no line, as their values are 0.
    const QStringList expected = {
        QStringLiteral("argc=1"),
        QStringLiteral("argv=PARFILE=") + par,
        QStringLiteral("mode=600"),
        QStringLiteral("parfile="),
        // the logon's server is the local one: no "@"
        QStringLiteral("USERID=%1/%2").arg(appLogon().user, appLogon().password),
        QStringLiteral("CONTROL=\"%1\"").arg(ctl),
        QStringLiteral("DATA=\"%1\"").arg(dat),
        QStringLiteral("LOG=\"%1\"").arg(log),
        QStringLiteral("ERRORS=50"),
        QStringLiteral("ROWS=64"),
        QStringLiteral("BINDSIZE=65536"),
    };
    EXPECT_EQ(recorded(), expected);
    // The parameter file holds the password, so it must be gone after the run. The log is removed
    // too, once its text is on the log page.
    EXPECT_FALSE(QFile::exists(par));
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_EQ(l->CurrentPage(), TfrmSQLLoader::pgLog);
    EXPECT_EQ(l->Label3->text(), QStringLiteral("データの取り込みが、終了しました｡"));
    EXPECT_EQ(l->btnNext->text(), QStringLiteral("印刷(&P)"));
    EXPECT_EQ(l->btnCancel->text(), QStringLiteral("閉じる(&C)"));
    EXPECT_FALSE(l->btnBack->isVisible());
    EXPECT_TRUE(l->LogText->toPlainText().contains(QStringLiteral("2 Rows successfully loaded.")))
        << l->LogText->toPlainText().toStdString();
    // the log's columns line up
    EXPECT_EQ(QFontMetrics(l->LogText->font()).horizontalAdvance(QStringLiteral("iiii")),
              QFontMetrics(l->LogText->font()).horizontalAdvance(QStringLiteral("WWWW")));
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("データの取り込みが、終了しました｡"));
    EXPECT_EQ(messages.shown.last().caption, QStringLiteral("確認"));
    // the program is kept; the password reaches no event line
    EXPECT_EQ(OpenConfigIni()->ReadString(QStringLiteral("Loader"), QStringLiteral("ProgramName"), QString()),
              QStringLiteral(ZELVAR_STANDIN_SQLLDR));
    for (const QString& line : EventLogLines)
        EXPECT_FALSE(line.contains(appLogon().password)) << line.toStdString();

    // the log goes to the print preview with its title, uncoloured
    QString previewTitle;
    // The handler takes the place of the preview window, which would wait for a user. It reads the
    // title while the print job is set up, and the previous handler is put back right after the
    // click.
    const auto previous = zelvar::shell::setScriptPreviewHandler(
        [&](QPrintPreviewDialog&) { previewTitle = zelvar::shell::scriptPrint().Title; });
    // On the log page the Next button prints.
    l->btnNextClick();
    zelvar::shell::setScriptPreviewHandler(previous);
    EXPECT_EQ(messages.shown.last().text,
              QStringLiteral("ＳＱＬローダ・ログを印刷します。 印刷を開始しますか？"));
    EXPECT_EQ(previewTitle, QStringLiteral("ＳＱＬローダログの内容 (%1)").arg(log));
}

TEST_F(SQLLoaderTest, InlineDataLeavesOutTheDataLineAndATypedUserWithAServer)
{
    auto w = wizard({items()});
    exportFiles(*w, true, true, true);
    const QString ctl = out + items() + QStringLiteral(".CTL");
    // Set after the export, so that it touches just the load. A server other than the local one
    // has to appear after "@" in USERID.
    CurrentServer = QStringLiteral("ORCL");
    auto l = wizard({items()});
    l->rbLosder->setChecked(true);
    l->btnNextClick();
    // a control file chosen in the dialog runs the inline test
    const auto previous = zelvar::shell::setScriptFileDialog(
        [&](QWidget*, const zelvar::shell::ScriptFileRequest&) { return QStringList{ctl}; });
    // Button 1 belongs to the control file. Choosing a file must run the same test as leaving the
    // field, because the user may not enter the field at all.
    l->btnFolderDialogClick(1);
    zelvar::shell::setScriptFileDialog(previous);
    EXPECT_EQ(l->InpCtlFile->text(), ctl);
    EXPECT_FALSE(l->lblHint->isHidden());
    EXPECT_FALSE(l->imgHint->isHidden());
    // The control file brings its own data, so a separate data file can be neither typed nor
    // chosen.
    EXPECT_FALSE(l->InpDataFile->isEnabled());
    EXPECT_FALSE(l->btnFolderDialog3->isEnabled());
    l->rbUserSpecify->setChecked(true);
    // Called by hand, since checking the button from code does not raise its click; it enables the
    // fields for the user.
    l->rbUserClick();
    EXPECT_TRUE(l->InpUser->isEnabled());
    l->InpUser->setText(QStringLiteral("scott"));
    l->InpPass->setText(QStringLiteral("tiger"));
    l->InpSkip->clear(); // an emptied field gives no line
    l->cbxParallel->setChecked(true);
    load(*l, QStringLiteral(ZELVAR_STANDIN_SQLLDR));
    const QStringList lines = recorded();
    const QString log = out + items() + QStringLiteral(".LOG");
    // The first four entries (argc, argv, mode and the heading of the parameter file) are skipped.
    // What remains is complete: no DATA line, and no number lines, since the fields hold 0 or are
    // empty.
    EXPECT_EQ(
        lines.mid(4),
        (QStringList{QStringLiteral("USERID=scott/tiger@ORCL"), QStringLiteral("CONTROL=\"%1\"").arg(ctl),
                     QStringLiteral("LOG=\"%1\"").arg(log), QStringLiteral("PARALLEL=TRUE")}));
    EXPECT_EQ(lines.value(2), QStringLiteral("mode=600"));
    EXPECT_TRUE(l->LogText->toPlainText().contains(QStringLiteral("2 Rows successfully loaded.")));
    EXPECT_FALSE(QFile::exists(out + QStringLiteral("LOAD.PAR")));
    // a control file without data shows the data field again
    writeFile(folder.file(QStringLiteral("plain.ctl")), "LOAD DATA\r\nINFILE 'x.DAT'\r\n");
    // Run directly on another file, to show that the hint and the disabled field are taken back.
    l->InlineDataTest(folder.file(QStringLiteral("plain.ctl")));
    EXPECT_TRUE(l->lblHint->isHidden());
    EXPECT_TRUE(l->InpDataFile->isEnabled());
}

// The opening values (0 in every number field) stand for the loader's defaults: no number
// line is written, so every row loads. A run that ends with a status other than 0 or 2 is
// told as a failure with its status and the loader's own message, never as done.
TEST_F(SQLLoaderTest, OpeningValuesLoadEveryRowAndAFailedRunIsToldAsOne)
{
    auto w = wizard({items()});
    exportFiles(*w, true, true, false);
    auto l = wizard({items()});
    l->rbLosder->setChecked(true);
    l->btnNextClick();
    l->InpCtlFile->setText(out + items() + QStringLiteral(".CTL"));
    l->InpDataFile->setText(out + items() + QStringLiteral(".DAT"));
    // One number that is not 0, so that a line is written for it while the other fields stay
    // silent.
    l->InpErrors->setText(QStringLiteral("7"));
    load(*l, QStringLiteral(ZELVAR_STANDIN_SQLLDR));
    const QStringList lines = recorded();
    // Compares the start of each line, so the name LOAD.PAR in the recorded argument is not taken
    // for a LOAD line.
    for (const QString& line : lines)
        for (const char* key : {"DISCARDMAX=", "SKIP=", "LOAD=", "ROWS=", "BINDSIZE="})
            EXPECT_FALSE(line.startsWith(QLatin1String(key))) << line.toStdString();
    // Also proves that there is a record at all; with an empty list the loop above would pass
    // without checking anything.
    EXPECT_TRUE(lines.contains(QStringLiteral("ERRORS=7"))) << lines.join(u'|').toStdString();
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("データの取り込みが、終了しました｡"));

    // The second run must not be judged by the record or the messages of the first.
    QFile::remove(record);
    messages.shown.clear();
    l = wizard({items()});
    l->rbLosder->setChecked(true);
    l->btnNextClick();
    l->InpCtlFile->setText(out + items() + QStringLiteral(".CTL"));
    l->InpDataFile->setText(out + items() + QStringLiteral(".DAT"));
    qputenv("ZELVAR_STANDIN_EXIT", "1");
    load(*l, QStringLiteral(ZELVAR_STANDIN_SQLLDR));
    qunsetenv("ZELVAR_STANDIN_EXIT");
    ASSERT_FALSE(messages.shown.isEmpty());
    // The last message says 終了ステータス, which does not contain 終了しました, so this search finds reports
    // of success alone.
    for (const auto& m : messages.shown)
        EXPECT_FALSE(m.text.contains(QStringLiteral("終了しました"))) << m.text.toStdString();
    EXPECT_TRUE(messages.shown.last().text.startsWith(
        QStringLiteral("データの取り込みに失敗しました！\r\n終了ステータス: 1")))
        << messages.shown.last().text.toStdString();
    EXPECT_TRUE(
        messages.shown.last().text.contains(QStringLiteral("\r\nORA-01017: invalid username/password")))
        << messages.shown.last().text.toStdString();
    // A failed run still shows the log, where the reason can be read; the heading of the page must
    // say that it failed.
    EXPECT_EQ(l->CurrentPage(), TfrmSQLLoader::pgLog);
    EXPECT_EQ(l->Label3->text(), QStringLiteral("データの取り込みに失敗しました！"));
    EXPECT_TRUE(std::any_of(EventLogLines.cbegin(), EventLogLines.cend(), [](const QString& e) {
        return e.contains(QStringLiteral("データの取り込みに失敗しました！"));
    }));
}

TEST_F(SQLLoaderTest, AMissingLogOrAProgramThatCannotStartIsToldAndTheParameterFileGoes)
{
    auto w = wizard({items()});
    exportFiles(*w, true, true, false);
    const QString ctl = out + items() + QStringLiteral(".CTL");
    const QString par = out + QStringLiteral("LOAD.PAR");
    // an earlier parameter file is replaced, never read or kept
    writeFile(par, "USERID=someone/else\r\n");
    auto l = wizard({items()});
    l->rbLosder->setChecked(true);
    l->btnNextClick();
    l->InpCtlFile->setText(ctl);
    l->InpDataFile->setText(out + items() + QStringLiteral(".DAT"));
    // a program that writes no log
    load(*l, QStringLiteral(ZELVAR_STANDIN_TOOL));
    const QString log = out + items() + QStringLiteral(".LOG");
    ASSERT_FALSE(messages.shown.isEmpty());
    EXPECT_EQ(messages.shown.last().text, log + QStringLiteral(" が開けません！"));
    // Without a log there is nothing to show, so the wizard stays on the load page with its
    // buttons enabled and the user can try again.
    EXPECT_EQ(l->CurrentPage(), TfrmSQLLoader::pgDataLoad);
    EXPECT_FALSE(QFile::exists(par));
    EXPECT_TRUE(l->btnNext->isEnabled());
    EXPECT_TRUE(l->btnCancel->isEnabled());

    // a file that is no program
    const QString notProgram = folder.file(QStringLiteral("sqlldr"));
    writeFile(notProgram, "not a program");
    // The same wizard is used again and still stands on the load page. The program cannot be
    // started this time, yet the parameter file written for it must be removed as well.
    load(*l, notProgram);
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("%1 の起動に失敗しました！").arg(notProgram));
    EXPECT_FALSE(QFile::exists(par));
    EXPECT_TRUE(l->btnBack->isEnabled());
}

TEST_F(SQLLoaderTest, LoadInputsAreCheckedInOrder)
{
    auto w = wizard({items()});
    exportFiles(*w, true, true, true); // control file with its data
    const QString inlineCtl = out + items() + QStringLiteral(".CTL");
    const QString plainCtl = folder.file(QStringLiteral("plain.CTL"));
    writeFile(plainCtl, "LOAD DATA\r\n");
    const QString missing = folder.file(QStringLiteral("missing.CTL"));
    // "field" is the object name of the input that must have the focus after the refusal, so that
    // the user can correct it at once.
    struct Case {
        const char* what;
        QString ctl, data, program;
        bool specifyUser;
        QString message;
        const char* field;
    };
    const QString program = QStringLiteral(ZELVAR_STANDIN_SQLLDR);
    // Each row has one fault and is valid otherwise, so the message can be traced to it. plainCtl
    // also serves as the data file, because these checks need just an existing file.
    const Case cases[] = {
        {"no control file",
         {},
         plainCtl,
         program,
         false,
         QStringLiteral("「制御ファイル」 が、設定されていません！"),
         "InpCtlFile"},
        {"no data file",
         plainCtl,
         {},
         program,
         false,
         QStringLiteral("「データ・ファイル」 が、設定されていません！"),
         "InpDataFile"},
        {"no program",
         plainCtl,
         plainCtl,
         {},
         false,
         QStringLiteral("「プログラム名」 が、設定されていません！"),
         "InpProgram"},
        {"missing control file", missing, plainCtl, program, false,
         QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(missing), "InpCtlFile"},
        {"missing data file", plainCtl, missing, program, false,
         QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(missing), "InpDataFile"},
        {"missing program", plainCtl, plainCtl, missing, false,
         QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(missing), "InpProgram"},
        {"no user", plainCtl, plainCtl, program, true, QStringLiteral("ユーザーＩＤが設定されていません！"),
         "InpUser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto l = wizard({items()});
        l->rbLosder->setChecked(true);
        l->btnNextClick();
        l->InpCtlFile->setText(c.ctl);
        l->InpDataFile->setText(c.data);
        l->InpProgram->setText(c.program);
        l->rbUserSpecify->setChecked(c.specifyUser);
        // Checking the button from code does not run its handler; without this call the user field
        // would stay disabled and could not take the focus.
        l->rbUserClick();
        messages.shown.clear();
        l->btnNextClick();
        // One message for one fault: the checks stop at the first refusal, and the question before
        // a load does not appear.
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown.first().text, c.message);
        EXPECT_EQ(messages.shown.first().caption, QStringLiteral("警告"));
        EXPECT_EQ(l->focusWidget() ? l->focusWidget()->objectName() : QString(), QLatin1String(c.field));
        EXPECT_FALSE(l->Running());
    }
    // the hint shows, but the control file no longer holds its data
    auto l = wizard({items()});
    l->rbLosder->setChecked(true);
    l->btnNextClick();
    l->InpCtlFile->setText(inlineCtl);
    l->InpCtlFileExit();
    ASSERT_FALSE(l->lblHint->isHidden());
    // Changed behind the wizard's back: the field was left while the file still held its data. The
    // start has to look into the file again and not rely on the hint.
    writeFile(inlineCtl, "LOAD DATA\r\n");
    l->InpProgram->setText(program);
    messages.shown.clear();
    l->btnNextClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("「データ・ファイル」 が、設定されていません！"));
    // No record means that the loader was not started.
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(SQLLoaderTest, TheOpenerShowsTheWizardWithTheSelectedTables)
{
    zelvar::objecteditors::registerSQLLoaderWizard();
    EXPECT_TRUE(zelvar::shell::windowClassAvailable(QStringLiteral("TfrmSQLLoader")));
    // The fixture calls this with the dialog that the opener built. The window is shown by hand
    // here, because isVisible() would be false for the Back button in any window not yet shown.
    onShow = [](QWidget* d) {
        auto* w = static_cast<TfrmSQLLoader*>(d);
        // The global pointer has to be set while the wizard is open, and must be null again once
        // the opener has returned.
        EXPECT_EQ(frmSQLLoader, w);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("SQLローダ"));
        w->show();
        EXPECT_FALSE(w->rbLosder->isEnabled());
        EXPECT_EQ(w->Label3->text(), QStringLiteral("処理の選択"));
        EXPECT_FALSE(w->btnBack->isVisible());
        EXPECT_FALSE(w->windowFlags() & Qt::WindowCloseButtonHint);
        return 0;
    };
    zelvar::shell::WindowArgs args;
    // Two tables, so the disabled load button inside the hook proves that the lines reached the
    // wizard.
    args.lines = {items(), owner() + QStringLiteral(".LDR_MORE")};
    zelvar::shell::findWindowClass(QStringLiteral("TfrmSQLLoader"))->showModal(args);
    EXPECT_EQ(shownDialogs, QStringList{QStringLiteral("frmSQLLoader")});
    EXPECT_EQ(frmSQLLoader, nullptr);
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmSQLLoader"));
}
