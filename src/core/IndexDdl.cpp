/*
 * Builds CREATE INDEX and CREATE CLUSTER statements from what the data dictionary says about an
 * object. Both functions first read the definition into a program-wide record, then collect the
 * statement in a local list and append it to Script in one step at the end, so an early return
 * leaves Script untouched. OptPict switches the block-level clauses and OptExtent the tablespace
 * and storage clauses.
 */
#include "core/IndexDdl.h"

#include "core/DictionaryReaders.h"
#include "core/LiteralHelpers.h"
#include "core/ObjectDefinitions.h"
#include "core/ObjectLookups.h"
#include "core/ObjectTypes.h"
#include "core/ProgramLists.h"
#include "core/SettingsOutput.h"
#include "core/TableDdl.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

namespace zelvar::core {
// Declared by hand, so the signature here has to stay equal to that of the definition, or the
// program no longer links.
void readIndexDefinition(const TOCIQuery& q, bool withStatus);
}

namespace {

// Shared by the index and the cluster script. A zero counts as no value and drops its clause: 10,
// 2, 0 gives "PCTFREE 10" and "INITRANS 2" only.
void addPhysicalLines(int pctFree, int iniTrans, int maxTrans, QStringList& lines)
{
    if (!OptPict) return;
    if (pctFree != 0) lines << QStringLiteral("PCTFREE %1").arg(pctFree);
    if (iniTrans != 0) lines << QStringLiteral("INITRANS %1").arg(iniTrans);
    if (maxTrans != 0) lines << QStringLiteral("MAXTRANS %1").arg(maxTrans);
}

// The index's columns as GetIndexColumnList gives them; the names of a plain index go
// through QuoteObjectName, the expressions of a function-based one stay as they are.
QString indexColumns(const QString& owner, const QString& index, bool functionBased)
{
    const QString list = GetIndexColumnList(owner, index);
    // An expression is not a name: quoting it would break it, and it may hold a ", " of its own,
    // so the function-based list never reaches the split.
    if (functionBased || list.isEmpty()) return list;
    // The separator has to be exactly the one GetIndexColumnList puts between the names, otherwise
    // several columns would be quoted as one name.
    QStringList names = list.split(QStringLiteral(", "));
    for (QString& n : names)
        n = QuoteObjectName(n);
    return names.join(QStringLiteral(", "));
}

} // namespace

void GetIndexDdl(const QString& Owner, const QString& IndexName, QStringList& Script)
{
    const bool ok = runReader(2, QStringLiteral("ｲﾝﾃﾞｯｸｽ定義情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral(
                "/* Zelvar */ SELECT OWNER,INDEX_NAME,INDEX_TYPE,DECODE(UNIQUENESS, 'UNIQUE',1,0) "
                "UNIQUENESS,\r\n"
                "TABLE_OWNER,TABLE_NAME,TABLE_TYPE,PCT_FREE,INI_TRANS,MAX_TRANS,TABLESPACE_NAME,\r\n"
                "INITIAL_EXTENT,NEXT_EXTENT,MIN_EXTENTS,MAX_EXTENTS,PCT_INCREASE,\r\n"
                "FREELISTS,FREELIST_GROUPS,BUFFER_POOL,LOGGING\r\n"
                "FROM SYS.ALL_INDEXES WHERE OWNER=:OWNER AND INDEX_NAME=:OBJECT"),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT")}, {Owner, IndexName});
        q.Open();
        readIndexDefinition(q, false);
    });
    if (!ok) return;
    // A copy, so the column read further down cannot change the values while the statement is
    // being built.
    const TIndexDefInfo d = IndexDefinition;
    // Holds the words between CREATE and INDEX together with the blanks on both sides, because the
    // pieces are joined without any. A unique NORMAL index gives "CREATE UNIQUE INDEX", a BITMAP
    // one "CREATE BITMAP INDEX", and a non-unique NORMAL one just "CREATE INDEX".
    QString kind;
    if (d.IndexType == QLatin1String("NORMAL"))
        kind = d.Uniqueness == 1 ? QStringLiteral(" UNIQUE ") : QStringLiteral(" ");
    else if (d.IndexType == QLatin1String("FUNCTION-BASED NORMAL"))
        kind = QStringLiteral(" ");
    else
        kind = u' ' + d.IndexType + u' ';
    const bool functionBased = d.IndexType.startsWith(QLatin1String("FUNCTION-BASED"));
    QStringList lines;
    lines << QStringLiteral("CREATE") + kind + QStringLiteral("INDEX ") +
                 QualifyObjectName(Owner, IndexName) + QStringLiteral(" ON ") +
                 (d.TableType != QLatin1String("TABLE") ? d.TableType + u' ' : QString()) +
                 QualifyObjectName(d.TableOwner, d.TableName) + u'(' +
                 indexColumns(Owner, IndexName, functionBased) + u')';
    addPhysicalLines(d.PctFree, d.IniTrans, d.MaxTrans, lines);
    if (OptExtent) {
        // The storage clause depends on the tablespace name too: an index without one, as Oracle
        // reports for a partitioned index, gets neither line.
        if (!d.TablespaceName.isEmpty()) {
            lines << QStringLiteral("TABLESPACE ") + d.TablespaceName;
            lines << StorageLine({d.InitialExtent, d.NextExtent, d.MinExtents, d.MaxExtents, d.PctIncrease,
                                  d.Freelists, d.FreelistGroups, d.BufferPool});
        }
        lines << (d.Logging == QLatin1String("YES") ? QStringLiteral("LOGGING")
                                                    : QStringLiteral("NOLOGGING"));
    }
    lines << QStringLiteral("/");
    Script << lines;
}

void GetClusterDdl(const QString& Owner, const QString& ClusterName, QStringList& Script)
{
    // Both reads have to succeed before anything is written, since the statement needs the
    // cluster's attributes as well as its key columns.
    if (!GetClusterInfo(Owner, ClusterName)) return;
    QList<TClusterKeyInfo> keys;
    if (!GetClusterKeyColumns(Owner, ClusterName, keys)) return;
    // A reference to the program-wide record, not a copy as in GetIndexDdl, so nothing below may
    // read another cluster before the last use of c.
    const TClusterInfo& c = ClusterDefinition;
    QStringList lines;
    lines << QStringLiteral("CREATE CLUSTER ") + QualifyObjectName(Owner, ClusterName) << QStringLiteral("(");
    for (const TClusterKeyInfo& k : keys) {
        QString line =
            QStringLiteral("    ") + QuoteObjectName(k.ColumnName) + QStringLiteral("  ") + k.DataType;
        const QString size = FormatColumnSize(k.DataType, k.DataLength, k.DataPrecision, k.DataScale);
        // A type for which no size comes back is written bare; a size of "20" turns VARCHAR2 into
        // "VARCHAR2(20)".
        if (!size.isEmpty()) line += u'(' + size + u')';
        // Every column line gets a comma, and CutTrailingComma then takes the one after the last
        // column away, before the closing bracket is added.
        lines << line + u',';
    }
    CutTrailingComma(lines);
    lines << QStringLiteral(")");
    lines << (c.IsHash ? QStringLiteral("HASHKEYS %1").arg(c.HashKeys) : QStringLiteral("INDEX"));
    // SplitStorageSize breaks the key size into a number and a unit, where 0 stands for M, 1 for K
    // and anything else for no suffix. A value of 8 with unit 1 gives "SIZE 8K".
    int value = 0;
    int unit = 2;
    SplitStorageSize(c.KeySize, value, unit);
    const QString suffix = unit == 0 ? QStringLiteral("M") : unit == 1 ? QStringLiteral("K") : QString();
    lines << QStringLiteral("SIZE %1").arg(value) + suffix;
    addPhysicalLines(c.PctFree, c.IniTrans, c.MaxTrans, lines);
    if (OptExtent && !c.TablespaceName.isEmpty()) {
        lines << QStringLiteral("TABLESPACE ") + c.TablespaceName;
        lines << StorageLine({c.InitialExtent, c.NextExtent, c.MinExtents, c.MaxExtents, c.PctIncrease,
                              c.Freelists, c.FreelistGroups, c.BufferPool});
    }
    lines << (c.Cache ? QStringLiteral("CACHE") : QStringLiteral("NOCACHE")) << QStringLiteral("/");
    Script << lines;
}
