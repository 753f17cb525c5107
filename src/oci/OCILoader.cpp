/*
 * Finds an OCI library, looks up its entry points and creates one environment per library file.
 * load() walks candidatePaths(), returns a cached client at once and otherwise calls open(), which
 * loads the file, resolves the functions and creates the environment in that order; the first path
 * that succeeds enters the cache. One mutex guards both the cache and the program folder setting,
 * so programFolder() must not be called while it is held. After a failed open() the destructor
 * does the cleanup.
 */
#include "oci/OCILoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>

namespace zelvar::oci {

namespace {

std::mutex& loaderMutex()
{
    static std::mutex m;
    return m;
}

QString& programFolderSetting()
{
    static QString folder;
    return folder;
}

// Keyed by library path. The pointer held here keeps a library loaded while no session uses it.
// load() touches this map before registering the exit handler, so the map still exists when
// unloadClients runs.
QMap<QString, std::shared_ptr<OciClient>>& loadedClients()
{
    static QMap<QString, std::shared_ptr<OciClient>> clients;
    return clients;
}

// Unloads every client at the process end. Registered anew after each library has
// been loaded and has made its environment, so the last registration runs before any
// loaded library's own static objects are destroyed. A client still held by a session
// goes with the session.
void unloadClients()
{
    // Swapping the clients out lets their destructors run after the mutex is released. There is
    // one handler per loaded client; those that run later find an empty map.
    QMap<QString, std::shared_ptr<OciClient>> clients;
    {
        std::lock_guard lock(loaderMutex());
        clients.swap(loadedClients());
    }
}

// Stores the symbol's address, or null, in target. Only an absent required symbol returns false
// and sets missing.
template <typename F> bool resolve(void* lib, const char* name, F& target, bool required, QString* missing)
{
    target = reinterpret_cast<F>(dlsym(lib, name));
    if (!target && required) {
        *missing = QString::fromLatin1(name);
        return false;
    }
    return true;
}

QString effectiveHome(const QString& oracleHome)
{
    if (!oracleHome.isEmpty()) return QDir::fromNativeSeparators(oracleHome);
    return qEnvironmentVariable("ORACLE_HOME");
}

} // namespace

void setProgramFolder(const QString& folder)
{
    std::lock_guard lock(loaderMutex());
    programFolderSetting() = folder;
}

QString programFolder()
{
    {
        std::lock_guard lock(loaderMutex());
        if (!programFolderSetting().isEmpty()) return programFolderSetting();
    }
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    // Without a QCoreApplication the path comes from the link to the running binary, and section()
    // drops its last part: /opt/app/bin/tool gives /opt/app/bin.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

QString embeddedLibraryName()
{
    return QStringLiteral("libzelvar_server.so");
}

QString embeddedClientHome()
{
    return QDir(programFolder()).filePath(QStringLiteral("client"));
}

// Must not be called under the loader mutex, since programFolder() locks it. With home /opt/ora
// and program folder /opt/app the order is /opt/ora/lib/libclntsh.so, /opt/ora/libclntsh.so,
// /opt/app/libzelvar_server.so, so a real client wins over the embedded one.
QStringList OciClient::candidatePaths(const QString& oracleHome)
{
    QStringList paths;
    const QString home = effectiveHome(oracleHome);
    if (!home.isEmpty()) {
        paths << QDir(home).filePath(QStringLiteral("lib/libclntsh.so"))
              << QDir(home).filePath(QStringLiteral("libclntsh.so"));
    }
    paths << QDir(programFolder()).filePath(embeddedLibraryName());
    return paths;
}

std::shared_ptr<OciClient> OciClient::load(const QString& oracleHome, QString* error)
{
    const QStringList paths = candidatePaths(oracleHome);
    // Asked before the lock: the program folder takes the same lock.
    const QString embeddedHome = embeddedClientHome();
    QStringList failures;
    // Held while opening too, so two threads asking for the same path cannot both load it and
    // create two environments. Failures are not cached; the next call tries those paths again.
    std::lock_guard lock(loaderMutex());
    for (const QString& path : paths) {
        auto found = loadedClients().find(path);
        if (found != loadedClients().end()) return found.value();
        if (!QFileInfo::exists(path)) {
            failures << QStringLiteral("%1 (ファイルがありません)").arg(path);
            continue;
        }
        std::shared_ptr<OciClient> client(new OciClient);
        QString why;
        if (!client->open(path, &why)) {
            failures << QStringLiteral("%1 (%2)").arg(path, why);
            continue;
        }
        client->embedded_ = path.endsWith(embeddedLibraryName());
        // The embedded server's command-line tools live in the client home of the
        // program folder, so "client home + tool name" finds them as with a real client.
        client->home_ = client->embedded_ ? embeddedHome : effectiveHome(oracleHome);
        std::atexit(unloadClients); // after this library's statics: see unloadClients
        loadedClients().insert(path, client);
        return client;
    }
    if (error)
        *error = QStringLiteral("Oracleクライアント・ライブラリをロードできません。\n試したパス:\n%1")
                     .arg(failures.join(QLatin1Char('\n')));
    return nullptr;
}

bool OciClient::open(const QString& path, QString* error)
{
    // RTLD_NOW makes an unresolved symbol fail here and not at a later call. RTLD_LOCAL keeps the
    // library's symbols out of the global scope, so two clients exporting the same OCI names do
    // not mix.
    handle_ = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        *error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    path_ = path;
    QString missing;
    // The chain stops at the first absent function, so missing names that one in the error text.
    bool ok = resolve(handle_, "OCIEnvNlsCreate", fn_.EnvNlsCreate, true, &missing) &&
              resolve(handle_, "OCIHandleAlloc", fn_.HandleAlloc, true, &missing) &&
              resolve(handle_, "OCIHandleFree", fn_.HandleFree, true, &missing) &&
              resolve(handle_, "OCIDescriptorAlloc", fn_.DescriptorAlloc, true, &missing) &&
              resolve(handle_, "OCIDescriptorFree", fn_.DescriptorFree, true, &missing) &&
              resolve(handle_, "OCIErrorGet", fn_.ErrorGet, true, &missing) &&
              resolve(handle_, "OCIAttrGet", fn_.AttrGet, true, &missing) &&
              resolve(handle_, "OCIAttrSet", fn_.AttrSet, true, &missing) &&
              resolve(handle_, "OCIServerAttach", fn_.ServerAttach, true, &missing) &&
              resolve(handle_, "OCIServerDetach", fn_.ServerDetach, true, &missing) &&
              resolve(handle_, "OCISessionBegin", fn_.SessionBegin, true, &missing) &&
              resolve(handle_, "OCISessionEnd", fn_.SessionEnd, true, &missing) &&
              resolve(handle_, "OCIServerVersion", fn_.ServerVersion, true, &missing) &&
              resolve(handle_, "OCIStmtPrepare", fn_.StmtPrepare, true, &missing) &&
              resolve(handle_, "OCIBindByName", fn_.BindByName, true, &missing) &&
              resolve(handle_, "OCIDefineByPos", fn_.DefineByPos, true, &missing) &&
              resolve(handle_, "OCIStmtExecute", fn_.StmtExecute, true, &missing) &&
              resolve(handle_, "OCIStmtFetch", fn_.StmtFetch, true, &missing) &&
              resolve(handle_, "OCIParamGet", fn_.ParamGet, true, &missing) &&
              resolve(handle_, "OCITransCommit", fn_.TransCommit, true, &missing) &&
              resolve(handle_, "OCITransRollback", fn_.TransRollback, true, &missing) &&
              resolve(handle_, "OCIBreak", fn_.Break, true, &missing) &&
              resolve(handle_, "OCILobGetLength", fn_.LobGetLength, true, &missing) &&
              resolve(handle_, "OCILobRead", fn_.LobRead, true, &missing);
    if (!ok) {
        *error = QStringLiteral("関数 %1 がありません").arg(missing);
        return false;
    }
    // The results are ignored: a library without these still loads, but their pointers stay null
    // and must be tested before a call.
    resolve(handle_, "OCIReset", fn_.Reset, false, &missing);
    resolve(handle_, "OCIPing", fn_.Ping, false, &missing);
    resolve(handle_, "OCILobWrite", fn_.LobWrite, false, &missing);
    resolve(handle_, "OCILobTrim", fn_.LobTrim, false, &missing);
    // Every text crosses as UTF-8.
    sword rc = fn_.EnvNlsCreate(&env_, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                OCI_CHARSET_AL32UTF8, OCI_CHARSET_AL32UTF8);
    if (rc != OCI_SUCCESS || !env_) {
        *error = QStringLiteral("OCI環境を作成できません (%1)").arg(rc);
        // Keeps the destructor from freeing a handle whose creation failed.
        env_ = nullptr;
        return false;
    }
    return true;
}

OciClient::~OciClient()
{
    // The environment goes first, because HandleFree is code inside the library that dlclose may
    // unmap.
    if (env_) fn_.HandleFree(env_, OCI_HTYPE_ENV);
    if (handle_) dlclose(handle_);
}

// Only builds the path, without checking that the file exists. An empty home does not fall back to
// ORACLE_HOME here, so without TNS_ADMIN the result is a null string.
QString tnsNamesPathOf(const QString& oracleHome, bool instantClient)
{
    const QString admin = qEnvironmentVariable("TNS_ADMIN");
    if (!admin.isEmpty()) return QDir(admin).filePath(QStringLiteral("tnsnames.ora"));
    if (oracleHome.isEmpty()) return {};
    QDir home(QDir::fromNativeSeparators(oracleHome));
    return instantClient ? home.filePath(QStringLiteral("tnsnames.ora"))
                         : home.filePath(QStringLiteral("network/admin/tnsnames.ora"));
}

} // namespace zelvar::oci
