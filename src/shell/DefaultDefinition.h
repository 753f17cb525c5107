#pragma once
// The layout file of the table definition workbook output that the program ships:
// "Default.def" in the base folder, the file the options dialog names by default, and
// the template workbook it names.
#include <QByteArray>
#include <QString>

namespace zelvar::shell {

// The file's bytes: an INI text of CR LF lines naming the template workbook and the
// sheet row and column of every value.
QByteArray defaultDefinitionFileBytes();

// Writes "Default.def" and its template workbook "DEF_TABLE.XLSX" into the folder
// (with a trailing "/") when it has none of them; files the user has there are kept.
// False when one could not be written.
bool placeDefaultDefinitionFile(const QString& folder);
// The template workbook of Default.def: the sheets "OBJECTLIST1", "OBJECTLIST2" and
// "TABLEDEF" with captions, borders, column widths and A4 landscape print settings.
bool writeDefaultTemplateWorkbook(const QString& path);

} // namespace zelvar::shell
