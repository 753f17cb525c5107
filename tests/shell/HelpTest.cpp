// Help: the pages shipped in the program folder, the viewer bound only when they are
// there, a page per context opened by the help buttons and by F1, and nothing at all
// for a missing page or without the pages.
#include "MainFormFixture.h"

#include "shell/DBConnect.h"
#include "shell/HelpBinding.h"
#include "shell/MainServices.h"

#include "core/Settings.h"
#include "platform/Help.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>

using namespace zelvar::test;
using zelvar::platform::helpViewer;

namespace {

// Key presses, clicks and waits as the event loop delivers them.
void pressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &release);
}

class HelpTest : public MainFormFixture {
protected:
    void TearDown() override
    {
        if (helpViewer()) delete helpViewer();
        HtmlHelpEntry = nullptr;
        MainFormFixture::TearDown();
    }
    // Copies the program's help pages into the test's program folder and binds them.
    void shipPages()
    {
        const QDir source(binDir() + QStringLiteral("/help"));
        QDir().mkpath(BaseFolder + QStringLiteral("help"));
        for (const QString& name : source.entryList({QStringLiteral("*.html")}, QDir::Files))
            QFile::copy(source.filePath(name), BaseFolder + QStringLiteral("help/") + name);
        zelvar::shell::bindHelpViewer();
    }
    QString shownPage() const
    {
        return helpViewer() ? QFileInfo(helpViewer()->HelpBrowser->source().toLocalFile()).fileName()
                            : QString();
    }
};

} // namespace

TEST(HelpPages, EveryContextOfTheProgramHasItsPage)
{
    const QString contents = binDir() + QStringLiteral("/help/contents.html");
    ASSERT_TRUE(zelvar::platform::helpPagesAvailable(contents));
    for (int context :
         {26, 30, 34, 50, 54, 56, 58, 76, 78, 80, 82, 84, 118, 134, 136, 138, 2001, 2002, 2003, 2004})
        EXPECT_FALSE(zelvar::platform::helpPagePath(contents, 15, context).isEmpty()) << context;
    EXPECT_TRUE(zelvar::platform::helpPagePath(contents, 0, 0).endsWith(QLatin1String("/contents.html")));
    EXPECT_TRUE(zelvar::platform::helpPagePath(contents, 2, 0).endsWith(QLatin1String("/keywords.html")));
    // Unknown commands and contexts without a page have no page.
    for (auto [command, data] : {std::pair{15, 9999}, {15, 0}, {15, -3}, {1, 0}, {16, 26}})
        EXPECT_TRUE(zelvar::platform::helpPagePath(contents, command, data).isEmpty())
            << command << " " << data;
}

TEST_F(HelpTest, WithoutThePagesHelpDoesNothing)
{
    // The fixture's program folder has no help pages: nothing is bound.
    EXPECT_FALSE(HtmlHelpEntry);
    form().hContentsClick();
    form().hIndexClick();
    form().ShowHelpTopic(&form(), 15, 26);
    EXPECT_EQ(helpViewer(), nullptr);
}

TEST_F(HelpTest, MenuItemsAndContextsOpenTheirPagesInOneViewer)
{
    shipPages();
    ASSERT_TRUE(HtmlHelpEntry);
    form().hContentsClick();
    ASSERT_NE(helpViewer(), nullptr);
    EXPECT_TRUE(helpViewer()->isVisible());
    EXPECT_EQ(shownPage(), "contents.html");
    form().hIndexClick();
    EXPECT_EQ(shownPage(), "keywords.html");
    zelvar::platform::THelpViewer* viewer = helpViewer();
    form().ShowHelpTopic(&form(), 15, 138);
    EXPECT_EQ(helpViewer(), viewer) << "one viewer for every topic";
    EXPECT_EQ(shownPage(), "context-138.html");
    EXPECT_TRUE(helpViewer()->HelpBrowser->toPlainText().contains(QStringLiteral("プラグイン")));
    // A context without its page leaves the viewer on the page it shows.
    form().ShowHelpTopic(&form(), 15, 9999);
    EXPECT_EQ(shownPage(), "context-138.html");
    helpViewer()->btnBack->click();
    EXPECT_EQ(shownPage(), "keywords.html");
}

TEST_F(HelpTest, MissingPageOpensNoViewer)
{
    shipPages();
    QFile::remove(BaseFolder + QStringLiteral("help/context-26.html"));
    TfrmDBConnect dialog;
    dialog.btnHelp->click();
    EXPECT_EQ(helpViewer(), nullptr);
}

TEST_F(HelpTest, HelpButtonAndF1OpenTheContextOfTheControl)
{
    shipPages();
    form().hContentsClick();
    ASSERT_NE(helpViewer(), nullptr);
    {
        // The open viewer moves to the dialog that asks, so that a modal dialog does
        // not block it.
        TfrmDBConnect dialog;
        dialog.btnHelp->click();
        EXPECT_EQ(shownPage(), "context-26.html");
        EXPECT_EQ(helpViewer()->parentWidget(), &dialog);
        EXPECT_TRUE(helpViewer()->isVisible());
    }
    form().hIndexClick();
    ASSERT_NE(helpViewer(), nullptr);
    EXPECT_EQ(shownPage(), "keywords.html");
    // F1 asks the focused control, then its parents.
    QWidget window;
    auto* edit = new QLineEdit(&window);
    zelvar::platform::setHelpContext(&window, 136);
    window.show();
    QApplication::setActiveWindow(&window);
    edit->setFocus();
    pressKey(edit, Qt::Key_F1);
    EXPECT_EQ(shownPage(), "context-136.html");
    zelvar::platform::setHelpContext(edit, 2001);
    pressKey(edit, Qt::Key_F1);
    EXPECT_EQ(shownPage(), "context-2001.html");
    // Shift+F1 is not help.
    zelvar::platform::setHelpContext(edit, 2004);
    pressKey(edit, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(shownPage(), "context-2001.html");
}

TEST_F(HelpTest, TheViewerOpensOverItsWindowWhollyOnTheScreen)
{
    shipPages();
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    // A main window reaching above and left of the screen's work area.
    form().setGeometry(work.left() - 100, work.top() - 80, 300, 200);
    form().show();
    form().hContentsClick();
    ASSERT_NE(helpViewer(), nullptr);
    const QRect shown = helpViewer()->frameGeometry();
    EXPECT_GE(shown.top(), work.top());
    EXPECT_GE(shown.left(), work.left());
    EXPECT_LE(shown.bottom(), work.bottom());
    EXPECT_LE(shown.right(), work.right());
    EXPECT_TRUE(helpViewer()->testAttribute(Qt::WA_Moved));
}
