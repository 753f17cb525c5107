#pragma once
// The break dialog: runs a long database call on the session's worker thread while the
// window stays alive, and after a moment offers a button that cancels the call (the
// call then fails with server error 1013).

#include <QString>
#include <functional>

class TOCIDatabase;
class QWidget;

namespace zelvar::oci {

struct BreakDialogOptions {
    int delayMs = 1000; // the dialog shows only when the call takes longer
    QString caption = QStringLiteral("Zelvar");
    QString text = QStringLiteral("SQLを実行中です...");
    QString buttonText = QStringLiteral("中断");
    QWidget* parent = nullptr; // default: the active window
    // Called with true when the call outlasts the first short wait and the events go on
    // meanwhile, and with false when it has ended; not called for a quick call.
    std::function<void(bool)> slowCall;
};

// Runs work on the session's worker thread and waits for it. A call that ends within a
// few milliseconds is simply waited for; a longer one keeps the calling thread's event
// loop going (user input held back until the dialog shows; then the windows open before
// it take none, while closing the main window still reaches it). The work must not touch
// widgets: data sets it uses should have their controls disabled. An exception of the
// work is raised again here. Off the GUI thread, or without a QApplication, the work
// simply runs.
void runWithBreakDialog(TOCIDatabase* db, const std::function<void()>& work,
                        const BreakDialogOptions& options = {});

// Marks the GUI thread busy with session work for its lifetime (a whole script run, or
// one call of runWithBreakDialog): the main window does not close under it.
class RunScope {
public:
    RunScope();
    ~RunScope();
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;
};

// Whether any RunScope is alive.
bool runInProgress();
// Breaks every call the GUI thread waits for and asks the runs to stop after it: no
// further statement and no question. The request holds until clearStopRequest; it may
// be read on any thread.
void stopRunningCalls();
bool stopRequested();
// Whether the call now waited for was asked to break (its dialog's button, a stop request),
// readable on the worker: a call that runs several statements in turn ends before the next
// one, as a break that lands between two statements cancels nothing on the server.
bool breakRequested();
void clearStopRequest();

// The dialog object name, for tests and styling.
constexpr const char* kBreakDialogName = "OCIBreakDialog";

} // namespace zelvar::oci
