#pragma once
// Workbooks of the legacy binary format (.xls), read and written by the spreadsheet layer
// through LibreOffice, which converts them to .xlsx and back without a window
// (soffice --headless --convert-to).
#include <QString>

namespace zelvar::platform {

// Whether the file holds a legacy workbook (the compound-document signature).
bool isLegacyWorkbookFile(const QString& fileName);
// Whether the name asks for a legacy workbook (it ends in .xls).
bool isLegacyWorkbookName(const QString& fileName);
// LibreOffice's soffice on the search path; empty when it is not installed.
QString officeConverterPath();
// Converts the workbook file to the format ("xlsx" or "xls") in the folder and returns the
// path written; raises ESpreadsheetError with a message that says what failed (LibreOffice
// missing among the causes).
QString convertWorkbookFile(const QString& source, const QString& format, const QString& folder);
// A new empty folder for the .xlsx forms of legacy workbooks, inside a temporary folder of
// the process that goes when the process ends.
QString legacyWorkFolder();

} // namespace zelvar::platform
