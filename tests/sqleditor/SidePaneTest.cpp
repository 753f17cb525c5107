// The side pane: its sizes and pages, the file trees and their folder monitors, and the
// file commands of the trees.
#include "SidePaneFixture.h"

#include "components/DirMonitor.h"
#include "shell/WindowOpeners.h"
#include "sqleditor/ObjectView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {
// Names of the root's direct children in tree order; anything deeper is left out. A tree without a
// root and a root without children both give an empty list.
QStringList treeFiles(const QTreeWidget* tree)
{
    QStringList names;
    if (tree->topLevelItemCount() == 0) return names;
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        names << root->child(i)->text(0);
    return names;
}

// Lets the folder watches see a change and gives the monitors their tick.
void deliverFolderChanges(TDirMonitor* monitor)
{
    // Change notices arrive through the event loop, so it is turned until the monitor is
    // signalled, for five seconds at most. The poll follows in either case: a notice that did not
    // come then shows as a failed expectation in the test and not as a hang.
    QDeadlineTimer deadline(5000);
    while (!monitor->Signalled() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    TDirMonitor::PollMonitors();
}
} // namespace

// Walks the pane through its three widths: 30 collapsed, 220 from OptTeloWindowWidth at normal
// size, and the window's width less 100 when widened. The folder monitors are expected to be
// active once the pane is open and inactive while it is collapsed.
TEST_F(SidePaneFixture, ThePaneOpensWidensAndComesBackAsItWasClosed)
{
    TSidePane* pane = editor->pnlTeloWindow;
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->PaneState(), psCollapsed);
    EXPECT_EQ(pane->PaneWidth(), 30);
    EXPECT_FALSE(pane->ContentsVisible());
    EXPECT_FALSE(editor->FolderMonitor1->Active());

    pane->btnShowTeloWindowClick();
    EXPECT_EQ(pane->PaneState(), psNormal);
    EXPECT_EQ(pane->PaneWidth(), 220);
    EXPECT_TRUE(editor->FolderMonitor1->Active() && editor->FolderMonitor2->Active());
    pane->btnShowTeloWindowClick();
    EXPECT_EQ(pane->PaneState(), psWidened);
    EXPECT_EQ(pane->PaneWidth(), editor->width() - 100);

    // Closed while widened: the next opening widens it again.
    pane->btnCloseTeloWindowClick();
    EXPECT_EQ(pane->PaneWidth(), 30);
    EXPECT_FALSE(pane->ContentsVisible());
    EXPECT_FALSE(editor->FolderMonitor1->Active());
    // ShiftCtrl3 opens a collapsed pane and, further down, collapses an open one; opening brings
    // back the state the pane was closed in.
    pane->ShiftCtrl3();
    EXPECT_EQ(pane->PaneState(), psWidened);
    EXPECT_EQ(pane->PaneWidth(), editor->width() - 100);

    // Shift+Ctrl+2 switches between normal and widened; closed at normal size it
    // opens at normal size again.
    pane->ShiftCtrl2();
    EXPECT_EQ(pane->PaneState(), psNormal);
    pane->ShiftCtrl3();
    EXPECT_EQ(pane->PaneWidth(), 30);
    pane->btnShowTeloWindowClick();
    EXPECT_EQ(pane->PaneState(), psNormal);
    EXPECT_EQ(pane->PaneWidth(), 220);

    // While its splitter is dragged the pane may grow to the window's width - 100 only.
    QWidget* handle = pane->VSplitter1->handle(1);
    // Press and release go straight to the handle before the splitter's second widget, as the
    // width limit is tied to the drag: it is set by the press and lifted by the release.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), handle->mapToGlobal(QPointF(1, 1)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &press);
    EXPECT_EQ(pane->maximumWidth(), editor->width() - 100);
    // Asks for nothing on the first side and the whole window for the pane, so only the limit set
    // by the press can hold the pane back.
    pane->VSplitter1->setSizes({0, editor->width()});
    EXPECT_LE(pane->width(), editor->width() - 100);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), handle->mapToGlobal(QPointF(1, 1)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &release);
    EXPECT_EQ(pane->maximumWidth(), QWIDGETSIZE_MAX);

    // A page button on the collapsed pane opens it on its page.
    pane->btnCloseTeloWindowClick();
    // Pages are numbered from 1 while the tab index counts from 0: page 2 is index 1, the
    // favourites.
    pane->btnPageClick(2);
    EXPECT_TRUE(pane->ContentsVisible());
    EXPECT_EQ(pane->pcTeloWindow->currentIndex(), 1);
    EXPECT_TRUE(pane->btnFavorites->isChecked());
}

// Starts the editor with page 3 chosen and a known user list. Both have to be set before
// SidePaneFixture::SetUp, which copies startPage into OptTeloPage and then runs the base SetUp.
class SidePaneOnObjectView : public SidePaneFixture {
protected:
    void SetUp() override
    {
        startPage = 3;
        savedUsers_ = UserNameList;
        // The current user stands between two others, so a combo that merely kept its first or
        // last entry would not pass the test on its text.
        UserNameList = {QStringLiteral("SYS"), CurrentUser.toUpper(), QStringLiteral("SYSTEM")};
        SidePaneFixture::SetUp();
    }
    void TearDown() override
    {
        SidePaneFixture::TearDown();
        UserNameList = savedUsers_;
    }

private:
    QStringList savedUsers_;
};

// The start page counts even though the pane is collapsed: page 3 gives index 2 with its button
// down, and the owner combo holds all three users with the current one chosen, before anything has
// been opened.
TEST_F(SidePaneOnObjectView, AWindowStartsOnTheSettingsPageWithItsOwnerComboFilled)
{
    TSidePane* pane = editor->pnlTeloWindow;
    EXPECT_EQ(pane->PaneState(), psCollapsed);
    EXPECT_EQ(pane->pcTeloWindow->currentIndex(), 2);
    EXPECT_TRUE(pane->btnObjectView->isChecked());
    EXPECT_EQ(pane->tabObjectView->cmbOwner->count(), UserNameList.size());
    EXPECT_EQ(pane->tabObjectView->cmbOwner->currentText(), CurrentUser.toUpper());
}

// The page buttons show pictures and name their pages in the hint, not bare letters.
TEST_F(SidePaneFixture, PageButtonsShowPicturesWithTheirNamesAsHints)
{
    TSidePane* pane = editor->pnlTeloWindow;
    ASSERT_TRUE(pane);
    const std::pair<QToolButton*, QString> buttons[] = {
        {pane->btnExplorer, QStringLiteral("ＳＱＬエクスプローラ")},
        {pane->btnFavorites, QStringLiteral("お気に入り")},
        {pane->btnObjectView, QStringLiteral("オブジェクト・ビュー")},
        {pane->btnTemplate, QStringLiteral("ＳＱＬガイド")}};
    for (const auto& [button, name] : buttons) {
        EXPECT_TRUE(button->text().isEmpty()) << button->text().toStdString();
        EXPECT_FALSE(button->icon().isNull()) << name.toStdString();
        EXPECT_EQ(button->toolTip(), name);
    }
    // Compares each pair of buttons once, 4 * 3 / 2 = 6 comparisons. QIcon has no comparison of
    // its pictures, so both are drawn at 16 by 16 and compared as images.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(buttons[i].first->icon().pixmap(16, 16).toImage(),
                      buttons[j].first->icon().pixmap(16, 16).toImage())
                << i << " " << j;
}

// Both trees are filled by visiting their pages once the files exist. NOTE.TXT stays out of the
// explorer because its extension is not the SQL of OptSqlFileExt.
TEST_F(SidePaneFixture, AFolderChangeRefillsOnlyItsOwnTree)
{
    writeSql(sqlFile("ONE.SQL"), {"SELECT 1 FROM DUAL"});
    writeSql(OptFavoritesFolder + QStringLiteral("/FAV.SQL"), {"SELECT 2 FROM DUAL"});
    writeSql(sqlFile("NOTE.TXT"), {"not listed"});
    TSidePane* pane = editor->pnlTeloWindow;
    pane->btnPageClick(1);
    pane->btnPageClick(2);
    ASSERT_EQ(pane->SQLExplorer->topLevelItem(0)->text(0), OptSqlFolder);
    EXPECT_EQ(treeFiles(pane->SQLExplorer), QStringList{"ONE.SQL"});
    EXPECT_EQ(pane->Favorites->topLevelItem(0)->text(0), QStringLiteral("お気に入り"));
    EXPECT_EQ(treeFiles(pane->Favorites), QStringList{"FAV.SQL"});

    // With the favourites page shown, a new file of the SQL folder shows up in the
    // explorer tree; the favourites tree is not rebuilt (its items stay the same).
    QTreeWidgetItem* favouriteItem = pane->Favorites->topLevelItem(0)->child(0);
    writeSql(sqlFile("TWO.SQL"), {"SELECT 3 FROM DUAL"});
    deliverFolderChanges(editor->FolderMonitor1);
    EXPECT_EQ(treeFiles(pane->SQLExplorer), (QStringList{"ONE.SQL", "TWO.SQL"}));
    EXPECT_EQ(pane->Favorites->topLevelItem(0)->child(0), favouriteItem);

    // A run pauses both monitors and gives them back.
    run(QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_TRUE(editor->FolderMonitor1->Active() && editor->FolderMonitor2->Active());
}

// Takes two files through opening, dropping, renaming and deletion. XDG_DATA_HOME points at the
// test folder meanwhile, because the desktop trash lies in Trash/files below it; without that a
// deleted file would land in the user's own trash.
TEST_F(SidePaneFixture, TreeFileCommandsOpenRenameAndDeleteToTheTrash)
{
    TempFolder home;
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", folder.path().toUtf8());
    writeSql(sqlFile("A.SQL"), {"SELECT 'A' FROM DUAL"});
    writeSql(sqlFile("B.SQL"), {"SELECT 'B' FROM DUAL"});
    TSidePane* pane = editor->pnlTeloWindow;
    pane->btnPageClick(1);
    QTreeWidgetItem* root = pane->SQLExplorer->topLevelItem(0);
    QTreeWidgetItem* a = root->child(0);

    // The pop-up offers the folder commands on the root, the file commands on a file.
    const auto shown = [&] {
        pane->ExplorerPopupPopup();
        QStringList names;
        for (QAction* act : pane->ExplorerPopup->actions())
            if (act->isVisible()) names << act->objectName();
        return names;
    };
    pane->SQLExplorer->setCurrentItem(root);
    EXPECT_EQ(shown(), (QStringList{"StartExplorer1", "ChangeRoot1", "Refresh1"}));
    pane->StartExplorer1Click();
    EXPECT_EQ(openedFolders, QStringList{OptSqlFolder});
    pane->SQLExplorer->setCurrentItem(a);
    EXPECT_EQ(shown(), (QStringList{"RunSQL1", "DeleteFile1", "RenameFile1"}));

    pane->TreeDblClick(a);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 'A' FROM DUAL"));
    // A file node dropped on the editor opens the same way.
    pane->SQLExplorer->setCurrentItem(root->child(1));
    // B.SQL is dropped while A.SQL's text is still in the editor, so the changed text can only
    // come from the drop.
    ASSERT_TRUE(editor->SQLTextDragOver(pane->SQLExplorer));
    editor->SQLTextDragDrop(editor->SQLText, pane->SQLExplorer, QPoint());
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 'B' FROM DUAL"));

    // A rename onto an existing name is refused and the old name comes back.
    messages.shown.clear();
    // Setting the text of an item makes the tree report a changed item, as the end of in-place
    // editing does, so the rename runs inside this call.
    a->setText(0, QStringLiteral("B.SQL"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(
        messages.shown.first().text,
        QStringLiteral(
            "｢B.SQL｣ "
            "の名前を変更できません。指定されたファイル名は既に存在します。別の名前を指定して下さい。"));
    // The old name may come back only on a later turn of the event loop, so pending events run
    // first. From here on items are taken from the tree again and not through a, which a refilled
    // tree would no longer hold.
    QApplication::processEvents();
    EXPECT_EQ(treeFiles(pane->SQLExplorer), (QStringList{"A.SQL", "B.SQL"}));
    EXPECT_TRUE(QFile::exists(sqlFile("A.SQL")));

    pane->SQLExplorer->topLevelItem(0)->child(0)->setText(0, QStringLiteral("C.SQL"));
    EXPECT_TRUE(QFile::exists(sqlFile("C.SQL")));
    EXPECT_FALSE(QFile::exists(sqlFile("A.SQL")));

    // Delete asks first and moves the file to the desktop trash.
    messages.shown.clear();
    messages.setAnswer(IDYES);
    // Renaming has not moved the item: C.SQL still sits at index 0 where A.SQL was, so index 1 is
    // B.SQL.
    pane->SQLExplorer->setCurrentItem(pane->SQLExplorer->topLevelItem(0)->child(1));
    pane->DeleteFile1Click();
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_FALSE(QFile::exists(sqlFile("B.SQL")));
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/Trash/files/B.SQL")));
    qputenv("XDG_DATA_HOME", oldData);
}

// A failed open has three things to leave right: one warning with the full path, the old text
// untouched, and no entry in the recent files, which SetUp emptied.
TEST_F(SidePaneFixture, OpeningAMissingFileWarnsAndKeepsTheText)
{
    editor->SQLText->setText(QStringLiteral("SELECT 1 FROM DUAL"));
    editor->OpenSqlFile(sqlFile("GONE.SQL"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().text,
              QStringLiteral("ファイル ｢%1｣ は、見つかりません。").arg(sqlFile("GONE.SQL")));
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_TRUE(SqlFileHistory.isEmpty());
}

TEST_F(SidePaneFixture, FavouritesAndCompareSubmenusListFilesAndOtherEditors)
{
    writeSql(OptFavoritesFolder + QStringLiteral("/Daily.SQL"), {"SELECT 'D' FROM DUAL"});
    QMenu favourites;
    editor->FillFavoritesMenu(&favourites);
    ASSERT_EQ(favourites.actions().size(), 1);
    EXPECT_EQ(favourites.actions()[0]->text(), QStringLiteral("Daily"));
    favourites.actions()[0]->trigger();
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 'D' FROM DUAL"));

    auto* other = new TfrmSQLEditor();
    // The second editor has no parent, so this list is what gets it deleted in TearDown.
    extraEditors << other;
    QMenu compare;
    editor->FillCompareMenu(&compare);
    ASSERT_EQ(compare.actions().size(), 1);
    EXPECT_EQ(compare.actions()[0]->text(), QStringLiteral("&1 (無題2) "));
    // The items are enabled once the compare window is there.
    EXPECT_FALSE(compare.actions()[0]->isEnabled());
    zelvar::shell::WindowClass compareWindow;
    compareWindow.create = [](const zelvar::shell::WindowArgs&) -> QWidget* { return nullptr; };
    zelvar::shell::registerWindowClass(QStringLiteral("TfrmCompareText"), compareWindow);
    compare.actions()[0]->trigger();
    zelvar::shell::unregisterWindowClass(QStringLiteral("TfrmCompareText"));
    // Role 1 goes to the editor whose menu was used, role 2 to the one picked from it.
    EXPECT_EQ(editor->CompareRole, 1);
    EXPECT_EQ(other->CompareRole, 2);
}
