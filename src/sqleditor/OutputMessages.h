#pragma once
// The commands of an SQL editor's message list: copying a message, the word at a
// parse error, and the jump from an error message to that word in the editor. The
// list holds one row per message: the kind (0 information, 1 warning, 2 error,
// 3 DBMS_OUTPUT) as the first column's user data, then line, column and text.
#include <QString>

class QMenu;
class QTreeWidget;
class TEditorEx;

namespace zelvar::sqleditor {

// The word of the statement at the zero-based offset: up to the first delimiter
// (TAB, LF, CR, blank, "(", ")", "*", "+", ",", "-", "/", ";", "<", "=", ">") or the end.
QString GetErrorToken(const QString& statementText, double errorPosition);

// The clipboard text of a message: kind text, TAB, line, TAB, column, TAB, text.
QString messageCopyText(int kind, const QString& line, const QString& column, const QString& text);
// Puts the selected message on the clipboard; false when none is selected.
bool MegCopy1Click(QTreeWidget* lvOutput);

// Whether the selected message is an error with a line and a column (the rows a
// double click jumps from).
bool selectedMessageIsLocatedError(QTreeWidget* lvOutput);

// The editor position (Scintilla's) of a zero-based character offset into the view's
// text with its line ends counted as one character.
long editorPositionOfOffset(TEditorEx* view, int offset);

// Moves the caret of the view to the error and selects the word there.
// statementStart: the statement's zero-based character offset in the view's text;
// statementText: the statement's lines joined by CR LF; errorPosition: the error's
// offset in it (-1 or 0: the statement's first character, nothing selected).
void selectErrorToken(TEditorEx* view, int statementStart, const QString& statementText,
                      double errorPosition);

// The message list's pop-up ("内容のコピー").
QMenu* createMessagePopup(QTreeWidget* lvOutput);

} // namespace zelvar::sqleditor
