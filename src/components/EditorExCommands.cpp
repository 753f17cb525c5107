// The line-comment, selection and search commands of TEditorEx.
#include "EditorEx.h"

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

bool TEditorEx::SearchText(const QString& Text, unsigned Options)
{
    if (Text.isEmpty()) return false;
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
