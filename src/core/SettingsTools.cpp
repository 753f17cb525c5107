/*
 * Loads and saves what the program knows about outside programs: the user's tool entries, the
 * paths of the command-line tools and the trace folder. Tool entries are kept one per key as
 * fields joined by bars. A tool path is settled in steps: the stored value first, then a path
 * built from the client home, and for ping the system's own program. The trace folder likewise
 * prefers the stored value over the one the server reports. The client home and the server reader
 * must therefore be set before the matching load.
 */
#include "SettingsTools.h"

#include "core/EventLog.h"
#include "core/FileUtils.h"
#include "core/Settings.h"
#include "core/SettingsValues.h"
#include "core/StrUtils.h"
#include "platform/IniFile.h"

#include <QStandardPaths>

QList<std::shared_ptr<TToolInfo>> ToolList;

QString OptSqlPlusPath;
QString OptSqlLoaderPath;
QString OptImpToolPath;
QString OptExpToolPath;
QString OptTkProfPath;
QString OptTnsPingPath;
QString OptPingPath;
QString OptWrapPath;

QString OptTraceFolder;

namespace zelvar::core {

QString& oraUtilityClientHome()
{
    static QString home;
    return home;
}

namespace {

// One slot shared by the setter and LoadTraceFolder. It may be null, and LoadTraceFolder checks
// for that before calling.
UserDumpDestReader& dumpDestReader()
{
    static UserDumpDestReader reader = nullptr;
    return reader;
}

} // namespace

void setUserDumpDestReader(UserDumpDestReader reader)
{
    dumpDestReader() = reader;
}

} // namespace zelvar::core

namespace {

const QString kToolItems = QStringLiteral("ToolItems");
const QString kOraUtility = QStringLiteral("OraUtility");
const QString kTrcDir = QStringLiteral("TrcDir");

// Ties a key to the global that holds its path, so loading, filling in and saving all walk one
// table and a new tool needs only a new row. A null program means the path is not derived from the
// client home.
struct UtilityKey {
    const char* key;
    QString* value;
    const char* program; // file name of the tool in the client's program folder
};

// The command-line tools in the order of their keys. Ping is the system's own.
const UtilityKey kUtilities[] = {
    {"SQLPlus", &OptSqlPlusPath, "sqlplus"}, {"SQLLoader", &OptSqlLoaderPath, "sqlldr"},
    {"IMPTool", &OptImpToolPath, "imp"},     {"EXPTool", &OptExpToolPath, "exp"},
    {"TKProf", &OptTkProfPath, "tkprof"},    {"TNSPing", &OptTnsPingPath, "tnsping"},
    {"Ping", &OptPingPath, nullptr},         {"Wrap", &OptWrapPath, "wrap"},
};

// Searches PATH first; the fixed path is returned without checking that it exists.
QString systemPing()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("ping"));
    return found.isEmpty() ? QStringLiteral("/bin/ping") : found;
}

} // namespace

void ClearToolItems()
{
    ToolList.clear();
}

void LoadToolItems()
{
    ClearToolItems();
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        const int count = zelvar::core::readItemCount(ini, kToolItems, QStringLiteral("Count"));
        const QString bar = QStringLiteral("|");
        for (int n = 0; n < count; ++n) {
            const QString item =
                ini.ReadString(kToolItems, QStringLiteral("Item") + QString::number(n), QString());
            auto tool = std::make_shared<TToolInfo>();
            // The field positions must match the order in SaveToolItems.
            // Edit|/usr/bin/vi|-R|/tmp|1|3 gives the title Edit, the directory /tmp and
            // showCommand 3; a sixth field that is not a number gives 0.
            tool->title = GetDelimitedItem(item, bar, 0);
            tool->file = GetDelimitedItem(item, bar, 1);
            tool->parameters = GetDelimitedItem(item, bar, 2);
            tool->directory = GetDelimitedItem(item, bar, 3);
            tool->editLine = GetDelimitedItem(item, bar, 4);
            bool ok = false;
            const int show = GetDelimitedItem(item, bar, 5).toInt(&ok);
            tool->showCommand = ok ? show : 0;
            ToolList.append(tool);
        }
    });
}

void SaveToolItems()
{
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        // Removes the items of a formerly longer list, which would otherwise stay behind above the
        // new Count.
        ini.EraseSection(kToolItems);
        ini.WriteInteger(kToolItems, QStringLiteral("Count"), int(ToolList.size()));
        for (int i = 0; i < ToolList.size(); ++i) {
            const TToolInfo& t = *ToolList[i];
            const QStringList fields{t.title,     t.file,     t.parameters,
                                     t.directory, t.editLine, QString::number(t.showCommand)};
            ini.WriteString(kToolItems, QStringLiteral("Item") + QString::number(i),
                            fields.join(QLatin1Char('|')));
        }
    });
}

void LoadOraUtilityPaths()
{
    const QString home = zelvar::core::oraUtilityClientHome();
    zelvar::core::withConfigIni([](TCustomIniFile& ini) {
        for (const UtilityKey& u : kUtilities)
            *u.value = ini.ReadString(kOraUtility, QString::fromLatin1(u.key), QString());
    });
    if (!home.isEmpty()) {
        // A full client keeps its programs in its bin folder; an instant client in its home.
        const QString folder =
            OptInstantClient ? IncludeBackslash(home) : IncludeBackslash(home) + QStringLiteral("bin/");
        // Fills only paths that are still empty, so a stored path wins. With home /opt/client,
        // sqlplus becomes /opt/client/bin/sqlplus, or /opt/client/sqlplus for an instant client.
        // Whether the program exists is not checked. Once saved, a filled-in path counts as stored
        // and no longer follows a change of home.
        for (const UtilityKey& u : kUtilities)
            if (u.program && u.value->isEmpty()) *u.value = folder + QString::fromLatin1(u.program);
    }
    if (OptPingPath.isEmpty()) OptPingPath = systemPing();
}

void SaveOraUtilityPaths()
{
    zelvar::core::writeConfigIni([](TCustomIniFile& ini) {
        for (const UtilityKey& u : kUtilities)
            ini.WriteString(kOraUtility, QString::fromLatin1(u.key), *u.value);
    });
}

void LoadTraceFolder()
{
    QString serverFolder;
    if (auto reader = zelvar::core::dumpDestReader(); reader) reader(serverFolder);
    // The server's folder is only the default for a missing TrcFolder key; without a reader it
    // stays empty.
    const QString def = serverFolder.isEmpty() ? QString() : IncludeBackslash(serverFolder);
    zelvar::core::withConfigIni([&](TCustomIniFile& ini) {
        OptTraceFolder = ini.ReadString(kTrcDir, QStringLiteral("TrcFolder"), def);
    });
}

void SaveTraceFolder(const QString& folder)
{
    // An empty folder changes neither the stored value nor OptTraceFolder.
    if (folder.isEmpty()) return;
    zelvar::core::writeConfigIni([&](TCustomIniFile& ini) {
        ini.WriteString(kTrcDir, QStringLiteral("TrcFolder"), folder);
        OptTraceFolder = folder;
    });
}
