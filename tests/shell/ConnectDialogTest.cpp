// The logon dialog on its own: the saved list and its sorting, loading an entry,
// typing a user, the list kept up to date on OK, the window settings, the pop-up menu.
#include "core/SettingsFixture.h"

#include "core/Settings.h"
#include "core/SettingsConnections.h"
#include "shell/DBConnect.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

void pressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

std::shared_ptr<TSortRec> rec(const QString& user, const QString& password, const QString& server,
                              int useCount = 0, const QString& lastLogon = QString(),
                              const QString& comment = QString(),
                              const QString& mode = QStringLiteral("Normal"))
{
    auto r = std::make_shared<TSortRec>();
    r->user = user;
    r->password = password;
    r->server = server;
    r->useCount = useCount;
    r->lastLogon = lastLogon;
    r->comment = comment;
    r->mode = mode;
    return r;
}

class ConnectDialogTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        ClearLogonItems();
        CurrentUser.clear();
        CurrentServer.clear();
        CurrentPassword.clear();
        LogonListViewStyle = false;
        LogonListSortType = 1;
        ReadOnlyLogon = false;
    }
    void TearDown() override
    {
        dialog.reset();
        ClearLogonItems();
        SettingsFixture::TearDown();
    }

    // Stores the list and the last logon in TELO.CFG, as an earlier run left them.
    void saveList(const QList<std::shared_ptr<TSortRec>>& items, const QString& lastUser = QString(),
                  const QString& lastServer = QString())
    {
        LogonList = items;
        CurrentUser = lastUser;
        CurrentServer = lastServer;
        SaveLogonItems(ConfigFileName);
        ClearLogonItems();
        CurrentUser.clear();
        CurrentServer.clear();
    }

    TfrmDBConnect& open()
    {
        dialog = std::make_unique<TfrmDBConnect>();
        dialog->show();
        return *dialog;
    }

    QStringList column(int c) const
    {
        QStringList texts;
        for (int i = 0; i < dialog->lvConnect->topLevelItemCount(); ++i)
            texts << dialog->lvConnect->topLevelItem(i)->text(c);
        return texts;
    }
    void select(int row) { dialog->lvConnect->setCurrentItem(dialog->lvConnect->topLevelItem(row)); }
    int selectedRow() const
    {
        return dialog->lvConnect->indexOfTopLevelItem(dialog->lvConnect->currentItem());
    }

    std::unique_ptr<TfrmDBConnect> dialog;
};

} // namespace

TEST_F(ConnectDialogTest, EmptyListShowsOnlyTheNewConnection)
{
    TfrmDBConnect& d = open();
    EXPECT_EQ(column(0), QStringList{QStringLiteral("新規接続")});
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_TRUE(d.cmbUserName->currentText().isEmpty());
    EXPECT_TRUE(d.InpPassWord->text().isEmpty());
    EXPECT_TRUE(d.cmbServerName->currentText().isEmpty());
    EXPECT_EQ(d.cmbAuthentMode->currentText(), QStringLiteral("Normal"));
    EXPECT_TRUE(d.cbAddList->isChecked());
    // The designed 550 by 435 pixels, wider when the list's columns need it.
    EXPECT_EQ(d.height(), 435);
    EXPECT_GE(d.width(), 550);
    int columns = 0;
    for (int i = 0; i < 5; ++i)
        columns += d.lvConnect->columnWidth(i);
    EXPECT_LT(columns, d.lvConnect->viewport()->width() + 1) << "every column shows";
    EXPECT_EQ(frmDBConnect, nullptr) << "the global belongs to the logon flow";
}

TEST_F(ConnectDialogTest, LastLogonIsPreselectedWhateverItsCaseAndLoadsTheFields)
{
    saveList({rec("SCOTT", "tiger", "ORCL", 3, "2026.01.02 10:00:00", "test db", "SYSDBA"),
              rec("ZELVAR", "", "DEV")},
             "scott", "orcl");
    TfrmDBConnect& d = open();
    ASSERT_EQ(selectedRow(), 1);
    EXPECT_EQ(d.cmbUserName->currentText(), QStringLiteral("SCOTT"));
    EXPECT_EQ(d.InpPassWord->text(), QStringLiteral("tiger"));
    EXPECT_EQ(d.cmbServerName->currentText(), QStringLiteral("ORCL"));
    EXPECT_EQ(d.InpDBComments->text(), QStringLiteral("test db"));
    EXPECT_EQ(d.cmbAuthentMode->currentText(), QStringLiteral("SYSDBA"));
    EXPECT_TRUE(d.cbSavePass->isChecked());
    // An entry without a password leaves "保存" off and the box empty.
    select(2);
    EXPECT_EQ(d.cmbUserName->currentText(), QStringLiteral("ZELVAR"));
    EXPECT_TRUE(d.InpPassWord->text().isEmpty());
    EXPECT_FALSE(d.cbSavePass->isChecked());
    EXPECT_EQ(d.cmbAuthentMode->currentText(), QStringLiteral("Normal"));
    // The new connection clears the fields again.
    select(0);
    EXPECT_TRUE(d.cmbUserName->currentText().isEmpty());
    EXPECT_TRUE(d.cmbServerName->currentText().isEmpty());
    // Report view: the sub-items.
    EXPECT_EQ(dialog->lvConnect->topLevelItem(1)->text(3), QStringLiteral("3"));
    EXPECT_EQ(dialog->lvConnect->topLevelItem(1)->text(4), QStringLiteral("2026.01.02 10:00:00"));
}

TEST_F(ConnectDialogTest, SortOrdersPutTheRightEntryFirst)
{
    saveList({rec("B", "", "S2", 1, "2026.01.01 00:00:00", "c"), rec("A", "", "S3", 0, "", "a"),
              rec("C", "", "S1", 7, "2026.03.01 00:00:00", "b")});
    const struct {
        int sort;
        QStringList users;
    } cases[] = {
        {1, {"新規接続", "A", "B", "C"}}, {2, {"新規接続", "C", "B", "A"}}, {3, {"新規接続", "A", "C", "B"}},
        {4, {"新規接続", "C", "B", "A"}}, {5, {"新規接続", "C", "B", "A"}}, // never used comes last
    };
    open();
    for (const auto& c : cases) {
        dialog->SortTypeClick(c.sort);
        EXPECT_EQ(column(0), c.users) << "sort " << c.sort;
        EXPECT_EQ(LogonListSortType, c.sort);
    }
    // The icon view shows "user@database" as the caption.
    dialog->ViewStyleClick(1);
    EXPECT_TRUE(LogonListViewStyle);
    EXPECT_EQ(column(0).mid(1), (QStringList{"C@S1", "B@S2", "A@S3"}));
}

TEST_F(ConnectDialogTest, TypingAUserFillsOrEmptiesTheOtherFields)
{
    saveList({rec("SCOTT", "tiger", "ORCL", 0, "", "mine")});
    TfrmDBConnect& d = open();
    d.cmbUserName->setEditText(QStringLiteral("SCOTT"));
    EXPECT_EQ(d.InpPassWord->text(), QStringLiteral("tiger"));
    EXPECT_EQ(d.cmbServerName->currentText(), QStringLiteral("ORCL"));
    EXPECT_TRUE(d.cbSavePass->isChecked());
    d.cbReadOnly->setChecked(true);
    d.cmbUserName->setEditText(QStringLiteral("SCOT"));
    EXPECT_TRUE(d.InpPassWord->text().isEmpty());
    EXPECT_TRUE(d.cmbServerName->currentText().isEmpty());
    EXPECT_TRUE(d.InpDBComments->text().isEmpty());
    EXPECT_FALSE(d.cbSavePass->isChecked());
    EXPECT_FALSE(d.cbReadOnly->isChecked());
    // Typed letters become capitals.
    d.cmbUserName->lineEdit()->insert(QStringLiteral("abc"));
    EXPECT_EQ(d.cmbUserName->currentText(), QStringLiteral("SCOTABC"));
}

TEST_F(ConnectDialogTest, OkKeepsTheSavedListUpToDate)
{
    saveList({rec("SCOTT", "tiger", "ORCL", 2)});
    TfrmDBConnect& d = open();
    // A new pair with "保存" off: stored without its password.
    select(0);
    d.cmbUserName->setEditText(QStringLiteral("ZELVAR"));
    d.InpPassWord->setText(QStringLiteral("secret"));
    d.cmbServerName->setEditText(QStringLiteral("<local>"));
    d.cbReadOnly->setChecked(true);
    d.btnOKClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(LogonList.size(), 2);
    EXPECT_EQ(LogonList[1]->user, QStringLiteral("ZELVAR"));
    EXPECT_TRUE(LogonList[1]->password.isEmpty());
    EXPECT_EQ(LogonList[1]->server, QStringLiteral("<local>"));
    EXPECT_TRUE(LogonList[1]->readOnly);
    EXPECT_EQ(LogonList[1]->useCount, 0);
    EXPECT_EQ(CurrentUser, QStringLiteral("ZELVAR"));
    EXPECT_EQ(CurrentPassword, QStringLiteral("secret"));
    EXPECT_TRUE(CurrentServer.isEmpty()) << "<LOCAL> in any case means no server name";
    EXPECT_TRUE(ReadOnlyLogon);
    dialog.reset();

    // The saved pair, typed in small letters, with the list box off: removed.
    TfrmDBConnect& d2 = open();
    d2.cmbUserName->setEditText(QStringLiteral("scott"));
    d2.cmbServerName->setEditText(QStringLiteral("orcl"));
    d2.InpPassWord->setText(QStringLiteral("x"));
    d2.cbAddList->setChecked(false);
    d2.btnOKClick();
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(LogonList[0]->user, QStringLiteral("ZELVAR"));
    dialog.reset();

    // A new pair with the list box off adds nothing; a saved one with it on counts up.
    TfrmDBConnect& d3 = open();
    d3.cmbUserName->setEditText(QStringLiteral("NOBODY"));
    d3.cbAddList->setChecked(false);
    d3.btnOKClick();
    EXPECT_EQ(LogonList.size(), 1);
    dialog.reset();
    TfrmDBConnect& d4 = open();
    d4.cmbUserName->setEditText(QStringLiteral("ZELVAR"));
    d4.cmbServerName->setEditText(QStringLiteral("<LOCAL>"));
    d4.InpPassWord->setText(QStringLiteral("secret"));
    d4.cbSavePass->setChecked(true);
    d4.btnOKClick();
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(LogonList[0]->password, QStringLiteral("secret"));
    EXPECT_GE(LogonList[0]->useCount, 1);
}

TEST_F(ConnectDialogTest, EmptyUserIsRefusedAndTheDialogStays)
{
    TfrmDBConnect& d = open();
    d.InpPassWord->setText(QStringLiteral("pw"));
    d.btnOKClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("警告: 接続情報を正しく入力してください。"));
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.InpPassWord->text(), QStringLiteral("pw"));
    EXPECT_TRUE(LogonList.isEmpty());
    EXPECT_FALSE(configText().contains(QStringLiteral("[Logon]")));
}

TEST_F(ConnectDialogTest, WindowSettingsAreWrittenOnlyOnOk)
{
    writeConfig({"[Logon]", "Height=500", "Width=640", "ColumnsWidth2=200"});
    TfrmDBConnect& d = open();
    EXPECT_EQ(d.size(), QSize(640, 500));
    EXPECT_EQ(d.lvConnect->columnWidth(1), 200);
    EXPECT_EQ(d.lvConnect->columnWidth(2), 150);
    // The layout rule follows the width.
    EXPECT_EQ(d.cmbUserName->width(), 640 - 220);
    EXPECT_EQ(d.btnHelp->geometry().right() + 1, 640 - 126);
    EXPECT_LT(d.btnCancel->geometry().right(), d.btnHelp->x());
    EXPECT_LT(d.btnOK->geometry().right(), d.btnCancel->x());
    d.resize(700, 500);
    d.reject();
    dialog.reset();
    EXPECT_TRUE(configText().contains(QStringLiteral("Width=640")));
    TfrmDBConnect& d2 = open();
    d2.resize(700, 480);
    d2.cmbUserName->setEditText(QStringLiteral("U"));
    d2.btnOKClick();
    EXPECT_TRUE(configText().contains(QStringLiteral("Width=700")));
    EXPECT_TRUE(configText().contains(QStringLiteral("Height=480")));
    // The last logon's column is at least its designed 65 pixels, wider for its texts.
    const int lastLogonWidth = d2.lvConnect->columnWidth(4);
    EXPECT_GE(lastLogonWidth, 65);
    EXPECT_TRUE(configText().contains(QStringLiteral("ColumnsWidth5=%1").arg(lastLogonWidth)));
}

TEST_F(ConnectDialogTest, PopupDeletesTheSelectedEntryOnly)
{
    saveList({rec("A", "", "S"), rec("B", "", "S")});
    TfrmDBConnect& d = open();
    select(0);
    d.PopupMenu1Popup();
    EXPECT_FALSE(d.miDelete->isVisible());
    select(1);
    d.PopupMenu1Popup();
    EXPECT_TRUE(d.miDelete->isVisible());
    d.miDelete->trigger();
    EXPECT_EQ(column(0), (QStringList{"新規接続", "B"}));
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(d.cmbUserName->count(), 1);
    EXPECT_TRUE(d.cmbUserName->currentText().isEmpty());
    // The list is written back when the dialog goes, whatever its result.
    d.reject();
    dialog.reset();
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(LogonList[0]->user, QStringLiteral("B"));
}

TEST_F(ConnectDialogTest, KeysMoveTheFocusAndF9Connects)
{
    saveList({rec("SCOTT", "tiger", "ORCL")});
    TfrmDBConnect& d = open();
    d.activateWindow();
    select(1);
    d.lvConnect->setFocus();
    pressKey(d.lvConnect, Qt::Key_Return);
    EXPECT_EQ(d.focusWidget(), d.btnOK);
    // Double-clicking the password label shows the password.
    QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(d.lblPassword, &click);
    EXPECT_EQ(d.InpPassWord->echoMode(), QLineEdit::Normal);
    pressKey(d.InpDBComments, Qt::Key_F9);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(CurrentUser, QStringLiteral("SCOTT"));
    EXPECT_EQ(CurrentServer, QStringLiteral("ORCL"));
}

TEST_F(ConnectDialogTest, LocalServerLogonIsStampedAndChosenAgain)
{
    TfrmDBConnect& d = open();
    d.cmbUserName->setEditText(QStringLiteral("ZELVAR"));
    d.InpPassWord->setText(QStringLiteral("zelvar"));
    d.cmbServerName->setEditText(QStringLiteral("<local>"));
    d.btnOKClick();
    EXPECT_TRUE(CurrentServer.isEmpty());
    dialog.reset();
    EXPECT_TRUE(CurrentServer.isEmpty()) << "the connect that follows uses the mapped server";
    LoadLogonItems(ConfigFileName);
    ASSERT_EQ(LogonList.size(), 1);
    EXPECT_EQ(LogonList[0]->useCount, 1);
    EXPECT_FALSE(LogonList[0]->lastLogon.isEmpty());
    ClearLogonItems();
    open();
    EXPECT_EQ(selectedRow(), 1);
    EXPECT_EQ(dialog->cmbServerName->currentText(), QStringLiteral("<local>"));
}

TEST_F(ConnectDialogTest, CancelLeavesTheSavedFileAlone)
{
    saveList({rec("SCOTT", "", "ORCL", 2, "2026.01.02 10:00:00")}, "SCOTT", "ORCL");
    const QByteArray before = configBytes();
    open().reject();
    dialog.reset();
    EXPECT_EQ(configBytes(), before);
}
