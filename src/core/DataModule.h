#pragma once
// The data module TdmMain: the program's one database session DB, the probe session
// template SDB and the shared queries; what happens after a connect and a disconnect;
// the database client set-up at start; and the shell's connect services.

#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TdmMain : public QObject {
public:
    // Creates the components and runs DataModuleCreate.
    explicit TdmMain(QObject* owner = nullptr);
    ~TdmMain() override;

    TOCIDatabase* DB;
    TOCIQuery* DicQuery;
    TOCIDatabase* SDB;
    TOCIQuery* AnaQuery1;
    TOCIQuery* AnaQuery2;
    TOCIQuery* AnaQuery3;
    TOCIQuery* AnaQuery4;
    TOCIQuery* AnaQuery5;
    TOCIQuery* AnaQuery6;
    TOCIQuery* ObjQuery;
    TOCIQuery* PlugInQuery;

    int FConnectCount = 0;
    QString FLastErrorText;

    // A new read-only query on DB's current name, rowset 1000; the caller owns it.
    std::unique_ptr<TOCIQuery> CreateQuery();
    void HookConnectEvents();
    // The probe session SDB<count>, connected with the current logon; the caller owns it.
    std::unique_ptr<TOCIDatabase> CreateSubDatabase();
    bool CanReadDbaViews();
    bool UserHasRole(const QString& userName, const QString& roleName);

    void DataModuleCreate();
    void DBAfterConnect(TOCIDatabase* sender);
    void DBAfterDisConnect(TOCIDatabase* sender);
    void DBError(TOCIDatabase* sender, const EDatabaseError& error);
};

// The one data module (set by its constructor, cleared by its destructor).
extern TdmMain* dmMain;

// Values set after each connect.
extern QString ServerVersion;
extern bool Server9OrLater;
extern bool Server10OrLater;
extern bool Server11OrLater;
extern bool IsDbaUser;
// The tnsnames file in use and the aliases read from it at start.
extern QString TnsNamesPath;
extern QStringList ServerAliasList;

QString GetOracleVersion();
bool IsVersion9OrLater(const QString& version);
bool IsVersion10OrLater(const QString& version);
bool IsVersion11OrLater(const QString& version);
bool IsVersion12OrLater(const QString& version);
// Puts the client home first on the search path and sets TNS_ADMIN and NLS_LANG.
void SetOracleEnvironment(const QString& oracleHome);
// The session mode of a connect-mode text ("Normal", "SYSDBA", "SYSOPER").
TOCIAuthentMode AuthentModeOf(const QString& connectMode);
// Fills aliases with the aliases of a tnsnames file; raises EDatabaseError on a
// ")" too many (the aliases before it stay).
void ReadTnsNames(const QString& fileName, QStringList& aliases);

// The shell's connect services: connect DB with the current logon values (a failure
// is shown and gives false), and a trial connect that leaves DB closed.
bool ConnectDatabase();
bool TestConnection();
