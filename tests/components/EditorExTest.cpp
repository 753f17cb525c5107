/*
 * Drives the editor as a user would, with text, caret moves and key presses, and then reads back
 * what it drew or changed through indicator ranges, line markers and Scintilla messages. A helper
 * owns an editor that is really shown, because layout, wrapping and visibility depend on it; tests
 * that need only stored state use a bare editor. Several units of position occur side by side:
 * indicator ranges count UTF-8 bytes from 0, matches count CP932 bytes from 1, and wrapped text is
 * also addressed by screen row. Macros are tested from recording through their text form to
 * replay, including the texts that must be refused.
 */
#include "components/EditorEx.h"
#include "components/EditorFountain.h"
#include "components/MacroText.h"
#include "components/SjisBytes.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <Qsci/qscilexersql.h>
#include <climits>

#include <gtest/gtest.h>

namespace {

using Ranges = QList<QPair<int, int>>;

// An editor shown on the offscreen platform, big enough for the test texts.
struct EditorExTestShown {
    TEditorEx editor;
    EditorExTestShown()
    {
        // A fixed size makes the number of rows on screen and the wrapping independent of a
        // default window size; the events are then run so that the layout is done before a test
        // starts.
        editor.resize(800, 600);
        editor.show();
        QApplication::processEvents();
    }
    void setText(const QString& t)
    {
        editor.setText(t);
        // Brings the marks up to date at once, so a test can read the ranges without running the
        // event loop.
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
        // sendEvent delivers before it returns and does not take ownership, so an event on the
        // stack is fine and the result can be checked on the next line.
        QApplication::sendEvent(&editor, &press);
    }
};

// Kinds that are not listed stay hidden, so a test sees only the marks it asks for.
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
    EditorExTestShown s;
    // "　" takes three bytes in the editor's UTF-8 document.
    s.setText(QString::fromUtf8("a b\tc　d"));
    s.editor.setExMarks(
        marksWith({TEditorExMarks::SpaceMark, TEditorExMarks::TabMark, TEditorExMarks::DBSpaceMark}));
    // Ranges are half open and count bytes: "a" is 0, the blank 1, "b" 2, the TAB 3, "c" 4, and
    // the wide blank fills 5 to 7, which gives {5, 8}.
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
    EditorExTestShown s;
    s.setText("xABCx abc\nabc");
    s.editor.setExMarks(marksWith({TEditorExMarks::FindMark}));
    s.editor.setFindString("abc");
    // Case is ignored unless soMatchCase is set, so "ABC" counts. The ranges run through the whole
    // document: the line break is byte 9, so the second line starts at 10.
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndFindMark), (Ranges{{1, 4}, {6, 9}, {10, 13}}));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndHit), s.editor.IndicatorRanges(TEditorEx::IndFindMark));
    ASSERT_EQ(s.editor.FindMatches(0), 2);
    // Match positions start at 1 within their row: "ABC" lies at offset 1 and is reported at 2.
    EXPECT_EQ(s.editor.Matches()[0].Position, 2);
    EXPECT_EQ(s.editor.Matches()[0].Text, "ABC");
    s.editor.setExSearchOptions(soMatchCase);
    EXPECT_EQ(s.editor.FindMatches(0), 1);
    s.editor.setExSearchOptions(soWholeWord);
    // Setting options replaces the old ones, so case is ignored again here. "ABC" drops out
    // because an "x" touches it on both sides, which leaves the "abc" at offset 6, position 7.
    ASSERT_EQ(s.editor.FindMatches(0), 1);
    EXPECT_EQ(s.editor.Matches()[0].Position, 7);
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndFindMark), (Ranges{{6, 9}, {10, 13}}));

    // Regular expressions; "$" can match before the line break of a middle line.
    s.editor.setExSearchOptions(soRegexp);
    s.editor.setFindString("b.$");
    EXPECT_EQ(s.editor.FindMatches(0), 1);
    EXPECT_EQ(s.editor.FindMatches(1), 1);
    s.editor.setFindString("x*");
    // The two hits are the "x" on either side of "ABC".
    EXPECT_EQ(s.editor.FindMatches(0), 2); // empty matches are skipped

    // Fuzzy matching folds katakana onto hiragana and full-width letters onto ASCII.
    s.setText(QString::fromUtf8("カナａｂ かな"));
    s.editor.setFindString(QString::fromUtf8("かなab"));
    s.editor.setExSearchOptions(soRegexp | soFuzzy);
    ASSERT_EQ(s.editor.FindMatches(0), 1);
    // The match holds the text as it stands in the document, not its folded form.
    EXPECT_EQ(s.editor.Matches()[0].Text, QString::fromUtf8("カナａｂ"));
    s.editor.setFindString(QString::fromUtf8("かな"));
    EXPECT_EQ(s.editor.FindMatches(0), 2);
    s.editor.setExSearchOptions(soRegexp);
    // Without soFuzzy the katakana no longer counts as the hiragana, so only the second word is
    // left.
    EXPECT_EQ(s.editor.FindMatches(0), 1);

    // Positions count CP932 bytes; whole words use the character classes.
    s.setText(QString::fromUtf8("表ａｂｃ abc ａｂｃ"));
    s.editor.setExSearchOptions(soWholeWord);
    s.editor.setFindString(QString::fromUtf8("ａｂｃ"));
    // The kanji takes bytes 1 and 2, so the first word starts at 3 and fills six bytes. A blank,
    // "abc" and another blank take 9 to 13, which puts the second at 14. The kanji touches the
    // first word but has another character class, so it does not spoil the word boundary.
    ASSERT_EQ(s.editor.FindMatches(0), 2);
    EXPECT_EQ(s.editor.Matches()[0].Position, 3);
    EXPECT_EQ(s.editor.Matches()[1].Position, 14);
    EXPECT_EQ(s.editor.Matches()[1].Length, 6);
}

// Options that do not go together are corrected when they are set: soRegexp drops soWholeWord, and
// soFuzzy holds only along with soRegexp. Editor and settings component must follow the same rule,
// or a copy between them would change the value.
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
    EditorExTestShown s;
    s.editor.setExMarks(marksWith({TEditorExMarks::ParenMark}));
    // The full-width pair spans four lines with complete pairs of other brackets in between, so
    // the search has to step over those and must not stop at the end of a line.
    s.setText(QString::fromUtf8("x（a\n(b)\n[c]\nd）y"));
    s.moveTo(0, 1);
    ASSERT_TRUE(s.editor.ParenFound());
    EXPECT_EQ(s.editor.ParenTo().Row, 3);
    EXPECT_EQ(s.editor.ParenTo().Index, 2); // after "d"
    EXPECT_EQ(s.editor.ParenTo().Text, QString::fromUtf8("）"));
    const int close = int(s.editor.positionFromLineIndex(3, 1));
    // Each full-width bracket is three bytes in UTF-8, hence 1 to 4 for the opening one and a
    // width of 3 for its partner.
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndParen), (Ranges{{1, 4}, {close, close + 3}}));

    // A lone bracket shows nothing.
    s.setText("(abc");
    s.moveTo(0, 0);
    EXPECT_FALSE(s.editor.ParenFound());
    EXPECT_TRUE(s.editor.IndicatorRanges(TEditorEx::IndParen).isEmpty());

    // Ctrl+] on a closing bracket moves the caret to just before its opening one.
    s.setText("f(a, (b))");
    // The caret stands before the last bracket, whose partner is at 1; stopping at the nearest
    // opening bracket would give 5.
    s.editor.setCursorPosition(0, 8);
    s.key(Qt::Key_BracketRight, Qt::ControlModifier);
    int line, index;
    s.editor.getCursorPosition(&line, &index);
    EXPECT_EQ(index, 1);
    // From the character left of the caret when none is right of it.
    s.editor.setCursorPosition(0, 9);
    // Escape makes the same jump. At index 9 the text has ended, so the bracket at 8, left of the
    // caret, is used.
    s.key(Qt::Key_Escape);
    s.editor.getCursorPosition(&line, &index);
    EXPECT_EQ(index, 1);
}

TEST(EditorExTest, LineBackgrounds)
{
    EditorExTestShown s;
    s.setText("1\n2\n3\n4\n5\n6");
    // Keeps the caret on the last line, away from the rows that are marked and compared first.
    s.editor.setCursorPosition(5, 0);
    TEditorExMarks m;
    m.setMark(TEditorExMarks::EvenLine, Qt::cyan, true);
    m.setMark(TEditorExMarks::DigitLine, Qt::yellow, true);
    s.editor.setExMarks(m);
    // The stripe has its own marker, eight above the first background marker.
    const unsigned even = 1u << (TEditorEx::FirstBackgroundMarker + 8);
    const unsigned digit = 1u << TEditorEx::FirstBackgroundMarker;
    // markersAtLine returns one bit for each marker. The mask drops markers 0 to 15, so only the
    // higher ones are compared.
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
    EditorExTestShown s;
    TVerticalLines lines;
    TVerticalLine& l = lines.Add();
    l.setPosition(80);
    // A negative position is refused and leaves the earlier one in place.
    l.setPosition(-1);
    EXPECT_EQ(l.Position, 80);
    s.editor.setVerticalLines(lines);
    EXPECT_EQ(s.editor.DrawVerticalLines(), 1);
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_GETEDGEMODE), 3);
    // Qt reports a widget as visible only while its window is shown too, so this needs the shown
    // editor.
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
    // The index counts CP932 bytes from 1. Index 0 and an index past the end give '0', the class
    // shared by blanks, brackets and punctuation. Both bytes of a double-byte character give the
    // same class, as the two full-width "A" cases show, and "-" is classed with the ASCII letters.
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
    // With a tab width of 4 the TAB fills columns 0 to 3, "a" is at 4, "b" at 5, the kanji at 6
    // and 7, and "x" at 8. The result counts CP932 bytes from 0, so the kanji is 3 and "x" is 5,
    // not 4.
    e.setText(QString::fromUtf8("\tab漢x"));
    TEditorSettings st = e.Settings();
    st.Caret.TabSpaceCount = 4;
    e.setSettings(st);
    EXPECT_EQ(e.ColumnToCharIndex(0, 0), 0);
    EXPECT_EQ(e.ColumnToCharIndex(0, 3), 0); // inside the TAB's fill
    EXPECT_EQ(e.ColumnToCharIndex(0, 4), 1);
    EXPECT_EQ(e.ColumnToCharIndex(0, 7), 3); // second half of the double-byte character
    EXPECT_EQ(e.ColumnToCharIndex(0, 8), 5);
    // A column beyond the text gives the index just past its last byte: 1 + 1 + 1 + 2 + 1 = 6.
    EXPECT_EQ(e.ColumnToCharIndex(0, 50), 6);
    // -1 is the answer for a row that does not exist and for a negative column.
    EXPECT_EQ(e.ColumnToCharIndex(1, 0), -1);
    EXPECT_EQ(e.ColumnToCharIndex(0, -1), -1);
}

TEST(EditorExTest, IndentKeysAndOverwrite)
{
    EditorExTestShown s;
    s.setText("a\nb\nc");
    // The selection ends inside the second line, so both lines are indented and the third stays as
    // it is.
    s.editor.setSelection(0, 0, 1, 1);
    s.key(Qt::Key_Tab);
    EXPECT_EQ(s.editor.text(), "\ta\n\tb\nc");
    // Qt reports Shift+Tab as a key of its own. The selection must have outlived the first key, as
    // it is not set again.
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
    // The callback has to run on switching overwrite mode off as well as on, hence two calls for
    // two presses.
    s.editor.OnChangeOverwrite = [&](QObject*) { ++toggles; };
    s.key(Qt::Key_Insert);
    EXPECT_TRUE(s.editor.overwriteMode());
    s.key(Qt::Key_Insert);
    EXPECT_FALSE(s.editor.overwriteMode());
    EXPECT_EQ(toggles, 2);
}

TEST(EditorExTest, MacrosRecordAndReplay)
{
    EditorExTestShown s;
    s.setText("");
    // Recording starts after the text is set, so that setting it is not part of the macro.
    s.editor.StartMacro();
    s.key(Qt::Key_X, Qt::NoModifier, "x");
    s.key(Qt::Key_Y, Qt::NoModifier, "y");
    s.key(Qt::Key_Return, Qt::NoModifier, "\r");
    s.editor.StopMacro();
    EXPECT_EQ(s.editor.text(), "xy\n");
    // The caret is at the start of the new second line when recording stops, and the replay
    // continues from there.
    s.editor.PlayMacro();
    EXPECT_EQ(s.editor.text(), "xy\nxy\n");
    const QString saved = s.editor.MacroText();
    // A second, empty editor shows that the text form carries the whole macro and needs nothing
    // from the editor that recorded it.
    TEditorEx other;
    ASSERT_TRUE(other.SetMacroText(saved));
    other.PlayMacro();
    EXPECT_EQ(other.text(), "xy\n");
}

TEST(EditorExTest, AMacroRecordedFromEveryKindOfCommandLoadsBack)
{
    EditorExTestShown s;
    s.setText("abc\ndef");
    s.editor.StartMacro();
    s.key(Qt::Key_End, Qt::ShiftModifier);
    s.key(Qt::Key_Down);
    s.key(Qt::Key_Home);
    s.key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    s.key(Qt::Key_Delete);
    s.key(Qt::Key_A, Qt::NoModifier, "a");
    s.key(Qt::Key_Space, Qt::NoModifier, " ");
    s.key(Qt::Key_Backspace);
    // Messages sent directly are recorded just as those caused by keys are. The position -1 in the
    // next one means the caret.
    s.editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 2);
    s.editor.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, -1, "zz");
    s.editor.SendScintilla(QsciScintillaBase::SCI_SETSELECTIONMODE, 1);
    s.editor.StopMacro();
    const QString saved = s.editor.MacroText();
    // The check has to accept whatever the recorder writes, or a user's own saved macro could not
    // be loaded.
    EXPECT_TRUE(zelvar::components::isRecordedMacroText(saved)) << saved.toStdString();
    TEditorEx other;
    EXPECT_TRUE(other.SetMacroText(saved));
}

TEST(EditorExTest, AMacroFileIsRefusedUnlessItHoldsOnlyRecordedCommands)
{
    using B = QsciScintillaBase;
    // Writes one command as message, word, byte length and text. The length counts UTF-8 bytes
    // before escaping: "ab c" becomes "4 ab\20c". Blanks must be escaped because blanks separate
    // the fields.
    const auto cmd = [](int message, qulonglong word, const QString& text = {}) {
        QString written;
        for (char c : text.toUtf8())
            written += (c == '\\' || c == '"' || uchar(c) <= ' ' || uchar(c) >= 0x7f)
                           ? QString::asprintf("\\%02x", uchar(c))
                           : QString(QLatin1Char(c));
        // Without text the command ends right after the length 0; one more blank there makes it
        // invalid, as a case below shows.
        return QStringLiteral("%1 %2 %3").arg(message).arg(word).arg(text.toUtf8().size()) +
               (text.isEmpty() ? QString() : QLatin1Char(' ') + written);
    };
    // An accepted text consists of whole commands from start to end, each with a permitted message
    // and a length that fits its text. Where the word is itself a length, as with SCI_APPENDTEXT,
    // it must agree too: one hiragana letter is 3 bytes, so 2 is refused. The last number is
    // 4294967296 + 2300 and would look like a permitted message if it were cut to 32 bits.
    const struct {
        QString text;
        bool accepted;
    } cases[] = {
        {cmd(B::SCI_REPLACESEL, 0, "ab c"), true},
        {cmd(B::SCI_ADDTEXT, 3, "abc"), true},
        {cmd(B::SCI_APPENDTEXT, 2, "\u3042"), false}, // the length stands for 3 bytes
        {cmd(B::SCI_APPENDTEXT, 3, "\u3042"), true},
        {cmd(B::SCI_INSERTTEXT, ULONG_MAX, "x"), true},
        {cmd(B::SCI_INSERTTEXT, 51615, "x"), true}, // played at the end of a shorter text
        {cmd(B::SCI_SEARCHNEXT, 4, "x"), true},
        {cmd(B::SCI_GOTOPOS, 5) + " " + cmd(B::SCI_CHARRIGHT, 0), true},
        {cmd(B::SCI_SETSELECTIONMODE, 3), true},
        {cmd(B::SCI_SETSELECTIONMODE, 4), false},
        // The editor's get-text message with a length of 4,000,000 and a 2-byte text.
        {QStringLiteral("%1 4000000 1 x").arg(B::SCI_GETTEXT), false},
        {QStringLiteral("%1 0 0").arg(B::SCI_SETDOCPOINTER), false},
        {QStringLiteral("%1 0 0").arg(B::SCI_GETTEXT), false},
        {QStringLiteral("%1 0 0").arg(B::SCI_SETTEXT), false},
        {QStringLiteral("2170 0 4 abc"), false},            // shorter than its length
        {QStringLiteral("2170 0 2 abc"), false},            // longer than its length
        {QStringLiteral("2170 0 2 a\\4"), false},           // a cut escape
        {QStringLiteral("2170 0 1 \\zz"), false},           // not hexadecimal
        {QStringLiteral("2001 5 5 a\\00\\00\\00b"), false}, // zero bytes, which the reader folds
        {QStringLiteral("2170 0 3 a\\20b"), true},
        {QStringLiteral("2300 0 1 a"), false}, // a key command carries no text
        {QStringLiteral("2300 0"), false},
        {QStringLiteral("2300 0 0 "), false},
        {QStringLiteral("-2300 0 0"), false},
        {QStringLiteral("2300 +0 0"), false},
        {QStringLiteral("2024 99999999999 0"), false},
        {QStringLiteral("4294969596 0 0"), false}, // 2300 past 32 bits
        {QString(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zelvar::components::isRecordedMacroText(c.text), c.accepted) << c.text.toStdString();
        // Each case gets a new editor, so that no macro left by an earlier case is played. The
        // check and the loader must give the same answer.
        TEditorEx editor;
        editor.setText("keep");
        EXPECT_EQ(editor.SetMacroText(c.text), c.accepted) << c.text.toStdString();
        // An accepted macro really runs here, on a text of only four bytes, so places such as
        // 51615 lie far outside it. After a refusal there is nothing to play.
        editor.PlayMacro();
    }
    // A recorded place past the end of the text played in: the text goes at its end.
    TEditorEx shortText;
    shortText.setText("ab");
    ASSERT_TRUE(shortText.SetMacroText(cmd(B::SCI_INSERTTEXT, 51615, "x")));
    shortText.PlayMacro();
    EXPECT_EQ(shortText.text(), "abx");
    // A refused file leaves the macro held so far.
    TEditorEx editor;
    ASSERT_TRUE(editor.SetMacroText(cmd(B::SCI_REPLACESEL, 0, "ok")));
    EXPECT_FALSE(editor.SetMacroText(QStringLiteral("%1 0 0").arg(B::SCI_SETDOCPOINTER)));
    editor.PlayMacro();
    EXPECT_EQ(editor.text(), "ok");
}

TEST(EditorExTest, ReplaceMatchesAndColouring)
{
    EditorExTestShown s;
    s.setText("abc xabc\nlast");
    s.editor.setFindString("ABC");
    TReplaceInfo info;
    info.Row = 0;
    info.Replacement = QString::fromUtf8("表");
    // The row and the replacement go in through the structure, and the new text of the row comes
    // back in it. The document itself is not changed: the next call below starts from "abc xabc"
    // again.
    EXPECT_EQ(s.editor.ReplaceMatches(info), 2);
    EXPECT_EQ(info.ResultText, QString::fromUtf8("表 x表"));
    EXPECT_FALSE(info.PastLineEnd);
    s.editor.setExSearchOptions(soRegexp);
    // The searched row includes its line break as "\r\n", although the text was set with "\n".
    // Only the last "c" stands before the break, hence one match.
    s.editor.setFindString("c\\r\\n");
    EXPECT_EQ(s.editor.ReplaceMatches(info), 1);
    EXPECT_EQ(info.ResultText, QString::fromUtf8("abc xab表"));
    // The match took in the line break, so a caller has to know that the row now runs into the
    // next.
    EXPECT_TRUE(info.PastLineEnd);

    // Reserved words of the settings are coloured as keywords.
    TEditorSettings st = s.editor.Settings();
    st.ReserveWords = QStringList{"SELECT"};
    s.editor.setSettings(st);
    s.setText("select x");
    // Scintilla colours text only as it is needed, so the styles are asked for over the whole
    // document before they are read.
    s.editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    // The word was given in capitals and the text is in small letters: case does not matter for
    // keywords.
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0), QsciLexerSQL::Keyword);
    EXPECT_NE(s.editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 7), QsciLexerSQL::Keyword);
}

// A long paste is shown as the user expects: the caret after it and the view at it,
// every line coloured from the lines before it (a comment opened at its start), and
// one undo step takes it away.
TEST(EditorExTest, ALongPasteIsColouredToItsEndAndUndoneInOneStep)
{
    EditorExTestShown s;
    const QString before = QStringLiteral("select 1 from dual;\n");
    s.setText(before);
    s.moveTo(1, 0);
    // The comment opened here is closed only in the last line, so the lines between get the right
    // colour only if the state is carried on from line to line.
    QString script = QStringLiteral("/* opened\n");
    for (int i = 0; i < 3000; ++i)
        script += QStringLiteral("insert into t values (%1, 'x');\n").arg(i);
    script += QStringLiteral("still a comment */ select 'tail' from dual;");
    QApplication::clipboard()->setText(script);
    s.editor.paste();
    QApplication::processEvents();
    const int last = s.editor.lines() - 1;
    int line = 0, index = 0;
    s.editor.getCursorPosition(&line, &index);
    EXPECT_EQ(line, last);
    EXPECT_EQ(index, s.editor.text(last).toUtf8().size());
    const long firstShown = s.editor.SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE);
    // The first visible line is counted in screen rows, so the caret's line has to be turned into
    // a screen row before the two are compared.
    const long caretRow = s.editor.SendScintilla(QsciScintillaBase::SCI_VISIBLEFROMDOCLINE, last);
    EXPECT_GE(caretRow, firstShown);
    EXPECT_LT(caretRow, firstShown + s.editor.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    // The remainder by Twin makes a style and the one Twin above it count as the same kind. The
    // part must occur in the line, since indexOf would give -1 and the style would be read from
    // the wrong place.
    auto kindAt = [&](int docLine, const char* part) {
        const long start = s.editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, docLine);
        const long at = start + s.editor.text(docLine).toUtf8().indexOf(part);
        return int(s.editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at)) % TSqlFountain::Twin;
    };
    // A line in the middle of the paste is inside the comment, so its "insert" must not be
    // coloured as a word of SQL.
    EXPECT_EQ(kindAt(1500, "insert"), TSqlFountain::Bracket);
    EXPECT_EQ(kindAt(last, "still"), TSqlFountain::Bracket);
    EXPECT_EQ(kindAt(last, "'tail'"), TSqlFountain::Str);
    // The line before the paste must keep its own colours.
    EXPECT_EQ(kindAt(0, "1"), TSqlFountain::Int);
    s.editor.undo();
    EXPECT_EQ(s.editor.text(), before);
}

TEST(EditorExTest, WordWrapAtTheByteColumn)
{
    EditorExTestShown s;
    TEditorSettings st = s.editor.Settings();
    st.WrapOption = TEditorWrapOption{true, 20};
    s.editor.setSettings(st);
    s.setText(QString(50, 'x') + "\nshort");
    QApplication::processEvents();
    EXPECT_GT(s.editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), 1);
    // 50 bytes at 20 to a row need rows of 20, 20 and 10, so at least 3.
    EXPECT_GE(s.editor.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0), 3);
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 1), 1);
    // Screen rows of the wrapped first line: 0 .. last; the second line follows.
    const int last = s.editor.LastRowOfLine(1);
    EXPECT_GE(last, 2);
    EXPECT_EQ(s.editor.FirstRowOfLine(last), 0);
    // A line that fills just one row is its own first and last row.
    EXPECT_EQ(s.editor.FirstRowOfLine(last + 1), last + 1);
    EXPECT_EQ(s.editor.LastRowOfLine(last + 1), last + 1);
    EXPECT_EQ(s.editor.FirstRowOfLine(100), 100); // outside the rows: unchanged
    st.WrapOption.WordWrap = false;
    s.editor.setSettings(st);
    // The right margin is what narrows the text to the wrap column, so it has to go back to 1 when
    // wrapping is turned off.
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_GETMARGINRIGHT), 1);
}
