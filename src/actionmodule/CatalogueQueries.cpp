#include "actionmodule/CatalogueQueries.h"

#include "actionmodule/DumpkitHost.h"

#include <QSet>
#include <optional>

namespace zelvar::dumpkit {

QString joinLines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

namespace {

// Runs the query and hands every row to the reader. A failure of the statement or of
// a row step is written to the event log under the tag; false then.
template <typename RowReader> bool runQuery(const QStringList& lines, const QString& tag, RowReader readRow)
{
    QString& error = hostErrorText();
    error.clear();
    if (hostExecuteSql(joinLines(lines), error) != 0) {
        hostWriteEventLog(2, tag, error);
        return false;
    }
    while (!hostIsEof()) {
        readRow();
        const int code = hostNext();
        if (code != 0) {
            // The position may not have moved: the loop ends here.
            hostWriteEventLog(2, tag, QStringLiteral("ORA-%1").arg(code, 5, 10, QLatin1Char('0')));
            return false;
        }
    }
    return true;
}

bool readFirstColumn(const QStringList& lines, const QString& tag, QStringList& result)
{
    QStringList rows;
    if (!runQuery(lines, tag, [&rows] { rows << hostFieldText(0); })) return false;
    result = rows;
    return true;
}

} // namespace

QString FileNameOrEmpty(const QString& path)
{
    if (path.isEmpty()) return QString();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FileDirOrHostDir(const QString& path)
{
    if (path.isEmpty()) return hostAppDir();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString BuildLogonString(const QString& user, const QString& password, const QString& server,
                         const QString& connectMode)
{
    QString text = user + QLatin1Char('/') + password + QLatin1Char('@') + server;
    const QString mode = connectMode.trimmed().toUpper();
    if (user.toUpper() == QLatin1String("SYS") || mode == QLatin1String("SYSDBA"))
        text += QStringLiteral(" AS SYSDBA");
    else if (mode == QLatin1String("SYSOPER"))
        text += QStringLiteral(" AS SYSOPER");
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString quoteSqlValue(const QString& value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return quoted;
}

namespace {

// The role test's query: nullopt when it failed.
std::optional<bool> grantedRoleQuery(const QString& grantee, const QString& role)
{
    const QStringList lines{QStringLiteral("/* Zelvar */ SELECT"),
                            QStringLiteral("  COUNT(*) CNT"),
                            QStringLiteral("FROM"),
                            QStringLiteral("  sys.DBA_ROLES R,"),
                            QStringLiteral("  sys.DBA_ROLE_PRIVS P"),
                            QStringLiteral("WHERE"),
                            QStringLiteral("  P.GRANTEE = '%1' AND").arg(quoteSqlValue(grantee)),
                            QStringLiteral("  P.GRANTED_ROLE = '%1' AND").arg(quoteSqlValue(role)),
                            QStringLiteral("  R.ROLE = P.GRANTED_ROLE(+)")};
    int count = 0;
    bool first = true;
    const bool ok = runQuery(lines, QStringLiteral("ロール取得(SELECT)"), [&] {
        if (first) count = hostFieldText(0).trimmed().toInt();
        first = false;
    });
    if (!ok) return std::nullopt;
    return count >= 1;
}

} // namespace

bool HasGrantedRole(const QString& grantee, const QString& role)
{
    if (grantee.isEmpty() || role.isEmpty()) return false;
    return grantedRoleQuery(grantee, role).value_or(false);
}

bool HoldsRole(const QString& user, const QString& role)
{
    if (user.isEmpty() || role.isEmpty()) return false;
    QStringList pending{user};
    QSet<QString> seen{user};
    while (!pending.isEmpty()) {
        const QString grantee = pending.takeFirst();
        const std::optional<bool> held = grantedRoleQuery(grantee, role);
        if (!held) return false;
        if (*held) return true;
        QStringList granted;
        const QStringList lines{QStringLiteral("/* Zelvar */ SELECT"), QStringLiteral("  GRANTED_ROLE"),
                                QStringLiteral("FROM"), QStringLiteral("  sys.DBA_ROLE_PRIVS"),
                                QStringLiteral("WHERE"),
                                QStringLiteral("  GRANTEE = '%1'").arg(quoteSqlValue(grantee))};
        if (!readFirstColumn(lines, QStringLiteral("ロール取得(SELECT)"), granted)) return false;
        for (const QString& r : granted)
            if (!seen.contains(r)) {
                seen.insert(r);
                pending << r;
            }
    }
    return false;
}

bool GetUserList(QStringList& result)
{
    const QStringList lines{QStringLiteral("/* Zelvar */ SELECT"),
                            QStringLiteral("  DISTINCT USERNAME"),
                            QStringLiteral("FROM"),
                            QStringLiteral("  sys.ALL_USERS"),
                            QStringLiteral("ORDER BY"),
                            QStringLiteral("  USERNAME")};
    return readFirstColumn(lines, QStringLiteral("ユーザ一一覧取得(SELECT)"), result);
}

bool GetOwnerTables(QStringList& result, const QString& owner)
{
    QStringList lines{QStringLiteral("/* Zelvar */ SELECT"),
                      QStringLiteral("  RTRIM(OWNER)||'.'||OBJECT_NAME OBJECT"), QStringLiteral("FROM"),
                      QStringLiteral("  ALL_OBJECTS"), QStringLiteral("WHERE")};
    if (!owner.isEmpty())
        lines << QStringLiteral("  OWNER = '%1' And OBJECT_TYPE='TABLE'").arg(quoteSqlValue(owner));
    else
        lines << QStringLiteral("  OBJECT_TYPE='TABLE'");
    return readFirstColumn(lines, QStringLiteral("テーブル一覧取得(SELECT)"), result);
}

bool GetTablespaceList(QStringList& result)
{
    const QStringList lines{QStringLiteral("SELECT"),   QStringLiteral("  TABLESPACE_NAME \"Tablespace\""),
                            QStringLiteral("FROM"),     QStringLiteral("  sys.DBA_TABLESPACES"),
                            QStringLiteral("WHERE"),    QStringLiteral("  NOT (CONTENTS = 'TEMPORARY')"),
                            QStringLiteral("ORDER BY"), QStringLiteral("  TABLESPACE_NAME")};
    return readFirstColumn(lines, QStringLiteral("表領域一覧取得(SELECT)"), result);
}

} // namespace zelvar::dumpkit
