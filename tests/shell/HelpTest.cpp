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
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBrowser>
#include <QToolButton>

using namespace zelvar::test;
using zelvar::platform::helpViewer;

namespace {

// Key presses, clicks and waits as the event loop delivers them.
void helpTestPressKey(QWidget* w, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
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

// The help contexts the program's sources ask for: the context argument of every help
// call, every context given to a control, and every named help context constant.
QMap<int, QString> helpContextsOfTheSources()
{
    static const QRegularExpression calls[] = {
        QRegularExpression(QStringLiteral(R"re(ShowHelpTopic\([^,()]+,\s*15,\s*([^;{}]*)\);)re")),
        QRegularExpression(QStringLiteral(R"re(showHelpContext\([^,()]+,\s*([^;{}]*)\);)re")),
        QRegularExpression(QStringLiteral(R"re(setHelpContext\([^;]+,\s*(\d+)\);)re")),
        QRegularExpression(QStringLiteral(R"re(setProperty\("HelpContext",\s*(\d+)\))re")),
        QRegularExpression(QStringLiteral(R"re(HelpContext\s*=\s*(\d+);)re")),
        // the classic and data-pump wizards of the action module
        QRegularExpression(QStringLiteral(R"re(kTag,\s*(\d+),\s*false)re")),
        QRegularExpression(QStringLiteral(R"re(QStringLiteral\("(?:EXPORT|IMPORT)"\),\s*(\d+),)re")),
    };
    static const QRegularExpression number(QStringLiteral(R"(\b(\d+)\b)"));
    QMap<int, QString> found;
    QDirIterator files(QStringLiteral(ZELVAR_SOURCE_DIR), {QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1String("/embedded/"))) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (const QRegularExpression& call : calls) {
            for (auto m = call.globalMatch(text); m.hasNext();) {
                // a context chosen by a condition names each of its numbers
                for (auto n = number.globalMatch(m.next().captured(1)); n.hasNext();) {
                    const int context = n.next().captured(1).toInt();
                    if (context > 0) found.insert(context, QFileInfo(path).fileName());
                }
            }
        }
    }
    return found;
}

TEST(HelpPages, EveryContextOfTheProgramHasItsPage)
{
    const QString contents = binDir() + QStringLiteral("/help/contents.html");
    ASSERT_TRUE(zelvar::platform::helpPagesAvailable(contents));
    const QMap<int, QString> contexts = helpContextsOfTheSources();
    // the scan sees the calls (the wizards, the SQL editor's, a condition's two)
    for (int context : {34, 46, 48, 112, 114, 116})
        EXPECT_TRUE(contexts.contains(context)) << context;
    for (auto it = contexts.cbegin(); it != contexts.cend(); ++it)
        EXPECT_FALSE(zelvar::platform::helpPagePath(contents, 15, it.key()).isEmpty())
            << "context " << it.key() << " of " << it.value().toStdString() << " has no page";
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
    helpTestPressKey(edit, Qt::Key_F1);
    EXPECT_EQ(shownPage(), "context-136.html");
    zelvar::platform::setHelpContext(edit, 2001);
    helpTestPressKey(edit, Qt::Key_F1);
    EXPECT_EQ(shownPage(), "context-2001.html");
    // Shift+F1 is not help.
    zelvar::platform::setHelpContext(edit, 2004);
    helpTestPressKey(edit, Qt::Key_F1, Qt::ShiftModifier);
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
