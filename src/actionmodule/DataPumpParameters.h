#pragma once
// The data-pump export's and import's settings ([Exportdp] and [Importdp] of
// TELO.CFG) and their parameter files, apart from the wizards that edit them.
#include <QString>
#include <QStringList>

class TCustomIniFile;

namespace zelvar::dumpkit {

enum DataPumpMode { DataPumpFull = 1, DataPumpSchemas = 2, DataPumpTables = 3, DataPumpTablespaces = 4 };

// The values of [Exportdp]; the defaults are those of a missing key. The directory
// names are those chosen in the form (empty when none is).
struct DataPumpExportOptions {
    QString dumpFileDirectory = QStringLiteral("DATA_PUMP_DIR");
    QString dumpFile = QStringLiteral("expdat.dmp");
    int content = 0; // 0 ALL, 1 DATA_ONLY, 2 METADATA_ONLY
    bool generateLogFile = false;
    QString logFileDirectory = QStringLiteral("DATA_PUMP_DIR");
    QString logFile = QStringLiteral("export.log");
    QString nlsLang;
    bool background = false;
    bool parDelete = true; // on: the parameter file is kept
    QString program;
};

// The values of [Importdp].
struct DataPumpImportOptions {
    QString dumpFileDirectory = QStringLiteral("DATA_PUMP_DIR");
    QString dumpFile = QStringLiteral("impdat.dmp");
    int content = 0;
    bool generateLogFile = false;
    QString logFileDirectory = QStringLiteral("DATA_PUMP_DIR");
    QString logFile = QStringLiteral("import.log");
    bool useTableExistsAction = false;
    int tableExistsAction = 1; // 0 SKIP, 1 APPEND, 2 TRUNCATE, 3 REPLACE
    bool reuseDatafiles = false;
    QString nlsLang;
    bool background = false;
    bool parDelete = true;
    QString program;
};

DataPumpExportOptions readDataPumpExportOptions(const TCustomIniFile& ini);
// Sets every key of [Exportdp] in its order (the caller writes the file).
void writeDataPumpExportOptions(TCustomIniFile& ini, const DataPumpExportOptions& options);
DataPumpImportOptions readDataPumpImportOptions(const TCustomIniFile& ini);
void writeDataPumpImportOptions(TCustomIniFile& ini, const DataPumpImportOptions& options);

// "FULL=Y", or "SCHEMAS=(", "TABLES=(" or "TABLESPACES=(", the names between double
// quotes (the first after a blank, the others after ","), and ")".
QStringList dataPumpObjectLines(int mode, const QStringList& names);
QStringList dataPumpExportLines(int mode, const QStringList& selected, const DataPumpExportOptions& options);
// Import entries are "SOURCE" or "SOURCE:TARGET"; the target becomes a remap line in
// the schema and tablespace modes.
QStringList dataPumpImportLines(int mode, const QStringList& entries, const DataPumpImportOptions& options);

// The kept parameter file: the DATA sub-folder of the program folder and the dump
// file's name with the extension "PAR".
QString dataPumpParameterFile(const QString& appDir, const QString& dumpFile);
// Whether a dump or log file name holds a folder part (it names a file in the server
// directory, nothing else).
bool hasFolderPart(const QString& fileName);

} // namespace zelvar::dumpkit
