/*
 * Splits SQL text into typed tokens, one per call of Next, working on the bytes that toSjis gives.
 * Setting a text only resets the scan; First resets it and reads the first token, and Next reads
 * the following ones until FEOF is set. Next classifies a token through readToken and the word
 * tables, reports it to the change and hit handlers, and then looks for a statement delimiter. The
 * comment state outlives a token, since a comment is handed out in pieces. Tokens are held as
 * positions in FText and copied or decoded on request.
 */
#include "SQLParser.h"

#include "SjisBytes.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr const char* kNoText = "You must set the TextToParse property first.";

// The parameter is unsigned so that bytes from 0x80 up, which a signed char would make negative,
// do not count as blanks.
bool isBlankOrControl(unsigned char c)
{
    return c <= ' ';
}

} // namespace

using zelvar::components::fromSjis;
using zelvar::components::toSjis;

TSQLParser::TSQLParser(QObject* Owner) : QObject(Owner)
{
    FSpecialCharacters = ":=(.)";
    // readToken consults only the table, so it has to be rebuilt whenever the character list
    // changes.
    markBytes(FSpecialCharacters, FIsSpecial);
    setStatementDelimiters({QStringLiteral(";")});
}

void TSQLParser::markBytes(const QByteArray& Bytes, bool (&Table)[256])
{
    std::fill(std::begin(Table), std::end(Table), false);
    // The cast keeps the index in 0 to 255; as a signed char, byte 0x83 would index -125.
    for (char c : Bytes)
        Table[static_cast<unsigned char>(c)] = true;
}

TSQLParser::~TSQLParser() = default;

void TSQLParser::setFunctions(const QStringList& Value)
{
    FFunctions = Value;
    FFunctionSet.clear();
    FFunctionSet.insertAll(FFunctions);
}

void TSQLParser::setReserveWords(const QStringList& Value)
{
    FReserveWords = Value;
    FReserveSet.clear();
    FReserveSet.insertAll(FReserveWords);
}

void TSQLParser::setStatementDelimiters(const QStringList& Value)
{
    FStatementDelimiters = Value;
    FStatementSet.clear();
    FStatementSet.insertAll(FStatementDelimiters);
}

bool TSQLParser::isSeparator(unsigned char C) const
{
    // All six values lie below 0x40, where the trail bytes of Shift-JIS begin, so a separator is
    // never the second half of a full-width character.
    return C == 9 || C == 10 || C == 13 || C == ' ' || C == ',' || C == ';';
}

// A character of a new special-character or string-delimiter set must not be a
// separator, occur in the other set, or occur in a statement delimiter.
void TSQLParser::checkCharacters(const QByteArray& Bytes, const QByteArray& Other, const char* Message) const
{
    for (char c : Bytes) {
        bool bad = isSeparator(static_cast<unsigned char>(c)) || Other.contains(c);
        for (const QString& d : FStatementDelimiters)
            bad = bad || toSjis(d).contains(c);
        // Thrown before the caller stores anything, so the old set stays in force. With a
        // statement delimiter GO, for example, neither G nor O is accepted.
        if (bad) throw ESQLParserError(Message);
    }
}

void TSQLParser::setSpecialCharacters(const QString& Value)
{
    const QByteArray bytes = toSjis(Value);
    checkCharacters(bytes, FStringDelimiters, "Illegal special character.");
    FSpecialCharacters = bytes;
    markBytes(FSpecialCharacters, FIsSpecial);
}

void TSQLParser::setStringDelimiters(const QString& Value)
{
    const QByteArray bytes = toSjis(Value);
    checkCharacters(bytes, FSpecialCharacters, "Illegal String delimiter.");
    FStringDelimiters = bytes;
    markBytes(FStringDelimiters, FIsStringDelimiter);
}

QString TSQLParser::TextToParse() const
{
    return fromSjis(FText);
}

void TSQLParser::setTextToParse(const QString& Value)
{
    // An empty text is ignored: the previous text and the read position stay as they are.
    if (Value.isEmpty()) return;
    setTextToParseBytes(toSjis(Value));
}

void TSQLParser::setTextToParseBytes(const QByteArray& Value)
{
    if (Value.isEmpty()) return;
    FText = Value;
    // Has to be set before InitParse, which throws while no text is present.
    FHasText = true;
    InitParse();
}

const QByteArray& TSQLParser::TokenBytes() const
{
    // The bytes are copied out of FText on the first request only. An owned token already sits in
    // FToken and must not be overwritten from the text.
    if (!FTokenOwned && !FTokenBytesValid) {
        FToken = FText.mid(FTokenStart, FTokenLen);
        FTokenBytesValid = true;
    }
    return FToken;
}

QString TSQLParser::Token() const
{
    if (!FTokenTextValid) {
        FTokenText = fromSjis(TokenBytes());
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
    FTokenStart = 0;
    FTokenLen = 0;
    FTokenOwned = false;
    FTokenBytesValid = false;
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

bool TSQLParser::inTable(const zelvar::components::WordTable& Table) const
{
    if (Table.isEmpty()) return false;
    // An owned token differs from its stretch of FText, so the stored copy is looked up; otherwise
    // the text is compared in place without a copy.
    if (FTokenOwned) return Table.contains(FToken);
    return Table.contains(FText.constData() + FTokenStart, FTokenLen);
}

void TSQLParser::Next()
{
    if (FEOF) return;
    checkText();
    FTokenOwned = false;
    FTokenBytesValid = false;
    FTokenTextValid = false;
    const qsizetype size = FText.size();
    qsizetype start = FPos;
    FTokenStart = start;
    FTokenLen = 0;
    if (FPos >= size) {
        FEOF = true;
    } else {
        const auto c = static_cast<unsigned char>(FText[FPos]);
        if (isSeparator(c) && !FInString && !FInComment) {
            ++FPos;
            FTokenLen = 1;
            FTokenType = ttDelimiter;
        } else {
            readToken(start);
        }
    }

    if (inTable(FFunctionSet)) FTokenType = ttFunction;
    // Checked after the functions, so a word in both lists counts as a reserve word.
    if (inTable(FReserveSet)) FTokenType = ttReserveWord;
    DoChangeToken();
    // Both handlers run before the steps below: they see a string with its delimiters, and a
    // statement delimiter under the type it had until then.
    DoHitToken(int(start));

    if (FTokenType == ttString && FRemoveStrDelimiter && !FStringDelimiters.isEmpty()) {
        const QByteArray token = TokenBytes();
        QByteArray stripped;
        stripped.reserve(token.size());
        for (char c : token) {
            if (FIsStringDelimiter[static_cast<unsigned char>(c)])
                FDelimiter = c;
            else
                stripped.append(c);
        }
        FToken = stripped;
        FTokenOwned = true;
        // A handler may already have had the token decoded with its delimiters, so that cached
        // text has to go.
        FTokenTextValid = false;
    } else if (FTokenType == ttSymbol) {
        ++FSymbolCount;
    }

    if (!FInString && inTable(FStatementSet)) {
        // DoStatementDelimiter resets the count as well, but returns early when no handler is set.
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
        // The loop sets FEOF as soon as it takes the last byte, so returning that byte has to
        // clear it, or Next would stop one token early.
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
        // Set just above when a closing delimiter was read: that byte still joins the string, and
        // then the token ends.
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
                // Left for the following Next, which hands a separator out as a token of its own.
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

        // Two-byte marks need a byte to follow, so a lone - or / at the very end is an ordinary
        // character.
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
        if (!FInString && !FInComment && FIsSpecial[c]) {
            // The same two steps split a=1 into the symbol a, the special character = and the
            // symbol 1.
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
        if (!FInComment && FIsStringDelimiter[c]) {
            // The first delimiter decides which one closes the string; a different one inside it
            // is plain text. An opening delimiter does not end a pending token, so N'abc' comes
            // out whole as one ttString.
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
    FTokenStart = Start;
    FTokenLen = end - Start;
}

void TSQLParser::DoChangeToken()
{
    // The token is decoded only when a handler is attached.
    if (OnChangeToken) OnChangeToken(this, Token(), FTokenType);
}

void TSQLParser::DoHitToken(int StartPosition)
{
    // StartPosition counts bytes, not characters: a full-width character before the token adds
    // two.
    if (OnHitToken) OnHitToken(this, Token(), FTokenType, StartPosition);
}

void TSQLParser::DoStatementDelimiter()
{
    if (!OnStatementDelimiter) return;
    qsizetype stop = FPos - tokenSize();
    // The token may reach back before the statement start, as when the end of the text is reported
    // right after a final delimiter: position 2 less a token of 1 gives 1, but the statement
    // starts at 2. The clamp makes the length 0, not negative.
    if (stop < FStatementStart) stop = FStatementStart;
    const char* p = FText.constData() + FStatementStart;
    qsizetype n = stop - FStatementStart;
    while (n > 0 && isBlankOrControl(static_cast<unsigned char>(*p))) {
        ++p;
        --n;
    }
    while (n > 0 && isBlankOrControl(static_cast<unsigned char>(p[n - 1])))
        --n;
    // Next takes a single separator without updating FEOF, so a delimiter that is the last byte is
    // recognised as the end here, before the handler runs.
    FEOF = FPos >= FText.size();
    FStatementStart = FPos;
    if (FCountFromStatement) FSymbolCount = 0;
    OnStatementDelimiter(this, fromSjis(p, n));
}
