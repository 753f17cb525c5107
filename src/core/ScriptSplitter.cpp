#include "ScriptSplitter.h"

#include "StrUtils.h"

#include <cstring>

namespace zelvar::core {

namespace {

const QStringList& blockPrefixes()
{
    static const QStringList prefixes = {"CREATE PROCEDURE",
                                         "CREATE OR REPLACE PROCEDURE",
                                         "CREATE FUNCTION",
                                         "CREATE OR REPLACE FUNCTION",
                                         "CREATE PACKAGE",
                                         "CREATE OR REPLACE PACKAGE",
                                         "CREATE PACKAGE BODY",
                                         "CREATE OR REPLACE PACKAGE BODY",
                                         "CREATE TYPE",
                                         "CREATE OR REPLACE TYPE",
                                         "CREATE TYPE BODY",
                                         "CREATE OR REPLACE TYPE BODY",
                                         "{"};
    return prefixes;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\u3000';
}

char16_t asciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// Whether the ASCII text, upper-cased, equals the upper-case word of the same length.
bool asciiUpperEquals(QStringView text, const char* word)
{
    for (QChar c : text)
        if (asciiUpper(c.unicode()) != char16_t(*word++)) return false;
    return true;
}

// Runs check(i) at the places i of text whose unit, or'ed with Fold, is one of Wanted, until
// check says true (then true). Four units are tested a step as one 64-bit word: most lines hold
// no such unit, and a word that may hold one is looked at unit by unit.
template <char16_t Fold, char16_t... Wanted, class Check> bool scanUnits(QStringView text, Check check)
{
    constexpr uint64_t ones = 0x0001000100010001ULL, highs = 0x8000800080008000ULL;
    const char16_t* const p = text.utf16();
    const qsizetype n = text.size();
    auto at = [&](qsizetype i) {
        const char16_t u = char16_t(p[i] | Fold);
        return ((u == Wanted) || ...) && check(i);
    };
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        w |= ones * Fold;
        // every lane equal to a wanted unit, and at most a few more
        const uint64_t hit = ((((w ^ (ones * Wanted)) - ones) & ~(w ^ (ones * Wanted))) | ...) & highs;
        if (hit && (at(i) || at(i + 1) || at(i + 2) || at(i + 3))) return true;
    }
    for (; i < n; ++i)
        if (at(i)) return true;
    return false;
}

bool tokenIs(QStringView token, const char* word)
{
    return token.size() == qsizetype(std::strlen(word)) && asciiUpperEquals(token, word);
}

// A character of a word of SQL: letters and digits of any script, "_", "$", "#"; the full-width
// blank inside a line too (it is no separator of SQL, so "create　procedure" is one word).
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#' || c == u'\u3000';
}

// Runs runs(token) for each word of the line that stands outside literals, quoted names and
// comments (commentOpen: the line starts inside a "/*" comment), and brace(i) for each "{" or "}"
// there, until one of them says true (then true).
template <class Word, class Brace> bool scanCode(QStringView line, bool commentOpen, Word word, Brace brace)
{
    const qsizetype n = line.size();
    qsizetype i = 0;
    if (commentOpen) {
        const qsizetype close = line.indexOf(u"*/");
        if (close < 0) return false;
        i = close + 2;
    }
    while (i < n) {
        const QChar c = line[i];
        if (c == u'-' && i + 1 < n && line[i + 1] == u'-') return false; // the rest is a comment
        if (c == u'/' && i + 1 < n && line[i + 1] == u'*') {
            const qsizetype close = line.indexOf(u"*/", i + 2);
            if (close < 0) return false;
            i = close + 2;
            continue;
        }
        if (c == u'\'') {
            // a literal: '' stands for one quote inside it; one not closed runs to the line's end
            ++i;
            while (i < n) {
                if (line[i] == u'\'') {
                    if (i + 1 < n && line[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == u'"') {
            const qsizetype close = line.indexOf(u'"', i + 1);
            if (close < 0) return false;
            i = close + 1;
            continue;
        }
        if (c == u'{' || c == u'}') {
            if (brace(i)) return true;
            ++i;
            continue;
        }
        if (isWordCharacter(c)) {
            const qsizetype start = i;
            while (i < n && isWordCharacter(line[i]))
                ++i;
            const QStringView token = line.sliced(start, i - start);
            // q'[...]' and nq'[...]': the literal runs to its closing bracket and quote
            if (i + 1 < n && line[i] == u'\'' && (tokenIs(token, "Q") || tokenIs(token, "NQ"))) {
                const QChar open = line[i + 1];
                const QChar closing = open == u'['   ? u']'
                                      : open == u'(' ? u')'
                                      : open == u'{' ? u'}'
                                      : open == u'<' ? u'>'
                                                     : open;
                qsizetype j = i + 2;
                while (j + 1 < n && !(line[j] == closing && line[j + 1] == u'\''))
                    ++j;
                i = j + 2;
                continue;
            }
            if (word(token)) return true;
            continue;
        }
        ++i;
    }
    return false;
}

enum class BlockKeyword { None, Create, Declare, Begin, End };

// The block keyword of a line, decided on the words of its code: a literal, a quoted name or
// a comment that holds BEGIN, DECLARE or "}" starts no block, nor does a word such as
// BEGIN_DATE. A line that begins a stored unit ("CREATE [OR REPLACE] PROCEDURE", FUNCTION,
// PACKAGE [BODY], TYPE [BODY]) or "{" is a CREATE line; a line that is only END ends one.
BlockKeyword blockKeyword(QStringView line, bool commentOpen)
{
    while (!line.isEmpty() && (isBlank(line.front()) || line.front() == u'\t'))
        line = line.sliced(1);
    while (!line.isEmpty() && (isBlank(line.back()) || line.back() == u'\t'))
        line.chop(1);
    if (line.isEmpty()) return BlockKeyword::None;
    if (!commentOpen && line.front() == u'{') return BlockKeyword::Create;
    QStringView first[4];
    int index = 0;
    bool declare = false, begin = false, brace = false;
    scanCode(
        line, commentOpen,
        [&](QStringView token) {
            if (index < 4) first[index] = token;
            ++index;
            if (tokenIs(token, "DECLARE"))
                declare = true;
            else if (tokenIs(token, "BEGIN"))
                begin = true;
            return false;
        },
        [&](qsizetype at) {
            if (line[at] == u'}') brace = true;
            return false;
        });
    auto isUnit = [](QStringView token) {
        for (const char* unit : {"PROCEDURE", "FUNCTION", "PACKAGE", "TYPE"})
            if (tokenIs(token, unit)) return true;
        return false;
    };
    // the first words must start the line: nothing but blanks stands before CREATE
    if (!first[0].isEmpty() && first[0].data() == line.data() && tokenIs(first[0], "CREATE") &&
        (isUnit(first[1]) || (tokenIs(first[1], "OR") && tokenIs(first[2], "REPLACE") && isUnit(first[3]))))
        return BlockKeyword::Create;
    if (declare) return BlockKeyword::Declare;
    if (begin) return BlockKeyword::Begin;
    if (!commentOpen && tokenIs(line, "END")) return BlockKeyword::End;
    if (brace) return BlockKeyword::End;
    return BlockKeyword::None;
}

bool blockKeywordText(QStringView line, bool commentOpen, QString& Keyword)
{
    switch (blockKeyword(line, commentOpen)) {
    case BlockKeyword::None:
        return false;
    case BlockKeyword::Create:
        Keyword = QStringLiteral("CREATE");
        break;
    case BlockKeyword::Declare:
        Keyword = QStringLiteral("DECLARE");
        break;
    case BlockKeyword::Begin:
        Keyword = QStringLiteral("BEGIN");
        break;
    case BlockKeyword::End:
        Keyword = QStringLiteral("END");
        break;
    }
    return true;
}

} // namespace

bool FindCommentMarker(const QString& Line, QString& Marker)
{
    Marker.clear();
    // The three markers first, then the rules in their order. Each marker is looked for where
    // its second character stands, found many characters a step (most lines hold none).
    bool open = false, close = false, dashes = false;
    const QChar* p = Line.constData();
    scanUnits<0, u'*', u'/', u'-'>(Line, [&](qsizetype i) {
        const char16_t a = i > 0 ? p[i - 1].unicode() : 0, b = p[i].unicode();
        if (a == u'/' && b == u'*')
            open = true;
        else if (a == u'*' && b == u'/')
            close = true;
        else if (a == u'-' && b == u'-')
            dashes = true;
        return false;
    });
    if (open) {
        if (close) return false;
        Marker = QStringLiteral("/*");
        return true;
    }
    if (close) {
        Marker = QStringLiteral("*/");
        return true;
    }
    if (dashes) {
        Marker = QStringLiteral("-- ");
        return true;
    }
    return false;
}

bool IsBlockPrefix(const QString& Text)
{
    if (!Text.startsWith(u'C') && !Text.startsWith(u'{')) return false;
    for (const QString& prefix : blockPrefixes())
        if (Text.startsWith(prefix)) return true;
    return false;
}

bool GetBlockKeyword(const QString& Line, QString& Keyword)
{
    return blockKeywordText(Line, false, Keyword);
}

} // namespace zelvar::core

using namespace zelvar::core;

void TScriptReader::Reset()
{
    *this = TScriptReader();
}

bool TScriptReader::AddLine(QString line, bool Last, TScriptStatement& Statement)
{
    const bool commentOpen = FInComment;
    const bool hasMarker = FindCommentMarker(line, FMarker);
    if (FMarker == QLatin1String("/*"))
        FInComment = true;
    else if (FMarker == QLatin1String("*/"))
        FInComment = false;

    if (!hasMarker) {
        qsizetype lead = 0;
        while (lead < line.size() && line[lead] == QLatin1Char(' '))
            ++lead;
        if (QStringView(line).mid(lead, 4).compare(QLatin1String("REM "), Qt::CaseInsensitive) == 0)
            line.replace(lead, 4, QStringLiteral("-- "));
    }

    if (!FInBlock) {
        FBlockLine = blockKeywordText(line, commentOpen, FKeyword);
        if (FBlockLine && FKeyword != QLatin1String("END")) FInBlock = true;
    }

    const bool slashLine = line == QLatin1String("/");
    const bool semicolonEnd =
        !hasMarker && !FInComment && !FBlockLine && !FInBlock && line.endsWith(QLatin1Char(';'));
    if (!(Last || slashLine || semicolonEnd)) {
        FCollected << std::move(line);
        return false;
    }
    if (semicolonEnd) {
        line.chop(1); // in place where the caller handed the line over
        FCollected << std::move(line);
    } else if (!slashLine) {
        FCollected << std::move(line);
    }
    bool hasText = false;
    for (const QString& l : std::as_const(FCollected)) {
        for (QChar c : l)
            if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) {
                hasText = true;
                break;
            }
        if (hasText) break;
    }
    if (!hasText) return false;
    Statement = TScriptStatement{std::move(FCollected), FBlockLine};
    FCollected = QStringList();
    FInBlock = false;
    return true;
}

void SplitScript(const QStringList& Lines, TScriptStatementList& Statements)
{
    Statements.clear();
    TScriptReader reader;
    TScriptStatement statement;
    for (qsizetype i = 0; i < Lines.size(); ++i)
        if (reader.AddLine(Lines[i], i == Lines.size() - 1, statement))
            Statements.push_back(std::move(statement));
}

bool IsCommentOnly(const QString& Text)
{
    QString text = Text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line break ends the last line and starts none.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (const QString& line : std::as_const(lines)) {
        if (!TrimRightSpaces(line).startsWith(QLatin1String("--"))) return false;
    }
    return true;
}

bool ContainsSqlVerb(const QString& Text)
{
    if (Text.isEmpty()) return false;
    static const char* const verbs[] = {"SELECT", "UPDATE", "DELETE", "INSERT", "CREATE", "DROP", "ALTER"};
    const QString upper = Text.toUpper();
    for (const char* verb : verbs)
        if (upper.contains(QLatin1String(verb))) return true;
    return false;
}
