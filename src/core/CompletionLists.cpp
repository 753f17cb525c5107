#include "core/CompletionLists.h"

#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/LiteralHelpers.h"
#include "core/Lookups.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"

using namespace zelvar::core;

namespace {

// The characters that end a word when the FROM list is scanned.
bool isSqlDelimiter(QChar c)
{
    static const QString delimiters = QStringLiteral("\t\n\r ()*+,-/;<=>");
    return delimiters.contains(c);
}

bool isOneOf(const QString& word, std::initializer_list<const char*> list)
{
    for (const char* entry : list)
        if (word == QLatin1String(entry)) return true;
    return false;
}

} // namespace

void GetCompletionObjects(const QString& Owner, QList<TComplementItem>& Items)
{
    try {
        std::unique_ptr<TOCIQuery> q = newSessionQuery();
        prepareReader(
            *q,
            QStringLiteral("/* Zelvar */ SELECT OBJECT_NAME,OBJECT_TYPE\r\n"
                           "FROM ALL_OBJECTS\r\n"
                           "WHERE OWNER=:OWNER AND ((OBJECT_TYPE='TABLE') OR (OBJECT_TYPE='VIEW') OR "
                           "(OBJECT_TYPE='SYNONYM'))\r\n"
                           "ORDER BY OBJECT_NAME"),
            {QStringLiteral("OWNER")}, {Owner});
        q->Open();
        for (; !q->Eof(); q->Next()) {
            const QString name = fieldText(*q, QStringLiteral("OBJECT_NAME"));
            const QString type = fieldText(*q, QStringLiteral("OBJECT_TYPE"));
            if (!IsRecycleBinName(name)) TableViewSynonymList.append({name, ObjectTypeCodeOf(type)});
            if (IsCompletionObjectType(type)) Items.append({name, type, Owner, QString(), -1});
        }
    } catch (const EOCINativeError& e) {
        WriteEventLog(2, QStringLiteral("ﾃｰﾌﾞﾙ･ﾋﾞｭｰ･ｼﾉﾆﾑ一覧取得(SELECT)"), e.Message());
    }
}

bool GetCompletionColumns(const QString& Owner, const QString& ObjectName, QList<TComplementItem>& Items)
{
    return runReader(2, QStringLiteral("ﾃｰﾌﾞﾙ･ﾋﾞｭｰのｶﾗﾑ一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT OWNER,TABLE_NAME,COLUMN_NAME,\r\n"
                           "COLUMN_ID,DATA_TYPE,DATA_LENGTH,DATA_PRECISION,DATA_SCALE\r\n"
                           "FROM SYS.ALL_TAB_COLUMNS WHERE TABLE_NAME=:OBJECT AND OWNER=:OWNER\r\n") +
                (OptCompColumnSort != 0 ? QStringLiteral("ORDER BY TABLE_NAME,COLUMN_ID")
                                        : QStringLiteral("ORDER BY COLUMN_NAME")),
            {QStringLiteral("OBJECT"), QStringLiteral("OWNER")}, {ObjectName, Owner});
        q.Open();
        for (; !q.Eof(); q.Next()) {
            Items.append(CompletionColumnItem(q));
        }
    });
}

TComplementItem CompletionColumnItem(const TOCIQuery& q)
{
    TComplementItem item;
    item.Name = fieldText(q, QStringLiteral("COLUMN_NAME"));
    item.Kind = fieldText(q, QStringLiteral("DATA_TYPE"));
    const QString size = FormatColumnSize(item.Kind, fieldInt(q, QStringLiteral("DATA_LENGTH")),
                                          fieldInt(q, QStringLiteral("DATA_PRECISION")),
                                          fieldInt(q, QStringLiteral("DATA_SCALE")));
    if (!size.isEmpty()) item.Kind += u'(' + size + u')';
    item.Owner = fieldText(q, QStringLiteral("OWNER"));
    item.TableName = fieldText(q, QStringLiteral("TABLE_NAME"));
    item.ColumnId = fieldInt(q, QStringLiteral("COLUMN_ID"));
    return item;
}

bool IsCompletionObjectType(const QString& TypeName)
{
    static const char* const kinds[] = {"TABLE",        "VIEW",       "SYNONYM",       "SEQUENCE", "PACKAGE",
                                        "PACKAGE BODY", "FUNCTION",   "PROCEDURE",     "INDEX",    "TYPE",
                                        "TYPE BODY",    "JAVA CLASS", "JAVA RESOURCE", "TRIGGER"};
    const QString name = TypeName.toUpper();
    for (int i = 0; i < int(std::size(kinds)); ++i)
        if (name == QLatin1String(kinds[i]))
            return i < OptCompObjectStr.size() && OptCompObjectStr[i] == u'1';
    return false;
}

void FindTableForAlias(const QString& Alias, const QString& SqlText, QString& TableName)
{
    TableName.clear();
    QString text = SqlText;
    text.replace(QChar(0x3000), u' ');
    QString word, previous;
    bool inFrom = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isSqlDelimiter(c)) {
            word += c;
            // The alias as the text's last word counts only inside a FROM list, as it
            // does before a delimiter: after WHERE the previous word is no table.
            if (i == text.size() - 1 && inFrom && SameNameIgnoreCase(word, Alias))
                TableName = previous.toUpper();
            continue;
        }
        if (word.toUpper() == QLatin1String("FROM")) {
            previous.clear();
            inFrom = true;
        } else if (inFrom) {
            if (SameNameIgnoreCase(word, Alias)) {
                TableName = previous.toUpper();
                return;
            }
            previous = word;
            if (IsClauseKeyword(word)) inFrom = false;
        }
        word.clear();
    }
}

bool IsClauseKeyword(const QString& Word)
{
    return isOneOf(Word.toUpper(), {"WHERE", "UNION", "SELECT"});
}

bool SameNameIgnoreCase(const QString& A, const QString& B)
{
    return A.toUpper() == B.toUpper();
}

bool IsLogicalOperator(const QString& Word)
{
    return isOneOf(Word.toUpper(), {"AND", "OR", "NOT"});
}

bool IsComparisonOperator(const QString& Token)
{
    return isOneOf(Token, {"=", "!=", "^=", "<>", ">", ">=", "<", "<="});
}

void TimestampSelectItem(const QString& ColumnName, const QString& DataType, QString& Item)
{
    Item = ColumnName;
    if (DataType.left(9) != QLatin1String("TIMESTAMP")) return;
    const bool withZone = DataType.contains(QLatin1String("WITH TIME ZONE"));
    if (OptTimeStampFormat == 0)
        Item = QStringLiteral("TO_CHAR(%1, '%2') %1")
                   .arg(ColumnName, withZone ? SessionTimestampTzFormat : SessionTimestampFormat);
    else if (OptTimeStampFormat == 1)
        Item = QStringLiteral("TO_CHAR(%1, 'YYYY/MM/DD HH24:MI:SSXFF%2') %1")
                   .arg(ColumnName, withZone ? QStringLiteral(" TZH:TZM") : QString());
}

void GetRowIdText(const TOCIQuery& Query, QString& RowId)
{
    RowId.clear();
    for (int i = 0; i < Query.FieldCount(); ++i)
        if (Query.Fields(i)->FieldName() == QLatin1String("ROWID")) {
            RowId = Query.Fields(i)->AsString();
            return;
        }
}
