#pragma once
// Showing and hiding the design view and the editor inside an SQL editor window
// (TfrmSQLEditor::btnShowDesignViewClick, btnShowEditorClick): the panels' halves,
// the buttons' hints and the command states; and the designer's commands that open
// the tables dialog (btnAddTables, AddTables1) and the options dialog (OptionQuery1).
class TfrmSQLEditor;

namespace zelvar::sqleditor {
// Puts the designer panel above the editor panel, adds btnAddTables beside
// btnShowDesignView and binds the two toggles (called while the window is built).
void createDesignViewToggles(TfrmSQLEditor* editor);
// Binds the diagram menu's AddTables1 and OptionQuery1 (called once the area exists).
void bindDesignerDialogCommands(TfrmSQLEditor* editor);
} // namespace zelvar::sqleditor
