#pragma once
// TEditorEx: the text editor of every SQL, script, source and text window, on
// QScintilla. It adds marks for blanks, full-width blanks and TAB characters,
// highlighting of every occurrence of a find text (plain, whole word or regular
// expression), the matching bracket at the caret (full-width brackets included) and
// a jump to it, background colours for the current, marked and even lines, guide
// lines at fixed columns, a ruler, indent and unindent of a selection with TAB, box
// selection with Alt or Ctrl and the mouse, and keyboard macros.
//
// Marks and find hits are QScintilla indicators over the visible lines; the find
// hits' font style, the caret row's underline, the line-end and end-of-file marks are
// drawn by the editor's own colouring and paint layer. Positions
// in TSearchInfo and TParenInfo are CP932 byte positions as the find rules count them.
#include "EditorExProp.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <Qsci/qsciscintilla.h>

#include <functional>
#include <memory>

class QsciMacro;
class TSqlFountain;

// One find match: 1-based byte position and byte length in the logical line, and
// the text as written in the line.
struct TSearchInfo {
    int Position = 0;
    int Length = 0;
    QString Text;
};

// One bracket of the shown pair: the line, the 1-based byte index in the line's
// text and the bracket.
struct TParenInfo {
    int Row = -1;
    int Index = 0;
    QString Text;
};

// Argument of ReplaceMatches.
struct TReplaceInfo {
    int Row = 0;
    QString Replacement;
    QString ResultText;       // the line with every match replaced
    bool PastLineEnd = false; // the last match reached past the line's end
};

using TNotifyEvent = std::function<void(QObject* Sender)>;

class TEditorEx : public QsciScintilla {
    Q_OBJECT
public:
    // QScintilla indicators and markers used by the editor.
    enum Indicator {
        IndDBSpace = 8,
        IndSpace,
        IndTab,
        IndFindMark,
        IndHit,
        IndHitText,
        IndParen,
        IndUrl,      // a URL's background
        IndUrlText,  // and its text colour
        IndMail,     // a mail address's background
        IndMailText, // and its text colour
    };
    enum { RowMarkCount = 16, FirstBackgroundMarker = 16 };

    explicit TEditorEx(QWidget* Parent = nullptr);
    ~TEditorEx() override;

    // The base editor settings (caret, left bar, ruler, colours, wrap, font, words).
    const TEditorSettings& Settings() const { return FSettings; }
    void setSettings(const TEditorSettings& Value);

    const TEditorExMarks& ExMarks() const { return FExMarks; }
    void setExMarks(const TEditorExMarks& Value) { FExMarks.Assign(Value); }
    QString FindString() const { return FFindString; }
    void setFindString(const QString& Value);
    TExSearchOptions ExSearchOptions() const { return FExSearchOptions; }
    void setExSearchOptions(TExSearchOptions Value);
    const TVerticalLines& VerticalLines() const { return FVerticalLines; }
    void setVerticalLines(const TVerticalLines& Value) { FVerticalLines.Assign(Value); }
    TNotifyEvent OnChangeOverwrite;

    // Character class of the byte at the 1-based Index of CP932 text: "0" separator
    // or symbol, "1" single-byte word character, "2" half-width katakana, "3"
    // full-width alphanumeric, "4" full-width katakana, "5" hiragana, "6" kanji.
    static char CharClassAt(const QByteArray& Text, int Index);

    // Bytes of the line's text before the character shown at the display column
    // (TABs expanded), at most the text's length; -1 for a bad line or column.
    int ColumnToCharIndex(int Row, int Column) const;
    // First and last screen row of the logical line that holds the screen row.
    int FirstRowOfLine(int Row) const;
    int LastRowOfLine(int Row) const;
    // Replaces every current match in the line; returns the number of matches.
    int ReplaceMatches(TReplaceInfo& Info);
    // Draws (installs) every guide line and returns their number.
    int DrawVerticalLines();

    // The matches of FindString in a line (filled into Matches()).
    int FindMatches(int Line);
    const QList<TSearchInfo>& Matches() const { return FMatches; }
    // Looks for the partner of the bracket at the 1-based byte index of the line.
    bool FindBracketPair(int Line, int Index);
    bool ParenFound() const { return FParenFound; }
    const TParenInfo& ParenFrom() const { return FParen[0]; }
    const TParenInfo& ParenTo() const { return FParen[1]; }
    void JumpToBracket();
    void IndentSelection();
    void UnindentSelection();
    QString LogicalLineText(int Line) const;
    bool IsWholeWord(const QByteArray& Text, int Position, int Length) const;

    // The pack's row marks: numbered marks 0..9 and image marks 10..15.
    void PutRowMark(int Line, int Mark);
    void DeleteRowMark(int Line, int Mark);
    unsigned RowMarks(int Line) const;

    // Keyboard macros.
    void StartMacro();
    void StopMacro();
    void PlayMacro();
    bool MacroRecording() const { return FRecording; }
    QString MacroText() const;
    bool SetMacroText(const QString& Text);

    // Recomputes marks, hits and line backgrounds of the visible lines.
    void UpdateMarks();
    // The ruler above the text (shown by Ruler.Visible).
    QWidget* RulerWidget() const { return FRuler; }
    // Indicator ranges [start, end) in document positions, for checks.
    QList<QPair<int, int>> IndicatorRanges(int Indicator) const;

    QStringList DroppedFiles;

    // Whether the latest change of the text was made by an undo or a redo (and not by
    // typing, a command or a program's write).
    bool ChangedByUndoRedo() const { return FUndoRedoChange; }

    // --- editing commands (EditorExCommands.cpp) ---------------------------------------
    // Puts "--" before each line of the selection (or the caret's line) that does not
    // already begin with it after its half- and full-width blanks; the result is selected.
    void CommentOutLines();
    // Deletes every "--" of each line of the selection (or the caret's line).
    void UncommentLines();
    // Replaces the selection by Text and selects the inserted text.
    void ReplaceSelectionAndSelect(const QString& Text);
    // The line break the pane writes.
    QString LineBreak() const;
    // Searches Text from the selection (forward from its end, else backward from its
    // start) and selects the hit. Options: 1 forward, 2 match case, 4 whole words, 8 no
    // difference between full- and half-width, 384 line breaks and blanks ignored.
    bool SearchText(const QString& Text, unsigned Options);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    virtual TEditorExMarks CreateExMarks() const { return {}; }

private:
    struct LineMap;
    LineMap mapLine(int Line) const;
    void applySettings();
    void applyMarkStyles();
    void marksChanged();
    void updateMatcher();
    void caretMoved();
    // Styles the selection anew (the old range back, the new one in the selection style).
    void restyleSelection();
    QPair<int, int> styledSelection() const;
    void showParenPair();
    void updateLineBackground(int Line, int CaretLine);
    void layoutRuler();
    void applyWrapWidth();
    void paintMarks();
    QList<QPair<int, int>> hitRanges(int Line);
    long sci(unsigned int msg, unsigned long w = 0, long l = 0) const;

    TEditorSettings FSettings;
    TEditorExMarks FExMarks;
    QString FFindString;
    TExSearchOptions FExSearchOptions = 0;
    TVerticalLines FVerticalLines;
    QRegularExpression FMatcher;
    QList<TSearchInfo> FMatches;
    bool FParenFound = false;
    TParenInfo FParen[2];
    int FParenPos[2] = {-1, -1};
    int FLastCaretLine = -1;
    bool FBoxSelecting = false;
    bool FSavedFreeCaret = false;
    bool FUpdating = false;
    bool FDirty = true;
    bool FUndoRedoChange = false;
    int FMarkedFirst = -1;
    int FMarkedLast = -1;
    // The range last styled as the selection.
    QPair<int, int> FStyledSelection;
    bool FRecording = false;
    std::unique_ptr<QsciMacro> FMacro;
    TSqlFountain* FLexer = nullptr;
    QWidget* FRuler = nullptr;
};

namespace zelvar::components {

// Applies the base editor settings to a QScintilla editor.
void applyBaseSettings(QsciScintilla& editor, const TEditorSettings& settings);

} // namespace zelvar::components
