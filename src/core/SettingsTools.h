#pragma once
// Settings about outside programs: the user's Tools-menu entries ([ToolItems]), the
// paths of the database's command-line tools ([OraUtility]) and the folder of the
// server's trace files ([TrcDir]).
#include <QList>
#include <QString>
#include <memory>

// One Tools-menu entry.
struct TToolInfo {
    QString title;
    QString file;
    QString parameters;
    QString directory;
    QString editLine; // "1" when the command line is offered for editing first
    int showCommand = 0;
};

extern QList<std::shared_ptr<TToolInfo>> ToolList;

// [OraUtility]
extern QString OptSqlPlusPath;
extern QString OptSqlLoaderPath;
extern QString OptImpToolPath;
extern QString OptExpToolPath;
extern QString OptTkProfPath;
extern QString OptTnsPingPath;
extern QString OptPingPath;
extern QString OptWrapPath;

// [TrcDir]
extern QString OptTraceFolder;

void LoadToolItems();
void SaveToolItems();
void ClearToolItems();
void LoadOraUtilityPaths();
void SaveOraUtilityPaths();
void LoadTraceFolder();
void SaveTraceFolder(const QString& folder);

namespace zelvar::core {

// The database client home that the data module gave the database pack; the tool
// paths are filled in from it. Set by the data module before LoadOraUtilityPaths.
QString& oraUtilityClientHome();

// The server's trace folder (parameter user_dump_dest); installed by the data
// module. Without it, or when it fails, the folder is empty.
using UserDumpDestReader = bool (*)(QString& folder);
void setUserDumpDestReader(UserDumpDestReader reader);

} // namespace zelvar::core
