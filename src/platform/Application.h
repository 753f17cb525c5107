#pragma once
// The program's application object: every event is delivered as QApplication does,
// and an exception that an event handler lets escape is reported in a message box
// and dropped, so the program keeps running with its other windows and their work.
#include <QApplication>
#include <functional>

namespace zelvar::platform {

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Runs the delivery; an exception escaping it is reported (one box at a time, also
// written to the error output) and gives false, as an event nobody took.
bool deliverReportingExceptions(const std::function<bool()>& deliver);

} // namespace zelvar::platform
