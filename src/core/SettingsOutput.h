#pragma once
// Output folders and script options ([Folder], [DefOutput]) and the look and
// behaviour of the data grids ([DataSheet]); checks of output paths.
#include "core/SettingsValues.h"

#include <QString>

// [Folder]
extern QString OptOutFolder;
extern bool OptAddColName;
extern bool OptAddRecNo;
extern int OptDefType;

// [DefOutput]
extern int OptOutputSchema;
extern bool OptOutputData;
extern bool OptPict;
extern bool OptExtent;
extern bool OptAddGrant;
extern bool OptAddIndex;
extern bool OptAddColumn;
extern bool OptAddForce;
extern bool OptAddDefOff;
extern bool OptAddCommit;
extern QString OptSqlFolder;
extern QString OptSqlFileExt;
extern QString OptDefFolder;
extern QString OptDefFile;
extern QString OptFavoritesFolder;
extern QString OptFilterFolder;

// [DataSheet]
extern TColor OptSheetBackColor;
extern TColor OptSheetNullColor;
extern TColor OptSheetSelectBackColor;
extern TColor OptSheetSelectFontColor;
extern TColor OptSheetMarkerBackColor;
extern TColor OptSheetMarkerFontColor;
extern TColor OptGridStripColor;
extern TColor OptDisabledBackColor;
extern TColor OptDisabledFontColor;
extern bool OptHorizontalLine;
extern bool OptVerticalLine;
extern int OptDefaultColWidth;
extern int OptDefaultColWidth2;
extern bool OptSizeColToHeader;
extern bool OptShowNull;
extern bool OptShowMemo;
extern bool OptGridStrip;
extern bool OptSaveWinInfo;
extern bool OptEnterLikeTab;
extern bool OptAutoCommit;
extern bool OptAllowEdit;
extern bool OptShowFilter;
extern bool OptAutoComplete;
extern bool OptIntFetch;
extern int OptIntFetchCount;

void LoadFolderSettings();
void SaveFolderSettings();
void LoadDefOutputSettings();
void SaveDefOutputSettings();
void LoadDataSheetSettings();
void SaveDataSheetSettings();

// Completes an output path: checks the typed extension against the expected one
// (upper case with its point, such as ".CSV"), puts the file into OptOutFolder when
// no folder is given, offers to create a missing folder and keeps the name up to
// its first point. True when the path is ready for writing.
bool PrepareExportFileName(QString& fileName, const QString& extension);
// Trims the folder text and adds the trailing separator; false with a warning when
// it is empty or not an absolute path.
bool ValidateFolderName(QString& folder);

namespace zelvar::core {

// The default grid font (the font of the main window's default data-sheet label).
// The shell copies it onto that label and back.
FontSpec& defaultDataSheetFont();

} // namespace zelvar::core
