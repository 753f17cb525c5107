#include "SQLParser.h"

#include "SjisBytes.h"

namespace {

constexpr const char* kNoText = "You must set the TextToParse property first.";

bool isBlankOrControl(unsigned char c)
{
    return c <= ' ';
}

} // namespace

using zelvar::components::fromSjis;
using zelvar::components::toSjis;
using zelvar::components::upperSjis;

TSQLParser::TSQLParser(QObject* Owner) : QObject(Owner)
{
    FSpecialCharacters = ":=(.)";
    setStatementDelimiters({QStringLiteral(";")});
}

TSQLParser::~TSQLParser() = default;

void TSQLParser::rebuildWordSet(const QStringList& Words, QSet<QByteArray>& Set)
{
    Set.clear();
    for (const QString& w : Words)
        Set.insert(upperSjis(toSjis(w)));
}

void TSQLParser::setFunctions(const QStringList& Value)
{
    FFunctions = Value;
    rebuildWordSet(FFunctions, FFunctionSet);
}

void TSQLParser::setReserveWords(const QStringList& Value)
{
    FReserveWords = Value;
    rebuildWordSet(FReserveWords, FReserveSet);
}

void TSQLParser::setStatementDelimiters(const QStringList& Value)
{
    FStatementDelimiters = Value;
    rebuildWordSet(FStatementDelimiters, FStatementSet);
}

bool TSQLParser::isSeparator(unsigned char C) const
{
    return C == 9 || C == 10 || C == 13 || C == ' ' || C == ',' || C == ';';
}

void TSQLParser::setSpecialCharacters(const QString& Value)
{
    const QByteArray bytes = toSjis(Value);
    for (char c : bytes) {
        bool bad = isSeparator(static_cast<unsigned char>(c)) || FStringDelimiters.contains(c);
        for (const QString& d : FStatementDelimiters)
            bad = bad || toSjis(d).contains(c);
        if (bad) throw ESQLParserError("Illegal special character.");
    }
    FSpecialCharacters = bytes;
}

void TSQLParser::setStringDelimiters(const QString& Value)
{
    const QByteArray bytes = toSjis(Value);
    for (char c : bytes) {
        bool bad = isSeparator(static_cast<unsigned char>(c)) || FSpecialCharacters.contains(c);
        for (const QString& d : FStatementDelimiters)
            bad = bad || toSjis(d).contains(c);
        if (bad) throw ESQLParserError("Illegal String delimiter.");
    }
    FStringDelimiters = bytes;
}

QString TSQLParser::TextToParse() const
{
    return fromSjis(FText);
}

void TSQLParser::setTextToParse(const QString& Value)
{
    if (Value.isEmpty()) return;
    setTextToParseBytes(toSjis(Value));
}

void TSQLParser::setTextToParseBytes(const QByteArray& Value)
{
    if (Value.isEmpty()) return;
    FText = Value;
    FHasText = true;
    InitParse();
}

QString TSQLParser::Token() const
{
    if (!FTokenTextValid) {
        FTokenText = fromSjis(FToken);
        FTokenTextValid = true;
    }
    return FTokenText;
}

void TSQLParser::checkText() const
{
    if (!FHasText) throw ESQLParserError(kNoText);
}

void TSQLParser::InitParse()
{
    checkText();
    FPos = 0;
    FToken.clear();
    FTokenTextValid = false;
    FTokenType = ttString;
    FInString = false;
    FStringClosed = false;
    FDelimiter = 0;
    FInComment = false;
    FCommentKind = 0;
    FEOF = false;
    FSymbolCount = 0;
    FStatementStart = 0;
}

void TSQLParser::First()
{
    InitParse();
    Next();
}

bool TSQLParser::inSet(const QSet<QByteArray>& Set) const
{
    if (Set.isEmpty()) return false;
    FUpperBuffer = upperSjis(FToken);
    return Set.contains(FUpperBuffer);
}

void TSQLParser::Next()
{
    if (FEOF) return;
    checkText();
    FToken.clear();
    FTokenTextValid = false;
    const qsizetype size = FText.size();
    qsizetype start = FPos;
    if (FPos >= size) {
        FEOF = true;
    } else {
        const auto c = static_cast<unsigned char>(FText[FPos]);
        if (isSeparator(c) && !FInString && !FInComment) {
            ++FPos;
            FToken = FText.mid(start, 1);
            FTokenType = ttDelimiter;
        } else {
            readToken(start);
        }
    }

    if (inSet(FFunctionSet)) FTokenType = ttFunction;
    if (inSet(FReserveSet)) FTokenType = ttReserveWord;
    DoChangeToken();
    DoHitToken(int(start));

    if (FTokenType == ttString && FRemoveStrDelimiter && !FStringDelimiters.isEmpty()) {
        QByteArray stripped;
        stripped.reserve(FToken.size());
        for (char c : std::as_const(FToken)) {
            if (FStringDelimiters.contains(c))
                FDelimiter = c;
            else
                stripped.append(c);
        }
        FToken = stripped;
        FTokenTextValid = false;
    } else if (FTokenType == ttSymbol) {
        ++FSymbolCount;
    }

    if (!FInString && inSet(FStatementSet)) {
        if (FCountFromStatement) FSymbolCount = 0;
        DoStatementDelimiter();
        FTokenType = ttStatementDelimiter;
    }

    if (FEOF) {
        FDelimiter = 0;
        FInString = false;
        FStringClosed = false;
        if (FIsEOFStmtDelimiter) DoStatementDelimiter();
    }
}

// Reads one token that starts at the read position. Every byte added to the token
// lies right after the previous one, so the token is the text from Start to the end
// position; only a line break that ends an open string is consumed and not added.
void TSQLParser::readToken(qsizetype& Start)
{
    const char* text = FText.constData();
    const qsizetype size = FText.size();
    Start = FPos;
    qsizetype end = FPos;
    auto putBack = [&] {
        --FPos;
        FEOF = false; // the byte put back is still to be read
    };
    auto peek = [&](char c) { return FPos < size && text[FPos] == c; };
    auto addOrdinary = [&]() -> bool {
        end = FPos;
        if (FInComment)
            FTokenType = ttCommentedSymbol;
        else if (!FInString && !FStringClosed)
            FTokenType = ttSymbol;
        else
            FTokenType = ttString;
        if (FStringClosed) {
            FStringClosed = false;
            return true;
        }
        return false;
    };

    for (;;) {
        if (FPos >= size) break;
        FEOF = FPos == size - 1;
        const char ch = text[FPos++];
        const auto c = static_cast<unsigned char>(ch);
        if (isSeparator(c)) {
            if (!FInString && !FInComment) {
                putBack();
                break;
            }
            if (FInString) {
                if (c == 10 || c == 13) {
                    // A line break ends an open string; the text after it is plain SQL.
                    FInString = false;
                    FStringClosed = false;
                    FDelimiter = 0;
                    break;
                }
                end = FPos;
                FTokenType = ttString;
                continue;
            }
            if ((FCommentKind & 6) && (c == 10 || c == 13)) {
                putBack();
                FInComment = false;
                FCommentKind = 0;
                break;
            }
            end = FPos;
            FTokenType = ttCommentedSymbol;
            continue;
        }

        const bool last = FPos >= size;
        const bool hasToken = end > Start;
        // Comment start.
        if (!FInComment && !FInString && !last &&
            ((ch == '-' && text[FPos] == '-') || (ch == '/' && (text[FPos] == '*' || text[FPos] == '/')))) {
            if (hasToken) {
                putBack();
                FTokenType = ttSymbol;
                break;
            }
            FInComment = true;
            FCommentKind = ch == '-' ? 4 : (text[FPos] == '*' ? 1 : 2);
            ++FPos;
            end = FPos;
            FTokenType = ttComment;
            break;
        }
        // Comment end.
        if (ch == '*' && FInComment && (FCommentKind & 1) && !FInString && !last && text[FPos] == '/') {
            if (hasToken) {
                putBack();
                FTokenType = ttCommentedSymbol;
                break;
            }
            FInComment = false;
            FCommentKind = 0;
            ++FPos;
            end = FPos;
            FTokenType = ttComment;
            break;
        }
        // Special character.
        if (!FInString && !FInComment && FSpecialCharacters.contains(ch)) {
            if (hasToken) {
                putBack();
                FTokenType = ttSymbol;
                break;
            }
            end = FPos;
            FTokenType = ttSpecialChar;
            break;
        }
        // String delimiter.
        if (!FInComment && FStringDelimiters.contains(ch)) {
            if (FDelimiter == 0) FDelimiter = ch;
            if (ch == FDelimiter) {
                if (peek(ch)) {
                    // A doubled delimiter stands for itself.
                    ++FPos;
                    if (!FInString) FDelimiter = 0;
                } else if (!FInString) {
                    FInString = true;
                } else {
                    FInString = false;
                    FDelimiter = 0;
                    FStringClosed = true;
                }
            }
        }
        if (addOrdinary()) break;
    }
    FToken = FText.mid(Start, end - Start);
}

void TSQLParser::DoChangeToken()
{
    if (OnChangeToken) OnChangeToken(this, Token(), FTokenType);
}

void TSQLParser::DoHitToken(int StartPosition)
{
    if (OnHitToken) OnHitToken(this, Token(), FTokenType, StartPosition);
}

void TSQLParser::DoStatementDelimiter()
{
    if (!OnStatementDelimiter) return;
    qsizetype stop = FPos - FToken.size();
    if (stop < FStatementStart) stop = FStatementStart;
    const char* p = FText.constData() + FStatementStart;
    qsizetype n = stop - FStatementStart;
    while (n > 0 && isBlankOrControl(static_cast<unsigned char>(*p))) {
        ++p;
        --n;
    }
    while (n > 0 && isBlankOrControl(static_cast<unsigned char>(p[n - 1])))
        --n;
    FEOF = FPos >= FText.size();
    FStatementStart = FPos;
    if (FCountFromStatement) FSymbolCount = 0;
    OnStatementDelimiter(this, fromSjis(p, n));
}
