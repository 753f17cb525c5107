// A table's storage record on each server version and its two row counts.
#include "ReadersFixture.h"

#include "core/StorageReaders.h"

using namespace zelvar::test;

// Adds nothing to the fixture; the empty class gives these tests a suite name of their own for
// grouping and filtering.
class StorageReadersServer : public ReadersFixture {};

TEST_F(StorageReadersServer, StorageRecordPerVersion)
{
    for (const char* version : {"9", "10", "11"}) {
        // Each pass gets a session of its own, named STORE9, STORE10 or STORE11, and the same
        // expectations must hold for all three.
        reconnect(appLogon(), version, QStringLiteral("STORE%1").arg(QLatin1String(version)));
        // ANALYZE comes last so that the statistics see both rows; NumRows, Blocks and AvgRowLen
        // below depend on it.
        remake({QStringLiteral("T_STORE")},
               {QStringLiteral("CREATE TABLE T_STORE (A NUMBER, B VARCHAR2(20))"),
                QStringLiteral("INSERT INTO T_STORE VALUES (1, 'x')"),
                QStringLiteral("INSERT INTO T_STORE VALUES (2, 'yy')"),
                QStringLiteral("ANALYZE TABLE T_STORE COMPUTE STATISTICS")});
        // Clears the global record, so that values read in the previous pass cannot satisfy this
        // pass's expectations.
        TableStorage = TTableSpaceInfo{};
        TableStorage.NumFreelistBlocks = 77; // overwritten: 0 before 10g's columns are read
        ASSERT_TRUE(GetTableStorage(owner(), QStringLiteral("T_STORE"))) << version;
        const TTableSpaceInfo& t = TableStorage;
        EXPECT_EQ(t.TablespaceName, QStringLiteral("USERS"));
        EXPECT_EQ(t.NumRows, 2) << version;
        EXPECT_GT(t.Blocks, 0);
        EXPECT_GT(t.AvgRowLen, 0);
        EXPECT_EQ(t.PctFree, 10);
        EXPECT_EQ(t.IniTrans, 1);
        EXPECT_EQ(t.MaxTrans, 255);
        EXPECT_EQ(t.InitialExtent, 65536);
        EXPECT_EQ(t.Freelists, 1);
        EXPECT_EQ(t.NumFreelistBlocks, 0);
        EXPECT_EQ(t.Logging, QStringLiteral("YES"));
        EXPECT_EQ(t.Cache, QStringLiteral("N")); // ALL_TABLES pads it to "    N"
        EXPECT_EQ(t.BufferPool, QStringLiteral("DEFAULT"));
        EXPECT_TRUE(t.Duration.isEmpty());
        EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(u'\n').toStdString();
    }
    // the padding is Oracle's
    auto q = dm->CreateQuery();
    // Reads the column directly, without GetTableStorage. T_STORE still exists from the last pass.
    // The five characters here against the single "N" above show that the reader strips the
    // padding.
    q->SQL.SetText(QStringLiteral("SELECT CACHE FROM USER_TABLES WHERE TABLE_NAME = 'T_STORE'"));
    q->Open();
    EXPECT_EQ(q->Fields(0)->AsString(), QStringLiteral("    N"));
}

TEST_F(StorageReadersServer, AnalysedRowCountNeedsTheDbaViews)
{
    remake({QStringLiteral("T_COUNTED")}, {QStringLiteral("CREATE TABLE T_COUNTED (A NUMBER)"),
                                           QStringLiteral("INSERT INTO T_COUNTED VALUES (1)")});
    // A failed read gives -1 and exactly one log entry, which keeps it apart from a real count of
    // 0.
    EXPECT_EQ(GetTableRowCount(owner(), QStringLiteral("T_COUNTED")), -1); // no DBA
    EXPECT_EQ(eventTags(), QStringList{QStringLiteral("表行数の取得(SELECT)")});

    reconnect(dbaLogon());
    EXPECT_EQ(GetTableRowCount(owner(), QStringLiteral("T_COUNTED")), 0); // never analysed
    // The owner analyses the table in a second session while the DBA session stays current. No row
    // is added, yet the count goes from 0 to 1, so the figure comes from the statistics and not
    // from counting.
    openSession(QStringLiteral("<LOCAL>"), appLogon())
        ->ExecSQL(QStringLiteral("ANALYZE TABLE T_COUNTED COMPUTE STATISTICS"));
    EXPECT_EQ(GetTableRowCount(owner(), QStringLiteral("T_COUNTED")), 1);
    // A missing table gives 0, the same answer as a table never analysed.
    EXPECT_EQ(GetTableRowCount(owner(), QStringLiteral("NO_SUCH_TABLE")), 0);
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(StorageReadersServer, ExactCountOfTheTableAsStored)
{
    // These names are written as SQL needs them, quotes included; CountTableRows below gets them
    // as stored, so "a\"\"b" becomes a"b.
    remake({QStringLiteral("\"emp\""), QStringLiteral("\"a\"\"b\"")},
           {QStringLiteral("CREATE TABLE \"emp\" (X NUMBER)"),
            QStringLiteral("INSERT INTO \"emp\" VALUES (1)"),
            QStringLiteral("INSERT INTO \"emp\" VALUES (2)"),
            QStringLiteral("CREATE TABLE \"a\"\"b\" (X NUMBER)")});
    EXPECT_EQ(CountTableRows(owner(), QStringLiteral("emp")), 2);
    // EMP is another table, with 14 rows: folding the case of "emp" would return 14 above instead
    // of 2.
    EXPECT_EQ(CountTableRows(owner(), QStringLiteral("EMP")), 14);
    EXPECT_EQ(CountTableRows(owner(), QStringLiteral("a\"b")), 0);
    EXPECT_TRUE(EventLogLines.isEmpty());
    // Here a missing table is an error, -1 with a log entry, unlike the 0 of GetTableRowCount.
    EXPECT_EQ(CountTableRows(owner(), QStringLiteral("NO_SUCH_TABLE")), -1);
    EXPECT_EQ(eventTags(), QStringList{QStringLiteral("表行数取得(SELECT)")});
    // other tests read the schema's tables by name
    remake({QStringLiteral("\"emp\""), QStringLiteral("\"a\"\"b\"")}, {});
}

TEST_F(StorageReadersServer, LostConnectionKeepsWhatWasRead)
{
    // A marker that a failed read must leave in place.
    TableStorage.TablespaceName = QStringLiteral("KEPT");
    dm->DB->Close();
    EXPECT_FALSE(GetTableStorage(owner(), QStringLiteral("EMP")));
    EXPECT_EQ(TableStorage.TablespaceName, QStringLiteral("KEPT"));
    EXPECT_EQ(CountTableRows(owner(), QStringLiteral("EMP")), -1);
    // The count's tag is expected first although its call came second.
    EXPECT_EQ(eventTags(),
              (QStringList{QStringLiteral("表行数取得(SELECT)"), QStringLiteral("表領域取得(SELECT)")}));
}
