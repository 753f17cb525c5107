#include "SjisBytes.h"

namespace zelvar::components {

namespace {

template <bool Upper> void mapCase(char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (isSjisLeadByte(c)) {
            if (i + 1 < n && c == 0x82) {
                // Full-width letters: 0x8260..0x8279 upper, 0x8281..0x829A lower.
                const auto t = static_cast<unsigned char>(p[i + 1]);
                if (Upper && t >= 0x81 && t <= 0x9A)
                    p[i + 1] = char(t - 0x21);
                else if (!Upper && t >= 0x60 && t <= 0x79)
                    p[i + 1] = char(t + 0x21);
            }
            ++i;
        } else if (Upper && c >= 'a' && c <= 'z') {
            p[i] = char(c - 32);
        } else if (!Upper && c >= 'A' && c <= 'Z') {
            p[i] = char(c + 32);
        }
    }
}

} // namespace

QByteArray upperSjis(const QByteArray& bytes)
{
    QByteArray s = bytes;
    mapCase<true>(s.data(), s.size());
    return s;
}

QByteArray lowerSjis(const QByteArray& bytes)
{
    QByteArray s = bytes;
    mapCase<false>(s.data(), s.size());
    return s;
}

void upperSjisInPlace(char* bytes, qsizetype size)
{
    mapCase<true>(bytes, size);
}

void lowerSjisInPlace(char* bytes, qsizetype size)
{
    mapCase<false>(bytes, size);
}

} // namespace zelvar::components
