// Walks arbitrary bytes with the tokenizer under every option: the walk must end,
// and every reported token must lie inside the text.
#include "components/SQLParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    TSQLParser p;
    p.setStringDelimiters((flags & 1) ? "'\"" : "'");
    if (flags & 2) p.setStatementDelimiters({"GO", ";"});
    p.setRemoveStrDelimiter(flags & 4);
    p.setIsEOFStmtDelimiter(flags & 8);
    p.setCountFromStatement(flags & 16);
    p.setFunctions({"COUNT", "NVL"});
    p.setReserveWords({"SELECT", "COUNT", ""});
    if (flags & 32) {
        p.OnHitToken = [&](QObject*, const QString&, TTokenType, int start) {
            if (start < 0 || start + p.TokenBytes().size() > text.size() + 1) std::abort();
        };
        p.OnStatementDelimiter = [](QObject*, const QString& s) { (void)s.size(); };
    }
    p.setTextToParseBytes(text);
    if (text.isEmpty()) return 0;
    p.Reset();
    qsizetype steps = 0;
    while (!p.Eof()) {
        p.Next();
        (void)p.Token();
        if (++steps > text.size() + 2) std::abort(); // every call consumes a byte or ends the walk
    }
    return 0;
}
