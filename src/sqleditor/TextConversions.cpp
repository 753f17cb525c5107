#include "sqleditor/TextConversions.h"

#include "components/SQLParser.h"

#include <functional>

namespace zelvar::sqleditor {

// Walks the text's tokens with the editor's tokenizer and rebuilds the text, each
// symbol token passed through the mapping. Tokens are located in the text in order,
// so whatever the tokenizer does not report (a line break ending an open string) is
// copied unchanged.
QString MapSymbolTokens(const QString& text, const QString& specialCharacters,
                        const std::function<QString(const QString&)>& map)
{
    TSQLParser parser;
    parser.setSpecialCharacters(specialCharacters);
    parser.setStatementDelimiters({QStringLiteral("GO"), QStringLiteral(";")});
    parser.setStringDelimiters(QStringLiteral("'\""));
    parser.setTextToParse(text);
    parser.Reset();
    QString out;
    qsizetype at = 0;
    while (!parser.Eof()) {
        parser.Next();
        const QString token = parser.Token();
        if (token.isEmpty()) continue;
        const qsizetype pos = text.indexOf(token, at);
        if (pos < 0) continue;
        out += QStringView(text).mid(at, pos - at);
        out += parser.TokenType() == ttSymbol ? map(token) : token;
        at = pos + token.size();
    }
    out += QStringView(text).mid(at);
    return out;
}

namespace {

// ":" is not special here, so that ":NAME" stays one token on the way back.
const QString kPlaceholderSpecials = QStringLiteral("=(.)");

bool isPlaceholder(const QString& token)
{
    return token.size() >= 3 && token.front() == QLatin1Char('?') && token.back() == QLatin1Char('?');
}

} // namespace

QString ConvertPlaceholders(const QString& Text, QList<TBindVarInfo>* Found)
{
    if (!Text.contains(QLatin1Char('?'))) return Text;
    return MapSymbolTokens(Text, kPlaceholderSpecials, [Found](const QString& token) {
        if (!isPlaceholder(token)) return token;
        const QString bind = QLatin1Char(':') + token.mid(1, token.size() - 2);
        if (Found) {
            bool known = false;
            for (const TBindVarInfo& i : std::as_const(*Found))
                known = known || i.Placeholder == token;
            if (!known) Found->append({token, bind});
        }
        return bind;
    });
}

QString RestorePlaceholders(const QString& Text, const QList<TBindVarInfo>& Found)
{
    if (Found.isEmpty()) return Text;
    return MapSymbolTokens(Text, kPlaceholderSpecials, [&Found](const QString& token) {
        for (const TBindVarInfo& i : Found)
            if (i.BindName == token) return i.Placeholder;
        return token;
    });
}

} // namespace zelvar::sqleditor
