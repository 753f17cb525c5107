#pragma once
// The SQL colouring of TEditorEx: every character is given the style of its kind
// (half-width word, full-width text, number, string, symbol, reserved word, line or
// block comment), and the find hits the editor reports get the hit style on top, then
// the selection the editor reports the selection style.
//
// Rows are wrapped in the editor's word mode, which breaks a row only where the style
// changes or after a blank. Each style has a twin that looks exactly the same (every
// setting given to one is given to the other); alternating them makes a break place
// between two characters of Japanese text, and giving a character the style of the one
// before it takes the break place away: before closing punctuation and after an opening
// bracket (the Japanese line-breaking rule), and inside half-width words.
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
        StyleCount = 15,
        // Added to a style for its twin of the same looks.
        Twin = 16
    };

    explicit TSqlFountain(QObject* parent = nullptr);

    const char* language() const override { return "SQL"; }
    QString description(int style) const override;
    void styleText(int start, int end) override;

    // Every setting of a style is given to its twin as well.
    void setColor(const QColor& c, int style = -1) override;
    void setEolFill(bool eolFill, int style = -1) override;
    void setFont(const QFont& f, int style = -1) override;
    void setPaper(const QColor& c, int style = -1) override;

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
    // The styles of a line's UTF-8 text (those of styleLine with the find hits and the
    // selection) given the twins that leave a break place exactly where the wrap may
    // break the row.
    QByteArray placeBreaks(const QByteArray& text, QByteArray styles) const;

private:
    // The first style that looks the same as each style (colours, font, line-end fill).
    void updateLooks() const;
    mutable int FLookOf[StyleCount] = {};
    mutable bool FLooksKnown = false;
    QSet<QByteArray> FWords;
    QByteArray FCommenter = "--";
};
