#include "EditorFountain.h"

#include "EditorEx.h"
#include "SjisBytes.h"

#include <Qsci/qsciscintilla.h>

#include <string_view>

namespace {

enum LineState { InCode = 0, InBlockComment = 1, InString = 2 };

bool isWordByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#';
}

// Bytes of the UTF-8 character that starts with the byte.
int utf8Length(unsigned char c)
{
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    return 4;
}

// The Japanese line-breaking rule's characters: no row starts with a closing one, no row
// ends with an opening one.
const std::u16string_view kFollow = u"、。，．・？！゛゜ヽヾゝゞ々ー）］｝」』!),.:;?]}｡｣､･ｰﾞﾟ";
const std::u16string_view kLead = u"（［｛「『([{｢";

bool isFollow(char32_t c)
{
    return c < 0x10000 && kFollow.find(char16_t(c)) != std::u16string_view::npos;
}

bool isLead(char32_t c)
{
    return c < 0x10000 && kLead.find(char16_t(c)) != std::u16string_view::npos;
}

// Kana, kanji, full-width forms and half-width katakana: a row may break on either side
// of such a character.
bool isWide(char32_t c)
{
    return c >= 0x2E80;
}

char32_t decodeUtf8(const char* s, int len)
{
    const auto u = static_cast<unsigned char>(s[0]);
    if (len <= 1 || u < 0xC0) return u;
    char32_t c = u & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (int k = 1; k < len; ++k)
        c = (c << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return c;
}

} // namespace

TSqlFountain::TSqlFountain(QObject* parent) : QsciLexerCustom(parent) {}

QString TSqlFountain::description(int style) const
{
    if (style >= Twin && style < Twin + StyleCount) {
        const QString base = description(style - Twin);
        return base.isEmpty() ? base : base + QStringLiteral(" (twin)");
    }
    switch (style) {
    case Ank:
        return QStringLiteral("Ank");
    case Bracket:
        return QStringLiteral("Bracket");
    case Comment:
        return QStringLiteral("Comment");
    case Int:
        return QStringLiteral("Int");
    case Reserve:
        return QStringLiteral("Reserve");
    case Str:
        return QStringLiteral("Str");
    case Symbol:
        return QStringLiteral("Symbol");
    case DBCS:
        return QStringLiteral("DBCS");
    case Hit:
        return QStringLiteral("Hit");
    case Selected:
        return QStringLiteral("Selected");
    default:
        return {};
    }
}

void TSqlFountain::setColor(const QColor& c, int style)
{
    QsciLexerCustom::setColor(c, style);
    if (style >= 0 && style < StyleCount) QsciLexerCustom::setColor(c, style + Twin);
    FLooksKnown = false;
}

void TSqlFountain::setEolFill(bool eolFill, int style)
{
    QsciLexerCustom::setEolFill(eolFill, style);
    if (style >= 0 && style < StyleCount) QsciLexerCustom::setEolFill(eolFill, style + Twin);
    FLooksKnown = false;
}

void TSqlFountain::setFont(const QFont& f, int style)
{
    QsciLexerCustom::setFont(f, style);
    if (style >= 0 && style < StyleCount) QsciLexerCustom::setFont(f, style + Twin);
    FLooksKnown = false;
}

void TSqlFountain::setPaper(const QColor& c, int style)
{
    QsciLexerCustom::setPaper(c, style);
    if (style >= 0 && style < StyleCount) QsciLexerCustom::setPaper(c, style + Twin);
    FLooksKnown = false;
}

void TSqlFountain::updateLooks() const
{
    for (int s = 0; s < StyleCount; ++s) {
        FLookOf[s] = s;
        for (int t = 0; t < s; ++t)
            if (color(t) == color(s) && paper(t) == paper(s) && font(t) == font(s) && eolFill(t) == eolFill(s)) {
                FLookOf[s] = t;
                break;
            }
    }
    FLooksKnown = true;
}

QByteArray TSqlFountain::placeBreaks(const QByteArray& text, QByteArray styles) const
{
    if (!FLooksKnown) updateLooks();
    const int n = int(std::min(text.size(), styles.size()));
    char32_t before = 0;
    int beforeKind = -1, beforeStyle = -1;
    for (int i = 0; i < n;) {
        const int len = std::min(utf8Length(static_cast<unsigned char>(text[i])), n - i);
        const char32_t c = decodeUtf8(text.constData() + i, len);
        const int kind = styles[i];
        int style = kind;
        if (beforeKind >= 0 && kind >= 0 && kind < StyleCount) {
            bool breakable;
            if (isFollow(c) || isLead(before))
                breakable = false;
            else if (isWide(c) || isWide(before))
                breakable = true;
            else
                breakable = kind != beforeKind; // half-width text: where the kind changes, as before
            if (breakable)
                style = kind == beforeStyle ? kind + Twin : kind;
            else if (FLookOf[beforeStyle % Twin] == FLookOf[kind])
                style = beforeStyle;
            // else the looks differ: the change of style stays a break place.
        }
        for (int k = i; k < i + len; ++k)
            styles[k] = char(style);
        before = c;
        beforeKind = kind;
        beforeStyle = style;
        i += len;
    }
    return styles;
}

void TSqlFountain::setReserveWords(const QStringList& words)
{
    FWords.clear();
    for (const QString& w : words)
        if (!w.isEmpty() && !w.contains(QLatin1Char(' '))) FWords.insert(w.toLower().toUtf8());
}

QByteArray TSqlFountain::styleLine(const QByteArray& text, int& state) const
{
    const int n = int(text.size());
    QByteArray styles(n, char(Ank));
    auto mark = [&](int from, int to, int style) {
        for (int i = from; i < to && i < n; ++i)
            styles[i] = char(style);
    };
    int i = 0;
    while (i < n) {
        if (state == InBlockComment) {
            const int close = int(text.indexOf("*/", i));
            const int to = close < 0 ? n : close + 2;
            mark(i, to, Bracket);
            if (close >= 0) state = InCode;
            i = to;
            continue;
        }
        if (state == InString) {
            const int close = int(text.indexOf('\'', i));
            const int to = close < 0 ? n : close + 1;
            mark(i, to, Str);
            if (close >= 0) state = InCode;
            i = to;
            continue;
        }
        const char c = text[i];
        if (!FCommenter.isEmpty() && text.mid(i, FCommenter.size()) == FCommenter) {
            mark(i, n, Comment);
            break;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            mark(i, i + 2, Bracket);
            state = InBlockComment;
            i += 2;
            continue;
        }
        if (c == '\'') {
            mark(i, i + 1, Str);
            state = InString;
            ++i;
            continue;
        }
        if (c == '"') {
            const int close = int(text.indexOf('"', i + 1));
            const int to = close < 0 ? n : close + 1;
            mark(i, to, Str);
            i = to;
            continue;
        }
        if (c >= '0' && c <= '9') {
            int j = i + 1;
            while (j < n && (isWordByte(text[j]) || text[j] == '.'))
                ++j;
            mark(i, j, Int);
            i = j;
            continue;
        }
        if (isWordByte(c)) {
            int j = i + 1;
            while (j < n && isWordByte(text[j]))
                ++j;
            mark(i, j, FWords.contains(text.mid(i, j - i).toLower()) ? Reserve : Ank);
            i = j;
            continue;
        }
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) {
            // Full-width symbols and blanks are symbols; kana, kanji and full-width
            // letters and digits are full-width text.
            const int len = std::min(utf8Length(u), n - i);
            const QByteArray sjis = zelvar::components::toSjis(QString::fromUtf8(text.mid(i, len)));
            const bool symbol = sjis.isEmpty() || TEditorEx::CharClassAt(sjis, 1) == '0';
            mark(i, i + len, symbol ? Symbol : DBCS);
            i += len;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        mark(i, i + 1, Symbol);
        ++i;
    }
    return styles;
}

void TSqlFountain::styleText(int start, int end)
{
    QsciScintilla* sci = editor();
    if (!sci || end <= start) return;
    const int firstLine = int(sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, start));
    const int lastLine = int(sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - 1));
    int state =
        firstLine > 0 ? int(sci->SendScintilla(QsciScintillaBase::SCI_GETLINESTATE, firstLine - 1)) : 0;
    const int from = int(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine));
    startStyling(from);
    const QPair<int, int> selected = SelectedRange ? SelectedRange() : QPair<int, int>();
    // The styles of all the lines, given to the editor at once: each styling call has the
    // editor drop the layouts it keeps of every line, so one a run of a style made
    // colouring a long text (a paste shown at its end) cost a pass over every line's
    // layout for each run.
    QByteArray all;
    for (int line = firstLine; line <= lastLine; ++line) {
        const int lineStart = int(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line));
        const int lineEnd = int(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line + 1));
        QByteArray text(lineEnd - lineStart, Qt::Uninitialized);
        if (!text.isEmpty()) {
            sci->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, lineStart, lineEnd);
            sci->SendScintilla(QsciScintillaBase::SCI_GETTARGETTEXT, 0ul, text.data());
        }
        QByteArray styles = styleLine(text, state);
        sci->SendScintilla(QsciScintillaBase::SCI_SETLINESTATE, line, state);
        if (HitRanges)
            for (const auto& [hitStart, hitEnd] : HitRanges(line))
                for (int p = std::max(hitStart, lineStart); p < hitEnd && p < lineEnd; ++p)
                    styles[p - lineStart] = char(Hit);
        for (int p = std::max(selected.first, lineStart); p < selected.second && p < lineEnd; ++p)
            styles[p - lineStart] = char(Selected);
        all += placeBreaks(text, styles);
    }
    if (!all.isEmpty()) sci->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<unsigned long>(all.size()),
                                       static_cast<void*>(all.data()));
}
