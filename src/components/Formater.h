#pragma once
// TFormater: re-lays SQL text with one clause per line, indented by a stack of
// clause and bracket levels, optionally changing the case of keywords. The text is
// scanned as CP932 bytes.
#include <QByteArray>
#include <QObject>
#include <QStringList>

#include "WordTable.h"

#include <string>
#include <vector>

enum TIndentChar { icSpace, icTab };
enum TKeywordCase { kcNone, kcLowerCase, kcUpperCase, kcInitCase };

class TFormater : public QObject {
    Q_OBJECT
public:
    explicit TFormater(QObject* Owner = nullptr);
    ~TFormater() override;

    // Published properties.
    int FieldIndentCount() const { return FFieldIndentCount; }
    void setFieldIndentCount(int Value); // clamped to 2..8, rounded down to even
    const QStringList& FormatedSQL() const { return FFormatedSQL; }
    const QStringList& Functions() const { return FFunctions; }
    void setFunctions(const QStringList& Value);
    TIndentChar IndentChar() const { return FIndentChar; }
    void setIndentChar(TIndentChar Value) { FIndentChar = Value; }
    int KakkoIndentCount() const { return FKakkoIndentCount; }
    void setKakkoIndentCount(int Value); // a value outside 0..8 is ignored
    TKeywordCase KeywordCase() const { return FKeywordCase; }
    void setKeywordCase(TKeywordCase Value) { FKeywordCase = Value; }
    const QStringList& ReserveWords() const { return FReserveWords; }
    void setReserveWords(const QStringList& Value);
    bool ReturnBeforeAnd() const { return FReturnBeforeAnd; }
    void setReturnBeforeAnd(bool Value) { FReturnBeforeAnd = Value; }
    bool ReturnBeforeComma() const { return FReturnBeforeComma; }
    void setReturnBeforeComma(bool Value) { FReturnBeforeComma = Value; }
    const QStringList& SQL() const { return FSQL; }
    void setSQL(const QStringList& Value) { FSQL = Value; }
    QString Version() const { return QStringLiteral("Formater v1.2.1"); }
    void setVersion(const QString&) {}

    // Formats SQL into FormatedSQL.
    void FormatSQL();

    // Nesting deeper than this keeps the indentation of the deepest level.
    static constexpr int MaxIndentLevels = 20;

private:
    // A token and its placing flags (the keyword table's, 0 for any other token).
    struct Token {
        QByteArray text;
        int flags = 0;
    };
    Token NextToken();
    void EmitToken(const Token& Token);
    void NewLine();
    void PushIndent(int Kind);
    void PopIndent(int Kind);
    // The token FText[Start, End), its case changed when it is a keyword; moves the
    // read position to End.
    Token takeCased(qsizetype Start, qsizetype End);
    // The placing keywords, the reserved words and the functions in one table, so that a
    // word is looked up once.
    void rebuildWords();
    int levelWidth(int Kind) const { return Kind == 1 ? FFieldIndentCount : FKakkoIndentCount; }
    // The finished line FLine as a string: an ASCII line is widened into the block of
    // characters that the run's lines share.
    QString takeLine();

    int FFieldIndentCount = 8;
    QStringList FFormatedSQL;
    QStringList FFunctions;
    TIndentChar FIndentChar = icSpace;
    int FKakkoIndentCount = 1;
    TKeywordCase FKeywordCase = kcNone;
    QStringList FReserveWords;
    bool FReturnBeforeAnd = true;
    bool FReturnBeforeComma = false;
    QStringList FSQL;
    zelvar::components::WordTable FFunctionSet;
    zelvar::components::WordTable FWords;

    // Working state of one run.
    QByteArray FText;
    qsizetype FPos = 0;
    std::vector<char> FStack; // every open level, 1 clause or 2 bracket
    std::string FLine;        // the line being built, CP932
    // The block the ASCII lines of the run are made in, one after another, each ended by
    // a zero; each line holds a reference to it, so it is freed with the last of them.
    QString FLineBlock;
    qsizetype FLineBlockUsed = 0;
    bool FLineHasToken = false;
    // What the placing rules ask of the previous token on the line: "." or ":" (no blank
    // after it), a word other than "IN" (no blank before a bracketed token after it).
    bool FPrevJoins = false;
    bool FPrevWordNotIn = false;
};
