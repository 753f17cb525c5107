#pragma once
// The break dialog: runs a long database call off the GUI thread while the window
// stays painted, and after a moment offers a button that cancels the call (the call
// then fails with server error 1013).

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
    QWidget* parent = nullptr;
};

// Runs work on a worker thread and waits for it, keeping the calling thread's event
// loop going without user input until the dialog shows (the dialog is modal). The
// work must not touch widgets: data sets it uses should have their controls disabled.
// An exception of the work is raised again here. Off the GUI thread, or without a
// QApplication, the work simply runs.
void runWithBreakDialog(TOCIDatabase* db, const std::function<void()>& work,
                        const BreakDialogOptions& options = {});

// The dialog object name, for tests and styling.
constexpr const char* kBreakDialogName = "OCIBreakDialog";

} // namespace zelvar::oci
