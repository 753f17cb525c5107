#pragma once
// Shift-JIS (code page 932) at the program's file and library boundaries.
//
// Inside the program every text is a QString; files, INI values and byte-counted
// rules use CP932 bytes. Conversion goes through the C library's iconv ("CP932"),
// which covers the NEC and IBM extension rows.
//
// The conversion is lossless in both directions: a byte that is not valid CP932
// decodes to the lone surrogate U+DC00 + byte and encodes back to that byte, so a
// damaged file read and written again keeps its bytes. A character that CP932
// cannot hold encodes as "?".
#include <QByteArray>
#include <QString>

namespace zelvar::platform {

// QString -> CP932 bytes.
QByteArray toSjis(const QString& text);
// CP932 bytes -> QString.
QString fromSjis(const QByteArray& bytes);
QString fromSjis(const char* data, qsizetype size);

// Number of CP932 bytes the text takes.
qsizetype sjisLength(const QString& text);

// Lead byte of a double-byte character: 0x81-0x9F or 0xE0-0xFC.
constexpr bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// Trail byte of a double-byte character: 0x40-0xFC.
constexpr bool isTrailByte(unsigned char b)
{
    return b >= 0x40 && b <= 0xFC;
}

// Length in bytes of the character that starts at bytes[pos]: 2 for a lead byte
// followed by a trail byte, else 1.
qsizetype sjisCharLength(const QByteArray& bytes, qsizetype pos);

// The longest prefix of at most maxBytes bytes that does not cut a double-byte
// character in two.
QByteArray cutSjisBytes(const QByteArray& bytes, qsizetype maxBytes);
// The longest prefix of the text whose CP932 form has at most maxBytes bytes.
QString cutToSjisBytes(const QString& text, qsizetype maxBytes);

// The full-width blank U+3000 (0x81 0x40 in CP932).
inline constexpr char16_t FullWidthBlank = u'\u3000';
// True for the half-width blank and the full-width blank.
constexpr bool isBlankChar(QChar c)
{
    return c == u' ' || c == FullWidthBlank;
}
// True when bytes[pos] starts a full-width blank (0x81 0x40).
bool isFullWidthBlankAt(const QByteArray& bytes, qsizetype pos);

} // namespace zelvar::platform
