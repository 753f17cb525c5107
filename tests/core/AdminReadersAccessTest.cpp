// The administration readers logged on without DBA rights: the server refuses the DBA
// and V$ views; each reader logs its tag with that error and gives false or empty outs.
#include "SessionFixture.h"

#include "core/InstanceReaders.h"
#include "core/RedoLogs.h"
#include "core/StorageAdmin.h"

#include <functional>

using namespace zelvar::test;

class AdminReadersAccess : public SessionFixture {};

TEST_F(AdminReadersAccess, EveryReaderLogsItsTagAndGivesNothing)
{
    QString text = QStringLiteral("kept"), extension = QStringLiteral("kept"),
            folder = QStringLiteral("kept");
    QStringList names{QStringLiteral("old")};
    TDataFileDefInfo def;
    TUnusedSpaceInfo space;
    space.TotalBlocks = 5;
    QList<TSQLHistory> cursors;
    const struct {
        const char* tag;
        std::function<bool()> read;
    } cases[] = {
        {"表領域取得(SELECT)", [] { return GetTablespaceUsage(); }},
        {"ｾｸﾞﾒﾝﾄ情報取得", [] { return GetRollbackSegmentUsage(); }},
        {"ﾃﾞｰﾀﾌｧｲﾙ取得(SELECT)", [] { return GetDatafileUsage(); }},
        {"表領域一覧取得(SELECT)", [&] { return GetTablespaceNames(names, true); }},
        {"ﾃﾞｰﾀﾌｧｲﾙ初期ﾊﾟｽ名取得(SELECT)",
         [&] {
             GetDefaultDatafileLocation(extension, folder);
             return extension != QLatin1String("kept") || folder != QLatin1String("kept");
         }},
        {"ﾃﾞｰﾀﾌｧｲﾙ定義情報取得(SELECT)", [&] { return GetDatafileDefinition(QStringLiteral("x"), def); }},
        {"ｴｸｽﾃﾝﾄの断片化状況取得(SELECT)",
         [] { return GetExtentFragmentation(QStringLiteral("A"), QStringLiteral("B")); }},
        {"REDOﾛｸﾞ･ﾌｧｲﾙ取得(SELECT)", [] { return GetRedoLogGroups(); }},
        {"REDOﾛｸﾞ･ﾌｧｲﾙ取得(SELECT)", [] { return GetRedoLogMembers(1); }},
        {"ﾛｸﾞ･ｽｲｯﾁ発生件数(日別)取得(SELECT)", [] { return GetLogSwitchesByDay(7); }},
        {"ﾛｸﾞ･ｽｲｯﾁ発生件数(時間別)取得(SELECT)",
         [] { return GetLogSwitchesByHour(1, QStringLiteral("2026/01/01")); }},
        {"ﾛｸﾞ･ｽｲｯﾁ最小間隔(時間別)取得(SELECT)",
         [] { return GetLogSwitchIntervals(1, QStringLiteral("2026/01/01")); }},
        {"SQL実行履歴取得(SELECT)", [&] { return GetSessionSqlHistory(1, cursors); }},
        {"SQLﾃｷｽﾄ取得(SELECT)",
         [&] { return GetSqlTextByHash(QStringLiteral("1"), QStringLiteral("00"), text); }},
        {"SQLﾃｷｽﾄ取得(SELECT)", [&] { return GetSqlTextById(QStringLiteral("x"), text); }},
        {"ｼｽﾃﾑ統計情報取得(SELECT)", [] { return GetSystemStatistics(true); }},
        {"ﾊﾞｰｼﾞｮﾝ情報取得(SELECT)", [&] { return GetVersionBanners(names); }},
        {"初期化ﾊﾟﾗﾒｰﾀ(sga_target)のﾌﾞﾛｯｸ･ｻｲｽﾞ取得(SELECT)",
         [&] {
             GetParameterValue(QStringLiteral("sga_target"), text);
             return !text.isEmpty();
         }},
        {"SID取得(SELECT)",
         [&] {
             GetInstanceName(text);
             return !text.isEmpty();
         }},
        {"SPID取得(SELECT)",
         [&] {
             GetTraceFileName(1, 1, text);
             return !text.isEmpty();
         }},
        {"ﾄﾚｰｽ･ﾌｧｲﾙ格納ﾌｫﾙﾀﾞ取得(SELECT)", [&] { return GetUserDumpDest(folder); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EventLogLines.clear();
        EXPECT_FALSE(c.read());
        ASSERT_FALSE(EventLogLines.isEmpty());
        EXPECT_EQ(newestEvent().value(2), QString::fromUtf8(c.tag));
        EXPECT_TRUE(newestEvent().last().contains(QStringLiteral("ORA-01031")))
            << newestEvent().last().toStdString();
    }
    // the outs stay as they were
    EXPECT_EQ(extension, QStringLiteral("kept"));
    EXPECT_EQ(folder, QStringLiteral("kept"));
    EXPECT_EQ(names, QStringList{QStringLiteral("old")});
    EXPECT_EQ(space.TotalBlocks, 5);
}

TEST_F(AdminReadersAccess, TablespaceUsageStillSortsWhatItHas)
{
    ClearTablespaceUsageList();
    for (const char* name : {"users", "UNDO", "表領域", "SYSTEM"})
        TablespaceUsageList.append({QString::fromUtf8(name), {}, {}, 0, 0, 0, {}});
    EXPECT_FALSE(GetTablespaceUsage());
    QStringList order;
    for (const TAllTableSpaceList& t : TablespaceUsageList)
        order << t.TablespaceName;
    // by byte value: upper case, then lower case, then double-byte
    EXPECT_EQ(order, (QStringList{QStringLiteral("SYSTEM"), QStringLiteral("UNDO"), QStringLiteral("users"),
                                  QStringLiteral("表領域")}));
    ClearTablespaceUsageList();
}
