// The break dialog cancels a running statement.
#include "PackFixture.h"

#include "oci/OCIBreakDialog.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace zelvar::test;
using zelvar::oci::runWithBreakDialog;

namespace {
QWidget* visibleBreakDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(zelvar::oci::kBreakDialogName) && w->isVisible()) return w;
    return nullptr;
}
} // namespace

TEST(OCIBreakDialog, ItsButtonCancelsTheStatementWith1013)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("BRKDLG"));
    makeNumberTable(db.get(), QStringLiteral("BRKDLG_T"), 11);
    auto q = queryOn(db.get(), QStringLiteral("SELECT COUNT(*) FROM BRKDLG_T A, BRKDLG_T B, BRKDLG_T C"));
    q->DisableControls();
    bool clicked = false;
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (QWidget* dialog = visibleBreakDialog(); dialog && !clicked) {
            dialog->findChild<QPushButton*>(QStringLiteral("btnBreak"))->click();
            clicked = true;
        }
    });
    clicker.start();
    zelvar::oci::BreakDialogOptions options;
    options.delayMs = 100;
    int code = 0;
    try {
        runWithBreakDialog(
            db.get(), [&] { q->Open(); }, options);
    } catch (const EOCINativeError& e) {
        code = e.ErrorCode();
    }
    clicker.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(code, 1013);
    EXPECT_EQ(visibleBreakDialog(), nullptr);

    // A quick statement ends before the dialog would show, and its result is there.
    auto quick = queryOn(db.get(), QStringLiteral("SELECT COUNT(*) FROM BRKDLG_T"));
    runWithBreakDialog(
        db.get(), [&] { quick->Open(); }, options);
    EXPECT_EQ(quick->Fields(0)->AsInteger(), 2048);
    // Errors of the work reach the caller.
    auto bad = queryOn(db.get(), QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_THROW(runWithBreakDialog(
                     db.get(), [&] { bad->Open(); }, options),
                 EOCINativeError);
}
