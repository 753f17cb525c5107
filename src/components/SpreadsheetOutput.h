#pragma once
// The spreadsheet outputs of the data source and the data grid: the records, as
// delimited text lines, are handed over through the clipboard and pasted into a
// sheet of a new or an existing workbook, which is then saved.
#include <QString>
#include <QStringList>

namespace zelvar::components {

// Warns of an empty workbook or sheet name ("Book名が指定されていません！",
// "Sheet名が指定されていません！"); true when both are given.
bool workbookNamesGiven(const QString& fileName, const QString& sheetName);

// Puts text on the clipboard, opens the workbook fileName (when openExisting) or
// makes a new one, pastes at (row, column) of the sheet sheetName (taken, or added
// and renamed), selects cell (1, 1) and saves the workbook as fileName. The
// clipboard is cleared afterwards, also after a failure. Raises
// platform::ESpreadsheetError: "Excel ファイルを出力できません。" when saving fails, the
// layer's own text for the other failures.
void pasteIntoWorkbook(const QString& fileName, const QString& sheetName, bool openExisting,
                       const QString& text, int row = 1, int column = 1);

// The worksheet names of the workbook fileName in sheet order (empty for an empty
// name). Raises platform::ESpreadsheetError "Excel Application Load Error" when the
// workbook cannot be read.
QStringList workbookSheetNames(const QString& fileName);

} // namespace zelvar::components
