#pragma once
// Runs a command-line tool of the program folder's client home as a process against the
// test program's embedded server, and fetches a query's values as bytes to compare.
#include "oci/OCIStatement.h"
#include "oci/PackFixture.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

namespace zelvar::test {

struct ToolResult {
    int exitCode = -1;
    QString output;
};

inline QString toolPath(const QString& name)
{
    return QStringLiteral(ZELVAR_BIN_DIR) + QStringLiteral("/client/bin/") + name;
}

inline ToolResult runTool(const QString& name, const QStringList& arguments,
                          const QString& nlsLang = QStringLiteral("JAPANESE_JAPAN.AL32UTF8"))
{
    preparePackEnvironment();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NLS_LANG"), nlsLang);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(toolPath(name), arguments);
    p.closeWriteChannel();
    p.waitForFinished(300000);
    ToolResult r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

inline QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every row of the query as the pack's cells give them (text as UTF-8, DATE as its 7
// bytes, RAW and BLOB as bytes); a NULL is the text "<null>".
inline QList<QList<QByteArray>> fetchBytes(TOCIDatabase* db, const QString& sql)
{
    zelvar::oci::Statement st(db);
    st.prepare(sql);
    st.execute();
    const auto columns = st.describe();
    st.define(columns, 100, {});
    QList<QList<QByteArray>> rows;
    for (int n; (n = st.fetch()) > 0;)
        for (int r = 0; r < n; ++r) {
            QList<QByteArray> row;
            for (int c = 0; c < int(columns.size()); ++c) {
                const auto cell = st.cell(r, c);
                row << (cell.null ? QByteArray("<null>") : QByteArray(cell.data, cell.size));
            }
            rows << row;
        }
    return rows;
}

inline QStringList fetchTexts(TOCIDatabase* db, const QString& sql)
{
    QStringList out;
    for (const auto& row : fetchBytes(db, sql)) {
        QStringList cells;
        for (const QByteArray& c : row)
            cells << QString::fromUtf8(c);
        out << cells.join(u'|');
    }
    return out;
}

// A user of its own for a test (password "pw"): dropped with its objects if it was
// there, made anew.
inline void freshUser(TOCIDatabase* db, const QString& user)
{
    execQuietly(db, QStringLiteral("DROP USER %1 CASCADE").arg(user));
    exec(db, QStringLiteral("CREATE USER %1 IDENTIFIED BY pw").arg(user));
    exec(db, QStringLiteral("GRANT CONNECT, RESOURCE, UNLIMITED TABLESPACE TO %1").arg(user));
}

// The first row of the query as fetchTexts gives it; empty when there is none.
inline QString firstRow(TOCIDatabase* db, const QString& sql)
{
    const QStringList rows = fetchTexts(db, sql);
    return rows.isEmpty() ? QString() : rows.first();
}

} // namespace zelvar::test
