#pragma once
// Case mapping on CP932 bytes for the tokenizer, the formatter and the editor marks,
// which scan the bytes of a text one at a time.
#include "platform/TextCodec.h"

#include <QByteArray>

namespace zelvar::components {

using zelvar::platform::fromSjis;
using zelvar::platform::toSjis;

inline bool isSjisLeadByte(unsigned char c)
{
    return zelvar::platform::isLeadByte(c);
}

// ASCII and full-width letters upper- or lower-cased; the second byte of any other
// double-byte character is never touched.
QByteArray upperSjis(const QByteArray& bytes);
QByteArray lowerSjis(const QByteArray& bytes);
// The same mapping done on the bytes where they lie (the length never changes).
void upperSjisInPlace(char* bytes, qsizetype size);
void lowerSjisInPlace(char* bytes, qsizetype size);

} // namespace zelvar::components
