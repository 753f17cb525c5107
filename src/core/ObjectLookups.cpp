/*
 * Runs short dictionary queries and hands their rows back as a return value, an output argument or
 * a program-wide list. Each query takes one path: runReader gets a log tag and a lambda, in which
 * prepareReader sets the statement and its bind values before the query is opened and its fields
 * are read by column name. A database error comes back from runReader as false, so a failure value
 * is set beforehand or chosen from that flag. TableIndexList is refilled by its lookup, while
 * NlsParameterList only grows here.
 */
#include "core/ObjectLookups.h"

#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"
#include "platform/Screen.h"

#include <QMap>
#include <QRegularExpression>

using namespace zelvar::core;

namespace {

const QString indexExpressionSql = QStringLiteral("/* Zelvar */ SELECT COLUMN_POSITION, COLUMN_EXPRESSION\r\n"
                                                  "FROM ALL_IND_EXPRESSIONS WHERE INDEX_OWNER=:OWNER AND "
                                                  "INDEX_NAME=:NAME");
const QString indexExpressionTag = QStringLiteral("ﾌｧﾝｸｼｮﾝ索引定義情報取得(SELECT)");

} // namespace

bool ObjectExists(int TypeCode, const QString& Owner, const QString& Name)
{
    QString view, column;
    if (TypeCode == otTable) {
        view = QStringLiteral("SYS.ALL_TABLES");
        column = QStringLiteral("TABLE_NAME");
    } else if (TypeCode == otView) {
        view = QStringLiteral("SYS.ALL_VIEWS");
        column = QStringLiteral("VIEW_NAME");
    } else if (TypeCode == otCluster) {
        view = QStringLiteral("SYS.ALL_CLUSTERS");
        column = QStringLiteral("CLUSTER_NAME");
    }
    // Any other code leaves the view and column out: the server rejects the statement
    // and the lookup fails as on any database error.
    bool exists = false;
    runReader(2, QStringLiteral("オブジェクト有無検査"), [&](TOCIQuery& q) {
        // A view or column name cannot be a bind variable, so these two go into the text and come
        // from the constants above. The caller's owner and name are bound and compared
        // case-sensitively, so they must be spelt as the dictionary holds them.
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT COUNT(*) C FROM %1 WHERE OWNER=:OWNER AND %2=:OBJECT_NAME")
                .arg(view, column),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT_NAME")}, {Owner, Name});
        q.Open();
        exists = fieldInt(q, QStringLiteral("C")) > 0;
    });
    return exists;
}

// The outer query wants the synonym itself among the objects, and the EXISTS part wants its target
// there as a TABLE or VIEW. A synonym for a sequence, a package or another synonym therefore gives
// false, and so does one whose target has no entry in this database.
bool IsSynonymValid(const QString& Owner, const QString& Name)
{
    bool valid = false;
    runReader(2, QStringLiteral("ｼﾉﾆﾑの検索(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT COUNT(*) REC FROM SYS.ALL_OBJECTS A\r\n"
                           "WHERE A.OWNER=:OWNER AND A.OBJECT_NAME=:OBJECT_NAME AND "
                           "A.OBJECT_TYPE='SYNONYM' AND\r\n"
                           "EXISTS (SELECT 1 FROM SYS.ALL_SYNONYMS C, SYS.ALL_OBJECTS B\r\n"
                           "WHERE C.OWNER=:OWNER AND C.SYNONYM_NAME=A.OBJECT_NAME AND A.OWNER=:OWNER AND\r\n"
                           "B.OWNER=C.TABLE_OWNER AND B.OBJECT_NAME=C.TABLE_NAME AND\r\n"
                           "B.OBJECT_TYPE IN ('TABLE','VIEW'))"),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT_NAME")}, {Owner, Name});
        q.Open();
        valid = fieldInt(q, QStringLiteral("REC")) > 0;
    });
    return valid;
}

// ObjectType is emptied first, so a code that matches no branch returns it empty and leaves the
// other arguments as they came. DbLink is handed on just for synonyms and otOtherDictionary; in
// the other branches the caller's old value stays.
void ResolveColumnSource(int TypeCode, QString& Name, QString& Owner, QString& DbLink, QString& ObjectType)
{
    ObjectType.clear();
    if (TypeCode == otTable || TypeCode == otView) {
        ObjectType = ObjectTypeName(TypeCode);
    } else if (TypeCode == otSynonym || TypeCode == otOtherDictionary) {
        GetSynonymTarget(Name, Owner, Name, DbLink);
        GetObjectTypeName(Owner, Name, ObjectType);
    } else if (TypeCode == otDictionary) {
        ObjectType = QStringLiteral("VIEW");
        FindObjectOwner(Owner, Name);
    }
}

// The owner is folded to upper case before it is bound, but the view name is compared as given, so
// a mixed-case view must be passed in its exact spelling.
void GetViewText(const QString& Owner, const QString& ViewName, QStringList& Lines)
{
    runReader(2, QStringLiteral("問合せテキスト取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT TEXT,VIEW_TYPE FROM SYS.ALL_VIEWS WHERE OWNER=:OWNER AND "
                           "VIEW_NAME=:VIEW_NAME"),
            {QStringLiteral("OWNER"), QStringLiteral("VIEW_NAME")}, {upperAscii(Owner), ViewName});
        q.Open();
        const QString text = TrimSpaces(fieldText(q, QStringLiteral("TEXT")));
        // The CR LF pair stands first in the pattern so that it counts as one break; with a lone
        // CR first, each pair would add an empty line.
        static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
        Lines = text.isEmpty() ? QStringList() : text.split(lineBreak);
    });
}

void GetObjectNames(const QString& Owner, const QString& ObjectType, QStringList& Names)
{
    const QString owner = Owner.isEmpty() ? QStringLiteral("%") : Owner;
    const QString type = ObjectType.isEmpty() ? QStringLiteral("%") : ObjectType;
    // TABLE&VIEW is a marker of this program and not a dictionary type, so it gets its own
    // condition. Another value is matched with LIKE, where PACKAGE% finds both PACKAGE and PACKAGE
    // BODY.
    const bool both = type == QLatin1String("TABLE&VIEW");
    BeginWaitCursor(zelvar::platform::crSQLWait);
    runReader(2, QStringLiteral("Table,View一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT OBJECT_NAME FROM SYS.ALL_OBJECTS\r\n") +
                (both ? QStringLiteral("WHERE (OWNER=:OWNER) AND ((OBJECT_TYPE='TABLE') OR "
                                       "(OBJECT_TYPE='VIEW')) ORDER BY 1")
                      : QStringLiteral("WHERE (OWNER=:OWNER) AND OBJECT_TYPE LIKE :OBJECT_TYPE ORDER BY 1")),
            both ? QStringList{QStringLiteral("OWNER")}
                 : QStringList{QStringLiteral("OWNER"), QStringLiteral("OBJECT_TYPE")},
            {owner, type});
        q.Open();
        Names.clear();
        for (; !q.Eof(); q.Next())
            Names.append(fieldText(q, QStringLiteral("OBJECT_NAME")));
    });
    // Reached after a database error too, because runReader reports it by its return value;
    // without this call the wait cursor would stay.
    EndWaitCursor();
}

// The primary key's name is fetched before the reader starts and then compared with each index.
// This test is needed beside the one for uniqueness because Oracle can enforce a primary key
// through a non-unique index, which would otherwise be listed.
void GetTableIndexes(const QString& Owner, const QString& TableName)
{
    QString primaryKey;
    GetPrimaryKeyName(Owner, TableName, primaryKey);
    runReader(2, QStringLiteral("索引取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT INDEX_NAME,INDEX_TYPE,\r\n"
                                     "DECODE(UNIQUENESS, 'UNIQUE',1,0) UNIQUENESS,\r\n"
                                     "STATUS,TABLESPACE_NAME\r\n"
                                     "FROM SYS.ALL_INDEXES\r\n"
                                     "WHERE OWNER=:OWNER AND TABLE_NAME=:TABLE_NAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME")}, {Owner, TableName});
        q.Open();
        ClearIndexList();
        for (; !q.Eof(); q.Next()) {
            TIndexInfo index;
            index.IndexName = fieldText(q, QStringLiteral("INDEX_NAME"));
            index.Uniqueness = fieldInt(q, QStringLiteral("UNIQUENESS"));
            if (index.Uniqueness != 0 || index.IndexName == primaryKey) continue;
            index.IndexType = fieldText(q, QStringLiteral("INDEX_TYPE"));
            index.Status = fieldText(q, QStringLiteral("STATUS"));
            index.TablespaceName = fieldText(q, QStringLiteral("TABLESPACE_NAME"));
            TableIndexList.append(index);
        }
    });
}

// Reads the expressions first and the columns second, then merges them by position. For an index
// on UPPER(NAME) and DEPTNO the map holds position 1 alone: position 1 shows the expression
// instead of the column name the server generated for it, and position 2 falls back to DEPTNO.
QString GetIndexColumnList(const QString& IndexOwner, const QString& IndexName)
{
    // The expressions of a function-based index by column position: a position without
    // one is a plain column and keeps its name.
    QMap<int, QString> expressions;
    if (IsFunctionBasedIndex(IndexOwner, IndexName)) {
        runReader(2, indexExpressionTag, [&](TOCIQuery& q) {
            prepareReader(q, indexExpressionSql, {QStringLiteral("OWNER"), QStringLiteral("NAME")},
                          {IndexOwner, IndexName});
            q.Open();
            // The map is keyed by position, so the rows may arrive in any order. If this read
            // fails, the list below is still built, with column names where expressions are
            // missing.
            for (; !q.Eof(); q.Next())
                expressions.insert(fieldInt(q, QStringLiteral("COLUMN_POSITION")),
                                   fieldText(q, QStringLiteral("COLUMN_EXPRESSION")));
        });
    }
    QStringList columns;
    const bool ok = runReader(2, QStringLiteral("索引内容取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COLUMN_NAME,TABLE_NAME FROM SYS.ALL_IND_COLUMNS\r\n"
                                     "WHERE INDEX_OWNER=:INDEX_OWNER AND INDEX_NAME=:INDEX_NAME\r\n"
                                     "ORDER BY COLUMN_POSITION"),
                      {QStringLiteral("INDEX_OWNER"), QStringLiteral("INDEX_NAME")}, {IndexOwner, IndexName});
        q.Open();
        // The counter stands in for COLUMN_POSITION, which the query does not return; it matches
        // because the rows are ordered by that column and its values run from 1 without gaps.
        for (int position = 1; !q.Eof(); q.Next(), ++position)
            columns.append(expressions.value(position, fieldText(q, QStringLiteral("COLUMN_NAME"))));
    });
    return ok ? columns.join(QStringLiteral(", ")) : QString();
}

// Reads one row and does not advance, so for an index with several expressions the rest are not
// returned.
void GetIndexExpression(const QString& IndexOwner, const QString& IndexName, QString& Expression)
{
    runReader(2, indexExpressionTag, [&](TOCIQuery& q) {
        prepareReader(q, indexExpressionSql, {QStringLiteral("OWNER"), QStringLiteral("NAME")},
                      {IndexOwner, IndexName});
        q.Open();
        Expression = fieldText(q, QStringLiteral("COLUMN_EXPRESSION"));
    });
}

bool HasLobColumn(const QList<TTableDefInfo>& Columns)
{
    for (const TTableDefInfo& c : Columns)
        if (c.DataType == QLatin1String("BLOB") || c.DataType == QLatin1String("CLOB")) return true;
    return false;
}

void GetDbLinks(const QString& Owner, QList<TDBLinkInfo>& Links)
{
    runReader(2, QStringLiteral("DBﾘﾝｸ一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT OWNER \"Owner\", DB_LINK \"DB_Link\", HOST \"Host\",\r\n"
                           "USERNAME \"User_Name\", CREATED \"Date\", '<pwd>' \"Password\"\r\n"
                           "FROM SYS.DBA_DB_LINKS\r\n"
                           "WHERE (1 = 1) AND OWNER IN(:OWNER,'PUBLIC')\r\n"
                           "ORDER BY DB_LINK"),
            {QStringLiteral("OWNER")}, {Owner});
        q.Open();
        ClearDbLinkList(Links);
        for (; !q.Eof(); q.Next())
            Links.append({fieldText(q, QStringLiteral("Owner")), fieldText(q, QStringLiteral("DB_Link")),
                          fieldText(q, QStringLiteral("Host")), fieldText(q, QStringLiteral("User_Name")),
                          fieldText(q, QStringLiteral("Date")), fieldText(q, QStringLiteral("Password"))});
    });
}

// Nothing is cleared here, so calls with 0, 1 and 2 can gather all three kinds in one list, with
// Kind stored in each row to tell them apart. A second call with the same kind adds its rows
// again.
bool GetNlsParameters(int Kind)
{
    static const char* const views[] = {"NLS_SESSION_PARAMETERS", "NLS_INSTANCE_PARAMETERS",
                                        "NLS_DATABASE_PARAMETERS"};
    // The range test keeps the array index within 0 to 2. Another Kind leaves the name empty, the
    // server rejects the statement and the result is false.
    const QString view = Kind >= 0 && Kind <= 2 ? QLatin1String(views[Kind]) : QString();
    return runReader(2, QStringLiteral("NLSﾊﾟﾗﾒｰﾀ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, QStringLiteral("/* Zelvar */ SELECT PARAMETER, VALUE FROM %1 ORDER BY 1").arg(view),
                      {}, {});
        q.Open();
        for (; !q.Eof(); q.Next())
            NlsParameterList.append(
                {Kind, fieldText(q, QStringLiteral("PARAMETER")), fieldText(q, QStringLiteral("VALUE"))});
    });
}

int GetTablespaceBlockSize(const QString& TablespaceName)
{
    int size = 0;
    const bool ok = runReader(2, QStringLiteral("表領域のﾌﾞﾛｯｸ･ｻｲｽﾞ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT BLOCK_SIZE VALUE FROM SYS.DBA_TABLESPACES\r\n"
                                     "WHERE TABLESPACE_NAME=:TABLESPACE_NAME"),
                      {QStringLiteral("TABLESPACE_NAME")}, {TablespaceName});
        q.Open();
        size = fieldInt(q, QStringLiteral("VALUE"));
    });
    return ok ? size : 0;
}

void GetSqlCommandName(int CommandType, QString& Name)
{
    // Emptied before the early return and the query, so that neither command type 0 nor a database
    // error leaves the name of an earlier call behind.
    Name.clear();
    if (CommandType == 0) return;
    runReader(2, QStringLiteral("SQLｺﾏﾝﾄﾞ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COMMAND_NAME FROM V$SQLCOMMAND\r\n"
                                     "WHERE COMMAND_TYPE = :COMMAND_TYPE"),
                      {QStringLiteral("COMMAND_TYPE")}, {QString::number(CommandType)});
        q.Open();
        Name = fieldText(q, QStringLiteral("COMMAND_NAME"));
    });
}
