#pragma once
// What an export or import tool says: each line to the console and, when one is open,
// to the log file, both in the client character set; the count of warnings and errors
// that decides how the run ends.
#include <QFile>
#include <QString>

namespace zelvar::tools {

class ToolLog {
public:
    ToolLog();
    // Opens (replaces) the log file; false when it cannot be written.
    bool open(const QString& path);
    void line(const QString& text = QString());
    // A line for the log file alone (what the console showed before the file was open).
    void fileLine(const QString& text = QString());
    // A line that counts as a warning (the run ends "with warnings").
    void warning(const QString& text);
    int warnings() const { return warnings_; }
    void close() { file_.close(); }
    // Whether a line could not be written to the log file, and why (the file and the system's
    // reason): such a run has not done all it says.
    bool failed() const { return !failure_.isEmpty(); }
    const QString& failure() const { return failure_; }

private:
    QFile file_;
    QString failure_;
    bool sjis_ = false;
    int warnings_ = 0;
};

} // namespace zelvar::tools
