#pragma once
// TSQLParser: cuts SQL text into tokens, one per call, classifies each token and
// reports tokens and statement ends through events. The text is scanned as CP932
// bytes; a double-byte character passes as two ordinary bytes.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include "WordTable.h"

#include <functional>
#include <stdexcept>

enum TTokenType {
    ttString,
    ttSymbol,
    ttComment,
    ttDelimiter,
    ttSpecialChar,
    ttStatementDelimiter,
    ttCommentedSymbol,
    ttCommentDelimiter,
    ttFunction,
    ttReserveWord
};

using THitToken =
    std::function<void(QObject* Sender, const QString& Token, TTokenType TokenType, int StartPosition)>;
using TEndOfStatement = std::function<void(QObject* Sender, const QString& SQLStatement)>;
using TChangeToken = std::function<void(QObject* Sender, const QString& Token, TTokenType TokenType)>;

// Raised by the parser for a missing text and refused property values.
class ESQLParserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TSQLParser : public QObject {
    Q_OBJECT
public:
    explicit TSQLParser(QObject* Owner = nullptr);
    ~TSQLParser() override;

    // Published properties.
    bool CountFromStatement() const { return FCountFromStatement; }
    void setCountFromStatement(bool Value) { FCountFromStatement = Value; }
    bool IsEOFStmtDelimiter() const { return FIsEOFStmtDelimiter; }
    void setIsEOFStmtDelimiter(bool Value) { FIsEOFStmtDelimiter = Value; }
    const QStringList& Functions() const { return FFunctions; }
    void setFunctions(const QStringList& Value);
    bool RemoveStrDelimiter() const { return FRemoveStrDelimiter; }
    void setRemoveStrDelimiter(bool Value) { FRemoveStrDelimiter = Value; }
    const QStringList& ReserveWords() const { return FReserveWords; }
    void setReserveWords(const QStringList& Value);
    QString SpecialCharacters() const { return QString::fromLatin1(FSpecialCharacters); }
    void setSpecialCharacters(const QString& Value);
    const QStringList& StatementDelimiters() const { return FStatementDelimiters; }
    void setStatementDelimiters(const QStringList& Value);
    QString StringDelimiters() const { return QString::fromLatin1(FStringDelimiters); }
    void setStringDelimiters(const QString& Value);
    QString TextToParse() const;
    void setTextToParse(const QString& Value);
    // The same with the text given as CP932 bytes.
    void setTextToParseBytes(const QByteArray& Value);
    QString Version() const { return QStringLiteral("SQLParser v1.0.4"); }
    void setVersion(const QString&) {}

    THitToken OnHitToken;
    TEndOfStatement OnStatementDelimiter;
    TChangeToken OnChangeToken;

    // Public read-only state.
    QString Token() const;
    // The current token as CP932 bytes.
    const QByteArray& TokenBytes() const;
    TTokenType TokenType() const { return FTokenType; }
    // The end of the text has been reached (named Eof: EOF is a C library macro).
    bool Eof() const { return FEOF; }
    int SymbolCount() const { return FSymbolCount; }

    void InitParse();
    void Reset() { InitParse(); }
    void First();
    void Next();

protected:
    virtual void DoStatementDelimiter();
    virtual void DoChangeToken();
    void DoHitToken(int StartPosition);

private:
    enum CharClass { ccOrdinary, ccCommentStart, ccCommentEnd, ccSpecial, ccSeparator };
    void readToken(qsizetype& Start);
    bool isSeparator(unsigned char C) const;
    void checkText() const;
    void checkCharacters(const QByteArray& Bytes, const QByteArray& Other, const char* Message) const;
    bool inTable(const zelvar::components::WordTable& Table) const;
    qsizetype tokenSize() const { return FTokenOwned ? FToken.size() : FTokenLen; }

    bool FCountFromStatement = true;
    bool FIsEOFStmtDelimiter = false;
    bool FRemoveStrDelimiter = false;
    QStringList FFunctions;
    QStringList FReserveWords;
    QStringList FStatementDelimiters;
    zelvar::components::WordTable FFunctionSet;
    zelvar::components::WordTable FReserveSet;
    zelvar::components::WordTable FStatementSet;
    QByteArray FSpecialCharacters;
    QByteArray FStringDelimiters;
    // per byte: whether it is a special character or a string delimiter (the tokenizer asks
    // for every byte it reads)
    bool FIsSpecial[256] = {};
    bool FIsStringDelimiter[256] = {};
    void markBytes(const QByteArray& Bytes, bool (&Table)[256]);

    bool FHasText = false;
    QByteArray FText;
    qsizetype FPos = 0;
    // The token is the text from FTokenStart, FTokenLen bytes long, unless it was
    // changed (delimiters removed) and is held in FToken.
    qsizetype FTokenStart = 0;
    qsizetype FTokenLen = 0;
    bool FTokenOwned = false;
    mutable QByteArray FToken;
    mutable bool FTokenBytesValid = false;
    mutable QString FTokenText;
    mutable bool FTokenTextValid = false;
    TTokenType FTokenType = ttString;
    bool FEOF = false;
    int FSymbolCount = 0;
    bool FInString = false;
    bool FStringClosed = false;
    char FDelimiter = 0; // remembered string delimiter, 0 = none
    bool FInComment = false;
    int FCommentKind = 0; // 1 "/*", 2 "//", 4 "--"
    qsizetype FStatementStart = 0;
};
