#pragma once
// Line hashes for the text compare: a line becomes a 32-bit number after the optional
// removal of blanks and the optional folding of letter case, so that two lines that
// count as equal under those options get the same number.
#include <QByteArray>
#include <cstdint>

// The CRC-32 of zlib (reflected polynomial 0xEDB88320); a length of 0 gives 0.
uint32_t Crc32OfText(const char* Data, int Length);

// The hash of one CP932 line. IgnoreBlanks drops every TAB and half-width space
// (the full-width space stays); IgnoreCase folds ASCII and full-width Latin letters
// to lower case and never touches the trail byte of a double-byte character.
uint32_t HashLine(const QByteArray& Line, bool IgnoreCase, bool IgnoreBlanks);
