/*
 * Builds the normalised form of a line in a scratch copy and gives that to zlib's crc32, or gives
 * it the line itself when neither option is set.
 */
#include "HashUnit.h"

#include "platform/TextCodec.h"

#include <zlib.h>

uint32_t Crc32OfText(const char* Data, int Length)
{
    // The cast to zlib's unsigned length would turn a negative Length into a huge count.
    if (!Data || Length <= 0) return 0;
    return static_cast<uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Data), static_cast<uInt>(Length)));
}

uint32_t HashLine(const QByteArray& Line, bool IgnoreCase, bool IgnoreBlanks)
{
    if (!IgnoreCase && !IgnoreBlanks) return Crc32OfText(Line.constData(), int(Line.size()));
    QByteArray text;
    text.reserve(Line.size());
    const auto* p = reinterpret_cast<const unsigned char*>(Line.constData());
    const qsizetype n = Line.size();
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char b = p[i];
        // A pair is consumed whole because a trail byte can have the value of an ASCII letter: in
        // 0x83 0x41 the second byte is no A to fold.
        if (zelvar::platform::isLeadByte(b) && i + 1 < n && zelvar::platform::isTrailByte(p[i + 1])) {
            unsigned char t = p[i + 1];
            // Full-width A to Z (0x8260-0x8279) fold to a to z (0x8281-0x829A).
            if (IgnoreCase && b == 0x82 && t >= 0x60 && t <= 0x79) t = static_cast<unsigned char>(t + 0x21);
            text.append(char(b));
            text.append(char(t));
            ++i;
            continue;
        }
        if (IgnoreBlanks && (b == 9 || b == 32)) continue;
        if (IgnoreCase && b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b + 32);
        text.append(char(b));
    }
    return Crc32OfText(text.constData(), int(text.size()));
}
