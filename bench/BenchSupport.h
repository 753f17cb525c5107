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

// Makes the eight-column table of the fetch and output benchmarks: the first row
// from the given VALUES text, doubled until it has at least `rows` rows and trimmed to `rows`.
inline void makeEightColumnTable(TOCIDatabase& db, const QString& table, const QString& firstRow, int rows)
{
    db.ExecSQL(QStringLiteral("CREATE TABLE %1 (ID NUMBER, C1 VARCHAR2(20), C2 VARCHAR2(20), C3 NUMBER, "
                              "C4 VARCHAR2(30), C5 NUMBER, C6 VARCHAR2(10), C7 VARCHAR2(20))")
                   .arg(table));
    db.ExecSQL(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table, firstRow));
    for (int have = 1; have < rows; have *= 2)
        db.ExecSQL(QStringLiteral("INSERT INTO %1 SELECT ID + (SELECT MAX(ID) FROM %1), C1, C2, C3 + ID, "
                                  "C4, C5, C6, C7 FROM %1")
                       .arg(table));
    db.ExecSQL(QStringLiteral("DELETE FROM %1 WHERE ID > %2").arg(table).arg(rows));
    db.Commit();
}

} // namespace zelvar::bench
