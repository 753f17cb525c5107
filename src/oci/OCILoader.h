#pragma once
// Loading of the OCI client library: the real Oracle client (libclntsh.so) in the
// client home, else the embedded server library in the program folder. One loaded
// library serves every session that asks for the same file; it stays loaded until the
// process ends (or its last session goes after that), when its environment is freed
// and the library unloaded.

#include "oci/OCIApi.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace zelvar::oci {

// The program folder, where the embedded server library lives. Defaults to the
// directory of the running executable; tests and hosts may set it.
void setProgramFolder(const QString& folder);
QString programFolder();

// The file name of the embedded server library.
QString embeddedLibraryName();
// The client home of the embedded server: the folder "client" of the program folder,
// whose bin folder holds the database's command-line tools for that server.
QString embeddedClientHome();

class OciClient {
public:
    // Loads (or returns the already loaded) client for a client home; an empty home
    // means ORACLE_HOME of the environment. Returns null and fills error with a
    // message naming every path tried when no library loads.
    static std::shared_ptr<OciClient> load(const QString& oracleHome, QString* error);

    // The library files tried for a client home, in order.
    static QStringList candidatePaths(const QString& oracleHome);

    const OciFunctions& fn() const { return fn_; }
    OCIEnv* env() const { return env_; }
    QString libraryPath() const { return path_; }
    bool isEmbedded() const { return embedded_; }
    // The client home the library came from (the program folder's client home for
    // the embedded server).
    QString clientHome() const { return home_; }

    ~OciClient();
    OciClient(const OciClient&) = delete;
    OciClient& operator=(const OciClient&) = delete;

private:
    OciClient() = default;
    bool open(const QString& path, QString* error);

    OciFunctions fn_;
    OCIEnv* env_ = nullptr;
    void* handle_ = nullptr;
    QString path_;
    QString home_;
    bool embedded_ = false;
};

// The tnsnames file of a client home: $TNS_ADMIN/tnsnames.ora when TNS_ADMIN is set,
// else <home>/network/admin/tnsnames.ora, or <home>/tnsnames.ora for an instant client.
QString tnsNamesPathOf(const QString& oracleHome, bool instantClient);

} // namespace zelvar::oci
