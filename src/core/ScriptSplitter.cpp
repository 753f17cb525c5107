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

// The words of the line joined by one blank, upper-cased, trimmed of half-width and
// full-width blanks. Built in one pass: the splitter calls it for most lines of a script.
QString prepareLine(const QString& line)
{
    QString words;
    words.reserve(line.size());
    bool gap = false;
    for (QChar c : line) {
        if (c == u' ') {
            gap = !words.isEmpty();
            continue;
        }
        if (gap) words += u' ';
        gap = false;
        words += c;
    }
    words = std::move(words).toUpper();
    qsizetype start = 0;
    qsizetype end = words.size();
    while (start < end && (words[start] == u' ' || words[start] == u'\u3000'))
        ++start;
    while (end > start && (words[end - 1] == u' ' || words[end - 1] == u'\u3000'))
        --end;
    if (start == 0 && end == words.size()) return words;
    return words.mid(start, end - start);
}

// Whether upper-casing the line can make no ASCII letter out of anything but an ASCII letter,
// so that the keywords can be looked for in the line itself: ASCII, and the characters from
// U+3000 on (Japanese text, full-width forms, surrogates) save the Latin ligatures, which
// upper-case to ASCII letters (U+FB00 to "FF").
bool keywordsReadable(QStringView text)
{
    if (QtPrivate::isAscii(text)) return true; // most lines: many characters a step
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80 && (u < 0x3000 || (u >= 0xFB00 && u <= 0xFB06))) return false;
    }
    return true;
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

// Whether the upper-case word of len letters, whose first letter in lower case is Lower, stands
// anywhere in the ASCII line, in any case.
template <char16_t Lower> bool containsAsciiWord(QStringView line, const char* word, qsizetype len)
{
    return scanUnits<0x20, Lower>(line, [&](qsizetype i) {
        return line.size() - i >= len && asciiUpperEquals(line.sliced(i, len), word);
    });
}

// Whether the words of an ASCII line (leading blanks already skipped), upper-cased and
// joined by one blank, begin with prefix: the test IsBlockPrefix makes on the prepared line.
bool asciiWordsStartWith(QStringView line, const QString& prefix)
{
    qsizetype i = 0;
    for (QChar want : prefix) {
        if (want == u' ') {
            if (i >= line.size() || line[i] != u' ') return false;
            while (i < line.size() && line[i] == u' ')
                ++i;
            continue;
        }
        if (i >= line.size() || asciiUpper(line[i].unicode()) != want.unicode()) return false;
        ++i;
    }
    return true;
}

// GetBlockKeyword's decisions for a line whose keywords can be read in the line itself (see
// keywordsReadable), made on the line: most lines of a script are such, and the prepared
// copy costs two allocations a line. The prepared line drops blanks, half- and full-width,
// at both ends.
enum class BlockKeyword { None, Create, Declare, Begin, End };

BlockKeyword asciiBlockKeyword(QStringView line)
{
    while (!line.isEmpty() && isBlank(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && isBlank(line.back()))
        line.chop(1);
    if (!line.isEmpty() && (asciiUpper(line.front().unicode()) == u'C' || line.front() == u'{'))
        for (const QString& prefix : blockPrefixes())
            if (asciiWordsStartWith(line, prefix)) return BlockKeyword::Create;
    // DECLARE and BEGIN (anywhere, in any case), looked for only where a D or a B stands, found
    // many characters a step: asked for every line of a script.
    if (containsAsciiWord<u'd'>(line, "DECLARE", 7)) return BlockKeyword::Declare;
    if (containsAsciiWord<u'b'>(line, "BEGIN", 5)) return BlockKeyword::Begin;
    if (line.compare(QLatin1StringView("END"), Qt::CaseInsensitive) == 0 || line.contains(u'}'))
        return BlockKeyword::End;
    return BlockKeyword::None;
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
    if (keywordsReadable(Line)) {
        switch (asciiBlockKeyword(Line)) {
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
    const QString prepared = prepareLine(Line);
    if (IsBlockPrefix(prepared))
        Keyword = QStringLiteral("CREATE");
    else if (prepared.contains(QLatin1String("DECLARE")))
        Keyword = QStringLiteral("DECLARE");
    else if (prepared.contains(QLatin1String("BEGIN")))
        Keyword = QStringLiteral("BEGIN");
    else if (prepared == QLatin1String("END") || prepared.contains(QLatin1Char('}')))
        Keyword = QStringLiteral("END");
    else
        return false;
    return true;
}

} // namespace zelvar::core

using namespace zelvar::core;

void TScriptReader::Reset()
{
    *this = TScriptReader();
}

bool TScriptReader::AddLine(QString line, bool Last, TScriptStatement& Statement)
{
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
        FBlockLine = GetBlockKeyword(line, FKeyword);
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
