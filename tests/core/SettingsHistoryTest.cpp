/*
 * Checks the filter histories and the recent-file lists, each kept in its own section as Count and
 * ItemN keys. Tests set a global list, save it, and either compare the exact file text or load it
 * back. Filter lists end in a "(Clear)" entry that exists only in memory, while file lists have
 * none and replace their whole section on saving.
 */
#include "SettingsFixture.h"

#include "core/SettingsHistory.h"

namespace {

using SettingsHistoryTest = zelvar::test::SettingsFixture;

} // namespace

TEST_F(SettingsHistoryTest, FilterListsKeepClearLastAndOutOfTheFile)
{
    FilterHistory = QStringList{"EMP%", "DEPT", "売上%", "(Clear)"};
    SaveFilterItems();
    // Four entries in memory become Count=3, because "(Clear)" is left out of the file and added
    // again on loading.
    EXPECT_EQ(configText(),
              QStringLiteral("[FilterItems]\r\nCount=3\r\nItem0=EMP%\r\nItem1=DEPT\r\nItem2=売上%\r\n"));
    FilterHistory.clear();
    LoadFilterItems();
    EXPECT_EQ(FilterHistory, QStringList({"EMP%", "DEPT", "売上%", "(Clear)"}));

    // Stale keys above Count stay in the file and are never read.
    FilterHistory = QStringList{"ONE", "(Clear)"};
    SaveFilterItems();
    EXPECT_TRUE(configText().contains(QStringLiteral("Item2=売上%")));
    FilterHistory.clear();
    LoadFilterItems();
    EXPECT_EQ(FilterHistory, QStringList({"ONE", "(Clear)"}));
}

TEST_F(SettingsHistoryTest, FilterListWithoutClearLosesNoEntry)
{
    // There is no "(Clear)" at the end here. A saver that simply dropped the last entry would lose
    // "B".
    SessionFilterHistory = QStringList{"A", "B"};
    SaveSessionFilterItems();
    SessionFilterHistory.clear();
    LoadSessionFilterItems();
    EXPECT_EQ(SessionFilterHistory, QStringList({"A", "B", "(Clear)"}));
}

TEST_F(SettingsHistoryTest, LoadersAppendOrReplaceAsTheirWindowsNeed)
{
    writeConfig({"[TeloFilterItems]", "Count=1", "Item0=X", "[ParameterFilterItems]", "Count=1", "Item0=P"});
    // This loader adds to what the list already holds, so "kept" stays in front.
    TeloFilterHistory = QStringList{"kept"};
    LoadTeloFilterItems();
    EXPECT_EQ(TeloFilterHistory, QStringList({"kept", "X", "(Clear)"}));
    LoadParameterFilterItems();
    // The second call shows that this loader replaces its list; appending would give "P" twice.
    LoadParameterFilterItems();
    EXPECT_EQ(ParameterFilterHistory, QStringList({"P", "(Clear)"}));
    GuidFilterHistory.clear();
    LoadGuidFilterItems();
    // The file has no section for this list, which still ends up with its "(Clear)" entry.
    EXPECT_EQ(GuidFilterHistory, QStringList({"(Clear)"}));
}

TEST_F(SettingsHistoryTest, RecentFilesAreWrittenWhole)
{
    writeConfig({"[SQLHistory]", "Count=3", "Item0=/a.sql", "Item1=/b.sql", "Item2=/c.sql", "Other=x"});
    LoadSqlFileHistory();
    EXPECT_EQ(SqlFileHistory, QStringList({"/a.sql", "/b.sql", "/c.sql"}));
    SqlFileHistory.removeFirst();
    SaveSqlFileHistory();
    // The section is rewritten from scratch: Item2 and the foreign key Other are both gone, unlike
    // the filter lists, where old items remain.
    EXPECT_EQ(configText(), QStringLiteral("[SQLHistory]\r\nCount=2\r\nItem0=/b.sql\r\nItem1=/c.sql\r\n"));
    SqlFileHistory.clear();
    SaveSqlFileHistory();
    EXPECT_EQ(configText(), QStringLiteral("[SQLHistory]\r\nCount=0\r\n"));

    BuilderFileHistory = QStringList{"/q.zqb"};
    SaveBuilderFileHistory();
    BuilderFileHistory = QStringList{"junk"};
    LoadBuilderFileHistory();
    EXPECT_EQ(BuilderFileHistory, QStringList({"/q.zqb"}));
}

TEST_F(SettingsHistoryTest, DamagedCountsAreBounded)
{
    for (const char* count : {"2147483647", "-5", "many"}) {
        writeConfig({"[SQLHistory]", QStringLiteral("Count=%1").arg(QLatin1String(count)), "Item0=/a.sql"});
        LoadSqlFileHistory();
        // The section has two keys, Count and Item0, so however large Count is, no more than two
        // entries may be read.
        EXPECT_LE(SqlFileHistory.size(), 2) << count;
    }
    writeConfig({"[FilterItems]", "Count=3", "Item0=A"}); // missing items read as empty texts
    FilterHistory.clear();
    LoadFilterItems();
    // Count=3 is cut to 2, the number of keys in the section. Item0 gives "A" and the absent Item1
    // an empty text.
    EXPECT_EQ(FilterHistory, QStringList({"A", "", "(Clear)"}));
}
