#pragma once
// String utilities used throughout the program: splitting delimited texts,
// trimming half-width and full-width blanks, double-byte tests, widening texts
// to a width, character mapping, quoting and tab conversion.
//
// Texts are QStrings. Positions count characters; widths count Shift-JIS bytes
// (a double-byte character is two), and a width never cuts a double-byte
// character in two. The full-width blank counts as a blank wherever these
// routines trim or split at blanks.
#include <QString>
#include <QStringList>

// Splitting.
// First 1-based position at or after start that holds one of the delimiters; 0 when none.
int FindDelimiter(const QString& delimiters, const QString& text, int start);
// The pieces between the delimiters, empty pieces kept; an empty text gives none.
QStringList SplitByDelimiters(const QString& text, const QString& delimiters);
// Clears the list, adds the pieces of SplitByDelimiters and returns their count.
int SplitToStrings(const QString& text, const QString& delimiters, QStringList& strings);
// The piece at index (0-based); empty when there is none.
QString GetDelimitedItem(const QString& text, const QString& delimiters, int index);
// Words separated by ",", ";", the half-width and the full-width blank; empty words dropped.
void SplitWords(const QString& text, QStringList& strings);

// Trimming and cleaning.
QString TrimLeftSpaces(const QString& text);
QString TrimRightSpaces(const QString& text);
QString TrimSpaces(const QString& text);
QString RemoveLineBreaks(const QString& text);
// The words (runs of characters other than the half-width blank), each followed by count blanks.
QString CollapseSpaces(const QString& text, int count);

// Double-byte and character tests.
bool IsLeadByte(unsigned char b);
bool IsTrailByte(unsigned char b);
// Whether the text holds a double-byte character.
bool HasDoubleByteChar(const QString& text);
bool HasLowerCase(const QString& text);
// Whether the text holds a blank or a double-byte symbol of the first row.
bool HasWordBreak(const QString& text);

// Character classes of GetCharClassFlags, one bit each (1 << value).
enum TCharClass {
    ccKanji,
    ccHiragana,
    ccFullKatakana,
    ccFullLetter,
    ccFullPlain,
    ccFullSymbol,
    ccHalfKatakana,
    ccHalfLetter,
    ccHalfPlain,
    ccHalfSymbol,
};
using TCharClassFlags = unsigned;
constexpr TCharClassFlags charClassBit(TCharClass c)
{
    return 1u << c;
}
// The set of classes met in the text.
TCharClassFlags GetCharClassFlags(const QString& text);

// Widths, mapping, quoting.
// Blanks in front until the text is width bytes long.
QString PadLeftSpaces(const QString& text, int width);
// The text cut to width bytes (a double-byte character that does not fit in
// whole becomes a blank), or filled up to width bytes with fill.
QString FitToWidth(const QString& text, int width, QChar fill);

// Flags of MapCharacters (the values of the platform's string mapping).
enum : unsigned {
    LCMAP_LOWERCASE = 0x00000100,
    LCMAP_UPPERCASE = 0x00000200,
    LCMAP_HIRAGANA = 0x00100000,
    LCMAP_KATAKANA = 0x00200000,
    LCMAP_HALFWIDTH = 0x00400000,
    LCMAP_FULLWIDTH = 0x00800000,
};
QString MapCharacters(const QString& text, unsigned flags);
// First character of each word upper case, the others lower case.
QString ToProperCase(const QString& text);
// The text in double quotes, inner double quotes doubled.
QString DoubleQuoteStr(const QString& text);
// Every run of count half-width blanks becomes a TAB.
QString SpacesToTab(const QString& text, int count);
// Every TAB becomes count half-width blanks.
QString TabToSpaces(const QString& text, int count);
