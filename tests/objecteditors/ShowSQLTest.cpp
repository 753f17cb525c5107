// The SQL display window: running its text as a script after the question (the final
// "/" left out, No runs nothing, a failure stops the rest), the read-only refusal, the
// placement in [ShowSQL], saving with a backup, the print title and its opener.
#include "ScriptDialogsFixture.h"

#include "components/EditorEx.h"
#include "objecteditors/ShowSQL.h"
#include "platform/IniFile.h"
#include "shell/WindowOpeners.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

// Each test opens the window on a list of lines, calls a button handler or sends a key, and checks
// the effect on the table T_SHOW, the recorded messages or the files. The run handler asks its
// question and executes the text before it returns, so the answer is set first and the messages
// can be checked right after the call. The window's size goes through TELO.CFG, which lies in a
// temporary folder, so a first window finds no stored size there.
class ShowSQLTest : public ScriptDialogsFixture {
protected:
    std::unique_ptr<TfrmScript> dialog(const QStringList& lines, int typeCode = 0)
    {
        // The object name is fixed, and the window title and the proposed file name follow from
        // it. With type code 0 the title reads owner.T_SHOW, with -1 only T_SHOW.
        auto d = std::make_unique<TfrmScript>(nullptr, owner(), QStringLiteral("T_SHOW"), typeCode, lines);
        d->show();
        QApplication::processEvents();
        return d;
    }
    int count(const QString& table)
    {
        // A new query for each call, so that the count shows the table as it is now.
        auto q = queryOn(dm->DB, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        q->Open();
        return q->Fields(0)->AsInteger();
    }
};

TEST_F(ShowSQLTest, RunAsksThenRunsEachStatementWithoutTheFinalSlash)
{
    table(QStringLiteral("T_SHOW"), QStringLiteral("N NUMBER"));
    // Two statements, each ended by a line with "/"; the window holds them as one text joined with
    // CR LF.
    const QStringList script = {QStringLiteral("INSERT INTO T_SHOW VALUES (1)"), QStringLiteral("/"),
                                QStringLiteral("INSERT INTO T_SHOW VALUES (2)"), QStringLiteral("/")};
    auto d = dialog(script);
    EXPECT_EQ(d->SQLText->text(), script.join(QStringLiteral("\r\n")));

    messages.setAnswer(IDNO);
    d->btnExecuteClick();
    ASSERT_EQ(shownTexts(), QStringList{QStringLiteral("ＳＱＬを実行します。 実行してもいいですか？")});
    EXPECT_EQ(count(QStringLiteral("T_SHOW")), 0);

    // The messages of the refused run are dropped, so the two counted below are the question and
    // the success message of this run.
    messages.shown.clear();
    messages.setAnswer(IDYES);
    d->btnExecuteClick();
    EXPECT_EQ(count(QStringLiteral("T_SHOW")), 2);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(messages.shown[1].text, QStringLiteral("ＳＱＬを実行しました。"));
    EXPECT_EQ(messages.shown[1].caption, QStringLiteral("確認"));
    ASSERT_FALSE(newestEvent().isEmpty());
    // After a good run the newest event holds "0" and the first statement; after the failed run in
    // the next test the same place holds "2".
    EXPECT_EQ(newestEvent()[1], QStringLiteral("0"));
    EXPECT_EQ(newestEvent()[2], script.first());
}

TEST_F(ShowSQLTest, AFailingStatementStopsTheRestWithoutSuccess)
{
    table(QStringLiteral("T_SHOW"), QStringLiteral("N NUMBER"));
    auto d = dialog({QStringLiteral("INSERT INTO T_SHOW VALUES (1)"), QStringLiteral("/"),
                     QStringLiteral("INSERT INTO NO_SUCH_TABLE VALUES (1)"), QStringLiteral("/"),
                     QStringLiteral("INSERT INTO T_SHOW VALUES (3)"), QStringLiteral("/")});
    messages.setAnswer(IDYES);
    d->btnExecuteClick();
    // The first row stays and the third statement is not reached: a failure neither takes back
    // what ran before it nor goes on.
    EXPECT_EQ(count(QStringLiteral("T_SHOW")), 1);
    EXPECT_FALSE(shownTexts().contains(QStringLiteral("ＳＱＬを実行しました。")));
    ASSERT_FALSE(newestEvent().isEmpty());
    EXPECT_EQ(newestEvent()[1], QStringLiteral("2"));
}

TEST_F(ShowSQLTest, ReadOnlyLogonRefusesWithoutAsking)
{
    table(QStringLiteral("T_SHOW"), QStringLiteral("N NUMBER"));
    ReadOnlyLogon = true;
    auto d = dialog({QStringLiteral("INSERT INTO T_SHOW VALUES (1)")});
    // Yes is ready as the answer, so if the question did come up, the row would be inserted and
    // the count below would show it.
    messages.setAnswer(IDYES);
    d->btnExecuteClick();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("読み取り専用でログインされています！")));
    EXPECT_EQ(count(QStringLiteral("T_SHOW")), 0);
}

TEST_F(ShowSQLTest, PlacementComesFromShowSqlAndIsWrittenBack)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    {
        auto d = dialog({QStringLiteral("SELECT 1 FROM DUAL")});
        // Without a stored size the window is 60 smaller than the primary screen in both
        // directions: 1920 x 1080 gives 1860 x 1020.
        EXPECT_EQ(d->width(), screen.width() - 60);
        EXPECT_EQ(d->height(), screen.height() - 60);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("ＳＱＬ表示 - ") + owner() + QStringLiteral(".T_SHOW"));
        d->resize(800, 400);
        // Closing writes the size, and the end of the block destroys this window before the file
        // is read.
        d->reject();
    }
    auto ini = OpenConfigIni();
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("ShowSQL"), QStringLiteral("Width"), 0), 800);
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("ShowSQL"), QStringLiteral("Height"), 0), 400);
    auto d = dialog({QStringLiteral("SELECT 1 FROM DUAL")}, -1);
    EXPECT_EQ(d->size(), QSize(800, 400));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("ＳＱＬ表示 - T_SHOW"));
    EXPECT_EQ(d->PrintTitle(), QStringLiteral("T_SHOW のスクリプト内容"));
}

TEST_F(ShowSQLTest, SaveKeepsTheOldFileAsBackupAndAFailedSaveKeepsBoth)
{
    QDir().mkpath(OptSqlFolder);
    const QString path = OptSqlFolder + QStringLiteral("T_SHOW.SQL");
    // An old file at the target makes the save take the way through a backup.
    ASSERT_TRUE(writeFile(path, "old\r\n"));
    auto d = dialog({QStringLiteral("SELECT 'データ' FROM DUAL"), QStringLiteral("/")});
    QString askedFolder, askedName;
    // Takes the place of the file dialog: it notes what would have been proposed and returns the
    // chosen path.
    zelvar::objecteditors::setScriptSaveAsker(
        [&](QWidget*, const QString& folder, const QString& name, const QString&, const QString&) {
            askedFolder = folder;
            askedName = name;
            return path;
        });
    d->btnSaveAsClick();
    // The asker holds references to local variables of this test, so it must not stay installed
    // after it.
    zelvar::objecteditors::setScriptSaveAsker({});
    EXPECT_EQ(askedFolder, OptSqlFolder);
    EXPECT_EQ(askedName, QStringLiteral("T_SHOW"));
    // Saved as Shift-JIS with CR LF after each line, the last one included, although the text in
    // the window ends without one.
    EXPECT_EQ(readFile(path), toSjis(QStringLiteral("SELECT 'データ' FROM DUAL\r\n/\r\n")));
    EXPECT_EQ(readFile(path + QStringLiteral(".~1~")), QByteArray("old\r\n"));
    EXPECT_EQ(shownTexts().last(), QStringLiteral("スクリプトをファイルに出力しました。"));

    // A file that cannot be written whole (the process may write no more than a few
    // bytes to any file): an error, and both files stay.
    messages.shown.clear();
    struct rlimit saved_limit {};
    getrlimit(RLIMIT_FSIZE, &saved_limit);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
    // SaveToFile can report.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    // Starting from the saved limits keeps the hard limit, so the soft one can be raised again
    // afterwards without special rights.
    struct rlimit small = saved_limit;
    // The text takes 30 bytes in Shift-JIS, so 8 stops the write in its middle.
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = d->SaveToFile(path);
    // The limit holds for the whole process, so it is lifted before the checks, which may write
    // output of their own.
    setrlimit(RLIMIT_FSIZE, &saved_limit);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_EQ(readFile(path), toSjis(QStringLiteral("SELECT 'データ' FROM DUAL\r\n/\r\n")));
    EXPECT_EQ(readFile(path + QStringLiteral(".~1~")), QByteArray("old\r\n"));
    // The failed save leaves no second backup behind.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".~2~")));
}

TEST_F(ShowSQLTest, TheOpenerShowsTheDialogWithItsText)
{
    zelvar::objecteditors::registerScriptDialog();
    QString text;
    onShow = [&](QWidget* d) {
        d->show();
        text = static_cast<TfrmScript*>(d)->SQLText->text();
        return 2;
    };
    zelvar::shell::WindowArgs args;
    args.objectOwner = owner();
    args.objectName = QStringLiteral("T_SHOW");
    args.lines = QStringList{QStringLiteral("SELECT 1 FROM DUAL")};
    const auto* cls = zelvar::shell::findWindowClass(QStringLiteral("TfrmScript"));
    // Stops here if the name is not registered, as the pointer is used on the next line.
    ASSERT_NE(cls, nullptr);
    // The value that onShow returns comes back through the fixture's dialog runner and the opener.
    EXPECT_EQ(cls->showModal(args), 2);
    EXPECT_EQ(shownDialogs, QStringList{QStringLiteral("frmScript")});
    EXPECT_EQ(text, QStringLiteral("SELECT 1 FROM DUAL"));
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmScript"));
}

// Esc closes the window from its editor, which has the focus, as the close button does.
TEST_F(ShowSQLTest, EscInTheEditorClosesTheWindow)
{
    auto d = dialog({QStringLiteral("SELECT 1 FROM DUAL"), QStringLiteral("/")});
    // A widget gets the keyboard focus only in an active window, and the events of both requests
    // have to be handled first.
    d->activateWindow();
    d->SQLText->setFocus();
    QApplication::processEvents();
    const QString before = d->SQLText->text();
    // The key goes to the editor and not to the dialog, so the test fails if the editor keeps Esc
    // for itself.
    QTest::keyClick(d->SQLText, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(d->SQLText->text(), before);
}

} // namespace
