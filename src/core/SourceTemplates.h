#pragma once
// Turning SQL text into program source of another language: every line becomes a
// string literal of that language, written by a template of TELO.CPY, and the
// result goes to the clipboard. Also the selection-length report of the editors.
//
// TELO.CPY is laid out like an INI file: "[name" starts a template, and each line
// inside holds a two-character key, one separator character and the value:
// "#0" the single-line template, "#1" the first line, "#*" the middle lines, "#E"
// the last line, "#D" the escape character. "<#>" in a template marks where the
// source line goes.
#include <QString>
#include <QStringList>

// The five parts of one template; a part the file does not give is empty.
struct TCopyTemplate {
    QString SingleLine;
    QString FirstLine;
    QString MiddleLine;
    QString LastLine;
    QString EscapeChar;
};

// The placeholder that marks where the source line goes.
inline constexpr char16_t TemplatePlaceholder[] = u"<#>";

// Converts the text (lines separated by CR LF, LF or CR) with the named template,
// puts the lines, each ended by CR LF, on the clipboard and tells the user so.
// Raises zelvar::core::EInOutError when TELO.CPY cannot be read (nothing is copied).
void CopyAsSourceCode(const QString& Text, const QString& TemplateName);
// Clears lines and fills them with the lines of every section whose header begins
// with the name (case ignored); true when at least one line was found. Raises
// zelvar::core::EInOutError when the file cannot be read.
bool ReadTemplateSection(const QString& FileName, const QString& TemplateName, QStringList& Lines);
// The named template of BaseFolder + "TELO.CPY".
void LoadCopyTemplate(const QString& TemplateName, TCopyTemplate& Template);

// 1-based position of the first placeholder in the template; 0 when it has none.
int FindPlaceholder(const QString& Template);
// The template before its first placeholder; the whole template when it has none.
QString TextBeforePlaceholder(const QString& Template);
// The template after its first placeholder; empty when it has none.
QString TextAfterPlaceholder(const QString& Template);
// The line with the escape character written twice wherever it stands; unchanged
// unless the escape character is exactly one character.
QString EscapeTemplateLine(const QString& Line, const QString& EscapeChar);
// The text before the placeholder, the escaped line and the text after it.
QString ApplyTemplate(const QString& Template, const QString& Line, const QString& EscapeChar);
// The converted lines of the text, without their line ends.
QStringList ConvertToSource(const QString& Text, const TCopyTemplate& Template);

// Shows the number of characters of the text, line breaks not counted.
void ShowSelectionLength(const QString& Text);
// The number ShowSelectionLength shows.
int SelectionLength(const QString& Text);
