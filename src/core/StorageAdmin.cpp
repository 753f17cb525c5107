/*
 * Reads storage figures of an Oracle database from its dictionary: tablespaces, data files,
 * rollback segments, extents and unused space. Most readers hand a lambda to runReader, which
 * prepares one of the constant statements below, opens it and copies the rows into a shared list
 * or the caller's variable. The column aliases in the statements are the names the lambdas ask
 * for, so the two must change together. GetSegmentTablespace and GetUnusedSpace handle their
 * database errors themselves, the first by logging and rethrowing, the second by logging and
 * giving false.
 */
#include "core/StorageAdmin.h"

#include "core/DataModule.h"
#include "core/DbPackages.h"
#include "core/DictionaryReaders.h"
#include "core/EventLog.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIErrors.h"
#include "platform/TextCodec.h"

#include <algorithm>

using namespace zelvar::core;

namespace {

// The two halves split the tablespaces between them: locally managed temporary ones come from the
// second, all others from the first. Temporary files are listed in DBA_TEMP_FILES rather than
// DBA_DATA_FILES, and their use comes from V$TEMP_EXTENT_POOL instead of the free space. The
// conditions on EXTENT_MANAGEMENT and CONTENTS must stay exact opposites, or UNION ALL would list
// a tablespace twice or not at all. The outer joins keep a tablespace that has no file or
// free-space row, and NVL turns its missing sums into 0.
const QString kTablespaceUsage =
    QStringLiteral("/* Zelvar */ SELECT\r\n"
                   "       d.TABLESPACE_NAME \"Tablespace\",\r\n"
                   "       d.CONTENTS \"Type\",\r\n"
                   "       d.EXTENT_MANAGEMENT \"Extent Management\",\r\n"
                   "       NVL(a.BYTES,0) \"Size\",\r\n"
                   "       NVL(a.BYTES - NVL(f.BYTES,0),0) \"Used Size\",\r\n"
                   "       TRIM(TO_CHAR(NVL((a.BYTES - NVL(f.BYTES,0)) / a.BYTES * 100,\r\n"
                   "                        0),'990')) \"Used(%)\",\r\n"
                   "       d.STATUS \"Status\"\r\n"
                   "FROM   SYS.DBA_TABLESPACES d,\r\n"
                   "       (SELECT   TABLESPACE_NAME,\r\n"
                   "                 SUM(BYTES) BYTES\r\n"
                   "        FROM     SYS.DBA_DATA_FILES\r\n"
                   "        GROUP BY TABLESPACE_NAME) a,\r\n"
                   "       (SELECT   TABLESPACE_NAME,\r\n"
                   "                 SUM(BYTES) BYTES\r\n"
                   "        FROM     SYS.DBA_FREE_SPACE\r\n"
                   "        GROUP BY TABLESPACE_NAME) f\r\n"
                   "WHERE  d.TABLESPACE_NAME = a.TABLESPACE_NAME (+)\r\n"
                   "       AND d.TABLESPACE_NAME = f.TABLESPACE_NAME (+)\r\n"
                   "       AND NOT (d.EXTENT_MANAGEMENT LIKE 'LOCAL'\r\n"
                   "                AND d.CONTENTS LIKE 'TEMPORARY')\r\n"
                   "UNION ALL\r\n"
                   "SELECT d.TABLESPACE_NAME \"Tablespace\",\r\n"
                   "       d.CONTENTS \"Type\",\r\n"
                   "       d.EXTENT_MANAGEMENT \"Extent Management\",\r\n"
                   "       NVL(a.BYTES,0) \"Size\",\r\n"
                   "       NVL(t.BYTES,0) \"Used Size\",\r\n"
                   "       TRIM(TO_CHAR(NVL(t.BYTES / a.BYTES * 100,0),'990')) \"Used(%)\",\r\n"
                   "       d.STATUS \"STATUS\"\r\n"
                   "FROM   SYS.DBA_TABLESPACES d,\r\n"
                   "       (SELECT   TABLESPACE_NAME,\r\n"
                   "                 SUM(BYTES) BYTES\r\n"
                   "        FROM     SYS.DBA_TEMP_FILES\r\n"
                   "        GROUP BY TABLESPACE_NAME) a,\r\n"
                   "       (SELECT   TABLESPACE_NAME,\r\n"
                   "                 SUM(BYTES_CACHED) BYTES\r\n"
                   "        FROM     V$TEMP_EXTENT_POOL\r\n"
                   "        GROUP BY tablespace_name) t\r\n"
                   "WHERE  d.TABLESPACE_NAME = a.TABLESPACE_NAME (+)\r\n"
                   "       AND d.TABLESPACE_NAME = t.TABLESPACE_NAME (+)\r\n"
                   "       AND d.EXTENT_MANAGEMENT LIKE 'LOCAL'\r\n"
                   "       AND d.CONTENTS LIKE 'TEMPORARY'");
// The outer join to V$ROLLSTAT keeps segments that have no statistics row, such as offline ones,
// with a used size of 0. The used size is the high-water mark of the segment, not what
// transactions hold at the moment. The join to DBA_SEGMENTS admits only the segment type ROLLBACK.
// ORDER BY 1 sorts by segment name, so the reader does not sort again.
const QString kRollbackUsage =
    QStringLiteral("/* Zelvar */ SELECT\r\n"
                   "  a.SEGMENT_NAME \"Segment Name\",\r\n"
                   "  a.OWNER \"Owner\",\r\n"
                   "  a.TABLESPACE_NAME \"Tablespace Name\",\r\n"
                   "  b.BYTES \"Bytes\",\r\n"
                   "  NVL(c.HWMSIZE, 0) \"Used Size\",\r\n"
                   "  TRIM(TO_CHAR(NVL(NVL(c.HWMSIZE, 0) / b.BYTES * 100,0),'990')) \"Used(%)\",\r\n"
                   "  a.STATUS \"Status\"\r\n"
                   "FROM\r\n"
                   "  SYS.DBA_ROLLBACK_SEGS a, SYS.DBA_SEGMENTS b, V$ROLLSTAT c\r\n"
                   "WHERE\r\n"
                   "  a.SEGMENT_NAME = b.SEGMENT_NAME AND\r\n"
                   "  b.SEGMENT_TYPE = 'ROLLBACK' AND\r\n"
                   "  a.SEGMENT_ID = c.USN(+)\r\n"
                   "ORDER\r\n"
                   "  BY 1");
// The first half reads permanent files, whose used size is the file size less the sum of their
// free extents; a file with no free extent has no row in s, and NVL then takes the whole file size
// as used. The second half reads temporary files, where the cached bytes are the used size and the
// free size is the rest. The halves find the file status differently, by file name in V$DATAFILE
// and by file number in V$TEMPFILE. UNION matches columns by position, so both lists must keep the
// same order.
const QString kDatafileUsage =
    QStringLiteral("/* Zelvar */ SELECT\r\n"
                   "  *\r\n"
                   "FROM\r\n"
                   "  (SELECT\r\n"
                   "     d.FILE_ID \"File ID\", \r\n"
                   "     d.FILE_NAME \"File Name\", \r\n"
                   "     d.TABLESPACE_NAME \"Tablespace\", \r\n"
                   "     d.BYTES \"Size\", \r\n"
                   "     NVL(d.BYTES - s.BYTES,d.BYTES) \"Used Size\", \r\n"
                   "     ROUND(NVL(((d.BYTES - s.BYTES) / d.BYTES) * 100,0)) \"Used(%)\", \r\n"
                   "     s.BYTES \"Free Size\", \r\n"
                   "     d.MAXBLOCKS \"Max Blocks\", \r\n"
                   "     d.AUTOEXTENSIBLE \"AutoExtend\", \r\n"
                   "     v.STATUS \"Status\", \r\n"
                   "     d.INCREMENT_BY \"Increment By\"\r\n"
                   "   FROM\r\n"
                   "     SYS.DBA_DATA_FILES d,\r\n"
                   "     V$DATAFILE v,\r\n"
                   "     (SELECT\r\n"
                   "        FILE_ID,\r\n"
                   "        SUM(BYTES) bytes\r\n"
                   "      FROM\r\n"
                   "        SYS.DBA_FREE_SPACE\r\n"
                   "      GROUP BY\r\n"
                   "        FILE_ID) s\r\n"
                   "   WHERE\r\n"
                   "     (s.FILE_ID (+) = d.FILE_ID) AND\r\n"
                   "     (d.FILE_NAME = v.NAME)\r\n"
                   "   UNION \r\n"
                   "   SELECT\r\n"
                   "     d.FILE_ID \"File ID\", \r\n"
                   "     d.FILE_NAME \"File Name\", \r\n"
                   "     d.TABLESPACE_NAME \"Tablespace\", \r\n"
                   "     d.BYTES \"Size\", \r\n"
                   "     NVL(t.BYTES_CACHED,0) \"Used Size\", \r\n"
                   "     ROUND(NVL((NVL(t.BYTES_CACHED,0) / d.BYTES) * 100,0)) \"Used(%)\", \r\n"
                   "     d.BYTES - NVL(t.BYTES_CACHED,0) \"Free Size\", \r\n"
                   "     d.MAXBLOCKS \"Max Blocks\", \r\n"
                   "     d.AUTOEXTENSIBLE \"AutoExtend\", \r\n"
                   "     v.STATUS \"Status\", \r\n"
                   "     d.INCREMENT_BY \"Increment By\" \r\n"
                   "   FROM\r\n"
                   "     SYS.DBA_TEMP_FILES d, \r\n"
                   "     V$TEMP_EXTENT_POOL t, \r\n"
                   "     V$TEMPFILE v \r\n"
                   "   WHERE\r\n"
                   "     (t.FILE_ID (+) = d.FILE_ID) AND \r\n"
                   "     (d.FILE_ID = v.FILE#))");
const QString kTablespaceNames = QStringLiteral("/* Zelvar */ SELECT\r\n"
                                                "  TABLESPACE_NAME \"Tablespace\"\r\n"
                                                "FROM\r\n"
                                                "  SYS.DBA_TABLESPACES\r\n"
                                                "ORDER BY\r\n"
                                                "  TABLESPACE_NAME");
// The same alias as in the statement above lets GetTablespaceNames read either result with one
// loop. The filter tests CONTENTS, so a temporary tablespace is left out whatever its name is.
const QString kTablespaceNamesNoTemp = QStringLiteral("SELECT\r\n"
                                                      "  TABLESPACE_NAME \"Tablespace\"\r\n"
                                                      "FROM\r\n"
                                                      "  SYS.DBA_TABLESPACES\r\n"
                                                      "WHERE\r\n"
                                                      "  NOT (CONTENTS = 'TEMPORARY')\r\n"
                                                      "ORDER BY\r\n"
                                                      "  TABLESPACE_NAME");
// LIKE without a wildcard acts as an equality here. Every Oracle database has a SYSTEM tablespace,
// which makes its file a usable sample of where data files are kept.
const QString kDefaultLocation = QStringLiteral(
    "/* Zelvar */ SELECT FILE_NAME FROM SYS.DBA_DATA_FILES WHERE TABLESPACE_NAME LIKE 'SYSTEM'");
// Data files and temporary files are merged before the filter, so one :FILE_NAME parameter finds a
// file of either kind. The two inner lists must name their columns in the same order, because
// UNION pairs them by position.
const QString kDatafileDef = QStringLiteral("/* Zelvar */ SELECT\r\n"
                                            "       FILE_NAME       \"File Name\",\r\n"
                                            "       FILE_ID         \"File ID\",\r\n"
                                            "       TABLESPACE_NAME \"Tablespace\",\r\n"
                                            "       BYTES           \"Size\",\r\n"
                                            "       BLOCKS          \"Blocks\",\r\n"
                                            "       STATUS          \"Status\",\r\n"
                                            "       RELATIVE_FNO    \"Relative FNo\",\r\n"
                                            "       AUTOEXTENSIBLE  \"AutoExtend\",\r\n"
                                            "       MAXBYTES        \"Max Size\",\r\n"
                                            "       MAXBLOCKS       \"Max Blocks\",\r\n"
                                            "       INCREMENT_BY    \"Increment By\",\r\n"
                                            "       USER_BYTES      \"User Size\",\r\n"
                                            "       USER_BLOCKS     \"User Blocks\"\r\n"
                                            "FROM   (SELECT FILE_NAME,\r\n"
                                            "               FILE_ID,\r\n"
                                            "               TABLESPACE_NAME,\r\n"
                                            "               BYTES,\r\n"
                                            "               BLOCKS,\r\n"
                                            "               STATUS,\r\n"
                                            "               RELATIVE_FNO,\r\n"
                                            "               AUTOEXTENSIBLE,\r\n"
                                            "               MAXBYTES,\r\n"
                                            "               MAXBLOCKS,\r\n"
                                            "               INCREMENT_BY,\r\n"
                                            "               USER_BYTES,\r\n"
                                            "               USER_BLOCKS\r\n"
                                            "        FROM   SYS.DBA_DATA_FILES\r\n"
                                            "        UNION \r\n"
                                            "        SELECT FILE_NAME,\r\n"
                                            "               FILE_ID,\r\n"
                                            "               TABLESPACE_NAME,\r\n"
                                            "               BYTES,\r\n"
                                            "               BLOCKS,\r\n"
                                            "               STATUS,\r\n"
                                            "               RELATIVE_FNO,\r\n"
                                            "               AUTOEXTENSIBLE,\r\n"
                                            "               MAXBYTES,\r\n"
                                            "               MAXBLOCKS,\r\n"
                                            "               INCREMENT_BY,\r\n"
                                            "               USER_BYTES,\r\n"
                                            "               USER_BLOCKS\r\n"
                                            "        FROM   SYS.DBA_TEMP_FILES)\r\n"
                                            "WHERE  FILE_NAME = :FILE_NAME");
// OLD_BLK_ID is the block at which the extent would start if it followed the previous one
// directly: after an extent at block 128 with 8 blocks that is 136, and a start at any other block
// is reported as not contiguous. The order of the WHEN branches matters: extent 0 has no
// predecessor, so its LAG values are null, and block numbers can be compared only within one file.
// The line breaks belong to the statement, since each "--" remark runs to the end of its line and
// would otherwise swallow the columns after it.
const QString kFragmentation =
    QStringLiteral("/* Zelvar */ SELECT\r\n"
                   "  EXT2.TABLESPACE_NAME TABNAME,     -- 表領域名\r\n"
                   "  EXT2.EXTENT_ID EXTENT_ID, -- エクステントID\r\n"
                   "  EXT2.FILE_ID FILE_ID,     -- ファイルID\r\n"
                   "  EXT2.BLOCK_ID BLOCK_ID,   -- 開始ブロックID\r\n"
                   "  EXT2.BLOCKS BLOCKS,       -- ブロック数\r\n"
                   "  CASE\r\n"
                   "    WHEN EXT2.EXTENT_ID = 0 THEN '先頭のエクステント'\r\n"
                   "    WHEN EXT2.OLD_FID <> EXT2.FILE_ID THEN 'データファイルが異なる'\r\n"
                   "    WHEN EXT2.OLD_BLK_ID <> EXT2.BLOCK_ID THEN '不連続のエクステント'\r\n"
                   "    ELSE '連続するエクステント'\r\n"
                   "  END SITUATION -- 断片化状況\r\n"
                   "  FROM\r\n"
                   "    (\r\n"
                   "     SELECT\r\n"
                   "       EXT1.TABLESPACE_NAME,\r\n"
                   "       EXT1.EXTENT_ID,\r\n"
                   "       EXT1.FILE_ID,\r\n"
                   "       EXT1.BLOCK_ID,\r\n"
                   "       EXT1.BLOCKS,\r\n"
                   "       LAG(EXT1.FILE_ID, 1) OVER (ORDER BY EXT1.EXTENT_ID) OLD_FID,\r\n"
                   "       LAG(EXT1.BLOCK_ID, 1) OVER (ORDER BY EXT1.EXTENT_ID) + LAG(EXT1.BLOCKS, 1) OVER "
                   "(ORDER BY EXT1.EXTENT_ID) OLD_BLK_ID\r\n"
                   "       FROM\r\n"
                   "         SYS.DBA_EXTENTS EXT1\r\n"
                   "      WHERE\r\n"
                   "        EXT1.OWNER=:OWNER AND EXT1.SEGMENT_NAME=:SEGMENT_NAME\r\n"
                   "    ) EXT2");

// Byte sizes need 64 bits, because a file of 2 GB already exceeds the largest 32-bit int,
// 2147483647.
int64_t storageAdminFieldInt64(const TOCIQuery& q, const QString& name)
{
    // Without a row there is no value to read, so the size is given as 0.
    if (q.IsEmpty()) return 0;
    return q.FieldByName(name)->AsLargeInt();
}

// The last position of "\", "/" or ":" in a server path, -1 when it has none: servers on
// Linux write their paths with "/".
qsizetype lastFolderMark(const QString& path)
{
    return std::max({path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')),
                     path.lastIndexOf(QLatin1Char(':'))});
}

} // namespace

// Orders names by their Shift_JIS bytes, which differs from comparing the QStrings: the full-width
// "Ａ" (82 60) comes before "亜" (88 9F), although its UTF-16 code is the higher one.
// GetTablespaceUsage uses this as its sort order, so the result must stay a consistent ordering.
int CompareTablespaceUsage(const TAllTableSpaceList& A, const TAllTableSpaceList& B)
{
    const QByteArray a = zelvar::platform::toSjis(A.TablespaceName);
    const QByteArray b = zelvar::platform::toSjis(B.TablespaceName);
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        // Double-byte characters start with a byte above 7F, which a signed char would make
        // negative and sort before the ASCII letters.
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    // When one name begins with the other, the shorter comes first: "USERS" against "USERS2"
    // agrees in 5 bytes and gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Fills TablespaceUsageList and sorts it here, because the statement has no ORDER BY.
bool GetTablespaceUsage()
{
    const bool ok = runReader(2, QStringLiteral("表領域取得(SELECT)"), [](TOCIQuery& q) {
        prepareReader(q, kTablespaceUsage, {}, {});
        q.Open();
        // Cleared only once Open has succeeded; if Open throws, the list keeps the rows of the
        // last reading. The other list readers follow the same order.
        ClearTablespaceUsageList();
        for (; !q.Eof(); q.Next()) {
            TAllTableSpaceList t;
            t.TablespaceName = fieldText(q, QStringLiteral("Tablespace"));
            t.Contents = fieldText(q, QStringLiteral("Type"));
            t.ExtentManagement = fieldText(q, QStringLiteral("Extent Management"));
            t.Size = fieldFloat(q, QStringLiteral("Size"));
            t.UsedSize = fieldFloat(q, QStringLiteral("Used Size"));
            // The percentage arrives as text in the format '990', already rounded: 300 MB with 75
            // MB free gives "75". Text that is no number, like the "#" marks Oracle writes for a
            // value too wide for the format, becomes 0.
            t.UsedPercent = fieldText(q, QStringLiteral("Used(%)")).trimmed().toInt();
            t.Status = fieldText(q, QStringLiteral("STATUS"));
            TablespaceUsageList.append(t);
        }
    });
    // Runs whatever runReader returned, so after a failure it sorts the rows that are in the list.
    // The sort is stable, so names with equal bytes keep the order in which they were fetched.
    std::stable_sort(TablespaceUsageList.begin(), TablespaceUsageList.end(),
                     [](const TAllTableSpaceList& a, const TAllTableSpaceList& b) {
                         return CompareTablespaceUsage(a, b) < 0;
                     });
    return ok;
}

// Fills RollbackSegmentList in the order of the statement, by segment name.
bool GetRollbackSegmentUsage()
{
    return runReader(2, QStringLiteral("ｾｸﾞﾒﾝﾄ情報取得"), [](TOCIQuery& q) {
        prepareReader(q, kRollbackUsage, {}, {});
        q.Open();
        ClearRollbackSegmentList();
        for (; !q.Eof(); q.Next()) {
            TAllSegmentList s;
            s.SegmentName = fieldText(q, QStringLiteral("Segment Name"));
            s.Owner = fieldText(q, QStringLiteral("Owner"));
            s.TablespaceName = fieldText(q, QStringLiteral("Tablespace Name"));
            s.Bytes = fieldFloat(q, QStringLiteral("Bytes"));
            s.UsedSize = fieldFloat(q, QStringLiteral("Used Size"));
            // Text from TO_CHAR as in the tablespace statement, hence the conversion through
            // toInt.
            s.UsedPercent = fieldText(q, QStringLiteral("Used(%)")).trimmed().toInt();
            s.Status = fieldText(q, QStringLiteral("Status"));
            RollbackSegmentList.append(s);
        }
    });
}

// Fills DatafileUsageList with permanent and temporary files together; no column tells the two
// kinds apart, only the tablespace name.
bool GetDatafileUsage()
{
    return runReader(2, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ取得(SELECT)"), [](TOCIQuery& q) {
        prepareReader(q, kDatafileUsage, {}, {});
        q.Open();
        ClearDatafileUsageList();
        for (; !q.Eof(); q.Next()) {
            TAllDataFileList f;
            f.FileId = fieldInt(q, QStringLiteral("File ID"));
            f.FileName = fieldText(q, QStringLiteral("File Name"));
            f.TablespaceName = fieldText(q, QStringLiteral("Tablespace"));
            f.Size = fieldFloat(q, QStringLiteral("Size"));
            f.UsedSize = fieldFloat(q, QStringLiteral("Used Size"));
            // The statement rounds this percentage with ROUND and leaves it a number, so it is
            // read as an integer rather than parsed from text.
            f.UsedPercent = fieldInt(q, QStringLiteral("Used(%)"));
            f.FreeSize = fieldFloat(q, QStringLiteral("Free Size"));
            f.MaxBlocks = fieldInt(q, QStringLiteral("Max Blocks"));
            f.AutoExtend = fieldText(q, QStringLiteral("AutoExtend"));
            f.Status = fieldText(q, QStringLiteral("Status"));
            f.IncrementBy = fieldInt(q, QStringLiteral("Increment By"));
            DatafileUsageList.append(f);
        }
    });
}

// The flag selects the statement; the rest is common to both. Names come sorted by the server.
bool GetTablespaceNames(QStringList& Names, bool WithoutTemporary)
{
    return runReader(2, QStringLiteral("表領域一覧取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, WithoutTemporary ? kTablespaceNamesNoTemp : kTablespaceNames, {}, {});
        q.Open();
        // If Open throws, the caller's list is still untouched. If a later Next throws, it holds
        // the names read so far.
        Names.clear();
        for (; !q.Eof(); q.Next())
            Names.append(fieldText(q, QStringLiteral("Tablespace")));
    });
}

// The comparison is exact, including the case of the letters, which suits the upper-case words the
// dictionary stores. Any other text, an empty one included, gives 255.
int TablespaceContentsCode(const QString& Contents)
{
    if (Contents == QLatin1String("PERMANENT")) return 0;
    if (Contents == QLatin1String("TEMPORARY")) return 1;
    if (Contents == QLatin1String("UNDO")) return 2;
    return 255;
}

// Splits the path of a SYSTEM data file into extension and folder. The result of runReader is not
// passed on, and when Open throws neither variable is assigned, so callers should set both
// beforehand.
void GetDefaultDatafileLocation(QString& Extension, QString& Folder)
{
    runReader(2, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ初期ﾊﾟｽ名取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kDefaultLocation, {}, {});
        q.Open();
        // Only the first row is looked at, even when SYSTEM has several files.
        const QString name = fieldText(q, QStringLiteral("FILE_NAME"));
        const qsizetype mark = lastFolderMark(name);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // For "/u01/system01.dbf" the mark is 4 and the dot 13, which gives ".dbf" with its dot
        // and the folder "/u01/" with its slash. A dot before the mark belongs to a folder name,
        // so "/u01/ora.d/system" has no extension. With neither a mark nor a dot both are -1 and
        // the extension is empty as well.
        Extension = dot > mark ? name.mid(dot) : QString();
        // With no mark, left(0) gives an empty folder.
        Folder = name.left(mark + 1);
    });
}

// Copies the one row into Def field by field; when Open throws, Def is left as it was. The name
// must match the dictionary's spelling exactly, because the statement compares with "=".
bool GetDatafileDefinition(const QString& FileName, TDataFileDefInfo& Def)
{
    return runReader(2, QStringLiteral("ﾃﾞｰﾀﾌｧｲﾙ定義情報取得(SELECT)"), [&](TOCIQuery& q) {
        prepareReader(q, kDatafileDef, {QStringLiteral("FILE_NAME")}, {FileName});
        q.Open();
        Def.FileName = fieldText(q, QStringLiteral("File Name"));
        Def.FileId = fieldInt(q, QStringLiteral("File ID"));
        Def.TablespaceName = fieldText(q, QStringLiteral("Tablespace"));
        // The three byte sizes go through the 64-bit reader, which also makes them 0 when no file
        // has this name.
        Def.Size = storageAdminFieldInt64(q, QStringLiteral("Size"));
        Def.Blocks = fieldInt(q, QStringLiteral("Blocks"));
        // AVAILABLE is index 0; every other status text shares index 1.
        Def.StatusIndex = fieldText(q, QStringLiteral("Status")) == QLatin1String("AVAILABLE") ? 0 : 1;
        Def.RelativeFno = fieldInt(q, QStringLiteral("Relative FNo"));
        // True only for the exact text "YES"; anything else, an empty text too, is false.
        Def.AutoExtend = fieldText(q, QStringLiteral("AutoExtend")) == QLatin1String("YES");
        Def.MaxSize = storageAdminFieldInt64(q, QStringLiteral("Max Size"));
        Def.MaxBlocks = fieldInt(q, QStringLiteral("Max Blocks"));
        Def.IncrementBy = fieldInt(q, QStringLiteral("Increment By"));
        Def.UserSize = storageAdminFieldInt64(q, QStringLiteral("User Size"));
        Def.UserBlocks = fieldInt(q, QStringLiteral("User Blocks"));
    });
}

bool ExceedsMaxDatafileBlocks(int Blocks)
{
    // The limit itself still passes: 4190000 gives false, 4190001 gives true.
    return Blocks > 4190000;
}

// Looks the segment up in the dictionary view that fits its type code: 0 for tables, 1 for
// indexes, 14 for clusters. The ALL_ views show only objects the connected user may access, unlike
// the DBA_ views of the other readers.
void GetSegmentTablespace(const QString& Owner, const QString& SegmentName, int TypeCode, QString& Tablespace)
{
    // Emptied before the query, so the caller does not keep an earlier name when an exception
    // leaves this function.
    Tablespace.clear();
    QString second;
    // The %1 and %2 marks take the view and its name column, which cannot be bound as parameters.
    // The :1 and :2 marks are left alone by arg and get the owner and the segment name below.
    const QString pattern = QStringLiteral("FROM %1 WHERE OWNER=:1 AND %2=:2");
    if (TypeCode == 0)
        second = pattern.arg(QStringLiteral("ALL_ALL_TABLES"), QStringLiteral("TABLE_NAME"));
    else if (TypeCode == 1)
        second = pattern.arg(QStringLiteral("ALL_INDEXES"), QStringLiteral("INDEX_NAME"));
    else if (TypeCode == 14)
        second = pattern.arg(QStringLiteral("ALL_CLUSTERS"), QStringLiteral("CLUSTER_NAME"));
    try {
        std::unique_ptr<TOCIQuery> q = newSessionQuery();
        q->SQL.Add(QStringLiteral("/* Zelvar */ SELECT TABLESPACE_NAME"));
        q->SQL.Add(second);
        // With an empty second line the statement has no parameters, so there is nothing to set.
        if (!second.isEmpty()) {
            q->ParamByName(QStringLiteral("1"))->SetAsString(Owner);
            q->ParamByName(QStringLiteral("2"))->SetAsString(SegmentName);
        }
        q->Open();
        Tablespace = fieldText(*q, QStringLiteral("TABLESPACE_NAME"));
    } catch (const EDatabaseError& e) {
        // Logged here and then thrown on unchanged, so the caller has to handle the database error
        // itself; the readers built on runReader report through their result instead.
        WriteEventLog(2, QStringLiteral("表領域名取得(SELECT)"), e.Message());
        throw;
    }
}

// Fills FragmentList with one entry for each extent of the segment, each carrying the verdict the
// statement worked out against the extent before it. The statement orders rows only inside LAG, so
// the list order is not guaranteed to follow ExtentId.
bool GetExtentFragmentation(const QString& Owner, const QString& SegmentName)
{
    return runReader(2, QStringLiteral("ｴｸｽﾃﾝﾄの断片化状況取得(SELECT)"), [&](TOCIQuery& q) {
        // Names and values are two parallel lists: the owner and the segment name must stand in
        // the same place in both.
        prepareReader(q, kFragmentation, {QStringLiteral("OWNER"), QStringLiteral("SEGMENT_NAME")},
                      {Owner, SegmentName});
        q.Open();
        ClearFragmentList();
        for (; !q.Eof(); q.Next()) {
            TFragmentInfo f;
            f.TablespaceName = fieldText(q, QStringLiteral("TABNAME"));
            f.ExtentId = fieldInt(q, QStringLiteral("EXTENT_ID"));
            f.FileId = fieldInt(q, QStringLiteral("FILE_ID"));
            f.BlockId = fieldInt(q, QStringLiteral("BLOCK_ID"));
            f.Blocks = fieldInt(q, QStringLiteral("BLOCKS"));
            f.Situation = fieldText(q, QStringLiteral("SITUATION"));
            FragmentList.append(f);
        }
    });
}

// Asks the server's DBMS_SPACE package instead of a dictionary view. The total and unused figures
// come in blocks and in bytes, and the last three values locate the high-water mark.
bool GetUnusedSpace(const QString& Owner, const QString& SegmentName, const QString& SegmentType,
                    const QString& PartitionName, TUnusedSpaceInfo& Info)
{
    try {
        TOCISysDbmsSpace space;
        // Uses the data module's session when there is one, otherwise the name "DB", the same
        // fallback as newSessionQuery.
        space.SetDatabaseName(dmMain ? dmMain->DB->DatabaseName() : QStringLiteral("DB"));
        // The call fills a local record that is copied to Info only after it has succeeded, so an
        // error leaves the caller's values unchanged rather than half written.
        TUnusedSpaceInfo r;
        space.UnusedSpace(Owner, SegmentName, SegmentType, PartitionName, r.TotalBlocks, r.TotalBytes,
                          r.UnusedBlocks, r.UnusedBytes, r.LastUsedExtentFileId, r.LastUsedExtentBlockId,
                          r.LastUsedBlock);
        Info = r;
        return true;
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, QStringLiteral("ﾊｲｳｫｰﾀｰﾏｰｸ情報取得"), e.Message());
        return false;
    }
}
