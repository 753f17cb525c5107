#pragma once
// Folder change monitors. Each active monitor watches its folder (and, when asked,
// every subfolder) with a file-system watcher and compares what changed with its
// filter; a matching change marks the monitor signalled. All monitors report only at
// the ticks of one shared timer, in the order they were activated.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QFileSystemWatcher;
class QTimer;

enum TDirMonitorFilterFlag {
    dmfFileName = 0x1,
    dmfDirName = 0x2,
    dmfAttributes = 0x4,
    dmfSize = 0x8,
    dmfLastWrite = 0x10,
    dmfChangeSecurity = 0x100,
};
using TDirMonitorFilter = int; // set of TDirMonitorFilterFlag bits

class TDirMonitor : public QObject {
    Q_OBJECT
public:
    explicit TDirMonitor(QObject* owner = nullptr);
    ~TDirMonitor() override;

    bool Active() const { return active_; }
    void SetActive(bool value);
    QString Directory() const { return directory_; }
    void SetDirectory(const QString& value);
    TDirMonitorFilter Filter() const { return filter_; }
    void SetFilter(TDirMonitorFilter value);
    bool IncludeSubDir() const { return includeSubDir_; }
    void SetIncludeSubDir(bool value);
    // The shared timer's interval: the same for every monitor.
    int Interval() const;
    void SetInterval(int value);

    std::function<void(QObject* sender)> OnChange;

    // True when a change matching the filter is waiting for the next tick.
    bool Signalled() const { return signalled_; }

    // One tick of the shared timer: fires the signalled monitors in activation order.
    static void PollMonitors();
    // Whether the shared timer runs (exactly while a monitor is active).
    static bool TimerActive();
    // The active monitors in activation order.
    static QList<TDirMonitor*> MonitorList();

protected:
    virtual void Restart();

private:
    struct Entry {
        bool dir = false;
        qint64 size = 0;
        qint64 modified = 0;
        int permissions = 0;
        uint owner = 0;
        uint group = 0;
    };
    using Snapshot = QHash<QString, Entry>;

    bool open();
    void close();
    void rescan();
    Snapshot scan(QStringList* folders) const;
    int changesBetween(const Snapshot& before, const Snapshot& after) const;

    bool active_ = false;
    QString directory_;
    TDirMonitorFilter filter_ = dmfFileName | dmfAttributes | dmfSize | dmfLastWrite;
    bool includeSubDir_ = false;
    bool signalled_ = false;
    QString watchedRoot_;
    std::unique_ptr<QFileSystemWatcher> watcher_;
    Snapshot snapshot_;
};
