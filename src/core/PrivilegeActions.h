#pragma once
// The data module's actions on privileges, users, sessions and the instance: object
// grants and revokes, system privilege revokes, user changes, killing and tracing
// sessions, data files, tablespaces, rollback segments and parameters.
#include <QString>

// Object privileges; type code 36 (directory) is written "ON DIRECTORY name".
bool GrantObjectPrivilege(int TypeCode, const QString& Owner, const QString& Name, const QString& Privilege,
                          const QString& Grantee, bool GrantOption);
bool RevokeObjectPrivilege(int TypeCode, const QString& Owner, const QString& Name, const QString& Privilege,
                           const QString& Grantee, bool Cascade, bool Force);
// A database error is logged and raised again to the caller.
bool RevokeAllObjectPrivileges(int TypeCode, const QString& Owner, const QString& Name,
                               const QString& Grantee);
bool RevokeSystemPrivilege(const QString& Privilege, const QString& Grantee);
// Clause as "ACCOUNT LOCK", "ACCOUNT UNLOCK", "PASSWORD EXPIRE".
bool AlterUser(const QString& User, const QString& Clause);
// Kill (true) or disconnect after its transaction (false) the session SID, serial.
bool KillSession(bool Kill, int Sid, int Serial);
bool SetSqlTrace(bool On, int Sid, int Serial);
bool AlterDatafile(const QString& FileName, const QString& Clause);
bool AlterTablespace(const QString& Tablespace, const QString& Clause);
bool AlterRollbackSegment(const QString& Segment, const QString& Clause);
// Head is "ALTER SYSTEM" or "ALTER SESSION"; the parameter must be an identifier.
bool AlterParameter(const QString& Head, const QString& Parameter, const QString& Value);
