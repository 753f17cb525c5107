// Long statements in the SQL editor on the embedded server: the window's events go on
// while one runs, the break ends it with ORA-01013 (also between statements run together),
// and a stop request (the program closing) ends the run without questions.
#include "SQLEditorFixture.h"

#include "oci/OCIApi.h"
#include "oci/OCIBreakDialog.h"
#include "oci/PackFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

using namespace zelvar::test;

namespace {

const QString kLongQuery =
    QStringLiteral("SELECT COUNT(*) FROM ALL_OBJECTS a, ALL_OBJECTS b, ALL_OBJECTS c, ALL_OBJECTS d");

QPushButton* visibleBreakButton()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(zelvar::oci::kBreakDialogName) && w->isVisible())
            return w->findChild<QPushButton*>(QStringLiteral("btnBreak"));
    return nullptr;
}

bool messagesMention(const QStringList& rows, const QString& text)
{
    for (const QString& row : rows)
        if (row.contains(text)) return true;
    return false;
}

} // namespace

// During a statement of three seconds a timer of the window fires every 50 ms, and the
// editor's command states (which read the session) are updated from it all along.
TEST_F(SQLEditorFixture, TheEventsGoOnWhileALongStatementRuns)
{
    QElapsedTimer clock;
    qint64 last = -1;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(50);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) longestGap = std::max(longestGap, now - last);
        last = now;
        ++ticks;
        editor->UpdateCommandStates();
        dm->DB->InTransaction(); // read while the statement holds the session
    });
    clock.start();
    ticker.start();
    run(QStringLiteral("BEGIN DBMS_LOCK.SLEEP(3); END;"));
    ticker.stop();
    const qint64 total = clock.elapsed();
    EXPECT_GE(total, 3000);
    EXPECT_EQ(editor->ErrorCount, 0);
    // A blocked loop would show one gap of the whole statement; a loaded machine (the
    // sanitizer runs side by side) stretches single gaps well past the interval.
    EXPECT_GE(ticks, 20) << "in " << total << " ms";
    EXPECT_LT(longestGap, 1000);
    EXPECT_TRUE(editor->btnGO->isEnabled());
}

// A query that runs until broken, broken with the dialog's button once the server shows
// it running, ends with ORA-01013 soon after, and the next statement runs on the same
// session.
TEST_F(SQLEditorFixture, TheBreakButtonEndsALongQueryWith1013)
{
    SessionWatch watch(dm->DB);
    QElapsedTimer clock;
    qint64 clicked = -1;
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QPushButton* button = visibleBreakButton();
        if (!button || clicked >= 0 || !watch.running()) return;
        clicked = clock.elapsed();
        button->click();
    });
    clock.start();
    clicker.start();
    run(kLongQuery);
    clicker.stop();
    ASSERT_GE(clicked, 0) << "no break dialog";
    EXPECT_LT(clock.elapsed() - clicked, 5000);
    EXPECT_EQ(editor->ErrorCount, 1);
    EXPECT_TRUE(messagesMention(outputRows(), QStringLiteral("ORA-01013")))
        << outputRows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(visibleBreakButton(), nullptr);

    run(QStringLiteral("SELECT COUNT(*) FROM DUAL"));
    EXPECT_EQ(editor->ErrorCount, 0);
}

// A stop request (the main window closing) breaks the running statement; the script
// ends there without the continue question and without running the rest.
TEST_F(SQLEditorFixture, AStopRequestEndsTheScriptWithoutQuestions)
{
    EXPECT_FALSE(zelvar::oci::runInProgress());
    // The request comes once the query's break dialog is up and the server shows it running.
    SessionWatch watch(dm->DB);
    bool runningSeen = false;
    QTimer stopper;
    stopper.setInterval(10);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (!visibleBreakButton() || !watch.running()) return;
        stopper.stop();
        runningSeen = zelvar::oci::runInProgress();
        zelvar::oci::stopRunningCalls();
    });
    stopper.start();
    run(kLongQuery + QStringLiteral(";\nINSERT INTO ED_T VALUES (1);\n"));
    stopper.stop();
    zelvar::oci::clearStopRequest();
    EXPECT_TRUE(runningSeen);
    EXPECT_FALSE(zelvar::oci::runInProgress());
    EXPECT_EQ(editor->ErrorCount, 1);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
    EXPECT_EQ(count(), 0);
}

// Past the completion dialog the statements run on the worker one after another: the break
// button and a stop request still end the statement that runs, and the run stops there or
// goes on as the user answers, exactly as for a statement run on its own.
TEST_F(SQLEditorFixture, TheBreakReachesStatementsRunTogether)
{
    enum Action { BreakAndGoOn, BreakAndStop, Stop };
    for (const Action action : {BreakAndGoOn, BreakAndStop, Stop}) {
        SCOPED_TRACE(action);
        sql(QStringLiteral("DELETE FROM ED_T"));
        dm->DB->Commit();
        messages.shown.clear();
        messages.setAnswer(action == BreakAndGoOn ? zelvar::platform::IDYES : zelvar::platform::IDNO);
        tickDoneCheckBox = true;
        doneDialogs.clear();
        SessionWatch watch(dm->DB);
        bool acted = false;
        QTimer actor;
        actor.setInterval(10);
        QObject::connect(&actor, &QTimer::timeout, [&] {
            QPushButton* button = visibleBreakButton();
            if (!button || acted || !watch.running()) return;
            acted = true;
            if (action == Stop)
                zelvar::oci::stopRunningCalls();
            else
                button->click();
        });
        actor.start();
        run(QStringLiteral("INSERT INTO ED_T VALUES (1);\nINSERT INTO ED_T VALUES (2);\n"
                           "BEGIN DBMS_LOCK.SLEEP(60); END;\n/\nINSERT INTO ED_T VALUES (3);\n"));
        actor.stop();
        zelvar::oci::clearStopRequest();
        ASSERT_TRUE(acted) << "no break dialog";
        EXPECT_EQ(doneDialogs, QList<int>{1});
        EXPECT_EQ(editor->ErrorCount, 1);
        EXPECT_EQ(count(), action == BreakAndGoOn ? 3 : 2);
        const QStringList rows = outputRows();
        if (action == BreakAndGoOn) {
            EXPECT_EQ(rows.value(1), QStringLiteral("0|||1 rows inserted"));
            continue;
        }
        EXPECT_TRUE(messagesMention(rows, QStringLiteral("ORA-01013"))) << rows.join(u'\n').toStdString();
        EXPECT_EQ(editor->SQLText->selectedText(), QStringLiteral("BEGIN DBMS_LOCK.SLEEP(60); END;"));
        // A stop asks nothing; a break asks whether to go on.
        QStringList texts;
        for (const auto& m : messages.shown)
            if (!m.text.contains(QStringLiteral("ORA-01013"))) texts << m.text;
        EXPECT_EQ(texts, action == Stop
                             ? QStringList()
                             : (QStringList{QStringLiteral("処理を続行しますか？"),
                                            QStringLiteral("ＳＱＬを実行しました。 (エラー: 1 件)")}));
    }
}

namespace {

// The session's execute entry, made to linger in the client after the server answered
// once armed: a break pressed meanwhile reaches the server while it runs nothing.
std::atomic<bool> lingerArmed{false};
zelvar::oci::OciFunctions realFunctions;

zelvar::oci::sword lingeringExecute(zelvar::oci::OCISvcCtx* svc, zelvar::oci::OCIStmt* stmt,
                                    zelvar::oci::OCIError* err, zelvar::oci::ub4 iters,
                                    zelvar::oci::ub4 rowoff, const zelvar::oci::OCISnapshot* in,
                                    zelvar::oci::OCISnapshot* out, zelvar::oci::ub4 mode)
{
    const zelvar::oci::sword rc = realFunctions.StmtExecute(svc, stmt, err, iters, rowoff, in, out, mode);
    if (lingerArmed.exchange(false)) std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    return rc;
}

} // namespace

// A break pressed after a statement's server call ended, before the next one began, does
// not let the worker run on: the next statement is reported cancelled, and the run stops
// there on No.
TEST_F(SQLEditorFixture, ABreakBetweenStatementsRunTogetherCancelsTheNext)
{
    auto& table = const_cast<zelvar::oci::OciFunctions&>(dm->DB->Api());
    realFunctions = table;
    table.StmtExecute = lingeringExecute;
    struct Restore {
        zelvar::oci::OciFunctions& table;
        ~Restore() { table.StmtExecute = realFunctions.StmtExecute; }
    } restore{table};
    // The first statement's completion dialog turns the dialog off; the next execute lingers.
    zelvar::sqleditor::setDoneDialogHandler([](QWidget*, int, bool) {
        lingerArmed = true;
        return true;
    });
    messages.setAnswer(zelvar::platform::IDNO);
    bool clicked = false;
    QTimer clicker;
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        QPushButton* button = visibleBreakButton();
        if (!button || clicked) return;
        clicked = true;
        button->click();
    });
    clicker.start();
    run(QStringLiteral("INSERT INTO ED_T VALUES (1);\nINSERT INTO ED_T VALUES (2);\n"
                       "INSERT INTO ED_T VALUES (3);\nINSERT INTO ED_T VALUES (4);\n"));
    clicker.stop();
    ASSERT_TRUE(clicked) << "no break dialog";
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(editor->ErrorCount, 1);
    EXPECT_TRUE(messagesMention(outputRows(), QStringLiteral("ORA-01013")))
        << outputRows().join(u'\n').toStdString();
    EXPECT_EQ(editor->SQLText->selectedText(), QStringLiteral("INSERT INTO ED_T VALUES (3)"));
    EXPECT_TRUE(messagesMention(shown(QStringLiteral("確認")), QStringLiteral("処理を続行しますか？")));
}
