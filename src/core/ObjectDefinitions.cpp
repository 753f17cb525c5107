/*
 * Loads the definitions of sequences, clusters, indexes, libraries and synonyms from Oracle's ALL_
 * views and can write the CREATE script of a synonym. Each kind has one global record that its
 * getter overwrites, and callers read the record after the getter has returned true; cluster key
 * columns go to a list of the caller instead. The getters do not test for an empty result, so true
 * stands for a query that ran and not for an object that was found. GetSynonymDdl builds on
 * GetSynonymInfo and therefore replaces the current synonym record as well.
 */
#include "core/ObjectDefinitions.h"

#include "core/DictionaryReaders.h"
#include "core/ObjectTypes.h"
#include "core/StrUtils.h"
#include "oci/OCIDataSet.h"

using namespace zelvar::core;

// One record per kind for the whole program: the next call for another object of that kind
// overwrites it, so copy whatever has to outlive that call.
TSequenceInfo SequenceDefinition;
TClusterInfo ClusterDefinition;
TIndexDefInfo IndexDefinition;
TSynonymInfo SynonymDefinition;
TLibraryInfo LibraryDefinition;

namespace {

// Works on text because 27 nines do not fit a 64-bit integer. One test serves both bounds: a
// minimum of 1 and a maximum of 999999999999999999999999999 count as defaults, while 1000 does
// not.
bool isDefaultBound(const QString& value)
{
    return value == QLatin1String("1") || value == QString(27, u'9');
}

// Some dictionary flags come padded with blanks, so a value like "    N" has to be trimmed before
// it can equal N.
QString upperTrimmed(const QString& text)
{
    return TrimSpaces(text).toUpper();
}

} // namespace

// The numbers are selected through TO_CHAR and kept as strings, since sequence bounds can have
// more digits than an integer type holds.
bool GetSequenceInfo(const QString& Owner, const QString& SequenceName)
{
    return runReader(2, QStringLiteral("ｼｰｹﾝｽ情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT TO_CHAR(MIN_VALUE) MIN_VALUE,\r\n"
                                     "TO_CHAR(MAX_VALUE) MAX_VALUE,TO_CHAR(INCREMENT_BY) INCREMENT_BY,\r\n"
                                     "CYCLE_FLAG,ORDER_FLAG,TO_CHAR(CACHE_SIZE) CACHE_SIZE,\r\n"
                                     "TO_CHAR(LAST_NUMBER) LAST_NUMBER\r\n"
                                     "FROM SYS.ALL_SEQUENCES\r\n"
                                     "WHERE SEQUENCE_OWNER = :OWNER AND SEQUENCE_NAME = :SEQUENCE_NAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("SEQUENCE_NAME")}, {Owner, SequenceName});
        q.Open();
        TSequenceInfo& s = SequenceDefinition;
        s.MinValue = fieldText(q, QStringLiteral("MIN_VALUE"));
        // Derived from the text just read, so it has to follow the assignment of MinValue; the
        // maximum below is handled the same way.
        s.MinValueIsDefault = isDefaultBound(s.MinValue);
        s.MaxValue = fieldText(q, QStringLiteral("MAX_VALUE"));
        s.MaxValueIsDefault = isDefaultBound(s.MaxValue);
        s.IncrementBy = fieldText(q, QStringLiteral("INCREMENT_BY"));
        // Tests for anything other than N, so an empty value would also read as cycling;
        // ORDER_FLAG follows the same rule.
        s.Cycle = fieldText(q, QStringLiteral("CYCLE_FLAG")) != QLatin1String("N");
        s.Order = fieldText(q, QStringLiteral("ORDER_FLAG")) != QLatin1String("N");
        s.CacheSize = fieldText(q, QStringLiteral("CACHE_SIZE"));
        // For a cached sequence this is the number stored on disk, which usually lies ahead of the
        // last value handed out.
        s.LastNumber = fieldText(q, QStringLiteral("LAST_NUMBER"));
    });
}

// Text columns are kept as read, numbers go through fieldInt, and the two flags are reduced to
// booleans. A NULL number reads as 0, so 0 can also mean that the setting does not apply to this
// cluster.
bool GetClusterInfo(const QString& Owner, const QString& ClusterName)
{
    return runReader(2, QStringLiteral("ｸﾗｽﾀ情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral("/* Zelvar */ SELECT CLUSTER_TYPE,HASHKEYS,KEY_SIZE,CACHE,TABLESPACE_NAME,\r\n"
                           "PCT_FREE,INI_TRANS,MAX_TRANS,PCT_USED,INITIAL_EXTENT,NEXT_EXTENT,"
                           "MIN_EXTENTS,MAX_EXTENTS,\r\n"
                           "PCT_INCREASE,FREELISTS,FREELIST_GROUPS,BUFFER_POOL\r\n"
                           "FROM ALL_CLUSTERS\r\n"
                           "WHERE OWNER=:OWNER AND CLUSTER_NAME=:CLUSTER_NAME"),
            {QStringLiteral("OWNER"), QStringLiteral("CLUSTER_NAME")}, {Owner, ClusterName});
        q.Open();
        TClusterInfo& c = ClusterDefinition;
        // Only INDEX makes an index cluster; every other text, an empty one included, is taken as
        // hash.
        c.IsHash = upperTrimmed(fieldText(q, QStringLiteral("CLUSTER_TYPE"))) != QLatin1String("INDEX");
        c.HashKeys = fieldInt(q, QStringLiteral("HASHKEYS"));
        c.KeySize = fieldInt(q, QStringLiteral("KEY_SIZE"));
        // Inverted test as well: just N, after trimming, turns the cache flag off.
        c.Cache = upperTrimmed(fieldText(q, QStringLiteral("CACHE"))) != QLatin1String("N");
        c.TablespaceName = fieldText(q, QStringLiteral("TABLESPACE_NAME"));
        c.PctFree = fieldInt(q, QStringLiteral("PCT_FREE"));
        c.PctUsed = fieldInt(q, QStringLiteral("PCT_USED"));
        c.IniTrans = fieldInt(q, QStringLiteral("INI_TRANS"));
        c.MaxTrans = fieldInt(q, QStringLiteral("MAX_TRANS"));
        c.InitialExtent = fieldInt(q, QStringLiteral("INITIAL_EXTENT"));
        c.NextExtent = fieldInt(q, QStringLiteral("NEXT_EXTENT"));
        c.MinExtents = fieldInt(q, QStringLiteral("MIN_EXTENTS"));
        c.MaxExtents = fieldInt(q, QStringLiteral("MAX_EXTENTS"));
        c.PctIncrease = fieldInt(q, QStringLiteral("PCT_INCREASE"));
        c.Freelists = fieldInt(q, QStringLiteral("FREELISTS"));
        c.FreelistGroups = fieldInt(q, QStringLiteral("FREELIST_GROUPS"));
        c.BufferPool = fieldText(q, QStringLiteral("BUFFER_POOL"));
    });
}

// Oracle lists a cluster's key columns in ALL_TAB_COLUMNS under the cluster's name, which is why
// ClusterName is bound as TABLE_NAME. Keys come in COLUMN_ID order, the order in which the key was
// declared.
bool GetClusterKeyColumns(const QString& Owner, const QString& ClusterName, QList<TClusterKeyInfo>& Keys)
{
    return runReader(2, QStringLiteral("ｸﾗｽﾀ･ｷｰ取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT COLUMN_NAME,DATA_TYPE,DATA_LENGTH,\r\n"
                                     "DATA_PRECISION,DATA_SCALE FROM ALL_TAB_COLUMNS\r\n"
                                     "WHERE OWNER=:OWNER AND TABLE_NAME=:TABLE_NAME ORDER BY COLUMN_ID"),
                      {QStringLiteral("OWNER"), QStringLiteral("TABLE_NAME")}, {Owner, ClusterName});
        q.Open();
        // Cleared only after the query has opened, so if opening fails the caller's list keeps its
        // former entries.
        Keys.clear();
        for (; !q.Eof(); q.Next()) {
            TClusterKeyInfo k;
            k.ColumnName = fieldText(q, QStringLiteral("COLUMN_NAME"));
            k.DataType = fieldText(q, QStringLiteral("DATA_TYPE"));
            k.DataLength = fieldInt(q, QStringLiteral("DATA_LENGTH"));
            // A NUMBER column declared without precision has NULL here and reads as 0, as does its
            // scale.
            k.DataPrecision = fieldInt(q, QStringLiteral("DATA_PRECISION"));
            k.DataScale = fieldInt(q, QStringLiteral("DATA_SCALE"));
            Keys.append(k);
        }
    });
}

namespace zelvar::core {

// Fills IndexDefinition from a query over ALL_INDEXES; a NULL reads empty or 0, and so
// does STATUS when the query leaves it out, so every field is overwritten.
void readIndexDefinition(const TOCIQuery& q, bool withStatus)
{
    TIndexDefInfo& d = IndexDefinition;
    d.Owner = fieldText(q, QStringLiteral("OWNER"));
    d.IndexName = fieldText(q, QStringLiteral("INDEX_NAME"));
    d.IndexType = fieldText(q, QStringLiteral("INDEX_TYPE"));
    // Expects the query to have turned UNIQUENESS into a number already, as the DECODE in
    // GetIndexDefinition does: UNIQUE gives 1, anything else 0.
    d.Uniqueness = fieldInt(q, QStringLiteral("UNIQUENESS"));
    // Pass true only if the SELECT lists STATUS, as the field is looked up by name.
    d.Status = withStatus ? fieldText(q, QStringLiteral("STATUS")) : QString();
    d.TableOwner = fieldText(q, QStringLiteral("TABLE_OWNER"));
    d.TableName = fieldText(q, QStringLiteral("TABLE_NAME"));
    d.TableType = fieldText(q, QStringLiteral("TABLE_TYPE"));
    d.PctFree = fieldInt(q, QStringLiteral("PCT_FREE"));
    d.IniTrans = fieldInt(q, QStringLiteral("INI_TRANS"));
    d.MaxTrans = fieldInt(q, QStringLiteral("MAX_TRANS"));
    d.TablespaceName = fieldText(q, QStringLiteral("TABLESPACE_NAME"));
    d.InitialExtent = fieldInt(q, QStringLiteral("INITIAL_EXTENT"));
    d.NextExtent = fieldInt(q, QStringLiteral("NEXT_EXTENT"));
    d.MinExtents = fieldInt(q, QStringLiteral("MIN_EXTENTS"));
    d.MaxExtents = fieldInt(q, QStringLiteral("MAX_EXTENTS"));
    d.PctIncrease = fieldInt(q, QStringLiteral("PCT_INCREASE"));
    d.Freelists = fieldInt(q, QStringLiteral("FREELISTS"));
    d.FreelistGroups = fieldInt(q, QStringLiteral("FREELIST_GROUPS"));
    d.BufferPool = fieldText(q, QStringLiteral("BUFFER_POOL"));
    d.Logging = fieldText(q, QStringLiteral("LOGGING"));
}

} // namespace zelvar::core

// The column names of this SELECT have to match those that readIndexDefinition asks for; a field
// added there must be added here too.
bool GetIndexDefinition(const QString& Owner, const QString& IndexName)
{
    return runReader(2, QStringLiteral("ｲﾝﾃﾞｯｸｽ定義取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(
            q,
            QStringLiteral(
                "/* Zelvar */ SELECT OWNER,INDEX_NAME,INDEX_TYPE,DECODE(UNIQUENESS, "
                "'UNIQUE',1,0)UNIQUENESS,\r\n"
                "STATUS,TABLE_OWNER,TABLE_NAME,TABLE_TYPE,PCT_FREE,INI_TRANS,MAX_TRANS,\r\n"
                "TABLESPACE_NAME,INITIAL_EXTENT,NEXT_EXTENT,MIN_EXTENTS,MAX_EXTENTS,PCT_INCREASE,\r\n"
                "FREELISTS,FREELIST_GROUPS,BUFFER_POOL,LOGGING\r\n"
                "FROM SYS.ALL_INDEXES WHERE OWNER=:OWNER AND INDEX_NAME=:NAME"),
            {QStringLiteral("OWNER"), QStringLiteral("NAME")}, {Owner, IndexName});
        q.Open();
        readIndexDefinition(q, true);
    });
}

// Only FileSpec of the global record is written; nothing else in it is refreshed.
bool GetLibraryFileSpec(const QString& Owner, const QString& LibraryName)
{
    return runReader(2, QStringLiteral("ﾗｲﾌﾞﾗﾘ情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT FILE_SPEC\r\n"
                                     "FROM ALL_LIBRARIES WHERE OWNER=:OWNER AND LIBRARY_NAME=:LIBRARY_NAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("LIBRARY_NAME")}, {Owner, LibraryName});
        q.Open();
        LibraryDefinition.FileSpec = fieldText(q, QStringLiteral("FILE_SPEC"));
    });
}

// Reads the target first and then its type, which needs the owner and name just stored. The result
// reports on the first query alone, so true does not promise a fresh ObjectType.
bool GetSynonymInfo(const QString& Owner, const QString& SynonymName)
{
    TSynonymInfo& s = SynonymDefinition;
    const bool ok = runReader(2, QStringLiteral("ｼﾉﾆﾑ情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q,
                      QStringLiteral("/* Zelvar */ SELECT TABLE_OWNER,TABLE_NAME,DB_LINK\r\n"
                                     "FROM ALL_SYNONYMS\r\n"
                                     "WHERE OWNER=:OWNER AND SYNONYM_NAME=:SYNONYM_NAME"),
                      {QStringLiteral("OWNER"), QStringLiteral("SYNONYM_NAME")}, {Owner, SynonymName});
        q.Open();
        // Taken from the argument and not from the row: the dictionary files public synonyms under
        // the owner PUBLIC.
        s.IsPublic = Owner == QLatin1String("PUBLIC");
        s.TableOwner = fieldText(q, QStringLiteral("TABLE_OWNER"));
        s.TableName = fieldText(q, QStringLiteral("TABLE_NAME"));
        s.DbLink = fieldText(q, QStringLiteral("DB_LINK"));
    });
    // The target's type is looked up here; a target that does not exist reads empty, and a
    // failed lookup is that reader's own warning and keeps the type read before.
    if (ok) GetObjectTypeName(s.TableOwner, s.TableName, s.ObjectType);
    return ok;
}

// Script is replaced only after a successful read and otherwise keeps its lines. A public synonym
// EMP for HR.EMP over link L gives CREATE PUBLIC SYNONYM EMP FOR HR.EMP@L, followed by a line with
// a slash.
void GetSynonymDdl(const QString& Owner, const QString& SynonymName, QStringList& Script)
{
    if (!GetSynonymInfo(Owner, SynonymName)) return;
    const TSynonymInfo& s = SynonymDefinition;
    // PUBLIC is a keyword here and not a schema prefix, so the public form leaves out the owner.
    QString line = s.IsPublic ? QStringLiteral("CREATE PUBLIC SYNONYM ") + SynonymName
                              : QStringLiteral("CREATE SYNONYM ") + QualifyObjectName(Owner, SynonymName);
    line += QStringLiteral(" FOR ") + s.TableOwner + u'.' + s.TableName;
    // An empty link means a target in the same database, and the @ must then be left out as well.
    if (!s.DbLink.isEmpty()) line += u'@' + s.DbLink;
    Script.clear();
    // The slash on a line of its own is the SQL*Plus sign to run the statement before it.
    Script << line << QStringLiteral("/");
}
