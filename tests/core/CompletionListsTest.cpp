// The completion readers: an owner's objects under CompObjectStr (recycle-bin names in
// the items, not in the name list) and an object's columns under CompColumnSort.
#include "ReadersFixture.h"

#include "core/CompletionLists.h"
#include "core/DataModule.h"
#include "core/ObjectTypes.h"
#include "core/RecordLists.h"
#include "core/SettingsEditor.h"

using namespace zelvar::test;

class CompletionListsServer : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        savedObjects_ = OptCompObjectStr;
        savedSort_ = OptCompColumnSort;
        ClearTableViewSynonymList();
    }
    void TearDown() override
    {
        OptCompObjectStr = savedObjects_;
        OptCompColumnSort = savedSort_;
        ClearTableViewSynonymList();
        ReadersFixture::TearDown();
    }

private:
    QString savedObjects_;
    int savedSort_ = 0;
};

TEST_F(CompletionListsServer, ObjectsFollowCompObjectStr)
{
    ASSERT_TRUE(Server10OrLater);
    remake({QStringLiteral("T_BINNED")},
           {QStringLiteral("CREATE TABLE T_BINNED (A NUMBER)"), QStringLiteral("DROP TABLE T_BINNED")});
    tryExec(QStringLiteral("DROP SYNONYM SYN_COMP"));
    sql(QStringLiteral("CREATE SYNONYM SYN_COMP FOR EMP"));

    OptCompObjectStr = QStringLiteral("10000000000000");
    QList<TComplementItem> items;
    GetCompletionObjects(owner(), items);
    QStringList itemNames, kinds, listNames;
    for (const TComplementItem& i : items) {
        itemNames << i.Name;
        kinds << i.Kind;
        EXPECT_EQ(i.Owner, owner());
        EXPECT_TRUE(i.TableName.isEmpty());
        EXPECT_EQ(i.ColumnId, -1);
    }
    for (const TTableViewSynonym& s : TableViewSynonymList)
        listNames << s.Name;
    kinds.removeDuplicates();
    EXPECT_EQ(kinds, QStringList{QStringLiteral("TABLE")});
    EXPECT_TRUE(itemNames.contains(QStringLiteral("EMP")));
    EXPECT_FALSE(itemNames.contains(QStringLiteral("V_ORDER_TOTALS")));
    EXPECT_TRUE(listNames.contains(QStringLiteral("V_ORDER_TOTALS")));
    EXPECT_TRUE(listNames.contains(QStringLiteral("SYN_COMP")));
    const auto binned = [](const QStringList& names) {
        return std::any_of(names.begin(), names.end(), [](const QString& n) { return IsRecycleBinName(n); });
    };
    EXPECT_TRUE(binned(itemNames));
    EXPECT_FALSE(binned(listNames));
    QStringList sorted = itemNames;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(itemNames, sorted);
    for (const TTableViewSynonym& s : TableViewSynonymList)
        if (s.Name == QLatin1String("SYN_COMP")) EXPECT_EQ(s.TypeCode, otSynonym);

    // appended, not replaced
    OptCompObjectStr = QStringLiteral("011");
    const qsizetype before = items.size();
    GetCompletionObjects(owner(), items);
    EXPECT_GT(items.size(), before);
    EXPECT_EQ(items.last().Kind == QLatin1String("VIEW") || items.last().Kind == QLatin1String("SYNONYM"),
              true);
    EXPECT_TRUE(EventLogLines.isEmpty());

    // a server error is logged and the items so far stay; other errors reach the caller
    const qsizetype read = items.size();
    killOwnSession();
    GetCompletionObjects(owner(), items);
    EXPECT_EQ(items.size(), read);
    EXPECT_EQ(eventTags(), QStringList{QStringLiteral("ﾃｰﾌﾞﾙ･ﾋﾞｭｰ･ｼﾉﾆﾑ一覧取得(SELECT)")});
    EXPECT_TRUE(newestEvent().value(4).contains(QLatin1String("ORA-00028")));
    dm->DB->Close();
    EXPECT_THROW(GetCompletionObjects(owner(), items), EDatabaseError);
}

TEST_F(CompletionListsServer, ColumnsFollowCompColumnSort)
{
    remake({QStringLiteral("T_COMP")},
           {QStringLiteral("CREATE TABLE T_COMP (ZED NUMBER(10,2), ALPHA NUMBER, MID VARCHAR2(30), D DATE, "
                           "N NUMBER(5))")});
    QList<TComplementItem> items;
    OptCompColumnSort = 1;
    ASSERT_TRUE(GetCompletionColumns(owner(), QStringLiteral("T_COMP"), items));
    QStringList order, kinds;
    for (const TComplementItem& i : items) {
        order << i.Name;
        kinds << i.Kind;
        EXPECT_EQ(i.TableName, QStringLiteral("T_COMP"));
        EXPECT_EQ(i.Owner, owner());
    }
    EXPECT_EQ(order, (QStringList{"ZED", "ALPHA", "MID", "D", "N"}));
    EXPECT_EQ(kinds, (QStringList{"NUMBER(10,2)", "NUMBER", "VARCHAR2(30)", "DATE", "NUMBER(5)"}));
    EXPECT_EQ(items[1].ColumnId, 2);

    OptCompColumnSort = 0;
    items.clear();
    ASSERT_TRUE(GetCompletionColumns(owner(), QStringLiteral("T_COMP"), items));
    order.clear();
    for (const TComplementItem& i : items)
        order << i.Name;
    EXPECT_EQ(order, (QStringList{"ALPHA", "D", "MID", "N", "ZED"}));
    EXPECT_TRUE(EventLogLines.isEmpty());

    dm->DB->Close();
    EXPECT_FALSE(GetCompletionColumns(owner(), QStringLiteral("T_COMP"), items));
    EXPECT_EQ(items.size(), 5);
    EXPECT_EQ(eventTags(), QStringList{QStringLiteral("ﾃｰﾌﾞﾙ･ﾋﾞｭｰのｶﾗﾑ一覧取得(SELECT)")});
}

TEST_F(CompletionListsServer, RowIdOfTheCurrentRow)
{
    auto q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT ROWID, EMPNO FROM EMP ORDER BY EMPNO"));
    q->Open();
    QString rowId;
    GetRowIdText(*q, rowId);
    EXPECT_FALSE(rowId.isEmpty());
    q->Close();
    q->SQL.SetText(QStringLiteral("SELECT EMPNO FROM EMP"));
    q->Open();
    GetRowIdText(*q, rowId);
    EXPECT_TRUE(rowId.isEmpty());
}
