#include "oci/OCIBreakDialog.h"

#include "oci/OCIDatabase.h"
#include "oci/SessionWorker.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <vector>

namespace zelvar::oci {

namespace {

// A call of a few milliseconds is waited for without running the event loop: a script
// of short statements then costs no event loop and no repaint per statement, and the
// loop is never held longer than this.
constexpr std::chrono::milliseconds kQuietWait{20};

// While a run goes on, its quick calls let the window's events through (its paints,
// timers, a request to end the program) at most this often, never after every call.
constexpr qint64 kEventPeriodMs = 50;

int runScopes = 0;
QElapsedTimer& sinceEvents()
{
    static QElapsedTimer timer;
    return timer;
}
// Read by the worker between the statements of a run it takes on its own.
std::atomic<bool> stopping{false};
// The break button of the call waited for was pressed (or a stop request came).
std::atomic<bool> breakPressed{false};
std::vector<TOCIDatabase*>& waitedSessions()
{
    static std::vector<TOCIDatabase*> sessions;
    return sessions;
}

// The dialog has no close button, and Esc does not hide it while the call runs.
class BreakDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

// While the dialog shows, the windows that were open before it take no user input (a
// box that comes up meanwhile does); closing a window (the main window's close button,
// the window manager) still goes through. Events reach a window's QWindow first, then
// its widgets: both are checked.
class InputToDialogOnly : public QObject {
public:
    explicit InputToDialogOnly(QWidget* dialog)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != dialog && w->isVisible()) blocked_ << w;
        qApp->installEventFilter(this);
    }
    ~InputToDialogOnly() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            return isBlocked(watched);
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            // The menu commands' shortcuts are actions of the blocked windows.
            return !qobject_cast<QWidget*>(watched) || isBlocked(watched);
        default:
            return false;
        }
    }

private:
    bool isBlocked(QObject* receiver) const
    {
        QWidget* window = nullptr;
        if (auto* widget = qobject_cast<QWidget*>(receiver))
            window = widget->window();
        else if (auto* handle = qobject_cast<QWindow*>(receiver))
            for (const QPointer<QWidget>& w : blocked_)
                if (w && w->windowHandle() == handle) window = w;
        if (!window) return false;
        for (const QPointer<QWidget>& w : blocked_)
            if (w == window) return true;
        return false;
    }

    QList<QPointer<QWidget>> blocked_;
};

struct WaitedSession {
    TOCIDatabase* db;
    explicit WaitedSession(TOCIDatabase* d) : db(d) { waitedSessions().push_back(db); }
    ~WaitedSession()
    {
        auto& v = waitedSessions();
        auto it = std::find(v.rbegin(), v.rend(), db);
        if (it != v.rend()) v.erase(std::next(it).base());
    }
};

} // namespace

RunScope::RunScope()
{
    if (runScopes++ == 0) sinceEvents().start();
}

RunScope::~RunScope()
{
    --runScopes;
}

bool runInProgress()
{
    return runScopes > 0;
}

void stopRunningCalls()
{
    stopping = true;
    breakPressed = true;
    for (TOCIDatabase* db : waitedSessions())
        db->Break();
}

bool stopRequested()
{
    return stopping;
}

bool breakRequested()
{
    return breakPressed;
}

void clearStopRequest()
{
    stopping = false;
}

void runWithBreakDialog(TOCIDatabase* db, const std::function<void()>& work,
                        const BreakDialogOptions& options)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!db || !app || QThread::currentThread() != app->thread()) {
        work();
        return;
    }
    RunScope scope;
    WaitedSession waited(db);
    breakPressed = false;
    QElapsedTimer clock;
    clock.start();
    const std::shared_ptr<SessionWorker::Job> job = db->Worker().start([db, work] {
        // Statements let go of since the worker's last call go first, while this thread
        // waits: freed alongside its own work they would contend for the same heap.
        db->ReleaseRetired();
        work();
    });
    if (job->waitFor(kQuietWait)) {
        if (sinceEvents().elapsed() >= kEventPeriodMs) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceEvents().start();
        }
        job->rethrow();
        return;
    }

    if (options.slowCall) options.slowCall(true);
    struct SlowEnd {
        const BreakDialogOptions& o;
        ~SlowEnd()
        {
            if (o.slowCall) o.slowCall(false);
        }
    } slowEnd{options};

    // The dialog is built only when the call outlasts the delay: most calls end long
    // before, and building a dialog for each would cost more than the call itself. Its
    // parent window may close and take it along while the call goes on: it is held by a
    // guarded pointer and deleted here only while it still exists.
    QPointer<QDialog> dialog;
    struct DeleteDialog {
        QPointer<QDialog>& d;
        ~DeleteDialog() { delete d.data(); }
    } deleteDialog{dialog};
    std::unique_ptr<InputToDialogOnly> inputFilter;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (job->done()) return;
        QWidget* parent = options.parent ? options.parent : QApplication::activeWindow();
        dialog = new BreakDialog(parent);
        dialog->setObjectName(QLatin1String(kBreakDialogName));
        dialog->setWindowTitle(options.caption);
        dialog->setWindowFlag(Qt::WindowCloseButtonHint, false);
        // Wide enough for the caption beside the title bar's icon and buttons.
        dialog->setMinimumWidth(
            std::max(240, dialog->fontMetrics().horizontalAdvance(options.caption) + 120));
        auto* layout = new QVBoxLayout(dialog.data());
        layout->addWidget(new QLabel(options.text, dialog.data()));
        auto* cancel = new QPushButton(options.buttonText, dialog.data());
        cancel->setObjectName(QStringLiteral("btnBreak"));
        layout->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, dialog.data(), [db, cancel] {
            cancel->setEnabled(false);
            breakPressed = true;
            db->Break();
        });
        inputFilter = std::make_unique<InputToDialogOnly>(dialog.data());
        dialog->show();
        loop.quit(); // go on waiting with user input, which the filter gives the dialog
    });
    timer.start(std::max<qint64>(options.delayMs - clock.elapsed(), 0));
    job->quitWhenDone(&loop);
    while (!job->done()) {
        loop.exec(dialog ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
        if (!job->done()) job->quitWhenDone(&loop);
    }
    timer.stop();
    inputFilter.reset();
    if (dialog) dialog->hide();
    sinceEvents().start();
    job->rethrow();
}

} // namespace zelvar::oci
