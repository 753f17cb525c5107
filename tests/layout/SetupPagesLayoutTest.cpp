// The options pages of output, data sheet, tools, desktop, compare, account, format,
// completion and network, each shown in a dialog at the options dialog's size, and
// the object-tree settings dialog with the demo database's users. Each is saved as a
// screenshot and read for clipped texts.
#include "core/SessionFixture.h"

#include "LayoutCheck.h"

#include "core/SettingsDesktop.h"
#include "shell/SetupPage.h"
#include "shell/TreeSetup.h"

#include <QApplication>
#include <QDialog>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zelvar::test;

namespace {

void setupPagesLayoutTestExpectFits(QWidget* window, const QString& name)
{
    for (int n = 0; n < 5; ++n)
        QApplication::processEvents();
    const QString shot = saveScreenshot(window, name);
    const QList<ClippedText> clipped = findClippedTexts(window);
    EXPECT_TRUE(clipped.isEmpty()) << name.toStdString() << " (" << shot.toStdString() << "):\n"
                                   << describe(clipped).toStdString();
}

class SetupPagesLayout : public SessionFixture {};

TEST_F(SetupPagesLayout, EveryPageFitsItsDialog)
{
    for (int number : {3, 5, 6, 7, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(number);
        TSetupState state;
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("オプション"));
        TSetupPage* page = CreateOutputSetupPage(number, state);
        if (!page) page = CreateMoreSetupPage(number, state);
        ASSERT_NE(page, nullptr);
        auto* box = new QVBoxLayout(&dialog);
        box->addWidget(page);
        state.Loading = true;
        page->LoadPage();
        state.Loading = false;
        dialog.resize(dialog.sizeHint().expandedTo(QSize(600, 480)));
        dialog.show();
        setupPagesLayoutTestExpectFits(&dialog,
                                       QStringLiteral("setup-page-%1").arg(number, 2, 10, QLatin1Char('0')));
    }
}

TEST_F(SetupPagesLayout, TreeSetupBothPages)
{
    SchemaGroupName = QStringLiteral("営業");
    SchemaGroupMembers = {owner()};
    TfrmTreeSetup dialog;
    dialog.show();
    setupPagesLayoutTestExpectFits(&dialog, QStringLiteral("tree-setup-general"));
    dialog.findChild<QTabWidget*>(QStringLiteral("PageControl"))->setCurrentIndex(1);
    setupPagesLayoutTestExpectFits(&dialog, QStringLiteral("tree-setup-group"));
    SchemaGroupName.clear();
    SchemaGroupMembers.clear();
}

} // namespace
