#include "Formater.h"

#include "SjisBytes.h"
#include "core/StrUtils.h"

#include <algorithm>

using zelvar::components::fromSjis;
using zelvar::components::isSjisLeadByte;
using zelvar::components::lowerSjis;
using zelvar::components::toSjis;
using zelvar::components::upperSjis;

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

// The word test on a whole text, compared as a string the way the placing rules do.
bool isWordText(const QByteArray& s)
{
    if (s.isEmpty()) return false;
    if ((s >= QByteArray("A") && s <= QByteArray("z")) || (s >= QByteArray("0") && s <= QByteArray("9")))
        return true;
    const auto first = static_cast<unsigned char>(s[0]);
    if (first >= 0x40 && first <= 0xFC) return true;
    return s == "_" || s == "\"" || s == "$" || s == "#";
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

QByteArray TFormater::applyCase(const QByteArray& Token) const
{
    if (FKeywordCase == kcNone || (!FReserveSet.contains(Token) && !FFunctionSet.contains(Token)))
        return Token;
    switch (FKeywordCase) {
    case kcLowerCase:
        return lowerSjis(Token);
    case kcUpperCase:
        return upperSjis(Token);
    case kcInitCase:
        return toSjis(ToProperCase(fromSjis(Token)));
    default:
        return Token;
    }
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
    if (!isWordByte(static_cast<unsigned char>(c))) return applyCase(take(start + charLength(start)));
    qsizetype j = start;
    while (j < size && isWordByte(static_cast<unsigned char>(t[j])))
        j += charLength(j);
    return applyCase(take(j));
}

void TFormater::NewLine()
{
    if (FLineHasToken) {
        if (FLine.endsWith(' ')) FLine.chop(1);
        FFormatedSQL.append(fromSjis(FLine));
    }
    FPrevToken.clear();
    FLine.clear();
    const size_t levels = std::min(FStack.size(), size_t(MaxIndentLevels));
    const char fill = FIndentChar == icTab ? '\t' : ' ';
    for (size_t i = 0; i < levels; ++i)
        FLine.append(levelWidth(FStack[i]), fill);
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

    if ((flags & kNewLineBefore) || (FReturnBeforeAnd && andOr) || Token == "(" || Token == ")" ||
        (FReturnBeforeComma && Token == ","))
        NewLine();
    if (flags & kPopClause)
        PopIndent(1);
    else if (Token == ")")
        PopIndent(2);

    const bool noBlank =
        !FLineHasToken || Token == "/" || Token == ";" || Token == "," || Token == "." || FPrevToken == "." ||
        FPrevToken == ":" ||
        (Token.size() > 1 && Token.startsWith('(') && isWordText(FPrevToken) && FPrevToken != "IN");
    if (!noBlank) FLine.append(' ');
    FLine.append(Token);
    FLineHasToken = true;

    if (flags & kPushClause)
        PushIndent(1);
    else if (Token == "(")
        PushIndent(2);

    if ((flags & kNewLineAfter) || (!FReturnBeforeAnd && andOr) || Token == "(" ||
        (!FReturnBeforeComma && Token == ",") || Token.endsWith("*/") || Token.contains("--"))
        NewLine();
    FPrevToken = Token;
}

void TFormater::FormatSQL()
{
    FFormatedSQL.clear();
    if (FSQL.isEmpty()) return;
    QString joined;
    qsizetype length = 0;
    for (const QString& line : FSQL)
        length += line.size() + 2;
    joined.reserve(length);
    for (const QString& line : FSQL) {
        joined += line;
        joined += QLatin1String("\r\n");
    }
    joined.replace(QLatin1Char('\t'), QLatin1Char(' '));
    FText = toSjis(joined);
    FPos = 0;
    // Formatting mostly adds line breaks; room for twice the lines saves regrowing the list.
    FFormatedSQL.reserve(FSQL.size() * 2);
    FStack.clear();
    FLine.clear();
    FLineHasToken = false;
    FPrevToken.clear();

    QByteArray window[3] = {NextToken(), NextToken(), NextToken()};
    while (!window[0].isEmpty()) {
        QByteArray& cur = window[0];
        if (cur.startsWith("--") || cur.startsWith("/*")) {
            // A comment starts in column 1.
            NewLine();
            FLine.clear();
        }
        int n = 1;
        if ((cur == "+" || cur == "-") && isWholeNumber(window[1]))
            n = 2;
        else if (cur == "(" && window[1] == ")")
            n = 2;
        else if (cur == "(" && window[2] == ")")
            n = 3;
        else if ((cur == "<" && window[1] == ">") || (cur == "!" && window[1] == "=") ||
                 (cur == "<" && window[1] == "=") || (cur == ">" && window[1] == "=") ||
                 (cur == "|" && window[1] == "|") || (cur == "&" && window[1] == "&"))
            n = 2;
        for (int i = 1; i < n; ++i)
            cur.append(window[i]);
        if (cur != "\r" && cur != "\n") EmitToken(cur);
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
