#pragma once
// The editing commands of the SQL editor window (EditorCommands.cpp): the buttons of the
// second toolbar row, the editor pop-up menu's command items, their keys, the command
// states and the editor's status fields. The handlers are TfrmSQLEditor's methods.
#include "components/TextConversions.h"

#include <QString>

class TfrmSQLEditor;
class QStatusBar;

namespace zelvar::sqleditor {

// Builds the command buttons into pnlEditorButton2, the pop-up menu EditorPopup and the
// status fields; called once while the window is built.
void buildEditorCommands(TfrmSQLEditor* form);

} // namespace zelvar::sqleditor
