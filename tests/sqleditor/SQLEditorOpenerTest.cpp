// SQL editor windows opened through the main window: registered with the openers,
// numbered among the main window's children, counted as its MDI children.
#include "shell/MainFormFixture.h"

#include "components/EditorEx.h"
#include "shell/HostCallbacks.h"
#include "sqleditor/SQLEditor.h"

#include "core/SettingsOutput.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

using namespace zelvar::test;

namespace {

// Adds the SQL editor to the window kinds the main window can open. The tests then go through the
// main window or its module callbacks and never construct an editor directly.
class SQLEditorOpenerTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        zelvar::sqleditor::registerSqlEditorWindow();
        registered << QStringLiteral("TfrmSQLEditor");
    }
};

} // namespace

TEST_F(SQLEditorOpenerTest, TheMainWindowOpensNumberedEditorsWithTheirText)
{
    // Counts are compared with this starting value, so children the main window already has do not
    // matter.
    const int before = form().ChildCount();
    auto* first =
        zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QStringLiteral("SELECT 1 FROM DUAL")));
    auto* second = zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QString()));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->FileName, QStringLiteral("無題1"));
    EXPECT_EQ(second->FileName, QStringLiteral("無題2"));
    EXPECT_EQ(first->SQLText->text(), QStringLiteral("SELECT 1 FROM DUAL"));
    // Not a bare title bar: the window opens at a working size.
    EXPECT_FALSE(first->isMinimized());
    EXPECT_GE(first->height(), 300);
    EXPECT_EQ(form().CountSqlEditors(), 2);
    EXPECT_EQ(form().ChildCount(), before + 2);

    // A modified text would bring up the save question on close; clearing the flag lets close
    // succeed without an answer.
    first->SQLText->setModified(false);
    EXPECT_TRUE(first->close());
    // No event loop is running here to carry out deferred deletions, so they are delivered by hand
    // before the counts are compared: two editors become one, and before + 2 becomes before + 1.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form().CountSqlEditors(), 1);
    EXPECT_EQ(form().ChildCount(), before + 1);
}

TEST_F(SQLEditorOpenerTest, AModuleOpensANewEditorHoldingItsTextWithTheCaretAtTheStart)
{
    // The callback table hands out untyped entries, so each cast has to name the exact function
    // type belonging to its index; a mismatch would compile and fail only when called.
    auto open = reinterpret_cast<TCbOpenWindow>(
        zelvar::shell::hostCallback(zelvar::shell::ModuleTable::PlugIn, cbOpenWindow));
    auto kind = reinterpret_cast<TCbGetInt>(
        zelvar::shell::hostCallback(zelvar::shell::ModuleTable::Action, cbGetActiveWindowKind));
    // Two calls with different texts must give two windows. The count of 2 shows that the second
    // call did not reuse the first editor, and the active one must hold the second text.
    open(3, u"SELECT *\r\nFROM DEPT", 0);
    open(3, u"SELECT 2 FROM DUAL", 0);
    ASSERT_EQ(form().CountSqlEditors(), 2);
    auto* editor = zelvar::shell::windowAs<TfrmSQLEditor>(form().ClientArea->currentSubWindow());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->SQLText->text(), QStringLiteral("SELECT 2 FROM DUAL"));
    // Starting at -1 makes the checks fail if no position is written, since 0 is the expected
    // answer.
    int line = -1, index = -1;
    editor->SQLText->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(kind(), 3);
}

// The main menu's "お気に入り(&A)" comes with the active SQL editor: with favourites
// saved it drops down from a click on its title and from Alt+A, in a normal and in a
// maximized editor, and lists the saved favourites; without an editor it is not there.
TEST_F(SQLEditorOpenerTest, TheMainMenusFavouritesDropDownFromAClickAndAltA)
{
    const QString savedFolder = OptFavoritesFolder;
    OptFavoritesFolder = tmp.file("prog/FAVORITES");
    QDir().mkpath(OptFavoritesFolder);
    // The menu is expected to show these names without their extension, as DAILY and MONTHLY.
    for (const char* name : {"DAILY.SQL", "MONTHLY.SQL"}) {
        QFile f(OptFavoritesFolder + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SELECT * FROM DEPT");
    }
    form().resize(900, 600);
    // The window must be shown and active before the menu is used: the title needs a laid-out
    // position for the click, and Qt matches shortcuts only in an active window.
    form().show();
    form().activateWindow();
    QApplication::processEvents();
    QMenuBar* bar = form().MainMenu;
    // Reads the bar afresh on each call and skips hidden actions, so a menu that is merely hidden
    // counts as absent, just like one that was removed.
    auto titles = [&] {
        QStringList shown;
        for (QAction* a : bar->actions())
            if (a->isVisible()) shown << a->text();
        return shown;
    };
    EXPECT_FALSE(titles().contains(QStringLiteral("お気に入り(&A)"))) << "no editor, no favourites menu";

    auto* editor =
        zelvar::shell::windowAs<TfrmSQLEditor>(form().NewSQLEditor(QStringLiteral("SELECT 1 FROM DUAL")));
    ASSERT_NE(editor, nullptr);
    // The normal state comes first because the same editor is used for both passes and is not
    // restored after being maximized.
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized editor" : "normal editor");
        if (maximized) form().ClientArea->currentSubWindow()->showMaximized();
        // Maximizing, or the popup of the pass before, may have moved activation and focus, so
        // both are set again in each pass.
        form().activateWindow();
        editor->SQLText->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(titles().contains(QStringLiteral("お気に入り(&A)"))) << titles().join(u' ').toStdString();
        QMenu* menu = editor->miFavorites;

        // The rectangle is in the menu bar's own coordinates, which is what mouseClick expects. An
        // empty one would mean the title has no place on the bar, and the click would prove
        // nothing.
        const QRect at = bar->actionGeometry(menu->menuAction());
        ASSERT_FALSE(at.isEmpty());
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, at.center());
        QApplication::processEvents();
        ASSERT_TRUE(menu->isVisible()) << "a click drops it down";
        auto* open = menu->findChild<QMenu*>(QStringLiteral("Favorites3"));
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->menuAction()->isVisible());
        QStringList listed;
        for (QAction* a : open->actions())
            listed << a->text();
        EXPECT_EQ(listed, QStringList({QStringLiteral("DAILY"), QStringLiteral("MONTHLY")}));
        // The popup has to be closed before the key is tried, or the later visibility check would
        // pass on the menu the click had opened.
        menu->close();
        QApplication::processEvents();

        // Alt+A typed in the editor goes through the window's shortcut map.
        editor->SQLText->setFocus();
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        QApplication::processEvents();
        EXPECT_TRUE(menu->isVisible()) << "Alt+A drops it down";
        menu->close();
        QApplication::processEvents();
    }
    editor->SQLText->setModified(false);
    editor->close();
    // The menu must leave the bar along with its editor, so the deletion is completed before the
    // titles are read again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(titles().contains(QStringLiteral("お気に入り(&A)")));
    OptFavoritesFolder = savedFolder;
}
