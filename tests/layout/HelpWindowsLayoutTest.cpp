// The help viewer opened by F1 in the SQL editor, the about box and a topic of the
// SQL reference window, shown for real: each saved as a screenshot and read for texts
// that do not fit.
#include "shell/MainFormFixture.h"
#include "sqleditor/SQLEditorFixture.h"

#include "LayoutCheck.h"

#include "components/EditorEx.h"
#include "core/GuideFiles.h"
#include "platform/Help.h"
#include "shell/About.h"
#include "shell/HelpBinding.h"
#include "shell/MainServices.h"
#include "shell/Reference.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTextBrowser>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

// Shows the help viewer, the about box and the reference window with the shipped help files and
// checks that their texts fit. The viewer is reached by a key event sent to the editor, after the
// help file is named, the viewer bound and the key handler installed. The reference window reads
// from the base folder, so its files are copied there before it is registered and opened. Help
// file name, help entry and reference lists are global and are reset when the tests end.
void expectWindowFits(QWidget* window, const QString& name)
{
    QApplication::processEvents();
    const QString shot = saveScreenshot(window, name);
    const QList<ClippedText> clipped = findClippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << " (" << shot.toStdString() << "):\n"
                                   << describe(clipped).toStdString();
}

using HelpViewerLayout = SQLEditorFixture;

} // namespace

TEST_F(HelpViewerLayout, F1InTheSqlEditorShowsItsPage)
{
    const QString savedHelp = HelpFileName;
    HelpFileName = binDir() + QStringLiteral("/help/contents.html");
    zelvar::shell::bindHelpViewer();
    zelvar::shell::installHelpKey();
    // The editor is made active and its text focused before the key is sent, so that F1 is handled
    // in the editor's context.
    QApplication::setActiveWindow(editor);
    editor->SQLText->setFocus();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(editor->SQLText, &f1);
    zelvar::platform::THelpViewer* viewer = zelvar::platform::helpViewer();
    ASSERT_NE(viewer, nullptr);
    // Proves that the key led to the editor's own page and not just to the contents page named
    // above.
    EXPECT_TRUE(viewer->HelpBrowser->source().toLocalFile().endsWith(QLatin1String("/context-34.html")));
    EXPECT_TRUE(viewer->windowTitle().contains(QStringLiteral("SQL エディタ")));
    expectWindowFits(viewer, QStringLiteral("help-viewer"));
    delete viewer;
    // Reset together with the viewer, so that the binding made above does not stay behind for
    // later tests.
    HtmlHelpEntry = nullptr;
    HelpFileName = savedHelp;
}

TEST(AboutLayout, AboutBoxFits)
{
    TfrmAbout about;
    about.show();
    // Called after the window is shown and before it is measured, so that the system information
    // is part of the check.
    about.SystemInfoRefresh();
    expectWindowFits(&about, QStringLiteral("about"));
}

using ReferenceLayout = MainFormFixture;

TEST_F(ReferenceLayout, TopicOfTheReferenceWindowFits)
{
    REQUIRE_SERVER();
    QFile::copy(binDir() + QStringLiteral("/TELO.REF"), BaseFolder + QStringLiteral("TELO.REF"));
    // QFile::copy does not create folders, so REF must exist before the loop fills it.
    QDir().mkpath(BaseFolder + QStringLiteral("REF"));
    for (const QString& name : QDir(binDir() + QStringLiteral("/REF")).entryList(QDir::Files))
        QFile::copy(binDir() + QStringLiteral("/REF/") + name, BaseFolder + QStringLiteral("REF/") + name);
    zelvar::shell::registerReferenceWindow();
    registered << QStringLiteral("TfrmReference");
    ASSERT_TRUE(logon(appLogon(), QStringLiteral("<LOCAL>")));
    form().resize(1000, 700);
    form().show();
    form().SQLReferenceProcExecute();
    auto* w = zelvar::shell::windowAs<TfrmReference>(
        zelvar::shell::findChildWindow(QStringLiteral("TfrmReference")));
    ASSERT_NE(w, nullptr);
    // The search is recursive because topics can lie below the top level of the tree, and exact so
    // that longer titles containing SELECT do not match.
    const auto items = w->RefTree->findItems(QStringLiteral("SELECT"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(items.isEmpty());
    // Making the topic current is what loads its text, which the next check reads back.
    w->RefTree->setCurrentItem(items.first());
    EXPECT_TRUE(w->wbbrwsrRef->toPlainText().contains(QStringLiteral("SELECT")));
    expectWindowFits(w, QStringLiteral("reference"));
    saveScreenshot(&form(), QStringLiteral("reference-main"));
    // The index and the topics are kept in globals, so they are emptied here and do not reach the
    // next test.
    ClearSqlReferenceIndex();
    ClearSqlReferenceTopics();
}
