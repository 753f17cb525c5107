// The SQL tool console inside the main window: closing the main window during a run.
#include "MainFormFixture.h"

#include "LayoutCheck.h"

#include "core/SettingsTools.h"
#include "shell/SqlPlus.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>

using namespace zelvar::test;

namespace {

using SqlPlusMainWindowTest = MainFormFixture;

// Closing the main window while the console's tool runs ends the tool first; the
// console and then the main window close once the run has returned.
TEST_F(SqlPlusMainWindowTest, MainWindowClosingDuringAToolRunEndsTheToolFirst)
{
    const QString savedPath = OptSqlPlusPath;
    OptSqlPlusPath = QStringLiteral(ZELVAR_STANDIN_SQLPLUS);
    qputenv("ZELVAR_STANDIN_SLEEP", "20000");
    QPointer<TfrmSQLPlus> console = new TfrmSQLPlus(&form());
    bool closedDuringRun = true;
    bool ended = false;
    zelvar::shell::applicationEnd() = [&] { ended = true; };
    QTimer::singleShot(300, &form(), [&] { closedDuringRun = form().close(); });
    QElapsedTimer timer;
    timer.start();
    QFile script(tmp.file(QStringLiteral("run.sql")));
    script.open(QIODevice::WriteOnly);
    script.close();
    console->RunSqlToolScript(script.fileName());
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(closedDuringRun) << "the main window waits for the tool";
    for (int i = 0; i < 50 && !ended; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_TRUE(console.isNull());
    EXPECT_TRUE(ended) << "the main window closed after the run";
    zelvar::shell::applicationEnd() = [] {};
    qunsetenv("ZELVAR_STANDIN_SLEEP");
    OptSqlPlusPath = savedPath;
}

} // namespace

namespace {

// The console opens inside the main window's client area, whatever its size, with an
// icon of its own.
TEST_F(SqlPlusMainWindowTest, ConsoleOpensInsideTheClientAreaWithItsOwnIcon)
{
    form().resize(700, 500);
    form().show();
    QCoreApplication::processEvents();
    QPointer<TfrmSQLPlus> console = new TfrmSQLPlus(&form());
    QCoreApplication::processEvents();
    const QRect area = form().ClientArea->viewport()->rect();
    EXPECT_TRUE(area.contains(console->geometry()))
        << console->geometry().x() << "," << console->geometry().y() << " " << console->width() << "x"
        << console->height() << " in " << area.width() << "x" << area.height();
    EXPECT_FALSE(form().ClientArea->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form().ClientArea->verticalScrollBar()->isVisible());
    EXPECT_FALSE(console->windowIcon().isNull());
    EXPECT_NE(console->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    saveScreenshot(&form(), QStringLiteral("main-sqlplus-console"));
    delete console.data();
}

} // namespace
