/*
 * Turns dictionary data into the script lines of one table. The readers fill shared lists and
 * records such as ColumnDefList, ConstraintList and TableStorage, and the helpers here format
 * whatever those hold at that moment, so a read has to come before the helper that uses it and a
 * later read replaces its data. Entries between the brackets are written with a trailing comma,
 * and GetTableDdl cuts the last one once the list is complete. OptPict switches the block
 * attributes (PCTFREE and the like) and OptExtent the tablespace, storage and logging lines.
 */
#include "core/TableDdl.h"

#include "core/Constraints.h"
#include "core/DictionaryReaders.h"
#include "core/IndexDdl.h"
#include "core/InsertDataScript.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectDefinitions.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/PrivilegeReaders.h"
#include "core/ProgramLists.h"
#include "core/RecordLists.h"
#include "core/SettingsOutput.h"
#include "core/StorageReaders.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"
#include "platform/TextCodec.h"

using namespace zelvar::core;

namespace zelvar::core {
void readIndexDefinition(const TOCIQuery& q, bool withStatus);

// Extents come in bytes and are written in K by whole division: an InitialExtent of 65536 gives
// "INITIAL 64K". Zero drops NEXT, PCTINCREASE, FREELISTS and FREELIST GROUPS, while INITIAL,
// MINEXTENTS, MAXEXTENTS and BUFFER_POOL are written whatever their value. Each part ends with its
// own blank, so a dropped part leaves no gap.
QString StorageLine(const StorageValues& v)
{
    QString s = QStringLiteral("STORAGE(INITIAL %1K ").arg(v.InitialExtent / 1024);
    if (v.NextExtent != 0) s += QStringLiteral("NEXT %1K ").arg(v.NextExtent / 1024);
    s += QStringLiteral("MINEXTENTS %1 ").arg(v.MinExtents);
    s += QStringLiteral("MAXEXTENTS %1 ").arg(v.MaxExtents);
    if (v.PctIncrease != 0) s += QStringLiteral("PCTINCREASE %1 ").arg(v.PctIncrease);
    if (v.Freelists != 0) s += QStringLiteral("FREELISTS %1 ").arg(v.Freelists);
    if (v.FreelistGroups != 0) s += QStringLiteral("FREELIST GROUPS %1 ").arg(v.FreelistGroups);
    return s + QStringLiteral("BUFFER_POOL ") + v.BufferPool + u')';
}

// Gives 0 for an empty list. The names are measured quoted because addColumnLines pads the quoted
// form; measuring the bare name would make FitToWidth cut the longest ones.
int GetMaxColumnNameWidth()
{
    int width = 0;
    for (const TTableDefInfo& c : ColumnDefList)
        // Measured in Shift-JIS bytes, the unit the widening cuts in: a double-byte name
        // is twice as wide as its characters.
        width =
            std::max(width, static_cast<int>(zelvar::platform::sjisLength(QuoteObjectName(c.ColumnName))));
    return width;
}

bool HasColumnComments()
{
    for (const TTableDefInfo& c : ColumnDefList)
        if (!c.Comments.isEmpty()) return true;
    return false;
}

// Formats IndexDefinition as it stands, so the index has to be read first. With OptExtent the
// block closes with the LOGGING or NOLOGGING line and its comma; without it a MAXTRANS line
// carries the comma instead. For example PctFree 10, IniTrans 2 and MaxTrans 255 without OptExtent
// give "PCTFREE 10", "INITRANS 2" and "MAXTRANS 255,".
void AddConstraintIndexStorage(QStringList& Lines)
{
    const TIndexDefInfo& d = IndexDefinition;
    Lines.clear();
    if (OptPict) {
        if (d.PctFree != 0) Lines << QStringLiteral("PCTFREE %1").arg(d.PctFree);
        if (d.IniTrans != 0) Lines << QStringLiteral("INITRANS %1").arg(d.IniTrans);
        if (d.MaxTrans != 0)
            Lines << QStringLiteral("MAXTRANS %1").arg(d.MaxTrans) +
                         (OptExtent ? QString() : QStringLiteral(","));
    }
    if (!OptExtent) return;
    if (!d.TablespaceName.isEmpty()) {
        Lines << QStringLiteral("TABLESPACE ") + d.TablespaceName;
        Lines << StorageLine({d.InitialExtent, d.NextExtent, d.MinExtents, d.MaxExtents, d.PctIncrease,
                              d.Freelists, d.FreelistGroups, d.BufferPool});
    }
    Lines << (d.Logging == QLatin1String("YES") ? QStringLiteral("LOGGING,") : QStringLiteral("NOLOGGING,"));
}

// Runs the query, has readIndexDefinition take over the row and formats the result, all inside the
// reader's callback. IndexDefinition is overwritten on the way, so a caller must not count on an
// index it read earlier.
void ReadConstraintIndexStorage(const QString& Owner, const QString& IndexName, QStringList& Lines)
{
    // Cleared before the reader starts, so that a query that fails leaves no lines of an earlier
    // key behind.
    Lines.clear();
    runReader(2, QStringLiteral("ｲﾝﾃﾞｯｸｽ･ｴｸｽﾃﾝﾄ情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral(
                "/* Zelvar */ SELECT OWNER,INDEX_NAME,INDEX_TYPE,DECODE(UNIQUENESS, "
                "'UNIQUE',1,0)UNIQUENESS,\r\n"
                "STATUS,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,PCT_FREE,INI_TRANS,MAX_TRANS,TABLESPACE_NAME,\r\n"
                "INITIAL_EXTENT,NEXT_EXTENT,MIN_EXTENTS,MAX_EXTENTS,PCT_INCREASE,\r\n"
                "FREELISTS,FREELIST_GROUPS,BUFFER_POOL,LOGGING\r\n"
                "FROM SYS.ALL_INDEXES WHERE OWNER=:OWNER AND INDEX_NAME=:NAME"),
            {QStringLiteral("OWNER"), QStringLiteral("NAME")}, {Owner, IndexName});
        q.Open();
        readIndexDefinition(q, true);
        AddConstraintIndexStorage(Lines);
    });
}

void addCommentLines(const QString& QualifiedName, const QString& Comment,
                     const QList<TTableDefInfo>& Columns, QStringList& Lines)
{
    if (!Comment.isEmpty())
        Lines << QStringLiteral("COMMENT ON TABLE ") + QualifiedName + QStringLiteral(" IS '") + Comment +
                     u'\''
              << QStringLiteral("/");
    // Columns without a comment are passed over. The list comes as a parameter instead of from
    // ColumnDefList, which lets a caller hand in a copy that later reads cannot change.
    for (const TTableDefInfo& c : Columns) {
        if (c.Comments.isEmpty()) continue;
        Lines << QStringLiteral("COMMENT ON COLUMN ") + QualifiedName + u'.' + QuoteObjectName(c.ColumnName) +
                     QStringLiteral(" IS '") + SqlLiteralBody(c.Comments) + u'\''
              << QStringLiteral("/");
    }
}

} // namespace zelvar::core

// Answers for whatever table TableStorage holds now. GetTableDdl therefore asks once, after its
// own storage read, and keeps the answer.
bool TableHasNoTablespace()
{
    return TableStorage.TablespaceName.isEmpty();
}

// Refills ObjectGrantList and appends nothing when that read fails. Owner and name in the
// statements come from the grant records, not from the parameters. The privilege is trimmed, so
// blanks around it do not reach the statement.
void GetGrantScript(const QString& Owner, const QString& ObjectName, QStringList& Script)
{
    if (!GetObjectGrants(Owner, ObjectName)) return;
    for (const TObjectGrantInfo& g : ObjectGrantList) {
        QString line = QStringLiteral("GRANT ") + g.Privilege.trimmed() + QStringLiteral(" ON ") +
                       QuoteObjectName(g.TableSchema) + u'.' + QuoteObjectName(g.TableName) +
                       QStringLiteral(" TO ") + QuoteObjectName(g.Grantee);
        if (g.Grantable == QLatin1String("YES")) line += QStringLiteral(" WITH GRANT OPTION");
        Script << line << QStringLiteral("/");
    }
}

namespace {

// One line per column, the names padded to a common width so that the types line up. Each line
// ends with a comma, also the last, because constraints may follow.
void addColumnLines(QStringList& lines)
{
    const int width = GetMaxColumnNameWidth();
    for (const TTableDefInfo& c : ColumnDefList) {
        QString line = QStringLiteral("    ") + FitToWidth(QuoteObjectName(c.ColumnName), width, u' ') +
                       QStringLiteral("  ") + c.DataType;
        const QString size = FormatColumnSize(c.DataType, c.DataLength, c.DataPrecision, c.DataScale);
        // Oracle's TIMESTAMP type names already contain their precision, as in TIMESTAMP(6), so
        // adding a size would give a second pair of brackets.
        if (!c.DataType.startsWith(QLatin1String("TIMESTAMP")) && !size.isEmpty()) line += u'(' + size + u')';
        // A default is stored as the text once typed and may span lines; it is joined and trimmed
        // to keep the column on one line. It goes before NOT NULL, the order of Oracle's column
        // syntax.
        if (!c.DataDefault.isEmpty())
            line += QStringLiteral(" DEFAULT ") + RemoveLineBreaks(c.DataDefault).trimmed();
        if (c.Nullable == QLatin1String("N")) line += QStringLiteral(" NOT NULL");
        lines << line + u',';
    }
}

// Writes the enabled constraints, the text of each coming from a lookup by its type; types other
// than P, R and U use their search condition. The loop holds references into ConstraintList, so
// nothing called from it may refill that list.
void addConstraintLines(const QString& owner, QStringList& lines)
{
    QString previous;
    for (const TTableConstraintInfo& c : ConstraintList) {
        if (c.Status != QLatin1String("ENABLED")) continue;
        const QString name = QuoteObjectName(c.ConstraintName);
        // Skips a name equal to the one just written. This drops repeats that stand next to each
        // other: PK_A, PK_A, FK_B give two clauses. Rows of one constraint must therefore be
        // adjacent.
        if (name == previous) continue;
        previous = name;
        QString text;
        const QString& type = c.ConstraintType;
        if (type == QLatin1String("P"))
            GetPrimaryKeyColumns(c.ConstraintName, text);
        else if (type == QLatin1String("R"))
            GetForeignKeyClause(c.ConstraintName, text);
        else if (type == QLatin1String("U"))
            GetUniqueKeyColumns(c.ConstraintName, text);
        else
            text = c.SearchCondition;
        const QString clause = QStringLiteral("    ") + MakeConstraintClause(name, type, text);
        const bool key = type == QLatin1String("P") || type == QLatin1String("U");
        QStringList storage;
        // The index is looked up under the constraint's name, and the query is saved when neither
        // option asks for its values.
        if (key && (OptPict || OptExtent)) ReadConstraintIndexStorage(owner, c.ConstraintName, storage);
        if (!storage.isEmpty()) {
            lines << clause + QStringLiteral(" USING INDEX");
            for (const QString& s : storage)
                lines << QStringLiteral("        ") + s;
            // The block ends with the comma that the last line of the list loses.
            if (!lines.last().endsWith(u',')) lines.last() += u',';
        } else {
            // No storage line to write (an index of another name, or only zero values):
            // a bare USING INDEX would have nothing to say.
            lines << clause + u',';
        }
    }
}

// For a temporary table just the ON COMMIT line and, with OptExtent, CACHE or NOCACHE are written;
// block attributes, tablespace, storage and logging belong to permanent tables. The closing "/"
// ends the CREATE TABLE statement, so comments have to come after this call.
void addTableAttributes(bool temporary, QStringList& lines)
{
    const TTableSpaceInfo& t = TableStorage;
    if (OptPict && !temporary) {
        if (t.PctFree != 0) lines << QStringLiteral("PCTFREE %1").arg(t.PctFree);
        if (t.PctUsed != 0) lines << QStringLiteral("PCTUSED %1").arg(t.PctUsed);
        // 1 is Oracle's default for a table, so just higher values are worth a line.
        if (t.IniTrans > 1) lines << QStringLiteral("INITRANS %1").arg(t.IniTrans);
        if (t.MaxTrans != 0) lines << QStringLiteral("MAXTRANS %1").arg(t.MaxTrans);
    }
    if (temporary)
        lines << (t.Duration == QLatin1String("SYS$TRANSACTION") ? QStringLiteral("ON COMMIT DELETE ROWS")
                                                                 : QStringLiteral("ON COMMIT PRESERVE ROWS"));
    if (OptExtent) {
        if (!temporary) {
            lines << QStringLiteral("TABLESPACE ") + t.TablespaceName;
            lines << StorageLine({t.InitialExtent, t.NextExtent, t.MinExtents, t.MaxExtents, t.PctIncrease,
                                  t.Freelists, t.FreelistGroups, t.BufferPool});
        }
        lines << (t.Cache == QLatin1String("Y") ? QStringLiteral("CACHE") : QStringLiteral("NOCACHE"));
        if (!temporary)
            lines << (t.Logging == QLatin1String("YES") ? QStringLiteral("LOGGING")
                                                        : QStringLiteral("NOLOGGING"));
    }
    lines << QStringLiteral("/");
}

} // namespace

void GetTableDdl(const QString& Owner, const QString& TableName, bool WithRows, bool WithIndexes,
                 bool WithGrants, QStringList& Script)
{
    ConstraintList.clear();
    ColumnDefList.clear();
    // These three reads come before anything is added to Script, so an early return leaves it
    // untouched.
    if (!GetTableConstraints(Owner, TableName)) return;
    if (!GetTableStorage(Owner, TableName)) return;
    if (!GetTableDefinition(Owner, TableName)) return;
    TObjectInfo info;
    GetObjectInfo(Owner, TableName, info);
    // The lists are reread by the steps below (rows, indexes), so copy what is written.
    const QList<TTableDefInfo> columns = ColumnDefList;

    const QString qualified = QualifyObjectName(Owner, TableName);
    const bool temporary = TableHasNoTablespace();
    QStringList lines;
    lines << (temporary ? QStringLiteral("CREATE GLOBAL TEMPORARY TABLE ")
                        : QStringLiteral("CREATE TABLE ")) +
                 qualified;
    lines << QStringLiteral("(");
    addColumnLines(lines);
    addConstraintLines(Owner, lines);
    // The last entry may be a column, a constraint or the end of a USING INDEX block; all of them
    // end with a comma, so one cut here serves every case. It has to happen before the bracket is
    // added.
    CutTrailingComma(lines);
    lines << QStringLiteral(")");
    addTableAttributes(temporary, lines);

    addCommentLines(qualified, info.Comments, columns, lines);
    Script << lines;

    if (WithRows) {
        // Keeps SQL*Plus from taking an & inside the row data for a substitution variable. It must
        // stand before the INSERT statements.
        if (OptAddDefOff) Script << QStringLiteral("SET DEFINE OFF") << QString();
        GetInsertScript(Owner, TableName, Script);
        if (OptAddCommit) Script << QStringLiteral("COMMIT") << QStringLiteral("/");
    }
    if (WithIndexes) {
        GetTableIndexes(Owner, TableName);
        // Looped over as a copy, because GetIndexDdl works through the shared lists too and a
        // refill of TableIndexList would break the loop.
        const QList<TIndexInfo> indexes = TableIndexList;
        for (const TIndexInfo& index : indexes)
            GetIndexDdl(Owner, index.IndexName, Script);
    }
    if (WithGrants) GetGrantScript(Owner, TableName, Script);
}
