#pragma once
// The classic import's settings ([Import] of TELO.CFG) and its parameter file, apart
// from the wizard that edits them.
#include "actionmodule/ExportParameters.h"

#include <QString>
#include <QStringList>

class TCustomIniFile;

namespace zelvar::dumpkit {

enum ImportMode { ImportFull = 1, ImportUsers = 2, ImportTables = 3 };

// The values of the [Import] section; the defaults are those of a missing key.
struct ImportOptions : ClassicToolOptions {
    int incType = 0; // 0 none, 1 RESTORE, 2 SYSTEM
    QString indexFile;
    bool ignore = false;
    bool commit = false;
    bool destroy = false;
};

ImportOptions readImportOptions(const TCustomIniFile& ini);
// Sets every key of [Import] in its order, DmpFile first (the caller writes the file).
void writeImportOptions(TCustomIniFile& ini, const ImportOptions& options, const QString& dumpFile);

// One row of the user grid.
struct UserMapping {
    QString fromUser, toUser;
};

// A grid cell's value as written and checked: without a trailing carriage return.
QString cellValue(const QString& cell);

// The parameter lines of a run. The paths keep their case. Rows without a source user
// are left out; when any row names a target, a row without one maps its user to
// itself, so that the two lists stay in step.
QStringList importParameterLines(int mode, const QString& dumpFile, const ImportOptions& options,
                                 const QList<UserMapping>& users, const QStringList& tables);

} // namespace zelvar::dumpkit
