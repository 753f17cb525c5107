// The data grid on queries of the embedded server: the demo schema's values, and a
// large result fetched only as far as the grid shows it.
#include "../oci/PackFixture.h"
#include "DBVGridFixture.h"

#include <QScrollBar>

using namespace zelvar::test;
using namespace DBVGrid;

TEST(DBVGridData, ShowsTheDemoSchemaWithNullsAndJapaneseText)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("GRIDDEMO"), appLogon());
    auto q =
        queryOn(db.get(), QStringLiteral("SELECT E.EMPNO, E.ENAME, E.COMM, D.DNAME, '社員' KIND "
                                         "FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO ORDER BY E.EMPNO"));
    GridFixture f(q.get(), QSize(640, 400));
    TVDBGrid& g = *f.grid;
    g.SetGridStyle(gtStriped);
    g.DefaultDrawing = false; // as the result windows draw
    q->Open();
    f.settle();
    ASSERT_EQ(g.Columns()->Count(), 5);
    EXPECT_EQ(g.cellText(2, 0), QStringLiteral("ENAME"));
    EXPECT_EQ(g.cellText(1, 1), QStringLiteral("7369"));
    EXPECT_EQ(g.cellText(2, 1), QStringLiteral("SMITH"));
    EXPECT_EQ(g.cellText(5, 1), QStringLiteral("社員"));
    const PaintRecord r = recordPaint(&g);
    // SMITH has no commission; ALLEN has 300.
    const auto smithComm = r.textsIn(g.CellRect(3, 1));
    ASSERT_EQ(smithComm.size(), 1u);
    EXPECT_EQ(smithComm[0].text, QStringLiteral("[NULL]"));
    EXPECT_EQ(smithComm[0].color, zelvar::core::toQColor(zelvar::core::clRed));
    const auto allenComm = r.textsIn(g.CellRect(3, 2));
    ASSERT_EQ(allenComm.size(), 1u);
    EXPECT_EQ(allenComm[0].text, QStringLiteral("300"));
    EXPECT_EQ(r.fillAt(g.CellRect(2, 2)), zelvar::core::toQColor(zelvar::core::clAqua));

    // A picture of the grid for a person to look at, when asked for.
    const QString shot = qEnvironmentVariable("ZELVAR_GRID_SHOT");
    if (!shot.isEmpty()) {
        g.SetMarkerText(QStringLiteral("ALES"));
        g.grab().save(shot);
        g.SetVertical(true);
        g.grab().save(QString(shot).replace(QStringLiteral(".png"), QStringLiteral("-vertical.png")));
    }
}

TEST(DBVGridData, FetchesRowsetsOnlyAsFarAsItShows)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("GRIDBIG"));
    execQuietly(db.get(), QStringLiteral("DROP TABLE GRID_BIG"));
    exec(db.get(), QStringLiteral("CREATE TABLE GRID_BIG (N NUMBER(9), S VARCHAR2(20))"));
    exec(db.get(), QStringLiteral("INSERT INTO GRID_BIG VALUES (1, 'row')"));
    for (int i = 0; i < 11; ++i)
        exec(db.get(), QStringLiteral(
                           "INSERT INTO GRID_BIG SELECT N + (SELECT MAX(N) FROM GRID_BIG), S FROM GRID_BIG"));
    db->Commit(); // 2048 rows
    auto q = queryOn(db.get(), QStringLiteral("SELECT N, S FROM GRID_BIG ORDER BY N"));
    q->FetchParams.RowsetSize = 50;
    GridFixture f(q.get(), QSize(400, 600));
    TVDBGrid& g = *f.grid;
    q->Open();
    f.settle();
    g.grab();
    const int page = g.VisibleRowCount();
    ASSERT_LE(page, 50);
    EXPECT_LE(q->RowsFetched(), 100); // at most two rowsets for the first screen
    EXPECT_EQ(g.cellText(1, page), QString::number(page));
    // Paging down fetches as it goes.
    auto* bar = g.findChild<QScrollBar*>(QStringLiteral("RecordScrollBar"));
    for (int i = 0; i < 10; ++i)
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(q->RecNo(), 1 + 10 * page);
    EXPECT_LE(q->RowsFetched(), 11 * page + 100);
    EXPECT_FALSE(q->AllFetched());
    EXPECT_EQ(g.cellText(1, g.Row()), QString::number(1 + 10 * page));
    EXPECT_EQ(g.RecordScrollInfo().Max, q->RecordCount() + page - 1);
    // The end of the bar goes to the last record.
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(q->RecNo(), 2048);
    EXPECT_EQ(g.cellText(1, g.Row()), QStringLiteral("2048"));
    EXPECT_EQ(g.Row(), page);
}
