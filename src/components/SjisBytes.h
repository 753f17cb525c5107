#pragma once
// Byte-level helpers for text kept in Shift-JIS (code page 932): the tokenizer, the
// formatter and the editor marks scan the CP932 bytes of a text, one byte at a time.
#include <QByteArray>
#include <QString>

namespace zelvar::components {

// Lead byte of a double-byte character: 0x81..0x9F or 0xE0..0xFC.
inline bool isSjisLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The text as CP932 bytes, and back.
QByteArray toSjis(const QString& text);
QString fromSjis(const QByteArray& bytes);
QString fromSjis(const char* data, qsizetype size);

// ASCII letters upper- or lower-cased; the second byte of a double-byte character is
// never touched.
QByteArray upperSjis(const QByteArray& bytes);
QByteArray lowerSjis(const QByteArray& bytes);

} // namespace zelvar::components
