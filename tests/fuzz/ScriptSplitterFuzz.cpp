// Splits arbitrary text into statements: the split must end, never emit a statement of
// line breaks only, and never make more statement lines than the script has lines
// besides its "/" lines (a "/" line ends a statement and joins none; a "/;" line joins
// one as "/").
#include "core/ScriptSplitter.h"
#include "platform/TextCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = zelvar::platform::fromSjis(reinterpret_cast<const char*>(data), qsizetype(size));
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalized.split(QLatin1Char('\n'));

    TScriptStatementList statements;
    SplitScript(lines, statements);
    qsizetype kept = 0;
    for (const TScriptStatement& s : statements) {
        if (s.Lines.isEmpty()) std::abort();
        bool hasText = false;
        for (const QString& l : s.Lines) {
            for (QChar c : l)
                hasText = hasText || (c != u'\r' && c != u'\n');
        }
        if (!hasText) std::abort();
        kept += s.Lines.size();
    }
    qsizetype slashes = 0;
    for (const QString& l : lines)
        if (l == QLatin1String("/")) ++slashes;
    if (kept + slashes > lines.size()) std::abort();

    (void)IsCommentOnly(text);
    (void)ContainsSqlVerb(text);
    return 0;
}
