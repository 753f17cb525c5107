/*
 * Runs single-query lookups on the connected Oracle session and holds the program-wide values that
 * go with them. Every query goes through runReader, whose lambda prepares the SQL with its bind
 * values, opens it and copies fields into captured variables. The two timestamp format readers
 * store into their globals themselves, whereas the session id and the user names go back to the
 * caller, who has to store them. IsOwnSession therefore depends on OwnSessionId having been
 * assigned first.
 */
#include "core/Lookups.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

int ChangeStatementCount = 0;
int OwnSessionId = 0;
QString SessionTimestampFormat;
QString SessionTimestampTzFormat;
QStringList UserNameList;

// The result of runReader is dropped: found starts as false and changes only once the count is
// read, so an error looks like an empty recycle bin.
bool HasRecycleBinObjects(const QString& Owner)
{
    if (!Server10OrLater) return false;
    bool found = false;
    runReader(2, QStringLiteral("ごみ箱内オブジェクト取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COUNT(OBJECT_NAME) ITEM FROM SYS.DBA_RECYCLEBIN\r\n"
                                     "WHERE OWNER = :OWNER"),
                      {QStringLiteral("OWNER")}, {Owner});
        q.Open();
        found = fieldInt(q, QStringLiteral("ITEM")) > 0;
    });
    return found;
}

// Name is both the search value and an output. True does not mean a match: callers have to test
// Owner or Name for emptiness.
bool FindObjectOwner(QString& Owner, QString& Name)
{
    return runReader(2, QStringLiteral("ﾋﾞｭｰの検索(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT OWNER,OBJECT_NAME FROM SYS.ALL_OBJECTS\r\n"
                                     "WHERE OBJECT_NAME=:OBJECT_NAME AND OWNER!='PUBLIC'"),
                      {QStringLiteral("OBJECT_NAME")}, {Name});
        q.Open();
        const bool found = !q.IsEmpty();
        Owner = found ? fieldText(q, QStringLiteral("OWNER")) : QString();
        Name = found ? fieldText(q, QStringLiteral("OBJECT_NAME")) : QString();
    });
}

bool GetSynonymTarget(const QString& SynonymName, QString& Owner, QString& Name, QString& DbLink)
{
    return runReader(2, QStringLiteral("ｼﾉﾆﾑの検索(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT TABLE_OWNER,TABLE_NAME,DB_LINK FROM SYS.ALL_SYNONYMS\r\n"
                                     "WHERE TABLE_OWNER=:TABLE_OWNER AND SYNONYM_NAME=:SYNONYM_NAME"),
                      {QStringLiteral("TABLE_OWNER"), QStringLiteral("SYNONYM_NAME")}, {Owner, SynonymName});
        q.Open();
        // Leaves the lambda only, so Owner, Name and DbLink keep what the caller passed in.
        if (q.IsEmpty()) return;
        const QString tableOwner = fieldText(q, QStringLiteral("TABLE_OWNER"));
        const QString tableName = fieldText(q, QStringLiteral("TABLE_NAME"));
        if (tableOwner.isEmpty() || tableName.isEmpty()) return;
        Owner = tableOwner;
        Name = tableName;
        DbLink = fieldText(q, QStringLiteral("DB_LINK"));
    });
}

int GetOwnSessionId()
{
    int sid = 0;
    runReader(2, QStringLiteral("自ｾｯｼｮﾝID取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, QStringLiteral("/* Zelvar */ SELECT MAX(SID) FROM V$MYSTAT"), {}, {});
        q.Open();
        // The query gives the column no alias, so the field is found by the expression text
        // itself.
        sid = fieldInt(q, QStringLiteral("MAX(SID)"));
    });
    return sid;
}

bool IsOwnSession(int Sid)
{
    return Sid == OwnSessionId;
}

namespace {

// The parameter name becomes part of the SQL text and of the log label; both callers pass a fixed
// literal.
void readSessionParameter(const QString& parameter, QString& value)
{
    runReader(2, parameter + QStringLiteral("取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT VALUE FROM NLS_SESSION_PARAMETERS\r\n"
                                     "WHERE PARAMETER = '%1'")
                          .arg(parameter),
                      {}, {});
        q.Open();
        value = fieldText(q, QStringLiteral("VALUE"));
    });
}

} // namespace

void ReadNlsTimestampFormat()
{
    readSessionParameter(QStringLiteral("NLS_TIMESTAMP_FORMAT"), SessionTimestampFormat);
}

void ReadNlsTimestampTzFormat()
{
    readSessionParameter(QStringLiteral("NLS_TIMESTAMP_TZ_FORMAT"), SessionTimestampTzFormat);
}

bool GetUserNames(QStringList& Names)
{
    // Emptied before the query, so after an error no names of an earlier call remain.
    Names.clear();
    return runReader(2, QStringLiteral("ﾕｰｻﾞｰ一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q, QStringLiteral("/* Zelvar */ SELECT DISTINCT USERNAME FROM SYS.ALL_USERS ORDER BY USERNAME"),
            {}, {});
        q.Open();
        while (!q.Eof()) {
            Names.append(q.FieldByName(QStringLiteral("USERNAME"))->AsString());
            q.Next();
        }
    });
}
