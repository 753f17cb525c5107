// The windows of the main road at the default font, shown for real (under Xvfb when
// the test runs through ctest): each is saved as a screenshot and read for texts that
// do not fit their rectangles and for children cut off by their parents.
#include "browser/BrowserFixture.h"
#include "core/SettingsFixture.h"
#include "shell/MainFormFixture.h"
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "components/DBVGrid.h"
#include "core/SettingsConnections.h"
#include "oci/OCIBreakDialog.h"
#include "platform/MessageBox.h"
#include "shell/DBConnect.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/InpBind.h"

#include <QApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <future>
#include <thread>

using namespace zelvar::test;

namespace {

// The embedded server in a data folder of this program, for every test.
class MainRoadLayoutTestPackEnvironment : public ::testing::Environment {
public:
    void SetUp() override { preparePackEnvironment(); }
};
// The pointer exists so that its initializer runs before main and registers the environment ahead
// of the tests. GoogleTest owns the object and deletes it, so it must not be deleted here.
const auto* const mainRoadLayoutTestPackEnvironment =
    ::testing::AddGlobalTestEnvironment(new MainRoadLayoutTestPackEnvironment);

void mainRoadLayoutTestExpectFits(QWidget* window, const QString& name)
{
    // Pending layout and paint events are handled first; otherwise the sizes read below could be
    // those from before the window was laid out.
    QApplication::processEvents();
    const QString shot = saveScreenshot(window, name);
    const QList<ClippedText> clipped = findClippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << " (" << shot.toStdString() << "):\n"
                                   << describe(clipped).toStdString();
}

// Checks the modal window that the action opens, then closes it.
void expectModalFits(const QString& name, const std::function<void()>& action)
{
    bool seen = false;
    // The action blocks in the modal window's own event loop, so the check cannot follow it in
    // sequence. The timer fires inside that loop and looks every 20 ms for an active modal window.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || seen) return;
        // Raised before the check, which processes events itself and could otherwise let a further
        // timeout start a second check of the same window.
        seen = true;
        poll.stop();
        mainRoadLayoutTestExpectFits(modal, name);
        // Ends the dialog's event loop, which is what lets action() return. Message boxes are
        // QDialogs too and are closed the same way.
        if (auto* d = qobject_cast<QDialog*>(modal)) d->reject();
    });
    poll.start();
    action();
    // Needed when the action returned without opening a modal window: the timer is then still
    // running, and seen is still false and fails the test.
    poll.stop();
    EXPECT_TRUE(seen) << name.toStdString() << " was shown";
}

std::shared_ptr<TSortRec> logonRecord(const QString& user, const QString& server, const QString& comment)
{
    auto r = std::make_shared<TSortRec>();
    r->user = user;
    r->password = QStringLiteral("x");
    r->server = server;
    r->comment = comment;
    r->useCount = 128;
    r->lastLogon = QStringLiteral("2026/12/14 10:45:31");
    r->mode = QStringLiteral("Normal");
    return r;
}

// The checker itself: each kind of cut text it must see, and none in a window that fits.
TEST(LayoutChecker, FindsCutCaptionsHeadersCellsTitlesAndChildren)
{
    QWidget window;
    window.setObjectName(QStringLiteral("window"));
    window.setWindowTitle(QStringLiteral("とても長いウィンドウのタイトル"));
    window.resize(120, 200);
    auto* label = new QLabel(QStringLiteral("最終ログオン"), &window);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(0, 0, 30, 30);
    auto* button = new QPushButton(QStringLiteral("キャンセル(&C)"), &window);
    button->setObjectName(QStringLiteral("button"));
    button->setGeometry(0, 30, 40, 30);
    auto* list = new QTreeWidget(&window);
    list->setObjectName(QStringLiteral("list"));
    list->setHeaderLabels({QStringLiteral("最終ログオン"), QStringLiteral("x")});
    // One narrow column gives two findings: 40 pixels are too few for the header of section 0 and
    // also for the timestamp in cell 0,0.
    list->setColumnWidth(0, 40);
    new QTreeWidgetItem(list, {QStringLiteral("2026/12/14 10:45:31")});
    list->setGeometry(0, 60, 110, 100);
    auto* outside = new QLabel(QStringLiteral("x"), &window);
    outside->setObjectName(QStringLiteral("outside"));
    // The label would reach x = 150 and y = 220 in a window of 120 by 200, so its parent cuts it
    // off on the right and below.
    outside->setGeometry(100, 180, 50, 40);
    window.show();
    QApplication::processEvents();
    QStringList where;
    for (const ClippedText& c : findClippedTexts(&window))
        where << c.where;
    for (const char* expected :
         {"window [title]", "window/label", "window/button", "window/list/QHeaderView [section 0]",
          "window/list [cell 0,0]", "window/outside [cut off by its parent]"})
        EXPECT_TRUE(where.contains(QLatin1String(expected))) << expected << "\n"
                                                             << where.join('\n').toStdString();

    // From here the same widgets get enough room, so that a checker which reports texts that do
    // fit is caught as well.
    window.setWindowTitle(QStringLiteral("窓"));
    window.resize(400, 300);
    label->resize(label->sizeHint());
    button->resize(button->sizeHint());
    list->setColumnWidth(0, 200);
    list->resize(300, 100);
    // At 0,200 with its size of 50 by 40 the label ends at 50,240, well inside the enlarged window
    // of 400 by 300.
    outside->move(0, 200);
    QApplication::processEvents();
    const QList<ClippedText> none = findClippedTexts(&window);
    EXPECT_TRUE(none.isEmpty()) << describe(none).toStdString();
}

using LogonDialogLayout = SettingsFixture;

TEST_F(LogonDialogLayout, ListAndInputsFit)
{
    ClearLogonItems();
    LogonList = {logonRecord(QStringLiteral("ZELVAR"), QString(), QStringLiteral("デモ")),
                 logonRecord(QStringLiteral("SYSTEM"), QStringLiteral("ORCL"), QStringLiteral("管理者"))};
    SaveLogonItems(ConfigFileName);
    // The records are cleared from memory once they are saved, so that the dialog starts from the
    // settings file and not from what this test left in the list.
    ClearLogonItems();
    TfrmDBConnect dialog;
    dialog.show();
    mainRoadLayoutTestExpectFits(&dialog, QStringLiteral("logon"));
    dialog.reject();
    ClearLogonItems();
}

using BrowserLayout = BrowserFixture;

TEST_F(BrowserLayout, TreeAndListFit)
{
    open();
    // Texts under a collapsed branch are not on show, so the nested nodes have to be opened before
    // they can be measured.
    form->DBTree->expandAll();
    mainRoadLayoutTestExpectFits(form, QStringLiteral("browser"));
}

using SqlEditorLayout = SQLEditorFixture;

TEST_F(SqlEditorLayout, ResultGridAndMessagesFitAndTheWindowHasItsOwnIcon)
{
    run(QStringLiteral("SELECT * FROM EMP"));
    mainRoadLayoutTestExpectFits(editor, QStringLiteral("sqleditor-result"));
    // The grid's rows are as tall as a line of its font (the values are not read).
    TVDBGrid* grid = editor->ResultFrame->DBGrid;
    EXPECT_GE(grid->DefaultRowHeight(), grid->fontMetrics().height());
    // The table does not exist, so the statement fails and the editor has an error message to show
    // in place of a result.
    run(QStringLiteral("SELECT * FROM NO_SUCH_TABLE"));
    mainRoadLayoutTestExpectFits(editor, QStringLiteral("sqleditor-messages"));
    // The attribute tells whether the window was given an icon itself. windowIcon() alone would
    // not prove that, since it falls back to the application's icon.
    EXPECT_TRUE(editor->testAttribute(Qt::WA_SetWindowIcon)) << "not Qt's default window icon";
    EXPECT_FALSE(editor->windowIcon().isNull());
}

TEST(DialogLayout, BindDialogFits)
{
    // The dialog receives a pointer to this list. Declared first, the list is destroyed last and
    // stays valid for as long as the dialog lives.
    QStringList names{QStringLiteral("EMPNO"), QStringLiteral("$DEPARTMENT_NAME$"),
                      QStringLiteral("HIREDATE")};
    TfrmInpBind dialog;
    dialog.SetVariableNames(&names);
    dialog.show();
    mainRoadLayoutTestExpectFits(&dialog, QStringLiteral("bind"));
}

TEST(DialogLayout, BreakDialogFits)
{
    REQUIRE_SERVER();
    // The dialog shows only for a call that runs on a session and outlasts the delay.
    const auto db = zelvar::test::openSession(QStringLiteral("LAYOUTBRK"));
    zelvar::oci::BreakDialogOptions options;
    options.delayMs = 50;
    // The call lasts until the dialog has been looked at.
    bool seen = false;
    // The promise ties the two sides together: the call waits on the future, and the poll fulfils
    // it once the dialog has been checked, so the dialog cannot close in the middle of the check.
    std::promise<void> looked;
    std::future<void> lookedAt = looked.get_future();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->objectName() == QLatin1String(zelvar::oci::kBreakDialogName)) {
                // Set before the check because that processes events and may let the timer fire
                // again; a second set_value() on the same promise would throw.
                seen = true;
                mainRoadLayoutTestExpectFits(w, QStringLiteral("break"));
                looked.set_value();
                return;
            }
    });
    poll.start();
    // The wait inside the call is limited to 120 seconds, so if the dialog never appears the test
    // fails on seen and does not hang.
    zelvar::oci::runWithBreakDialog(
        db.get(), [&] { lookedAt.wait_for(std::chrono::seconds(120)); }, options);
    poll.stop();
    EXPECT_TRUE(seen);
}

TEST(DialogLayout, MessageBoxesFit)
{
    using namespace zelvar::platform;
    // The cases differ in what decides the width of the box: a long line beside an icon, a text of
    // two lines over three buttons, and a text of two characters under a title of eleven, where
    // the title needs more room than the text.
    struct Case {
        const char* name;
        MessageRequest request;
    } cases[] = {
        {"message-error",
         {QStringLiteral("ORA-00942: 表またはビューが存在しません。"), QStringLiteral("エラー"),
          MB_OK | MB_ICONERROR}},
        {"message-question",
         {QStringLiteral("変更が保存されていません。\r\n保存しますか？"),
          QStringLiteral("データベースの切断の確認"), MB_YESNOCANCEL | MB_ICONQUESTION}},
        {"message-short", {QStringLiteral("完了"), QStringLiteral("トランザクションの確認"), MB_OK}},
    };
    for (const Case& c : cases)
        expectModalFits(QString::fromLatin1(c.name), [&] { showQMessageBox(c.request); });
}

using MainWindowLayout = MainFormFixture;

TEST_F(MainWindowLayout, FitsAndScrollsToChildWindowsWhenShrunk)
{
    form().resize(1000, 700);
    form().show();
    ASSERT_TRUE(logon(appLogon(), QString()));
    auto* child = new QMdiSubWindow;
    child->setWindowTitle(QStringLiteral("SQL エディタ - 無題"));
    frmMain->ClientArea->addSubWindow(child);
    // The child spans to x = 900 and y = 600. That fits the main window of 1000 by 700, but after
    // the shrink to 600 by 450 it sticks out on both sides, so both scroll bars are expected.
    child->setGeometry(300, 200, 600, 400);
    child->show();
    mainRoadLayoutTestExpectFits(&form(), QStringLiteral("main"));
    form().resize(600, 450);
    QApplication::processEvents();
    QMdiArea* area = frmMain->ClientArea;
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible()) << "a child cut off on the right scrolls into view";
    EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << "a child cut off below scrolls into view";
    saveScreenshot(&form(), QStringLiteral("main-shrunk"));
}

} // namespace
