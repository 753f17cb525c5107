#pragma once
// The editing commands of the SQL editor window (EditorCommands.cpp): the buttons of the
// second toolbar row, the editor pop-up menu's command items, their keys, the command
// states and the editor's status fields. The handlers are TfrmSQLEditor's methods.
#include <QString>

class TfrmSQLEditor;
class QStatusBar;

namespace zelvar::sqleditor {

// Builds the command buttons into pnlEditorButton2, the pop-up menu EditorPopup and the
// status fields; called once while the window is built.
void buildEditorCommands(TfrmSQLEditor* form);

// Case conversions of a selection's text.
QString upperCaseText(const QString& text);
QString lowerCaseText(const QString& text);
// Lower case when the text equals its upper-case form, else upper case.
QString toggleCaseText(const QString& text);
// Initial capitals: with a line break only the plain words (strings, comments and
// the rest kept as written), else the whole text.
QString initCapText(const QString& text);

} // namespace zelvar::sqleditor
