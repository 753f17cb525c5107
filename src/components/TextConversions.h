#pragma once
// Conversions of editor text that every source and SQL editor offers: case and
// character kinds of a selection, initial capitals by tokens, SQL lines into and out of
// the assignments of a string variable in Basic-like program code, and whole-word
// replacement.
#include <QString>
#include <QStringList>
#include <functional>

namespace zelvar::components {

// Rebuilds the text with each symbol token (as the SQL tokenizer with the special
// characters cuts it) passed through Map; everything else is kept as written.
QString MapSymbolTokens(const QString& Text, const QString& SpecialCharacters,
                        const std::function<QString(const QString&)>& Map);

// Every occurrence of From that stands as a whole (no name character right before or
// after it where From begins or ends with one) replaced by To.
QString ReplaceWhole(const QString& Text, const QString& From, const QString& To);

// Whether a line put into a string variable needs a blank at its end to stay apart
// from the next: not for comments ("REM", "--", "/*" at its start, "*/" at its end)
// nor after ",", "(" or ")".
bool NeedsTrailingBlank(const QString& Line);

// The lines as assignments to the variable: v = "" first, then v = v & "line" for each
// line that does not mention v (tabs expanded; a blank kept inside the quotes where
// NeedsTrailingBlank says so, never on the last line). No lines when none is left.
QStringList SqlToVariableLines(const QStringList& Lines, const QString& Variable);

// The way back: the quoted text of each line that assigns to the variable, trailing
// blanks removed; the initialisation to "" is left out.
QStringList VariableToSqlLines(const QStringList& Lines, const QString& Variable);

// Case conversions of a selection's text (full-width letters too).
QString upperCaseText(const QString& text);
QString lowerCaseText(const QString& text);
// Lower case when the text equals its upper-case form, else upper case.
QString toggleCaseText(const QString& text);
// Initial capitals: with a line break only the plain words (strings, comments and
// the rest kept as written), else the whole text.
QString initCapText(const QString& text);

// The text converted to a character kind: 1 lower case, 2 upper case, 3 initial
// capitals, 4 half-width, 5 full-width, 6 katakana, 7 hiragana; other kinds keep it.
QString convertCharKind(const QString& text, int kind);

} // namespace zelvar::components
