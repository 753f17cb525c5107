// File drops, file operations into a private trash, the folder chooser and the folder
// monitors, on real files in temporary folders.
#include "components/ShellComponents.h"
#include "MessageRecorder.h"
#include "TestSupport.h"
#include "components/DirMonitor.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace zelvar;
using zelvar::test::TempFolder;

namespace {

// Drives the components with synthetic events, recorded answers and real files, then checks both
// their callbacks and what is left on disk. Questions asked by file operations are answered by a
// MessageRecorder that counts them. The folder monitors work in two stages: a watcher report,
// delivered through the event loop, marks a monitor as signalled, and PollMonitors then fires
// OnChange. The tests therefore wait with processUntil before they poll. Timer, interval and
// monitor list are shared by all monitors, so a test must not leave one active.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    // ASSERT leaves only this helper when the write fails; the calling test goes on with the
    // failure recorded.
    ASSERT_TRUE(zelvar::test::writeFile(path, bytes)) << path.toStdString();
}

// Lets the watchers deliver their reports; true once the predicate holds.
template <class Pred> bool processUntil(Pred pred, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition met by the last round of events still counts.
    // Tests that expect no report use a short limit and ignore the result.
    return pred();
}

void drop(QWidget* target, const QStringList& files, QPoint at)
{
    // Both events keep only a pointer to this data. That works because sendEvent delivers them
    // before the function returns.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    // A drop follows only an accepted enter event, so the target has to accept this one first.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropEvent);
}

} // namespace

TEST(FileDrop, ThreeFilesGiveOneEventInTheirOrderAndPoint)
{
    QWidget form;
    auto* list = new QLabel(&form);
    TFileDrop fileDrop(&form);
    int events = 0, num = 0, x = -1, y = -1;
    QStringList names;
    fileDrop.OnFileDrop = [&](QObject*, int n, const QStringList& files, int px, int py) {
        ++events, num = n, names = files, x = px, y = py;
    };
    fileDrop.SetControl(list);
    EXPECT_TRUE(list->acceptDrops());
    // The names are unsorted and one holds a blank, so sorting them or splitting at spaces would
    // show up.
    const QStringList files{"/tmp/c.sql", "/tmp/a.sql", "/tmp/b b.sql"};
    drop(list, files, QPoint(7, 9));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(num, 3);
    EXPECT_EQ(names, files);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);

    // Without a control the owner form takes the drops; a destroyed control leaves
    // the component without a target and refusing.
    fileDrop.SetControl(nullptr);
    EXPECT_EQ(fileDrop.HookedWidget(), &form);
    fileDrop.SetControl(list);
    // Deleting the child also takes it out of the form's children, so the form does not delete it
    // again.
    delete list;
    EXPECT_EQ(fileDrop.Control(), nullptr);
    EXPECT_FALSE(fileDrop.Accept());
}

TEST(FileDrop, WithoutControlOrFormHookingFails)
{
    // A plain QObject is no widget, so with no control set there is no window to hook.
    QObject owner;
    TFileDrop fileDrop(&owner);
    try {
        fileDrop.Loaded();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalidate Window Handle in FileDrop");
    }
}

TEST(FileOperator, DeleteTwoFilesIntoTheTrash)
{
    TempFolder home, work;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // The trash lies under this folder, so the deleted files land in the temporary home. The old
    // value returns right after Execute, before any check.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    touch(work.file("one.sql"));
    touch(work.file("two.sql"));
    test::MessageRecorder answers(platform::IDYES);
    TFileOperator op;
    op.Operation = foDelete;
    // A semicolon separates the file names in one string.
    op.FromFiles = work.file("one.sql") + ";" + work.file("two.sql");
    // The result tells whether the user aborted, so false means the operation ran through.
    const bool aborted = op.Execute();
    qputenv("XDG_DATA_HOME", oldData);

    EXPECT_FALSE(aborted);
    EXPECT_FALSE(QFile::exists(work.file("one.sql")));
    EXPECT_FALSE(QFile::exists(work.file("two.sql")));
    // Two files lead to one question that names their number, not to one question per file.
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].text, "これらの 2 個の項目をごみ箱に移動しますか?");
    const QDir trash(home.path() + "/Trash/files");
    EXPECT_TRUE(trash.exists("one.sql"));
    EXPECT_TRUE(trash.exists("two.sql"));
    EXPECT_TRUE(QFile::exists(home.path() + "/Trash/info/one.sql.trashinfo"));
}

TEST(FileOperator, OverwriteOnlyWhenConfirmedAndCancelAborts)
{
    TempFolder dir;
    touch(dir.file("a.txt"), "new");
    touch(dir.file("b.txt"), "newer");
    QDir().mkpath(dir.file("out"));
    touch(dir.file("out/a.txt"), "old");
    touch(dir.file("out/b.txt"), "old");
    TFileOperator op;
    op.Operation = foCopy;
    // fofSilent does not suppress the overwrite questions: the first pass below still counts two.
    op.Options = fofSilent;
    op.FromFiles = dir.file("a.txt") + ";" + dir.file("b.txt");
    op.ToFiles = dir.file("out");
    {
        // No skips one file and goes on to the next, hence two questions and no abort.
        test::MessageRecorder answers(platform::IDNO);
        EXPECT_FALSE(op.Execute());
        EXPECT_EQ(answers.shown.size(), 2);
    }
    EXPECT_EQ(test::readFile(dir.file("out/a.txt")), "old");
    {
        // Cancel ends the whole run at the first question, so b.txt is never asked about.
        test::MessageRecorder answers(platform::IDCANCEL);
        EXPECT_TRUE(op.Execute()); // the user aborted
        EXPECT_EQ(answers.shown.size(), 1);
    }
    EXPECT_EQ(test::readFile(dir.file("out/b.txt")), "old");
    {
        test::MessageRecorder answers(platform::IDYES);
        EXPECT_FALSE(op.Execute());
    }
    EXPECT_EQ(test::readFile(dir.file("out/a.txt")), "new");
    EXPECT_EQ(test::readFile(dir.file("out/b.txt")), "newer");

    // Rename on collision keeps both; moving and renaming leave no source behind.
    op.Options = fofSilent | fofRenameOnCollision;
    op.FromFiles = dir.file("a.txt");
    EXPECT_FALSE(op.Execute());
    // out/a.txt is already there, so the copy gets the next free name and no question is needed.
    EXPECT_TRUE(QFile::exists(dir.file("out/a (2).txt")));
    op.Operation = foMove;
    // Without questions no recorder is needed here. a.txt moves over the copy that is already in
    // out.
    op.Options = fofSilent | fofNoConfirmation;
    EXPECT_FALSE(op.Execute());
    EXPECT_FALSE(QFile::exists(dir.file("a.txt")));
    op.Operation = foRename;
    op.FromFiles = dir.file("b.txt");
    // A bare name is taken relative to the source's folder, so the file ends up beside b.txt.
    op.ToFiles = "c.txt";
    EXPECT_FALSE(op.Execute());
    EXPECT_EQ(test::readFile(dir.file("c.txt")), "newer");
}

TEST(FolderDialog, OpensOnInitialDirAndCancelKeepsFolderName)
{
    TempFolder dir;
    QDir().mkpath(dir.file("sub"));
    TFolderDialog dlg;
    dlg.InitialDir = dir.file("sub");
    QString shownDir;
    // Execute blocks in the dialog's own event loop, so the timer set beforehand is what reaches
    // the open dialog and closes it.
    QTimer::singleShot(0, [&] {
        shownDir = dlg.Dialog()->directory().absolutePath();
        dlg.Dialog()->reject();
    });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(shownDir, dir.file("sub"));
    EXPECT_EQ(dlg.FolderName(), "");

    QTimer::singleShot(0, [&] {
        dlg.Dialog()->selectFile(dir.file("sub"));
        // QFileDialog declares accept() protected, while QDialog has it public; the cast makes the
        // virtual call possible.
        static_cast<QDialog*>(dlg.Dialog())->accept();
    });
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(dlg.FolderName(), dir.file("sub"));
}

TEST(DirMonitor, OnlyTheChangedFolderReportsAtTheTick)
{
    TempFolder a, b;
    TDirMonitor ma, mb;
    int firedA = 0, firedB = 0;
    ma.OnChange = [&](QObject*) { ++firedA; };
    mb.OnChange = [&](QObject*) { ++firedB; };
    ma.SetDirectory(a.path());
    mb.SetDirectory(b.path());
    ma.SetActive(true);
    mb.SetActive(true);
    ASSERT_TRUE(ma.Active() && mb.Active());
    EXPECT_TRUE(TDirMonitor::TimerActive());
    EXPECT_EQ(TDirMonitor::MonitorList(), (QList<TDirMonitor*>{&ma, &mb}));

    touch(b.file("new.sql"));
    // The signal alone must not fire OnChange; that is left to the poll below.
    ASSERT_TRUE(processUntil([&] { return mb.Signalled(); }));
    EXPECT_EQ(firedB, 0); // nothing before the tick
    TDirMonitor::PollMonitors();
    EXPECT_EQ(firedA, 0);
    EXPECT_EQ(firedB, 1);

    // A write to an existing file counts with the default filter; without size and
    // last-write in the filter it does not.
    touch(a.file("x.sql"));
    ASSERT_TRUE(processUntil([&] { return ma.Signalled(); }));
    TDirMonitor::PollMonitors();
    EXPECT_EQ(firedA, 1);
    ma.SetFilter(dmfFileName);
    // The new content has another length, so both size and write time change while the file name
    // stays. With the name filter alone none of this may count.
    touch(a.file("x.sql"), "longer contents");
    processUntil([&] { return ma.Signalled(); }, 300);
    TDirMonitor::PollMonitors();
    EXPECT_EQ(firedA, 1);

    ma.SetActive(false);
    mb.SetActive(false);
    EXPECT_FALSE(TDirMonitor::TimerActive());
}

TEST(DirMonitor, SubfoldersOnlyWithIncludeSubDir)
{
    TempFolder root;
    QDir().mkpath(root.file("deep"));
    TDirMonitor m;
    m.SetDirectory(root.path());
    m.SetActive(true);
    // Written while subfolders are excluded, so the short wait is expected to run out.
    touch(root.file("deep/f.sql"));
    processUntil([&] { return m.Signalled(); }, 300);
    EXPECT_FALSE(m.Signalled());
    // Switched on while the monitor is active; it must take effect without a restart.
    m.SetIncludeSubDir(true);
    touch(root.file("deep/g.sql"));
    EXPECT_TRUE(processUntil([&] { return m.Signalled(); }));
}

TEST(DirMonitor, SeventyMonitorsFindTheLastOne)
{
    TempFolder root;
    std::vector<std::unique_ptr<TDirMonitor>> monitors;
    QList<int> fired;
    for (int i = 0; i < 70; ++i) {
        const QString dir = root.file(QString::number(i));
        QDir().mkpath(dir);
        auto m = std::make_unique<TDirMonitor>();
        m->SetDirectory(dir);
        // i is captured by value, so each monitor reports its own number; a reference would dangle
        // after the loop.
        m->OnChange = [&fired, i](QObject*) { fired << i; };
        m->SetActive(true);
        ASSERT_TRUE(m->Active());
        monitors.push_back(std::move(m));
    }
    touch(root.file("69/changed.txt"));
    ASSERT_TRUE(processUntil([&] { return monitors[69]->Signalled(); }));
    TDirMonitor::PollMonitors();
    // Exactly one entry: the change in folder 69 is found and no other monitor fires.
    EXPECT_EQ(fired, QList<int>{69});
}

TEST(DirMonitor, IntervalIsSharedAndMissingFolderStaysInactive)
{
    TDirMonitor one, two;
    one.SetInterval(750);
    EXPECT_EQ(two.Interval(), 750);
    two.SetInterval(2000);
    EXPECT_EQ(one.Interval(), 2000);

    TempFolder root;
    one.SetDirectory(root.file("missing"));
    one.SetActive(true);
    EXPECT_FALSE(one.Active());
    // The list is shared by all monitors, so this also needs the earlier tests to have left none
    // active.
    EXPECT_TRUE(TDirMonitor::MonitorList().isEmpty());
    EXPECT_FALSE(TDirMonitor::TimerActive());
}
