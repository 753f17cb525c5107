/*
 * Checks the event log and the user messages. WriteEventLog puts a tab-separated line at the front
 * of the shared list EventLogLines, SaveEventLog writes the front of that list to TELO.EVT under
 * BaseFolder, and LoadEventLog reads it back, so index 0 is the newest event throughout. The paths
 * and the list are global and must be set up afresh before each log test; the message tests use a
 * recorder or the screen cursor instead.
 */
#include "core/EventLog.h"
#include "core/Settings.h"
#include "platform/MessageBox.h"
#include "platform/Screen.h"
#include "platform/TextCodec.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

using namespace zelvar::platform;

namespace {

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The paths are set so that TELO.EVT lands in this test's own folder; events left by an
        // earlier test would shift the indexes checked below.
        zelvar::core::initStartupPaths(tmp.file("Telo32"), {tmp.file("Telo32")});
        EventLogLines.clear();
    }
    zelvar::test::TempFolder tmp;
};

} // namespace

TEST_F(EventLogTest, LineFieldsAndOrder)
{
    WriteEventLog(0, QStringLiteral("表領域変更"), "first");
    WriteEventLog(2, "tag", "line1\r\nline2\tafter tab");
    WriteEventLog(6, "", "");
    ASSERT_EQ(EventLogLines.size(), 3);
    const QStringList newest = EventLogLines[0].split('\t');
    EXPECT_EQ(newest.size(), 5);
    EXPECT_EQ(newest[1], "6");
    EXPECT_EQ(newest[2], "");
    const QStringList f = EventLogLines[1].split('\t');
    ASSERT_EQ(f.size(), 6); // the TAB in the message makes a sixth field
    EXPECT_TRUE(QRegularExpression("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(f[0]).hasMatch())
        << f[0].toStdString();
    EXPECT_EQ(f[1], "2");
    EXPECT_EQ(f[2], "tag");
    EXPECT_EQ(f[3], "tag");
    EXPECT_EQ(f[4], "line1line2");
    EXPECT_EQ(f[5], "after tab");
    EXPECT_TRUE(EventLogLines[2].endsWith(QStringLiteral("表領域変更\t表領域変更\tfirst")));

    // OptFormatDate is global and has to be put back. The check in between is an EXPECT, so the
    // restore is reached even when it fails.
    const QString saved = OptFormatDate;
    OptFormatDate = "yy.M.d";
    WriteEventLog(1, "t", "m");
    EXPECT_TRUE(QRegularExpression("^\\d{2}\\.\\d{1,2}\\.\\d{1,2} ").match(EventLogLines[0]).hasMatch());
    OptFormatDate = saved;
}

TEST_F(EventLogTest, SavesTheNewest999Lines)
{
    const QString head = QStringLiteral("2024/01/01 00:00:00\t0\tt\tt\t");
    // Appending directly makes 行0 the front and therefore the newest line; of 0 to 1199 the file
    // keeps 0 to 998.
    for (int i = 0; i < 1200; ++i)
        EventLogLines.append(head + QStringLiteral("行%1").arg(i));
    SaveEventLog();
    QFile f(BaseFolder + "TELO.EVT");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(
        bytes.startsWith(toSjis(head + QStringLiteral("行0\r\n") + head + QStringLiteral("行1\r\n"))));
    EXPECT_TRUE(bytes.endsWith(toSjis(QStringLiteral("行998\r\n"))));
    EventLogLines = QStringList{"stale"};
    LoadEventLog();
    ASSERT_EQ(EventLogLines.size(), 999);
    EXPECT_EQ(EventLogLines[0], head + QStringLiteral("行0"));
    EXPECT_EQ(EventLogLines[998], head + QStringLiteral("行998"));
}

// A long run writes far more lines than are ever saved: the list keeps the newest
// and does not grow without end.
TEST_F(EventLogTest, WritingManyLinesKeepsTheNewest)
{
    for (int i = 0; i < 5000; ++i)
        WriteEventLog(0, QStringLiteral("t"), QStringLiteral("行%1").arg(i));
    // The upper limit lets the list overshoot before it is trimmed; the lower one also guards the
    // indexing below.
    EXPECT_LE(EventLogLines.size(), 2 * EventLogMaxLines);
    ASSERT_GE(EventLogLines.size(), EventLogMaxLines);
    for (int i : {0, EventLogMaxLines - 1})
        EXPECT_TRUE(EventLogLines[i].endsWith(QStringLiteral("\t行%1").arg(4999 - i))) << i;
}

TEST_F(EventLogTest, LinesThatAreNoEventsAreDroppedAndTold)
{
    // The length is explicit because the data starts with a zero byte, where a plain C string
    // would end. Two lines lack the event form and the blank last line is not counted, so the
    // notice says 2 and stands in front of the one kept event.
    const QByteArray garbage("\x00\x01\xff\r\nplain text\r\n2024/01/01 00:00:00\t1\tA\tA\tkept\r\n\r\n", 51);
    QFile f(BaseFolder + "TELO.EVT");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(garbage);
    f.close();
    LoadEventLog();
    ASSERT_EQ(EventLogLines.size(), 2) << EventLogLines.join(u'|').toStdString();
    EXPECT_TRUE(EventLogLines[0].contains(QStringLiteral("2 行はイベントの形をしていない")))
        << EventLogLines[0].toStdString();
    EXPECT_EQ(EventLogLines[0].split(u'\t').value(1), "1");
    EXPECT_TRUE(EventLogLines[1].endsWith(QStringLiteral("\tkept")));
}

TEST_F(EventLogTest, MissingFileLeavesTheListAndUnwritableFileRaises)
{
    EventLogLines = QStringList{"kept"};
    LoadEventLog();
    EXPECT_EQ(EventLogLines, QStringList{"kept"});
    // This folder does not exist, so the log file cannot be created and saving throws.
    zelvar::core::initStartupPaths(tmp.file("no/such/folder/Telo32"), {"Telo32"});
    EXPECT_THROW(SaveEventLog(), std::runtime_error);
}

TEST_F(EventLogTest, LinesFromAnotherThreadArriveOnTheGuiThread)
{
    QThread* worker = QThread::create([] { WriteEventLog(2, "thread", "from the loader"); });
    worker->start();
    // wait() blocks without running this thread's event loop, so the line is still pending
    // afterwards; processEvents() then delivers it.
    worker->wait();
    delete worker;
    EXPECT_TRUE(EventLogLines.isEmpty());
    QCoreApplication::processEvents();
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_TRUE(EventLogLines[0].endsWith("thread\tthread\tfrom the loader"));
}

TEST(UserMessages, CaptionsIconsAndAnswers)
{
    zelvar::test::MessageRecorder messages(IDYES);
    QList<MessageRequest>& shown = messages.shown;
    ShowMsg("i", 0);
    ShowMsg("e", 1);
    ShowMsg("w", 2);
    EXPECT_EQ(ConfirmYesNo("q"), 6);
    // The recorder supplies the answer: ConfirmYesNo gives 6 (IDYES) before this change and 7
    // (IDNO) after it.
    messages.setAnswer(IDNO);
    EXPECT_EQ(ConfirmYesNo("q"), 7);
    ASSERT_EQ(shown.size(), 5);
    EXPECT_EQ(shown[0].caption, QStringLiteral("情報"));
    EXPECT_EQ(shown[0].icon(), unsigned(MB_ICONINFORMATION));
    EXPECT_EQ(shown[1].caption, QStringLiteral("エラー"));
    EXPECT_EQ(shown[1].icon(), unsigned(MB_ICONERROR));
    EXPECT_EQ(shown[2].caption, QStringLiteral("警告"));
    EXPECT_EQ(shown[2].buttons(), unsigned(MB_OK));
    EXPECT_EQ(shown[3].caption, QStringLiteral("確認"));
    EXPECT_EQ(shown[3].buttons(), unsigned(MB_YESNO));
    EXPECT_EQ(shown[3].escapeAnswer(), IDNO);
}

TEST(UserMessages, WaitCursorIsNotNestable)
{
    BeginWaitCursor(crHourGlass);
    EXPECT_EQ(screenCursor(), crHourGlass);
    BeginWaitCursor(crSQLWait);
    EndWaitCursor();
    EXPECT_EQ(screenCursor(), crHourGlass); // restores the first wait cursor
    setScreenCursor(crDefault);
}
