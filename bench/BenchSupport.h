#pragma once
// Pieces the benchmarks share: a session of the embedded server on a fresh data
// folder, and the process's memory figure.
#include "oci/OCIDatabase.h"
#include "oci/OCILoader.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <memory>

namespace zelvar::bench {

// The process's resident memory in KiB (0 when it cannot be read).
inline long residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = statm.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

// Logs on as the demo DBA to the embedded server of this build, which keeps its data
// in the given folder.
inline std::unique_ptr<TOCIDatabase> openServerSession(const QString& name, const QTemporaryDir& data)
{
    qputenv("ZELVAR_SERVER_DATA", QFile::encodeName(data.path()));
    qunsetenv("ORACLE_HOME");
    zelvar::oci::setProgramFolder(QStringLiteral(ZELVAR_BIN_DIR));
    auto db = std::make_unique<TOCIDatabase>();
    db->SetDatabaseName(name);
    db->UserName = QStringLiteral("SYSTEM");
    db->Password = QStringLiteral("manager");
    db->Open();
    return db;
}

} // namespace zelvar::bench
