#include "SjisBytes.h"

#include <iconv.h>

#include <vector>

namespace zelvar::components {

namespace {

QByteArray convert(const char* to, const char* from, const char* data, size_t size)
{
    QByteArray out;
    if (size == 0) return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    std::vector<char> buffer(size * 4 + 16);
    char* in = const_cast<char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
        char* o = buffer.data();
        size_t outLeft = buffer.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buffer.data(), qsizetype(buffer.size() - outLeft));
        if (r == size_t(-1) && errno != E2BIG) {
            // An unmappable or cut character: skip one byte and go on.
            out.append('?');
            ++in;
            --inLeft;
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QByteArray toSjis(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return convert("CP932", "UTF-8", utf8.constData(), size_t(utf8.size()));
}

QString fromSjis(const char* data, qsizetype size)
{
    bool ascii = true;
    for (qsizetype i = 0; i < size; ++i)
        if (static_cast<unsigned char>(data[i]) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return QString::fromLatin1(data, size);
    return QString::fromUtf8(convert("UTF-8", "CP932", data, size_t(size)));
}

QString fromSjis(const QByteArray& bytes)
{
    return fromSjis(bytes.constData(), bytes.size());
}

namespace {

template <bool Upper> QByteArray mapCase(QByteArray s)
{
    char* p = s.data();
    const qsizetype n = s.size();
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
    return s;
}

} // namespace

QByteArray upperSjis(const QByteArray& bytes)
{
    return mapCase<true>(bytes);
}

QByteArray lowerSjis(const QByteArray& bytes)
{
    return mapCase<false>(bytes);
}

} // namespace zelvar::components
