#include "Formater.h"

#include "SjisBytes.h"
#include "core/StrUtils.h"

#include <algorithm>
#include <cstring>

using zelvar::components::fromSjis;
using zelvar::components::isSjisLeadByte;
using zelvar::components::lowerSjisInPlace;
using zelvar::components::toSjis;
using zelvar::components::upperSjisInPlace;

namespace {

enum KeywordFlag {
    kNewLineBefore = 1,
    kPopClause = 2,
    kPushClause = 4,
    kNewLineAfter = 8,
    kAndOr = 16,
};

const zelvar::components::WordTable& keywordFlags()
{
    static const zelvar::components::WordTable flags = [] {
        zelvar::components::WordTable t;
        auto add = [&t](std::initializer_list<const char*> words, int flag) {
            for (const char* w : words)
                t.insert(QByteArray(w), flag);
        };
        add({"SELECT", "INSERT", "/", "FROM", "WHERE", "ORDER", "GROUP", "HAVING", "INNER", "ON", "UNION",
             "VALUES", "SET"},
            kNewLineBefore);
        add({"SELECT", "INSERT", ";", "/", "FROM", "WHERE", "ORDER", "GROUP", "INNER", "ON", "UNION",
             "VALUES", "SET"},
            kPopClause);
        add({"SELECT", "INTO", "VALUES", "UPDATE", "DELETE", "SET", "FROM", "WHERE", "BY"}, kPushClause);
        add({"SELECT", "SET", "FROM", "WHERE", "BY"}, kNewLineAfter);
        add({"AND", "OR"}, kAndOr);
        return t;
    }();
    return flags;
}

// One character of the word-character test: digits, every byte from 0x40 to 0xFC
// (letters, "_", "|", half-width katakana and double-byte lead bytes), the double
// quote, "$" and "#".
bool isWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 0x40 && c <= 0xFC) || c == '"' || c == '$' || c == '#';
}

// The word test on a whole text, compared as a string the way the placing rules do: between
// "A" and "z" or "0" and "9" as strings (on the first byte, the last bound itself only alone),
// without making the bounds as byte arrays for every token that asks.
bool isWordText(const QByteArray& s)
{
    if (s.isEmpty()) return false;
    const auto first = static_cast<unsigned char>(s[0]);
    const bool alone = s.size() == 1;
    auto between = [&](unsigned char low, unsigned char high) {
        return first >= low && (first < high || (first == high && alone));
    };
    if (between('A', 'z') || between('0', '9')) return true;
    if (first >= 0x40 && first <= 0xFC) return true;
    return alone && (first == '_' || first == '"' || first == '$' || first == '#');
}

// Token tests on the bytes, without the string length and compare calls of
// QByteArray's operators: every token passes through a dozen of them.
template <size_t N> bool is(const QByteArray& t, const char (&s)[N])
{
    return t.size() == qsizetype(N - 1) && std::memcmp(t.constData(), s, N - 1) == 0;
}

bool isChar(const QByteArray& t, char c)
{
    return t.size() == 1 && t.constData()[0] == c;
}

bool startsWith2(const QByteArray& t, char a, char b)
{
    return t.size() >= 2 && t.constData()[0] == a && t.constData()[1] == b;
}

bool endsWith2(const QByteArray& t, char a, char b)
{
    const qsizetype n = t.size();
    return n >= 2 && t.constData()[n - 2] == a && t.constData()[n - 1] == b;
}

bool containsDashDash(const QByteArray& t)
{
    const char* p = t.constData();
    const char* end = p + t.size();
    while (end - p >= 2) {
        const auto* dash = static_cast<const char*>(std::memchr(p, '-', size_t(end - p - 1)));
        if (!dash) return false;
        if (dash[1] == '-') return true;
        p = dash + 1;
    }
    return false;
}

// Appends a line as CP932 with tabs turned into blanks: a line of ASCII characters
// is narrowed where it lands, any other goes through the codec.
void appendSjisLine(QByteArray& out, const QString& line)
{
    // constData: utf16() copies a line whose characters lie in read-only data (a literal) to
    // give it a terminating zero, which this loop does not need
    const char16_t* u = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype n = line.size();
    const qsizetype base = out.size();
    out.resize(base + n);
    char* o = out.data() + base;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x80) {
            out.resize(base);
            QByteArray bytes = toSjis(line);
            bytes.replace('\t', ' ');
            out.append(bytes);
            return;
        }
        o[i] = c == u'\t' ? ' ' : char(c);
    }
}

bool isWholeNumber(const QByteArray& s)
{
    if (s.isEmpty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

TFormater::TFormater(QObject* Owner) : QObject(Owner) {}

TFormater::~TFormater() = default;

void TFormater::setFieldIndentCount(int Value)
{
    Value = std::clamp(Value, 2, 8);
    FFieldIndentCount = Value - Value % 2;
}

void TFormater::setKakkoIndentCount(int Value)
{
    if (Value >= 0 && Value <= 8) FKakkoIndentCount = Value;
}

void TFormater::setFunctions(const QStringList& Value)
{
    FFunctions = Value;
    FFunctionSet.clear();
    FFunctionSet.insertAll(FFunctions);
}

void TFormater::setReserveWords(const QStringList& Value)
{
    FReserveWords = Value;
    FReserveSet.clear();
    FReserveSet.insertAll(FReserveWords);
}

QByteArray TFormater::takeCased(qsizetype Start, qsizetype End)
{
    FPos = End;
    const qsizetype n = End - Start;
    const char* p = FText.constData() + Start;
    if (FKeywordCase == kcNone || (!FReserveSet.contains(p, n) && !FFunctionSet.contains(p, n)))
        return QByteArray::fromRawData(p, n);
    // FText is this run's own copy and its bytes before FPos are read only through
    // the tokens taken from them, so a keyword's case is changed where it lies.
    switch (FKeywordCase) {
    case kcLowerCase:
        lowerSjisInPlace(FText.data() + Start, n);
        break;
    case kcUpperCase:
        upperSjisInPlace(FText.data() + Start, n);
        break;
    case kcInitCase:
        return toSjis(ToProperCase(fromSjis(p, n)));
    default:
        break;
    }
    return QByteArray::fromRawData(FText.constData() + Start, n);
}

QByteArray TFormater::NextToken()
{
    const char* t = FText.constData();
    const qsizetype size = FText.size();
    // Skip blanks and full-width blanks; line breaks come back as tokens.
    while (FPos < size) {
        if (t[FPos] == ' ')
            ++FPos;
        else if (FPos + 1 < size && static_cast<unsigned char>(t[FPos]) == 0x81 && t[FPos + 1] == 0x40)
            FPos += 2;
        else
            break;
    }
    if (FPos >= size) return {};
    const qsizetype start = FPos;
    const char c = t[FPos];
    // Tokens refer to FText's bytes without copying them; FText stays unchanged until
    // FormatSQL is done with every token.
    auto take = [&](qsizetype end) {
        FPos = std::min(end, size);
        return QByteArray::fromRawData(t + start, FPos - start);
    };

    if (c == '\'' || c == '"') {
        qsizetype j = start + 1;
        while (j < size) {
            if (t[j] == '\'' || t[j] == '"') {
                if (j + 1 < size && t[j + 1] == '\'') {
                    j += 2;
                    continue;
                }
                return take(j + 1);
            }
            ++j;
        }
        return take(size);
    }
    if (c == '/' && start + 1 < size && t[start + 1] == '*') {
        const qsizetype close = FText.indexOf("*/", start + 2);
        return take(close < 0 ? size : close + 2);
    }
    if (c == '-' && start + 1 < size && t[start + 1] == '-') {
        const qsizetype cr = FText.indexOf('\r', start + 2);
        return take(cr < 0 ? size : cr);
    }
    if (!FFunctionSet.isEmpty()) {
        // A function name followed at once by "(" takes its whole call as one token.
        qsizetype j = start;
        while (j < size && j - start <= FFunctionSet.maxLength() && t[j] != ' ' && t[j] != '\r' &&
               t[j] != '\n' && t[j] != '(' && t[j] != '.')
            ++j;
        if (j < size && t[j] == '(' && j > start && FFunctionSet.contains(t + start, j - start)) {
            int depth = 0;
            for (qsizetype k = j; k < size; ++k) {
                if (t[k] == '(') {
                    ++depth;
                } else if (t[k] == ')' && --depth == 0) {
                    return take(k + 1);
                }
            }
            return take(size);
        }
    }
    // A run of word characters, or one other character.
    auto charLength = [&](qsizetype i) {
        return isSjisLeadByte(static_cast<unsigned char>(t[i])) && i + 1 < size ? 2 : 1;
    };
    if (!isWordByte(static_cast<unsigned char>(c))) return takeCased(start, start + charLength(start));
    qsizetype j = start;
    while (j < size && isWordByte(static_cast<unsigned char>(t[j])))
        j += charLength(j);
    return takeCased(start, j);
}

void TFormater::NewLine()
{
    if (FLineHasToken) {
        if (FLine.endsWith(' ')) FLine.chop(1);
        FFormatedSQL.append(fromSjis(FLine));
    }
    FPrevToken.clear();
    FLine.truncate(0); // keeps the buffer for the next line
    const size_t levels = std::min(FStack.size(), size_t(MaxIndentLevels));
    const char fill = FIndentChar == icTab ? '\t' : ' ';
    qsizetype width = 0;
    for (size_t i = 0; i < levels; ++i)
        width += levelWidth(FStack[i]);
    // the whole indentation at once (the line is empty here)
    FLine.resize(width);
    std::memset(FLine.data(), fill, size_t(width));
    FLineHasToken = false;
}

void TFormater::PushIndent(int Kind)
{
    FStack.push_back(char(Kind));
}

void TFormater::PopIndent(int Kind)
{
    int removed = 0;
    while (!FStack.empty()) {
        const int top = FStack.back();
        if (Kind == 1 && top == 2) break;
        // Levels beyond the deepest indented one carry no indentation of their own.
        if (FStack.size() <= size_t(MaxIndentLevels)) removed += levelWidth(top);
        FStack.pop_back();
        if (top == Kind) break;
    }
    if (!FLineHasToken) FLine.chop(std::min<qsizetype>(removed, FLine.size()));
}

void TFormater::EmitToken(const QByteArray& Token)
{
    const int flags = keywordFlags().find(Token);
    const bool andOr = flags & kAndOr;

    // The one-character token, 0 for a longer one.
    const char single = Token.size() == 1 ? Token.constData()[0] : 0;
    if ((flags & kNewLineBefore) || (FReturnBeforeAnd && andOr) || single == '(' || single == ')' ||
        (FReturnBeforeComma && single == ','))
        NewLine();
    if (flags & kPopClause)
        PopIndent(1);
    else if (single == ')')
        PopIndent(2);

    const bool noBlank =
        !FLineHasToken || single == '/' || single == ';' || single == ',' || single == '.' ||
        isChar(FPrevToken, '.') || isChar(FPrevToken, ':') ||
        (Token.size() > 1 && Token.startsWith('(') && isWordText(FPrevToken) && !is(FPrevToken, "IN"));
    if (!noBlank) FLine.append(' ');
    FLine.append(Token);
    FLineHasToken = true;

    if (flags & kPushClause)
        PushIndent(1);
    else if (single == '(')
        PushIndent(2);

    if ((flags & kNewLineAfter) || (!FReturnBeforeAnd && andOr) || single == '(' ||
        (!FReturnBeforeComma && single == ',') || endsWith2(Token, '*', '/') || containsDashDash(Token))
        NewLine();
    FPrevToken = Token;
}

void TFormater::FormatSQL()
{
    FFormatedSQL.clear();
    if (FSQL.isEmpty()) return;
    // The lines joined with CR LF as CP932 bytes, tabs as blanks. Each line is
    // converted on its own: CP932 keeps no state from one character to the next, and
    // the line breaks between lines leave no surrogate pair split.
    // A character outside ASCII takes at most two bytes: room for that at once saves
    // regrowing (and copying) the whole text when the last lines are converted.
    qsizetype length = 0;
    for (const QString& line : FSQL) {
        length += line.size() + 2;
        for (QChar c : line)
            length += c.unicode() >= 0x80;
    }
    FText.clear();
    FText.reserve(length);
    for (const QString& line : FSQL) {
        appendSjisLine(FText, line);
        FText.append("\r\n", 2);
    }
    FPos = 0;
    // Formatting mostly adds line breaks (one clause or item a line makes about three
    // lines of one); room for four times the lines saves regrowing and copying the list.
    FFormatedSQL.reserve(FSQL.size() * 4);
    FStack.clear();
    FLine.clear();
    FLineHasToken = false;
    FPrevToken.clear();

    QByteArray window[3] = {NextToken(), NextToken(), NextToken()};
    while (!window[0].isEmpty()) {
        QByteArray& cur = window[0];
        if (startsWith2(cur, '-', '-') || startsWith2(cur, '/', '*')) {
            // A comment starts in column 1.
            NewLine();
            FLine.truncate(0);
        }
        const char c0 = cur.size() == 1 ? cur.constData()[0] : 0;
        const char c1 = window[1].size() == 1 ? window[1].constData()[0] : 0;
        int n = 1;
        if ((c0 == '+' || c0 == '-') && isWholeNumber(window[1]))
            n = 2;
        else if (c0 == '(' && c1 == ')')
            n = 2;
        else if (c0 == '(' && isChar(window[2], ')'))
            n = 3;
        else if ((c0 == '<' && c1 == '>') || (c0 == '!' && c1 == '=') || (c0 == '<' && c1 == '=') ||
                 (c0 == '>' && c1 == '=') || (c0 == '|' && c1 == '|') || (c0 == '&' && c1 == '&'))
            n = 2;
        for (int i = 1; i < n; ++i)
            cur.append(window[i]);
        if (!isChar(cur, '\r') && !isChar(cur, '\n')) EmitToken(cur);
        for (int i = 0; i < n; ++i) {
            window[0] = std::move(window[1]);
            window[1] = std::move(window[2]);
            window[2] = NextToken();
        }
    }
    if (!FLine.isEmpty()) NewLine();
    FPrevToken.clear();
    FText.clear();
    FStack.clear();
}
