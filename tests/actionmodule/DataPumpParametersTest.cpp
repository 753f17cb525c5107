// The data-pump parameter files line for line, their settings sections and the path
// of the kept parameter file.
#include "actionmodule/DataPumpParameters.h"

#include "platform/IniFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace zelvar::test {
namespace {

using namespace zelvar::dumpkit;

TEST(DataPumpParametersTest, ExportFilesLineForLine)
{
    DataPumpExportOptions log;
    log.generateLogFile = true;
    log.logFileDirectory = "LOGS";
    log.logFile = "exp1.log";
    DataPumpExportOptions metadata;
    metadata.content = 2;
    metadata.dumpFileDirectory.clear(); // no directory chosen
    struct Case {
        const char* name;
        int mode;
        QStringList selected;
        DataPumpExportOptions options;
        QStringList lines;
    };
    const Case cases[] = {
        {"two schemas, no log",
         DataPumpSchemas,
         {"SCOTT", "ZELVAR"},
         DataPumpExportOptions(),
         {"SCHEMAS=(", " \"SCOTT\"", ",\"ZELVAR\"", ")", "CONTENT=ALL", "DUMPFILE=DATA_PUMP_DIR:expdat.dmp",
          "NOLOGFILE=Y"}},
        {"tables with the log",
         DataPumpTables,
         {"ZELVAR.DK_A"},
         log,
         {"TABLES=(", " \"ZELVAR.DK_A\"", ")", "CONTENT=ALL", "DUMPFILE=DATA_PUMP_DIR:expdat.dmp", "NOLOGFILE=N",
          "LOGFILE=LOGS:exp1.log"}},
        {"tablespaces, definitions only, no directory",
         DataPumpTablespaces,
         {"USERS", "SYSAUX", "TOOLS"},
         metadata,
         {"TABLESPACES=(", " \"USERS\"", ",\"SYSAUX\"", ",\"TOOLS\"", ")", "CONTENT=METADATA_ONLY",
          "DUMPFILE=:expdat.dmp", "NOLOGFILE=Y"}},
        {"full database, rows only",
         DataPumpFull,
         {},
         [] {
             DataPumpExportOptions o;
             o.content = 1;
             return o;
         }(),
         {"FULL=Y", "CONTENT=DATA_ONLY", "DUMPFILE=DATA_PUMP_DIR:expdat.dmp", "NOLOGFILE=Y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataPumpExportLines(c.mode, c.selected, c.options), c.lines) << c.name;
}

TEST(DataPumpParametersTest, ImportFilesLineForLine)
{
    DataPumpImportOptions all;
    all.useTableExistsAction = true;
    all.tableExistsAction = 3;
    all.reuseDatafiles = true;
    all.generateLogFile = true;
    DataPumpImportOptions actionOff;
    actionOff.tableExistsAction = 0; // chosen, but its box is off
    struct Case {
        const char* name;
        int mode;
        QStringList entries;
        DataPumpImportOptions options;
        QStringList lines;
    };
    const Case cases[] = {
        {"a schema with a target, one without",
         DataPumpSchemas,
         {"A:B", "C"},
         actionOff,
         {"SCHEMAS=(", " \"A\"", ",\"C\"", ")", "CONTENT=ALL", "REMAP_SCHEMA=A:B",
          "DUMPFILE=DATA_PUMP_DIR:impdat.dmp", "NOLOGFILE=Y"}},
        {"a schema without a target",
         DataPumpSchemas,
         {"ZELVAR"},
         DataPumpImportOptions(),
         {"SCHEMAS=(", " \"ZELVAR\"", ")", "CONTENT=ALL", "DUMPFILE=DATA_PUMP_DIR:impdat.dmp", "NOLOGFILE=Y"}},
        {"tablespaces remapped, every option",
         DataPumpTablespaces,
         {"USERS:DATA", "TOOLS"},
         all,
         {"TABLESPACES=(", " \"USERS\"", ",\"TOOLS\"", ")", "CONTENT=ALL", "REUSE_DATAFILES=Y",
          "TABLE_EXISTS_ACTION=REPLACE", "REMAP_TABLESPACE=USERS:DATA", "DUMPFILE=DATA_PUMP_DIR:impdat.dmp",
          "NOLOGFILE=N", "LOGFILE=DATA_PUMP_DIR:import.log"}},
        // The table mode never remaps, whatever an entry holds.
        {"tables", DataPumpTables, {"ZELVAR.EMP:X"}, DataPumpImportOptions(),
         {"TABLES=(", " \"ZELVAR.EMP\"", ")", "CONTENT=ALL", "DUMPFILE=DATA_PUMP_DIR:impdat.dmp", "NOLOGFILE=Y"}},
        {"full", DataPumpFull, {}, DataPumpImportOptions(),
         {"FULL=Y", "CONTENT=ALL", "DUMPFILE=DATA_PUMP_DIR:impdat.dmp", "NOLOGFILE=Y"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dataPumpImportLines(c.mode, c.entries, c.options), c.lines) << c.name;
}

TEST(DataPumpParametersTest, ParameterFileInDataAndFolderParts)
{
    EXPECT_EQ(dataPumpParameterFile("/opt/zelvar", "expdat.dmp"), "/opt/zelvar/DATA/expdat.PAR");
    EXPECT_EQ(dataPumpParameterFile("/opt/zelvar", "full"), "/opt/zelvar/DATA/full.PAR");
    for (const char* name : {"../x.dmp", "/tmp/x.dmp", "sub\\x.dmp"})
        EXPECT_TRUE(hasFolderPart(name)) << name;
    for (const char* name : {"expdat.dmp", "a.b.dmp", "x"})
        EXPECT_FALSE(hasFolderPart(name)) << name;
}

TEST(DataPumpParametersTest, SettingsSectionsDefaultsAndOrder)
{
    TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    {
        TMemIniFile ini(path);
        const DataPumpExportOptions e = readDataPumpExportOptions(ini);
        EXPECT_EQ(e.dumpFileDirectory, "DATA_PUMP_DIR");
        EXPECT_EQ(e.dumpFile, "expdat.dmp");
        EXPECT_EQ(e.logFile, "export.log");
        EXPECT_FALSE(e.generateLogFile);
        EXPECT_TRUE(e.parDelete);
        const DataPumpImportOptions i = readDataPumpImportOptions(ini);
        EXPECT_EQ(i.dumpFile, "impdat.dmp");
        EXPECT_EQ(i.logFile, "import.log");
        EXPECT_FALSE(i.useTableExistsAction);
        EXPECT_EQ(i.tableExistsAction, 1);
        writeDataPumpExportOptions(ini, e);
        writeDataPumpImportOptions(ini, i);
        ini.UpdateFile();
    }
    const QString text = QString::fromLatin1(readFile(path));
    EXPECT_TRUE(text.contains("[Exportdp]\r\nDumpFileDirectories=DATA_PUMP_DIR\r\nDumpFile=expdat.dmp\r\nContent=0\r\n"
                              "GenerateLogFile=0\r\nLogFileDirectories=DATA_PUMP_DIR\r\nLogFile=export.log\r\n"
                              "NlsLang=\r\nBackground=0\r\nParDelete=1\r\nProgram=\r\n"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("[Importdp]\r\nDumpFileDirectories=DATA_PUMP_DIR\r\nDumpFile=impdat.dmp\r\nContent=0\r\n"
                              "GenerateLogFile=0\r\nLogFileDirectories=DATA_PUMP_DIR\r\nLogFile=import.log\r\n"
                              "UseTableExistsAction=0\r\nTableExistsAction=1\r\nReuseDatafiles=0\r\nNlsLang=\r\n"
                              "Background=0\r\nParDelete=1\r\nProgram=\r\n"))
        << text.toStdString();
}

} // namespace
} // namespace zelvar::test
