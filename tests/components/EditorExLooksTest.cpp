// The editor's looks: the colouring of each character kind, the find hits' font style,
// and the marks of its paint layer (caret row underline, line ends, end of text, the
// caret's column on the ruler), read back from the styles and from grabbed pixels.
#include "components/EditorEx.h"
#include "components/EditorExProp.h"
#include "components/EditorFountain.h"
#include "components/RulerBar.h"

#include <QApplication>
#include <QImage>

#include <climits>

#include <gtest/gtest.h>

namespace {

struct Shown {
    TEditorEx editor;
    Shown()
    {
        editor.resize(700, 300);
        editor.show();
        QApplication::processEvents();
    }
    int styleAt(const QString& text, const QString& part, int offset = 0)
    {
        const int at = int(text.toUtf8().indexOf(part.toUtf8())) + offset;
        return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, at));
    }
    void colourise() { editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1); }
};

// Pixels of a rectangle whose colour lies near the given one.
int pixelsNear(const QImage& image, const QRect& area, const QColor& colour)
{
    int count = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                60)
                ++count;
        }
    return count;
}

QPoint pointOf(TEditorEx& e, long pos)
{
    return {int(e.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0ul, pos)),
            int(e.SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0ul, pos))};
}

} // namespace

TEST(EditorExLooksTest, EachCharacterKindHasItsStyle)
{
    TSqlFountain fountain;
    fountain.setReserveWords({"SELECT", "FROM"});
    const struct {
        const char* text;
        const char* part;
        int style;
    } cases[] = {
        {"select a1 from t", "select", TSqlFountain::Reserve},
        {"select a1 from t", "a1", TSqlFountain::Ank},
        {"x = 12.5e3", "12.5e3", TSqlFountain::Int},
        {"x = 12.5e3", "=", TSqlFountain::Symbol},
        {"x = 'it''s' + 1", "'it''s'", TSqlFountain::Str},
        {"x = \"Name\"", "\"Name\"", TSqlFountain::Str},
        {"AS 社員番号", "社員番号", TSqlFountain::DBCS},
        {"AS ｼｬｲﾝ", "ｼｬｲﾝ", TSqlFountain::DBCS},
        {"ＡＢＣ１", "ＡＢＣ１", TSqlFountain::DBCS},
        {"（a）「b」", "（", TSqlFountain::Symbol},
        {"a　b", "　", TSqlFountain::Symbol},
        {"a -- select 'x'", "-- select 'x'", TSqlFountain::Comment},
        {"a /* select */ b", "/* select */", TSqlFountain::Bracket},
        {"a /* select */ b", "b", TSqlFountain::Ank},
    };
    for (const auto& c : cases) {
        const QByteArray text(c.text);
        int state = 0;
        const QByteArray styles = fountain.styleLine(text, state);
        const int at = int(text.indexOf(QByteArray(c.part)));
        ASSERT_GE(at, 0) << c.text;
        for (int i = at; i < at + int(qstrlen(c.part)); ++i)
            EXPECT_EQ(int(styles[i]), c.style) << c.text << " at " << i;
        EXPECT_EQ(state, 0) << c.text;
    }
    // A block comment and a string carry over to the next line.
    int state = 0;
    fountain.styleLine("x /* open", state);
    EXPECT_EQ(state, 1);
    QByteArray styles = fountain.styleLine("still */ select", state);
    EXPECT_EQ(int(styles[0]), TSqlFountain::Bracket);
    EXPECT_EQ(int(styles[9]), TSqlFountain::Reserve);
    EXPECT_EQ(state, 0);
    fountain.styleLine("x = 'two", state);
    EXPECT_EQ(state, 2);
    styles = fountain.styleLine("lines' from", state);
    EXPECT_EQ(int(styles[0]), TSqlFountain::Str);
    EXPECT_EQ(int(styles[7]), TSqlFountain::Reserve);
}

TEST(EditorExLooksTest, TextKindsTakeTheirColoursAndHitsTheirFontStyle)
{
    Shown s;
    TEditorSettings st = s.editor.Settings();
    st.ReserveWords = {"SELECT"};
    const QColor ank(1, 2, 3), dbcs(4, 5, 6), number(7, 8, 9), str(10, 11, 12), symbol(13, 14, 15);
    const QColor back(0xF0, 0xF0, 0xE0);
    st.View.Color = back;
    st.View.Ank = TFountainColor{ank, back, 0};
    st.View.DBCS = TFountainColor{dbcs, back, 2};
    st.View.Int = TFountainColor{number, back, 0};
    st.View.Str = TFountainColor{str, back, 1};
    st.View.Symbol = TFountainColor{symbol, back, 0};
    s.editor.setSettings(st);
    const QString text = QString::fromUtf8("select emp, 12, 'abc' AS 社員 from emp");
    s.editor.setText(text);
    s.colourise();
    auto fore = [&](int style) {
        const long c = s.editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style);
        return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
    };
    auto flag = [&](unsigned msg, int style) { return s.editor.SendScintilla(msg, style) != 0; };
    // The editor keeps a bold weight as the font's own weight: read it from the colouring.
    auto bold = [&](int style) { return s.editor.lexer()->font(style).bold(); };
    EXPECT_EQ(fore(s.styleAt(text, "emp")), ank);
    EXPECT_EQ(fore(s.styleAt(text, "社員")), dbcs);
    EXPECT_TRUE(flag(QsciScintillaBase::SCI_STYLEGETITALIC, s.styleAt(text, "社員")));
    EXPECT_EQ(fore(s.styleAt(text, "12")), number);
    EXPECT_EQ(fore(s.styleAt(text, "'abc'")), str);
    EXPECT_TRUE(bold(s.styleAt(text, "'abc'")));
    EXPECT_FALSE(bold(s.styleAt(text, "12")));
    EXPECT_EQ(fore(s.styleAt(text, ",")), symbol);

    // Find hits: bold, italic and underlined in the hit colours while the find mark shows.
    TEditorExMarks marks;
    marks.setMark(TEditorExMarks::FindMark, Qt::red, true);
    marks.setHit(TFountainColor{QColor(0x20, 0, 0), Qt::yellow, 1 | 2 | 4});
    s.editor.setExMarks(marks);
    s.editor.setFindString("EMP");
    s.colourise();
    const int hit = s.styleAt(text, "emp");
    EXPECT_EQ(hit, TSqlFountain::Hit);
    EXPECT_EQ(s.styleAt(text, "from emp", 5), TSqlFountain::Hit);
    EXPECT_EQ(s.styleAt(text, "from"), TSqlFountain::Ank); // not a hit
    EXPECT_TRUE(bold(hit));
    EXPECT_TRUE(flag(QsciScintillaBase::SCI_STYLEGETITALIC, hit));
    EXPECT_TRUE(flag(QsciScintillaBase::SCI_STYLEGETUNDERLINE, hit));
    EXPECT_EQ(fore(hit), QColor(0x20, 0, 0));
    // A plain hit style, then no hits once the find text is gone.
    marks.setHit(TFountainColor{QColor(0x20, 0, 0), Qt::yellow, 0});
    s.editor.setExMarks(marks);
    EXPECT_FALSE(bold(hit));
    s.editor.setFindString(QString());
    s.colourise();
    EXPECT_NE(s.styleAt(text, "emp"), TSqlFountain::Hit);
}

TEST(EditorExLooksTest, ABoldOrItalicSelectionIsStyledAsTheSettingSays)
{
    Shown s;
    const QString text = QStringLiteral("select ename from emp");
    s.editor.setText(text);
    TEditorSettings st = s.editor.Settings();
    // A plain selection keeps the colouring's styles.
    s.editor.setSelection(0, 7, 0, 12);
    QApplication::processEvents();
    EXPECT_NE(s.styleAt(text, "ename"), TSqlFountain::Selected);
    for (const int style : {1, 2}) {
        SCOPED_TRACE(style);
        st.View.Select.Style = style;
        s.editor.setSettings(st);
        s.editor.setSelection(0, 7, 0, 12);
        QApplication::processEvents();
        EXPECT_EQ(s.styleAt(text, "ename"), TSqlFountain::Selected);
        EXPECT_EQ(s.styleAt(text, "ename", 4), TSqlFountain::Selected);
        EXPECT_NE(s.styleAt(text, "from"), TSqlFountain::Selected);
        EXPECT_EQ(s.editor.lexer()->font(TSqlFountain::Selected).bold(), style == 1);
        EXPECT_EQ(s.editor.lexer()->font(TSqlFountain::Selected).italic(), style == 2);
        // a new selection restyles both ranges
        s.editor.setSelection(0, 17, 0, 20);
        QApplication::processEvents();
        EXPECT_NE(s.styleAt(text, "ename"), TSqlFountain::Selected);
        EXPECT_EQ(s.styleAt(text, "emp"), TSqlFountain::Selected);
        s.editor.setCursorPosition(0, 0);
        QApplication::processEvents();
        EXPECT_NE(s.styleAt(text, "emp"), TSqlFountain::Selected);
    }
}

TEST(EditorExLooksTest, MailAddressesAndUrlsTakeTheirTextAndBackgroundColours)
{
    Shown s;
    TEditorSettings st = s.editor.Settings();
    st.View.Url = TFountainColor{QColor(0, 0, 200), QColor(255, 255, 200), 0};
    st.View.Mail = TFountainColor{QColor(0, 120, 0), QColor(220, 255, 220), 0};
    s.editor.setSettings(st);
    const QString text = QStringLiteral("-- 連絡: https://www.zelvar.jp/a?b=1 または info@zelvar.jp まで");
    s.editor.setText(text);
    QApplication::processEvents();
    s.editor.UpdateMarks();
    auto range = [&](const QString& part) {
        const int at = int(text.toUtf8().indexOf(part.toUtf8()));
        return QList<QPair<int, int>>{{at, at + int(part.toUtf8().size())}};
    };
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndUrlText),
              range(QStringLiteral("https://www.zelvar.jp/a?b=1")));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndUrl),
              range(QStringLiteral("https://www.zelvar.jp/a?b=1")));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndMailText), range(QStringLiteral("info@zelvar.jp")));
    EXPECT_EQ(s.editor.IndicatorRanges(TEditorEx::IndMail), range(QStringLiteral("info@zelvar.jp")));
    // drawn as a text colour
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_INDICGETSTYLE, TEditorEx::IndUrlText),
              QsciScintillaBase::INDIC_TEXTFORE);
    EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, TEditorEx::IndMailText),
              0 | (120 << 8) | (0 << 16));
}

// With the program's default settings, URLs and mail addresses are drawn blue, not in the
// colour of the text around them.
TEST(EditorExLooksTest, UrlsAndMailAddressesHaveADefaultColour)
{
    Shown s;
    TEditorExProp defaults;
    zelvar::components::applyDefaultEditorProperties(defaults, QFont(QStringLiteral("Noto Sans Mono CJK JP"), 10),
                                                     {QStringLiteral("SELECT")});
    defaults.AssignTo(&s.editor);
    for (int indicator : {int(TEditorEx::IndUrlText), int(TEditorEx::IndMailText)})
        EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_INDICGETFORE, indicator), 0xFF0000) << indicator;
}

TEST(EditorExLooksTest, LineEndEndOfTextUnderlineAndRulerMarksAreDrawn)
{
    Shown s;
    TEditorSettings st = s.editor.Settings();
    const QColor ret(200, 0, 100), eof(0, 150, 220), under(20, 200, 20), rulerMark(250, 120, 0);
    st.Marks.RetMark = TEditorMark{ret, true};
    st.Marks.EofMark = TEditorMark{eof, true};
    st.Marks.Underline = TEditorMark{under, true};
    st.Ruler.Visible = true;
    st.Ruler.MarkColor = rulerMark;
    s.editor.setSettings(st);
    s.editor.setText("ab\nabcd\nlast");
    s.editor.setCursorPosition(1, 2);
    QApplication::processEvents();

    const int rh = int(s.editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
    const int cw =
        int(s.editor.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, QsciScintillaBase::STYLE_DEFAULT, "9"));
    auto lineEnd = [&](int line) {
        return pointOf(s.editor, s.editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, line));
    };
    auto check = [&](bool shown) {
        const QImage view = s.editor.viewport()->grab().toImage();
        for (int line : {0, 1}) {
            const QPoint p = lineEnd(line);
            EXPECT_EQ(pixelsNear(view, QRect(p.x(), p.y(), cw, rh), ret) > 0, shown) << line;
        }
        const QPoint last = lineEnd(2);
        EXPECT_EQ(pixelsNear(view, QRect(last.x(), last.y(), cw * 6, rh), ret), 0);
        EXPECT_EQ(pixelsNear(view, QRect(last.x(), last.y(), cw * 6, rh), eof) > 0, shown);
        // The caret's row (line 1) is underlined along its bottom pixel; line 0 is not.
        const int y1 =
            pointOf(s.editor, s.editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1)).y();
        EXPECT_EQ(pixelsNear(view, QRect(0, y1 + rh - 1, view.width(), 1), under) > view.width() / 2, shown);
        EXPECT_EQ(pixelsNear(view, QRect(0, y1 - 1, view.width(), 1), under), 0);
    };
    check(true);
    const QImage ruler = s.editor.RulerWidget()->grab().toImage();
    const int caretX = lineEnd(0).x(); // column 2, as the caret in line 1
    EXPECT_GT(pixelsNear(ruler, QRect(caretX, 0, cw, ruler.height()), rulerMark), 0);
    EXPECT_EQ(pixelsNear(ruler, QRect(caretX + 3 * cw, 0, cw, ruler.height()), rulerMark), 0);

    st.Marks.RetMark.Visible = st.Marks.EofMark.Visible = st.Marks.Underline.Visible = false;
    s.editor.setSettings(st);
    check(false);
}

// In the program's editor font a full-width character is exactly two half-width columns:
// the ruler's columns, the caret's column and the wrap at WrapByte columns agree, for
// full-width text as for half-width text.
TEST(EditorExLooksTest, AFullWidthCharacterIsTwoColumnsOfTheRulerAndTheWrap)
{
    Shown s;
    s.editor.resize(1900, 300);
    TEditorSettings st = s.editor.Settings();
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    st.Font = font;
    st.Ruler.Visible = true;
    st.WrapOption.WordWrap = true;
    st.WrapOption.WrapByte = 200;
    s.editor.setSettings(st);
    QApplication::processEvents();
    const double cw = editorColumnWidth(&s.editor);
    const QString a(1, QChar(0x30A2)); // ア
    s.editor.setText(a.repeated(10));
    QApplication::processEvents();
    const int x0 = pointOf(s.editor, 0).x();
    const int x10 = pointOf(s.editor, s.editor.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, 0)).x();
    EXPECT_NEAR(x10 - x0, 20 * cw, 0.51) << cw;
    struct Case {
        QString text;
        int rows;
    } cases[] = {{a.repeated(100), 1}, {a.repeated(101), 2}, {QString(200, u'9'), 1}, {QString(201, u'9'), 2},
                 {a.repeated(99) + QStringLiteral("99"), 1}, {a.repeated(99) + QStringLiteral("999"), 2}};
    for (const Case& c : cases) {
        s.editor.setText(c.text);
        QApplication::processEvents();
        EXPECT_EQ(s.editor.SendScintilla(QsciScintillaBase::SCI_WRAPCOUNT, 0), c.rows)
            << c.text.size() << " " << c.text.left(1).toStdString() << " cw " << cw;
    }
}

namespace {

// The rows of line 0 as the editor shows them: the text of each.
QStringList rowsOfFirstLine(TEditorEx& e)
{
    QStringList rows;
    const QString text = e.text(0);
    const QByteArray bytes = text.toUtf8();
    int lastY = INT_MIN;
    for (int i = 0, at = 0; i < text.size(); ++i) {
        const int y = pointOf(e, at).y();
        if (y != lastY) rows.append(QString());
        rows.last() += text[i];
        lastY = y;
        at += int(QString(text[i]).toUtf8().size());
    }
    return rows;
}

} // namespace

// Rows wrap by the Japanese line-breaking rule: no row starts with closing punctuation
// and none ends with an opening bracket, where a wrap at any character would; Japanese
// text still breaks between any other two characters and half-width words stay whole.
TEST(EditorExLooksTest, WrappedRowsFollowTheJapaneseLineBreakingRule)
{
    Shown s;
    s.editor.resize(900, 400);
    TEditorSettings st = s.editor.Settings();
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSize(10);
    st.Font = font;
    st.WrapOption.WordWrap = true;
    s.editor.setSettings(st);
    const QString closing = QString::fromUtf8("。」、）");
    const QString opening = QString::fromUtf8("「（");
    const QString japanese = QString::fromUtf8("あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ");
    // The forbidden character placed at each offset of the first rows, under the
    // comment, string and plain colourings.
    struct Case {
        QString prefix;
        QString suffix;
    } colourings[] = {{QString(), QString()}, {QStringLiteral("-- "), QString()}, {QStringLiteral("'"), QStringLiteral("'")}};
    const int wrapBytes = 20;
    int plainFaults = 0;
    for (const Case& colouring : colourings) {
        for (int offset = 0; offset < 14; ++offset) {
            for (const QString& mark : {closing, opening}) {
                QString body;
                for (int k = 0; k < 4; ++k)
                    body += japanese.mid(k, offset) + mark[k % mark.size()] + japanese.mid(10, 3);
                const QString text = colouring.prefix + body + colouring.suffix;
                st.WrapOption.WrapByte = wrapBytes;
                s.editor.setSettings(st);
                s.editor.setText(text);
                QApplication::processEvents();
                const QStringList rows = rowsOfFirstLine(s.editor);
                ASSERT_GE(rows.size(), 2) << text.toStdString();
                for (int r = 0; r < rows.size(); ++r) {
                    const QString& row = rows[r];
                    SCOPED_TRACE(rows.join(QLatin1Char('|')).toStdString());
                    int columns = 0;
                    for (const QChar c : row)
                        columns += c.unicode() >= 0x2E80 ? 2 : 1;
                    EXPECT_LE(columns, wrapBytes);
                    if (r > 0) EXPECT_FALSE(closing.contains(row.front()));
                    if (r + 1 < rows.size()) EXPECT_FALSE(opening.contains(row.back()));
                    // A row gives up at most one character to the rule (the wrap keeps the
                    // last full-width column of a continued row free, rule or not, and a
                    // half-width character before can leave one column more).
                    if (r + 1 < rows.size()) EXPECT_GE(columns, wrapBytes - 5);
                }
                // The same text wrapped at any character, as the editor did before.
                s.editor.SendScintilla(QsciScintillaBase::SCI_SETWRAPMODE, QsciScintillaBase::SC_WRAP_CHAR);
                QApplication::processEvents();
                const QStringList plain = rowsOfFirstLine(s.editor);
                for (int r = 1; r < plain.size(); ++r)
                    if (closing.contains(plain[r].front()) || opening.contains(plain[r - 1].back())) ++plainFaults;
            }
        }
    }
    // The cases do reach the places a plain wrap gets wrong.
    EXPECT_GT(plainFaults, 10);

    // Half-width words are not split: each row starts at a word.
    const QString words = QStringLiteral("select alpha, bravo_charlie, delta from echo_foxtrot where golf = 'hotel'");
    s.editor.setSettings(st);
    s.editor.setText(words);
    QApplication::processEvents();
    const QStringList rows = rowsOfFirstLine(s.editor);
    ASSERT_GE(rows.size(), 3);
    for (int r = 1; r < rows.size(); ++r) {
        const QChar last = rows[r - 1].back(), first = rows[r].front();
        EXPECT_FALSE(last.isLetterOrNumber() && first.isLetterOrNumber()) << rows.join(QLatin1Char('|')).toStdString();
        EXPECT_NE(first, QLatin1Char(',')) << rows.join(QLatin1Char('|')).toStdString();
    }
}

// A picture of the editor with every mark and colour for a person to look at; runs only
// when a folder is named.
TEST(EditorExLooksTest, PictureWhenAsked)
{
    const QString folder = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "ZELVAR_SCREENSHOT_DIR not set";
    TEditorExProp prop;
    zelvar::components::applyDefaultEditorProperties(prop, QFont(QStringLiteral("Noto Sans Mono CJK JP"), 11),
                                                     {"SELECT", "FROM", "WHERE", "AS", "AND"});
    TEditorSettings st = prop.Settings();
    st.View.Int.Color = QColor(0x80, 0, 0x80);
    st.View.Str.Color = QColor(0, 0x80, 0x80);
    st.View.Symbol.Color = Qt::blue;
    st.View.DBCS.Color = QColor(0x80, 0x40, 0);
    st.View.Select.Style = 1; // a bold selection
    st.View.Url = TFountainColor{Qt::blue, QColor(0xE0, 0xF0, 0xFF), 0};
    st.View.Mail = TFountainColor{QColor(0, 0x80, 0), QColor(0xE0, 0xFF, 0xE0), 0};
    prop.setSettings(st);
    TEditorExMarks marks = prop.ExMarks();
    marks.setMark(TEditorExMarks::FindMark, Qt::red, true);
    marks.setHit(TFountainColor{Qt::black, Qt::yellow, 1 | 4});
    prop.setExMarks(marks);
    prop.setFindString("EMP");
    Shown s;
    prop.AssignTo(&s.editor);
    s.editor.setText(QString::fromUtf8(
        "/* 社員一覧 */\nSELECT EMPNO AS 社員番号,\t-- 番号\n       SAL * 12 AS 年収\n  FROM "
        "EMP\n WHERE JOB = 'CLERK'　AND DEPTNO = 10;\n-- https://www.zelvar.jp/ info@zelvar.jp"));
    s.editor.setSelection(2, 7, 2, 10);
    QApplication::processEvents();
    EXPECT_TRUE(s.editor.grab().save(folder + QStringLiteral("/editor-looks.png")));

    // Japanese text wrapped at 40 columns by the line-breaking rule, with the ruler.
    st.WrapOption.WrapByte = 40;
    st.Ruler.Visible = true;
    prop.setSettings(st);
    prop.AssignTo(&s.editor);
    s.editor.setText(QString::fromUtf8(
        "-- 本日の処理は、社員一覧（退職者を除く）を「部署別」に集計し、結果を『月次報告』へ書き出します。"
        "完了後、担当者へ連絡すること。\n"
        "SELECT '東京都千代田区丸の内一丁目（本社ビル）「総務部」宛て、至急お届けください。' AS 宛先 FROM DUAL;\n"
        "SELECT EMPNO, ENAME, SAL FROM EMP WHERE DEPTNO IN (10, 20, 30) AND SAL > 1000 ORDER BY SAL DESC;"));
    s.editor.setCursorPosition(0, 0);
    QApplication::processEvents();
    EXPECT_TRUE(s.editor.grab().save(folder + QStringLiteral("/editor-wrap.png")));
}
