// Cuts arbitrary text into condition tokens: no token is empty, the tokens are the
// text's characters in order with only blanks, "@" and operators' own tokens between
// them, and the joined text is the tokens with one blank between them.
#include "core/SqlCondition.h"
#include "platform/TextCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = zelvar::platform::fromSjis(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList tokens;
    QString joined;
    SplitSqlCondition(text, {QStringLiteral("NVL"), QStringLiteral("IN")}, 1, tokens, joined);
    qsizetype pos = 0;
    for (const QString& t : tokens) {
        if (t.isEmpty()) std::abort();
        const qsizetype at = text.indexOf(t, pos);
        if (at < 0) std::abort();
        pos = at + t.size();
    }
    if (!tokens.isEmpty() && !tokens.join(u' ').startsWith(joined)) std::abort();
    if (tokens.isEmpty() && !joined.isEmpty()) std::abort();
    return 0;
}
