#include "TextCodec.h"

#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace zelvar::platform {
namespace {

constexpr char16_t EscapeBase = 0xDC00; // lone low surrogates U+DC80..U+DCFF carry raw bytes

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv: CP932 conversion is not available");
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible; returns false at an input position that cannot
    // be converted (in and inLeft then point at it).
    bool run(char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        size_t r = iconv(cd_, &in, &inLeft, &out, &outLeft);
        return r != static_cast<size_t>(-1) || (errno != EILSEQ && errno != EINVAL);
    }

private:
    iconv_t cd_;
};

Converter& encoder()
{
    thread_local Converter c("CP932", "UTF-16LE");
    return c;
}

Converter& decoder()
{
    thread_local Converter c("UTF-16LE", "CP932");
    return c;
}

// Qt's tests look at many characters at a time: every line read or written passes here.
bool isAscii(const char* p, qsizetype n)
{
    return QtPrivate::isAscii(QLatin1StringView(p, n));
}

bool isAscii(const QString& s)
{
    return QtPrivate::isAscii(QStringView(s));
}

} // namespace

QByteArray toSjis(const QString& text)
{
    if (isAscii(text)) return text.toLatin1();
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "UTF-16LE is QString's memory layout here");
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    // constData, not utf16(): that copies a text held in read-only data to end it with a zero
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.constData()));
    size_t inLeft = static_cast<size_t>(text.size()) * 2;
    char* o = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    Converter& cv = encoder();
    while (inLeft > 0) {
        if (cv.run(in, inLeft, o, outLeft)) break;
        // A character CP932 cannot hold, or an escaped raw byte.
        char16_t u = *reinterpret_cast<const char16_t*>(in);
        size_t skip = 2;
        if (u >= EscapeBase + 0x80 && u <= EscapeBase + 0xFF) {
            *o++ = static_cast<char>(u - EscapeBase);
        } else {
            *o++ = '?';
            if (QChar::isHighSurrogate(u) && inLeft >= 4 &&
                QChar::isLowSurrogate(*reinterpret_cast<const char16_t*>(in + 2)))
                skip = 4;
        }
        --outLeft;
        in += skip;
        inLeft -= skip;
    }
    out.truncate(o - out.data());
    return out;
}

QString fromSjis(const char* data, qsizetype size)
{
    if (size <= 0) return QString();
    if (isAscii(data, size)) return QString::fromLatin1(data, size);
    QString out(size, Qt::Uninitialized);
    char* in = const_cast<char*>(data);
    size_t inLeft = static_cast<size_t>(size);
    char* o = reinterpret_cast<char*>(out.data());
    char* const start = o;
    size_t outLeft = static_cast<size_t>(size) * 2;
    Converter& cv = decoder();
    while (inLeft > 0) {
        if (cv.run(in, inLeft, o, outLeft)) break;
        // Not CP932: keep the byte as an escape character.
        char16_t esc = EscapeBase + static_cast<unsigned char>(*in);
        *reinterpret_cast<char16_t*>(o) = esc;
        o += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
    }
    out.truncate((o - start) / 2);
    return out;
}

QString fromSjis(const QByteArray& bytes)
{
    return fromSjis(bytes.constData(), bytes.size());
}

qsizetype sjisLength(const QString& text)
{
    if (isAscii(text)) return text.size();
    return toSjis(text).size();
}

qsizetype sjisCharLength(const QByteArray& bytes, qsizetype pos)
{
    if (pos + 1 < bytes.size() && isLeadByte(static_cast<unsigned char>(bytes[pos])) &&
        isTrailByte(static_cast<unsigned char>(bytes[pos + 1])))
        return 2;
    return 1;
}

QByteArray cutSjisBytes(const QByteArray& bytes, qsizetype maxBytes)
{
    if (maxBytes <= 0) return QByteArray();
    if (bytes.size() <= maxBytes) return bytes;
    qsizetype pos = 0;
    while (pos < maxBytes) {
        qsizetype n = sjisCharLength(bytes, pos);
        if (pos + n > maxBytes) break;
        pos += n;
    }
    return bytes.left(pos);
}

QString cutToSjisBytes(const QString& text, qsizetype maxBytes)
{
    if (isAscii(text)) return text.left(qMax<qsizetype>(maxBytes, 0));
    QByteArray b = toSjis(text);
    if (b.size() <= maxBytes) return text;
    return fromSjis(cutSjisBytes(b, maxBytes));
}

bool isFullWidthBlankAt(const QByteArray& bytes, qsizetype pos)
{
    return pos >= 0 && pos + 1 < bytes.size() && static_cast<unsigned char>(bytes[pos]) == 0x81 &&
           static_cast<unsigned char>(bytes[pos + 1]) == 0x40;
}

} // namespace zelvar::platform
