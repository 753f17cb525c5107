// The break dialog cancels a running statement.
#include "PackFixture.h"

#include "oci/OCIBreakDialog.h"

#include <QApplication>
#include <QPointer>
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

// Opens the query through the break dialog shown after 100 ms (over the parent when
// given): the server's error code, 0 when the query ran.
int openBroken(TOCIDatabase* db, TOCIQuery* q, QWidget* parent = nullptr)
{
    zelvar::oci::BreakDialogOptions options;
    options.delayMs = 100;
    options.parent = parent;
    try {
        runWithBreakDialog(
            db, [&] { q->Open(); }, options);
    } catch (const EOCINativeError& e) {
        return e.ErrorCode();
    }
    return 0;
}
} // namespace

TEST(OCIBreakDialog, ItsButtonCancelsTheStatementWith1013)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("BRKDLG"));
    makeNumberTable(db.get(), QStringLiteral("BRKDLG_T"), 11);
    // The count runs until broken. The button is clicked once the server shows the session
    // running it: a break before that would cancel nothing.
    auto q = queryOn(db.get(), QStringLiteral("SELECT COUNT(*) FROM BRKDLG_T A, BRKDLG_T B, BRKDLG_T C"));
    q->DisableControls();
    SessionWatch watch(db.get());
    bool clicked = false;
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (QWidget* dialog = visibleBreakDialog(); dialog && !clicked && watch.running()) {
            dialog->findChild<QPushButton*>(QStringLiteral("btnBreak"))->click();
            clicked = true;
        }
    });
    clicker.start();
    const int code = openBroken(db.get(), q.get());
    clicker.stop();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(code, 1013);
    EXPECT_EQ(visibleBreakDialog(), nullptr);

    // A quick statement ends before the dialog would show, and its result is there.
    auto quick = queryOn(db.get(), QStringLiteral("SELECT COUNT(*) FROM BRKDLG_T"));
    EXPECT_EQ(openBroken(db.get(), quick.get()), 0);
    EXPECT_EQ(quick->Fields(0)->AsInteger(), 2048);
    // Errors of the work reach the caller.
    auto bad = queryOn(db.get(), QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    EXPECT_NE(openBroken(db.get(), bad.get()), 0);
}

// The window the dialog belongs to closes (and is deleted) while the call goes on: the
// dialog goes with it, and the call still ends as broken with nothing deleted twice.
TEST(OCIBreakDialog, ItsWindowClosingUnderItLeavesTheCallToEnd)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("BRKPAR"));
    makeNumberTable(db.get(), QStringLiteral("BRKPAR_T"), 11);
    auto q = queryOn(db.get(), QStringLiteral("SELECT COUNT(*) FROM BRKPAR_T A, BRKPAR_T B, BRKPAR_T C"));
    q->DisableControls();
    SessionWatch watch(db.get());
    QPointer<QWidget> owner = new QWidget;
    owner->setAttribute(Qt::WA_DeleteOnClose);
    owner->resize(300, 200);
    owner->show();
    bool closed = false;
    QTimer clicker;
    clicker.setInterval(20);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!closed && visibleBreakDialog() && watch.running()) {
            owner->close();
            closed = true;
        } else if (closed && !owner) {
            db->Break();
        }
    });
    clicker.start();
    const int code = openBroken(db.get(), q.get(), owner);
    clicker.stop();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(owner.isNull());
    EXPECT_EQ(code, 1013);
    EXPECT_EQ(visibleBreakDialog(), nullptr);
}

// Statements let go of after a call on the worker are freed by the worker's next call or at
// logoff; queries close at once. Nothing the session does next waits on them.
TEST(OCIBreakDialog, StatementsLetGoOfAfterTheWorkerLeaveNothingBehind)
{
    REQUIRE_SERVER();
    auto db = openSession(QStringLiteral("BRKREL"));
    makeNumberTable(db.get(), QStringLiteral("BRKREL_T"), 6);
    makeNumberTable(db.get(), QStringLiteral("BRKREL_Q"), 12);
    zelvar::oci::BreakDialogOptions options;

    // More statements than the session keeps for its worker.
    std::vector<std::unique_ptr<TOCIQuery>> queries;
    for (int i = 0; i < 40; ++i) {
        queries.push_back(queryOn(db.get(), QStringLiteral("UPDATE BRKREL_T SET N = N WHERE N = %1").arg(i)));
        TOCIQuery* q = queries.back().get();
        runWithBreakDialog(
            db.get(), [q] { q->ExecSQL(); }, options);
    }
    // A query left half read on the worker.
    auto open = queryOn(db.get(), QStringLiteral("SELECT N FROM BRKREL_Q ORDER BY N"));
    runWithBreakDialog(
        db.get(), [&] { open->Open(); }, options);
    open->Next();
    for (auto& q : queries)
        q->SQL.SetText(QStringLiteral("SELECT 1 FROM DUAL"));
    open->SQL.SetText(QStringLiteral("SELECT 2 FROM DUAL"));

    // Work on this thread, and then on the worker, finds the tables free.
    exec(db.get(), QStringLiteral("DROP TABLE BRKREL_Q"));
    exec(db.get(), QStringLiteral("DELETE FROM BRKREL_T WHERE N > 10"));
    db->Commit();
    auto count = queryOn(db.get(), QStringLiteral("SELECT COUNT(*) FROM BRKREL_T"));
    runWithBreakDialog(
        db.get(), [&] { count->Open(); }, options);
    EXPECT_EQ(count->Fields(0)->AsInteger(), 10);
    // One more let go of on the table, which this thread then drops; the logoff frees it,
    // and the data sets outlive the session.
    queries.front()->SQL.SetText(QStringLiteral("DELETE FROM BRKREL_T WHERE N < 0"));
    runWithBreakDialog(
        db.get(), [&] { queries.front()->ExecSQL(); }, options);
    queries.front()->SQL.SetText(QStringLiteral("SELECT 3 FROM DUAL"));
    exec(db.get(), QStringLiteral("DROP TABLE BRKREL_T"));
    db->Close();
    EXPECT_FALSE(db->Connected());
    db.reset();
}
