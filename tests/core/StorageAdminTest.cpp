// The storage administration readers as a DBA of the embedded server, their figures
// checked against what the test computes from the base views.
#include "DbaFixture.h"

#include "core/StorageAdmin.h"

#include <QMap>
#include <cmath>

using namespace zelvar::test;

// Runs the storage readers as a DBA and recomputes their figures from the server's own views, so
// that few sizes are written into the tests. A reader fills either a global list, such as
// TablespaceUsageList or FragmentList, or a record passed in, and the test then queries the base
// views and compares field by field. Tests that need certain data build tables first and read the
// figures only afterwards, because growth changes the sizes of the files. Tables are dropped both
// before and after use, as an aborted run may have left them behind. Failures are followed through
// the event log.
class StorageAdminTest : public DbaFixture {};

TEST_F(StorageAdminTest, TablespaceUsageAddsUpFilesAndFreeSpace)
{
    // stale items go once the query has opened
    TablespaceUsageList.append({QStringLiteral("STALE"), {}, {}, 1, 1, 1, {}});
    ASSERT_TRUE(GetTablespaceUsage());
    EXPECT_TRUE(EventLogLines.isEmpty());

    // Summed by tablespace, since one tablespace can have several files and many free pieces.
    QMap<QString, double> size, freeBytes;
    for (const QStringList& r :
         rows(QStringLiteral("SELECT TABLESPACE_NAME, BYTES FROM SYS.DBA_DATA_FILES UNION ALL "
                             "SELECT TABLESPACE_NAME, BYTES FROM SYS.DBA_TEMP_FILES")))
        size[r[0]] += r[1].toDouble();
    for (const QStringList& r : rows(QStringLiteral("SELECT TABLESPACE_NAME, BYTES FROM SYS.DBA_FREE_SPACE")))
        freeBytes[r[0]] += r[1].toDouble();
    const auto pool = rows(QStringLiteral("SELECT TABLESPACE_NAME, BYTES_CACHED FROM V$TEMP_EXTENT_POOL"));

    QStringList names;
    for (const QStringList& r : rows(QStringLiteral("SELECT TABLESPACE_NAME FROM SYS.DBA_TABLESPACES")))
        names << r[0];
    // Exactly one entry for each tablespace; a join that repeated or lost one would show here,
    // before the list is walked.
    ASSERT_EQ(TablespaceUsageList.size(), names.size());
    for (int i = 0; i < TablespaceUsageList.size(); ++i) {
        const TAllTableSpaceList& t = TablespaceUsageList[i];
        SCOPED_TRACE(t.TablespaceName.toStdString());
        // Each entry must sort strictly after the one before it, so equal neighbours fail as well.
        if (i > 0) EXPECT_LT(CompareTablespaceUsage(TablespaceUsageList[i - 1], t), 0);
        EXPECT_EQ(t.Size, size.value(t.TablespaceName));
        // A tablespace without free pieces gets 0 from the map and so counts as full.
        double used = t.Size - freeBytes.value(t.TablespaceName);
        // For temporary tablespaces the used size is not size less free space but the bytes cached
        // in the extent pool, added up over its rows.
        if (t.Contents == QLatin1String("TEMPORARY")) {
            used = 0;
            for (const QStringList& p : pool)
                if (p[0] == t.TablespaceName) used += p[1].toDouble();
        }
        EXPECT_EQ(t.UsedSize, used);
        // Rounded to the nearest whole number with halves going up, so 1 of 8 bytes gives 12.5 and
        // then 13. A size of 0 gives 0 percent and avoids the division.
        EXPECT_EQ(t.UsedPercent, t.Size > 0 ? int(std::lround(used / t.Size * 100)) : 0);
        EXPECT_EQ(t.Status, QStringLiteral("ONLINE"));
    }
}

TEST_F(StorageAdminTest, FreeSpaceIsFileSizeLessSegmentsAndFollowsTheData)
{
    sqlQuietly(QStringLiteral("DROP TABLE %1.SA_GROW PURGE").arg(owner()));
    // Asks the server anew at each call, so the size can be compared before and after the insert.
    auto usersFile = [&] {
        return scalar(QStringLiteral("SELECT BYTES FROM SYS.DBA_DATA_FILES WHERE TABLESPACE_NAME = 'USERS'"))
            .toLongLong();
    };
    const qint64 before = usersFile();
    sql(QStringLiteral("CREATE TABLE %1.SA_GROW (N NUMBER, T VARCHAR2(2000))").arg(owner()));
    // 400 rows of 2000 characters hold 800000 bytes of text, more than 97 blocks of 8192 bytes,
    // which makes the file grow.
    sql(QStringLiteral(
            "INSERT INTO %1.SA_GROW SELECT LEVEL, RPAD('x', 2000, 'x') FROM DUAL CONNECT BY LEVEL <= 400")
            .arg(owner()));
    dm->DB->Commit();
    const qint64 after = usersFile();
    // the file grows by the new pages (less any it had free)
    EXPECT_GT(after, before);
    // A data file grows by whole blocks, so its size stays a multiple of 8192.
    EXPECT_EQ(after % 8192, 0);

    ASSERT_TRUE(GetDatafileUsage());
    // Bytes taken by extents in each file. A file without extents is absent and reads as 0, so all
    // of it is expected to be free.
    QMap<int, double> segments;
    for (const QStringList& r :
         rows(QStringLiteral("SELECT FILE_ID, SUM(BYTES) FROM SYS.DBA_EXTENTS GROUP BY FILE_ID")))
        segments[r[0].toInt()] = r[1].toDouble();
    // Counts the files really compared. Without the check after the loop, a list of nothing but
    // temp files would pass.
    int permanent = 0;
    for (const TAllDataFileList& f : DatafileUsageList) {
        SCOPED_TRACE(f.FileName.toStdString());
        const auto base = rows(QStringLiteral("SELECT BYTES, MAXBLOCKS, AUTOEXTENSIBLE, INCREMENT_BY FROM "
                                              "SYS.DBA_DATA_FILES WHERE FILE_NAME = '%1'")
                                   .arg(f.FileName));
        if (base.isEmpty()) continue; // a temp file
        ++permanent;
        EXPECT_EQ(f.Size, base[0][0].toDouble());
        EXPECT_EQ(f.FreeSize, f.Size - segments.value(f.FileId));
        EXPECT_EQ(f.UsedSize, segments.value(f.FileId));
        EXPECT_EQ(f.UsedPercent, int(std::lround(f.UsedSize / f.Size * 100)));
        EXPECT_EQ(f.MaxBlocks, base[0][1].toInt());
        EXPECT_EQ(f.AutoExtend, base[0][2]);
        EXPECT_EQ(f.IncrementBy, base[0][3].toInt());
        // File 4 is expected to have the size read after the insert, up to a limit of 10 * 1024 *
        // 1024 = 10485760 bytes. A reading of 12000000 would therefore give 10485760.
        if (f.FileId == 4) EXPECT_EQ(f.Size, double(std::min<qint64>(after, 10 * 1024 * 1024)));
    }
    EXPECT_GE(permanent, 4);
    sql(QStringLiteral("DROP TABLE %1.SA_GROW PURGE").arg(owner()));
}

TEST_F(StorageAdminTest, DatafileDefinitionComesFromTheView)
{
    const auto base =
        rows(QStringLiteral("SELECT FILE_NAME, FILE_ID, BYTES, BLOCKS, RELATIVE_FNO, MAXBYTES, MAXBLOCKS, "
                            "INCREMENT_BY, USER_BYTES, "
                            "USER_BLOCKS FROM SYS.DBA_DATA_FILES WHERE TABLESPACE_NAME = 'SYSTEM'"));
    // The definition is looked up by file name, so the test needs exactly one file in this
    // tablespace.
    ASSERT_EQ(base.size(), 1);
    TDataFileDefInfo def;
    ASSERT_TRUE(GetDatafileDefinition(base[0][0], def));
    EXPECT_EQ(def.FileName, base[0][0]);
    EXPECT_EQ(def.FileId, base[0][1].toInt());
    EXPECT_EQ(def.TablespaceName, QStringLiteral("SYSTEM"));
    EXPECT_EQ(def.Size, base[0][2].toLongLong());
    EXPECT_EQ(def.Blocks, base[0][3].toInt());
    EXPECT_EQ(def.StatusIndex, 0);
    EXPECT_EQ(def.RelativeFno, base[0][4].toInt());
    EXPECT_TRUE(def.AutoExtend);
    // 32 GB of maximum size needs the 64-bit field
    EXPECT_EQ(def.MaxSize, base[0][5].toLongLong());
    EXPECT_GT(def.MaxSize, qint64(INT32_MAX));
    EXPECT_EQ(def.MaxBlocks, base[0][6].toInt());
    EXPECT_EQ(def.IncrementBy, base[0][7].toInt());
    EXPECT_EQ(def.UserSize, base[0][8].toLongLong());
    EXPECT_EQ(def.UserBlocks, base[0][9].toInt());

    // a temp file is found too; an unknown name leaves a cleared record
    TDataFileDefInfo temp;
    ASSERT_TRUE(
        GetDatafileDefinition(scalar(QStringLiteral("SELECT FILE_NAME FROM SYS.DBA_TEMP_FILES")), temp));
    EXPECT_EQ(temp.TablespaceName, QStringLiteral("TEMP"));
    TDataFileDefInfo none;
    // A value set beforehand proves that the record is cleared. The call returns true even for an
    // unknown name, so a caller has to look at the record to know whether the file was found.
    none.FileId = 7;
    ASSERT_TRUE(GetDatafileDefinition(QStringLiteral("/no/such.dbf"), none));
    EXPECT_EQ(none.FileId, 0);
    EXPECT_TRUE(none.FileName.isEmpty());
}

TEST_F(StorageAdminTest, NamesCodesLimitsAndDefaultLocation)
{
    // The old name must be gone afterwards: the list is replaced, not extended.
    QStringList names{QStringLiteral("old")};
    ASSERT_TRUE(GetTablespaceNames(names, false));
    EXPECT_EQ(names, (QStringList{QStringLiteral("SYSAUX"), QStringLiteral("SYSTEM"), QStringLiteral("TEMP"),
                                  QStringLiteral("UNDOTBS1"), QStringLiteral("USERS")}));
    // With true, the temporary tablespace is left out and four of the five names remain.
    ASSERT_TRUE(GetTablespaceNames(names, true));
    EXPECT_FALSE(names.contains(QStringLiteral("TEMP")));
    EXPECT_EQ(names.size(), 4);

    // The match is exact: lower case and empty text both give 255.
    const std::pair<const char*, int> codes[] = {
        {"PERMANENT", 0}, {"TEMPORARY", 1}, {"UNDO", 2}, {"permanent", 255}, {"", 255}};
    for (const auto& [text, code] : codes)
        EXPECT_EQ(TablespaceContentsCode(QString::fromLatin1(text)), code) << text;
    // The limit itself is still allowed; one block more exceeds it.
    EXPECT_FALSE(ExceedsMaxDatafileBlocks(4190000));
    EXPECT_TRUE(ExceedsMaxDatafileBlocks(4190001));

    // the server writes its paths with "/": the folder ends at the last one
    QString extension = QStringLiteral("x"), folder = QStringLiteral("x");
    GetDefaultDatafileLocation(extension, folder);
    EXPECT_EQ(extension, QStringLiteral(".dbf"));
    EXPECT_EQ(folder, QStringLiteral("/u01/app/oracle/oradata/zelvar/"));
}

TEST_F(StorageAdminTest, SegmentTablespaceByTypeCode)
{
    sqlQuietly(QStringLiteral("DROP TABLE SA_SEG PURGE"));
    sql(QStringLiteral("CREATE TABLE SA_SEG (N NUMBER)"));
    sql(QStringLiteral("CREATE INDEX SA_SEG_IX ON SA_SEG (N)"));
    QString ts = QStringLiteral("x");
    // The code selects the kind of segment to look up: 0 finds the table and 1 its index.
    GetSegmentTablespace(QStringLiteral("SYSTEM"), QStringLiteral("SA_SEG"), 0, ts);
    EXPECT_EQ(ts, QStringLiteral("SYSTEM"));
    GetSegmentTablespace(QStringLiteral("SYSTEM"), QStringLiteral("SA_SEG_IX"), 1, ts);
    EXPECT_EQ(ts,
              scalar(QStringLiteral("SELECT TABLESPACE_NAME FROM ALL_INDEXES WHERE INDEX_NAME='SA_SEG_IX'")));
    // A name that does not exist is no error: the result is emptied and nothing is logged.
    GetSegmentTablespace(owner(), QStringLiteral("NO_SUCH_CLUSTER"), 14, ts);
    EXPECT_TRUE(ts.isEmpty());
    EXPECT_TRUE(EventLogLines.isEmpty());

    // another code leaves the statement incomplete: logged, then raised
    ts = QStringLiteral("x");
    // The result is emptied although the call raises, so the caller is not left with the old
    // tablespace name.
    EXPECT_THROW(GetSegmentTablespace(owner(), QStringLiteral("SA_SEG"), 5, ts), EDatabaseError);
    EXPECT_TRUE(ts.isEmpty());
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("表領域名取得(SELECT)"));
    sql(QStringLiteral("DROP TABLE SA_SEG PURGE"));
}

// The state the fragmentation statement gives an extent after the one before it.
static QString expectedSituation(const QStringList* previous, const QStringList& e)
{
    if (e[0].toInt() == 0) return QStringLiteral("先頭のエクステント");
    // Files are compared first because block numbers can only be set against each other within one
    // file.
    if ((*previous)[1] != e[1]) return QStringLiteral("データファイルが異なる");
    // An extent continues the one before it when it starts right behind it: after 8 blocks from
    // block 128 the next has to start at 136.
    if ((*previous)[2].toInt() + (*previous)[3].toInt() != e[2].toInt())
        return QStringLiteral("不連続のエクステント");
    return QStringLiteral("連続するエクステント");
}

TEST_F(StorageAdminTest, FragmentationAndUnusedSpaceOfInterleavedTables)
{
    const QString o = owner();
    for (const char* t : {"SA_FRAG", "SA_OTHER"})
        sqlQuietly(QStringLiteral("DROP TABLE %1.%2 PURGE").arg(o, QLatin1String(t)));
    sql(QStringLiteral("CREATE TABLE %1.SA_FRAG (N NUMBER, T VARCHAR2(3000))").arg(o));
    sql(QStringLiteral("CREATE TABLE %1.SA_OTHER (N NUMBER, T VARCHAR2(3000))").arg(o));
    // a long run of its own, then blocks taken in turns with another table
    sql(QStringLiteral(
            "INSERT INTO %1.SA_FRAG SELECT LEVEL, RPAD('a', 3000, 'a') FROM DUAL CONNECT BY LEVEL <= 60")
            .arg(o));
    // The two tables grow in turns, so blocks of SA_OTHER come to lie between those of SA_FRAG and
    // break its run.
    for (int i = 0; i < 12; ++i) {
        sql(QStringLiteral(
                "INSERT INTO %1.SA_OTHER SELECT LEVEL, RPAD('b', 3000, 'b') FROM DUAL CONNECT BY LEVEL <= 6")
                .arg(o));
        sql(QStringLiteral(
                "INSERT INTO %1.SA_FRAG SELECT LEVEL, RPAD('c', 3000, 'c') FROM DUAL CONNECT BY LEVEL <= 6")
                .arg(o));
    }
    // and on past the end of the first data file of the tablespace
    auto files = [&] {
        return scalar(QStringLiteral(
                          "SELECT COUNT(DISTINCT FILE_ID) FROM SYS.DBA_EXTENTS WHERE OWNER = '%1' AND "
                          "SEGMENT_NAME = 'SA_FRAG'")
                          .arg(o))
            .toInt();
    };
    // Each round adds 1000 rows of 3000 characters and stops once a second file is in use. The
    // bound of 8 rounds keeps the loop from running on if that never happens; the assertion after
    // the commit then fails.
    for (int i = 0; i < 8 && files() < 2; ++i)
        sql(QStringLiteral("INSERT INTO %1.SA_FRAG SELECT LEVEL, RPAD('d', 3000, 'd') FROM DUAL CONNECT BY "
                           "LEVEL <= 1000")
                .arg(o));
    dm->DB->Commit();
    ASSERT_EQ(files(), 2);

    ASSERT_TRUE(GetExtentFragmentation(o, QStringLiteral("SA_FRAG")));
    // Read in extent order, so that position i means the same extent here and in FragmentList.
    const auto extents =
        rows(QStringLiteral("SELECT EXTENT_ID, FILE_ID, BLOCK_ID, BLOCKS, TABLESPACE_NAME FROM "
                            "SYS.DBA_EXTENTS WHERE OWNER = '%1' AND SEGMENT_NAME = 'SA_FRAG' "
                            "ORDER BY EXTENT_ID")
                 .arg(o));
    ASSERT_EQ(FragmentList.size(), extents.size());
    // The four states looked for below need at least four extents.
    ASSERT_GT(extents.size(), 3);
    QSet<QString> seen;
    qint64 blocks = 0;
    for (int i = 0; i < extents.size(); ++i) {
        const TFragmentInfo& f = FragmentList[i];
        EXPECT_EQ(f.ExtentId, extents[i][0].toInt());
        EXPECT_EQ(f.FileId, extents[i][1].toInt());
        EXPECT_EQ(f.BlockId, extents[i][2].toInt());
        EXPECT_EQ(f.Blocks, extents[i][3].toInt());
        EXPECT_EQ(f.TablespaceName, extents[i][4]);
        // The first extent has no predecessor and passes null, which is allowed only because its
        // number is 0.
        EXPECT_EQ(f.Situation, expectedSituation(i ? &extents[i - 1] : nullptr, extents[i])) << i;
        seen << f.Situation;
        blocks += f.Blocks;
    }
    // The comparison in the loop would also pass if the table had grown in one run. These checks
    // make sure that the inserts above really produced all four states.
    EXPECT_TRUE(seen.contains(QStringLiteral("先頭のエクステント")));
    EXPECT_TRUE(seen.contains(QStringLiteral("連続するエクステント")));
    EXPECT_TRUE(seen.contains(QStringLiteral("不連続のエクステント")));
    EXPECT_TRUE(seen.contains(QStringLiteral("データファイルが異なる")));

    // the segment, its extents and the package agree
    const auto segment =
        rows(QStringLiteral("SELECT BLOCKS, BYTES, EXTENTS, HEADER_FILE FROM SYS.DBA_SEGMENTS "
                            "WHERE OWNER = '%1' AND SEGMENT_NAME = 'SA_FRAG'")
                 .arg(o));
    ASSERT_EQ(segment.size(), 1);
    // The extents' blocks must add up to the size of the segment.
    EXPECT_EQ(segment[0][0].toLongLong(), blocks);
    EXPECT_EQ(segment[0][2].toInt(), extents.size());
    TUnusedSpaceInfo info;
    ASSERT_TRUE(GetUnusedSpace(o, QStringLiteral("SA_FRAG"), QStringLiteral("TABLE"), QString(), info));
    EXPECT_EQ(info.TotalBlocks, double(blocks));
    EXPECT_EQ(info.TotalBytes, segment[0][1].toDouble());
    // Nothing is unused, so the last used extent must be the last one of the table, and the last
    // used block equals that extent's full block count.
    EXPECT_EQ(info.UnusedBlocks, 0);
    EXPECT_EQ(info.UnusedBytes, 0);
    EXPECT_EQ(info.LastUsedExtentFileId, extents.last()[1].toDouble());
    EXPECT_EQ(info.LastUsedExtentBlockId, extents.last()[2].toDouble());
    EXPECT_EQ(info.LastUsedBlock, extents.last()[3].toDouble());

    // an unknown segment: logged, the record unchanged
    TUnusedSpaceInfo kept;
    // A marker value: a failed call has to leave it alone, unlike the datafile definition, which
    // is cleared.
    kept.TotalBlocks = 42;
    EXPECT_FALSE(GetUnusedSpace(QStringLiteral("SYSTEM"), QStringLiteral("NO_SUCH_T"),
                                QStringLiteral("TABLE"), QString(), kept));
    EXPECT_EQ(kept.TotalBlocks, 42);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ﾊｲｳｫｰﾀｰﾏｰｸ情報取得"));
    for (const char* t : {"SA_FRAG", "SA_OTHER"})
        sql(QStringLiteral("DROP TABLE %1.%2 PURGE").arg(o, QLatin1String(t)));
}
