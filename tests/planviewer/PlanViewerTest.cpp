// The plan viewer: its window with plan files (a plan written from an EXPLAIN on the
// embedded server, damaged and foreign files, the open dialog), and the program run
// as a process with several files on its command line.
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "core/SessionFixture.h"

#include "core/ExplainPlan.h"
#include "core/Settings.h"
#include "planviewer/Main.h"
#include "platform/TextCodec.h"
#include "treelist/PlanTree.h"
#include "treelist/TreeList.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <gtest/gtest.h>

using namespace zelvar::test;

namespace {

QByteArray planFile(const QStringList& rows, const char* sql = "select * from emp")
{
    QByteArray bytes = "[SQL]\r\n";
    bytes += sql;
    bytes += "\r\n[EXPLAN]\r\n";
    for (const QString& r : rows)
        bytes += zelvar::platform::toSjis(r) + "\r\n";
    return bytes + "[END]\r\n";
}

// The seventh field is the row's ID and the eighth its parent's ID: the index row has 2 and 1, so
// it hangs under the table access, which has 1 and 0 and hangs under the statement.
const QStringList kGoodRows = {
    QStringLiteral("X,SELECT STATEMENT,,,,CHOOSE,0,0,0,12345,0,14,,,"),
    QStringLiteral("X,TABLE ACCESS,FULL,ZELVAR,EMP,ANALYZED,1,0,1,0,1234,14,,,"),
    QStringLiteral("X,INDEX,UNIQUE SCAN,ZELVAR,PK_EMP,,2,1,1,1,13,1,,,"),
};

// A stand-in for the viewer program: writes its arguments, one a line, to a file of
// its own (viewers start side by side).
void writeStandIn(const QString& folder)
{
    // The viewer starts further viewers from its program folder under this file name, so a script
    // of the same name placed there is run in their place.
    const QString path = folder + QStringLiteral("/Glimra32");
    // Each script names its file by its own process ID ($$). It writes to a .tmp file and renames
    // it at the end, so startedArgs(), which looks for started-*.txt, cannot read a half-written
    // list.
    ASSERT_TRUE(writeFile(path, "#!/bin/sh\nout=\"$(dirname \"$0\")/started-$$\"\n"
                                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.tmp\"\n"
                                "mv \"$out.tmp\" \"$out.txt\"\n"));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The argument lists of the stand-ins started, sorted, once there are as many as expected.
QList<QStringList> startedArgs(const QString& folder, int invocations, int ms = 20000)
{
    // Viewers run as separate processes, so their files turn up at some later moment. The folder
    // is polled every 50 ms; when the time is up, whatever is there is returned and the caller's
    // comparison shows what is lacking.
    QElapsedTimer t;
    t.start();
    QStringList files;
    do {
        files = QDir(folder).entryList({QStringLiteral("started-*.txt")}, QDir::Files);
        if (files.size() >= invocations) break;
        QThread::msleep(50);
    } while (t.elapsed() < ms);
    QList<QStringList> started;
    for (const QString& f : files)
        started << QString::fromUtf8(readFile(folder + u'/' + f)).split(u'\n', Qt::SkipEmptyParts);
    // The files are listed by process ID, which says nothing about the order of the arguments.
    // Sorting by content gives a stable result; a caller expecting several lists must sort them
    // too.
    std::sort(started.begin(), started.end());
    return started;
}

// The X display's windows whose names match the pattern (xdotool's search).
QStringList windowsNamed(const QString& pattern)
{
    // No match, or an xdotool that cannot be started, both give an empty list.
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), pattern});
    search.waitForFinished(5000);
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The name of the first window matching the pattern, waiting for it to appear.
QString windowName(const QString& pattern, QString* id = nullptr, int ms = 20000)
{
    // On a timeout the result is empty and *id is left untouched, so a caller can test its own,
    // still empty, id to see whether a window was found.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const QStringList ids = windowsNamed(pattern);
        if (!ids.isEmpty()) {
            if (id) *id = ids.first();
            return xdotool({QStringLiteral("getwindowname"), ids.first()});
        }
        QThread::msleep(100);
    }
    return {};
}

// The plan files of a test live in dir, which also serves as the viewer's program folder. What the
// viewer reports is read from messages.shown rather than clicked away by a person.
class PlanViewerWindow : public ::testing::Test {
protected:
    // A failed write is reported with EXPECT_TRUE because ASSERT_TRUE can only be used in
    // functions that return void.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        EXPECT_TRUE(writeFile(path, bytes));
        return path;
    }
    TempFolder dir;
    MessageRecorder messages;
};

// One good plan is loaded first, then each bad file is loaded into the same window. The damaged
// files hold other statements ("select 2 from dual"), so a load that replaced the text before
// finding the bad row would show up.
TEST_F(PlanViewerWindow, ShowsThePlanAndRefusesOtherAndDamagedFilesKeepingTheWindow)
{
    // Paths keep their case, in the caption and in the messages.
    const QString good = file(QStringLiteral("plan1.EXP"), planFile(kGoodRows));
    TfrmMain form(dir.path(), {good});
    EXPECT_EQ(form.windowTitle(), good + QStringLiteral(" : 実行計画ビューア"));
    EXPECT_EQ(form.SQLText->text(), QStringLiteral("select * from emp"));
    TNodesIF* nodes = form.tlExplan->Items();
    ASSERT_EQ(nodes->Count(), 3);
    // The tree as text, taken while the good plan is shown; every refused load must leave it equal
    // to this.
    const QString shown = form.tlExplan->treeText();

    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
        const char* caption;
    };
    const QString bad = QStringLiteral("X,INDEX,,,,,2,1,1,1x,13,1,,,");
    const QString orphan = QStringLiteral("X,INDEX,,,,,2,7,1,1,13,1,,,");
    // A file whose first line is not exactly [SQL] counts as foreign and gets a warning; a
    // trailing blank is enough, and so is an empty file. A file with the right headings but a bad
    // row gets an error that names the line.
    const Case cases[] = {
        {"other.EXP", "select 1 from dual\r\n", QStringLiteral("%1 は、実行計画ファイルではありません。"),
         "警告"},
        {"blank.exp", "[SQL] \r\nselect 1\r\n", QStringLiteral("%1 は、実行計画ファイルではありません。"),
         "警告"},
        {"Empty.EXP", "", QStringLiteral("%1 は、実行計画ファイルではありません。"), "警告"},
        {"number.EXP", planFile({kGoodRows[0], kGoodRows[1], bad}, "select 2 from dual"),
         QStringLiteral("%1 の 6 行目が不正です。\r\n'1x' は有効な整数値ではありません。"), "エラー"},
        {"parent.EXP", planFile({kGoodRows[0], kGoodRows[1], orphan}, "select 3 from dual"),
         QStringLiteral("%1 の 6 行目が不正です。\r\n親 ID 7 の行がありません。"), "エラー"},
    };
    for (const Case& c : cases) {
        // Cleared in each round, so that a size of 1 afterwards means this load gave exactly one
        // message.
        messages.shown.clear();
        const QString path = file(QString::fromLatin1(c.name), c.bytes);
        EXPECT_FALSE(form.LoadExplainFile(path)) << c.name;
        ASSERT_EQ(messages.shown.size(), 1) << c.name;
        EXPECT_EQ(messages.shown[0].text, c.message.arg(path)) << c.name;
        EXPECT_EQ(messages.shown[0].caption, QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(form.windowTitle(), good + QStringLiteral(" : 実行計画ビューア")) << c.name;
        EXPECT_EQ(form.SQLText->text(), QStringLiteral("select * from emp")) << c.name;
        EXPECT_EQ(form.tlExplan->treeText(), shown) << c.name;
    }
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));

    // A missing file is refused too.
    messages.shown.clear();
    // Only the refusal, the single message and the unchanged tree are checked here, not the
    // wording.
    EXPECT_FALSE(form.LoadExplainFile(dir.file(QStringLiteral("missing.EXP"))));
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(form.tlExplan->treeText(), shown);
}

// The window is wide enough for every plan column and a vertical scroll bar beside
// them: the last header ("バイト数") is never cut at the right edge.
TEST_F(PlanViewerWindow, EveryColumnHeaderFitsTheWindow)
{
    TfrmMain form(dir.path(), {file(QStringLiteral("plan1.EXP"), planFile(kGoodRows))});
    form.show();
    // The widths below are final only after the window is shown and its pending layout events have
    // run.
    QApplication::processEvents();
    QHeaderView* header = form.tlExplan->header();
    // Together the columns take 350 + 185 + 3 * 93 = 814 pixels, which is what the tree must have
    // room for beside a scroll bar.
    const int sizes[] = {350, 185, 93, 93, 93};
    ASSERT_EQ(header->count(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(header->sectionSize(i), sizes[i]) << i;
    EXPECT_GE(form.width(), 806);
    // A visible scroll bar has already made the viewport narrower. A hidden one has not, so its
    // width is taken off here: the last column must still fit when a longer plan brings the bar
    // up.
    const int bar = form.tlExplan->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, form.tlExplan);
    const int room =
        form.tlExplan->viewport()->width() - (form.tlExplan->verticalScrollBar()->isVisible() ? 0 : bar);
    EXPECT_LE(header->sectionViewportPosition(4) + header->sectionSize(4), room);
}

TEST_F(PlanViewerWindow, TheOpenDialogShowsTheFirstChosenFileAndStartsViewersForTheRest)
{
    writeStandIn(dir.path());
    const QString first = file(QStringLiteral("first.EXP"), planFile(kGoodRows));
    const QString second = file(QStringLiteral("second one.exp"), planFile(kGoodRows));
    const QString text = file(QStringLiteral("notes.txt"), "x");
    TfrmMain form(dir.path(), {});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("実行計画ビューア"));
    QString initial;
    // The runner is shared by all viewer windows and the replacement refers to local variables of
    // this test, so the old one is put back right after the click.
    auto saved = TfrmMain::openDialogRunner();
    TfrmMain::openDialogRunner() = [&](QFileDialog& d) {
        initial = d.directory().absolutePath();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("ファイルを開く"));
        EXPECT_EQ(d.nameFilters(), QStringList({QStringLiteral("実行計画ファイル (*.EXP)")}));
        EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFiles);
        // Several files are given as the dialog's name field takes them, each in quotes and parted
        // by blanks. The text file among them is chosen on purpose, although the filter does not
        // offer it.
        d.selectFile(QStringLiteral("\"first.EXP\" \"notes.txt\" \"second one.exp\""));
        return true;
    };
    form.btnOpenExpClick();
    TfrmMain::openDialogRunner() = saved;
    EXPECT_EQ(initial, QDir(dir.path()).absolutePath());
    EXPECT_EQ(form.windowTitle(), first + QStringLiteral(" : 実行計画ビューア"));
    // Only the second plan gets a viewer: the first is shown in this window and notes.txt is
    // passed over without a message. The path with a blank must arrive as one argument.
    EXPECT_EQ(startedArgs(dir.path(), 1), QList<QStringList>({{second}}));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(PlanViewerWindow, EditorMenuFollowsTheSelection)
{
    const QString good = file(QStringLiteral("good.EXP"), planFile(kGoodRows));
    TfrmMain form(dir.path(), {good});
    // Called directly, as the opening of the menu would do; this is where the items are enabled or
    // disabled to suit the selection.
    form.EditorPopupPopup();
    EXPECT_FALSE(form.Copy1->isEnabled());
    EXPECT_TRUE(form.SelectAll1->isEnabled());
    form.SelectAll1Click();
    EXPECT_TRUE(form.Copy1->isEnabled());
    EXPECT_EQ(form.SQLText->selectedText(), QStringLiteral("select * from emp"));
    // Starting from -1 makes sure the zeros below come from the editor: selecting everything
    // leaves the caret at the start of the text, not at its end.
    int line = -1, index = -1;
    form.SQLText->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 0);
    // With the whole text selected there is nothing more to select, so the item is switched off.
    form.EditorPopupPopup();
    EXPECT_FALSE(form.SelectAll1->isEnabled());
}

// A plan that the main program's core wrote from an EXPLAIN on the embedded server.
class PlanFromServer : public SessionFixture {};

TEST_F(PlanFromServer, TheTreeShowsTheOptimizerModeFullScansInRedAndFormattedNumbers)
{
    // The plan makes the full round: the server explains the statement, the core reads the rows
    // and writes them to a file, and the viewer loads that file. The writer and the reader are
    // thus checked against each other.
    QList<TExplainRow> rows;
    ASSERT_TRUE(GetExplainPlan({QStringLiteral("SELECT * FROM EMP")}, QStringLiteral("PLAN_TABLE"),
                               QStringLiteral("ZTEST"), rows));
    ASSERT_GE(rows.size(), 2);
    // Numbers the server left small are set to show the grouping and the empty bytes.
    rows[0].Cost = 12345;
    rows[0].Bytes = 0;
    const QString path = folder.file(QStringLiteral("server.EXP"));
    SaveExplainPlanFile(path, {QStringLiteral("SELECT * FROM EMP")}, rows);

    TfrmMain form(folder.path(), {path});
    TNodesIF* nodes = form.tlExplan->Items();
    ASSERT_EQ(nodes->Count(), rows.size());
    TTreeNode* root = nodes->Root(0);
    EXPECT_EQ(root->Text(), rows[0].Operation);
    EXPECT_EQ(root->SubItems().at(0), QStringLiteral("OPTIMIZER MODE=") + rows[0].Optimizer);
    EXPECT_EQ(root->SubItems().at(1), QStringLiteral("12,345"));
    // Zero bytes are shown as an empty cell, not as 0.
    EXPECT_EQ(root->SubItems().at(3), QString());

    TTreeNode* scan = nullptr;
    for (TTreeNode* n : nodes->AllNodes())
        if (n->Text() == QStringLiteral("TABLE ACCESS (FULL)")) scan = n;
    // The nodes are searched by text because the server decides where the scan stands in the plan.
    // The tree is printed on failure, and the test stops before the null pointer is used.
    ASSERT_NE(scan, nullptr) << form.tlExplan->treeText().toStdString();
    EXPECT_EQ(scan->ImageIndex, 4);
    EXPECT_EQ(scan->SubItems().at(0), owner() + QStringLiteral(".EMP"));
    EXPECT_TRUE(zelvar::treelist::isFullScanNode(scan));
    // The root must be open, or the scan below it would have no visible row to look for red in.
    EXPECT_TRUE(form.tlExplan->isExpanded(form.tlExplan->indexOfNode(root)));

    // Drawn red, label and columns.
    form.show();
    QApplication::processEvents();
    const QImage image = form.tlExplan->viewport()->grab().toImage();
    const QRect row = form.tlExplan->visualRect(form.tlExplan->indexOfNode(scan));
    // Looks for one clearly red pixel in the scan's row, from column from up to but not including
    // to, clipped to the picture. The limits leave some play because the edges of letters are
    // blended with the background.
    auto redIn = [&](int from, int to) {
        for (int x = std::max(0, from); x < std::min(to, image.width()); ++x)
            for (int y = row.top(); y <= row.bottom(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 90 && c.blue() < 90) return true;
            }
        return false;
    };
    QHeaderView* header = form.tlExplan->header();
    // The search starts 18 pixels in from the row's left edge, so that what is drawn there cannot
    // pass for a red label. The next check covers the first of the other columns.
    EXPECT_TRUE(redIn(row.left() + 18, header->sectionSize(0)));
    EXPECT_TRUE(redIn(header->sectionViewportPosition(1), header->sectionViewportPosition(2)));
    const QRect rootRow = form.tlExplan->visualRect(form.tlExplan->indexOfNode(root));
    const QImage rootLine = image.copy(QRect(0, rootRow.top(), image.width(), rootRow.height()));
    bool rootRed = false;
    // The counter-check: no pixel of the root's row may be red, over its full width. Without it, a
    // tree drawn wholly in red would pass.
    for (int x = 0; x < rootLine.width(); ++x)
        for (int y = 0; y < rootLine.height(); ++y) {
            const QColor c = rootLine.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 90 && c.blue() < 90) rootRed = true;
        }
    EXPECT_FALSE(rootRed);
}

// The viewer program started as a user starts it, with the next viewer replaced by a
// stand-in that records its arguments.
TEST(PlanViewerProgram, ShowsTheFirstPlanFileAndStartsAViewerForEachFurtherOne)
{
    // The program is taken from the build folder; without it there is nothing to run and the test
    // is skipped.
    const QString built = binDir() + QStringLiteral("/Glimra32");
    if (!QFileInfo::exists(built)) GTEST_SKIP() << "Glimra32 is not built";
    TempFolder tmp;
    const QString prog = tmp.file(QStringLiteral("Prog Folder"));
    QDir().mkpath(prog);
    const QString program = prog + QStringLiteral("/viewer-under-test");
    ASSERT_TRUE(QFile::copy(built, program));
    writeStandIn(prog);
    // The folder names contain blanks and a comma, which shows that paths are passed on whole and
    // not split.
    QDir().mkpath(tmp.file(QStringLiteral("data, 1")));
    auto plan = [&](const QString& name) {
        const QString path = tmp.file(name);
        EXPECT_TRUE(writeFile(path, planFile(kGoodRows)));
        return path;
    };
    const QString a = plan(QStringLiteral("data, 1/a.EXP"));
    const QString b = plan(QStringLiteral("data, 1/b b.exp"));
    const QString c = plan(QStringLiteral("c.txt"));
    const QString d = plan(QStringLiteral("d.EXP"));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without an X display the program runs on Qt's offscreen platform. The argument lists are
    // still checked, but the caption is not, since xdotool would find no window.
    const bool x11 = !env.value(QStringLiteral("DISPLAY")).isEmpty();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), x11 ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // What the viewer prints goes straight to the output of the test run, where it helps to
    // explain a failure.
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, {a, b, c, d});
    ASSERT_TRUE(p.waitForStarted(10000));
    // Of the four files, a.EXP is shown by the program itself, c.txt is passed over for its
    // ending, and b b.exp and d.EXP get one viewer each. The ending counts in either case.
    QList<QStringList> expected = {{b}, {d}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(startedArgs(prog, 2), expected);
    if (x11) {
        // The window shows a.EXP: its caption names the file.
        const QString found = windowName(QStringLiteral("a.EXP : "));
        EXPECT_EQ(found, a + QStringLiteral(" : 実行計画ビューア"));
    }
    // Starting the other viewers must not end the first one.
    EXPECT_EQ(p.state(), QProcess::Running);
    p.terminate();
    // A program that does not close within 10 seconds is killed, so that none is left running
    // after the test.
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

// A damaged file on the command line: a message names it, and the window stays empty.
TEST(PlanViewerProgram, RefusesADamagedFileWithAMessage)
{
    const QString built = binDir() + QStringLiteral("/Glimra32");
    if (!QFileInfo::exists(built)) GTEST_SKIP() << "Glimra32 is not built";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The message box is found and closed through xdotool, so this test cannot do without an X
    // display.
    if (env.value(QStringLiteral("DISPLAY")).isEmpty()) GTEST_SKIP() << "no X display";
    TempFolder tmp;
    const QString damaged = tmp.file(QStringLiteral("damaged.EXP"));
    // The second row has x where a number belongs; its parent, ID 0, does exist, so the number is
    // the only thing wrong.
    ASSERT_TRUE(writeFile(damaged, planFile({kGoodRows[0], QStringLiteral("X,INDEX,,,,,1,0,1,x,0,0,,,")})));
    QProcess p;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    p.setProcessEnvironment(env);
    p.start(built, {damaged});
    ASSERT_TRUE(p.waitForStarted(10000));
    QString box;
    // The pattern is anchored at both ends so that only a window with exactly this title is taken
    // for the message box.
    EXPECT_EQ(windowName(QStringLiteral("^エラー$"), &box), QStringLiteral("エラー"));
    if (!box.isEmpty()) {
        // With --sync xdotool waits until the box has the focus; otherwise Return could go to
        // another window and the box would stay open.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), box});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        // The caption without a file name in front is that of a viewer with no plan loaded.
        EXPECT_EQ(windowName(QStringLiteral("^実行計画ビューア$")), QStringLiteral("実行計画ビューア"));
    }
    EXPECT_TRUE(windowsNamed(QStringLiteral("DAMAGED")).isEmpty());
    p.terminate();
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

TEST(PlanViewer, ScreensOfUpTo256ColoursGetTheIconsInTheirOwnColours)
{
    const QList<QPixmap> full = zelvar::treelist::ExplainImages();
    ASSERT_EQ(full.size(), 10);
    // A pixel a 256-colour screen shows as it is: clear or opaque, on the colour cube.
    const auto onCube = [](const QColor& c) {
        // Each channel must be a multiple of 0x33 (51), which leaves six levels from 0 to 255. For
        // example, 102 passes, while 128 leaves a remainder of 26 and fails.
        return (c.alpha() == 0 || c.alpha() == 255) && c.red() % 0x33 == 0 && c.green() % 0x33 == 0 &&
               c.blue() % 0x33 == 0;
    };
    const auto allOnCube = [&](const QPixmap& pm) {
        // Converted to one known format first, so that the colour and alpha values are read alike
        // whatever format the pixmap has.
        const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!onCube(image.pixelColor(x, y))) return false;
        return true;
    };
    const QList<QPixmap> low = zelvar::treelist::ExplainImagesForDepth(8);
    ASSERT_EQ(low.size(), 10);
    bool anyDiffers = false;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(allOnCube(low[i])) << i;
        EXPECT_EQ(low[i].size(), full[i].size()) << i;
        // At least one full-colour icon must be off the cube. If all were on it, the checks on the
        // reduced set would hold even if nothing had been reduced.
        anyDiffers = anyDiffers || !allOnCube(full[i]);
    }
    EXPECT_TRUE(anyDiffers); // the full-colour icons use more colours
    // From 16 bits upwards the icons must be the full-colour set, pixel for pixel.
    for (int depth : {16, 24, 32}) {
        const QList<QPixmap> deep = zelvar::treelist::ExplainImagesForDepth(depth);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(deep[i].toImage(), full[i].toImage()) << depth << " " << i;
    }
    // The viewer takes the set of its screen's depth.
    QTemporaryDir dir;
    TfrmMain form(dir.path(), {});
    // The depth is that of the screen the test runs on, so which of the two sets is expected here
    // depends on the machine.
    const int depth = QGuiApplication::primaryScreen()->depth();
    const QList<QPixmap> expected = zelvar::treelist::ExplainImagesForDepth(depth);
    ASSERT_EQ(form.tlExplan->Images().size(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(form.tlExplan->Images()[i].toImage(), expected[i].toImage()) << i;
}

// A picture of the viewer with a plan for a person to look at (run it on a screen of 256
// colours to see those icons); runs only when a folder is named.
TEST_F(PlanViewerWindow, PictureWhenAsked)
{
    const QString folder = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "ZELVAR_SCREENSHOT_DIR not set";
    const QString good = file(QStringLiteral("plan1.EXP"), planFile(kGoodRows));
    TfrmMain form(dir.path(), {good});
    form.show();
    QApplication::processEvents();
    const int depth = QGuiApplication::primaryScreen()->depth();
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/glimra32-depth%1.png").arg(depth)));
    // Both icon sets side by side, four times their size: full colour above, 256 below.
    QImage strip(10 * 64, 128, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the clear parts of the icons let the ground show
    // through, so it is filled before anything is drawn.
    strip.fill(Qt::white);
    QPainter p(&strip);
    const QList<QPixmap> sets[] = {zelvar::treelist::ExplainImagesForDepth(32),
                                   zelvar::treelist::ExplainImagesForDepth(8)};
    // Each icon gets a square of 64 by 64, ten to a row, so the strip is 640 by 128: the icon at
    // row 1, i 3 starts at 192, 64.
    for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 10; ++i)
            p.drawPixmap(QRect(i * 64, row * 64, 64, 64), sets[row][i]);
    // The painter must be finished with the image before it is saved.
    p.end();
    EXPECT_TRUE(strip.save(folder + QStringLiteral("/glimra32-icons.png")));
}

TEST_F(PlanViewerWindow, TheStatementHasARulerWithTheCaretsColumn)
{
    const QString good = file(QStringLiteral("plan1.EXP"), planFile(kGoodRows));
    TfrmMain form(dir.path(), {good});
    form.show();
    QApplication::processEvents();
    QWidget* ruler = form.findChild<QWidget*>(QStringLiteral("Ruler"));
    ASSERT_NE(ruler, nullptr);
    EXPECT_TRUE(ruler->isVisible());
    // Both edges are converted to the form's coordinates, as the two widgets have different
    // parents: the ruler's lower edge may touch the top of the text but not cover it.
    EXPECT_LE(ruler->mapTo(&form, QPoint(0, ruler->height())).y(),
              form.SQLText->viewport()->mapTo(&form, QPoint(0, 0)).y());
    // The caret's column is marked blue on silver, and follows the caret.
    const int cw = int(
        form.SQLText->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, "9"));
    // Moves the caret, lets the ruler repaint, then counts the pure blue pixels in a strip one
    // digit wide at the caret's x. That x is measured in the text area and used on the ruler as it
    // is, so the check also needs the two to line up.
    const auto blueAt = [&](int column) {
        form.SQLText->setCursorPosition(0, column);
        QApplication::processEvents();
        const int x = int(
            form.SQLText->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul,
                                        form.SQLText->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
        const QImage image = ruler->grab().toImage();
        int blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int dx = 0; dx < cw; ++dx)
                if (image.pixelColor(x + dx, y) == QColor(Qt::blue)) ++blue;
        return blue;
    };
    EXPECT_GT(blueAt(7), 0);
    // Taken while the caret is still in column 7; the next call of blueAt moves it away.
    const int at7 =
        int(form.SQLText->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul,
                                        form.SQLText->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)));
    EXPECT_GT(blueAt(2), 0);
    const QImage image = ruler->grab().toImage();
    EXPECT_NE(image.pixelColor(at7 + 1, image.height() - 2), QColor(Qt::blue)); // the old mark is gone
    // The corner pixel lies off the mark and must show the plain silver ground.
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0xC0, 0xC0, 0xC0));
}
