/*
 * Runs a query through the pack's statement and hands its result back as plain texts, and builds
 * the quoted pieces that go into such SQL. The role check and the session user are one-value
 * queries: they go through queryValue, which goes through queryRows. tableWanted touches no
 * database and only compares names. The caller keeps the connection, and no state stays here
 * between calls.
 */
#include "tools/ToolQueries.h"

#include "oci/OCIDatabase.h"
#include "oci/OCIStatement.h"

#include <QRegularExpression>

namespace zelvar::tools {

QList<QStringList> queryRows(TOCIDatabase& db, const QString& sql)
{
    // The order matters: the columns are described after the execution, and the fetch buffers are
    // defined from that description before the first fetch.
    zelvar::oci::Statement st(&db);
    st.prepare(sql);
    st.execute();
    const auto columns = st.describe();
    st.define(columns, 200, {});
    QList<QStringList> rows;
    // Each fetch gives the number of rows now in the buffers, and zero or less ends the loop.
    // Cells are addressed by their row within that batch, so r starts again at 0 each time.
    for (int n; (n = st.fetch()) > 0;) {
        for (int r = 0; r < n; ++r) {
            QStringList row;
            for (int c = 0; c < int(columns.size()); ++c) {
                const auto cell = st.cell(r, c);
                row << (cell.null ? QString() : QString::fromUtf8(cell.data, cell.size));
            }
            rows << row;
        }
    }
    st.release();
    return rows;
}

QString queryValue(TOCIDatabase& db, const QString& sql)
{
    const auto rows = queryRows(db, sql);
    // A null result can mean no row or a NULL in the first column; a caller cannot tell the two
    // apart.
    return rows.isEmpty() || rows.first().isEmpty() ? QString() : rows.first().first();
}

QString sqlLiteral(const QString& text)
{
    // O'Brien becomes 'O''Brien', the surrounding quotes included.
    QString t = text;
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

QString quotedName(const QString& name)
{
    // The name is not upper-cased here, and the server takes a quoted name as it is written, so
    // the caller must give the stored case.
    QString t = name;
    t.replace(u'"', QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

bool holdsRole(TOCIDatabase& db, const QStringList& roles)
{
    QStringList literals;
    for (const QString& r : roles)
        literals << sqlLiteral(r);
    return queryValue(db, QStringLiteral("SELECT COUNT(*) FROM SESSION_ROLES WHERE ROLE IN (%1)")
                              .arg(literals.join(u','))) != QLatin1String("0");
}

bool tableWanted(const QStringList& patterns, const QString& name)
{
    if (patterns.isEmpty()) return true;
    for (const QString& pattern : patterns) {
        // A name without a wildcard must match whole and in the same case: EMP does not select emp
        // or EMP2.
        if (!pattern.contains(u'%')) {
            if (pattern == name) return true;
            continue;
        }
        QString rx = QRegularExpression::escape(pattern);
        rx.replace(QStringLiteral("%"), QStringLiteral(".*"));
        if (QRegularExpression(QRegularExpression::anchoredPattern(rx)).match(name).hasMatch()) return true;
    }
    return false;
}

QString sessionUser(TOCIDatabase& db)
{
    return queryValue(db, QStringLiteral("SELECT USER FROM DUAL"));
}

} // namespace zelvar::tools
