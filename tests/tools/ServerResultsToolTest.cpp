// What the tools make of the server's results: exp writes the scale a NUMBER column has, a
// negative one too, and imp makes it again; sqlplus lays out USER and literals as wide as
// they are described.
#include "ClientToolRun.h"
#include "ToolRun.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zelvar::test;

TEST(ServerResults, NegativeAndStarScalesComeBackThroughExpAndImp)
{
    REQUIRE_SERVER();
    QTemporaryDir dir;
    auto db = openSession(QStringLiteral("EI_SCALE"));
    freshUser(db.get(), QStringLiteral("ZSCALE"));
    exec(db.get(), QStringLiteral("CREATE TABLE ZSCALE.T (A NUMBER(10,-3), B NUMBER(*,-2), C NUMBER(*,2))"));
    exec(db.get(), QStringLiteral("INSERT INTO ZSCALE.T VALUES (1234567, 1250, 1.235)"));
    db->Commit();
    const QString columns = QStringLiteral(
        "SELECT COLUMN_NAME, DATA_PRECISION, DATA_SCALE FROM ALL_TAB_COLUMNS WHERE OWNER = 'ZSCALE' AND "
        "TABLE_NAME = 'T' ORDER BY COLUMN_NAME");
    const QStringList before = fetchTexts(db.get(), columns);
    EXPECT_EQ(before, (QStringList{QStringLiteral("A|10|-3"), QStringLiteral("B|<null>|-2"),
                                   QStringLiteral("C|<null>|2")}));
    const QString dump = dir.filePath(QStringLiteral("scale.dmp"));
    ToolResult r =
        runTool(QStringLiteral("exp"), {QStringLiteral("zscale/pw"), QStringLiteral("FILE=") + dump});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    exec(db.get(), QStringLiteral("DROP TABLE ZSCALE.T PURGE"));
    r = runTool(QStringLiteral("imp"), {QStringLiteral("zscale/pw"), QStringLiteral("FILE=") + dump});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(fetchTexts(db.get(), columns), before);
    EXPECT_EQ(firstRow(db.get(), QStringLiteral("SELECT A || '/' || B || '/' || C FROM ZSCALE.T")),
              QStringLiteral("1235000/1300/1.24"));
    // the scale holds for rows imported into the table made again
    exec(db.get(), QStringLiteral("INSERT INTO ZSCALE.T VALUES (1499, 49, 0.005)"));
    EXPECT_EQ(
        firstRow(db.get(), QStringLiteral("SELECT A || '/' || B || '/' || C FROM ZSCALE.T WHERE A < 5000")),
        QStringLiteral("1000/0/.01"));
    db->Rollback();
}

TEST(ServerResults, SqlplusLaysOutUserAndLiteralsAtTheirWidths)
{
    const auto run =
        runClientTool(QStringLiteral("sqlplus"), {QStringLiteral("-S"), QStringLiteral("zelvar/zelvar")},
                      QByteArray("SET FEEDBACK OFF\nSELECT USER, 'ab' AS L FROM DUAL;\nEXIT\n"));
    EXPECT_EQ(run.exitCode, 0);
    // USER is VARCHAR2(30), the literal CHAR(2): underlines of 30 and 2
    EXPECT_TRUE(run.output.contains(QStringLiteral("\n") + QString(30, u'-') + QStringLiteral(" --\n")))
        << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("ZELVAR                         ab")))
        << run.output.toStdString();
}
