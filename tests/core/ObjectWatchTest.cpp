// The six object watch queries of the data module on fixtures of the application
// schema: never analysed, analysed empty, analysed with rows, no index, an invalid view,
// another schema with a table of the same name, and the resource limits.
#include "DbaFixture.h"

#include "core/ObjectWatch.h"

#include <cmath>

using namespace zelvar::test;

// SetUp builds the tables, indexes, view and second user, and the tests read them through the data
// module's own queries. A test calls open() for the rows as text, then picks out what it needs
// with find() or names(). Columns are addressed by number, so a changed select list in a query
// means changing the indexes here.
class ObjectWatchTest : public DbaFixture {
protected:
    void SetUp() override
    {
        DbaFixture::SetUp();
        // A return inside the base SetUp ends only that function. Without this check the
        // statements below would run after a skip or a failed start.
        if (IsSkipped() || HasFatalFailure()) return;
        const QString o = owner();
        // Clears what an interrupted run may have left, and so must put up with objects that do
        // not exist. PURGE keeps the dropped tables out of the recycle bin, where they would live
        // on under BIN$ names.
        for (const char* t : {"OW_NEVER", "OW_EMPTY", "OW_FULL", "OW_GONE", "OW_WIDE"})
            sqlQuietly(QStringLiteral("DROP TABLE %1.%2 PURGE").arg(o, QLatin1String(t)));
        sqlQuietly(QStringLiteral("DROP VIEW %1.OW_VIEW").arg(o));
        sqlQuietly(QStringLiteral("DROP USER OW_OTHER CASCADE"));
        // OW_NEVER must stay without statistics and without an index, because several tests use it
        // as the example of both. OW_EMPTY is analysed below while it still has no rows.
        sql(QStringLiteral("CREATE TABLE %1.OW_NEVER (N NUMBER)").arg(o));
        sql(QStringLiteral("CREATE TABLE %1.OW_EMPTY (N NUMBER)").arg(o));
        sql(QStringLiteral("CREATE TABLE %1.OW_FULL (N NUMBER, T VARCHAR2(100))").arg(o));
        sql(QStringLiteral("CREATE UNIQUE INDEX %1.OW_FULL_UX ON %1.OW_FULL (N)").arg(o));
        // Two columns in this index give the column query a second position to report, and T
        // before N shows that the order is by position, not by name.
        sql(QStringLiteral("CREATE INDEX %1.OW_FULL_IX ON %1.OW_FULL (T, N)").arg(o));
        // LEVEL runs from 1 to 300 without repeats, which the unique index on N requires.
        sql(QStringLiteral(
                "INSERT INTO %1.OW_FULL SELECT LEVEL, RPAD('x', 50, 'x') FROM DUAL CONNECT BY LEVEL <= 300")
                .arg(o));
        sql(QStringLiteral("ANALYZE TABLE %1.OW_EMPTY COMPUTE STATISTICS").arg(o));
        // rows longer than a block holds
        sql(QStringLiteral("CREATE TABLE %1.OW_WIDE (A VARCHAR2(4000), B VARCHAR2(4000))").arg(o));
        // Each row carries 8000 bytes of data, so its average length exceeds the usable space and
        // the rows per block round down to 0.
        sql(QStringLiteral("INSERT INTO %1.OW_WIDE VALUES (RPAD('a', 4000, 'a'), RPAD('b', 4000, 'b'))")
                .arg(o));
        sql(QStringLiteral("ANALYZE TABLE %1.OW_WIDE COMPUTE STATISTICS").arg(o));
        // Statistics are a snapshot, so the table is analysed after its rows are in. ANALYZE also
        // fills EMPTY_BLOCKS, which the space figures need and DBMS_STATS does not collect.
        sql(QStringLiteral("ANALYZE TABLE %1.OW_FULL COMPUTE STATISTICS").arg(o));
        // a view whose table is dropped
        sql(QStringLiteral("CREATE TABLE %1.OW_GONE (N NUMBER)").arg(o));
        // The view has to be created while its table exists, since CREATE VIEW without FORCE fails
        // otherwise. Dropping the table afterwards is what makes the view invalid.
        sql(QStringLiteral("CREATE VIEW %1.OW_VIEW AS SELECT N FROM %1.OW_GONE").arg(o));
        sql(QStringLiteral("DROP TABLE %1.OW_GONE PURGE").arg(o));
        // another schema with a table of the same name and an index on it
        sql(QStringLiteral("CREATE USER OW_OTHER IDENTIFIED BY other QUOTA UNLIMITED ON USERS"));
        // With the same table name in two schemas, a query that joined indexes by table name alone
        // would list OW_OTHER_IX under the owner's OW_FULL.
        sql(QStringLiteral("CREATE TABLE OW_OTHER.OW_FULL (N NUMBER)"));
        sql(QStringLiteral("CREATE INDEX OW_OTHER.OW_OTHER_IX ON OW_OTHER.OW_FULL (N)"));
        dm->DB->Commit();
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp was skipped or failed, when there may be no data module
        // or no connection.
        if (dm && dm->DB->Connected()) {
            for (const char* t : {"OW_NEVER", "OW_EMPTY", "OW_FULL", "OW_WIDE"})
                sqlQuietly(QStringLiteral("DROP TABLE %1.%2 PURGE").arg(owner(), QLatin1String(t)));
            sqlQuietly(QStringLiteral("DROP VIEW %1.OW_VIEW").arg(owner()));
            sqlQuietly(QStringLiteral("DROP USER OW_OTHER CASCADE"));
        }
        // The base class goes last because the drops above still need the connection.
        DbaFixture::TearDown();
    }
    // Opens a watch query with its parameters and returns its rows by the first
    // columns' text (the table name, or the object name).
    QList<QStringList> open(TOCIQuery* q, const QStringList& values)
    {
        q->SetDatabaseName(dm->DB->DatabaseName()); // as the watch window points them at DB
        // Values are bound by position, so they must come in the order of the query's parameters,
        // and one used twice is passed twice.
        for (int i = 0; i < values.size(); ++i)
            q->Params().Items(i)->SetAsString(values[i]);
        q->Open();
        QList<QStringList> out;
        for (; !q->Eof(); q->Next()) {
            QStringList row;
            for (int i = 0; i < q->FieldCount(); ++i)
                row << q->Fields(i)->AsString();
            out << row;
        }
        // Closing lets a test open the same query again with another owner, as the space test does
        // with AnaQuery1.
        q->Close();
        return out;
    }
    static QStringList names(const QList<QStringList>& rows, int column)
    {
        QStringList out;
        for (const QStringList& r : rows)
            out << r[column];
        return out;
    }
    // Returns the first match, or null if there is none. The pointer leads into the caller's list,
    // so that list must be kept in a variable and left unchanged while the pointer is in use.
    static const QStringList* find(const QList<QStringList>& rows, int column, const QString& value)
    {
        for (const QStringList& r : rows)
            if (r[column] == value) return &r;
        return nullptr;
    }
};

TEST_F(ObjectWatchTest, QueriesAreReadOnlyTaggedAndDeclareTheirInputs)
{
    TOCIQuery* queries[] = {dm->AnaQuery1, dm->AnaQuery2, dm->AnaQuery3,
                            dm->AnaQuery4, dm->AnaQuery5, dm->AnaQuery6};
    // The counts run parallel to the queries above: the fourth takes two parameters and the sixth
    // none.
    const int params[] = {1, 1, 1, 2, 1, 0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_TRUE(queries[i]->SQL.Text().startsWith(QStringLiteral("/* Zelvar */")));
        EXPECT_EQ(queries[i]->FetchParams.RowsetSize, 100);
        EXPECT_EQ(queries[i]->FetchParams.FetchExact, -1);
        EXPECT_TRUE(queries[i]->ReadOnly);
        // Stops the test on a wrong count, because the loop below would otherwise ask for
        // parameters that do not exist.
        ASSERT_EQ(queries[i]->Params().Count(), params[i]);
        for (int k = 0; k < params[i]; ++k)
            EXPECT_EQ(queries[i]->Params().Items(k)->ParamType, ptInput);
    }
}

TEST_F(ObjectWatchTest, SpaceUseMarksNeverAnalysedAndEmptyTables)
{
    // the owner pattern is upper-cased
    const auto rows1 = open(dm->AnaQuery1, {owner().toLower()});
    const QStringList* never = find(rows1, 1, QStringLiteral("OW_NEVER"));
    const QStringList* empty = find(rows1, 1, QStringLiteral("OW_EMPTY"));
    const QStringList* full = find(rows1, 1, QStringLiteral("OW_FULL"));
    // The pointers are dereferenced right below, so a missing row has to end the test here.
    ASSERT_TRUE(never && empty && full);
    // OWNER, TABLE_NAME, PARTITION_NAME, AVG_ROW_LEN, NUM_ROWS, ROWS_PER_BLOCK, KB, EMPTY_KB, USED_KB, EST_KB
    EXPECT_EQ((*never)[2], QStringLiteral(" "));
    // Figures are text, right-aligned to a fixed width, and the blanks are part of the comparison.
    // Three asterisks mean the table was never analysed.
    EXPECT_EQ((*never)[3], QStringLiteral(" ***"));
    EXPECT_EQ((*never)[4], QStringLiteral("      ***"));
    EXPECT_EQ((*never)[5], QStringLiteral("       ***"));
    EXPECT_EQ((*never)[9], QStringLiteral("     ***"));
    // An analysed table without rows has a real row count of 0, but no row length to divide by, so
    // the length and the figures derived from it show a question mark.
    EXPECT_EQ((*empty)[3], QStringLiteral("   ?"));
    EXPECT_EQ((*empty)[4], QStringLiteral("        0"));
    EXPECT_EQ((*empty)[5], QStringLiteral("         ?"));
    EXPECT_EQ((*empty)[9], QStringLiteral("       ?"));
    const QStringList* wide = find(rows1, 1, QStringLiteral("OW_WIDE"));
    ASSERT_TRUE(wide);
    // No whole row fits a block, so the figure is 0. The estimate would divide the row count by
    // that 0 and shows a question mark instead.
    EXPECT_EQ((*wide)[5], QStringLiteral("         0"));
    EXPECT_EQ((*wide)[9], QStringLiteral("       ?"));

    // the figures of the analysed table, from the block layout the test reads itself
    QMap<QString, double> size;
    // Maps a block structure's name to its size in bytes. A name that V$TYPE_SIZE lacks would
    // silently count as 0 in the formula below.
    for (const QStringList& r : rows(QStringLiteral("SELECT TYPE, TYPE_SIZE FROM V$TYPE_SIZE")))
        size[r[0]] = r[1].toDouble();
    const double block =
        scalar(QStringLiteral("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'db_block_size'")).toDouble();
    const auto stats =
        rows(QStringLiteral("SELECT INI_TRANS, PCT_FREE, AVG_ROW_LEN, NUM_ROWS, BLOCKS, EMPTY_BLOCKS "
                            "FROM DBA_TABLES WHERE OWNER = '%1' AND TABLE_NAME = 'OW_FULL'")
                 .arg(owner()));
    ASSERT_EQ(stats.size(), 1);
    const double ini = stats[0][0].toDouble(), pctFree = stats[0][1].toDouble(), avg = stats[0][2].toDouble(),
                 numRows = stats[0][3].toDouble(), blocks = stats[0][4].toDouble(),
                 emptyBlocks = stats[0][5].toDouble();
    ASSERT_GT(avg, 0);
    // Takes the block headers and the extra transaction entries off the block, keeps the share
    // PCT_FREE leaves, then takes off KDBT. For example, 8000 bytes after the headers, PCT_FREE 10
    // and a KDBT of 4 give 8000 × 0.9 − 4 = 7196 usable bytes.
    const double usable = std::ceil(
        (block - size["KCBH"] - size["UB4"] - size["KTBBH"] - (ini - 1) * size["KTBIT"] - size["KDBH"]) *
            (1 - pctFree / 100) -
        size["KDBT"]);
    // Only whole rows count: 7196 usable bytes at 60 bytes a row give 119 rows, not 119.93.
    const double perBlock = std::trunc(usable / avg);
    // Prints whole numbers without decimals or exponent, so they can be padded and compared with
    // the query's text.
    auto num = [](double v) { return QString::number(v, 'g', 15); };
    EXPECT_EQ((*full)[3], num(avg).rightJustified(4));
    EXPECT_EQ((*full)[4], num(numRows).rightJustified(9));
    EXPECT_EQ((*full)[5], num(perBlock).rightJustified(10));
    EXPECT_EQ((*full)[6].toDouble(),
              scalar(QStringLiteral(
                         "SELECT BYTES FROM DBA_SEGMENTS WHERE OWNER = '%1' AND SEGMENT_NAME = 'OW_FULL'")
                         .arg(owner()))
                      .toDouble() /
                  1024);
    EXPECT_EQ((*full)[7], num(emptyBlocks * block / 1024).rightJustified(8));
    EXPECT_EQ((*full)[8], num((blocks + 1) * block / 1024).rightJustified(8));
    // With 119 rows a block, 300 rows need 3 blocks; one more makes 4, which is 32 KB at a block
    // size of 8192.
    EXPECT_EQ((*full)[9], num((std::ceil(numRows / perBlock) + 1) * block / 1024).rightJustified(8));

    // ordered by owner, then KB
    for (int i = 1; i < rows1.size(); ++i)
        if (rows1[i][0] == rows1[i - 1][0]) EXPECT_LE(rows1[i - 1][6].toDouble(), rows1[i][6].toDouble());
    EXPECT_TRUE(open(dm->AnaQuery1, {QStringLiteral("SYSTEM")}).isEmpty()); // an excluded owner
}

TEST_F(ObjectWatchTest, AnalysisStateListsOnlyTheOwnersIndexes)
{
    const auto rows2 = open(dm->AnaQuery2, {owner()});
    QStringList fullIndexes;
    for (const QStringList& r : rows2) {
        EXPECT_EQ(r[0], owner());
        // OW_FULL comes back once per index, so its names are collected over several rows. A
        // circle marks an analysed table, a cross one that is not.
        if (r[2] == QLatin1String("OW_FULL")) {
            fullIndexes << r[4];
            EXPECT_EQ(r[1], owner());
            EXPECT_EQ(r[5], QStringLiteral("○"));
        }
        if (r[2] == QLatin1String("OW_NEVER")) {
            EXPECT_EQ(r[5], QStringLiteral("×"));
            EXPECT_TRUE(r[4].isEmpty()); // no index: outer-joined
            EXPECT_EQ(r[7], QStringLiteral("×"));
        }
        // These checks apply to every row returned, not just to the fixtures, so they also depend
        // on what else the owner's schema holds.
        EXPECT_EQ(r[3], QStringLiteral("NO"));
        EXPECT_EQ(r[6], QStringLiteral("×")); // no partitions
    }
    // The order of the indexes is not under test here, so sorting keeps it from deciding the
    // result.
    fullIndexes.sort();
    EXPECT_EQ(fullIndexes, (QStringList{QStringLiteral("OW_FULL_IX"), QStringLiteral("OW_FULL_UX")}));
    const QStringList tables = names(rows2, 2);
    EXPECT_TRUE(tables.contains(QStringLiteral("OW_EMPTY")));
}

TEST_F(ObjectWatchTest, TablesWithoutIndexAndIndexColumns)
{
    const auto rows3 = open(dm->AnaQuery3, {owner()});
    const QStringList tables = names(rows3, 1);
    EXPECT_TRUE(tables.contains(QStringLiteral("OW_NEVER")));
    EXPECT_TRUE(tables.contains(QStringLiteral("OW_EMPTY")));
    EXPECT_FALSE(tables.contains(QStringLiteral("OW_FULL")));
    const QStringList* never = find(rows3, 1, QStringLiteral("OW_NEVER"));
    ASSERT_TRUE(never);
    EXPECT_EQ((*never)[2], QStringLiteral("---"));
    // The table was created without a TABLESPACE clause, so this expects USERS to be the owner's
    // default tablespace.
    EXPECT_EQ((*never)[3], QStringLiteral("USERS"));
    EXPECT_EQ((*never)[4], QStringLiteral("---"));

    QList<QStringList> columns;
    // The first three columns, up to the table name, are cut off, so index 0 below is the index
    // name.
    for (const QStringList& r : open(dm->AnaQuery4, {owner(), owner()}))
        if (r[2] == QLatin1String("OW_FULL")) columns << r.mid(3);
    // INDEX_NAME, COLUMN_NAME, COLUMN_POSITION, INDEX_TYPE, UNIQUENESS in index and position order
    ASSERT_EQ(columns.size(), 3);
    EXPECT_EQ(columns[0], (QStringList{QStringLiteral("OW_FULL_IX"), QStringLiteral("T"), QStringLiteral("1"),
                                       QStringLiteral("NORMAL"), QStringLiteral("N")}));
    EXPECT_EQ(columns[1].mid(0, 3),
              (QStringList{QStringLiteral("OW_FULL_IX"), QStringLiteral("N"), QStringLiteral("2")}));
    EXPECT_EQ(columns[2][0], QStringLiteral("OW_FULL_UX"));
    EXPECT_EQ(columns[2][4], QStringLiteral("Y"));
}

TEST_F(ObjectWatchTest, InvalidObjectsAndResourceLimits)
{
    const auto rows5 = open(dm->AnaQuery5, {owner()});
    const QStringList* view = find(rows5, 1, QStringLiteral("OW_VIEW"));
    ASSERT_TRUE(view);
    EXPECT_EQ(*view, (QStringList{owner(), QStringLiteral("OW_VIEW"), QStringLiteral("VIEW"),
                                  QStringLiteral("INVALID")}));
    // Reads the same state straight from the dictionary, so the result does not rest on the watch
    // query alone.
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT STATUS FROM DBA_OBJECTS WHERE OWNER = '%1' AND OBJECT_NAME = 'OW_VIEW'")
                   .arg(owner())),
        QStringLiteral("INVALID"));

    const auto rows6 = open(dm->AnaQuery6, {});
    QStringList expected;
    // The expected list comes from the server itself, without names that start with an underscore
    // and without unlimited resources. The blank before UNLIMITED belongs to the stored value;
    // without it the comparison would miss those rows.
    for (const QStringList& r :
         rows(QStringLiteral("SELECT RESOURCE_NAME, LIMIT_VALUE FROM V$RESOURCE_LIMIT")))
        if (!r[0].startsWith(QLatin1Char('_')) && r[1] != QLatin1String(" UNLIMITED")) expected << r[0];
    expected.sort();
    // Two empty lists would compare equal and prove nothing.
    ASSERT_FALSE(expected.isEmpty());
    // The query's rows are not sorted here, so this checks their order by name as well as their
    // content.
    EXPECT_EQ(names(rows6, 0), expected);
    for (const QStringList& r : rows6)
        EXPECT_FALSE(r[3].isEmpty()) << r[0].toStdString();
}
