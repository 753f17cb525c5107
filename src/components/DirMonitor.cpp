/*
 * Reports folder changes in two stages. A report from QFileSystemWatcher makes rescan compare a
 * fresh snapshot of the folder with the stored one and raise a flag if the difference meets the
 * filter. The tick of the shared timer then goes through the monitors and calls OnChange for the
 * flagged ones, so several changes between two ticks give one call. A changed setting goes through
 * Restart, which drops watcher and snapshot and opens the folder anew, losing a signal still
 * pending. The list of monitors, the timer and its interval are shared by all instances.
 */
#include "components/DirMonitor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QSet>
#include <QTimer>

namespace {

// The active monitors in activation order and the one timer polling them.
struct Shared {
    QList<QPointer<TDirMonitor>> monitors;
    QPointer<QTimer> timer; // gone with the application
    int interval = 2000;
};

Shared& shared()
{
    static Shared s;
    return s;
}

QTimer* findTimer()
{
    Shared& s = shared();
    if (!s.timer) {
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setInterval(s.interval);
        QObject::connect(s.timer, &QTimer::timeout, [] { TDirMonitor::PollMonitors(); });
    }
    return s.timer;
}

// Starting a running timer would begin its interval again and push the next tick back, so start is
// called only on an idle one.
void updateTimer()
{
    QTimer* timer = findTimer();
    if (shared().monitors.isEmpty())
        timer->stop();
    else if (!timer->isActive())
        timer->start();
}

} // namespace

TDirMonitor::TDirMonitor(QObject* owner) : QObject(owner) {}

TDirMonitor::~TDirMonitor()
{
    // Leaves the shared list before the members go. The timer is touched only while it exists:
    // findTimer would otherwise create a new one, possibly after the application object is gone.
    active_ = false;
    shared().monitors.removeAll(this);
    shared().monitors.removeAll(nullptr);
    close();
    if (shared().timer) updateTimer();
}

void TDirMonitor::SetActive(bool value)
{
    if (active_ == value) return;
    active_ = value;
    Restart();
}

void TDirMonitor::SetDirectory(const QString& value)
{
    if (directory_ == value) return;
    directory_ = value;
    Restart();
}

void TDirMonitor::SetFilter(TDirMonitorFilter value)
{
    if (filter_ == value) return;
    filter_ = value;
    Restart();
}

void TDirMonitor::SetIncludeSubDir(bool value)
{
    if (includeSubDir_ == value) return;
    includeSubDir_ = value;
    Restart();
}

int TDirMonitor::Interval() const
{
    return shared().interval;
}

void TDirMonitor::SetInterval(int value)
{
    shared().interval = value;
    findTimer()->setInterval(value);
}

bool TDirMonitor::TimerActive()
{
    return shared().timer && shared().timer->isActive();
}

QList<TDirMonitor*> TDirMonitor::MonitorList()
{
    QList<TDirMonitor*> list;
    for (const auto& m : shared().monitors)
        if (m) list << m.data();
    return list;
}

// The monitor is taken out and appended again, so a changed setting moves it to the end of the
// firing order. If the folder can't be opened, Active() falls back to false.
void TDirMonitor::Restart()
{
    shared().monitors.removeAll(this);
    close();
    if (active_) {
        if (open())
            shared().monitors << this;
        else
            active_ = false;
    }
    updateTimer();
}

bool TDirMonitor::open()
{
    const QString root = QDir(directory_.isEmpty() ? QDir::currentPath() : directory_).absolutePath();
    if (!QFileInfo(root).isDir()) return false;
    watchedRoot_ = root;
    watcher_ = std::make_unique<QFileSystemWatcher>();
    if (!watcher_->addPath(root)) {
        watcher_.reset();
        return false;
    }
    QStringList folders;
    // With the snapshot just taken, rescan mainly serves to register subfolders and files with the
    // watcher. Whatever it may flag is cleared below, so opening leaves nothing pending.
    snapshot_ = scan(&folders);
    rescan();
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, [this] { rescan(); });
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, [this] { rescan(); });
    signalled_ = false;
    return true;
}

void TDirMonitor::close()
{
    watcher_.reset();
    snapshot_.clear();
    signalled_ = false;
}

// The entries below the watched folder (one level, or all with IncludeSubDir).
TDirMonitor::Snapshot TDirMonitor::scan(QStringList* folders) const
{
    Snapshot snap;
    folders->clear();
    *folders << watchedRoot_;
    const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QDirIterator it(watchedRoot_, filters,
                    includeSubDir_ ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        Entry e;
        e.dir = info.isDir();
        // A folder's own time changes when entries come and go inside it, so folders keep 0 for
        // size and time and do not trigger those filter bits.
        e.size = e.dir ? 0 : info.size();
        e.modified = e.dir ? 0 : info.lastModified().toMSecsSinceEpoch();
        e.permissions = int(info.permissions());
        e.owner = info.ownerId();
        e.group = info.groupId();
        snap.insert(info.filePath(), e);
        if (e.dir && includeSubDir_ && !info.isSymLink()) *folders << info.filePath();
    }
    return snap;
}

// The filter members that the difference of two snapshots touches.
int TDirMonitor::changesBetween(const Snapshot& before, const Snapshot& after) const
{
    int kinds = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        const auto old = before.constFind(it.key());
        // A path that turned from file into folder counts as a change of both kinds. A renamed
        // file shows up as one new and one missing path, and both give dmfFileName.
        if (old == before.cend() || old->dir != it->dir) {
            kinds |= it->dir ? dmfDirName : dmfFileName;
            if (old != before.cend()) kinds |= old->dir ? dmfDirName : dmfFileName;
            continue;
        }
        if (old->size != it->size) kinds |= dmfSize;
        if (old->modified != it->modified) kinds |= dmfLastWrite;
        if (old->permissions != it->permissions) kinds |= dmfAttributes;
        if (old->owner != it->owner || old->group != it->group) kinds |= dmfChangeSecurity;
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key())) kinds |= it->dir ? dmfDirName : dmfFileName;
    return kinds;
}

// Called on every watcher report: compares the folder with the last look, marks the
// monitor when a change matches the filter, and follows new files and subfolders.
void TDirMonitor::rescan()
{
    if (!watcher_) return;
    QStringList folders;
    Snapshot now = scan(&folders);
    // The flag is only raised here, so a later scan without a match does not cancel a waiting
    // report.
    if (changesBetween(snapshot_, now) & filter_) signalled_ = true;
    snapshot_ = std::move(now);

    // Files are watched themselves only when their contents or attributes matter.
    QStringList wanted = folders;
    if (filter_ & (dmfSize | dmfLastWrite | dmfAttributes | dmfChangeSecurity))
        for (auto it = snapshot_.cbegin(); it != snapshot_.cend(); ++it)
            if (!it->dir) wanted << it.key();
    const QStringList watchedList = watcher_->files() + watcher_->directories();
    const QSet<QString> watched(watchedList.cbegin(), watchedList.cend());
    const QSet<QString> wantedSet(wanted.cbegin(), wanted.cend());
    QStringList stale;
    for (const QString& p : watchedList)
        if (!wantedSet.contains(p)) stale << p;
    if (!stale.isEmpty()) watcher_->removePaths(stale);
    QStringList fresh;
    for (const QString& p : wanted)
        if (!watched.contains(p)) fresh << p;
    if (!fresh.isEmpty()) watcher_->addPaths(fresh);
}

void TDirMonitor::PollMonitors()
{
    // The list is looked at afresh after each report, so a handler may activate or
    // deactivate monitors.
    for (;;) {
        TDirMonitor* found = nullptr;
        for (const auto& m : shared().monitors) {
            if (m && m->signalled_) {
                found = m;
                break;
            }
        }
        if (!found) return;
        // Cleared before the call, so that a change noticed while the handler runs stays marked,
        // and so that the search gets past a monitor without a handler.
        found->signalled_ = false;
        if (found->OnChange) found->OnChange(found);
    }
}
