/*
 * Looks up single objects in the data dictionary and classifies type names and type codes. A
 * lookup hands runReader a lambda that sets up the query with prepareReader, opens it and copies
 * columns out with the field helpers. A database error ends in the event log, so a lookup without
 * a bool result shows it only through a value set beforehand or left untouched. Two things are
 * shared: ColumnDefList, refilled by GetTableDefinition, and the replaceable lookup behind
 * IsDictionaryViewName.
 */
#include "core/DictionaryReaders.h"

#include "core/EventLog.h"
#include "core/ObjectTypes.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/TextCodec.h"

#include <memory>

namespace zelvar::core {

// True means that body ended without a database error, not that a row was found: an early return
// inside body counts as success too. The query is created inside the try, so a database error at
// that point is logged as well.
bool runReader(int eventKind, const QString& tag, const std::function<void(TOCIQuery&)>& body)
{
    try {
        std::unique_ptr<TOCIQuery> q = newSessionQuery();
        body(*q);
        return true;
    } catch (const EDatabaseError& e) {
        WriteEventLog(eventKind, tag, e.Message());
        return false;
    }
}

// Names and values are paired by index. A missing value is set as empty text and surplus values
// are ignored: names OWNER and OBJECT with the single value SCOTT set OBJECT to empty.
void prepareReader(TOCIQuery& q, const QString& sql, const QStringList& paramNames, const QStringList& values)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.SetText(sql);
    // The parameters are looked up by name, so the new statement text has to be in place first.
    for (qsizetype i = 0; i < paramNames.size(); ++i)
        q.ParamByName(paramNames[i])->SetAsString(values.value(i));
}

// Reads the current row. The test for an empty result comes first, so a lookup without a match
// gives empty text and does not touch a field that has no row behind it.
QString fieldText(const TOCIQuery& q, const QString& name)
{
    if (q.IsEmpty()) return {};
    return q.FieldByName(name)->AsString();
}

// No row gives 0, just like NULL or a stored 0; a caller that must tell them apart has to test
// IsEmpty itself.
int fieldInt(const TOCIQuery& q, const QString& name)
{
    if (q.IsEmpty()) return 0;
    return q.FieldByName(name)->AsInteger();
}

// Follows fieldInt, for values with a fraction or beyond the range of int.
double fieldFloat(const TOCIQuery& q, const QString& name)
{
    if (q.IsEmpty()) return 0;
    return q.FieldByName(name)->AsFloat();
}

// The limit counts bytes, not characters: 30 bytes hold 30 ASCII letters but only 15 kanji.
QString fixedText(const QString& text, int bytes)
{
    return platform::cutToSjisBytes(text, bytes);
}

} // namespace zelvar::core

using namespace zelvar::core;

// Owner and ObjectName are compared as passed, so they must be in the case the dictionary stores.
void GetObjectInfo(const QString& Owner, const QString& ObjectName, TObjectInfo& Info)
{
    runReader(2, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄ情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT A.OBJECT_NAME,A.OWNER,A.OBJECT_TYPE,\r\n"
                                     "A.STATUS,A.CREATED,A.LAST_DDL_TIME,B.COMMENTS\r\n"
                                     "FROM SYS.ALL_OBJECTS A, SYS.ALL_TAB_COMMENTS B\r\n"
                                     "WHERE A.OWNER=:OWNER AND A.OBJECT_NAME=:OBJECT AND\r\n"
                                     " A.OWNER=B.OWNER AND A.OBJECT_NAME=B.TABLE_NAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("OBJECT")}, {Owner, ObjectName});
        q.Open();
        // Reset only after Open has succeeded: a failed open leaves Info as the caller passed it,
        // while a missing object leaves it blank.
        Info = TObjectInfo{};
        if (q.IsEmpty()) return;
        Info.ObjectName = fixedText(fieldText(q, QStringLiteral("OBJECT_NAME")), 30);
        Info.Owner = fixedText(fieldText(q, QStringLiteral("OWNER")), 30);
        Info.ObjectType = fixedText(fieldText(q, QStringLiteral("OBJECT_TYPE")), 15);
        Info.Status = fixedText(fieldText(q, QStringLiteral("STATUS")), 7);
        Info.Created = fixedText(fieldText(q, QStringLiteral("CREATED")), 20);
        Info.LastDdlTime = fixedText(fieldText(q, QStringLiteral("LAST_DDL_TIME")), 20);
        // Comments has no byte limit and is altered for use in a literal: a stored Tom's becomes
        // Tom''s.
        Info.Comments = SqlLiteralBody(fieldText(q, QStringLiteral("COMMENTS")));
    });
}

// Only the owner is upper-cased; ObjectName must already be in its stored case. A table that is
// not found gives true with an empty ColumnDefList.
bool GetTableDefinition(const QString& Owner, const QString& ObjectName)
{
    return runReader(2, QStringLiteral("表定義取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT A.COLUMN_ID,A.COLUMN_NAME,A.DATA_TYPE,A.DATA_LENGTH,\r\n"
                           "A.DATA_PRECISION,A.DATA_SCALE,A.NULLABLE,A.DATA_DEFAULT,B.COMMENTS\r\n"
                           "FROM SYS.ALL_TAB_COLUMNS A,SYS.ALL_COL_COMMENTS B\r\n"
                           "WHERE A.OWNER=:OWNER AND A.TABLE_NAME=:OBJECT_NAME AND\r\n"
                           "A.OWNER=B.OWNER AND A.TABLE_NAME=B.TABLE_NAME AND "
                           "A.COLUMN_NAME=B.COLUMN_NAME\r\n"
                           "ORDER BY A.COLUMN_ID"),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT_NAME")}, {upperAscii(Owner), ObjectName});
        q.Open();
        // Cleared after Open, so a failed open keeps the previous columns. An error during the
        // loop leaves the columns read so far.
        ClearColumnDefList();
        for (; !q.Eof(); q.Next()) {
            TTableDefInfo c;
            c.ColumnId = fieldInt(q, QStringLiteral("COLUMN_ID"));
            c.ColumnName = fieldText(q, QStringLiteral("COLUMN_NAME"));
            c.DataType = fieldText(q, QStringLiteral("DATA_TYPE"));
            c.DataLength = fieldInt(q, QStringLiteral("DATA_LENGTH"));
            // NULL reads as 0, so a NUMBER column declared without a precision shows precision 0
            // and scale 0.
            c.DataPrecision = fieldInt(q, QStringLiteral("DATA_PRECISION"));
            c.DataScale = fieldInt(q, QStringLiteral("DATA_SCALE"));
            c.Nullable = fieldText(q, QStringLiteral("NULLABLE"));
            c.DataDefault = fieldText(q, QStringLiteral("DATA_DEFAULT"));
            c.Comments = fieldText(q, QStringLiteral("COMMENTS"));
            ColumnDefList.append(c);
        }
    });
}

// The limit 0x28 is the code of the opening bracket, so (1) stays whole, while 'N' followed by a
// line break becomes N. Characters inside the text are kept, as in 'A B', which gives A B.
QString TrimDefaultValue(const QString& Text)
{
    qsizetype end = Text.size();
    while (end > 0 && Text[end - 1].unicode() < 0x28)
        --end;
    // The leading scan stops at end, so a text made only of such characters gives an empty result.
    qsizetype start = 0;
    while (start < end && Text[start].unicode() < 0x28)
        ++start;
    return Text.mid(start, end - start);
}

namespace {

// One statement text, built on first use, serves both forms of the table comment.
const QString& tableCommentSql()
{
    static const QString sql = QStringLiteral("/* Zelvar */ SELECT TABLE_NAME,COMMENTS\r\n"
                                              "FROM SYS.ALL_TAB_COMMENTS\r\n"
                                              "WHERE OWNER=:OWNER AND TABLE_NAME=:OBJECT");
    return sql;
}

// The comment is cleared before the lookup, so an error, a missing row and a NULL comment all give
// empty text. asLiteral chooses between the stored text and the form for a string literal.
void readTableComment(const QString& owner, const QString& objectName, QString& comment, bool asLiteral)
{
    comment.clear();
    runReader(2, QStringLiteral("表ｺﾒﾝﾄ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, tableCommentSql(), {QStringLiteral("OWNER"), QStringLiteral("OBJECT")},
                      {owner, objectName});
        q.Open();
        const QString text = fieldText(q, QStringLiteral("COMMENTS"));
        comment = asLiteral ? SqlLiteralBody(text) : text;
    });
}

} // namespace

void GetTableComment(const QString& Owner, const QString& ObjectName, QString& Comment)
{
    readTableComment(Owner, ObjectName, Comment, false);
}

void GetTableCommentLiteral(const QString& Owner, const QString& ObjectName, QString& Comment)
{
    readTableComment(Owner, ObjectName, Comment, true);
}

void GetColumnComment(const QString& Owner, const QString& ObjectName, const QString& ColumnName,
                      QString& Comment)
{
    // Cleared first, so a failed lookup cannot leave the comment of another column in place.
    Comment.clear();
    runReader(2, QStringLiteral("列ｺﾒﾝﾄ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT COLUMN_NAME,COMMENTS\r\n"
                           "FROM SYS.ALL_COL_COMMENTS\r\n"
                           "WHERE OWNER=:OWNER AND TABLE_NAME=:OBJECT AND COLUMN_NAME=:COLUMN_NAME"),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT"), QStringLiteral("COLUMN_NAME")},
            {Owner, ObjectName, ColumnName});
        q.Open();
        Comment = SqlLiteralBody(fieldText(q, QStringLiteral("COMMENTS")));
    });
}

// The dictionary stores the type as a name, so TypeCode is translated for the comparison. True
// with an empty list means that no errors are recorded.
bool GetCompileErrors(const QString& Owner, const QString& Name, int TypeCode, QList<TErrorsInfo>& Errors)
{
    return runReader(2, QStringLiteral("ｶﾚﾝﾄ･ｴﾗｰ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT SEQUENCE, LINE, POSITION, TEXT FROM SYS.ALL_ERRORS\r\n"
                           "WHERE OWNER=:OWNER AND NAME=:NAME AND TYPE=:TYPE"),
            {QStringLiteral("OWNER"), QStringLiteral("NAME"), QStringLiteral("TYPE")},
            {Owner, Name, ObjectTypeName(TypeCode)});
        q.Open();
        // The old entries go only once the query is open, so a failed open leaves Errors as it
        // was.
        ClearErrorsInfoList(Errors);
        for (; !q.Eof(); q.Next())
            Errors.append({fieldInt(q, QStringLiteral("SEQUENCE")), fieldInt(q, QStringLiteral("LINE")),
                           fieldInt(q, QStringLiteral("POSITION")), fieldText(q, QStringLiteral("TEXT"))});
    });
}

int GetObjectTypeCode(const QString& Owner, const QString& ObjectName)
{
    // Stays -1 unless the lookup gets as far as the assignment, which keeps an error apart from an
    // unknown name.
    int code = -1;
    runReader(2, QStringLiteral("存在ﾁｪｯｸ(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT OWNER,OBJECT_NAME,OBJECT_TYPE\r\n"
                                     "FROM SYS.ALL_OBJECTS WHERE OWNER=:OWNER AND OBJECT_NAME=:OBJECT_NAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("OBJECT_NAME")},
                      {Owner.toUpper(), ObjectName});
        q.Open();
        // No row passes an empty type name to ObjectTypeCodeOf, and that yields the code for a
        // name not found.
        code = ObjectTypeCodeOf(q.IsEmpty() ? QString() : fieldText(q, QStringLiteral("OBJECT_TYPE")));
    });
    return code;
}

// Unlike GetObjectTypeCode, the owner is compared as passed. No row makes TypeName empty, so only
// an error keeps the caller's value.
void GetObjectTypeName(const QString& Owner, const QString& ObjectName, QString& TypeName)
{
    runReader(1, QStringLiteral("ｵﾌﾞｼﾞｪｸﾄﾀｲﾌﾟ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT OBJECT_TYPE\r\n"
                                     "FROM SYS.ALL_OBJECTS\r\n"
                                     "WHERE OWNER=:1 AND OBJECT_NAME=:2"),
                      {QStringLiteral("1"), QStringLiteral("2")}, {Owner, ObjectName});
        q.Open();
        TypeName = fieldText(q, QStringLiteral("OBJECT_TYPE"));
    });
}

// USER_OBJECTS holds just the login user's objects, so no owner is needed. An error also gives
// false, so false alone does not prove that the object is absent.
bool UserOwnsObject(const QString& ObjectName)
{
    bool owns = false;
    runReader(2, QStringLiteral("所有者ﾁｪｯｸ(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COUNT(*) EXIST\r\n"
                                     "FROM USER_OBJECTS WHERE OBJECT_NAME=:OBJECT"),
                      {QStringLiteral("OBJECT")}, {ObjectName});
        q.Open();
        owns = fieldInt(q, QStringLiteral("EXIST")) > 0;
    });
    return owns;
}

bool IsDictionaryView(const QString& ViewName)
{
    // The starting value is the answer after an error; a successful COUNT query returns one row,
    // with 0 for an unlisted name.
    bool listed = false;
    runReader(2, QStringLiteral("ﾃﾞｨｸｼｮﾅﾘ判定(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COUNT(TABLE_NAME) EXIST FROM DICTIONARY "
                                     "WHERE TABLE_NAME=:TABNAME"),
                      {QStringLiteral("TABNAME")}, {ViewName});
        q.Open();
        listed = fieldInt(q, QStringLiteral("EXIST")) != 0;
    });
    return listed;
}

namespace {

// Holds the replaceable lookup in a function-local static, created on first use, so it is ready
// however early it is asked for. The reference lets the setter replace it in place.
zelvar::core::ObjectTypeCodeReader& typeCodeReader()
{
    static zelvar::core::ObjectTypeCodeReader reader = GetObjectTypeCode;
    return reader;
}

} // namespace

void zelvar::core::setObjectTypeCodeReader(ObjectTypeCodeReader Reader)
{
    typeCodeReader() = std::move(Reader);
}

bool IsDictionaryViewName(const QString& Name)
{
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    const QString owner = dot < 0 ? QStringLiteral("SYS") : Name.left(dot);
    const QString name = dot < 0 ? Name : Name.mid(dot + 1);
    const QString upper = name.toUpper();
    if (!upper.startsWith(QLatin1String("ALL_")) && !upper.startsWith(QLatin1String("USER_"))) return false;
    const zelvar::core::ObjectTypeCodeReader& reader = typeCodeReader();
    // The reader is tested first, because calling an empty std::function throws. Codes for an
    // unknown name or an error differ from 2 and so give false.
    return reader && reader(owner, name) == 2;
}

// Counts the index's rows in ALL_IND_EXPRESSIONS; an ordinary index has none. The owner is
// upper-cased, the index name is not, and an error gives false.
bool IsFunctionBasedIndex(const QString& Owner, const QString& IndexName)
{
    bool expressions = false;
    runReader(2, QStringLiteral("ﾌｧﾝｸｼｮﾝ索引ﾁｪｯｸ(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COUNT(*) REC\r\n"
                                     "FROM SYS.ALL_IND_EXPRESSIONS\r\n"
                                     "WHERE INDEX_OWNER = :INDEX_OWNER\r\n"
                                     "AND INDEX_NAME = :INDEX_NAME"),
                      {QStringLiteral("INDEX_OWNER"), QStringLiteral("INDEX_NAME")},
                      {Owner.toUpper(), IndexName});
        q.Open();
        expressions = fieldInt(q, QStringLiteral("REC")) > 0;
    });
    return expressions;
}

// Compares the whole name, ignoring case: varchar2 matches, but VARCHAR2(20) does not, so a length
// must be removed first.
bool IsCharacterType(const QString& TypeName)
{
    static const QStringList names = {"CHAR", "VARCHAR2", "LONG", "NCHAR", "NVARCHAR2"};
    return names.contains(TypeName.toUpper());
}

bool IsNumberType(const QString& TypeName)
{
    return TypeName.toUpper() == QLatin1String("NUMBER");
}

bool IsDateType(const QString& TypeName)
{
    return TypeName.toUpper() == QLatin1String("DATE");
}

// Compares only the first nine characters, so TIMESTAMP(6) and TIMESTAMP WITH TIME ZONE match too.
bool IsTimestampType(const QString& TypeName)
{
    return TypeName.left(9).toUpper() == QLatin1String("TIMESTAMP");
}

// Looks only for a colon: 10:30 counts as a time, 1030 does not.
bool HasTimePart(const QString& Value)
{
    return Value.contains(QLatin1Char(':'));
}

// The range test relies on the numeric order of the type codes: a code added between otProcedure
// and otTrigger becomes compilable here without a change to this line.
bool IsCompilableType(int TypeCode)
{
    return TypeCode == otView || (TypeCode >= otProcedure && TypeCode <= otTrigger) ||
           TypeCode == otMaterializedView || TypeCode == otMaterializedViewLog;
}

// The range runs up to otTypeBody here, not to otTrigger as in IsCompilableType, so the effect of
// renumbering the codes must be checked in both.
bool IsGrantableType(int TypeCode)
{
    return TypeCode == otTable || TypeCode == otView || (TypeCode >= otProcedure && TypeCode <= otTypeBody) ||
           TypeCode == otSequence || TypeCode == otSynonym || TypeCode == otMaterializedView ||
           TypeCode == otLibrary;
}
