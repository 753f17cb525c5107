#pragma once
// Settings of the SQL editing tools: the shared editor properties ([Editor]) and
// the keyword file TELO.KWF, the SQL formatter ([SQLFormater]), completion
// ([Complement]), the SQL editor's buttons ([Button]) and the query designer
// ([SQLBuilder]).
#include "core/SettingsValues.h"

#include <QString>
#include <QStringList>

// Keywords of TELO.KWF, as read (order and case kept).
extern QStringList ReservedWords;

// [SQLFormater]
extern int OptReturnBeforeAnd;
extern int OptReturnBeforeComma;
extern int OptFieldIndentCount;
extern int OptKakkoIndentCount;
extern int OptIndentChar;
extern int OptFormatKeywordCase;

// [Complement]
extern bool OptCompComma;
extern bool OptCompFunction;
extern bool OptCompCtrlSpace;
extern bool OptCompCtrlT;
extern bool OptCompCtrlD;
extern bool OptCompKeyword;
extern bool OptCompDic;
extern bool OptCompSynonym;
extern int OptCompColumnSort;
extern QString OptCompObjectStr;
extern TColor OptCompWindowColor;
extern int OptCompLine;

// [Button]
extern bool OptDbmsOutput;
extern bool OptShowEditorButton;

// [SQLBuilder]
extern int OptBuilderKeywordCase;
extern int OptBuilderTableCase;
extern int OptBuilderItemCase;
extern int OptBuilderAliasCase;
extern int OptBuilderKeywordAlign;
extern int OptBuilderCommaSeparator;
extern int OptBuilderAndSeparator;
extern bool OptBuilderOraSyntaxUsed;
extern bool OptBuilderAddOwner;
extern bool OptBuilderSeparateLine;
extern bool OptBuilderSingleItem;
extern int OptBuilderAliasMethod;
extern int OptBuilderArrangement;
extern int OptBuilderEmphasis;
extern bool OptBuilderItemHeight;
extern bool OptBuilderTextWidth;
extern int OptBuilderDefTblWidth;
extern int OptBuilderCrevice;
extern int OptBuilderRightMargin;
extern TColor OptBuilderDiagramColor;
extern bool OptBuilderAutoLink;
extern TColor OptBuilderLinkColor;
extern bool OptBuilderGridStyle;
extern TColor OptBuilderStripColor;

void LoadEditorSettings();
void SaveEditorSettings();
void LoadFormatterSettings();
void SaveFormatterSettings();
void LoadComplementSettings();
void SaveComplementSettings();
void LoadButtonSettings();
void SaveButtonSettings();
void LoadBuilderSettings();
void SaveBuilderSettings();

namespace zelvar::core {

// What the editor settings need of the main window's shared editor components;
// the shell installs it. Without it [Editor] is left alone and the keywords stay
// in ReservedWords only. The defaults for a file without [Editor] come from the
// main window hooks (SetDefaultEditorProperties).
class EditorSettingsTarget {
public:
    virtual ~EditorSettingsTarget() = default;
    // Reads the shared editor properties from the section under the ident; false
    // when the stored stream cannot be read (the properties then keep what they had).
    virtual bool readEditorProperties(TCustomIniFile& ini, const QString& section, const QString& ident) = 0;
    virtual void writeEditorProperties(TCustomIniFile& ini, const QString& section, const QString& ident) = 0;
    // Gives the keywords to the editor properties, the SQL tokenizer and the formatter.
    virtual void setReservedWords(const QStringList& words) = 0;
};
void setEditorSettingsTarget(EditorSettingsTarget* target);

} // namespace zelvar::core
