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
    kPlacing = 31, // the flags above: those a token carries
    kReserved = 32,
    kFunction = 64,
};

// The keywords the placing rules act on, with their flags.
void addPlacingKeywords(zelvar::components::WordTable& t)
{
    auto add = [&t](std::initializer_list<const char*> words, int flag) {
        for (const char* w : words)
            t.insert(QByteArray(w), flag);
    };
    add({"SELECT", "INSERT", "/", "FROM", "WHERE", "ORDER", "GROUP", "HAVING", "INNER", "ON", "UNION",
         "VALUES", "SET"},
        kNewLineBefore);
    add({"SELECT", "INSERT", ";", "/", "FROM", "WHERE", "ORDER", "GROUP", "INNER", "ON", "UNION", "VALUES",
         "SET"},
        kPopClause);
    add({"SELECT", "INTO", "VALUES", "UPDATE", "DELETE", "SET", "FROM", "WHERE", "BY"}, kPushClause);
    add({"SELECT", "SET", "FROM", "WHERE", "BY"}, kNewLineAfter);
    add({"AND", "OR"}, kAndOr);
}

// One character of the word-character test: digits, every byte from 0x40 to 0xFC
// (letters, "_", "|", half-width katakana and double-byte lead bytes), the double
// quote, "$" and "#".
bool formaterIsWordByte(unsigned char c)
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
    if (!QtPrivate::isAscii(QStringView(line))) {
        QByteArray bytes = toSjis(line);
        bytes.replace('\t', ' ');
        out.append(bytes);
        return;
    }
    // constData: utf16() copies a line whose characters lie in read-only data (a literal) to
    // give it a terminating zero, which this loop does not need
    const char16_t* u = reinterpret_cast<const char16_t*>(line.constData());
    const qsizetype n = line.size();
    const qsizetype base = out.size();
    out.resize(base + n);
    char* o = out.data() + base;
    for (qsizetype i = 0; i < n; ++i)
        o[i] = u[i] == u'\t' ? ' ' : char(u[i]);
}

bool isWholeNumber(const QByteArray& s)
{
    if (s.isEmpty()) return false;
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

TFormater::TFormater(QObject* Owner) : QObject(Owner)
{
    rebuildWords();
}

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
    rebuildWords();
}

void TFormater::setReserveWords(const QStringList& Value)
{
    FReserveWords = Value;
    rebuildWords();
}

void TFormater::rebuildWords()
{
    FWords.clear();
    addPlacingKeywords(FWords);
    FWords.insertAll(FReserveWords, kReserved);
    FWords.insertAll(FFunctions, kFunction);
}

TFormater::Token TFormater::takeCased(qsizetype Start, qsizetype End)
{
    FPos = End;
    const qsizetype n = End - Start;
    const char* p = FText.constData() + Start;
    const int flags = FWords.find(p, n);
    if (FKeywordCase == kcNone || !(flags & (kReserved | kFunction)))
        return {QByteArray::fromRawData(p, n), flags & kPlacing};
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
        return {toSjis(ToProperCase(fromSjis(p, n))), flags & kPlacing};
    default:
        break;
    }
    return {QByteArray::fromRawData(FText.constData() + Start, n), flags & kPlacing};
}

TFormater::Token TFormater::NextToken()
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
    // FormatSQL is done with every token. Strings, comments and calls are no keywords.
    auto take = [&](qsizetype end) {
        FPos = std::min(end, size);
        return Token{QByteArray::fromRawData(t + start, FPos - start), 0};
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
    if (FFunctionSet.mayStartWith(static_cast<unsigned char>(c))) {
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
    if (!formaterIsWordByte(static_cast<unsigned char>(c)))
        return takeCased(start, start + charLength(start));
    qsizetype j = start;
    while (j < size && formaterIsWordByte(static_cast<unsigned char>(t[j])))
        j += charLength(j);
    return takeCased(start, j);
}

QString TFormater::takeLine()
{
    const char* p = FLine.data();
    const qsizetype n = qsizetype(FLine.size());
    // About 400 lines a block: a line costs no allocation of its own (making and freeing one
    // string a line took about a third of the formatting), and a line kept on its own keeps
    // no more than a block's 32 KB alive.
    constexpr qsizetype blockChars = 16 * 1024;
    if (n == 0 || n >= blockChars / 4 || !QtPrivate::isAscii(QLatin1StringView(p, n))) return fromSjis(p, n);
    QString::DataPointer& block = FLineBlock.data_ptr();
    if (FLineBlock.isNull() || FLineBlockUsed + n + 1 > block.constAllocatedCapacity()) {
        FLineBlock = QString(blockChars, Qt::Uninitialized);
        FLineBlockUsed = 0;
    }
    // data_ptr().data(), not FLineBlock.data(): the block is shared by its lines and must
    // not be detached from them
    char16_t* out = block.data() + FLineBlockUsed;
    for (qsizetype i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(p[i]);
    out[n] = 0; // a string's characters end with a zero, which utf16() hands out as is
    FLineBlockUsed += n + 1;
    block.d_ptr()->ref();
    return QString(QString::DataPointer(block.d_ptr(), out, n));
}

void TFormater::NewLine()
{
    if (FLineHasToken) {
        if (!FLine.empty() && FLine.back() == ' ') FLine.pop_back();
        FFormatedSQL.append(takeLine());
    }
    FPrevJoins = false;
    FPrevWordNotIn = false;
    const size_t levels = std::min(FStack.size(), size_t(MaxIndentLevels));
    size_t width = 0;
    for (size_t i = 0; i < levels; ++i)
        width += size_t(levelWidth(FStack[i]));
    // the whole indentation at once, in the buffer kept from the last line
    FLine.assign(width, FIndentChar == icTab ? '\t' : ' ');
    FLineHasToken = false;
}

void TFormater::PushIndent(int Kind)
{
    FStack.push_back(char(Kind));
}

void TFormater::PopIndent(int Kind)
{
    size_t removed = 0;
    while (!FStack.empty()) {
        const int top = FStack.back();
        if (Kind == 1 && top == 2) break;
        // Levels beyond the deepest indented one carry no indentation of their own.
        if (FStack.size() <= size_t(MaxIndentLevels)) removed += size_t(levelWidth(top));
        FStack.pop_back();
        if (top == Kind) break;
    }
    if (!FLineHasToken) FLine.resize(FLine.size() - std::min(removed, FLine.size()));
}

void TFormater::EmitToken(const Token& Token)
{
    const QByteArray& text = Token.text;
    const int flags = Token.flags;
    const bool andOr = flags & kAndOr;

    // The one-character token, 0 for a longer one.
    const char single = text.size() == 1 ? text.constData()[0] : 0;
    if ((flags & kNewLineBefore) || (FReturnBeforeAnd && andOr) || single == '(' || single == ')' ||
        (FReturnBeforeComma && single == ','))
        NewLine();
    if (flags & kPopClause)
        PopIndent(1);
    else if (single == ')')
        PopIndent(2);

    const bool noBlank = !FLineHasToken || single == '/' || single == ';' || single == ',' || single == '.' ||
                         FPrevJoins || (text.size() > 1 && text.startsWith('(') && FPrevWordNotIn);
    if (!noBlank) FLine.push_back(' ');
    FLine.append(text.constData(), size_t(text.size()));
    FLineHasToken = true;

    if (flags & kPushClause)
        PushIndent(1);
    else if (single == '(')
        PushIndent(2);

    if ((flags & kNewLineAfter) || (!FReturnBeforeAnd && andOr) || single == '(' ||
        (!FReturnBeforeComma && single == ',') || endsWith2(text, '*', '/') || containsDashDash(text))
        NewLine();
    FPrevJoins = single == '.' || single == ':';
    FPrevWordNotIn = isWordText(text) && !is(text, "IN");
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
    for (const QString& line : FSQL)
        length += (QtPrivate::isAscii(QStringView(line)) ? line.size() : 2 * line.size()) + 2;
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
    FPrevJoins = false;
    FPrevWordNotIn = false;

    Token window[3] = {NextToken(), NextToken(), NextToken()};
    while (!window[0].text.isEmpty()) {
        Token& cur = window[0];
        if (startsWith2(cur.text, '-', '-') || startsWith2(cur.text, '/', '*')) {
            // A comment starts in column 1.
            NewLine();
            FLine.clear();
        }
        const char c0 = cur.text.size() == 1 ? cur.text.constData()[0] : 0;
        const char c1 = window[1].text.size() == 1 ? window[1].text.constData()[0] : 0;
        int n = 1;
        if ((c0 == '+' || c0 == '-') && isWholeNumber(window[1].text))
            n = 2;
        else if (c0 == '(' && c1 == ')')
            n = 2;
        else if (c0 == '(' && isChar(window[2].text, ')'))
            n = 3;
        else if ((c0 == '<' && c1 == '>') || (c0 == '!' && c1 == '=') || (c0 == '<' && c1 == '=') ||
                 (c0 == '>' && c1 == '=') || (c0 == '|' && c1 == '|') || (c0 == '&' && c1 == '&'))
            n = 2;
        if (n > 1) {
            for (int i = 1; i < n; ++i)
                cur.text.append(window[i].text);
            cur.flags = FWords.find(cur.text) & kPlacing;
        }
        if (!isChar(cur.text, '\r') && !isChar(cur.text, '\n')) EmitToken(cur);
        for (int i = 0; i < n; ++i) {
            window[0] = std::move(window[1]);
            window[1] = std::move(window[2]);
            window[2] = NextToken();
        }
    }
    if (!FLine.empty()) NewLine();
    FText.clear();
    FStack.clear();
    FLineBlock = QString();
    FLineBlockUsed = 0;
}
