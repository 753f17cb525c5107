// The grep window on a temporary tree: rows per matching line, archives skipped, files
// that cannot be opened reported, the stop during the walk, the histories with their
// limit and "(Clear)", the preview and the hand-over to a new SQL editor.
#include "shell/MainFormFixture.h"

#include "components/EditorEx.h"
#include "components/ListViewEx.h"
#include "core/SettingsOutput.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "texttools/FindFile.h"
#include "texttools/GrepWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QRegularExpression>
#include <QToolButton>

using namespace zelvar::test;

namespace {

// Drives the grep window through its own controls on a small tree of real files, then reads back
// the result list, the messages and the settings file. SetUp writes the tree and registers the
// window and a fake SQL editor; open() brings the window up through the main form, search() fills
// the three boxes and clicks the start button, and rows() turns the result list into strings to
// compare. search() and rows() use the window pointer unchecked, so open() has to come first. The
// tests look at the results right after the click, so the search must be over when click()
// returns.
class SearchesGrepWindowTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        OptSaveWinInfo = false;
        zelvar::texttools::registerGrepWindow();
        registered << QStringLiteral("TfrmGrep");
        registerFake(QStringLiteral("TfrmSQLEditor"));
        addOperation(QStringLiteral("TfrmSQLEditor"), QStringLiteral("SetSQLText"));
        form().show();
        put("tree/a.sql", "SELECT EMP.ENAME, EMP.SAL FROM EMP\nselect 1 from dual\n");
        put("tree/sub/b.sql", zelvar::platform::toSjis(QStringLiteral("-- 社員\r\nDELETE emp;\r\n")));
        put("tree/pack.zip", "EMP EMP EMP");
        put("tree/notes.txt", "nothing here\n");
        // The link's target does not exist: the finder lists the name, but opening it fails, so
        // this is the one file the window has to report.
        ASSERT_TRUE(QFile::link(tmp.file("tree/gone.sql"), tmp.file("tree/broken.sql")));
    }
    void TearDown() override
    {
        // The pointer is null once the window has been deleted. Events are pumped so that the
        // close is worked off before the base class cleans up.
        if (window) {
            window->close();
            QApplication::processEvents();
        }
        MainFormFixture::TearDown();
    }
    void put(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(tmp.file(name)).absolutePath());
        ASSERT_TRUE(writeFile(tmp.file(name), bytes));
    }
    TfrmGrep* open()
    {
        form().GrepProcExecute();
        window =
            zelvar::shell::windowAs<TfrmGrep>(zelvar::shell::findChildWindow(QStringLiteral("TfrmGrep")));
        return window;
    }
    void search(const QString& mask, const QString& word)
    {
        window->cmbFolder->setEditText(tmp.file("tree"));
        window->cmbFile->setEditText(mask);
        window->cmbWord->setEditText(word);
        window->btnExecute->click();
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < window->lvResult->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = window->lvResult->topLevelItem(i);
            out << item->text(0).mid(tmp.file("tree").size() + 1) + ":" + item->text(1) + ":" + item->text(2);
        }
        return out;
    }
    QPointer<TfrmGrep> window;
};

TEST_F(SearchesGrepWindowTest, OneRowPerLineArchivesSkippedAndUnreadableFilesReported)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(window->cmbFile->currentText(), "*.*");
    EXPECT_TRUE(window->cbxRecurse->isChecked());
    // checked (the default) means letters as typed
    EXPECT_TRUE(window->cbxUseFuzzyCharDic->isChecked());
    window->cbxUseFuzzyCharDic->setChecked(false);
    search("*.*", "emp");
    EXPECT_EQ(rows(), QStringList({"a.sql:1:SELECT EMP.ENAME, EMP.SAL FROM EMP", "sub/b.sql:2:DELETE emp;"}));
    // pack.zip holds the word and yet gives neither a row nor a message; the one message is for
    // the broken link, and it does not keep the progress from reaching 100.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text,
              tmp.file("tree/broken.sql") + QStringLiteral(" - 他で使用中等のため開くことができません。"));
    EXPECT_FALSE(window->Running());
    EXPECT_EQ(window->btnExecute->text(), QStringLiteral("検索開始(&S)"));
    EXPECT_TRUE(window->pnlOption->isEnabled());
    EXPECT_EQ(window->ProgressBar->value(), 100);
    // the file icon comes from the main window's cache
    const QTreeWidgetItem* first = window->lvResult->topLevelItem(0);
    // Another name with the same ending gives the same index, so the icon goes by the file type
    // and x.sql need not exist.
    EXPECT_EQ(first->data(0, zelvar::shell::ImageIndexRole).toInt(), form().GetFileIconIndex("x.sql"));

    // checked: letters as typed; without sub-folders
    messages.shown.clear();
    window->cbxUseFuzzyCharDic->setChecked(true);
    window->cbxRecurse->setChecked(false);
    // The word is in sub/b.sql alone, so without sub-folders there is no row. The broken link
    // matches this mask too, which is why the messages are cleared before they are checked again.
    search("*.sql", "社員");
    EXPECT_TRUE(rows().isEmpty());
    window->cbxRecurse->setChecked(true);
    search("*.sql", "社員");
    EXPECT_EQ(rows(), QStringList({QStringLiteral("sub/b.sql:1:-- 社員")}));

    // a folder without matching files: no rows, no message, progress 100
    messages.shown.clear();
    search("*.none", "EMP");
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(window->ProgressBar->value(), 100);
}

TEST_F(SearchesGrepWindowTest, EmptyWordIsRefusedAndAStopDuringTheWalkLeavesNoRows)
{
    ASSERT_TRUE(open());
    search("*.*", QString());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("検索文字列が入力されていません！"));
    EXPECT_FALSE(window->Running());

    messages.shown.clear();
    // The window's own handler is kept and called last: the wrapper never sets abort itself, so
    // the stop reaches the finder through that handler. Without it the walk would go on to
    // tree/sub and folders would be 2.
    const TNewPathEvent pump = window->FindFile->OnNewPath;
    int folders = 0;
    window->FindFile->OnNewPath = [&](QObject* sender, const QString& path, bool& abort) {
        // This runs inside the click made by search(), in the first folder of the walk; the same
        // button now serves as the stop.
        if (++folders == 1) {
            EXPECT_TRUE(window->Running());
            EXPECT_EQ(window->btnExecute->text(), QStringLiteral("検索中止(&T)"));
            // the close box does nothing while the search runs
            window->close();
            EXPECT_TRUE(window->isVisible());
            window->btnExecute->click(); // the stop
        }
        pump(sender, path, abort);
    };
    search("*.*", "EMP");
    EXPECT_EQ(folders, 1);
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text, QStringLiteral("検索を中止しました！"));
    EXPECT_FALSE(window->Running());
}

TEST_F(SearchesGrepWindowTest, HistoriesKeep32AndClearWritesNoKeys)
{
    ASSERT_TRUE(open());
    // 33 masks are one more than the limit: *.m0 is the oldest and falls out, leaving *.m32 down
    // to *.m1.
    for (int i = 0; i < 33; ++i) {
        window->cmbFile->setEditText(QStringLiteral("*.m%1").arg(i));
        window->StoreHistories();
    }
    ASSERT_EQ(window->FileHistory.size(), 32);
    EXPECT_EQ(window->FileHistory.first(), "*.m32");
    EXPECT_EQ(window->FileHistory.last(), "*.m1");
    // the same text in other letters moves to the top
    window->cmbFile->setEditText("*.M5");
    window->StoreHistories();
    EXPECT_EQ(window->FileHistory.size(), 32);
    EXPECT_EQ(window->FileHistory.first(), "*.M5");
    EXPECT_EQ(window->FileHistory.count("*.m5"), 0);
    EXPECT_EQ(window->cmbFile->itemText(window->cmbFile->count() - 1), QStringLiteral("(Clear)"));

    search("*.sql", "EMP");
    ASSERT_FALSE(window->WordHistory.isEmpty());
    const int clear = window->cmbWord->count() - 1;
    ASSERT_EQ(window->cmbWord->itemText(clear), QStringLiteral("(Clear)"));
    // Emitting activated by hand stands for the user's choice; setting the index from code would
    // not send this signal.
    window->cmbWord->activated(clear);
    EXPECT_TRUE(window->WordHistory.isEmpty());
    EXPECT_TRUE(window->cmbWord->currentText().isEmpty());
    window->close();
    // No event loop is running here that would carry out a deferred deletion, so it is forced
    // before the settings are read and a second window is opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TIniFile ini(ConfigFileName);
    QStringList keys;
    ini.ReadSection("TextSearch", keys);
    EXPECT_TRUE(keys.filter(QRegularExpression("^Word")).isEmpty()) << keys.join(",").toStdString();
    EXPECT_TRUE(keys.contains("File31"));
    EXPECT_FALSE(keys.contains("File32"));
    EXPECT_TRUE(keys.contains("Folder0"));
    EXPECT_FALSE(keys.contains("UseSynonymDic"));

    // a new window starts from the stored histories
    ASSERT_TRUE(open());
    EXPECT_EQ(window->cmbFolder->currentText(), tmp.file("tree"));
    EXPECT_EQ(window->cmbFile->currentText(), "*.sql");
}

TEST_F(SearchesGrepWindowTest, PreviewAtTheLineAndSendToANewSqlEditor)
{
    QByteArray text;
    for (int i = 1; i <= 200; ++i)
        text += (i == 150 ? "KEY line\n" : "line " + QByteArray::number(i) + "\n");
    put("tree/long.sql", text);
    ASSERT_TRUE(open());
    window->resize(800, 600);
    search("long.sql", "KEY");
    ASSERT_EQ(window->lvResult->topLevelItemCount(), 1);
    QTreeWidgetItem* item = window->lvResult->topLevelItem(0);
    window->lvResult->setCurrentItem(item);
    window->PreviewSelected();
    EXPECT_TRUE(window->SQLText->isVisible());
    int line = -1, index = -1;
    window->SQLText->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 149);
    EXPECT_GT(window->SQLText->firstVisibleLine(), 100);
    EXPECT_LT(window->SQLText->firstVisibleLine(), 149);

    window->SendToEditor();
    ASSERT_EQ(created.count("TfrmSQLEditor"), 1);
    auto* editor = zelvar::shell::windowAs<FakeWindow>(zelvar::shell::findChildWindow("TfrmSQLEditor"));
    ASSERT_TRUE(editor);
    // The fake records a call as name and argument; the whole file goes to the editor, not the
    // matching line alone.
    EXPECT_EQ(editor->calls, QStringList({"SetSQLText:" + QString::fromLatin1(text)}));
}

} // namespace
