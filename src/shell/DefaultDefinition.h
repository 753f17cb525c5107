#pragma once
// The layout file of the table specification output that the program ships:
// "Default.def" in the base folder, the file the options dialog names by default.
#include <QByteArray>
#include <QString>

namespace zelvar::shell {

// The file's bytes: an INI text of CR LF lines naming the template workbook and the
// sheet row and column of every value.
QByteArray defaultDefinitionFileBytes();

// Writes "Default.def" into the folder (with a trailing "/") when it has none; a file
// the user has there is kept. False when it could not be written.
bool placeDefaultDefinitionFile(const QString& folder);

} // namespace zelvar::shell
