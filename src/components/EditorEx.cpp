/*
 * Extends the QScintilla editor with search marks, line backgrounds, bracket jumps, box selection
 * and macros. Search hits and brackets are given as 1-based CP932 byte positions in a line, while
 * the editor counts UTF-8 bytes; mapLine builds the table that links the two. Changes of text,
 * settings or marks set FDirty, and UpdateMarks, run from the editor's update notification among
 * others, then lays indicators and backgrounds for the lines on screen. FindMatches fills the
 * shared list FMatches, which marking and replacing read. While colouring, the lexer calls back
 * into the editor for hits and the selection.
 */
#include "EditorEx.h"

#include "SjisBytes.h"

#include <cmath>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>

#include "components/EditorFountain.h"
#include "components/MacroText.h"
#include "components/RulerBar.h"
#include <Qsci/qscilexersql.h>

#include <Qsci/qscimacro.h>

#include <algorithm>
#include <climits>

using zelvar::components::fromSjis;
using zelvar::components::isSjisLeadByte;
using zelvar::components::lowerSjis;
using zelvar::components::toSjis;

namespace {

// The two strings run in parallel: the bracket at index k of one pairs with index k of the other,
// so an addition goes into both at the same place. FindBracketPair compares single QChars, so an
// entry can't be a surrogate pair.
const QString kOpenBrackets = QString::fromUtf8("(<[{‘“（「『【＜≪");
const QString kCloseBrackets = QString::fromUtf8(")>]}’”）」』】＞≫");

// Background markers, in the priority order after the current line.
enum BackgroundMarker { bgDigit, bgImg0, bgImg1, bgImg2, bgImg3, bgImg4, bgImg5, bgImage, bgEven, bgCount };

// Scintilla takes colours with red in the lowest byte, the reverse of QRgb: red 255, green 128,
// blue 0 gives 0x0080FF.
long rgb(const QColor& c)
{
    return long(c.red()) | (long(c.green()) << 8) | (long(c.blue()) << 16);
}

// Folds similar Japanese characters onto one: full-width letters and digits to
// ASCII, katakana to hiragana. One character stays one character.
QString fuzzyFold(const QString& text)
{
    QString out = text;
    for (QChar& ch : out) {
        const char16_t c = ch.unicode();
        // Both ranges are shifted by a fixed distance: U+FF21 minus 0xFEE0 is U+0041, "A", and
        // U+30AB minus 0x60 is U+304B, "か". As the length stays the same, FindMatches can use an
        // index found in the folded text on the original.
        if ((c >= 0xFF10 && c <= 0xFF19) || (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A))
            ch = QChar(char16_t(c - 0xFEE0));
        else if (c >= 0x30A1 && c <= 0x30F6)
            ch = QChar(char16_t(c - 0x60));
    }
    return out;
}

// The double-byte codes of the full-width symbols that count as separators.
const QSet<int>& fullWidthSymbols()
{
    static const QSet<int> set = [] {
        const QByteArray bytes = toSjis(QString::fromUtf8(
            "　、。，．・：；？！゛゜´｀¨＾￣＿〇ー―‐／＼～∥｜…‥‘’“”（）〔〕［］｛｝〈〉《》「」『』【】"
            "＋－±×÷＝≠＜＞≦≧∞∴♂♀°′″℃￥＄￠￡％＃＆＊＠§☆★○●◎◇◆□■△▲▽"));
        QSet<int> s;
        // Two bytes are read at a time, so every character of the literal has to be a double-byte
        // one; a single-byte character would shift all pairs after it. The key is lead byte times
        // 256 plus trail byte, so the full-width blank 0x81 0x40 is stored as 0x8140.
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            s.insert(static_cast<unsigned char>(bytes[i]) * 256 + static_cast<unsigned char>(bytes[i + 1]));
        return s;
    }();
    return set;
}

} // namespace

// Example: for the line "aあ" starting at document position 100, bytes holds three bytes, byteDoc
// is 100, 101, 101, 104, byteChar is 0, 1, 1, 2, and first is true, true, false, true. The three
// vectors have one element more than bytes, so the end of a hit that reaches the line's end can be
// looked up like any other.
struct TEditorEx::LineMap {
    QString text;              // the line without its line break
    QByteArray bytes;          // its CP932 form
    std::vector<int> byteDoc;  // document position of each byte's character (and the end)
    std::vector<int> byteChar; // QString index of each byte's character (and the end)
    std::vector<bool> first;   // byte starts a character
    int lineStart = 0;
};

TEditorEx::TEditorEx(QWidget* Parent)
    : QsciScintilla(Parent), FExMarks(CreateExMarks()), FMacro(std::make_unique<QsciMacro>(this))
{
    setUtf8(true);
    FLexer = new TSqlFountain(this);
    // The lexer asks through these callbacks each time it colours, so it works with the current
    // search and the live selection and needs no copies that would have to be kept in step.
    FLexer->HitRanges = [this](int line) { return hitRanges(line); };
    FLexer->SelectedRange = [this] { return styledSelection(); };
    setLexer(FLexer);
    setMarginWidth(1, 0);
    // Row marks are kept as invisible markers, so Scintilla moves them along with their lines when
    // text is inserted or deleted. What the user sees of them comes from the background markers
    // defined next, chosen in updateLineBackground.
    for (int m = 0; m < RowMarkCount; ++m)
        markerDefine(QsciScintilla::Invisible, m);
    for (int b = 0; b < bgCount; ++b)
        markerDefine(QsciScintilla::Background, FirstBackgroundMarker + b);
    // Keeps the caret line's background when the editor loses the focus.
    sci(SCI_SETCARETLINEVISIBLEALWAYS, 1);
    FRuler = new TRulerBar(this, this);

    FExMarks.OnChange = [this] { marksChanged(); };
    FVerticalLines.OnChange = [this] { DrawVerticalLines(); };
    // This notification follows edits, scrolling and selection changes. UpdateMarks returns at
    // once when neither the text nor the visible range has changed, so calling it this often is
    // cheap.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        UpdateMarks();
        if (FRuler->isVisible()) FRuler->update();
    });
    connect(this, &QsciScintilla::textChanged, this, [this] { FDirty = true; });
    // The change's cause arrives with the notification before the text changes (the
    // "before" notifications carry the same flags), so textChanged handlers see it.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int, int type, const char*, int, int, int, int, int, int, int) {
                constexpr int textChange =
                    SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT | SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE;
                // Marker, style and indicator changes arrive through the same notification. They
                // are filtered out, or laying marks would overwrite the cause of the last text
                // change.
                if (type & textChange)
                    FUndoRedoChange = (type & (SC_PERFORMED_UNDO | SC_PERFORMED_REDO)) != 0;
            });
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this](int, int) { caretMoved(); });
    connect(this, &QsciScintilla::selectionChanged, this, [this] { restyleSelection(); });
    applySettings();
    applyMarkStyles();
}

TEditorEx::~TEditorEx() = default;

long TEditorEx::sci(unsigned int msg, unsigned long w, long l) const
{
    return SendScintilla(msg, w, l);
}

// --- settings ---------------------------------------------------------------------

void TEditorEx::setSettings(const TEditorSettings& Value)
{
    FSettings = Value;
    applySettings();
}

// The order of steps counts. The lexer is attached again before applyBaseSettings, which reads
// editor.lexer(). applyMarkStyles has to come after it, because the base settings write font and
// colours through style -1, and the hit and selection styles are then set on top.
void TEditorEx::applySettings()
{
    FLexer->setReserveWords(FSettings.ReserveWords);
    FLexer->setCommenter(FSettings.View.Commenter);
    setLexer(nullptr);
    setLexer(FLexer);
    zelvar::components::applyBaseSettings(*this, FSettings);
    if (FSettings.Leftbar.ZeroBase) {
        setMarginType(0, QsciScintilla::TextMarginRightJustified);
    } else {
        clearMarginText();
        setMarginType(0, QsciScintilla::NumberMargin);
    }
    setMarginLineNumbers(0, FSettings.Leftbar.Visible);
    auto* ruler = static_cast<TRulerBar*>(FRuler);
    ruler->Color = FSettings.Ruler.Color;
    ruler->FontColor = FSettings.Ruler.FontColor;
    ruler->MarkColor = FSettings.Ruler.MarkColor;
    layoutRuler();
    applyMarkStyles();
    // The lexer set again colours the whole text, the selection by the new setting.
    FStyledSelection = styledSelection();
    FDirty = true;
    UpdateMarks();
}

void TEditorEx::layoutRuler()
{
    const bool show = FSettings.Ruler.Visible;
    const int h = show ? fontMetrics().height() + 4 : 0;
    // The viewport gives up a strip of h pixels at the top and the ruler is laid over that strip
    // inside the frame; with the ruler hidden, h is 0. The wrap width comes last because it is
    // computed from the viewport's width.
    setViewportMargins(0, h, 0, 0);
    const int fw = frameWidth();
    FRuler->setGeometry(fw, fw, width() - 2 * fw, h);
    FRuler->setVisible(show);
    applyWrapWidth();
}

// Word wrap breaks rows at WrapByte columns: the right margin takes the width beyond
// that column, so a wider window still wraps there and a narrower one at its edge.
void TEditorEx::applyWrapWidth()
{
    const TEditorWrapOption& w = FSettings.WrapOption;
    int right = 1;
    if (w.WordWrap && w.WrapByte > 0) {
        // WrapByte columns of the unrounded column width, half a column to spare: the row
        // of exactly WrapByte columns fits, one more column wraps.
        const double cw = editorColumnWidth(this);
        int margins = int(sci(SCI_GETMARGINLEFT));
        for (int m = 0; m < 5; ++m)
            margins += int(sci(SCI_GETMARGINWIDTHN, m));
        // Example: a viewport of 1000 pixels, margins of 50, columns of 8 and WrapByte 80 give
        // 1000 - 50 - 644 = 306. That leaves 644 pixels for text: 80 columns need 640 and fit, 81
        // need 648 and wrap. In a narrow window the result would be negative and is held at 1.
        right = std::max(1, viewport()->width() - margins - int(std::floor(w.WrapByte * cw + cw / 2)));
    }
    // Runs on every resize, so the message is sent only when the margin really differs; setting it
    // makes the editor lay out its text again.
    if (right != int(sci(SCI_GETMARGINRIGHT))) sci(SCI_SETMARGINRIGHT, 0, right);
}

void TEditorEx::resizeEvent(QResizeEvent* e)
{
    QsciScintilla::resizeEvent(e);
    layoutRuler();
}

void TEditorEx::setFindString(const QString& Value)
{
    if (Value == FFindString) return;
    FFindString = Value;
    updateMatcher();
    marksChanged();
}

void TEditorEx::setExSearchOptions(TExSearchOptions Value)
{
    // Normalised before the comparison, so a value that comes down to the stored options causes no
    // new colouring.
    const TExSearchOptions stored = zelvar::components::normalizeSearchOptions(Value);
    if (stored == FExSearchOptions) return;
    FExSearchOptions = stored;
    updateMatcher();
    marksChanged();
}

void TEditorEx::updateMatcher()
{
    // "$" also matches before the CR LF that ends a middle line.
    const QString pattern = (FExSearchOptions & soFuzzy) ? fuzzyFold(FFindString) : FFindString;
    // PCRE accepts this kind of option only at the very start of a pattern, hence the prefix. A
    // faulty pattern is not reported here; FindMatches checks isValid and finds nothing with it.
    FMatcher.setPattern(QStringLiteral("(*ANYCRLF)") + pattern);
    FMatcher.setPatternOptions((FExSearchOptions & soMatchCase) ? QRegularExpression::NoPatternOption
                                                                : QRegularExpression::CaseInsensitiveOption);
}

void TEditorEx::marksChanged()
{
    applyMarkStyles();
    FDirty = true;
    // The marks of every line may change: drop all line backgrounds first.
    for (int b = 0; b < bgCount; ++b)
        sci(SCI_MARKERDELETEALL, FirstBackgroundMarker + b);
    UpdateMarks();
    showParenPair();
    // The hits' style comes with the colouring: colour the text again when it is next shown.
    sci(SCI_STARTSTYLING, 0, 0x1f);
    viewport()->update();
}

void TEditorEx::applyMarkStyles()
{
    const auto& m = FExMarks;
    // An invalid colour hides the indicator instead of removing its ranges, so IndicatorRanges
    // still finds them although nothing is drawn.
    auto style = [this](int ind, int kind, const QColor& color, bool under = false) {
        sci(SCI_INDICSETSTYLE, ind, color.isValid() ? kind : INDIC_HIDDEN);
        if (color.isValid()) sci(SCI_INDICSETFORE, ind, rgb(color));
        sci(SCI_INDICSETUNDER, ind, under);
    };
    style(IndDBSpace, INDIC_BOX, m.Mark(TEditorExMarks::DBSpaceMark).Color);
    style(IndSpace, INDIC_BOX, m.Mark(TEditorExMarks::SpaceMark).Color);
    style(IndTab, INDIC_STRIKE, m.Mark(TEditorExMarks::TabMark).Color);
    style(IndFindMark, INDIC_PLAIN, m.Mark(TEditorExMarks::FindMark).Color);
    const QColor hitBack = m.Hit().BkColor.isValid() ? m.Hit().BkColor : FSettings.View.Color;
    const QColor hitFore = m.Hit().Color.isValid() ? m.Hit().Color : FSettings.View.FontColor;
    // The box is drawn under the text and fully opaque, so it replaces the background without
    // covering the characters. Their colour comes from the separate indicator IndHitText over the
    // same range.
    style(IndHit, INDIC_STRAIGHTBOX, hitBack, true);
    sci(SCI_INDICSETALPHA, IndHit, 255);
    sci(SCI_INDICSETOUTLINEALPHA, IndHit, 255);
    style(IndHitText, INDIC_TEXTFORE, hitFore);
    style(IndParen, INDIC_TEXTFORE, m.Mark(TEditorExMarks::ParenMark).Color);
    // The hit text's font style (bold, italic, underline) is the colouring's hit style.
    QFont hitFont = FSettings.Font;
    // Style is a set of bits: 1 bold, 2 italic, 4 underline. A value of 5 gives bold and
    // underlined.
    hitFont.setBold(m.Hit().Style & 1);
    hitFont.setItalic(m.Hit().Style & 2);
    hitFont.setUnderline(m.Hit().Style & 4);
    FLexer->setFont(hitFont, TSqlFountain::Hit);
    FLexer->setColor(hitFore, TSqlFountain::Hit);
    FLexer->setPaper(hitBack, TSqlFountain::Hit);
    // The selection's font style (bold, italic) is the colouring's selection style; its
    // colours are the selection's own.
    const TFountainColor& select = FSettings.View.Select;
    QFont selectFont = FSettings.Font;
    selectFont.setBold(select.Style & 1);
    selectFont.setItalic(select.Style & 2);
    FLexer->setFont(selectFont, TSqlFountain::Selected);
    FLexer->setColor(select.Color.isValid() ? select.Color : FSettings.View.FontColor,
                     TSqlFountain::Selected);
    FLexer->setPaper(select.BkColor.isValid() ? select.BkColor : FSettings.View.Color,
                     TSqlFountain::Selected);
    // Mail addresses and URLs in their text colour over their background colour.
    for (auto [back, text, colour] : {std::tuple{IndUrl, IndUrlText, &FSettings.View.Url},
                                      std::tuple{IndMail, IndMailText, &FSettings.View.Mail}}) {
        style(back, INDIC_STRAIGHTBOX, colour->BkColor, true);
        sci(SCI_INDICSETALPHA, back, 255);
        sci(SCI_INDICSETOUTLINEALPHA, back, 255);
        style(text, INDIC_TEXTFORE, colour->Color);
    }
    sci(SCI_STYLESETBOLD, STYLE_BRACELIGHT, 1);
    if (m.Mark(TEditorExMarks::ParenMark).Color.isValid())
        sci(SCI_STYLESETFORE, STYLE_BRACELIGHT, rgb(m.Mark(TEditorExMarks::ParenMark).Color));

    const TEditorMark& cur = m.Mark(TEditorExMarks::CurrentLine);
    const bool caretLine = m.Indicated() && cur.Visible && cur.Color.isValid();
    sci(SCI_SETCARETLINEVISIBLE, caretLine);
    if (caretLine) sci(SCI_SETCARETLINEBACK, rgb(cur.Color));
    // The array is indexed by BackgroundMarker, so its order has to match that enum exactly;
    // swapping two entries would give marks each other's colours.
    const TEditorExMarks::Kind bgKinds[bgCount] = {
        TEditorExMarks::DigitLine, TEditorExMarks::Img0Line,  TEditorExMarks::Img1Line,
        TEditorExMarks::Img2Line,  TEditorExMarks::Img3Line,  TEditorExMarks::Img4Line,
        TEditorExMarks::Img5Line,  TEditorExMarks::ImageLine, TEditorExMarks::EvenLine};
    for (int b = 0; b < bgCount; ++b)
        if (m.Mark(bgKinds[b]).Color.isValid())
            setMarkerBackgroundColor(m.Mark(bgKinds[b]).Color, FirstBackgroundMarker + b);
}

// --- mapping a line between CP932 bytes and document positions --------------------

TEditorEx::LineMap TEditorEx::mapLine(int Line) const
{
    // Walks the line one character at a time and records, for each CP932 byte, where its character
    // starts in the document and in the QString. The text is fetched through Scintilla's target
    // range, so a target set by a caller is overwritten although the method is const.
    LineMap map;
    map.lineStart = int(sci(SCI_POSITIONFROMLINE, Line));
    const int end = int(sci(SCI_GETLINEENDPOSITION, Line));
    QByteArray utf8(end - map.lineStart, Qt::Uninitialized);
    if (!utf8.isEmpty()) {
        SendScintilla(SCI_SETTARGETRANGE, map.lineStart, end);
        SendScintilla(SCI_GETTARGETTEXT, 0ul, utf8.data());
    }
    map.text = QString::fromUtf8(utf8);
    int doc = map.lineStart;
    for (qsizetype i = 0; i < map.text.size();) {
        const char16_t c = map.text[i].unicode();
        const qsizetype units = QChar::isHighSurrogate(c) && i + 1 < map.text.size() ? 2 : 1;
        QByteArray b;
        int u8;
        // ASCII is copied without a conversion call, as it takes one byte in both encodings. For
        // the rest, the UTF-8 length follows from the code point: a surrogate pair takes 4 bytes,
        // anything below 0x800 takes 2, and other characters take 3.
        if (c < 0x80) {
            b = QByteArray(1, char(c));
            u8 = 1;
        } else {
            b = toSjis(map.text.mid(i, units));
            u8 = units == 2 ? 4 : (c < 0x800 ? 2 : 3);
        }
        for (qsizetype k = 0; k < b.size(); ++k) {
            map.byteDoc.push_back(doc);
            map.byteChar.push_back(int(i));
            map.first.push_back(k == 0);
        }
        map.bytes += b;
        doc += u8;
        i += units;
    }
    // The closing element stands for the position after the last character. On an empty line it is
    // the only one, with byteDoc[0] equal to lineStart.
    map.byteDoc.push_back(doc);
    map.byteChar.push_back(int(map.text.size()));
    map.first.push_back(true);
    return map;
}

QString TEditorEx::LogicalLineText(int Line) const
{
    if (Line < 0 || Line >= lines()) return {};
    return mapLine(Line).text;
}

// --- character classes and matching ------------------------------------------------

char TEditorEx::CharClassAt(const QByteArray& Text, int Index)
{
    const int len = int(Text.size());
    // Positions before and after the text count as separators. IsWholeWord relies on this when a
    // hit touches either end of the line.
    if (Index < 1 || Index > len) return '0';
    const int i = Index - 1;
    int p = 0;
    int clen = 1;
    // Whether a byte is a lead or a trail byte can't be told from its value alone, so the walk
    // starts at the front. It stops at the character containing the byte, so both halves of a
    // double-byte character give the same class.
    while (p < len) {
        clen = isSjisLeadByte(static_cast<unsigned char>(Text[p])) && p + 1 < len ? 2 : 1;
        if (p + clen > i) break;
        p += clen;
    }
    const auto b0 = static_cast<unsigned char>(Text[p]);
    if (clen == 2) {
        const int code = b0 * 256 + static_cast<unsigned char>(Text[p + 1]);
        if (fullWidthSymbols().contains(code)) return '0';
        if (code >= 0x824F && code <= 0x829A) return '3';
        if (code >= 0x8340 && code <= 0x8396) return '4';
        if (code >= 0x829F && code <= 0x82F1) return '5';
        return code < 0x889F ? '0' : '6';
    }
    // Not only blanks and punctuation land here: the underscore, 0x5F, is a separator too, while
    // the hyphen, 0x2D, is left out and counts as class '1' like letters and digits. For a
    // whole-word search, "a_b" is thus three pieces and "a-b" is one.
    if (b0 == 0x00 || b0 == 0x09 || b0 == 0x0A || b0 == 0x0D || (b0 >= 0x20 && b0 <= 0x2C) || b0 == 0x2E ||
        b0 == 0x2F || (b0 >= 0x3A && b0 <= 0x40) || (b0 >= 0x5B && b0 <= 0x60) ||
        (b0 >= 0x7B && b0 <= 0x7E) || b0 == 0xA1 || b0 == 0xA4 || b0 == 0xA5)
        return '0';
    if (b0 >= 0xA2 && b0 <= 0xDF) return '2';
    if (b0 >= 0x80) return '0';
    return '1';
}

bool TEditorEx::IsWholeWord(const QByteArray& Text, int Position, int Length) const
{
    // A word ends where the class changes. In "foo bar", position 1 with length 3 qualifies, as it
    // lies between the line start and a blank. In "foobar" it does not, since "o" and "b" share
    // class '1'. A change between two scripts, such as katakana to hiragana, is a boundary as
    // well.
    const int last = Position + Length - 1;
    return CharClassAt(Text, Position) != CharClassAt(Text, Position - 1) &&
           CharClassAt(Text, last) != CharClassAt(Text, last + 1);
}

// Replaces the contents of FMatches and returns their number. Positions are 1-based CP932 bytes. A
// Line outside the text, an empty search string or an invalid expression leaves the list empty.
int TEditorEx::FindMatches(int Line)
{
    FMatches.clear();
    if (FFindString.isEmpty() || Line < 0 || Line >= lines()) return 0;
    const QString text = LogicalLineText(Line);
    if (FExSearchOptions & soRegexp) {
        if (!FMatcher.isValid()) return 0;
        QString subject = text;
        // Every line but the last gets a CR LF, so that an expression can match the line break. A
        // hit may therefore reach past the line's own bytes, and users of FMatches have to clamp
        // it.
        if (Line < lines() - 1) subject += QLatin1String("\r\n");
        // Fuzzy matching compares folded texts; folding keeps every index in place.
        const QString folded = (FExSearchOptions & soFuzzy) ? fuzzyFold(subject) : subject;
        qsizetype pos = 0;
        while (pos <= subject.size()) {
            const QRegularExpressionMatch m = FMatcher.match(folded, pos);
            if (!m.hasMatch()) break;
            // Empty matches, such as those of "x*", are not recorded. The search moves on by one
            // character, or by two units at a surrogate pair, since staying put would loop
            // forever.
            if (m.capturedLength() == 0) {
                pos = m.capturedStart() + 1;
                if (pos < subject.size() && subject[pos].isLowSurrogate()) ++pos;
                continue;
            }
            const QString found = subject.mid(m.capturedStart(), m.capturedLength());
            FMatches.append(
                TSearchInfo{int(zelvar::platform::sjisLength(subject.left(m.capturedStart()))) + 1,
                            int(zelvar::platform::sjisLength(found)), found});
            pos = m.capturedEnd();
        }
        return int(FMatches.size());
    }
    const QByteArray bytes = toSjis(text);
    const bool matchCase = FExSearchOptions & soMatchCase;
    // Positions found in hay are used on bytes below, which relies on lowerSjis keeping the
    // length. The reported text is taken from bytes and so keeps its original case.
    const QByteArray hay = matchCase ? bytes : lowerSjis(bytes);
    const QByteArray needle = matchCase ? toSjis(FFindString) : lowerSjis(toSjis(FFindString));
    // Character starts, so that a match never begins on a second byte.
    std::vector<bool> starts(size_t(bytes.size()) + 1, true);
    // Some trail bytes have the values of ASCII characters: "表" is 0x95 0x5C, and 0x5C is also the
    // backslash. Without this table, a search for a backslash would hit the second half of that
    // character.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (isSjisLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size())
            starts[size_t(++i)] = false;
    qsizetype from = 0;
    while (from < hay.size()) {
        const qsizetype i = hay.indexOf(needle, from);
        if (i < 0) break;
        if (!starts[size_t(i)]) {
            from = i + 1;
            continue;
        }
        if (!(FExSearchOptions & soWholeWord) || IsWholeWord(bytes, int(i) + 1, int(needle.size())))
            FMatches.append(
                TSearchInfo{int(i) + 1, int(needle.size()), fromSjis(bytes.mid(i, needle.size()))});
        // The search goes on behind the hit, so hits never overlap: "aa" in "aaaa" is found at 1
        // and 3. A hit rejected by the whole-word test is skipped over in the same way.
        from = i + needle.size();
    }
    return int(FMatches.size());
}

int TEditorEx::ReplaceMatches(TReplaceInfo& Info)
{
    Info.PastLineEnd = false;
    const int count = FindMatches(Info.Row);
    QByteArray bytes = toSjis(LogicalLineText(Info.Row));
    const QByteArray replacement = toSjis(Info.Replacement);
    // Goes from the last hit to the first, so that a replacement of another length does not shift
    // the positions still to be handled.
    for (qsizetype k = FMatches.size() - 1; k >= 0; --k) {
        const TSearchInfo& m = FMatches[k];
        // A regular expression may have taken in the line break. In the line "ba", a hit on "a"
        // plus CR LF has position 2 and length 3; 1 + 3 exceeds 2 bytes, so PastLineEnd is set and
        // only the one existing byte is replaced. The line break itself is not part of ResultText.
        if (m.Position - 1 + m.Length > bytes.size())
            Info.PastLineEnd = Info.PastLineEnd || k == FMatches.size() - 1;
        const qsizetype start = std::min<qsizetype>(m.Position - 1, bytes.size());
        const qsizetype len = std::min<qsizetype>(m.Length, bytes.size() - start);
        bytes.replace(start, len, replacement);
    }
    Info.ResultText = fromSjis(bytes);
    return count;
}

// --- marks over the visible lines -----------------------------------------------------

namespace {

// URLs and mail addresses in a line's text.
const QRegularExpression& urlPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"((?:https?|ftp)://[^\s"'<>()]+)"));
    return pattern;
}
const QRegularExpression& mailPattern()
{
    // The look-behind keeps a match from starting in the middle of a longer word or right after a
    // colon or slash, as inside a URL. The domain needs at least one dot, so "a@b" alone is not
    // marked.
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![A-Za-z0-9._%+:/-])[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)"));
    return pattern;
}

} // namespace

void TEditorEx::UpdateMarks()
{
    // The messages sent below can raise notifications that lead back here, and a nested run would
    // work on half-laid marks.
    if (FUpdating) return;
    const int lineCount = lines();
    const int firstVisible = int(sci(SCI_GETFIRSTVISIBLELINE));
    const int onScreen = std::max<int>(1, int(sci(SCI_LINESONSCREEN)));
    // Rows on screen are not document lines once text is wrapped, hence the conversion. The clamps
    // keep the range valid at the end of the text, where the row after the last visible one may
    // not exist.
    const int first =
        std::clamp(int(sci(SCI_DOCLINEFROMVISIBLE, firstVisible)), 0, std::max(0, lineCount - 1));
    const int last = std::clamp(int(sci(SCI_DOCLINEFROMVISIBLE, firstVisible + onScreen)), first,
                                std::max(0, lineCount - 1));
    if (!FDirty && first == FMarkedFirst && last == FMarkedLast) return;
    FUpdating = true;
    const int length = int(sci(SCI_GETLENGTH));
    // The indicators are cleared over the whole document, not only on screen, because lines marked
    // earlier may have scrolled away or moved since.
    for (int ind : {IndDBSpace, IndSpace, IndTab, IndFindMark, IndHit, IndHitText, IndUrl, IndUrlText,
                    IndMail, IndMailText}) {
        sci(SCI_SETINDICATORCURRENT, ind);
        sci(SCI_INDICATORCLEARRANGE, 0, length);
    }
    const auto& m = FExMarks;
    const bool indicated = m.Indicated();
    const bool dbSpace = m.Mark(TEditorExMarks::DBSpaceMark).Visible;
    const bool space = m.Mark(TEditorExMarks::SpaceMark).Visible;
    const bool tab = m.Mark(TEditorExMarks::TabMark).Visible;
    const bool find = m.Mark(TEditorExMarks::FindMark).Visible && !FFindString.isEmpty();
    int caretLine = 0, caretIndex = 0;
    getCursorPosition(&caretLine, &caretIndex);
    auto fill = [this](int ind, int start, int end) {
        if (end > start) {
            sci(SCI_SETINDICATORCURRENT, ind);
            sci(SCI_INDICATORFILLRANGE, start, end - start);
        }
    };
    for (int line = first; line <= last && lineCount > 0; ++line) {
        if (FSettings.Leftbar.ZeroBase && FSettings.Leftbar.Visible)
            setMarginText(line, QString::number(line), 0);
        updateLineBackground(line, caretLine);
        const LineMap map = mapLine(line);
        for (const auto& [pattern, back, fore] : {std::tuple{&urlPattern(), IndUrl, IndUrlText},
                                                  std::tuple{&mailPattern(), IndMail, IndMailText}}) {
            for (auto it = pattern->globalMatch(map.text); it.hasNext();) {
                const QRegularExpressionMatch link = it.next();
                // The regular expression counts UTF-16 units and the editor UTF-8 bytes, so the
                // text before the link is converted to find its length. A link after "あ" has index
                // 1 but starts 3 bytes into the line.
                const int start = map.lineStart + int(map.text.left(link.capturedStart()).toUtf8().size());
                const int end = start + int(link.captured().toUtf8().size());
                fill(back, start, end);
                fill(fore, start, end);
            }
        }
        if (!indicated || !(dbSpace || space || tab || find)) continue;
        if (dbSpace || space || tab) {
            for (size_t b = 0; b < size_t(map.bytes.size()); ++b) {
                if (!map.first[b]) continue;
                const QChar c = map.text[map.byteChar[b]];
                // The character's cells: one byte for a blank or TAB, two for "　".
                const int start = map.byteDoc[b];
                if (c == QChar(0x3000) && dbSpace)
                    fill(IndDBSpace, start, map.byteDoc[b + 2]);
                else if (c == QLatin1Char(' ') && space)
                    fill(IndSpace, start, map.byteDoc[b + 1]);
                else if (c == QLatin1Char('\t') && tab)
                    fill(IndTab, start, map.byteDoc[b + 1]);
            }
        }
        if (find && FindMatches(line) > 0) {
            const int n = int(map.bytes.size());
            for (const TSearchInfo& hit : std::as_const(FMatches)) {
                // A hit that includes the line break is cut at the line's last byte. If it covers
                // nothing but the break, start equals end and fill draws nothing.
                const int b0 = std::min(hit.Position - 1, n);
                const int b1 = std::min(hit.Position - 1 + hit.Length, n);
                const int start = map.byteDoc[size_t(b0)];
                const int end = map.byteDoc[size_t(b1)];
                fill(IndHit, start, end);
                fill(IndHitText, start, end);
                fill(IndFindMark, start, end);
            }
        }
    }
    FMarkedFirst = first;
    FMarkedLast = last;
    FDirty = false;
    FUpdating = false;
}

void TEditorEx::updateLineBackground(int Line, int CaretLine)
{
    // The old background goes first, so the method can be repeated for a line without piling up
    // markers. A line ends up with one background marker at most.
    for (int b = 0; b < bgCount; ++b)
        sci(SCI_MARKERDELETE, Line, FirstBackgroundMarker + b);
    const auto& m = FExMarks;
    if (!m.Indicated()) return;
    if (Line == CaretLine && m.Mark(TEditorExMarks::CurrentLine).Visible)
        return; // the caret line's own background
    const unsigned marks = RowMarks(Line);
    const bool zeroBase = FSettings.Leftbar.ZeroBase;
    struct Candidate {
        TEditorExMarks::Kind kind;
        bool holds;
        int marker;
    };
    const Candidate order[] = {
        {TEditorExMarks::DigitLine, (marks & 0x3FF) != 0, bgDigit},
        {TEditorExMarks::Img0Line, (marks & 0x400) != 0, bgImg0},
        {TEditorExMarks::Img1Line, (marks & 0x800) != 0, bgImg1},
        {TEditorExMarks::Img2Line, (marks & 0x1000) != 0, bgImg2},
        {TEditorExMarks::Img3Line, (marks & 0x2000) != 0, bgImg3},
        {TEditorExMarks::Img4Line, (marks & 0x4000) != 0, bgImg4},
        {TEditorExMarks::Img5Line, (marks & 0x8000) != 0, bgImg5},
        {TEditorExMarks::ImageLine, (marks & 0xFC00) != 0, bgImage},
        {TEditorExMarks::EvenLine, (Line + (zeroBase ? 0 : 1)) % 2 == 0, bgEven},
    };
    for (const Candidate& c : order) {
        const TEditorMark& mark = m.Mark(c.kind);
        if (!mark.Visible || !c.holds) continue;
        // A winning mark without a valid colour leaves the line plain; entries further down the
        // order are not tried.
        if (mark.Color.isValid()) sci(SCI_MARKERADD, Line, FirstBackgroundMarker + c.marker);
        return;
    }
}

// Gives the lexer the hits of a line as pairs of document positions, start included and end
// excluded. Colouring can set in while another method is still going through FMatches, which
// FindMatches overwrites; the old list is therefore put back before returning.
QList<QPair<int, int>> TEditorEx::hitRanges(int Line)
{
    QList<QPair<int, int>> ranges;
    if (!FExMarks.Mark(TEditorExMarks::FindMark).Visible || FFindString.isEmpty()) return ranges;
    // The marks being laid may be reading the match list: keep it as it is.
    const QList<TSearchInfo> kept = FMatches;
    if (FindMatches(Line) > 0) {
        const LineMap map = mapLine(Line);
        const int n = int(map.bytes.size());
        for (const TSearchInfo& hit : std::as_const(FMatches)) {
            const int b0 = std::min(hit.Position - 1, n);
            const int b1 = std::min(hit.Position - 1 + hit.Length, n);
            ranges.append({map.byteDoc[size_t(b0)], map.byteDoc[size_t(b1)]});
        }
    }
    FMatches = kept;
    return ranges;
}

// --- the paint layer: caret row underline, line-end and end-of-file marks -------------

void TEditorEx::paintEvent(QPaintEvent* e)
{
    QsciScintilla::paintEvent(e);
    paintMarks();
}

void TEditorEx::paintMarks()
{
    const TEditorMarks& mk = FSettings.Marks;
    if (!mk.Underline.Visible && !mk.RetMark.Visible && !mk.EofMark.Visible) return;
    QPainter p(viewport());
    const int rh = std::max<int>(1, int(sci(SCI_TEXTHEIGHT, 0)));
    const int cw = std::max<int>(1, int(SendScintilla(SCI_TEXTWIDTH, STYLE_DEFAULT, "9")));
    // The x position where text begins: the left padding plus the widths of the five margins.
    // Clipping to it keeps arrows and underline out of the line number area.
    int textLeft = int(sci(SCI_GETMARGINLEFT));
    for (int m = 0; m < 5; ++m)
        textLeft += int(sci(SCI_GETMARGINWIDTHN, m));
    const int h = viewport()->height();
    const QColor ink = FSettings.View.FontColor.isValid() ? FSettings.View.FontColor : QColor(Qt::black);
    const int lineCount = lines();
    const int firstVisible = int(sci(SCI_GETFIRSTVISIBLELINE));
    const int onScreen = int(sci(SCI_LINESONSCREEN)) + 1;
    const int first =
        std::clamp(int(sci(SCI_DOCLINEFROMVISIBLE, firstVisible)), 0, std::max(0, lineCount - 1));
    const int last = std::clamp(int(sci(SCI_DOCLINEFROMVISIBLE, firstVisible + onScreen)), first,
                                std::max(0, lineCount - 1));
    p.setClipRect(QRect(textLeft, 0, viewport()->width() - textLeft, h));
    for (int line = first; line <= last; ++line) {
        // The line end is asked for as a point on screen, so on a wrapped line the mark lands on
        // the last of its rows. Lines whose end lies above or below the viewport are skipped.
        const long end = sci(SCI_GETLINEENDPOSITION, line);
        const int x = int(sci(SCI_POINTXFROMPOSITION, 0, end));
        const int y = int(sci(SCI_POINTYFROMPOSITION, 0, end));
        if (y + rh < 0 || y > h) continue;
        if (line < lineCount - 1) {
            if (!mk.RetMark.Visible || !mk.RetMark.Color.isValid()) continue;
            // A downward arrow in the cell after the line's last character.
            p.setPen(mk.RetMark.Color);
            const int mx = x + cw / 2;
            const int top = y + rh / 4;
            const int bottom = y + rh - rh / 4;
            const int d = std::max(2, cw / 3);
            p.drawLine(mx, top, mx, bottom);
            p.drawLine(mx, bottom, mx - d, bottom - d);
            p.drawLine(mx, bottom, mx + d, bottom - d);
        } else if (mk.EofMark.Visible) {
            // On a transparent background, so line backgrounds stay visible under it.
            p.setPen(mk.EofMark.Color.isValid() ? mk.EofMark.Color : ink);
            p.setFont(FSettings.Font);
            p.drawText(QRect(x, y, cw * 6, rh), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("[EOF]"));
        }
    }
    if (mk.Underline.Visible && mk.Underline.Color.isValid()) {
        const long pos = sci(SCI_GETCURRENTPOS);
        // Follows the caret's own row, so on a wrapped line only that row is underlined.
        const int y = int(sci(SCI_POINTYFROMPOSITION, 0, pos)) + rh - 1;
        if (y >= 0 && y < h) {
            p.setPen(mk.Underline.Color);
            p.drawLine(textLeft, y, viewport()->width() - 1, y);
        }
    }
}

QList<QPair<int, int>> TEditorEx::IndicatorRanges(int Indicator) const
{
    QList<QPair<int, int>> ranges;
    const int length = int(sci(SCI_GETLENGTH));
    int pos = 0;
    // Steps from one border of the indicator to the next and keeps the stretches where it is set.
    // For an indicator used nowhere, the editor returns an end that does not advance, and the loop
    // stops there.
    while (pos < length) {
        const int end = int(sci(SCI_INDICATOREND, Indicator, pos));
        if (sci(SCI_INDICATORVALUEAT, Indicator, pos)) ranges.append({pos, end > pos ? end : length});
        if (end <= pos) break;
        pos = end;
    }
    return ranges;
}

// --- row marks ------------------------------------------------------------------------

void TEditorEx::PutRowMark(int Line, int Mark)
{
    // Setting a mark that is already there is skipped, because markerAdd would stack a second copy
    // that a single delete might leave behind.
    if (Mark >= 0 && Mark < RowMarkCount && !(RowMarks(Line) & (1u << Mark))) {
        markerAdd(Line, Mark);
        FDirty = true;
        UpdateMarks();
    }
}

void TEditorEx::DeleteRowMark(int Line, int Mark)
{
    if (Mark >= 0 && Mark < RowMarkCount) {
        markerDelete(Line, Mark);
        FDirty = true;
        UpdateMarks();
    }
}

unsigned TEditorEx::RowMarks(int Line) const
{
    // The editor's marker mask also contains the background markers; the mask built here keeps the
    // lowest RowMarkCount bits.
    return unsigned(markersAtLine(Line)) & ((1u << RowMarkCount) - 1);
}

// --- columns and rows ------------------------------------------------------------------

int TEditorEx::ColumnToCharIndex(int Row, int Column) const
{
    if (Row < 0 || Row >= lines() || Column < 0) return -1;
    const LineMap map = mapLine(Row);
    const int tabs = std::max(1, FSettings.Caret.TabSpaceCount);
    int col = 0;
    const int n = int(map.bytes.size());
    for (int b = 0; b < n;) {
        const bool dbcs = isSjisLeadByte(static_cast<unsigned char>(map.bytes[b])) && b + 1 < n;
        // A TAB reaches to the next multiple of the tab width. With width 4 and the line "a", TAB,
        // "b", the TAB covers columns 1 to 3, so column 2 gives 1 and column 4 gives 2. Any column
        // past the text gives 3, the byte count. The result is a 0-based byte index, and for a
        // double-byte character both columns give its first byte.
        const int width = map.bytes[b] == '\t' ? tabs - col % tabs : (dbcs ? 2 : 1);
        if (Column < col + width) return b;
        col += width;
        b += dbcs ? 2 : 1;
    }
    return n;
}

int TEditorEx::FirstRowOfLine(int Row) const
{
    // Asking for the row of the line after the last one yields the total number of rows. A Row
    // outside that range is handed back unchanged.
    const int rows = int(sci(SCI_VISIBLEFROMDOCLINE, lines()));
    if (Row < 0 || Row >= rows) return Row;
    const int line = int(sci(SCI_DOCLINEFROMVISIBLE, Row));
    return int(sci(SCI_VISIBLEFROMDOCLINE, line));
}

int TEditorEx::LastRowOfLine(int Row) const
{
    const int rows = int(sci(SCI_VISIBLEFROMDOCLINE, lines()));
    if (Row < 0 || Row >= rows) return Row;
    const int line = int(sci(SCI_DOCLINEFROMVISIBLE, Row));
    // Example: a line that starts at row 5 and is wrapped into 3 rows ends at 5 + 3 - 1 = 7.
    return int(sci(SCI_VISIBLEFROMDOCLINE, line)) + int(sci(SCI_WRAPCOUNT, line)) - 1;
}

// --- guide lines -----------------------------------------------------------------------

int TEditorEx::DrawVerticalLines()
{
    // The editor only adds guide lines, so the old ones are removed first; otherwise each call
    // would pile up another set.
    sci(SCI_MULTIEDGECLEARALL);
    int drawn = 0;
    for (int i = 0; i < FVerticalLines.Count(); ++i) {
        const TVerticalLine& l = FVerticalLines.Items(i);
        if (!l.Visible) continue;
        sci(SCI_MULTIEDGEADDLINE, l.Position, rgb(l.Color.isValid() ? l.Color : QColor(Qt::black)));
        ++drawn;
    }
    sci(SCI_SETEDGEMODE, drawn > 0 ? 3 /* EDGE_MULTILINE */ : EDGE_NONE);
    return FVerticalLines.Count();
}

// --- brackets --------------------------------------------------------------------------

bool TEditorEx::FindBracketPair(int Line, int Index)
{
    // Looks for the partner of the bracket at a 1-based byte index and fills FParen and FParenPos.
    // Element 0 is the bracket asked about and element 1 its partner, whichever of them opens.
    // Both count only while FParenFound is true, and a failed search leaves it false.
    FParenFound = false;
    if (Line < 0 || Line >= lines()) return false;
    LineMap map = mapLine(Line);
    const int n = int(map.bytes.size());
    if (Index < 1 || Index > n) return false;
    int b = Index - 1;
    // An index on the second byte of a double-byte character is moved back to its first, so a
    // full-width bracket is found from either half.
    while (b > 0 && !map.first[size_t(b)])
        --b;
    const qsizetype ci = map.byteChar[size_t(b)];
    const QChar bracket = map.text[ci];
    qsizetype k = kOpenBrackets.indexOf(bracket);
    const bool forward = k >= 0;
    if (!forward) k = kCloseBrackets.indexOf(bracket);
    if (k < 0) return false;
    const QChar partner = forward ? kCloseBrackets[k] : kOpenBrackets[k];
    // The walk begins on the bracket itself, which brings depth to 1. In "(a(b))" from byte 1,
    // depth goes 1, 2, 1, 0, and the partner is byte 6. Other kinds of brackets are not counted,
    // so "([)" still pairs the round ones.
    int depth = 0;
    int line = Line;
    qsizetype pos = ci;
    QString text = map.text;
    const int lineCount = lines();
    for (;;) {
        if (pos >= 0 && pos < text.size()) {
            const QChar c = text[pos];
            if (c == bracket)
                ++depth;
            else if (c == partner && --depth == 0)
                break;
            pos += forward ? 1 : -1;
            continue;
        }
        // The search runs on through the neighbouring lines to the start or end of the text. An
        // unpaired bracket in a long text therefore costs a pass over all lines on that side.
        line += forward ? 1 : -1;
        if (line < 0 || line >= lineCount) return false;
        text = LogicalLineText(line);
        pos = forward ? 0 : text.size() - 1;
    }
    const LineMap other = line == Line ? map : mapLine(line);
    auto byteOf = [](const LineMap& m, qsizetype charIndex) {
        for (size_t i = 0; i < m.byteChar.size(); ++i)
            if (m.byteChar[i] == charIndex) return int(i);
        return int(m.bytes.size());
    };
    const int ob = byteOf(other, pos);
    FParen[0] = TParenInfo{Line, b + 1, QString(bracket)};
    FParen[1] = TParenInfo{line, ob + 1, QString(partner)};
    FParenPos[0] = map.byteDoc[size_t(b)];
    FParenPos[1] = other.byteDoc[size_t(ob)];
    FParenFound = true;
    return true;
}

// The character right of the caret: its 1-based byte index in the caret line.
static int caretByteIndex(const TEditorEx& e, int& line)
{
    // Measures the text from the line start to the caret in CP932 bytes and adds 1. After "あb"
    // that is 3 + 1 = 4, and at the line start it is 1. At the line's end the index lies one past
    // the last byte, which FindBracketPair rejects.
    const int pos = int(e.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    line = int(e.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos));
    const int start = int(e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
    QByteArray utf8(pos - start, Qt::Uninitialized);
    if (!utf8.isEmpty()) {
        e.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, start, pos);
        e.SendScintilla(QsciScintillaBase::SCI_GETTARGETTEXT, 0ul, utf8.data());
    }
    return int(zelvar::platform::sjisLength(QString::fromUtf8(utf8))) + 1;
}

void TEditorEx::showParenPair()
{
    sci(SCI_SETINDICATORCURRENT, IndParen);
    sci(SCI_INDICATORCLEARRANGE, 0, sci(SCI_GETLENGTH));
    sci(SCI_BRACEHIGHLIGHT, -1, -1);
    FParenFound = false;
    if (!FExMarks.Mark(TEditorExMarks::ParenMark).Visible) return;
    int line = 0;
    const int index = caretByteIndex(*this, line);
    // While text is selected the pair is found but not highlighted, so FParen may be filled
    // although nothing shows.
    if (!FindBracketPair(line, index) || hasSelectedText()) return;
    for (int i = 0; i < 2; ++i) {
        // SCI_POSITIONAFTER gives the start of the next character; a full-width bracket takes
        // three bytes in UTF-8, so a fixed length of 1 would cover only part of it.
        const int len = int(sci(SCI_POSITIONAFTER, FParenPos[i])) - FParenPos[i];
        sci(SCI_INDICATORFILLRANGE, FParenPos[i], len);
    }
    sci(SCI_BRACEHIGHLIGHT, FParenPos[0], FParenPos[1]);
}

QPair<int, int> TEditorEx::styledSelection() const
{
    // Only a bold or italic selection needs styles of its own: colours come with the
    // selection itself.
    if (!(FSettings.View.Select.Style & 3)) return {};
    const int start = int(sci(SCI_GETSELECTIONSTART));
    const int end = int(sci(SCI_GETSELECTIONEND));
    return end > start ? QPair<int, int>(start, end) : QPair<int, int>();
}

void TEditorEx::restyleSelection()
{
    // Called on every change of the selection. Without bold or italic both ranges are empty and
    // equal, so the usual case ends right here without new colouring.
    const QPair<int, int> now = styledSelection();
    if (now == FStyledSelection) return;
    // The lines of the old and the new range are coloured again.
    int from = INT_MAX, to = -1;
    for (const QPair<int, int>& r : {FStyledSelection, now}) {
        if (r.second <= r.first) continue;
        from = std::min(from, r.first);
        to = std::max(to, r.second);
    }
    // Stored only now, because the loop above still needs the old range: its text has to lose the
    // selection style. A negative "to" means that both ranges were empty.
    FStyledSelection = now;
    if (to < 0) return;
    const int first = int(sci(SCI_POSITIONFROMLINE, sci(SCI_LINEFROMPOSITION, from)));
    const int last = int(sci(SCI_GETLINEENDPOSITION, sci(SCI_LINEFROMPOSITION, to)));
    sci(SCI_COLOURISE, first, last);
}

void TEditorEx::caretMoved()
{
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    if (line != FLastCaretLine) {
        // The line left behind gets its normal background back. Its number is checked first, since
        // the text may have become shorter in the meantime.
        if (FLastCaretLine >= 0 && FLastCaretLine < lines()) updateLineBackground(FLastCaretLine, line);
        updateLineBackground(line, line);
        FLastCaretLine = line;
        // The caret row's underline moves with it.
        if (FSettings.Marks.Underline.Visible) viewport()->update();
    }
    showParenPair();
}

void TEditorEx::JumpToBracket()
{
    int line = 0;
    const int index = caretByteIndex(*this, line);
    // The character right of the caret is tried first, then the one on its left. In "(a)" with the
    // caret at the end, index 4 is past the line, index 3 finds the closing bracket, and the caret
    // goes in front of the opening one. That bracket is now on its right, so a second call leads
    // to the closing one.
    if (!FindBracketPair(line, index) && !(index > 1 && FindBracketPair(line, index - 1))) return;
    SendScintilla(SCI_GOTOPOS, FParenPos[1]);
}

// --- indent, keys, mouse ---------------------------------------------------------------

namespace {

// The lines the selection covers; a selection that ends at a line's start leaves
// that line out.
void selectedLines(QsciScintilla& e, int& first, int& last)
{
    int l1, i1, l2, i2;
    e.getSelection(&l1, &i1, &l2, &i2);
    first = l1;
    last = (i2 == 0 && l2 > l1) ? l2 - 1 : l2;
}

} // namespace

void TEditorEx::IndentSelection()
{
    int first, last;
    selectedLines(*this, first, last);
    const QString unit = FSettings.Caret.SoftTab ? QString(std::max(1, FSettings.Caret.TabSpaceCount), ' ')
                                                 : QStringLiteral("\t");
    // The undo group makes the change of all lines a single undo step.
    beginUndoAction();
    for (int l = first; l <= last; ++l)
        insertAt(unit, l, 0);
    endUndoAction();
    // Selects the lines whole, up to the start of the line after them. selectedLines leaves that
    // last line out, so pressing Tab again affects the same lines. After the last line of the text
    // there is none to go to, so the selection ends at that line's length.
    setSelection(first, 0, last + 1 < lines() ? last + 1 : last, last + 1 < lines() ? 0 : lineLength(last));
}

void TEditorEx::UnindentSelection()
{
    int first, last;
    selectedLines(*this, first, last);
    const int n = std::max(1, FSettings.Caret.TabSpaceCount);
    beginUndoAction();
    for (int l = first; l <= last; ++l) {
        const QString t = text(l);
        int cut = 0;
        // With hard tabs, one leading TAB is one level. Otherwise up to TabSpaceCount blanks are
        // taken, so with a count of 4 a line with two blanks loses both and a line without any
        // stays as it is.
        if (!FSettings.Caret.SoftTab && t.startsWith(QLatin1Char('\t')))
            cut = 1;
        else
            while (cut < n && cut < t.size() && t[cut] == QLatin1Char(' '))
                ++cut;
        if (cut > 0) {
            setSelection(l, 0, l, cut);
            removeSelectedText();
        }
    }
    endUndoAction();
    setSelection(first, 0, last + 1 < lines() ? last + 1 : last, last + 1 < lines() ? 0 : lineLength(last));
}

void TEditorEx::keyPressEvent(QKeyEvent* e)
{
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The virtual space opened for a box selection ends with Esc or with the first key pressed
    // once nothing is selected. This runs before the keys are told apart, so it also applies to
    // those that return early.
    if (FBoxSelecting && (e->key() == Qt::Key_Escape || !hasSelectedText())) {
        FBoxSelecting = false;
        FSettings.Caret.FreeCaret = FSavedFreeCaret;
        zelvar::components::applyBaseSettings(*this, FSettings);
    }
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        int l1, i1, l2, i2;
        getSelection(&l1, &i1, &l2, &i2);
        // Tab indents only if the selection spans several lines; otherwise the key goes on to the
        // base class. Qt usually delivers Shift+Tab as Key_Backtab, but Key_Tab with Shift is
        // accepted too.
        if (hasSelectedText() && l2 > l1) {
            if (e->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier))
                UnindentSelection();
            else
                IndentSelection();
            return;
        }
    }
    // Esc still closes an open completion list or call tip first.
    const bool popupOpen = isListActive() || sci(SCI_CALLTIPACTIVE);
    if ((e->key() == Qt::Key_Escape && !popupOpen) ||
        (e->key() == Qt::Key_BracketRight && mods == Qt::ControlModifier)) {
        JumpToBracket();
        return;
    }
    if (e->key() == Qt::Key_Insert && mods == Qt::ShiftModifier) {
        paste();
        return;
    }
    // Swallows the key even if nothing can be cut, so that Shift+Delete without a selection leaves
    // text and clipboard alone.
    if (e->key() == Qt::Key_Delete && mods == Qt::ShiftModifier) {
        if (hasSelectedText() && !isReadOnly()) cut();
        return;
    }
    if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
        setOverwriteMode(!overwriteMode());
        if (OnChangeOverwrite) OnChangeOverwrite(this);
        return;
    }
    QsciScintilla::keyPressEvent(e);
}

void TEditorEx::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        const bool box = e->modifiers() & (Qt::AltModifier | Qt::ControlModifier);
        // The caret setting is saved only when box mode begins; further box clicks leave the saved
        // value alone. During the mode the caret may enter the space behind line ends, and the
        // first plain left click restores the normal options.
        if (box && !FBoxSelecting) {
            FBoxSelecting = true;
            FSavedFreeCaret = FSettings.Caret.FreeCaret;
            sci(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE);
        } else if (!box && FBoxSelecting) {
            FBoxSelecting = false;
            FSettings.Caret.FreeCaret = FSavedFreeCaret;
            zelvar::components::applyBaseSettings(*this, FSettings);
        }
        if (box) {
            // The editor's box selection runs on Alt; Ctrl starts it as well.
            QMouseEvent alt(e->type(), e->position(), e->scenePosition(), e->globalPosition(), e->button(),
                            e->buttons(), Qt::AltModifier, e->pointingDevice());
            // The original event is not passed on as well, since the base class would then handle
            // the same press twice.
            QsciScintilla::mousePressEvent(&alt);
            return;
        }
    }
    QsciScintilla::mousePressEvent(e);
}

void TEditorEx::dropEvent(QDropEvent* e)
{
    // Filled before the base class handles the drop. The list describes the latest drop only and
    // is empty when plain text or remote URLs were dropped.
    DroppedFiles.clear();
    if (e->mimeData()->hasUrls())
        for (const QUrl& url : e->mimeData()->urls())
            if (url.isLocalFile()) DroppedFiles << url.toLocalFile();
    QsciScintilla::dropEvent(e);
}

// --- macros ----------------------------------------------------------------------------

void TEditorEx::StartMacro()
{
    FMacro->clear();
    FMacro->startRecording();
    FRecording = true;
}

void TEditorEx::StopMacro()
{
    if (FRecording) FMacro->endRecording();
    FRecording = false;
}

void TEditorEx::PlayMacro()
{
    // Playing during a recording would add the played commands to the macro. A recording that
    // can't be parsed plays nothing.
    if (FRecording) return;
    // Played from the checked commands rather than as raw messages, so that recorded
    // places stay inside the text played in.
    if (const auto commands = zelvar::components::parseRecordedMacro(FMacro->save()))
        zelvar::components::playRecordedMacro(*this, *commands);
}

QString TEditorEx::MacroText() const
{
    return FMacro->save();
}

bool TEditorEx::SetMacroText(const QString& Text)
{
    // Played back as raw editor messages: anything but what a recording gives is refused
    // and the macro held so far stays.
    if (!zelvar::components::isRecordedMacroText(Text)) return false;
    // QsciMacro::load discards the old macro even if it then fails, so a copy is kept and loaded
    // again in that case.
    const QString kept = FMacro->save();
    if (FMacro->load(Text)) return true;
    FMacro->load(kept);
    return false;
}

// --- base settings ---------------------------------------------------------------------

namespace zelvar::components {

void applyBaseSettings(QsciScintilla& editor, const TEditorSettings& s)
{
    auto* lexer = editor.lexer();
    const QColor paper = s.View.Color.isValid() ? s.View.Color : QColor(Qt::white);
    const QColor ink = s.View.FontColor.isValid() ? s.View.FontColor : QColor(Qt::black);
    // With a lexer attached, font and colours have to go to its styles, because these override the
    // editor's own. Style -1 addresses all of them and so comes before the single styles, which it
    // would overwrite.
    if (lexer) {
        lexer->setDefaultFont(s.Font);
        lexer->setFont(s.Font, -1);
        lexer->setDefaultPaper(paper);
        lexer->setPaper(paper, -1);
        lexer->setDefaultColor(ink);
        lexer->setColor(ink, -1);
        // Applies one colour setting to several styles. A colour left invalid falls back to the
        // general ink or paper, so only deviations need to be set.
        auto fountain = [&](const TFountainColor& f, std::initializer_list<int> styles) {
            for (int st : styles) {
                lexer->setColor(f.Color.isValid() ? f.Color : ink, st);
                lexer->setPaper(f.BkColor.isValid() ? f.BkColor : paper, st);
                QFont font = s.Font;
                font.setBold(f.Style & 1);
                font.setItalic(f.Style & 2);
                font.setUnderline(f.Style & 4);
                lexer->setFont(font, st);
            }
        };
        if (qobject_cast<TSqlFountain*>(lexer)) {
            fountain(s.View.Ank, {TSqlFountain::Ank});
            fountain(s.View.Bracket, {TSqlFountain::Bracket});
            fountain(s.View.Comment, {TSqlFountain::Comment});
            fountain(s.View.Int, {TSqlFountain::Int});
            fountain(s.View.Reserve, {TSqlFountain::Reserve});
            fountain(s.View.Str, {TSqlFountain::Str});
            fountain(s.View.Symbol, {TSqlFountain::Symbol});
            fountain(s.View.DBCS, {TSqlFountain::DBCS});
        } else {
            // The style numbers here are those of QsciLexerSQL, so this branch expects that lexer.
            // Styles not named keep the general look set above.
            fountain(s.View.Comment,
                     {QsciLexerSQL::Comment, QsciLexerSQL::CommentLine, QsciLexerSQL::CommentDoc,
                      QsciLexerSQL::CommentLineHash, QsciLexerSQL::PlusComment});
            fountain(s.View.Bracket, {QsciLexerSQL::Operator});
            fountain(s.View.Reserve, {QsciLexerSQL::Keyword});
        }
    } else {
        editor.setFont(s.Font);
        editor.setPaper(paper);
        editor.setColor(ink);
    }
    if (s.View.Select.BkColor.isValid()) editor.setSelectionBackgroundColor(s.View.Select.BkColor);
    if (s.View.Select.Color.isValid()) editor.setSelectionForegroundColor(s.View.Select.Color);

    editor.setAutoIndent(s.Caret.AutoIndent);
    editor.setTabWidth(std::max(1, s.Caret.TabSpaceCount));
    editor.setIndentationsUseTabs(!s.Caret.SoftTab);
    // Blanks beyond the line end are always reachable for rectangular selections, and for the
    // caret itself only with FreeCaret. Since this sets the whole option, calling the function
    // also ends the state that a box selection turned on in TEditorEx.
    editor.SendScintilla(QsciScintillaBase::SCI_SETVIRTUALSPACEOPTIONS,
                         QsciScintillaBase::SCVS_RECTANGULARSELECTION |
                             (s.Caret.FreeCaret ? QsciScintillaBase::SCVS_USERACCESSIBLE : 0));
    editor.SendScintilla(QsciScintillaBase::SCI_SETCARETSTYLE, s.Caret.Style == 1
                                                                   ? QsciScintillaBase::CARETSTYLE_BLOCK
                                                                   : QsciScintillaBase::CARETSTYLE_LINE);

    editor.setMarginLineNumbers(0, s.Leftbar.Visible);
    // The width is measured from a string of nines, one more than Column and at least two: a
    // Column of 4 reserves room for "99999", leaving a digit's width to spare.
    editor.setMarginWidth(0, s.Leftbar.Visible ? QString(std::max(1, s.Leftbar.Column) + 1, '9') : QString());
    if (!s.Leftbar.Visible) editor.setMarginWidth(0, 0);
    if (s.Leftbar.Color.isValid()) editor.setMarginsBackgroundColor(s.Leftbar.Color);
    if (s.Leftbar.FontColor.isValid()) editor.setMarginsForegroundColor(s.Leftbar.FontColor);

    // The SQL colouring places the break places itself (the Japanese line-breaking rule,
    // half-width words kept whole), which the word mode follows; other colourings wrap
    // at any character.
    const bool placesBreaks = qobject_cast<TSqlFountain*>(lexer) != nullptr;
    editor.setWrapMode(!s.WrapOption.WordWrap ? QsciScintilla::WrapNone
                       : placesBreaks         ? QsciScintilla::WrapWord
                                              : QsciScintilla::WrapCharacter);
}

} // namespace zelvar::components
