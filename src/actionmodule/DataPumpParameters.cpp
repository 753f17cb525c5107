#include "actionmodule/DataPumpParameters.h"

#include "core/FileUtils.h"
#include "platform/IniFile.h"

namespace zelvar::dumpkit {

namespace {

const QString kExport = QStringLiteral("Exportdp");
const QString kImport = QStringLiteral("Importdp");

QString contentLine(int item)
{
    static const char* const contents[] = {"ALL", "DATA_ONLY", "METADATA_ONLY"};
    return QStringLiteral("CONTENT=") + QLatin1String(contents[qBound(0, item, 2)]);
}

// DUMPFILE, then NOLOGFILE with LOGFILE or without.
QStringList fileLines(const QString& dumpDirectory, const QString& dumpFile, bool logFile,
                      const QString& logDirectory, const QString& logFileName)
{
    QStringList lines{QStringLiteral("DUMPFILE=") + dumpDirectory + QLatin1Char(':') + dumpFile};
    if (logFile)
        lines << QStringLiteral("NOLOGFILE=N")
              << QStringLiteral("LOGFILE=") + logDirectory + QLatin1Char(':') + logFileName;
    else
        lines << QStringLiteral("NOLOGFILE=Y");
    return lines;
}

int itemIndex(const TCustomIniFile& ini, const QString& section, const QString& key, int fallback, int last)
{
    const int value = ini.ReadInteger(section, key, fallback);
    return value < 0 || value > last ? fallback : value;
}

} // namespace

DataPumpExportOptions readDataPumpExportOptions(const TCustomIniFile& ini)
{
    DataPumpExportOptions o;
    o.dumpFileDirectory = ini.ReadString(kExport, QStringLiteral("DumpFileDirectories"), o.dumpFileDirectory);
    o.dumpFile = ini.ReadString(kExport, QStringLiteral("DumpFile"), o.dumpFile);
    o.content = itemIndex(ini, kExport, QStringLiteral("Content"), o.content, 2);
    o.generateLogFile = ini.ReadBool(kExport, QStringLiteral("GenerateLogFile"), o.generateLogFile);
    o.logFileDirectory = ini.ReadString(kExport, QStringLiteral("LogFileDirectories"), o.logFileDirectory);
    o.logFile = ini.ReadString(kExport, QStringLiteral("LogFile"), o.logFile);
    o.nlsLang = ini.ReadString(kExport, QStringLiteral("NlsLang"), o.nlsLang);
    o.background = ini.ReadBool(kExport, QStringLiteral("Background"), o.background);
    o.parDelete = ini.ReadBool(kExport, QStringLiteral("ParDelete"), o.parDelete);
    o.program = ini.ReadString(kExport, QStringLiteral("Program"), o.program);
    return o;
}

void writeDataPumpExportOptions(TCustomIniFile& ini, const DataPumpExportOptions& o)
{
    ini.WriteString(kExport, QStringLiteral("DumpFileDirectories"), o.dumpFileDirectory);
    ini.WriteString(kExport, QStringLiteral("DumpFile"), o.dumpFile);
    ini.WriteInteger(kExport, QStringLiteral("Content"), o.content);
    ini.WriteBool(kExport, QStringLiteral("GenerateLogFile"), o.generateLogFile);
    ini.WriteString(kExport, QStringLiteral("LogFileDirectories"), o.logFileDirectory);
    ini.WriteString(kExport, QStringLiteral("LogFile"), o.logFile);
    ini.WriteString(kExport, QStringLiteral("NlsLang"), o.nlsLang);
    ini.WriteBool(kExport, QStringLiteral("Background"), o.background);
    ini.WriteBool(kExport, QStringLiteral("ParDelete"), o.parDelete);
    ini.WriteString(kExport, QStringLiteral("Program"), o.program);
}

DataPumpImportOptions readDataPumpImportOptions(const TCustomIniFile& ini)
{
    DataPumpImportOptions o;
    o.dumpFileDirectory = ini.ReadString(kImport, QStringLiteral("DumpFileDirectories"), o.dumpFileDirectory);
    o.dumpFile = ini.ReadString(kImport, QStringLiteral("DumpFile"), o.dumpFile);
    o.content = itemIndex(ini, kImport, QStringLiteral("Content"), o.content, 2);
    o.generateLogFile = ini.ReadBool(kImport, QStringLiteral("GenerateLogFile"), o.generateLogFile);
    o.logFileDirectory = ini.ReadString(kImport, QStringLiteral("LogFileDirectories"), o.logFileDirectory);
    o.logFile = ini.ReadString(kImport, QStringLiteral("LogFile"), o.logFile);
    o.useTableExistsAction =
        ini.ReadBool(kImport, QStringLiteral("UseTableExistsAction"), o.useTableExistsAction);
    o.tableExistsAction = itemIndex(ini, kImport, QStringLiteral("TableExistsAction"), o.tableExistsAction, 3);
    o.reuseDatafiles = ini.ReadBool(kImport, QStringLiteral("ReuseDatafiles"), o.reuseDatafiles);
    o.nlsLang = ini.ReadString(kImport, QStringLiteral("NlsLang"), o.nlsLang);
    o.background = ini.ReadBool(kImport, QStringLiteral("Background"), o.background);
    o.parDelete = ini.ReadBool(kImport, QStringLiteral("ParDelete"), o.parDelete);
    o.program = ini.ReadString(kImport, QStringLiteral("Program"), o.program);
    return o;
}

void writeDataPumpImportOptions(TCustomIniFile& ini, const DataPumpImportOptions& o)
{
    ini.WriteString(kImport, QStringLiteral("DumpFileDirectories"), o.dumpFileDirectory);
    ini.WriteString(kImport, QStringLiteral("DumpFile"), o.dumpFile);
    ini.WriteInteger(kImport, QStringLiteral("Content"), o.content);
    ini.WriteBool(kImport, QStringLiteral("GenerateLogFile"), o.generateLogFile);
    ini.WriteString(kImport, QStringLiteral("LogFileDirectories"), o.logFileDirectory);
    ini.WriteString(kImport, QStringLiteral("LogFile"), o.logFile);
    ini.WriteBool(kImport, QStringLiteral("UseTableExistsAction"), o.useTableExistsAction);
    ini.WriteInteger(kImport, QStringLiteral("TableExistsAction"), o.tableExistsAction);
    ini.WriteBool(kImport, QStringLiteral("ReuseDatafiles"), o.reuseDatafiles);
    ini.WriteString(kImport, QStringLiteral("NlsLang"), o.nlsLang);
    ini.WriteBool(kImport, QStringLiteral("Background"), o.background);
    ini.WriteBool(kImport, QStringLiteral("ParDelete"), o.parDelete);
    ini.WriteString(kImport, QStringLiteral("Program"), o.program);
}

QStringList dataPumpObjectLines(int mode, const QStringList& names)
{
    if (mode == DataPumpFull) return {QStringLiteral("FULL=Y")};
    QStringList lines{mode == DataPumpSchemas  ? QStringLiteral("SCHEMAS=(")
                      : mode == DataPumpTables ? QStringLiteral("TABLES=(")
                                               : QStringLiteral("TABLESPACES=(")};
    for (qsizetype i = 0; i < names.size(); ++i)
        lines << (i == 0 ? QStringLiteral(" ") : QStringLiteral(",")) + QLatin1Char('"') + names[i] +
                     QLatin1Char('"');
    lines << QStringLiteral(")");
    return lines;
}

QStringList dataPumpExportLines(int mode, const QStringList& selected, const DataPumpExportOptions& o)
{
    QStringList lines = dataPumpObjectLines(mode, selected);
    lines << contentLine(o.content);
    lines << fileLines(o.dumpFileDirectory, o.dumpFile, o.generateLogFile, o.logFileDirectory, o.logFile);
    return lines;
}

QStringList dataPumpImportLines(int mode, const QStringList& entries, const DataPumpImportOptions& o)
{
    static const char* const actions[] = {"SKIP", "APPEND", "TRUNCATE", "REPLACE"};
    QStringList sources;
    for (const QString& entry : entries)
        sources << entry.section(QLatin1Char(':'), 0, 0);
    QStringList lines = dataPumpObjectLines(mode, sources);
    lines << contentLine(o.content);
    if (o.reuseDatafiles) lines << QStringLiteral("REUSE_DATAFILES=Y");
    if (o.useTableExistsAction)
        lines << QStringLiteral("TABLE_EXISTS_ACTION=") +
                     QLatin1String(actions[qBound(0, o.tableExistsAction, 3)]);
    if (mode == DataPumpSchemas || mode == DataPumpTablespaces) {
        const QString remap =
            mode == DataPumpSchemas ? QStringLiteral("REMAP_SCHEMA=") : QStringLiteral("REMAP_TABLESPACE=");
        for (const QString& entry : entries)
            if (entry.contains(QLatin1Char(':'))) lines << remap + entry;
    }
    lines << fileLines(o.dumpFileDirectory, o.dumpFile, o.generateLogFile, o.logFileDirectory, o.logFile);
    return lines;
}

QString dataPumpParameterFile(const QString& appDir, const QString& dumpFile)
{
    return IncludeBackslash(appDir + QStringLiteral("/DATA")) + ReplaceFileExt(dumpFile, QStringLiteral("PAR"));
}

bool hasFolderPart(const QString& fileName)
{
    return fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'));
}

} // namespace zelvar::dumpkit
