// The session monitor on the embedded server: the own session first selected and blue,
// the lock pages with a holder and a waiter, the detail pages, killing from the list,
// the filter and its history, read-only logons and the trace grant, a session of another
// program on the same database.
#include "LayoutCheck.h"
#include "SessionFixture.h"

#include "components/EditorEx.h"
#include "components/ListViewEx.h"
#include "core/SettingsHistory.h"
#include "dba/SessionMonitor.h"
#include "shell/BookmarkBar.h"
#include "shell/ReadOnlyEditorMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <csignal>

using namespace zelvar::test;

namespace {

class SessionMonitorTest : public SessionDbaFixture {
protected:
    void TearDown() override
    {
        delete window;
        SessionDbaFixture::TearDown();
    }
    void open()
    {
        OptExclusionBackground = true;
        OptExclusionInactive = false;
        window = new TfrmSessionInfo();
        window->resize(1100, 700);
        window->show();
        QApplication::processEvents();
    }
    QTreeWidgetItem* rowOf(TListViewEx* list, int sid)
    {
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            if (list->topLevelItem(k)->text(0).trimmed().toInt() == sid) return list->topLevelItem(k);
        return nullptr;
    }
    void select(TListViewEx* list, int sid)
    {
        QTreeWidgetItem* item = rowOf(list, sid);
        ASSERT_NE(item, nullptr) << sid;
        list->clearSelection();
        list->setCurrentItem(item);
        item->setSelected(true);
    }
    QStringList column(TListViewEx* list, int c)
    {
        QStringList out;
        for (int k = 0; k < list->topLevelItemCount(); ++k)
            out << list->topLevelItem(k)->text(c);
        return out;
    }
    TfrmSessionInfo* window = nullptr;
};

} // namespace

TEST_F(SessionMonitorTest, OwnSessionSelectedBlueAndEveryDetailPageReads)
{
    REQUIRE_SERVER();
    auto other = openSession(QStringLiteral("SM_OTHER"), appLogon());
    const int otherSid = sidOf(other.get());
    exec(other.get(), QStringLiteral("SELECT ENAME\nFROM EMP WHERE EMPNO = 7369"));
    open();
    TListViewEx* list = window->lvSession;
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(0).trimmed().toInt(), OwnSessionId);
    EXPECT_EQ(list->currentItem()->foreground(0).color(), QColor(Qt::blue));
    EXPECT_EQ(list->currentItem()->data(0, Qt::UserRole).toInt(), 2);
    EXPECT_EQ(list->currentItem()->text(0), QString::asprintf("%12d", OwnSessionId));
    // background sessions left out by the option; the other session listed as the demo user
    EXPECT_FALSE(column(list, 3).contains(QString()));
    ASSERT_NE(rowOf(list, otherSid), nullptr);
    EXPECT_EQ(rowOf(list, otherSid)->text(3), owner());
    window->cbBackground->click();
    EXPECT_TRUE(column(list, 3).contains(QString()));

    // each lower page for the other session; used objects take the main window's object images
    QList<int> imagesAsked;
    zelvar::shell::bookmarkImages() = [&](int image) {
        imagesAsked << image;
        QPixmap pm(16, 16);
        pm.fill(Qt::blue);
        return QIcon(pm);
    };
    select(list, otherSid);
    for (int page = 0; page < 8; ++page) {
        window->pcValue->setCurrentIndex(page);
        QApplication::processEvents();
    }
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(column(window->lvCursor, 4).join(QString()).contains(QStringLiteral("EMPNO = 7369")));
    // the statements' 60 characters show whole, each on one row
    for (const QString& sqlText : column(window->lvCursor, 4)) {
        EXPECT_FALSE(sqlText.contains(u'\n')) << sqlText.toStdString();
        EXPECT_GE(window->lvCursor->columnWidth(4),
                  window->lvCursor->fontMetrics().horizontalAdvance(sqlText.left(60)) + 8)
            << sqlText.toStdString();
    }
    EXPECT_GE(window->Statements().size(), 1);
    EXPECT_TRUE(column(window->lvUsedObjects, 0).contains(QStringLiteral("EMP")));
    EXPECT_TRUE(imagesAsked.contains(0)); // a table
    EXPECT_FALSE(window->lvUsedObjects->topLevelItem(0)->icon(0).isNull());
    zelvar::shell::bookmarkImages() = nullptr;
    EXPECT_TRUE(column(window->lvSessionInfo, 0).contains(QStringLiteral("SQL_HASH_VALUE")));
    EXPECT_TRUE(column(window->lvProcessInfo, 0).contains(QStringLiteral("SPID")));
    EXPECT_GE(window->lvStatistics->topLevelItemCount(), 1);
    EXPECT_EQ(window->lvEventInfo->topLevelItemCount(), 2);
    EXPECT_EQ(window->lvWaitInfo->topLevelItemCount(), 1);
    // the full text of a statement in the editor, also sent to the SQL history list
    window->pcValue->setCurrentIndex(1);
    QTreeWidgetItem* first = nullptr;
    for (int k = 0; k < window->lvSQLText->topLevelItemCount(); ++k)
        if (window->lvSQLText->topLevelItem(k)->text(0).contains(QStringLiteral("7369")))
            first = window->lvSQLText->topLevelItem(k);
    ASSERT_NE(first, nullptr);
    window->lvSQLText->setCurrentItem(first);
    EXPECT_EQ(window->SQLText->text(), QStringLiteral("SELECT ENAME FROM EMP WHERE EMPNO = 7369"));
    // the statement pane's pop-up: copy with a selection, select all while not all is selected
    auto* menu = window->SQLTextMenu;
    menu->Prepare();
    EXPECT_FALSE(menu->Copy1->isEnabled());
    EXPECT_TRUE(menu->SelectAll1->isEnabled());
    menu->SelectWholeText();
    menu->Prepare();
    EXPECT_TRUE(menu->Copy1->isEnabled());
    EXPECT_FALSE(menu->SelectAll1->isEnabled());
    int line = -1, index = -1;
    window->SQLText->getCursorPosition(&line, &index);
    EXPECT_EQ(std::make_pair(line, index), std::make_pair(0, 0));
    menu->CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), window->SQLText->text());
    // the statistics filter
    window->pcValue->setCurrentIndex(2);
    window->InpFilter->setText(QStringLiteral("user CALLS"));
    window->btnFilter->click();
    EXPECT_EQ(column(window->lvStatistics, 0), QStringList{QStringLiteral("user calls")});
}

TEST_F(SessionMonitorTest, LockPagesShowThePairAndKillingTheHolderFreesTheWaiter)
{
    REQUIRE_SERVER();
    prepareTable();
    auto holder = openSession(QStringLiteral("SM_HOLDER"), appLogon());
    exec(holder.get(), QStringLiteral("UPDATE SM_LOCKS SET V = 'H' WHERE K = 1"));
    const int holderSid = sidOf(holder.get());
    Waiter waiter(*this, QStringLiteral("UPDATE SM_LOCKS SET V = 'W' WHERE K = 1"));
    waitUntil(QStringLiteral("SELECT COUNT(*) FROM V$SESSION WHERE SID = %1 AND LOCKWAIT IS NOT NULL")
                  .arg(waiter.sid));
    open();
    window->pcSessionList->setCurrentIndex(1);
    // the holder's transaction lock, and the table lock on what it changed
    QStringList holderLocks;
    for (int k = 0; k < window->lvLockInfo->topLevelItemCount(); ++k)
        if (QTreeWidgetItem* row = window->lvLockInfo->topLevelItem(k);
            row->text(0).trimmed().toInt() == holderSid)
            holderLocks << row->text(7) + QLatin1Char('/') + row->text(8) + QLatin1Char('/') + row->text(9);
    holderLocks.sort();
    EXPECT_EQ(holderLocks, (QStringList{QStringLiteral("DML/Row-X (SX)/None"),
                                        QStringLiteral("Transaction/Exclusive/None")}));
    window->pcSessionList->setCurrentIndex(3);
    ASSERT_EQ(window->lvBlocklock->topLevelItemCount(), 1)
        << EventLogLines.join(QLatin1Char('\n')).toStdString();
    QTreeWidgetItem* block = window->lvBlocklock->topLevelItem(0);
    EXPECT_EQ(block->text(0).trimmed().toInt(), holderSid);
    EXPECT_EQ(block->text(8).toInt(), waiter.sid);
    EXPECT_EQ(block->text(19), QStringLiteral("Transaction"));
    EXPECT_EQ(block->text(21), QStringLiteral("EXCLUSIVE"));
    EXPECT_EQ(block->text(24), QStringLiteral("EXCLUSIVE"));
    window->pcSessionList->setCurrentIndex(4);
    ASSERT_NE(rowOf(window->lvRollbackSegment, holderSid), nullptr);
    EXPECT_TRUE(rowOf(window->lvRollbackSegment, holderSid)->text(2).startsWith(QStringLiteral("_SYSSMU")));

    // kill the holder from the session list: asked first, then the list shows it KILLED
    window->pcSessionList->setCurrentIndex(0);
    select(window->lvSession, holderSid);
    EXPECT_TRUE(window->btnKillSession->isEnabled());
    window->btnKillNow->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("選択されたセッションを、切断してよいですか？"));
    waiter.join();
    EXPECT_TRUE(waiter.error.isEmpty()) << waiter.error.toStdString();
    QTreeWidgetItem* killed = rowOf(window->lvSession, holderSid);
    ASSERT_NE(killed, nullptr);
    EXPECT_EQ(killed->text(2), QStringLiteral("KILLED"));
    EXPECT_EQ(killed->data(0, Qt::UserRole).toInt(), 1);
}

TEST_F(SessionMonitorTest, ASessionOfAnotherProgramIsListedAndDisconnected)
{
    REQUIRE_SERVER();
    // the demo user in a second program on the same database, holding a transaction; it
    // answers each statement line with one line
    QProcess other;
    other.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    other.start(QStringLiteral(ZELVAR_EMBEDDED_PROBE), {QStringLiteral("serve")});
    ASSERT_TRUE(other.waitForStarted());
    auto answer = [&other] {
        while (!other.canReadLine())
            if (!other.waitForReadyRead(60000)) return QStringLiteral("<no answer>");
        return QString::fromUtf8(other.readLine()).trimmed();
    };
    const QString ready = answer();
    ASSERT_TRUE(ready.startsWith(QStringLiteral("ready "))) << ready.toStdString();
    const int otherSid = ready.mid(6).toInt();
    other.write("UPDATE DEPT SET LOC = LOC WHERE DEPTNO = 10\n");
    ASSERT_EQ(answer(), QStringLiteral("done"));

    open();
    TListViewEx* list = window->lvSession;
    QTreeWidgetItem* row = rowOf(list, otherSid);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(2), QStringLiteral("INACTIVE"));
    EXPECT_EQ(row->text(3), owner());
    EXPECT_EQ(row->foreground(0).color(), QColor(Qt::black));
    select(list, otherSid);
    window->pcValue->setCurrentIndex(4);
    QApplication::processEvents();
    EXPECT_TRUE(column(window->lvSessionInfo, 1).contains(QStringLiteral("embedded_probe"))); // its program
    window->pcValue->setCurrentIndex(0);
    QApplication::processEvents();
    EXPECT_TRUE(column(window->lvCursor, 4).join(QString()).contains(QStringLiteral("UPDATE DEPT")));
    window->pcSessionList->setCurrentIndex(1);
    ASSERT_NE(rowOf(window->lvLockInfo, otherSid), nullptr);
    window->pcSessionList->setCurrentIndex(0);
    QApplication::processEvents();
    zelvar::test::saveScreenshot(window, QStringLiteral("session-monitor-other-program"));

    // disconnect it: the other program's next statement is refused
    select(list, otherSid);
    window->btnKillNow->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("選択されたセッションを、切断してよいですか？"));
    QTreeWidgetItem* killed = rowOf(list, otherSid);
    ASSERT_NE(killed, nullptr);
    EXPECT_EQ(killed->text(2), QStringLiteral("KILLED"));
    zelvar::test::saveScreenshot(window, QStringLiteral("session-monitor-other-program-killed"));
    other.write("SELECT 1 FROM DUAL\n");
    EXPECT_TRUE(answer().startsWith(QStringLiteral("ORA-00028"))) << "the other program was not disconnected";
    other.closeWriteChannel();
    EXPECT_TRUE(other.waitForFinished(60000));
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_TRUE(EventLogLines[0].contains(QStringLiteral("セッションを切断しました。(%1, ").arg(otherSid)))
        << EventLogLines[0].toStdString();
}

TEST_F(SessionMonitorTest, TheDemoUserInASecondCopyOfTheProgramIsDisconnected)
{
    REQUIRE_SERVER();
    // a copy of the built program in a program folder of its own, with its data files and
    // the server library beside it, allowed to run beside other copies; it logs on from its
    // command line (user/password@server[mode],0: not read-only)
    const QString built = binDir() + QStringLiteral("/Telo32");
    if (!QFileInfo::exists(built)) GTEST_SKIP() << "Telo32 is not built";
    const QString prog = folder.file(QStringLiteral("prog"));
    QDir().mkpath(prog);
    QDir().mkpath(folder.file(QStringLiteral("tmp")));
    ASSERT_TRUE(QFile::copy(built, prog + QStringLiteral("/Telo32")));
    for (const QString& name : QDir(binDir()).entryList({QStringLiteral("TELO.*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(binDir() + u'/' + name, prog + u'/' + name)) << name.toStdString();
    ASSERT_TRUE(QFile::link(binDir() + QStringLiteral("/libzelvar_server.so"),
                            prog + QStringLiteral("/libzelvar_server.so")));
    ASSERT_TRUE(writeFile(prog + QStringLiteral("/TELO.CFG"), "[Starting]\r\nSingleInstance=0\r\n"));
    auto demoSessions = [this](const char* what) {
        return value(QStringLiteral("SELECT %1 FROM V$SESSION WHERE TYPE = 'USER' AND USERNAME = '%2'")
                         .arg(QLatin1String(what), owner()));
    };
    ASSERT_EQ(demoSessions("COUNT(*)"), QStringLiteral("0"));

    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment(); // the same database folder
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), folder.file(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.file(QStringLiteral("home/.config")));
    env.insert(QStringLiteral("TMPDIR"), folder.file(QStringLiteral("tmp")));
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(prog + QStringLiteral("/Telo32"),
                 {appLogon().user + u'/' + appLogon().password + QStringLiteral("@<LOCAL>[Normal],0")});
    ASSERT_TRUE(second.waitForStarted(10000));
    auto stop = qScopeGuard([&second] {
        if (second.state() != QProcess::NotRunning) {
            second.kill();
            second.waitForFinished(10000);
        }
    });
    // Its connect has settled when one session is left and it has made no call for over a
    // second: the connect also opens, for a moment, a second session that probes whether the
    // user may read the DBA views, and runs the first statements on its own session. A session
    // that stays beside it, or one of another program, fails the wait. (A busy machine may take
    // a while to start the program.)
    struct Rows {
        int count = 0, settled = 0, otherPrograms = 0;
        QString text; // each row: SID, PROGRAM, STATUS, LAST_CALL_ET and its statement
    };
    auto demoRows = [this] {
        auto q =
            queryOn(dm->DB, QStringLiteral("SELECT SID, PROGRAM, STATUS, LAST_CALL_ET, (SELECT MAX(SQL_TEXT) "
                                           "FROM V$SQLAREA A WHERE A.HASH_VALUE = S.SQL_HASH_VALUE) "
                                           "FROM V$SESSION S WHERE TYPE = 'USER' AND USERNAME = '%1'")
                                .arg(owner()));
        Rows rows;
        for (q->Open(); !q->Eof(); q->Next()) {
            ++rows.count;
            if (q->Fields(1)->AsString() != QStringLiteral("Telo32")) ++rows.otherPrograms;
            if (q->Fields(2)->AsString() == QStringLiteral("INACTIVE") && q->Fields(3)->AsInteger() >= 2)
                ++rows.settled;
            QStringList row;
            for (int c = 0; c < 5; ++c)
                row << q->Fields(c)->AsString();
            rows.text += row.join(QStringLiteral(" | ")) + u'\n';
        }
        return rows;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    for (;;) {
        const Rows rows = demoRows();
        ASSERT_EQ(rows.otherPrograms, 0) << rows.text.toStdString();
        ASSERT_LE(rows.count, 2) << rows.text.toStdString();
        if (rows.count == 1 && rows.settled == 1) break;
        ASSERT_EQ(second.state(), QProcess::Running) << "the second copy ended";
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the second copy's connect did not settle:\n"
                                                           << rows.text.toStdString();
        second.waitForFinished(50);
    }
    const int otherSid = demoSessions("SID").toInt();

    // as SYSTEM: the sessions, with the second copy's row
    open();
    TListViewEx* list = window->lvSession;
    QTreeWidgetItem* row = rowOf(list, otherSid);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(3), owner());
    EXPECT_EQ(row->text(2), QStringLiteral("INACTIVE"));
    select(list, otherSid);
    zelvar::test::saveScreenshot(window, QStringLiteral("session-monitor-second-program"));

    // 切断, answered はい: the row shows KILLED and the second copy's session has ended
    EXPECT_TRUE(window->btnKillSession->isEnabled());
    window->btnKillNow->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("選択されたセッションを、切断してよいですか？"));
    QTreeWidgetItem* killed = rowOf(list, otherSid);
    if (killed) EXPECT_EQ(killed->text(2), QStringLiteral("KILLED"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM V$SESSION WHERE SID = %1 AND STATUS <> 'KILLED'")
                        .arg(otherSid)),
              QStringLiteral("0"));
    zelvar::test::saveScreenshot(window, QStringLiteral("session-monitor-second-program-killed"));
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_TRUE(EventLogLines[0].contains(QStringLiteral("セッションを切断しました。(%1, ").arg(otherSid)))
        << EventLogLines[0].toStdString();

    // the second copy closes as the system asks it to, and its session is gone
    ::kill(pid_t(second.processId()), SIGTERM);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(demoSessions("COUNT(*)"), QStringLiteral("0"));
}

TEST_F(SessionMonitorTest, FilterWithAQuoteAndTheHistoryKeeps32)
{
    REQUIRE_SERVER();
    auto other = openSession(QStringLiteral("SM_FILTER"), appLogon());
    open();
    window->cbUsesFilter->setChecked(true);
    window->cbFilter1->setCurrentIndex(0);
    window->cbFilter2->setCurrentText(QStringLiteral("zel"));
    window->ApplyFilter();
    EXPECT_EQ(column(window->lvSession, 3).removeDuplicates(), column(window->lvSession, 3).size() - 1);
    for (const QString& user : column(window->lvSession, 3))
        EXPECT_EQ(user, owner());
    window->cbFilter2->setCurrentText(QStringLiteral("O'Brien"));
    window->ApplyFilter();
    EXPECT_TRUE(EventLogLines.isEmpty()) << EventLogLines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(window->lvSession->topLevelItemCount(), 0);
    EXPECT_EQ(SessionFilterHistory.first(), QStringLiteral("O'BRIEN"));
    // an empty text adds no condition
    window->cbFilter2->setCurrentText(QString());
    window->ApplyFilter();
    EXPECT_GE(window->lvSession->topLevelItemCount(), 2);
    for (int k = 0; k < 33; ++k) {
        window->cbFilter2->setCurrentText(QStringLiteral("text%1").arg(k));
        window->RememberSessionFilter();
    }
    EXPECT_EQ(SessionFilterHistory.size(), 32);
    EXPECT_EQ(SessionFilterHistory.first(), QStringLiteral("TEXT32"));
    EXPECT_FALSE(SessionFilterHistory.contains(QStringLiteral("ZEL")));
    // the same text again moves to the top without a second entry
    window->cbFilter2->setCurrentText(QStringLiteral("Text5"));
    window->RememberSessionFilter();
    EXPECT_EQ(SessionFilterHistory.first(), QStringLiteral("TEXT5"));
    EXPECT_EQ(SessionFilterHistory.count(QStringLiteral("TEXT5")), 1);
    // kept in TELO.CFG when the window goes, read back by the next one
    delete window;
    window = nullptr;
    open();
    EXPECT_EQ(window->cbFilter2->itemText(0), QStringLiteral("TEXT5"));
    window->ClearFilterHistory();
    EXPECT_EQ(SessionFilterHistory, QStringList{QStringLiteral("(Clear)")});
}

// Each filter column filters on its own column; inactive sessions may be left out; the
// used-objects page leaves out SYS and PUBLIC while its box is ticked.
TEST_F(SessionMonitorTest, FilterColumnsInactiveSessionsAndSysObjects)
{
    REQUIRE_SERVER();
    auto other = openSession(QStringLiteral("SM_COLUMNS"), appLogon());
    const int otherSid = sidOf(other.get());
    exec(other.get(), QStringLiteral("SELECT COUNT(*) FROM SYS.DUAL, EMP"));
    open();
    QTreeWidgetItem* row = rowOf(window->lvSession, otherSid);
    ASSERT_NE(row, nullptr);
    // the filter's columns and the list's column of the same value
    const std::pair<int, int> columns[] = {{1, 4}, {2, 5}, {3, 6}, {4, 7}, {5, 8}};
    int tried = 0;
    for (auto [filter, listed] : columns) {
        const QString value = rowOf(window->lvSession, otherSid)->text(listed).trimmed();
        if (value.isEmpty()) continue;
        ++tried;
        window->cbUsesFilter->setChecked(true);
        window->cbFilter1->setCurrentIndex(filter);
        window->cbFilter2->setCurrentText(value);
        window->ApplyFilter();
        EXPECT_NE(rowOf(window->lvSession, otherSid), nullptr) << filter << " " << value.toStdString();
        for (const QString& text : column(window->lvSession, listed))
            EXPECT_TRUE(text.contains(value, Qt::CaseInsensitive)) << filter << " " << text.toStdString();
    }
    EXPECT_GE(tried, 3);
    window->cbUsesFilter->setChecked(false);
    window->ApplyFilter();
    // the other session waits idle: INACTIVE
    ASSERT_EQ(rowOf(window->lvSession, otherSid)->text(2), QStringLiteral("INACTIVE"));
    window->cbInactive->click();
    EXPECT_EQ(rowOf(window->lvSession, otherSid), nullptr);
    EXPECT_NE(rowOf(window->lvSession, OwnSessionId), nullptr);
    EXPECT_FALSE(column(window->lvSession, 2).contains(QStringLiteral("INACTIVE")));
    window->cbInactive->click();
    ASSERT_NE(rowOf(window->lvSession, otherSid), nullptr);

    select(window->lvSession, otherSid);
    window->pcValue->setCurrentIndex(3);
    QApplication::processEvents();
    ASSERT_TRUE(window->cbinclude->isChecked());
    window->cbinclude->click(); // everything
    EXPECT_TRUE(column(window->lvUsedObjects, 1).contains(QStringLiteral("SYS")))
        << column(window->lvUsedObjects, 1).join(' ').toStdString();
    window->cbinclude->click();
    EXPECT_TRUE(column(window->lvUsedObjects, 0).contains(QStringLiteral("EMP")));
    for (const QString& owner : column(window->lvUsedObjects, 1)) {
        EXPECT_NE(owner, QStringLiteral("SYS"));
        EXPECT_NE(owner, QStringLiteral("PUBLIC"));
    }
}

TEST_F(SessionMonitorTest, ReadOnlyLogonAndTheTraceGrantDecideTheCommands)
{
    REQUIRE_SERVER();
    auto other = openSession(QStringLiteral("SM_TRACE"), appLogon());
    const int otherSid = sidOf(other.get());
    // SYSTEM granted DBMS_SYSTEM by SYS: the trace commands are there
    grantTracing(true);
    open();
    select(window->lvSession, otherSid);
    EXPECT_TRUE(window->TraceAllowed());
    EXPECT_TRUE(window->btnTraceOn->isEnabled());
    window->PrepareSessionPopup();
    EXPECT_TRUE(window->miTraceOn->isVisible());
    delete window;
    window = nullptr;

    // SYSTEM without the grant on DBMS_SYSTEM: no trace commands
    grantTracing(false);
    open();
    select(window->lvSession, otherSid);
    EXPECT_FALSE(window->TraceAllowed());
    EXPECT_TRUE(window->btnKillSession->isEnabled());
    EXPECT_FALSE(window->btnTraceOn->isEnabled());
    window->PrepareSessionPopup();
    EXPECT_TRUE(window->miKill->isVisible());
    EXPECT_FALSE(window->miTraceOn->isVisible());
    delete window;
    window = nullptr;

    // a read-only logon: nothing to kill or trace whatever is selected
    ReadOnlyLogon = true;
    open();
    select(window->lvSession, otherSid);
    EXPECT_FALSE(window->btnKillSession->isEnabled());
    EXPECT_FALSE(window->btnTraceOn->isEnabled());
    window->PrepareSessionPopup();
    EXPECT_FALSE(window->miKill->isVisible());
    EXPECT_FALSE(window->miTraceOn->isVisible());
    const int before = int(messages.shown.size());
    window->KillSelected(true);
    EXPECT_EQ(messages.shown.size(), before);
}

TEST(SessionMonitorLocks, TypesAndModesDecodePerPage)
{
    struct Case {
        const char* value;
        bool blocking;
        const char* text;
    };
    for (const Case& c : {Case{"UN", false, "User Name"}, Case{"UN", true, "USER Name"},
                          Case{"TT", true, "Temp TABLE"}, Case{"ZZ", false, "ZZ"}})
        EXPECT_EQ(TfrmSessionInfo::LockTypeText(QString::fromLatin1(c.value), c.blocking),
                  QString::fromLatin1(c.text));
    for (const Case& c :
         {Case{"0", false, "None"}, Case{"1", true, "NULL"}, Case{"5", false, "S/Row-X (SSX)"},
          Case{"6", true, "EXCLUSIVE"}, Case{"7", false, "7"}})
        EXPECT_EQ(TfrmSessionInfo::LockModeText(QString::fromLatin1(c.value), c.blocking),
                  QString::fromLatin1(c.text));
}
