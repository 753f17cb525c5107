#pragma once
// The SQL colouring of TEditorEx: every character is given the style of its kind
// (half-width word, full-width text, number, string, symbol, reserved word, line or
// block comment), and the find hits the editor reports get the hit style on top, then
// the selection the editor reports the selection style.
#include <Qsci/qscilexercustom.h>

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

class TSqlFountain : public QsciLexerCustom {
    Q_OBJECT
public:
    // Style numbers; a reserved word keeps the number of the SQL colouring's keywords.
    enum Style {
        Ank = 0,     // half-width words, blanks and anything unclassed
        Bracket = 1, // block comments
        Comment = 2, // line comments
        Int = 4,
        Reserve = 5,
        Str = 7,
        Symbol = 10,
        DBCS = 12,
        Hit = 13,
        Selected = 14,
        StyleCount = 15
    };

    explicit TSqlFountain(QObject* parent = nullptr);

    const char* language() const override { return "SQL"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // Reserved words, compared without regard to case.
    void setReserveWords(const QStringList& words);
    // The text that starts a line comment (none when empty).
    void setCommenter(const QString& commenter) { FCommenter = commenter.toUtf8(); }
    // The find hits of a document line as [start, end) document positions.
    std::function<QList<QPair<int, int>>(int line)> HitRanges;
    // The range [start, end) in document positions that takes the selection style
    // (empty for none).
    std::function<QPair<int, int>()> SelectedRange;

    // The style of each byte of a line's UTF-8 text. State carries an open block
    // comment (1) or string (2) from the line before and is left as it ends the line.
    QByteArray styleLine(const QByteArray& text, int& state) const;

private:
    QSet<QByteArray> FWords;
    QByteArray FCommenter = "--";
};
