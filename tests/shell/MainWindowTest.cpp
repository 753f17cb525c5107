// The main window's life cycle in this process: created, shown, activated, closed
// and destroyed over a temporary program folder.
#include "shell/Cursors.h"
#include "shell/Main.h"
#include "shell/MainHooks.h"
#include "shell/Splash.h"
#include "shell/Startup.h"

#include "components/Formater.h"
#include "components/SQLParser.h"
#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/PrinterSetup.h"
#include "core/Settings.h"
#include "core/SettingsDesktop.h"
#include "core/SettingsWindow.h"
#include "platform/DateTime.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

using zelvar::shell::mainWindowHooks;

namespace {

// A child window that records its closing and can refuse it.
class RecordingChild : public QWidget {
public:
    // The name is stored as the object name, which is what closeEvent writes to the log.
    RecordingChild(const QString& name, QStringList& log, bool refuse = false) : log_(log), refuse_(refuse)
    {
        setObjectName(name);
    }

protected:
    // The name is logged before the answer, so a refused closing shows up too. A close event
    // starts out accepted, so only a refusal has to change it.
    void closeEvent(QCloseEvent* event) override
    {
        log_ << objectName();
        if (refuse_) event->ignore();
    }

private:
    // A reference to the test's own list: several children write into one log, which gives the
    // order of their closing.
    QStringList& log_;
    bool refuse_;
};

// Runs a whole main window process over a temporary program folder. A test calls start, works on
// form(), and calls finish when it wants to see what is saved. TearDown destroys whatever is left.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mainWindowHooks() = {};
        // Closing the main window ends the application. Here the end is only counted, so the test
        // program keeps running.
        zelvar::shell::applicationEnd() = [this] { ++ended; };
        // The log lines are program-wide and would carry over from the test before.
        EventLogLines.clear();
        QDir().mkpath(prog());
    }

    void TearDown() override
    {
        // The window goes before the splash and before the hooks are cleared, so the hooks are
        // still in place while it is destroyed.
        process.reset();
        zelvar::shell::closeSplash();
        // Objects given to deleteLater are destroyed here. No event loop runs between tests to do
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mainWindowHooks() = {};
        zelvar::shell::applicationEnd() = [] { QCoreApplication::quit(); };
    }

    // A folder below the temporary one, so that the program's own files stay apart from files a
    // test puts beside it, such as pictures.
    QString prog() const { return tmp.file("prog"); }
    QString file(const QString& name) const { return prog() + "/" + name; }

    // Without a config nothing is written. The first start of a test then finds no TELO.CFG, and a
    // later one reads the file that the earlier run left.
    void start(const QByteArray& config = {})
    {
        if (!config.isEmpty()) ASSERT_TRUE(zelvar::test::writeFile(file("TELO.CFG"), config));
        // Comes before the process is made: it takes the program's path, from whose folder the
        // settings are read, and puts up the splash.
        zelvar::shell::initializeMainUnit(file("Telo32"), {file("Telo32")});
        process = std::make_unique<zelvar::shell::MainProcess>();
    }

    TfrmMain& form() { return process->mainForm(); }
    // Ends the run in the regular way, which saves the settings and the event log. Resetting the
    // process without it is enough for tests that read no saved file.
    void finish() { process->finish(); }
    QByteArray config() const { return zelvar::test::readFile(file("TELO.CFG")); }

    zelvar::test::TempFolder tmp;
    zelvar::test::MessageRecorder messages;
    // Empty until start. Declared after the folder and the recorder, so it would also be destroyed
    // before them.
    std::unique_ptr<zelvar::shell::MainProcess> process;
    // The number of times the application was asked to end.
    int ended = 0;
};

} // namespace

TEST_F(MainWindowTest, CreationStepsRunInOrder)
{
    ASSERT_TRUE(
        zelvar::test::writeFile(file("TELO.EVT"), "d\t0\tT\tT\ta\r\nd\t0\tT\tT\tb\r\nd\t0\tT\tT\tc\r\n"));
    // A value different from the one in the config below, so each hook can tell whether [Default]
    // has been read yet.
    OptFormatDate = QStringLiteral("yyyy/MM/dd");
    QStringList steps;
    auto& hooks = mainWindowHooks();
    hooks.readPlugInList = [&] {
        // After [Window], before [Default].
        steps << "readPlugInList";
        EXPECT_EQ(MainWindowTop, 44);
        EXPECT_EQ(OptFormatDate, "yyyy/MM/dd");
    };
    // Sees the new date format, the TEMP folder and the three log lines, which proves that all of
    // them are ready before the lock is set.
    hooks.setAutoLock = [&](TfrmMain&, bool on) {
        // After every section, the data folders and the event log.
        steps << QString("setAutoLock %1").arg(on);
        EXPECT_EQ(OptFormatDate, "yy-MM-dd");
        EXPECT_TRUE(QFileInfo(file("TEMP")).isDir());
        EXPECT_EQ(EventLogLines, QStringList({"d\t0\tT\tT\ta", "d\t0\tT\tT\tb", "d\t0\tT\tT\tc"}));
    };
    hooks.loadPlugIns = [&](TfrmMain&) { steps << "loadPlugIns"; };
    hooks.loadActions = [&](TfrmMain&) {
        steps << "loadActions";
        EXPECT_EQ(dmMain, nullptr); // the data module comes after the main window
    };
    // Filled in only to prove that it is not called: the config does not switch the clipboard
    // viewer on, and the expected steps lack it.
    hooks.joinClipboardChain = [&](TfrmMain&) { steps << "joinClipboardChain"; };
    start("[Window]\r\nTop=44\r\n[Default]\r\nFormatDate=yy-MM-dd\r\n[Starting]\r\nAutoLock=1\r\n");
    EXPECT_EQ(steps, QStringList({"readPlugInList", "setAutoLock 1", "loadPlugIns", "loadActions"}));
    EXPECT_NE(dmMain, nullptr);
    // Top comes from the config. Left is missing there and falls back to 30.
    EXPECT_EQ(form().pos(), QPoint(30, 44));
    EXPECT_EQ(form().windowTitle(), "Zelvar - Standard Edition");
    // The date format of the settings also reaches the program-wide format settings.
    EXPECT_EQ(zelvar::platform::FormatSettings().ShortDateFormat, "yy-MM-dd");
    finish();
    // The data module goes away with finish, not only when the process object is destroyed.
    EXPECT_EQ(dmMain, nullptr);
}

TEST_F(MainWindowTest, ClipboardChainJoinedAndLeftWhenSwitchedOn)
{
    QStringList steps;
    mainWindowHooks().joinClipboardChain = [&](TfrmMain&) { steps << "join"; };
    mainWindowHooks().leaveClipboardChain = [&](TfrmMain&) { steps << "leave"; };
    mainWindowHooks().shutdownPlugIns = [&] { steps << "shutdownPlugIns"; };
    mainWindowHooks().destroyActions = [&] { steps << "destroyActions"; };
    start("[Starting]\r\nClipboardViewer=1\r\n");
    finish();
    // Joining belongs to the creation, the other three to finish. The actions go before the
    // plug-ins, and the clipboard chain is left last.
    EXPECT_EQ(steps, QStringList({"join", "destroyActions", "shutdownPlugIns", "leave"}));
}

TEST_F(MainWindowTest, FirstStartTakesTheScreenLessSixty)
{
    start();
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    EXPECT_EQ(form().pos(), QPoint(30, 30));
    // The window starts at 30, 30 and is 60 smaller each way, which leaves an edge of 30 on all
    // sides. A screen of 1920 by 1080 gives 1860 by 1020.
    EXPECT_EQ(form().size(), screen - QSize(60, 60));
    for (const QString& name : DataFolderNames)
        EXPECT_TRUE(QFileInfo(file(name)).isDir()) << name.toStdString();
}

TEST_F(MainWindowTest, PlacementIsRestoredAndSaved)
{
    start("[Window]\r\nTop=40\r\nLeft=50\r\nWidth=600\r\nHeight=400\r\n");
    EXPECT_EQ(form().pos(), QPoint(50, 40));
    EXPECT_EQ(form().size(), QSize(600, 400));
    // All four values change, so saving the old placement would show.
    form().move(70, 80);
    form().resize(500, 300);
    finish();
    // The start of the file is compared, which fixes both [Window] as the first section and the
    // order of its keys.
    EXPECT_TRUE(
        config().startsWith("[Window]\r\nTop=80\r\nLeft=70\r\nWidth=500\r\nHeight=300\r\nMaximized=0\r\n"))
        << config().left(100).toStdString();
}

TEST_F(MainWindowTest, MaximizedWindowStartsMaximizedAndStoresItsSize)
{
    start("[Window]\r\nTop=40\r\nLeft=50\r\nWidth=300\r\nHeight=200\r\nMaximized=1\r\n");
    form().show();
    // Lets the change of window state take effect before the size is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form().isMaximized());
    const QSize maximized = form().size();
    finish();
    const QByteArray cfg = config();
    EXPECT_TRUE(cfg.contains("Maximized=1\r\n"));
    // The size stored is the maximized one, not the 300 by 200 from the config.
    EXPECT_TRUE(cfg.contains("Width=" + QByteArray::number(maximized.width()) + "\r\n"))
        << cfg.left(120).toStdString();
}

TEST_F(MainWindowTest, EventLogKeepsTheNewest999Lines)
{
    QByteArray lines;
    // More lines than the log keeps, numbered so that the cut can be located afterwards.
    for (int n = 0; n < 1200; ++n)
        lines += "2024/01/01 00:00:00\t0\tT\tT\tline " + QByteArray::number(n) + "\r\n";
    ASSERT_TRUE(zelvar::test::writeFile(file("TELO.EVT"), lines));
    start();
    // The newest entry goes to the top of the log, so the oldest lines are those at the end.
    WriteEventLog(0, "TEST", "newest");
    finish();
    const QList<QByteArray> saved = zelvar::test::readFile(file("TELO.EVT")).split('\n');
    ASSERT_EQ(saved.size(), 1000); // 999 lines and the empty text after the last line break
    EXPECT_TRUE(saved[0].endsWith("\tTEST\tTEST\tnewest\r"));
    // The oldest lines went: the file ends where 999 lines are full.
    const qsizetype first = saved.indexOf("2024/01/01 00:00:00\t0\tT\tT\tline 0\r");
    ASSERT_GT(first, 0);
    EXPECT_EQ(saved[998], "2024/01/01 00:00:00\t0\tT\tT\tline " + QByteArray::number(998 - first) + "\r");
}

TEST_F(MainWindowTest, AnUnwritableEventLogCostsNoSetting)
{
    // A folder with the name of the log file makes writing the log fail.
    QDir().mkpath(file("TELO.EVT"));
    start("[Window]\r\nTop=40\r\n");
    form().move(10, 20);
    finish();
    // One message for the failed log, and no other.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, "エラー");
    EXPECT_TRUE(config().contains("Top=20\r\n"));
    // [Window] opens the file, so a section after it shows that the settings were written on past
    // the first one.
    EXPECT_TRUE(config().contains("[BLDHistory]"));
}

TEST_F(MainWindowTest, CloseIsRefusedWhileAnExportRuns)
{
    start();
    form().show();
    // Both flags are set, yet the message below speaks of the export alone.
    form().FExportRunning = true;
    form().FImportRunning = true;
    EXPECT_FALSE(form().close());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text,
              "エクスポートを実行中です！\r\nエクスポートがすべて完了するまで、しばらくお待ち下さい。");
    EXPECT_TRUE(form().isVisible());
    // A running import does not keep the window.
    form().FExportRunning = false;
    EXPECT_TRUE(form().close());
    // The end of the application is counted only after the waiting events have run.
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindowTest, ClosingClosesTheChildrenAndTheObjectBrowserLast)
{
    start();
    form().show();
    QStringList closed;
    // Added second of the three, so neither the order of opening nor its reverse would put it
    // last.
    auto* browser = new RecordingChild("browser", closed);
    form().ClientArea->addSubWindow(new RecordingChild("editor", closed))->show();
    form().ClientArea->addSubWindow(browser)->show();
    form().ClientArea->addSubWindow(new RecordingChild("grep", closed))->show();
    // The hook tells the main window which child is the object browser. Without it this child
    // would be like the others.
    mainWindowHooks().objectBrowser = [browser] { return browser; };
    EXPECT_TRUE(form().close());
    // The other children close in the order they were opened, and the browser after them.
    EXPECT_EQ(closed, QStringList({"editor", "grep", "browser"}));
}

TEST_F(MainWindowTest, AChildThatRefusesKeepsTheWindowOpen)
{
    start();
    form().show();
    QStringList closed;
    // The third argument makes this child ignore its close event.
    form().ClientArea->addSubWindow(new RecordingChild("editor", closed, true))->show();
    EXPECT_FALSE(form().close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(form().isVisible());
    // A refused closing must not end the application either, which is why the events are run
    // before this check.
    EXPECT_EQ(ended, 0);
}

TEST_F(MainWindowTest, ModulesAreActivatedOnceAndDeactivatedEachTime)
{
    int logons = 0, activations = 0, deactivations = 0;
    mainWindowHooks().startupLogon = [&](TfrmMain&) { ++logons; };
    mainWindowHooks().activateModules = [&] { ++activations; };
    mainWindowHooks().deactivateModules = [&] { ++deactivations; };
    start();
    // Two rounds: the first activation does the logon and starts the modules, the second must do
    // neither, while each deactivation reaches the modules.
    for (int n = 0; n < 2; ++n) {
        form().FormActivate();
        form().FormDeactivate();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(logons, 1);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(deactivations, 2);
    EXPECT_FALSE(form().IsFirstActivate());
}

TEST_F(MainWindowTest, PlugInMenuIsShownOnlyWithPlugInsLoaded)
{
    // No plug-ins, then two, each with a new main window.
    for (int count : {0, 2}) {
        // The count is captured by value, because the hook stays set after this round's variable
        // is gone.
        mainWindowHooks().loadedPlugInCount = [count] { return count; };
        start();
        form().show();
        EXPECT_EQ(form().miPlugIn->menuAction()->isVisible(), count > 0) << count;
        process.reset();
    }
}

TEST_F(MainWindowTest, MenusAreJapanese)
{
    start();
    QStringList titles;
    // Hidden menus are left out, such as the plug-in menu when no plug-in is loaded.
    for (QAction* a : form().MainMenu->actions())
        if (a->isVisible()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"ファイル(&F)", "ツール(&T)", "ヘルプ(&H)"}));
    // No external tools have been added, so the fixed items make up the whole menu.
    EXPECT_EQ(form().FixedToolItemCount(), form().miTool->actions().size());
    form().show();
    // Goes through the menu item itself, which shows that it is connected to closing the window.
    form().fExit->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, 1);
}

TEST_F(MainWindowTest, SplashShowsTheStatusUntilTheMainWindowTakesTheFocus)
{
    start();
    // Stops here if there is no splash, as the next lines use the pointer.
    ASSERT_NE(frmOpen, nullptr);
    // The last status of the creation: the data folders made.
    EXPECT_EQ(frmOpen->lblStatus->text(), "ディレクトリ ( TEMP ) を作成しました。");
    EXPECT_EQ(frmOpen->lblVersion->text(), "ver 3.00.010");
    // The first activation takes the splash away and clears the pointer to it.
    form().FormActivate();
    EXPECT_EQ(frmOpen, nullptr);
    form().ShowStartupStatus("after"); // no splash: written nowhere
}

TEST_F(MainWindowTest, NoSplashWhenTheLogoIsSwitchedOff)
{
    // The stored value works the other way round from its name: 1 switches the splash off.
    ASSERT_TRUE(zelvar::test::writeFile(file("TELO.CFG"), "[Starting]\r\nShowSplashlogo=1\r\n"));
    // The splash belongs to this step, so no main window is needed and start is not used.
    zelvar::shell::initializeMainUnit(file("Telo32"), {file("Telo32")});
    EXPECT_EQ(frmOpen, nullptr);
}

TEST_F(MainWindowTest, WallpaperIsLoadedOnlyFromAJpegOrBitmapFile)
{
    // Small against the window, so bare background remains around a single copy.
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(tmp.file("paper.bmp")));
    ASSERT_TRUE(picture.save(tmp.file("paper.jpg")));
    ASSERT_TRUE(picture.save(tmp.file("paper.png")));
    struct Case {
        const char* file;
        int type;
        bool loaded;
        QPoint redAt;   // a point inside the picture
        QPoint blackAt; // a point of bare background
    };
    // A coordinate of -1 skips that check. With type 0 the point 45, 35 lies beyond a first 40 by
    // 30 copy in the corner, so one copy there would not colour it. The png is a good picture and
    // is refused for its kind, while the last file does not exist.
    for (const Case& c : {Case{"paper.bmp", 1, true, QPoint(200, 150), QPoint(2, 2)},
                          Case{"paper.jpg", 0, true, QPoint(45, 35), QPoint(-1, -1)},
                          Case{"paper.png", 1, false, QPoint(-1, -1), QPoint(200, 150)},
                          Case{"missing.bmp", 1, false, QPoint(-1, -1), QPoint(200, 150)}}) {
        const QByteArray cfg =
            "[Window]\r\nWidth=400\r\nHeight=340\r\n[DeskTop]\r\nShowBmp=1\r\nShowLogo=0\r\nBmpType=" +
            QByteArray::number(c.type) + "\r\nBmpFile=" + tmp.file(c.file).toUtf8() + "\r\n";
        start(cfg);
        form().show();
        EXPECT_EQ(form().IsWallpaperLoaded(), c.loaded) << c.file;
        QWidget* viewport = form().ClientArea->viewport();
        const QImage shot = viewport->grab().toImage();
        // Taken from the real client area, whose size is what remains of the window beside the
        // menu bar.
        const QPoint centre(viewport->width() / 2, viewport->height() / 2);
        if (c.redAt.x() >= 0) {
            // Type 1 puts the picture in the middle, so the centre is used and the 200, 150 of the
            // table only switches the check on.
            const QPoint at = c.type == 1 ? centre : c.redAt;
            // Not exactly 255, since JPEG changes colours slightly.
            EXPECT_GT(qRed(shot.pixel(at)), 200) << c.file;
        }
        if (c.blackAt.x() >= 0) {
            // With a centred picture the corner is bare. Without a picture even the centre must
            // be.
            const QPoint at = c.type == 1 && c.loaded ? c.blackAt : centre;
            // The mask drops the alpha byte, leaving the colour to compare with black.
            EXPECT_EQ(shot.pixel(at) & 0xFFFFFF, 0u) << c.file;
        }
        // The next round writes another config, and that is read only by a new process.
        process.reset();
    }
}

TEST_F(MainWindowTest, FormatterTakesTheSavedOptions)
{
    // The two return options are stored inverted: 0 comes back as true and 1 as false. The indent
    // count is taken as it is.
    start("[SQLFormater]\r\nReturnBeforeAnd=0\r\nReturnBeforeComma=1\r\nFieldIndentCount=4\r\nIndentChar="
          "5\r\n");
    EXPECT_TRUE(form().Formater->ReturnBeforeAnd());
    EXPECT_FALSE(form().Formater->ReturnBeforeComma());
    EXPECT_EQ(form().Formater->FieldIndentCount(), 4);
    EXPECT_EQ(form().Formater->IndentChar(), icSpace); // 5 leaves it as it was
}

TEST_F(MainWindowTest, SharedTokenizerAndFormatterStartWithTheirWordLists)
{
    start();
    TSQLParser& parser = *form().SQLParser;
    // Tokenizer and formatter have word lists of their own, with different sizes.
    EXPECT_EQ(parser.Functions().size(), 175);
    EXPECT_EQ(parser.ReserveWords().size(), 118);
    EXPECT_EQ(parser.StatementDelimiters(), QStringList{QStringLiteral(";")});
    EXPECT_EQ(parser.StringDelimiters(), QStringLiteral("'"));
    EXPECT_EQ(form().Formater->Functions().size(), 210);
    EXPECT_EQ(form().Formater->ReserveWords().size(), 567);

    parser.setTextToParse(QStringLiteral("select nvl(a, 0) from t;\n"));
    QList<QPair<QString, TTokenType>> tokens;
    // Delimiters are left out, so blanks and brackets do not shift the positions checked below.
    for (parser.First(); !parser.Eof(); parser.Next())
        if (parser.TokenType() != ttDelimiter) tokens.append({parser.Token(), parser.TokenType()});
    ASSERT_GE(tokens.size(), 3);
    EXPECT_EQ(tokens[0], qMakePair(QStringLiteral("select"), ttReserveWord));
    EXPECT_EQ(tokens[1], qMakePair(QStringLiteral("nvl"), ttFunction));

    // A function call stays whole on its line.
    form().ApplyFormatterOptions();
    // The call holds a comma, at which the formatter could have broken the line. It stays in one
    // piece, and blanks indent it by four.
    form().Formater->setSQL({QStringLiteral("select nvl(a,0) from t")});
    form().Formater->FormatSQL();
    EXPECT_EQ(form().Formater->FormatedSQL(), (QStringList{"select", "    nvl(a,0)", "from", "    t"}));

    // TELO.KWF replaces the reserved words of both; the functions stay.
    process.reset();
    // The file is read at start, so the old process is gone before it is written and a new one
    // follows.
    ASSERT_TRUE(zelvar::test::writeFile(file("TELO.KWF"), "SELECT\r\nFROM\r\n"));
    start();
    EXPECT_EQ(form().SQLParser->ReserveWords(), (QStringList{"SELECT", "FROM"}));
    EXPECT_EQ(form().Formater->ReserveWords(), (QStringList{"SELECT", "FROM"}));
    EXPECT_EQ(form().SQLParser->Functions().size(), 175);
    EXPECT_EQ(form().Formater->Functions().size(), 210);
}

TEST_F(MainWindowTest, PageSetUpIsStoredAndReadBackAtStart)
{
    start();
    // The printer is shared by the whole program and outlives the main window.
    QPrinter& printer = zelvar::core::programPrinter();
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setPageMargins(QMarginsF(11, 12, 13, 14), QPageLayout::Millimeter);
    // Has to be queued before the click, which does not return while its dialog is open. The timer
    // fires inside the dialog's own event loop and accepts it.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->accept();
    });
    form().fPrintSetupClick();
    // Written by the click itself: finish has not been called at this point.
    EXPECT_TRUE(QString::fromLatin1(config()).contains(QStringLiteral("[PrinterSetup]\r\n1_c=")));
    const TPrinterSetup* chosen = form().plSetPrinter;
    EXPECT_EQ(chosen->Orientation, 1);
    // Copied as numbers because the setup goes away with the process. The values the program chose
    // are compared, not the millimetres set above.
    const double left = chosen->LeftMargin, bottom = chosen->BottomMargin;

    process.reset();
    // Started without a config, so it reads the file written by the page set-up.
    start();
    const TPrinterSetup& restored = *form().plSetPrinter;
    EXPECT_EQ(restored.Orientation, 1);
    EXPECT_DOUBLE_EQ(restored.LeftMargin, left);
    EXPECT_DOUBLE_EQ(restored.BottomMargin, bottom);
    // Puts the shared printer back upright for the tests that follow.
    printer.setPageOrientation(QPageLayout::Portrait);
}

TEST(Cursors, EditorCursorsTakeFreeNumbersOutsideTheFixedOnes)
{
    using namespace zelvar::shell;
    registerMainCursors();
    // The numbers the program fixes itself. The two editor cursors get theirs while it runs, so
    // only their being different can be checked, not a value.
    const QList<int> fixed{1, 2, 3, 5, 6, 7, 8, 9};
    EXPECT_FALSE(fixed.contains(EditorLeftMarginCursor));
    EXPECT_FALSE(fixed.contains(EditorDragCopyCursor));
    EXPECT_NE(EditorLeftMarginCursor, EditorDragCopyCursor);
    for (int n : {5, 6, 7, 8, 9, EditorLeftMarginCursor, EditorDragCopyCursor})
        EXPECT_TRUE(hasCursor(n)) << n;
    // Handing out a number does not register a cursor for it, so the new one is free of the fixed
    // numbers and still has no cursor.
    const int allocated = allocateCursorNumber();
    EXPECT_FALSE(fixed.contains(allocated));
    EXPECT_FALSE(hasCursor(allocated));
}

TEST_F(MainWindowTest, HandOverRestoresAMinimizedWindow)
{
    start();
    form().showMinimized();
    QCoreApplication::processEvents();
    // Raising alone would leave a minimized window minimized, so the state is checked as well as
    // the visibility.
    form().BringToFront();
    EXPECT_FALSE(form().isMinimized());
    EXPECT_TRUE(form().isVisible());
}

// Run under a display to look at the window:
// ZELVAR_SCREENSHOT=/tmp/main.png QT_QPA_PLATFORM=xcb xvfb-run -a build/tests/test_shell
// --gtest_filter=*Screenshot*
TEST_F(MainWindowTest, Screenshot)
{
    const QString path = qEnvironmentVariable("ZELVAR_SCREENSHOT");
    // An ordinary run sets no such variable and skips the test.
    if (path.isEmpty()) GTEST_SKIP() << "ZELVAR_SCREENSHOT names no file";
    start("[Window]\r\nWidth=900\r\nHeight=600\r\n");
    form().show();
    form().activateWindow();
    // A real display needs several rounds to place and paint the window. Each takes at most 50 ms,
    // so the wait stays near one second.
    for (int n = 0; n < 20; ++n)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(form().grab().save(path));
}

TEST_F(MainWindowTest, AFailedCreationLeavesNothingPointingAtTheWindow)
{
    // Fails after the main window exists but before the data module does, as the order of the
    // creation steps shows.
    mainWindowHooks().loadActions = [](TfrmMain&) { throw std::runtime_error("no actions"); };
    zelvar::shell::initializeMainUnit(file("Telo32"), {file("Telo32")});
    // The object is made inside the check, not by start. A constructor that throws gets no
    // destructor call, so it has to clear these pointers itself.
    EXPECT_THROW(zelvar::shell::MainProcess(), std::runtime_error);
    EXPECT_EQ(frmMain, nullptr);
    EXPECT_EQ(zelvar::core::mainForm().RegManager(), nullptr);
    EXPECT_EQ(dmMain, nullptr);
}
