#pragma once
// Conversions of SQL text between the "?NAME?" placeholders of XML statement files and
// the ":NAME" bind parameters of SQL, and between SQL lines and the assignments of a
// string variable in Basic-like program code.
#include "shell/InpBind.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// One placeholder met by ConvertPlaceholders: as written and as a bind parameter.
struct TBindVarInfo {
    QString Placeholder;
    QString BindName;
};

namespace zelvar::sqleditor {

// Every symbol token "?NAME?" of the text becomes ":NAME"; a placeholder inside a
// string, a comment or a longer word stays as it is. The placeholders met are
// appended to Found (each once, in text order) when given.
QString ConvertPlaceholders(const QString& Text, QList<TBindVarInfo>* Found = nullptr);

// The way back: every whole token equal to a recorded ":NAME" becomes its placeholder.
QString RestorePlaceholders(const QString& Text, const QList<TBindVarInfo>& Found);

// Rebuilds the text with each symbol token (as the SQL tokenizer with the special
// characters cuts it) passed through Map; everything else is kept as written.
QString MapSymbolTokens(const QString& Text, const QString& SpecialCharacters,
                        const std::function<QString(const QString&)>& Map);

// The way back of the substitution values: each remembered value of a "$NAME$"
// variable becomes the name again where it stands as a whole (EMP, not in EMPNO).
QString RestoreSubstitutionValues(const QString& Text, const TBeforeBindList& Values);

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

} // namespace zelvar::sqleditor
