/*
 * Sends each line, encoded once for the client's character set, to standard output and to the log
 * file if it is open. The first failed file write is kept in failure_ while the run goes on, so a
 * caller learns of it by asking failed() at the end.
 */
#include "tools/ToolLog.h"

#include "components/ConsoleRunner.h"
#include "tools/ToolFiles.h"

#include <QProcessEnvironment>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelvar::tools {

ToolLog::ToolLog()
{
    // The character set is settled once here, so console and log file agree for the whole run.
    sjis_ = components::consoleEncoding(QProcessEnvironment::systemEnvironment()) ==
            components::ConsoleEncoding::ShiftJis;
}

bool ToolLog::open(const QString& path)
{
    file_.setFileName(path);
    return openOwnerOnly(file_, QIODevice::WriteOnly | QIODevice::Truncate);
}

void ToolLog::line(const QString& text)
{
    const QByteArray bytes = components::encodeConsoleText(
        text + u'\n', sjis_ ? components::ConsoleEncoding::ShiftJis : components::ConsoleEncoding::Utf8);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
    if (file_.isOpen()) {
        // Cleared first, so that an errno left by an earlier call is not reported as the reason.
        errno = 0;
        // The write comes before the test of failure_: later lines are still tried, but only the
        // first reason is kept.
        if ((file_.write(bytes) != bytes.size() || !file_.flush()) && failure_.isEmpty()) {
            const QString reason =
                errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file_.errorString();
            failure_ = QStringLiteral("%1: %2").arg(file_.fileName(), reason);
        }
    }
}

void ToolLog::fileLine(const QString& text)
{
    if (!file_.isOpen()) return;
    const QByteArray bytes = components::encodeConsoleText(
        text + u'\n', sjis_ ? components::ConsoleEncoding::ShiftJis : components::ConsoleEncoding::Utf8);
    errno = 0;
    if ((file_.write(bytes) != bytes.size() || !file_.flush()) && failure_.isEmpty()) {
        const QString reason =
            errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : file_.errorString();
        failure_ = QStringLiteral("%1: %2").arg(file_.fileName(), reason);
    }
}

void ToolLog::warning(const QString& text)
{
    ++warnings_;
    line(text);
}

} // namespace zelvar::tools
