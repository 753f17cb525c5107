#include "sqleditor/SubstitutionVariables.h"

#include "components/SQLParser.h"

namespace zelvar::sqleditor {

void findSubstitutionVariables(const QStringList& lines, QStringList& names)
{
    TSQLParser parser;
    parser.setSpecialCharacters(QStringLiteral(":=(.)"));
    parser.setStatementDelimiters({QStringLiteral("GO"), QStringLiteral(";")});
    parser.setStringDelimiters(QStringLiteral("'\""));
    parser.setTextToParse(lines.join(QStringLiteral("\r\n")));
    parser.Reset();
    while (!parser.Eof()) {
        parser.Next();
        QString token = parser.Token();
        if (parser.TokenType() == ttString && token.size() >= 2 && token.front() == token.back() &&
            (token.front() == QLatin1Char('\'') || token.front() == QLatin1Char('"')))
            token = token.mid(1, token.size() - 2);
        else if (parser.TokenType() != ttSymbol)
            continue;
        if (isSubstitutionName(token)) names << token;
    }
}

QString replaceSubstitutionVariables(const QString& text, const TBeforeBindList& values, bool* hasNames)
{
    QString result = text;
    bool any = false;
    for (const TBeforeBindInfo& info : values) {
        if (!isSubstitutionName(info.Name)) continue;
        any = true;
        result.replace(info.Name, info.Value, Qt::CaseSensitive);
    }
    if (hasNames) *hasNames = any;
    return result;
}

} // namespace zelvar::sqleditor
