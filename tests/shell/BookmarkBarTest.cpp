// The bookmark bar on the embedded server: the .BMK file per logon user, drops from
// the object list, the pop-up commands, docking and the sizes kept in [DeskTop].
#include "MainFormFixture.h"

#include "components/ListViewEx.h"
#include "components/WinSplit.h"
#include "core/SettingsDesktop.h"
#include "platform/TextFiles.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

using namespace zelvar::test;
using zelvar::shell::ImageIndexRole;

namespace {

struct Row {
    QString name, owner, type;
    int image;
};

class BookmarkBarTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        form().resize(1000, 700);
        form().show();
        settle();
    }
    void TearDown() override
    {
        delete source;
        MainFormFixture::TearDown();
    }
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    QString bmk(const QString& user) const { return BookmarkFilePath(user); }
    void writeBmk(const QString& user, const QStringList& lines)
    {
        zelvar::platform::saveSjisLines(bmk(user), lines);
    }
    QStringList readBmk(const QString& user) const { return zelvar::platform::loadTextLines(bmk(user)); }

    // The bookmarks as "owner.name type comment" lines, in list order.
    QStringList bookmarks() const
    {
        QStringList out;
        TListViewEx* list = frmMain->BookmarkList;
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            out << QStringLiteral("%1.%2 %3 %4")
                       .arg(item->text(1), item->text(0), item->text(2), item->text(3));
        }
        return out;
    }

    // A stand-in for the object browser's list: named as the browser names it, with
    // its rows and the given ones selected.
    QTreeWidget* objectList(const QList<Row>& rows, const QList<int>& selected,
                            const QString& name = "lvObject")
    {
        delete source;
        source = new TListViewEx;
        source->setObjectName(name);
        source->setColumnCount(3);
        source->setSelectionMode(QAbstractItemView::ExtendedSelection);
        for (const Row& r : rows) {
            auto* item = new QTreeWidgetItem(source, {r.name, r.owner, r.type});
            item->setData(0, ImageIndexRole, r.image);
        }
        for (int index : selected)
            source->topLevelItem(index)->setSelected(true);
        return source;
    }
    // The centre of a bookmark in the bar's current view (outside every item: -1).
    QPoint at(int row) const
    {
        auto* view = qobject_cast<QAbstractItemView*>(frmMain->BookmarkView->currentWidget());
        if (row < 0) return QPoint(view->viewport()->width() - 2, view->viewport()->height() - 2);
        return view->visualRect(view->model()->index(row, 0)).center();
    }

    QTreeWidget* source = nullptr;
};

const QList<Row> demoRows = {
    {"DEPT", "ZELVAR", "TABLE", 0},
    {"EMP", "ZELVAR", "TABLE", 0},
    {"CUSTOMERS", "ZELVAR", "TABLE", 0},
    {"ALL_TABLES", "", "", 27},
};

TEST_F(BookmarkBarTest, DropsLandBeforeTheTargetInDragOrderAndOnlyOnce)
{
    REQUIRE_SERVER();
    writeBmk("ZELVAR", {"ZELVAR;ORDERS;TABLE;受注", "ZELVAR;PRODUCTS;TABLE;商品"});
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    ASSERT_EQ(bookmarks().size(), 2);
    settle();
    QTreeWidget* list = objectList(demoRows, {2, 0, 1});
    frmMain->AddDroppedBookmarks(list, at(1));
    const QStringList expected = {"ZELVAR.ORDERS TABLE 受注", "ZELVAR.DEPT TABLE 部署",
                                  "ZELVAR.EMP TABLE 社員", "ZELVAR.CUSTOMERS TABLE 顧客",
                                  "ZELVAR.PRODUCTS TABLE 商品"};
    EXPECT_EQ(bookmarks(), expected);
    frmMain->AddDroppedBookmarks(list, at(0));
    EXPECT_EQ(bookmarks(), expected);
    // Another list view, or a drop outside the items: nothing, or appended at the end.
    frmMain->AddDroppedBookmarks(objectList(demoRows, {3}, "lvOther"), at(0));
    EXPECT_EQ(bookmarks(), expected);
    frmMain->AddDroppedBookmarks(objectList({{"DOCUMENTS", "ZELVAR", "TABLE", 0}}, {0}), at(-1));
    EXPECT_EQ(bookmarks().last(), "ZELVAR.DOCUMENTS TABLE 文書");
}

TEST_F(BookmarkBarTest, TableAndDictionaryViewDroppedTogether)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    frmMain->AddDroppedBookmarks(objectList(demoRows, {1, 3}), at(-1));
    const QStringList got = bookmarks();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], "ZELVAR.EMP TABLE 社員");
    EXPECT_TRUE(got[1].startsWith("SYS.ALL_TABLES VIEW")) << got[1].toStdString();
    EXPECT_EQ(zelvar::shell::listItemImageIndex(frmMain->BookmarkList->topLevelItem(0)), 0);
}

TEST_F(BookmarkBarTest, DisconnectWritesTheFileAndEachUserSeesOwnBookmarks)
{
    REQUIRE_SERVER();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    frmMain->AddDroppedBookmarks(objectList(demoRows, {1}), at(-1));
    dmMain->DB->Close();
    EXPECT_TRUE(bookmarks().isEmpty());
    EXPECT_EQ(readBmk("ZELVAR"), QStringList{"ZELVAR;EMP;TABLE;社員"});

    writeBmk("SYSTEM", {"ZELVAR;DEPT;TABLE;部署"});
    ASSERT_TRUE(logon(dbaLogon(), QStringLiteral("<LOCAL>")));
    EXPECT_EQ(bookmarks(), QStringList{"ZELVAR.DEPT TABLE 部署"});
    // Logging on as another user while connected: the list goes to its own user's
    // file, not to the file of the user logging on.
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    EXPECT_EQ(bookmarks(), QStringList{"ZELVAR.EMP TABLE 社員"});
    EXPECT_EQ(readBmk("SYSTEM"), QStringList{"ZELVAR;DEPT;TABLE;部署"});
}

TEST_F(BookmarkBarTest, MissingFileAndShortLinesWithCommentsFromTheDatabase)
{
    REQUIRE_SERVER();
    ASSERT_FALSE(QFile::exists(bmk("ZELVAR")));
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    EXPECT_TRUE(bookmarks().isEmpty());
    dmMain->DB->Close();
    writeBmk("ZELVAR", {"ZELVAR;DEPT", "ZELVAR;EMP;TABLE;", "ZELVAR;GONE;TABLE;", "ZELVAR;ORDERS;TABLE;a;b"});
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    const QStringList expected = {"ZELVAR.DEPT  部署", "ZELVAR.EMP TABLE 社員", "ZELVAR.GONE TABLE ",
                                  "ZELVAR.ORDERS TABLE a"};
    EXPECT_EQ(bookmarks(), expected);
}

TEST_F(BookmarkBarTest, FailedWriteLogsAWarningAndStillEmptiesTheList)
{
    REQUIRE_SERVER();
    writeBmk("ZELVAR", {"ZELVAR;DEPT;TABLE;部署"});
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    frmMain->AddDroppedBookmarks(objectList(demoRows, {1}), at(-1));
    // A directory stands where the file is renamed to: the write fails.
    QFile::remove(bmk("ZELVAR"));
    QDir().mkdir(bmk("ZELVAR"));
    EventLogLines.clear();
    dmMain->DB->Close();
    EXPECT_TRUE(bookmarks().isEmpty());
    ASSERT_FALSE(EventLogLines.isEmpty());
    EXPECT_TRUE(EventLogLines.first().contains("\t2\t")) << EventLogLines.first().toStdString();
    EXPECT_TRUE(EventLogLines.first().contains("ブックマーク"));
}

TEST_F(BookmarkBarTest, SelectAllTwiceSelectsAllThenNothing)
{
    REQUIRE_SERVER();
    writeBmk("ZELVAR", {"ZELVAR;DEPT;TABLE;d", "ZELVAR;EMP;TABLE;e", "ZELVAR;ORDERS;TABLE;o"});
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    frmMain->BookmarkList->topLevelItem(1)->setSelected(true);
    frmMain->bmSelectAll1Click();
    EXPECT_EQ(frmMain->BookmarkList->selectedItems().size(), 3);
    frmMain->bmSelectAll1Click();
    EXPECT_TRUE(frmMain->BookmarkList->selectedItems().isEmpty());
    // Del removes the selected ones only.
    frmMain->BookmarkList->topLevelItem(0)->setSelected(true);
    frmMain->BookmarkList->topLevelItem(2)->setSelected(true);
    frmMain->bmDelBookmark1Click();
    EXPECT_EQ(bookmarks(), QStringList{"ZELVAR.EMP TABLE e"});
}

TEST_F(BookmarkBarTest, PopupShowsTheCommandsForTheSelection)
{
    REQUIRE_SERVER();
    writeBmk("ZELVAR", {"ZELVAR;DEPT;TABLE;d", "ZELVAR;EMP;TABLE;e", "ZELVAR;EMP_SEQ;SEQUENCE;s"});
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    TfrmMain& f = form();
    struct Case {
        QList<int> selected;
        bool edit, open, property;
    };
    for (const Case& c : {Case{{}, false, false, false}, Case{{0}, true, true, true},
                          Case{{0, 1}, true, true, false}, Case{{2}, true, false, false}}) {
        f.BookmarkList->clearSelection();
        for (int i : c.selected)
            f.BookmarkList->topLevelItem(i)->setSelected(true);
        if (!c.selected.isEmpty())
            f.BookmarkList->setCurrentItem(f.BookmarkList->topLevelItem(c.selected.first()), 0,
                                           QItemSelectionModel::NoUpdate);
        f.BookmarkPopupPopup();
        EXPECT_EQ(f.bmEditObject1->isVisible(), c.edit) << c.selected.size();
        EXPECT_EQ(f.bmDelBookmark1->isVisible(), c.edit);
        EXPECT_EQ(f.bmOpen1->isVisible(), c.open) << c.selected.size();
        EXPECT_EQ(f.bmProperty1->isVisible(), c.property) << c.selected.size();
        EXPECT_TRUE(f.bmSelectAll1->isVisible());
    }
    // The data command opens the table views with fetch-all, through the openers.
    registerFake("TfrmTableView");
    f.BookmarkList->clearSelection();
    f.BookmarkList->topLevelItem(0)->setSelected(true);
    f.BookmarkList->topLevelItem(2)->setSelected(true);
    f.bmOpen1Click();
    EXPECT_EQ(created, QStringList{"TfrmTableView"});
    // All deleted after the question: the file goes too.
    messages.setAnswer(zelvar::platform::IDYES);
    f.bmAllDelete1Click();
    EXPECT_TRUE(bookmarks().isEmpty());
    EXPECT_FALSE(QFile::exists(bmk("ZELVAR")));
}

TEST_F(BookmarkBarTest, EachPositionAndStyle)
{
    TfrmMain& f = form();
    ASSERT_NE(f.BookmarkPanel, nullptr);
    EXPECT_EQ(f.toolBarArea(f.BookmarkPanel), Qt::TopToolBarArea);
    EXPECT_EQ(f.BookmarkView->currentWidget(), f.BookmarkIcons);
    struct Case {
        int pos;
        Qt::ToolBarArea area;
    };
    for (const Case& c : {Case{1, Qt::BottomToolBarArea}, Case{2, Qt::LeftToolBarArea},
                          Case{3, Qt::RightToolBarArea}, Case{0, Qt::TopToolBarArea}}) {
        f.bmShowTop1Click(c.pos);
        settle();
        EXPECT_EQ(OptBookmarkPos, c.pos);
        EXPECT_EQ(f.toolBarArea(f.BookmarkPanel), c.area) << c.pos;
        // The splitter lies between the list and the MDI area.
        const QRect view = f.BookmarkView->geometry(), split = f.BookmarkSplit->geometry();
        switch (c.pos) {
        case 0:
            EXPECT_EQ(split.top(), view.bottom() + 1);
            break;
        case 1:
            EXPECT_EQ(split.bottom() + 1, view.top());
            break;
        case 2:
            EXPECT_EQ(split.left(), view.right() + 1);
            break;
        case 3:
            EXPECT_EQ(split.right() + 1, view.left());
            EXPECT_EQ(f.LogoRightEdge(), f.BookmarkPanel->geometry().left());
            break;
        }
        EXPECT_EQ(ControlAlign(f.BookmarkView), TAlign(alTop + c.pos)) << c.pos;
        // A side bar takes the side's default width, not the length of the top bar.
        if (c.pos >= 2) EXPECT_EQ(f.BookmarkView->width(), qRound(f.width() / 12.0));
    }
    f.bmList1Click(1);
    EXPECT_EQ(OptBookmarkStyle, 1);
    EXPECT_EQ(f.BookmarkView->currentWidget(), f.BookmarkList);
    f.BookmarkPopupPopup();
    EXPECT_TRUE(f.bmList1->isChecked());
    EXPECT_TRUE(f.bmShowTop1->isChecked());
    f.bmList1Click(0);
    EXPECT_EQ(f.BookmarkView->currentWidget(), f.BookmarkIcons);
}

TEST_F(BookmarkBarTest, DefaultSizesAndTheSizeStoredAtExit)
{
    TfrmMain& f = form();
    OptBookmarkPos = 0;
    f.ResetBookmarkSize();
    const int client = f.height() - f.menuBar()->height();
    EXPECT_EQ(OptBookmarkHeight, qRound(client / 8.0));
    EXPECT_EQ(OptBookmarkWidth, f.width());
    OptBookmarkPos = 3;
    f.ResetBookmarkSize();
    EXPECT_EQ(OptBookmarkHeight, client);
    EXPECT_EQ(OptBookmarkWidth, qRound(f.width() / 12.0));
    // Shown: its own size; hidden: 50 by 50.
    OptBookmarkPos = 0;
    f.StoreBookmarkBarSize();
    EXPECT_EQ(OptBookmarkHeight, f.BookmarkView->height());
    f.bmBookmarkOff1Click();
    EXPECT_FALSE(OptShowBookmark);
    EXPECT_EQ(f.BookmarkPanel, nullptr);
    f.StoreBookmarkBarSize();
    EXPECT_EQ(OptBookmarkHeight, 50);
    EXPECT_EQ(OptBookmarkWidth, 50);
}

TEST_F(BookmarkBarTest, HidingTheBarSavesTheListOnlyForItsUser)
{
    REQUIRE_SERVER();
    // Not connected: the empty bar writes nobody's file.
    writeBmk("ZELVAR", {"ZELVAR;DEPT;TABLE;部署"});
    CurrentUser = QStringLiteral("ZELVAR");
    form().bmBookmarkOff1Click();
    EXPECT_EQ(readBmk("ZELVAR"), QStringList{"ZELVAR;DEPT;TABLE;部署"});
    OptShowBookmark = true;
    form().CreateBookmarkBar();
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    frmMain->AddDroppedBookmarks(objectList(demoRows, {1}), at(-1));
    form().bmBookmarkOff1Click();
    EXPECT_EQ(readBmk("ZELVAR"), (QStringList{"ZELVAR;DEPT;TABLE;部署", "ZELVAR;EMP;TABLE;社員"}));
}

} // namespace

namespace {

TEST_F(BookmarkBarTest, RebuildingTheTaskBarKeepsTheBookmarksInsideThePanel)
{
    REQUIRE_SERVER();
    writeBmk("ZELVAR", {"ZELVAR;DEPT;TABLE;部署"});
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    TfrmMain& f = form();
    f.tbShowTop1Click(1);
    f.tbShowTop1Click(0);
    settle();
    EXPECT_EQ(bookmarks(), QStringList{"ZELVAR.DEPT TABLE 部署"});
    ASSERT_NE(f.TaskPanel, nullptr);
    EXPECT_LT(f.TaskPanel->geometry().top(), f.BookmarkPanel->geometry().top());
}

} // namespace
