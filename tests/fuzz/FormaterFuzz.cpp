// Formats arbitrary text under every setting: no crash, no empty result line, and
// the indentation never exceeds the deepest indented level.
#include "components/Formater.h"

#include "platform/TextCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const uint8_t a = data[0];
    const uint8_t b = data[1];
    const QString text =
        zelvar::platform::fromSjis(QByteArray(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2)));

    TFormater f;
    f.setFieldIndentCount(a & 15);
    f.setKakkoIndentCount((a >> 4) & 15);
    f.setIndentChar((b & 1) ? icTab : icSpace);
    f.setKeywordCase(TKeywordCase((b >> 1) & 3));
    f.setReturnBeforeAnd(b & 8);
    f.setReturnBeforeComma(b & 16);
    f.setReserveWords({"SELECT", "FROM", "WHERE", "AND", "VALUES", "IN"});
    f.setFunctions({"COUNT", "NVL", "TO_CHAR"});
    f.setSQL(text.split(QLatin1Char('\n')));
    f.FormatSQL();
    const int maxIndent = TFormater::MaxIndentLevels * 8;
    for (const QString& line : f.FormatedSQL()) {
        if (line.isEmpty()) std::abort();
        qsizetype indent = 0;
        while (indent < line.size() &&
               (line[indent] == QLatin1Char(' ') || line[indent] == QLatin1Char('\t')))
            ++indent;
        if (indent > maxIndent) std::abort();
    }
    return 0;
}
