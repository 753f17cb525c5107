/*
 * Builds the SQL text of the six watch queries and loads it into the data module's query objects.
 * Each statement has its own builder, objectWatchSql picks one by number, and
 * setUpObjectWatchQueries pairs the numbers 1 to 6 with the module's queries, then declares their
 * binds as string inputs. Nothing is opened here, so the owner values must be set before a query
 * runs. The excluded owners are pasted in as text because one bind cannot stand for a whole NOT IN
 * list.
 */
#include "core/ObjectWatch.h"

#include "core/DataModule.h"
#include "oci/OCIDataSet.h"

namespace zelvar::core {

namespace {

// Dictionary schemas the watch pages leave out.
const QString kExcludedOwners =
    QStringLiteral("'SYS','SYSTEM','CTXSYS','MDSYS','ORDSYS','AURORA$JIS$UTILITY$','OUTLN','OSE$HTTP$ADMIN'");
// Without OUTLN, so that schema's tables can show up among the tables without an index.
const QString kExcludedButOutln =
    QStringLiteral("'SYS','SYSTEM','CTXSYS','MDSYS','ORDSYS','AURORA$JIS$UTILITY$','OSE$HTTP$ADMIN'");
// Without OSE$HTTP$ADMIN; the index column listing uses this one.
const QString kExcludedButHttp =
    QStringLiteral("'SYS','SYSTEM','CTXSYS','MDSYS','ORDSYS','AURORA$JIS$UTILITY$','OUTLN'");

// One branch of the space-use statement over segments of segType joined to source.
// Usable bytes per block: the block less its fixed headers and one transaction slot
// per initial transaction beyond the first, less PCTFREE, less a row directory entry.
// A row longer than that (no whole row per block) estimates '?' rather than dividing by
// zero, which would fail the whole listing.
QString spaceBranch(const QString& head, const QString& partitionColumn, const QString& segType,
                    const QString& source, const QString& join)
{
    // Example: an 8192-byte block with 86 bytes of fixed headers, INI_TRANS 1, PCTFREE 10 and a
    // 4-byte directory entry gives (8192 - 86) * 0.9 - 4 = 7291.4, rounded up to 7292. Rows of 100
    // bytes then fit 72 to a block, and 1000 rows need 14 blocks; with one more block added,
    // EST_KB is 15 * 8 = 120.
    const QString usable = QStringLiteral(
        "CEIL((P.BLOCK_SIZE - C.KCBH - C.UB4 - C.KTBBH - (T.INI_TRANS - 1) * C.KTBIT - C.KDBH) * "
        "(1 - T.PCT_FREE / 100) - C.KDBT)");
    // The hint must directly follow SELECT to take effect, so head has to end with that word.
    // ORDERED joins in FROM order: C and P first, one row each, so they never multiply the
    // segments. Figures show '***' while the statistics are null, that is, before the table has
    // been analyzed. TAB_OWNER is matched with LIKE after upper-casing, so a pattern such as %
    // lists several owners at once.
    return head +
           QStringLiteral(
               " /*+ ORDERED */\r\n"
               "  S.OWNER OWNER,\r\n"
               "  S.SEGMENT_NAME TABLE_NAME,\r\n"
               "  %1 PARTITION_NAME,\r\n"
               "  LPAD(DECODE(T.AVG_ROW_LEN,NULL,'***',0,'?',TO_CHAR(T.AVG_ROW_LEN)),4) AVG_ROW_LEN,\r\n"
               "  LPAD(NVL(TO_CHAR(T.NUM_ROWS),'***'),9) NUM_ROWS,\r\n"
               "  LPAD(DECODE(T.AVG_ROW_LEN,NULL,'***',0,'?',\r\n"
               "    TO_CHAR(TRUNC(%2 / T.AVG_ROW_LEN))),10) ROWS_PER_BLOCK,\r\n"
               "  S.BYTES / 1024 KB,\r\n"
               "  LPAD(DECODE(T.EMPTY_BLOCKS,NULL,'***',\r\n"
               "    TO_CHAR(T.EMPTY_BLOCKS * P.BLOCK_SIZE / 1024)),8) EMPTY_KB,\r\n"
               "  LPAD(DECODE(T.BLOCKS,NULL,'***',\r\n"
               "    TO_CHAR((T.BLOCKS + 1) * P.BLOCK_SIZE / 1024)),8) USED_KB,\r\n"
               "  LPAD(DECODE(T.AVG_ROW_LEN,NULL,'***',0,'?',\r\n"
               "    DECODE(TRUNC(%2 / T.AVG_ROW_LEN),0,'?',\r\n"
               "    TO_CHAR((CEIL(T.NUM_ROWS / TRUNC(%2 / T.AVG_ROW_LEN)) + 1) * P.BLOCK_SIZE / "
               "1024))),8) EST_KB\r\n"
               "FROM\r\n"
               "  (SELECT MAX(DECODE(TYPE,'KCBH',TYPE_SIZE)) KCBH,\r\n"
               "          MAX(DECODE(TYPE,'UB4',TYPE_SIZE)) UB4,\r\n"
               "          MAX(DECODE(TYPE,'KTBBH',TYPE_SIZE)) KTBBH,\r\n"
               "          MAX(DECODE(TYPE,'KTBIT',TYPE_SIZE)) KTBIT,\r\n"
               "          MAX(DECODE(TYPE,'KDBH',TYPE_SIZE)) KDBH,\r\n"
               "          MAX(DECODE(TYPE,'KDBT',TYPE_SIZE)) KDBT\r\n"
               "   FROM V$TYPE_SIZE) C,\r\n"
               "  (SELECT TO_NUMBER(VALUE) BLOCK_SIZE FROM SYS.V_$PARAMETER\r\n"
               "   WHERE NAME = 'db_block_size') P,\r\n"
               "  SYS.DBA_SEGMENTS S,\r\n"
               "  %3 T\r\n"
               "WHERE S.SEGMENT_TYPE = '%4'\r\n"
               "  AND %5\r\n"
               "  AND S.OWNER LIKE UPPER(:TAB_OWNER)\r\n"
               "  AND S.OWNER NOT IN (%6)")
               .arg(partitionColumn, usable, source, segType, join, kExcludedOwners);
}

// The two branches read different segment types, so no segment appears twice and UNION ALL needs
// no duplicate removal. The blank literal fills the partition column for plain tables, since both
// branches must return the same columns. The partition view calls its owner column TABLE_OWNER,
// hence the different join. KB is the one size left as a number, so it sorts by value within an
// owner, smallest first.
QString anaQuery1()
{
    return spaceBranch(QStringLiteral("/* Zelvar */ SELECT"), QStringLiteral("' '"), QStringLiteral("TABLE"),
                       QStringLiteral("SYS.DBA_TABLES"),
                       QStringLiteral("S.OWNER = T.OWNER AND S.SEGMENT_NAME = T.TABLE_NAME")) +
           QStringLiteral("\r\nUNION ALL\r\n") +
           spaceBranch(QStringLiteral("SELECT"), QStringLiteral("T.PARTITION_NAME"),
                       QStringLiteral("TABLE PARTITION"), QStringLiteral("SYS.DBA_TAB_PARTITIONS"),
                       QStringLiteral("S.OWNER = T.TABLE_OWNER AND S.SEGMENT_NAME = T.TABLE_NAME\r\n"
                                      "  AND S.PARTITION_NAME = T.PARTITION_NAME")) +
           QStringLiteral("\r\nORDER BY OWNER, KB, TABLE_NAME, PARTITION_NAME");
}

// The outer joins keep tables that have no partitions or no indexes. Partitions and indexes are
// joined independently, so a table with 4 partitions and 2 indexes returns 8 rows. TABLE_OWNER is
// compared with =, so unlike the first query it needs the exact name and takes no pattern.
QString anaQuery2()
{
    // Partitions and indexes are matched on the table's owner as well as its name:
    // on the name alone another schema's table of that name lends its rows.
    return QStringLiteral("/* Zelvar */ SELECT\r\n"
                          "  DT.OWNER TABLE_OWNER,\r\n"
                          "  DI.OWNER INDEX_OWNER,\r\n"
                          "  DT.TABLE_NAME,\r\n"
                          "  DT.PARTITIONED PARTITION_NAME,\r\n"
                          "  DI.INDEX_NAME,\r\n"
                          "  DECODE(NVL(DT.NUM_ROWS,999),999,'×','○') TABLE_ANALYZE_STAT,\r\n"
                          "  DECODE(NVL(DTP.NUM_ROWS,999),999,'×','○') PART_ANALYZE_STAT,\r\n"
                          "  DECODE(NVL(DI.NUM_ROWS,999),999,'×','○') INDEX_ANALYZE_STAT\r\n"
                          "FROM SYS.DBA_TAB_PARTITIONS DTP, SYS.DBA_INDEXES DI, SYS.DBA_TABLES DT\r\n"
                          "WHERE DT.OWNER NOT IN (%1)\r\n"
                          "  AND DT.OWNER = :TABLE_OWNER\r\n"
                          "  AND DT.OWNER = DTP.TABLE_OWNER(+) AND DT.TABLE_NAME = DTP.TABLE_NAME(+)\r\n"
                          "  AND DT.OWNER = DI.TABLE_OWNER(+) AND DT.TABLE_NAME = DI.TABLE_NAME(+)\r\n"
                          "ORDER BY DT.OWNER,DT.TABLE_NAME,DTP.PARTITION_NAME,DI.INDEX_NAME")
        .arg(kExcludedOwners);
}

// For a table with an index the subquery returns the table's own owner and name, so NOT IN drops
// it; for one without, the subquery is empty and NOT IN holds. A partitioned table gives one row
// per partition, shown for example as P1(RANGE), and takes its tablespace from the partition,
// because its own tablespace is null and becomes '---'.
QString anaQuery3()
{
    return QStringLiteral(
               "/* Zelvar */ SELECT\r\n"
               "  dt.owner,\r\n"
               "  dt.table_name,\r\n"
               "  decode(dt.partitioned,'YES',dtp.partition_name||'('||dpt.partitioning_type||')','---') "
               "PARTITION_NAME,\r\n"
               "  decode(dt.tablespace_name,NULL,'---',dt.tablespace_name) TABLESPACE_NAME,\r\n"
               "  decode(dt.partitioned,'YES',dtp.tablespace_name,'---') PARTITION_TS\r\n"
               "FROM dba_tables dt, dba_tab_partitions dtp, dba_part_tables dpt\r\n"
               "WHERE dt.owner NOT IN (%1)\r\n"
               "  AND dt.owner = dtp.table_owner(+) AND dt.table_name = dtp.table_name(+)\r\n"
               "  AND dt.owner = dpt.owner(+) AND dt.table_name = dpt.table_name(+)\r\n"
               "  AND (dt.owner, dt.table_name) NOT IN\r\n"
               "      (SELECT di.table_owner, di.table_name FROM dba_indexes di\r\n"
               "       WHERE di.table_owner = dt.owner AND di.table_name = dt.table_name)\r\n"
               "  AND dt.owner = :tab_owner\r\n"
               "ORDER BY dt.owner,dt.table_name")
        .arg(kExcludedButOutln);
}

// Returns one row per index column, sorted so that a composite key's columns come together in key
// order. Both owners are bound because an index may belong to another schema than its table.
QString anaQuery4()
{
    return QStringLiteral("/* Zelvar */ SELECT\r\n"
                          "  DT.OWNER TABLE_OWNER,\r\n"
                          "  DI.OWNER INDEX_OWNER,\r\n"
                          "  DT.TABLE_NAME,\r\n"
                          "  DI.INDEX_NAME,\r\n"
                          "  DIC.COLUMN_NAME,\r\n"
                          "  DIC.COLUMN_POSITION,\r\n"
                          "  DI.INDEX_TYPE,\r\n"
                          "  DECODE(DI.UNIQUENESS,'UNIQUE','Y','NONUNIQUE','N') UNIQUENESS\r\n"
                          "FROM DBA_IND_COLUMNS DIC, DBA_INDEXES DI, DBA_TABLES DT\r\n"
                          "WHERE DT.OWNER NOT IN (%1)\r\n"
                          "  AND DT.OWNER=:TABLE_OWNER\r\n"
                          "  AND DIC.INDEX_OWNER=:INDEX_OWNER\r\n"
                          "  AND DIC.INDEX_NAME = DI.INDEX_NAME\r\n"
                          "  AND DIC.TABLE_NAME = DT.TABLE_NAME AND DI.TABLE_NAME = DT.TABLE_NAME\r\n"
                          "  AND DT.OWNER = DI.TABLE_OWNER AND DT.OWNER = DIC.TABLE_OWNER\r\n"
                          "ORDER BY TABLE_OWNER,TABLE_NAME,INDEX_NAME,COLUMN_POSITION")
        .arg(kExcludedButHttp);
}

// Only the six listed types are checked. SYS and SYSTEM give no rows even when bound as the owner.
QString anaQuery5()
{
    return QStringLiteral("/* Zelvar */ SELECT\r\n"
                          "  OWNER OBJECT_OWNER,\r\n"
                          "  OBJECT_NAME,\r\n"
                          "  OBJECT_TYPE,\r\n"
                          "  STATUS\r\n"
                          "FROM DBA_OBJECTS\r\n"
                          "WHERE OBJECT_TYPE IN "
                          "('FUNCTION','PACKAGE','PACKAGE BODY','PROCEDURE','TRIGGER','VIEW')\r\n"
                          "  AND OWNER NOT IN ('SYS','SYSTEM')\r\n"
                          "  AND STATUS = 'INVALID'\r\n"
                          "  AND OWNER = :OBJECT_OWNER\r\n"
                          "ORDER BY OWNER,OBJECT_TYPE,OBJECT_NAME");
}

// The C++ escapes send LIKE '\_%' ESCAPE '\', which leaves out names beginning with an underscore.
// Unescaped, the underscore would match any character and every name would be dropped. This
// statement has no binds.
QString anaQuery6()
{
    // LIMIT_VALUE is padded on the left, hence the blank before UNLIMITED.
    return QStringLiteral("/* Zelvar */ SELECT\r\n"
                          "  RESOURCE_NAME,\r\n"
                          "  CURRENT_UTILIZATION NOW,\r\n"
                          "  MAX_UTILIZATION MAX,\r\n"
                          "  TO_NUMBER(INITIAL_ALLOCATION) INIT\r\n"
                          "FROM V$RESOURCE_LIMIT\r\n"
                          "WHERE LIMIT_VALUE != ' UNLIMITED'\r\n"
                          "AND RESOURCE_NAME NOT LIKE '\\_%' ESCAPE '\\'\r\n"
                          "ORDER BY RESOURCE_NAME");
}

// Each name must be a bind of the statement already set in q.
void declareInputs(TOCIQuery* q, const QStringList& names)
{
    for (const QString& name : names) {
        TOCIParam* p = q->ParamByName(name);
        p->DataType = ftString;
        p->ParamType = ptInput;
    }
}

} // namespace

QString objectWatchSql(int number)
{
    switch (number) {
    case 1:
        return anaQuery1();
    case 2:
        return anaQuery2();
    case 3:
        return anaQuery3();
    case 4:
        return anaQuery4();
    case 5:
        return anaQuery5();
    case 6:
        return anaQuery6();
    default:
        return {};
    }
}

void setUpObjectWatchQueries(TdmMain& module)
{
    // The order matters: position i receives statement i + 1, so a query moved here would get
    // another one's text.
    TOCIQuery* queries[] = {module.AnaQuery1, module.AnaQuery2, module.AnaQuery3,
                            module.AnaQuery4, module.AnaQuery5, module.AnaQuery6};
    for (int i = 0; i < 6; ++i)
        queries[i]->SQL.SetText(objectWatchSql(i + 1));
    // Declared after the texts are set, with the names spelled as in the statements. AnaQuery6 is
    // absent because it takes no input.
    declareInputs(module.AnaQuery1, {QStringLiteral("TAB_OWNER")});
    declareInputs(module.AnaQuery2, {QStringLiteral("TABLE_OWNER")});
    declareInputs(module.AnaQuery3, {QStringLiteral("tab_owner")});
    declareInputs(module.AnaQuery4, {QStringLiteral("TABLE_OWNER"), QStringLiteral("INDEX_OWNER")});
    declareInputs(module.AnaQuery5, {QStringLiteral("OBJECT_OWNER")});
}

} // namespace zelvar::core
