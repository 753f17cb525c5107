#pragma once
// The classic export's settings ([Export] of TELO.CFG), its parameter file and its
// command line, apart from the wizard that edits them.
#include "platform/ClientCharset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class TCustomIniFile;

namespace zelvar::dumpkit {

enum ExportMode { ExportFull = 1, ExportUsers = 2, ExportTables = 3 };

// The settings that the classic export and import share; the defaults are those of a
// missing key.
struct ClassicToolOptions {
    QString buffer = QStringLiteral("4096");
    QString recordLength = QStringLiteral("1024");
    bool grants = true;
    bool indexes = true;
    bool rows = true;
    bool constraints = true;
    bool background = false;
    bool parDelete = true; // on: the parameter file is kept
    bool logDelete = true; // on: the log file is kept
    QString program;
};

// The shared keys of a section come in two runs: Buffer to Constraints after the
// tool's leading keys, Background to Program at the end.
void readClassicLeadingKeys(const TCustomIniFile& ini, const QString& section, ClassicToolOptions& options);
void readClassicTrailingKeys(const TCustomIniFile& ini, const QString& section, ClassicToolOptions& options);
void writeClassicLeadingKeys(TCustomIniFile& ini, const QString& section, const ClassicToolOptions& options);
void writeClassicTrailingKeys(TCustomIniFile& ini, const QString& section, const ClassicToolOptions& options);

// "Y" or "N".
QString parameterYesNo(bool on);
// "NAME=(", one quoted value a line with "," after all but the last, ")".
void appendParameterList(QStringList& lines, const QString& name, const QStringList& values);

// The values of the [Export] section; the defaults are those of a missing key.
struct ExportOptions : ClassicToolOptions {
    bool allUser = false;
    bool triggers = true;
    int statistics = 1; // 0 NONE, 1 ESTIMATE, 2 COMPUTE
    bool compress = true;
    bool consistent = true;
    bool direct = false;
};

ExportOptions readExportOptions(const TCustomIniFile& ini);
// Sets every key of [Export] in its order (the caller writes the file).
void writeExportOptions(TCustomIniFile& ini, const ExportOptions& options);

// The parameter lines of a run; the log file is the dump file's path with ".LOG".
QStringList exportParameterLines(int mode, const QString& dumpFile, const ExportOptions& options,
                                 const QStringList& selectedObjects);
QString exportLogFile(const QString& dumpFile);
QString exportParameterFile(const QString& dumpFile);

// The file content of parameter lines in the client character set the tools read them
// in (platform/ClientCharset), with its platform's line ends.
QByteArray parameterFileBytes(const QStringList& lines,
                              platform::ClientCharset charset = platform::clientCharset());
// The lines that the tool itself reads: the logon first ("USERID=" and the logon
// text), then the parameter lines.
QStringList toolParameterLines(const QString& logonString, const QStringList& lines);

// "<program>" PARFILE='<file>': the logon is in the parameter file, not here.
QString toolCommandLine(const QString& program, const QString& parameterFile);

// Writes an owner-only (0600) file holding the bytes in the folder, named after the
// pattern ("dumpkit-XXXXXX.PAR"); its path, or empty when it cannot be written.
QString writePrivateFile(const QString& folder, const QByteArray& bytes);
// Writes the bytes to the file (replacing it); false when it cannot be written.
bool writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace zelvar::dumpkit
