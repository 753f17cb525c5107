#pragma once
// Conversions of SQL text between the "?NAME?" placeholders of XML statement files and
// the ":NAME" bind parameters of SQL.
#include <QList>
#include <QString>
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

} // namespace zelvar::sqleditor
