/*
 * Turns text into source lines of another language and puts them on the clipboard.
 * CopyAsSourceCode drives the path: the named sections of TELO.CPY are read into a TCopyTemplate,
 * ConvertToSource picks a part of it for each text line, and ApplyTemplate joins the text around
 * the placeholder with the escaped line. SelectionLength stands apart and counts characters for a
 * message.
 */
#include "core/SourceTemplates.h"

#include "core/EventLog.h"
#include "core/Settings.h"
#include "core/TextFiles.h"
#include "platform/TextFiles.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

const QString& placeholder()
{
    // Built once, on the first call. fromUtf16 without a length reads up to the terminating zero,
    // so p holds three characters.
    static const QString p = QString::fromUtf16(TemplatePlaceholder);
    return p;
}

bool hasPlaceholder(const QString& templ)
{
    return templ.contains(placeholder());
}

} // namespace

// One pass over the file with a flag that each header line sets anew. Since a header matches by
// its beginning, the name "C" also picks up "[C++]", and the lines of both sections land in Lines
// one after the other.
bool ReadTemplateSection(const QString& FileName, const QString& TemplateName, QStringList& Lines)
{
    Lines.clear();
    const QStringList fileLines = zelvar::core::loadTextLines(FileName);
    bool inTemplate = false;
    for (const QString& line : fileLines) {
        if (line.startsWith(u'[')) {
            // The header names the template by its beginning; "]" is not looked for.
            inTemplate = QStringView(line).mid(1).startsWith(TemplateName, Qt::CaseInsensitive);
            continue;
        }
        // Lines above the first header are dropped because the flag starts false. Blank lines
        // inside a section are kept and count as found.
        if (inTemplate) Lines << line;
    }
    return !Lines.isEmpty();
}

void LoadCopyTemplate(const QString& TemplateName, TCopyTemplate& Template)
{
    // Resetting first means that a name without a section leaves all parts empty instead of
    // keeping those of an earlier call.
    Template = TCopyTemplate{};
    QStringList lines;
    ReadTemplateSection(BaseFolder + QStringLiteral("TELO.CPY"), TemplateName, lines);
    for (const QString& line : lines) {
        // "#0=<#>;" gives the key "#0" and the value "<#>;". The character between them is skipped
        // unchecked, and blanks in the value stay. A key that occurs twice keeps its last value.
        const QString key = line.left(2).toUpper();
        const QString value = line.mid(3);
        if (key == QLatin1String("#0"))
            Template.SingleLine = value;
        else if (key == QLatin1String("#1"))
            Template.FirstLine = value;
        else if (key == QLatin1String("#*"))
            Template.MiddleLine = value;
        else if (key == QLatin1String("#E"))
            Template.LastLine = value;
        else if (key == QLatin1String("#D"))
            Template.EscapeChar = value;
    }
}

int FindPlaceholder(const QString& Template)
{
    // indexOf gives -1 for no match, which the added one turns into 0.
    return int(Template.indexOf(placeholder())) + 1;
}

QString TextBeforePlaceholder(const QString& Template)
{
    const int pos = FindPlaceholder(Template);
    return pos == 0 ? Template : Template.left(pos - 1);
}

QString TextAfterPlaceholder(const QString& Template)
{
    const int pos = FindPlaceholder(Template);
    // In "s := <#>;" the placeholder has position 6, so the text before it is the first 5
    // characters and the text after it starts at index 5 + 3 = 8, the ";".
    return pos == 0 ? QString() : Template.mid(pos - 1 + placeholder().size());
}

QString EscapeTemplateLine(const QString& Line, const QString& EscapeChar)
{
    // Characters, not bytes, are compared: the second byte of a double-byte
    // character may equal a one-byte escape character such as "\".
    if (EscapeChar.size() != 1) return Line;
    const QChar escape = EscapeChar[0];
    QString out;
    out.reserve(Line.size() + 8);
    for (QChar c : Line) {
        // Only the escape character itself is doubled: with "'" the line "it's" becomes "it''s",
        // while a double quote in it stays single.
        if (c == escape) out += escape;
        out += c;
    }
    return out;
}

QString ApplyTemplate(const QString& Template, const QString& Line, const QString& EscapeChar)
{
    // A template without a placeholder counts wholly as text before it, so the line is appended to
    // its end; an empty template gives just the escaped line.
    return TextBeforePlaceholder(Template) + EscapeTemplateLine(Line, EscapeChar) +
           TextAfterPlaceholder(Template);
}

QStringList ConvertToSource(const QString& Text, const TCopyTemplate& t)
{
    const QStringList lines = zelvar::platform::splitTextLines(Text);
    const qsizetype n = lines.size();
    QStringList out;
    // Handled apart so that in the loop below the first and the last line are never the same one.
    if (n == 1) {
        out << ApplyTemplate(t.SingleLine, lines[0], t.EscapeChar);
        return out;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const QString& line = lines[i];
        if (i == 0) {
            if (hasPlaceholder(t.FirstLine)) {
                out << ApplyTemplate(t.FirstLine, line, t.EscapeChar);
            } else {
                // A first part without a placeholder is an opening line of its own, and the text
                // line then goes through the middle part. The last part mirrors this, so two text
                // lines give four output lines when neither part has a placeholder, and two when
                // both have one.
                out << t.FirstLine;
                out << ApplyTemplate(t.MiddleLine, line, t.EscapeChar);
            }
        } else if (i == n - 1) {
            if (hasPlaceholder(t.LastLine)) {
                out << ApplyTemplate(t.LastLine, line, t.EscapeChar);
            } else {
                out << ApplyTemplate(t.MiddleLine, line, t.EscapeChar);
                out << t.LastLine;
            }
        } else {
            out << ApplyTemplate(t.MiddleLine, line, t.EscapeChar);
        }
    }
    return out;
}

void CopyAsSourceCode(const QString& Text, const QString& TemplateName)
{
    TCopyTemplate templ;
    LoadCopyTemplate(TemplateName, templ);
    QString text;
    for (const QString& line : ConvertToSource(Text, templ))
        text += line + QStringLiteral("\r\n");
    QGuiApplication::clipboard()->setText(text);
    ShowMsg(QStringLiteral("クリップボードにコピーしました。"), 0);
}

int SelectionLength(const QString& Text)
{
    int count = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n') continue;
        // A character outside the basic plane is one character, not two halves.
        if (c.isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) ++i;
        // "a", CR, LF and one emoji count as 2. Half of a surrogate pair standing alone also
        // counts as one character.
        ++count;
    }
    return count;
}

void ShowSelectionLength(const QString& Text)
{
    ShowMsg(QStringLiteral("選択されている文字数は､ %s 文字です。")
                .replace(QLatin1String("%s"), QString::number(SelectionLength(Text))),
            0);
}
