/*
 * Reads one table's storage attributes and its two row counts from an Oracle database. Each
 * function hands runReader a label and a lambda that prepares the query, opens it and then takes
 * the fields by column name; that order matters, because there is no row to read before Open.
 * GetTableStorage leaves its values in the global TableStorage and returns only success or
 * failure, while the two counting functions return the number itself.
 */
#include "core/StorageReaders.h"

#include "core/DataModule.h"
#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

TTableSpaceInfo TableStorage;

bool GetTableStorage(const QString& Owner, const QString& TableName)
{
    // Taken once, because the SELECT list and the field reads below must agree: a column left out
    // of the query cannot be read by name afterwards.
    const bool freelists = Server9OrLater;
    return runReader(2, QStringLiteral("表領域取得(SELECT)"), [&](TOCIQuery& q) {
        // The optional pair brings its own trailing comma, so the list is valid either way:
        // without it CHAIN_CNT is followed directly by PCT_FREE.
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT TABLESPACE_NAME,NUM_ROWS,BLOCKS,EMPTY_BLOCKS,AVG_SPACE,\r\n"
                           "AVG_ROW_LEN,CHAIN_CNT,%1PCT_FREE,PCT_USED,INI_TRANS,MAX_TRANS,\r\n"
                           "INITIAL_EXTENT,NEXT_EXTENT,MIN_EXTENTS,MAX_EXTENTS,PCT_INCREASE,\r\n"
                           "FREELISTS,FREELIST_GROUPS,LOGGING,CACHE,BUFFER_POOL,DURATION\r\n"
                           "FROM SYS.ALL_TABLES WHERE OWNER=:OWNER AND TABLE_NAME=:OBJECT")
                .arg(freelists ? QStringLiteral("AVG_SPACE_FREELIST_BLOCKS,NUM_FREELIST_BLOCKS,")
                               : QString()),
            {QStringLiteral("OWNER"), QStringLiteral("OBJECT")}, {Owner, TableName});
        q.Open();
        // A reference, so each assignment changes the program-wide record at once; nothing is
        // gathered first and copied over at the end.
        TTableSpaceInfo& t = TableStorage;
        t.TablespaceName = fieldText(q, QStringLiteral("TABLESPACE_NAME"));
        t.NumRows = fieldInt(q, QStringLiteral("NUM_ROWS"));
        t.Blocks = fieldInt(q, QStringLiteral("BLOCKS"));
        t.EmptyBlocks = fieldInt(q, QStringLiteral("EMPTY_BLOCKS"));
        t.AvgSpace = fieldInt(q, QStringLiteral("AVG_SPACE"));
        t.AvgRowLen = fieldInt(q, QStringLiteral("AVG_ROW_LEN"));
        t.ChainCnt = fieldInt(q, QStringLiteral("CHAIN_CNT"));
        // The 0 is stored explicitly when the columns were not selected, so no figure of a
        // previously read table stays behind.
        t.AvgSpaceFreelistBlocks = freelists ? fieldInt(q, QStringLiteral("AVG_SPACE_FREELIST_BLOCKS")) : 0;
        t.NumFreelistBlocks = freelists ? fieldInt(q, QStringLiteral("NUM_FREELIST_BLOCKS")) : 0;
        t.PctFree = fieldInt(q, QStringLiteral("PCT_FREE"));
        t.PctUsed = fieldInt(q, QStringLiteral("PCT_USED"));
        t.IniTrans = fieldInt(q, QStringLiteral("INI_TRANS"));
        t.MaxTrans = fieldInt(q, QStringLiteral("MAX_TRANS"));
        t.InitialExtent = fieldInt(q, QStringLiteral("INITIAL_EXTENT"));
        t.NextExtent = fieldInt(q, QStringLiteral("NEXT_EXTENT"));
        t.MinExtents = fieldInt(q, QStringLiteral("MIN_EXTENTS"));
        t.MaxExtents = fieldInt(q, QStringLiteral("MAX_EXTENTS"));
        t.PctIncrease = fieldInt(q, QStringLiteral("PCT_INCREASE"));
        t.Freelists = fieldInt(q, QStringLiteral("FREELISTS"));
        t.FreelistGroups = fieldInt(q, QStringLiteral("FREELIST_GROUPS"));
        t.Logging = fieldText(q, QStringLiteral("LOGGING"));
        t.Cache = TrimSpaces(fieldText(q, QStringLiteral("CACHE")));
        t.BufferPool = fieldText(q, QStringLiteral("BUFFER_POOL"));
        t.Duration = fieldText(q, QStringLiteral("DURATION"));
    });
}

// Looks up a stored statistic instead of counting, so it is quick but only as fresh as the last
// analysis of the table.
int GetTableRowCount(const QString& Owner, const QString& TableName)
{
    int rows = 0;
    const bool ok = runReader(2, QStringLiteral("表行数の取得(SELECT)"), [&](TOCIQuery& q) {
        // ROWS is a reserved word in Oracle, so the alias has to stay in double quotes.
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT NUM_ROWS \"ROWS\"\r\n"
                                     "FROM SYS.DBA_ALL_TABLES\r\n"
                                     "WHERE OWNER=:OWNER AND TABLE_NAME=:TABLE_NAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME")}, {Owner, TableName});
        q.Open();
        rows = fieldInt(q, QStringLiteral("ROWS"));
    });
    return ok ? rows : -1;
}

int CountTableRows(const QString& Owner, const QString& TableName)
{
    int rows = 0;
    const bool ok = runReader(2, QStringLiteral("表行数取得(SELECT)"), [&](TOCIQuery& q) {
        // A table name cannot be a bind variable, so the quoted name goes into the text itself and
        // both bind lists are empty.
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COUNT(*) \"COUNT\" FROM (SELECT * FROM %1)")
                          .arg(QuoteQualifiedName(Owner, TableName)),
                      {}, {});
        q.Open();
        rows = fieldInt(q, QStringLiteral("COUNT"));
    });
    // The -1 keeps a failed read apart from a table that really holds 0 rows.
    return ok ? rows : -1;
}
