#pragma once
// The small SQL helpers the export and import tools share: a query's rows as texts,
// literals and quoted names built the safe way, the session's roles and directory
// objects.
#include <QList>
#include <QString>
#include <QStringList>

class TOCIDatabase;

namespace zelvar::tools {

// Every row of the query, each value as text (NULL as a null QString).
QList<QStringList> queryRows(TOCIDatabase& db, const QString& sql);
// The first value of the first row; a null QString when there is none.
QString queryValue(TOCIDatabase& db, const QString& sql);
// 'text' with its quotes doubled.
QString sqlLiteral(const QString& text);
// "NAME" with its double quotes doubled.
QString quotedName(const QString& name);
// Whether the session holds one of the roles (directly, as SESSION_ROLES tells).
bool holdsRole(TOCIDatabase& db, const QStringList& roles);
// Whether a table name is one of the patterns (names, "%" as a wildcard); every name is
// when there are none.
bool tableWanted(const QStringList& patterns, const QString& name);
// The session's user name.
QString sessionUser(TOCIDatabase& db);

} // namespace zelvar::tools
