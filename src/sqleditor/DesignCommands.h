#pragma once
// The design view's file commands on the diagram's pop-up menu: a new design, opening a
// design file, the recent design files ([BLDHistory]) and saving, each asking first
// whether an unsaved design is to be saved.
#include <QString>

class QMenu;
class TfrmSQLEditor;

namespace zelvar::sqleditor {

// The save question for an unsaved design; false when the command is to end (Cancel,
// or Yes with the save dialog cancelled or the file not written).
bool AskSaveDesign(TfrmSQLEditor* editor);
// Asks for a file name and writes the design; false when nothing was written.
bool SaveQueryFile(TfrmSQLEditor* editor);
// Replaces the design by the file's; false, with the design unchanged, when the file
// cannot be read, is no design, belongs to another user or is not whole.
bool LoadQueryFile(TfrmSQLEditor* editor, const QString& path);
// Puts the path at the top of the recent design files (20 kept, compared exactly).
void AddRecentQueryFile(const QString& path);

void NewQuery1Click(TfrmSQLEditor* editor);
void OpenQuery1Click(TfrmSQLEditor* editor);
void HistoryQueryClick(TfrmSQLEditor* editor, int tag);
void SaveQuery1Click(TfrmSQLEditor* editor);
void DeleteQueryHistoryClick(TfrmSQLEditor* editor);
// Fills the recent-file submenu: one item per entry, a separator and "履歴削除(&C)...".
void BuildQueryHistoryMenu(TfrmSQLEditor* editor, QMenu* menu);

// Binds the commands to the diagram's pop-up menu of the editor's design view.
void installDesignCommands(TfrmSQLEditor* editor);

} // namespace zelvar::sqleditor
