#pragma once
// Helpers shared by the wizards: the file-name helpers of their browse dialogs, the
// logon text of the tools, and the catalogue lists read through the host's query
// callbacks. A failed query writes one event-log line (kind 2, its operation tag,
// the database's text) and leaves the caller's list as it was.
#include <QString>
#include <QStringList>

namespace zelvar::dumpkit {

// The file-name part of the path (after its last "/"); empty for an empty path.
QString FileNameOrEmpty(const QString& path);
// The folder of a non-empty path without a trailing "/"; the program folder (id 2)
// for an empty path.
QString FileDirOrHostDir(const QString& path);
// 'user/password@server' with " AS SYSDBA" for the user SYS or a SYSDBA connect mode
// and " AS SYSOPER" for a SYSOPER connect mode.
QString BuildLogonString(const QString& user, const QString& password, const QString& server,
                         const QString& connectMode = QString());
// The statement as sent to the host: every line followed by CR LF.
QString joinLines(const QStringList& lines);
// A value for a quoted SQL literal: its single quotes doubled.
QString quoteSqlValue(const QString& value);

bool HasGrantedRole(const QString& grantee, const QString& role);
// Whether the user holds the role directly or through the roles granted to him, to
// those roles and so on: the role test is asked for the user, then for each role
// reached, each role once. A failed query ends the test with false.
bool HoldsRole(const QString& user, const QString& role);
bool GetUserList(QStringList& result);
// Entries "OWNER.TABLE"; all owners the logon can see when owner is empty.
bool GetOwnerTables(QStringList& result, const QString& owner);
bool GetTablespaceList(QStringList& result);

} // namespace zelvar::dumpkit
