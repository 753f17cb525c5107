// The line-comment, selection and search commands of TEditorEx.
#include "EditorEx.h"

#include <QRegularExpression>

namespace {

const QString kComment = QStringLiteral("--");

// The line with "--" put before it, unless it already begins with "--" after its
// leading half- and full-width blanks.
QString toggleLineComment(const QString& line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == QLatin1Char(' ') || line[i] == QChar(0x3000)))
        ++i;
    if (QStringView(line).mid(i).startsWith(kComment)) return line;
    return kComment + line;
}

QString removeComments(const QString& line)
{
    QString out = line;
    out.remove(kComment);
    return out;
}

// The selected text's lines; a break at the very end does not open another line.
QStringList splitLines(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

QString TEditorEx::LineBreak() const
{
    switch (eolMode()) {
    case QsciScintilla::EolWindows:
        return QStringLiteral("\r\n");
    case QsciScintilla::EolMac:
        return QStringLiteral("\r");
    default:
        return QStringLiteral("\n");
    }
}

void TEditorEx::ReplaceSelectionAndSelect(const QString& Text)
{
    const long start = sci(SCI_GETSELECTIONSTART);
    replaceSelectedText(Text);
    const long end = sci(SCI_GETCURRENTPOS);
    sci(SCI_SETSEL, start, end);
}

static void convertLines(TEditorEx& e, QString (*convert)(const QString&))
{
    e.beginUndoAction();
    if (e.hasSelectedText()) {
        QString result;
        const QString eol = e.LineBreak();
        for (const QString& line : splitLines(e.selectedText()))
            result += convert(line) + eol;
        e.ReplaceSelectionAndSelect(result);
    } else {
        const long pos = e.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
        const long row = e.SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
        const QString text = e.LogicalLineText(int(row));
        e.SendScintilla(QsciScintillaBase::SCI_SETSEL,
                        e.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, row),
                        e.SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, row));
        e.ReplaceSelectionAndSelect(convert(text));
    }
    e.endUndoAction();
}

void TEditorEx::CommentOutLines()
{
    convertLines(*this, toggleLineComment);
}

void TEditorEx::UncommentLines()
{
    convertLines(*this, removeComments);
}

namespace {

// The pattern of a search that makes no difference between full- and half-width
// letters, digits, symbols and blanks (Options 8), that ignores line breaks and blanks
// between the characters searched for (Options 384), or both.
QRegularExpression loosePattern(const QString& Text, unsigned Options)
{
    const bool width = Options & 8;
    const bool blanks = (Options & 384) != 0;
    QString pattern;
    bool first = true;
    for (const QChar c : Text) {
        const bool blank = c.isSpace() || c == QChar(0x3000);
        if (blanks && blank) continue;
        if (blanks && !first) pattern += QStringLiteral("[\\s\\x{3000}]*");
        first = false;
        const char16_t u = c.unicode();
        char16_t half = u, full = u;
        if (u >= 0x21 && u <= 0x7E)
            full = char16_t(u - 0x21 + 0xFF01);
        else if (u >= 0xFF01 && u <= 0xFF5E)
            half = char16_t(u - 0xFF01 + 0x21);
        else if (u == 0x20 || u == 0x3000)
            half = 0x20, full = 0x3000;
        if (width && half != full)
            pattern += QStringLiteral("[") + QRegularExpression::escape(QString(QChar(half))) +
                       QRegularExpression::escape(QString(QChar(full))) + QStringLiteral("]");
        else
            pattern += QRegularExpression::escape(QString(c));
    }
    if (Options & 4) pattern = QStringLiteral("(?<![\\w])") + pattern + QStringLiteral("(?![\\w])");
    QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
    if (!(Options & 2)) o |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(pattern, o);
}

} // namespace

bool TEditorEx::SearchText(const QString& Text, unsigned Options)
{
    if (Text.isEmpty()) return false;
    if (Options & (8 | 384)) {
        const QRegularExpression re = loosePattern(Text, Options);
        if (re.pattern().isEmpty() || !re.isValid()) return false;
        const bool forward = Options & 1;
        const QString all = text();
        // Document positions count UTF-8 bytes; the text counts UTF-16 units.
        auto toIndex = [this](long pos) { return qsizetype(sci(SCI_COUNTCODEUNITS, 0, pos)); };
        auto toPos = [this](qsizetype index) { return sci(SCI_POSITIONRELATIVECODEUNITS, 0, long(index)); };
        QRegularExpressionMatch hit;
        if (forward) {
            hit = re.match(all, toIndex(sci(SCI_GETSELECTIONEND)));
        } else {
            const qsizetype limit = toIndex(sci(SCI_GETSELECTIONSTART));
            auto it = re.globalMatch(all);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                if (m.capturedEnd() > limit) break;
                hit = m;
            }
        }
        if (!hit.hasMatch()) return false;
        sci(SCI_SETSEL, toPos(hit.capturedStart()), toPos(hit.capturedEnd()));
        sci(SCI_SCROLLCARET);
        return true;
    }
    const bool forward = Options & 1;
    int flags = 0;
    if (Options & 2) flags |= SCFIND_MATCHCASE;
    if (Options & 4) flags |= SCFIND_WHOLEWORD;
    const long from = forward ? sci(SCI_GETSELECTIONEND) : sci(SCI_GETSELECTIONSTART);
    const long to = forward ? sci(SCI_GETLENGTH) : 0;
    const QByteArray needle = Text.toUtf8();
    sci(SCI_SETSEARCHFLAGS, flags);
    sci(SCI_SETTARGETSTART, from);
    sci(SCI_SETTARGETEND, to);
    const long hit = SendScintilla(SCI_SEARCHINTARGET, needle.size(), needle.constData());
    if (hit < 0) return false;
    const long end = sci(SCI_GETTARGETEND);
    sci(SCI_SETSEL, hit, end);
    sci(SCI_SCROLLCARET);
    return true;
}
