#pragma once
// Small data-module lookups on the current session: the recycle-bin check, the own
// session id, the session's timestamp formats, the user names, and the counter of
// changing statements that the close of the session tests.
#include <QString>
#include <QStringList>

// Non-query statements executed by SQL editors since the object browser was created.
extern int ChangeStatementCount;

// True when SYS.DBA_RECYCLEBIN holds an object of the owner (servers from 10g on;
// false without a query before). A database error is logged and gives false.
bool HasRecycleBinObjects(const QString& Owner);

// The session id of the program's own session (0 until read or after an error).
extern int OwnSessionId;
// MAX(SID) of V$MYSTAT; 0 after a database error.
int GetOwnSessionId();
bool IsOwnSession(int Sid);

// The session's NLS_TIMESTAMP_FORMAT and NLS_TIMESTAMP_TZ_FORMAT, empty until read.
extern QString SessionTimestampFormat;
extern QString SessionTimestampTzFormat;
void ReadNlsTimestampFormat();
void ReadNlsTimestampTzFormat();

// Owner and name of the first object of that name in SYS.ALL_OBJECTS whose owner is not
// PUBLIC (both empty when there is none); false after a database error.
bool FindObjectOwner(QString& Owner, QString& Name);
// The target of the synonym SynonymName whose table owner is Owner: Owner, Name and
// DbLink take TABLE_OWNER, TABLE_NAME and DB_LINK of the first row that has a table
// owner and name, and keep their values otherwise; false after a database error.
bool GetSynonymTarget(const QString& SynonymName, QString& Owner, QString& Name, QString& DbLink);

// The program-wide sorted user names.
extern QStringList UserNameList;
// Fills Names (emptied first) with the user names in name order; false after a
// database error.
bool GetUserNames(QStringList& Names);
