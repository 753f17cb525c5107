#include "EditorFountain.h"

#include "EditorEx.h"
#include "SjisBytes.h"

#include <Qsci/qsciscintilla.h>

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

} // namespace

TSqlFountain::TSqlFountain(QObject* parent) : QsciLexerCustom(parent) {}

QString TSqlFountain::description(int style) const
{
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
        // Runs of one style at a time.
        for (int i = 0; i < styles.size();) {
            int j = i + 1;
            while (j < styles.size() && styles[j] == styles[i])
                ++j;
            setStyling(j - i, styles[i]);
            i = j;
        }
    }
}
