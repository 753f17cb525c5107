#include "components/EditorEx.h"
#include "components/SjisBytes.h"

#include <QApplication>
#include <QKeyEvent>
#include <Qsci/qscilexersql.h>

#include <gtest/gtest.h>

namespace {

using Ranges = QList<QPair<int, int>>;

// An editor shown on the offscreen platform, big enough for the test texts.
struct Shown {
    TEditorEx editor;
    Shown()
    {
        editor.resize(800, 600);
        editor.show();
        QApplication::processEvents();
    }
    void setText(const QString& t)
    {
        editor.setText(t);
        editor.UpdateMarks();
    }
    // Caret moves reach the editor with its next update.
    void moveTo(int line, int index)
    {
        editor.setCursorPosition(line, index);
        QApplication::processEvents();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(&editor, &press);
    }
};

TEditorExMarks marksWith(std::initializer_list<TEditorExMarks::Kind> visible)
{
    TEditorExMarks m;
    for (auto k : visible)
        m.setMark(k, Qt::gray, true);
    return m;
}

} // namespace

TEST(EditorExTest, BlankAndTabMarks)
{
    Shown s;
    // "　" takes three bytes in the editor's UTF-8 document.
    s.setText(QString::fromUtf8("a b\tc　d"));
    s.editor.setExMarks(
        marksWith({TEditorExMarks::SpaceMark, TEditorExMarks::TabMark, TEditorExMarks::DBSpaceMark}));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndSpace), (Ranges{{1, 2}}));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndTab), (Ranges{{3, 4}}));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndDBSpace), (Ranges{{5, 8}}));

    // Hidden marks draw nothing; no visible mark at all turns every mark off.
    s.editor.setExMarks(marksWith({TEditorExMarks::TabMark}));
    EXPECT_TRUE(s.editor.IndicatorRanges(TEditorEx::IndSpace).isEmpty());
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndTab), (Ranges{{3, 4}}));
    s.editor.setExMarks(TEditorExMarks{});
    EXPECT_TRUE(s.editor.IndicatorRanges(TEditorEx::IndTab).isEmpty());
}

TEST(EditorExTest, FindHits)
{
    Shown s;
    s.setText("xABCx abc\nabc");
    s.editor.setExMarks(marksWith({TEditorExMarks::FindMark}));
    s.editor.setFindString("abc");
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndFindMark), (Ranges{{1, 4}, {6, 9}, {10, 13}}));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndHit), s.editor.IndicatorRanges(TEditorEx::IndFindMark));
    ASSERT_EQ(s.editor.FindMatches(0), 2);
    EXPECT_EQ(s.editor.Matches()[0].Position, 2);
    EXPECT_EQ(s.editor.Matches()[0].Text, "ABC");
    s.editor.setExSearchOptions(soMatchCase);
    EXPECT_EQ(s.editor.FindMatches(0), 1);
    s.editor.setExSearchOptions(soWholeWord);
    ASSERT_EQ(s.editor.FindMatches(0), 1);
    EXPECT_EQ(s.editor.Matches()[0].Position, 7);
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndFindMark), (Ranges{{6, 9}, {10, 13}}));

    // Regular expressions; "$" can match before the line break of a middle line.
    s.editor.setExSearchOptions(soRegexp);
    s.editor.setFindString("b.$");
    EXPECT_EQ(s.editor.FindMatches(0), 1);
    EXPECT_EQ(s.editor.FindMatches(1), 1);
    s.editor.setFindString("x*");
    EXPECT_EQ(s.editor.FindMatches(0), 2); // empty matches are skipped

    // Fuzzy matching folds katakana onto hiragana and full-width letters onto ASCII.
    s.setText(QString::fromUtf8("カナａｂ かな"));
    s.editor.setFindString(QString::fromUtf8("かなab"));
    s.editor.setExSearchOptions(soRegexp | soFuzzy);
    ASSERT_EQ(s.editor.FindMatches(0), 1);
    EXPECT_EQ(s.editor.Matches()[0].Text, QString::fromUtf8("カナａｂ"));
    s.editor.setFindString(QString::fromUtf8("かな"));
    EXPECT_EQ(s.editor.FindMatches(0), 2);
    s.editor.setExSearchOptions(soRegexp);
    EXPECT_EQ(s.editor.FindMatches(0), 1);

    // Positions count CP932 bytes; whole words use the character classes.
    s.setText(QString::fromUtf8("表ａｂｃ abc ａｂｃ"));
    s.editor.setExSearchOptions(soWholeWord);
    s.editor.setFindString(QString::fromUtf8("ａｂｃ"));
    ASSERT_EQ(s.editor.FindMatches(0), 2);
    EXPECT_EQ(s.editor.Matches()[0].Position, 3);
    EXPECT_EQ(s.editor.Matches()[1].Position, 14);
    EXPECT_EQ(s.editor.Matches()[1].Length, 6);
}

TEST(EditorExTest, SearchOptionsAreNormalized)
{
    TEditorEx e;
    e.setExSearchOptions(soRegexp | soWholeWord);
    EXPECT_EQ(e.ExSearchOptions(), soRegexp);
    e.setExSearchOptions(soFuzzy);
    EXPECT_EQ(e.ExSearchOptions(), 0);
    e.setExSearchOptions(soRegexp | soFuzzy | soMatchCase);
    EXPECT_EQ(e.ExSearchOptions(), soRegexp | soFuzzy | soMatchCase);
    TEditorExProp p;
    p.setExSearchOptions(soWholeWord | soFuzzy);
    EXPECT_EQ(p.ExSearchOptions(), soWholeWord);
}

TEST(EditorExTest, BracketPairsAndJump)
{
    Shown s;
    s.editor.setExMarks(marksWith({TEditorExMarks::ParenMark}));
    s.setText(QString::fromUtf8("x（a\n(b)\n[c]\nd）y"));
    s.moveTo(0, 1);
    ASSERT_TRUE(s.editor.ParenFound());
    EXPECT_EQ(s.editor.ParenTo().Row, 3);
    EXPECT_EQ(s.editor.ParenTo().Index, 2); // after "d"
    EXPECT_EQ(s.editor.ParenTo().Text, QString::fromUtf8("）"));
    const int close = int(s.editor.positionFromLineIndex(3, 1));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndParen), (Ranges{{1, 4}, {close, close + 3}}));

    // A lone bracket shows nothing.
    s.setText("(abc");
    s.moveTo(0, 0);
    EXPECT_FALSE(s.editor.ParenFound());
    EXPECT_TRUE(s.editor.IndicatorRanges(TEditorEx::IndParen).isEmpty());

    // Ctrl+] on a closing bracket moves the caret to just before its opening one.
    s.setText("f(a, (b))");
    s.editor.setCursorPosition(0, 8);
    s.key(Qt::Key_BracketRight, Qt::ControlModifier);
    int line, index;
    s.editor.getCursorPosition(&line, &index);
    EXPECT_EQ(index, 1);
    // From the character left of the caret when none is right of it.
    s.editor.setCursorPosition(0, 9);
    s.key(Qt::Key_Escape);
    s.editor.getCursorPosition(&line, &index);
    EXPECT_EQ(index, 1);
}

TEST(EditorExTest, LineBackgrounds)
{
    Shown s;
    s.setText("1\n2\n3\n4\n5\n6");
    s.editor.setCursorPosition(5, 0);
    TEditorExMarks m;
    m.setMark(TEditorExMarks::EvenLine, Qt::cyan, true);
    m.setMark(TEditorExMarks::DigitLine, Qt::yellow, true);
    s.editor.setExMarks(m);
    const unsigned even = 1u << (TEditorEx::FirstBackgroundMarker + 8);
    const unsigned digit = 1u << TEditorEx::FirstBackgroundMarker;
    auto bg = [&](int line) { return unsigned(s.editor.markersAtLine(line)) & ~0xFFFFu; };
    // The rows shown as 2, 4, 6 are striped.
    EXPECT_EQ(bg(0), 0u);
    EXPECT_EQ(bg(1), even);
    EXPECT_EQ(bg(3), even);
    EXPECT_EQ(bg(5), even);
    // A numbered row mark wins over the stripe.
    s.editor.PutRowMark(3, 2);
    EXPECT_EQ(bg(3), digit);
    // Counted from 0 when the left bar starts at 0.
    TEditorSettings st = s.editor.Settings();
    st.Leftbar.ZeroBase = true;
    s.editor.setSettings(st);
    EXPECT_EQ(bg(0), even);
    EXPECT_EQ(bg(1), 0u);
    // The caret line takes the current-line colour instead.
    m.setMark(TEditorExMarks::CurrentLine, Qt::green, true);
    s.editor.setExMarks(m);
    s.moveTo(2, 0);
    EXPECT_EQ(bg(2), 0u);
    EXPECT_EQ(bg(4), even);
}

TEST(EditorExTest, GuideLinesAndRuler)
{
    Shown s;
    TVerticalLines lines;
    TVerticalLine& l = lines.Add();
    l.setPosition(80);
    l.setPosition(-1);
    EXPECT_EQ(l.Position, 80);
    s.editor.setVerticalLines(lines);
    EXPECT_EQ(s.editor.DrawVerticalLines(), 1);
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_GETEDGEMODE), 3);
    EXPECT_TRUE(s.editor.RulerWidget()->isVisible());
    EXPECT_GT(s.editor.RulerWidget()->height(), 0);
    TEditorSettings st = s.editor.Settings();
    st.Ruler.Visible = false;
    s.editor.setSettings(st);
    EXPECT_FALSE(s.editor.RulerWidget()->isVisible());
}

TEST(EditorExTest, CharClassesAndColumns)
{
    struct Case {
        const char* text;
        int index;
        char cls;
    };
    const std::vector<Case> cases = {
        {"a", 1, '1'},  {"-", 1, '1'},  {" ", 1, '0'},  {"(", 1, '0'},  {"a", 0, '0'},
        {"a", 2, '0'},  {"ｱ", 1, '2'},  {"｡", 1, '0'},  {"Ａ", 1, '3'}, {"Ａ", 2, '3'},
        {"ア", 1, '4'}, {"あ", 1, '5'}, {"漢", 1, '6'}, {"、", 1, '0'}, {"　", 2, '0'},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TEditorEx::CharClassAt(zelvar::components::toSjis(QString::fromUtf8(c.text)), c.index),
                  c.cls)
            << c.text << " " << c.index;

    TEditorEx e;
    e.setText(QString::fromUtf8("\tab漢x"));
    TEditorSettings st = e.Settings();
    st.Caret.TabSpaceCount = 4;
    e.setSettings(st);
    EXPECT_EQ(e.ColumnToCharIndex(0, 0), 0);
    EXPECT_EQ(e.ColumnToCharIndex(0, 3), 0); // inside the TAB's fill
    EXPECT_EQ(e.ColumnToCharIndex(0, 4), 1);
    EXPECT_EQ(e.ColumnToCharIndex(0, 7), 3); // second half of the double-byte character
    EXPECT_EQ(e.ColumnToCharIndex(0, 8), 5);
    EXPECT_EQ(e.ColumnToCharIndex(0, 50), 6);
    EXPECT_EQ(e.ColumnToCharIndex(1, 0), -1);
    EXPECT_EQ(e.ColumnToCharIndex(0, -1), -1);
}

TEST(EditorExTest, IndentKeysAndOverwrite)
{
    Shown s;
    s.setText("a\nb\nc");
    s.editor.setSelection(0, 0, 1, 1);
    s.key(Qt::Key_Tab);
    EXPECT_EQ(s.editor.text(), "\ta\n\tb\nc");
    s.key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(s.editor.text(), "a\nb\nc");
    TEditorSettings st = s.editor.Settings();
    st.Caret.SoftTab = true;
    st.Caret.TabSpaceCount = 2;
    s.editor.setSettings(st);
    s.editor.setSelection(1, 0, 2, 1);
    s.key(Qt::Key_Tab);
    EXPECT_EQ(s.editor.text(), "a\n  b\n  c");

    int toggles = 0;
    s.editor.OnChangeOverwrite = [&](QObject*) { ++toggles; };
    s.key(Qt::Key_Insert);
    EXPECT_TRUE(s.editor.overwriteMode());
    s.key(Qt::Key_Insert);
    EXPECT_FALSE(s.editor.overwriteMode());
    EXPECT_EQ(toggles, 2);
}

TEST(EditorExTest, MacrosRecordAndReplay)
{
    Shown s;
    s.setText("");
    s.editor.StartMacro();
    s.key(Qt::Key_X, Qt::NoModifier, "x");
    s.key(Qt::Key_Y, Qt::NoModifier, "y");
    s.key(Qt::Key_Return, Qt::NoModifier, "\r");
    s.editor.StopMacro();
    EXPECT_EQ(s.editor.text(), "xy\n");
    s.editor.PlayMacro();
    EXPECT_EQ(s.editor.text(), "xy\nxy\n");
    const QString saved = s.editor.MacroText();
    TEditorEx other;
    ASSERT_TRUE(other.SetMacroText(saved));
    other.PlayMacro();
    EXPECT_EQ(other.text(), "xy\n");
}

TEST(EditorExTest, ReplaceMatchesAndColouring)
{
    Shown s;
    s.setText("abc xabc\nlast");
    s.editor.setFindString("ABC");
    TReplaceInfo info;
    info.Row = 0;
    info.Replacement = QString::fromUtf8("表");
    EXPECT_EQ(s.editor.ReplaceMatches(info), 2);
    EXPECT_EQ(info.ResultText, QString::fromUtf8("表 x表"));
    EXPECT_FALSE(info.PastLineEnd);
    s.editor.setExSearchOptions(soRegexp);
    s.editor.setFindString("c\\r\\n");
    EXPECT_EQ(s.editor.ReplaceMatches(info), 1);
    EXPECT_EQ(info.ResultText, QString::fromUtf8("abc xab表"));
    EXPECT_TRUE(info.PastLineEnd);

    // Reserved words of the settings are coloured as keywords.
    TEditorSettings st = s.editor.Settings();
    st.ReserveWords = QStringList{"SELECT"};
    s.editor.setSettings(st);
    s.setText("select x");
    s.editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0), QsciLexerSQL::Keyword);
    EXPECT_NE(s.editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 7), QsciLexerSQL::Keyword);
}

TEST(EditorExTest, WordWrapAtTheByteColumn)
{
    Shown s;
    TEditorSettings st = s.editor.Settings();
    st.WrapOption = TEditorWrapOption{true, 20};
    s.editor.setSettings(st);
    s.setText(QString(50, 'x') + "\nshort");
    QApplication::processEvents();
    EXPECT_GT(s.editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), 1);
    EXPECT_GE(s.editor.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0), 3);
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 1), 1);
    // Screen rows of the wrapped first line: 0 .. last; the second line follows.
    const int last = s.editor.LastRowOfLine(1);
    EXPECT_GE(last, 2);
    EXPECT_EQ(s.editor.FirstRowOfLine(last), 0);
    EXPECT_EQ(s.editor.FirstRowOfLine(last + 1), last + 1);
    EXPECT_EQ(s.editor.LastRowOfLine(last + 1), last + 1);
    EXPECT_EQ(s.editor.FirstRowOfLine(100), 100); // outside the rows: unchanged
    st.WrapOption.WordWrap = false;
    s.editor.setSettings(st);
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), 1);
}
