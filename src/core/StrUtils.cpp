/*
 * Splits, trims, classifies, converts and pads text for the rest of the program. Splitting,
 * trimming and mapping work on the UTF-16 units of a QString, while the width and double-byte
 * functions first convert to Shift-JIS and count bytes, so one kanji is 1 unit but 2 columns. The
 * width conversions rest on a constant table of half-width katakana, and the character classes
 * serve both the flag set and the proper-case conversion. The functions keep no state between
 * calls and can be called in any order.
 */
#include "StrUtils.h"

#include "platform/TextCodec.h"

#include <array>

using zelvar::platform::isBlankChar;
using zelvar::platform::toSjis;

// Positions are 1-based, with 0 for not found, and a start below 1 counts as 1. With delimiters
// ",;" the text "a,b" gives 2; searching on from 3 gives 0.
int FindDelimiter(const QString& delimiters, const QString& text, int start)
{
    for (qsizetype i = qMax(start, 1) - 1; i < text.size(); ++i)
        if (delimiters.contains(text[i])) return static_cast<int>(i + 1);
    return 0;
}

// Keeps empty items, so n delimiters give n + 1 items: "a,,b" becomes "a", "", "b" and "a,"
// becomes "a", "". Empty text is the exception and gives no item at all.
QStringList SplitByDelimiters(const QString& text, const QString& delimiters)
{
    QStringList out;
    if (text.isEmpty()) return out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (delimiters.contains(text[i])) {
            out << text.mid(from, i - from);
            from = i + 1;
        }
    out << text.mid(from);
    return out;
}

int SplitToStrings(const QString& text, const QString& delimiters, QStringList& strings)
{
    strings = SplitByDelimiters(text, delimiters);
    return static_cast<int>(strings.size());
}

// The index is 0-based. One out of range gives an empty string, which a caller cannot tell from an
// empty item by isEmpty alone.
QString GetDelimitedItem(const QString& text, const QString& delimiters, int index)
{
    const QStringList items = SplitByDelimiters(text, delimiters);
    return index >= 0 && index < items.size() ? items[index] : QString();
}

// Unlike SplitByDelimiters, it drops empty items, so a run of separators counts as one: "a, b;;c"
// gives "a", "b", "c".
void SplitWords(const QString& text, QStringList& strings)
{
    strings.clear();
    QString word;
    for (QChar c : text) {
        if (c == u',' || c == u';' || isBlankChar(c)) {
            if (!word.isEmpty()) strings << word;
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty()) strings << word;
}

QString TrimLeftSpaces(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlankChar(text[i]))
        ++i;
    return text.mid(i);
}

QString TrimRightSpaces(const QString& text)
{
    qsizetype e = text.size();
    while (e > 0 && isBlankChar(text[e - 1]))
        --e;
    return text.left(e);
}

QString TrimSpaces(const QString& text)
{
    return TrimLeftSpaces(TrimRightSpaces(text));
}

QString RemoveLineBreaks(const QString& text)
{
    // Most texts hold no line break: they are returned shared, not copied.
    const qsizetype first = [&] {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text[i] == u'\r' || text[i] == u'\n') return i;
        // The cast matches the type of i, since both returns of the lambda must deduce the same
        // type.
        return qsizetype(-1);
    }();
    if (first < 0) return text;
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size(); ++i)
        if (text[i] != u'\r' && text[i] != u'\n') out.append(text[i]);
    return out;
}

// The gap follows each word, the last one included: "a  b" with count 1 becomes "a b " with a
// blank at the end. Leading blanks vanish, and a count of 0 or less joins the words.
QString CollapseSpaces(const QString& text, int count)
{
    const QString gap(qMax(count, 0), u' ');
    QString out;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
        out += word + gap;
    return out;
}

bool IsLeadByte(unsigned char b)
{
    return zelvar::platform::isLeadByte(b);
}

bool IsTrailByte(unsigned char b)
{
    return zelvar::platform::isTrailByte(b);
}

bool HasDoubleByteChar(const QString& text)
{
    const QByteArray b = toSjis(text);
    for (qsizetype i = 0; i < b.size(); ++i)
        if (IsLeadByte(static_cast<unsigned char>(b[i]))) {
            if (i + 1 < b.size() && IsTrailByte(static_cast<unsigned char>(b[i + 1]))) return true;
            // Steps over the byte after a lead byte, because trail values overlap lead values and
            // would otherwise be read as the start of another character.
            ++i;
        }
    return false;
}

// Any character that toUpper changes counts, not just a to z; digits and kanji do not.
bool HasLowerCase(const QString& text)
{
    return text.toUpper() != text;
}

bool HasWordBreak(const QString& text)
{
    const QByteArray b = toSjis(text);
    for (qsizetype i = 0; i < b.size(); ++i) {
        const auto c = static_cast<unsigned char>(b[i]);
        if (IsLeadByte(c)) {
            if (c == 0x81 || (i + 1 < b.size() && static_cast<unsigned char>(b[i + 1]) == 0x40)) return true;
            // The second byte must not be tested on its own: メ is 0x83 0x81, and its 0x81 would
            // pass for a lead byte of the symbol row.
            ++i;
        } else if (c == ' ') {
            return true;
        }
    }
    return false;
}

namespace {

bool inRange(char16_t c, char16_t lo, char16_t hi)
{
    return c >= lo && c <= hi;
}

// The class of one character, -1 when it has none.
int charClassOf(QChar ch)
{
    const char16_t c = ch.unicode();
    // Control characters have no class. Digits and the blank share the plain class, so the blank
    // is not a symbol here.
    if (c < 0x80) {
        if (c < 0x20 || c == 0x7F) return -1;
        if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return ccHalfLetter;
        if ((c >= u'0' && c <= u'9') || c == u' ') return ccHalfPlain;
        return ccHalfSymbol;
    }
    if (inRange(c, 0xFF61, 0xFF65)) return ccHalfSymbol;
    if (inRange(c, 0xFF66, 0xFF9F)) return ccHalfKatakana;
    if (inRange(c, 0x3041, 0x3096) || inRange(c, 0x309D, 0x309E)) return ccHiragana;
    if (inRange(c, 0x30A1, 0x30FA) || inRange(c, 0x30FC, 0x30FE)) return ccFullKatakana;
    if (inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0x3400, 0x4DBF) || inRange(c, 0xF900, 0xFAFF) ||
        inRange(c, 0x3005, 0x3007))
        return ccKanji;
    if (inRange(c, 0xFF10, 0xFF19) || c == 0x3000) return ccFullPlain;
    if (inRange(c, 0xFF21, 0xFF3A) || inRange(c, 0xFF41, 0xFF5A) || inRange(c, 0x0391, 0x03C9) ||
        inRange(c, 0x0401, 0x0451))
        return ccFullLetter;
    // Letters the ranges above do not name, such as é or Hangul, count as ccKanji. A surrogate
    // half is no letter and ends up as ccFullSymbol.
    if (ch.isLetter()) return ccKanji;
    return ccFullSymbol;
}

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
constexpr std::array<char16_t, 63> HalfToFull = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

// Requires c in U+FF61..U+FF9F, as there is no bounds check. U+FF71 gives index 16, which is
// U+30A2 (ア).
char16_t fullOfHalf(char16_t c)
{
    return HalfToFull[c - 0xFF61];
}

// The half-width form of a full-width kana or punctuation (0 when none).
char16_t halfOfFull(char16_t c)
{
    for (size_t i = 0; i < HalfToFull.size(); ++i)
        if (HalfToFull[i] == c) return static_cast<char16_t>(0xFF61 + i);
    return 0;
}

// Voiced (dakuten) and semi-voiced (handakuten) forms.
bool takesDakuten(char16_t base)
{
    // Plain and voiced kana alternate here, so even offsets are the plain ones. The small ッ at
    // U+30C3 breaks the rhythm, hence a second range starting at ツ. The ハ row goes in steps of
    // three: plain, voiced, semi-voiced.
    if (inRange(base, 0x30AB, 0x30C1)) return (base - 0x30AB) % 2 == 0; // カ..チ
    if (inRange(base, 0x30C4, 0x30C8)) return (base - 0x30C4) % 2 == 0; // ツ, テ, ト
    if (inRange(base, 0x30CF, 0x30DB)) return (base - 0x30CF) % 3 == 0; // ハ..ホ
    return base == 0x30A6;                                              // ウ
}

char16_t withDakuten(char16_t base)
{
    // The voiced form directly follows its base, except that ウ has its ヴ far away at U+30F4.
    return base == 0x30A6 ? 0x30F4 : base + 1;
}

QString toFullWidth(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u' ') {
            out += QChar(0x3000);
        } else if (inRange(c, 0x21, 0x7E)) {
            // Both blocks have the same order, so a fixed shift does it: "A" is 0x41 and becomes
            // 0xFF21.
            out += QChar(c - 0x21 + 0xFF01);
        } else if (inRange(c, 0xFF61, 0xFF9F)) {
            char16_t full = fullOfHalf(c);
            const char16_t next = i + 1 < text.size() ? text[i + 1].unicode() : 0;
            if (next == 0xFF9E && takesDakuten(full)) {
                full = withDakuten(full);
                // The mark is consumed with its base, so ｶ and ﾞ become the single ガ. A mark that
                // does not combine gets its own turn and becomes a full-width mark.
                ++i;
            } else if (next == 0xFF9F && inRange(full, 0x30CF, 0x30DB) && (full - 0x30CF) % 3 == 0) {
                full += 2;
                ++i;
            }
            out += QChar(full);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString toHalfWidth(const QString& text)
{
    QString out;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == 0x3000) {
            out += u' ';
        } else if (inRange(c, 0xFF01, 0xFF5E)) {
            // Must follow the test for U+3000, which lies outside this block and needs its own
            // mapping to the blank.
            out += QChar(c - 0xFF01 + 0x21);
        } else if (char16_t h = halfOfFull(c)) {
            out += QChar(h);
        } else if (inRange(c, 0x30AC, 0x30DD) || c == 0x30F4) {
            // A voiced or semi-voiced katakana: its base and the half-width mark.
            char16_t base = 0;
            char16_t mark = 0;
            if (c == 0x30F4) {
                base = 0x30A6;
                mark = 0xFF9E;
            } else if (takesDakuten(c - 1)) {
                base = c - 1;
                mark = 0xFF9E;
            } else if (inRange(c - 2, 0x30CF, 0x30DB) && (c - 2 - 0x30CF) % 3 == 0) {
                // The semi-voiced form is two above its base. パ (U+30D1) goes back to ハ (U+30CF)
                // and comes out as ﾊ and ﾟ, so the result can be longer than the text.
                base = c - 2;
                mark = 0xFF9F;
            }
            if (base) {
                out += QChar(halfOfFull(base));
                out += QChar(mark);
            } else {
                out += ch;
            }
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace

TCharClassFlags GetCharClassFlags(const QString& text)
{
    TCharClassFlags flags = 0;
    for (QChar c : text) {
        int cls = charClassOf(c);
        // The class number is the bit position. The test keeps -1 away from the shift, which is
        // undefined for negative counts.
        if (cls >= 0) flags |= 1u << cls;
    }
    return flags;
}

// The width counts Shift-JIS bytes: "あ" padded to 4 gets two blanks. Text that is already wider is
// returned uncut.
QString PadLeftSpaces(const QString& text, int width)
{
    const qsizetype len = zelvar::platform::sjisLength(text);
    return len >= width ? text : QString(width - len, u' ') + text;
}

QString FitToWidth(const QString& text, int width, QChar fill)
{
    const QByteArray bytes = toSjis(text);
    if (bytes.size() > width) {
        // A double-byte character that does not fit in whole gives its place to a
        // blank, so the result is exactly width bytes and holds no half character.
        QByteArray cut = zelvar::platform::cutSjisBytes(bytes, width);
        if (cut.size() < width) cut += ' ';
        return zelvar::platform::fromSjis(cut);
    }
    QString out = text;
    // At least 1, or the loop below would never advance. A double-byte fill stops before it would
    // overrun, so two bytes padded to width 5 end at 4.
    const qsizetype fillBytes = qMax<qsizetype>(1, zelvar::platform::sjisLength(QString(fill)));
    for (qsizetype n = bytes.size(); n + fillBytes <= width; n += fillBytes)
        out += fill;
    return out;
}

// The steps run in a fixed order, each on the result of the one before, so where opposite flags
// are both set the later step decides: upper case, hiragana, half width.
QString MapCharacters(const QString& text, unsigned flags)
{
    QString out = text;
    if (flags & LCMAP_LOWERCASE) out = out.toLower();
    if (flags & LCMAP_UPPERCASE) out = out.toUpper();
    // Has to precede the half-width step, because toHalfWidth knows katakana but not hiragana: あ
    // (U+3042) plus 0x60 is ア (U+30A2), which then becomes ｱ.
    if (flags & LCMAP_KATAKANA)
        for (QChar& c : out)
            if (inRange(c.unicode(), 0x3041, 0x3096) || inRange(c.unicode(), 0x309D, 0x309E))
                c = QChar(c.unicode() + 0x60);
    if (flags & LCMAP_HIRAGANA)
        for (QChar& c : out)
            if (inRange(c.unicode(), 0x30A1, 0x30F6) || inRange(c.unicode(), 0x30FD, 0x30FE))
                c = QChar(c.unicode() - 0x60);
    if (flags & LCMAP_FULLWIDTH) out = toFullWidth(out);
    if (flags & LCMAP_HALFWIDTH) out = toHalfWidth(out);
    return out.isEmpty() ? text : out;
}

// Symbols and blanks are copied and start a new word, so "EMP_NAME" becomes "Emp_Name". A digit
// belongs to its word, so "1ST" becomes "1st".
QString ToProperCase(const QString& text)
{
    QString out;
    bool wordStart = true;
    for (QChar c : text) {
        const QString ch(c);
        const int cls = charClassOf(c);
        if (HasWordBreak(ch) || cls == ccHalfSymbol || cls == ccFullSymbol) {
            out += c;
            wordStart = true;
            continue;
        }
        out += wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return out;
}

QString DoubleQuoteStr(const QString& text)
{
    QString inner = text;
    // Inner quotes are doubled before the outer pair is added; the other way round the outer
    // quotes would be doubled too.
    inner.replace(u'"', QStringLiteral("\"\""));
    return u'"' + inner + u'"';
}

QString SpacesToTab(const QString& text, int count)
{
    // An empty search string would match at each position and scatter tabs through the text. With
    // count 4, six blanks become a tab and two blanks, whatever their column.
    if (count <= 0) return text;
    QString out = text;
    out.replace(QString(count, u' '), QStringLiteral("\t"));
    return out;
}

QString TabToSpaces(const QString& text, int count)
{
    QString out = text;
    // Each tab gives the same number of blanks, without regard to tab stops; a count of 0 or less
    // removes the tabs.
    out.replace(u'\t', QString(qMax(count, 0), u' '));
    return out;
}
