#pragma once
// The SQL editor's conversions of the selected text: SQL into and out of a string
// variable (asked with TfrmConvert), "?NAME?" placeholders into and out of ":NAME"
// parameters, blanks into tabs and back, the character kinds; its key macro commands;
// and the editor pop-up's conversion, character-kind and macro items.
#include "components/CharKind.h"
#include "components/KeyMacros.h"
#include "components/VariableDialog.h"
#include "sqleditor/TextConversions.h"

class TfrmSQLEditor;

namespace zelvar::sqleditor {

// The placeholders met by the window's last "?" conversion.
QList<TBindVarInfo>& windowBindVarList(TfrmSQLEditor* form);

void SQLConvert1Click(TfrmSQLEditor* form);
void SQLConvert2Click(TfrmSQLEditor* form);
void SQLConvert3Click(TfrmSQLEditor* form);
void SQLConvert4Click(TfrmSQLEditor* form);
void ConvToTab2Click(TfrmSQLEditor* form);
void ConvToSpace2Click(TfrmSQLEditor* form);
void ConvCharKind1Click(TfrmSQLEditor* form);

// Key macros of the window's first pane (recording only while not split).
void BeginRec1Click(TfrmSQLEditor* form);
void Execute1Click(TfrmSQLEditor* form);
void SaveToFile1Click(TfrmSQLEditor* form);
void LoadFromFile1Click(TfrmSQLEditor* form);
// The macro submenu's captions and states as the pop-up opens.
void updateMacroMenu(TfrmSQLEditor* form);

// Adds the submenu "選択範囲の変換", "文字種の変換..." and the submenu "マクロ" to the
// editor pop-up, with the macro keys Shift+F1 and Shift+F2.
void buildConversionCommands(TfrmSQLEditor* form);

} // namespace zelvar::sqleditor
