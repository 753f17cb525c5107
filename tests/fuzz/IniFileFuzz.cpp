// Parses any bytes as an INI document and writes it back: the bytes must come back
// unchanged, also after every value has been written again with its own value, and a
// changed value must change its own line only.
#include "platform/IniFile.h"

#include <QByteArray>
#include <cstdlib>
#include <vector>

namespace {

using zelvar::platform::IniDocument;

// The lines of the text with their ends, split as the INI reader splits them.
std::vector<QByteArray> splitLines(const QByteArray& bytes)
{
    std::vector<QByteArray> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype e = pos;
        while (e < bytes.size() && bytes[e] != '\r' && bytes[e] != '\n')
            ++e;
        if (e < bytes.size()) e += (bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n') ? 2 : 1;
        lines.push_back(bytes.mid(pos, e - pos));
        pos = e;
    }
    return lines;
}

void check(bool ok)
{
    if (!ok) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    IniDocument doc;
    doc.parse(input);
    check(doc.serialize() == input);

    // Writing every value with the value it has changes nothing.
    QString firstSection, firstKey;
    for (const QString& section : doc.sectionNames())
        for (const QString& key : doc.keyNames(section)) {
            if (firstKey.isEmpty()) {
                firstSection = section;
                firstKey = key;
            }
            check(!doc.setValue(section, key, doc.value(section, key)));
        }
    check(doc.serialize() == input);

    // A new value reaches its own line only, and reads back.
    if (!firstKey.isEmpty()) {
        const QString value = QStringLiteral("新しい値 %1").arg(size);
        IniDocument changed = doc;
        changed.setValue(firstSection, firstKey, value);
        const QByteArray out = changed.serialize();
        IniDocument again;
        again.parse(out);
        check(again.value(firstSection, firstKey) == value);
        const auto before = splitLines(input), after = splitLines(out);
        check(before.size() == after.size());
        int differing = 0;
        for (size_t i = 0; i < before.size(); ++i)
            differing += before[i] != after[i];
        check(differing <= 1);
    }

    // A new section is added after the text, which stays as it was.
    if (doc.sectionExists(QStringLiteral("ZelvarFuzzNew"))) return 0;
    IniDocument added = doc;
    added.setValue(QStringLiteral("ZelvarFuzzNew"), QStringLiteral("K"), QStringLiteral("V"));
    const QByteArray out = added.serialize();
    check(out.startsWith(input));
    check(out.endsWith("[ZelvarFuzzNew]\r\nK=V\r\n"));
    return 0;
}
