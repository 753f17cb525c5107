#include "components/TextConversions.h"

#include "components/SQLParser.h"
#include "core/ProgramLists.h"
#include "core/StrUtils.h"

namespace zelvar::components {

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

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

} // namespace

QString ReplaceWhole(const QString& Text, const QString& From, const QString& To)
{
    if (From.isEmpty()) return Text;
    const bool checkBefore = isNameChar(From.front());
    const bool checkAfter = isNameChar(From.back());
    QString out;
    qsizetype at = 0;
    qsizetype copied = 0;
    while ((at = Text.indexOf(From, at)) >= 0) {
        const qsizetype end = at + From.size();
        const bool whole = (!checkBefore || at == 0 || !isNameChar(Text[at - 1])) &&
                           (!checkAfter || end == Text.size() || !isNameChar(Text[end]));
        if (!whole) {
            ++at;
            continue;
        }
        out += QStringView(Text).mid(copied, at - copied);
        out += To;
        copied = at = end;
    }
    out += QStringView(Text).mid(copied);
    return out;
}

bool NeedsTrailingBlank(const QString& Line)
{
    const QString s = TrimLeftSpaces(Line).toUpper();
    for (const char* start : {"REM", "--", "/*"})
        if (s.startsWith(QLatin1String(start))) return false;
    for (const char* end : {",", "(", ")", "*/"})
        if (s.endsWith(QLatin1String(end))) return false;
    return true;
}

QStringList SqlToVariableLines(const QStringList& Lines, const QString& Variable)
{
    const QString prefix = Variable + QStringLiteral(" = ");
    const QChar quote = QLatin1Char('"');
    QStringList out;
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        const QString& line = Lines[i];
        if (line.contains(Variable)) continue;
        const bool blank = i < Lines.size() - 1 && NeedsTrailingBlank(line);
        out << prefix + Variable + QStringLiteral(" & ") + quote + ExpandEditorTabs(line) +
                   (blank ? QStringLiteral(" ") : QString()) + quote;
    }
    if (!out.isEmpty()) out.prepend(prefix + QStringLiteral("\"\""));
    return out;
}

QStringList VariableToSqlLines(const QStringList& Lines, const QString& Variable)
{
    const QChar quote = QLatin1Char('"');
    // Drops the first character and the blanks after it.
    const auto dropFirst = [](const QString& s) { return TrimLeftSpaces(s.mid(1)); };
    QStringList out;
    for (const QString& raw : Lines) {
        const QString line = TrimSpaces(raw);
        if (Variable.isEmpty() || !line.contains(Variable)) continue;
        QString s = TrimLeftSpaces(line.mid(line.indexOf(Variable) + Variable.size()));
        if (s.contains(QLatin1Char('='))) {
            s = dropFirst(s);
            if (s.contains(Variable)) {
                s = TrimLeftSpaces(s.mid(s.indexOf(Variable) + Variable.size()));
                if (s.contains(QLatin1Char('&'))) {
                    s = dropFirst(s);
                    if (s.contains(quote)) {
                        s = s.mid(1);
                        if (s.contains(quote)) s.chop(1);
                    }
                }
            }
        }
        if (s == QStringLiteral("\"\"")) continue;
        out << TrimRightSpaces(s);
    }
    return out;
}

QString upperCaseText(const QString& text)
{
    return MapCharacters(text, LCMAP_UPPERCASE);
}

QString lowerCaseText(const QString& text)
{
    return MapCharacters(text, LCMAP_LOWERCASE);
}

QString toggleCaseText(const QString& text)
{
    const QString upper = upperCaseText(text);
    return text == upper ? lowerCaseText(text) : upper;
}

QString initCapText(const QString& text)
{
    if (!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))) return ToProperCase(text);
    return MapSymbolTokens(text, QStringLiteral(":=(.)"), [](const QString& t) { return ToProperCase(t); });
}

QString convertCharKind(const QString& text, int kind)
{
    switch (kind) {
    case 1:
        return MapCharacters(text, LCMAP_LOWERCASE);
    case 2:
        return MapCharacters(text, LCMAP_UPPERCASE);
    case 3:
        return initCapText(text);
    case 4:
        return MapCharacters(text, LCMAP_HALFWIDTH);
    case 5:
        return MapCharacters(text, LCMAP_FULLWIDTH);
    case 6:
        return MapCharacters(text, LCMAP_KATAKANA);
    case 7:
        return MapCharacters(text, LCMAP_HIRAGANA);
    default:
        return text;
    }
}

} // namespace zelvar::components
