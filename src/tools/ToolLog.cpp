#include "tools/ToolLog.h"

#include "components/ConsoleRunner.h"
#include "tools/ToolFiles.h"

#include <QProcessEnvironment>

#include <cstdio>

namespace zelvar::tools {

ToolLog::ToolLog()
{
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
        file_.write(bytes);
        file_.flush();
    }
}

void ToolLog::warning(const QString& text)
{
    ++warnings_;
    line(text);
}

} // namespace zelvar::tools
