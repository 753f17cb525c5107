// The dialogs of the outside programs: the run dialog's history in [AppItems], the
// external-tools list and its buttons, one tool's properties, and the Tools menu
// rebuilt after an edit.
#include "MainFormFixture.h"

#include "shell/ExternalTools.h"
#include "shell/MainMenu.h"
#include "shell/ToolDialogs.h"

#include "core/SettingsTools.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

using namespace zelvar::test;
using namespace zelvar::shell;

namespace {

// Drives the run dialog, the external-tools list, the tool properties and the command-line prompt
// through their widgets, then checks what reaches the config file, ToolList and the Tools menu.
// The fixture keeps the global ToolList and its saved copy in step: SetUp empties both, and
// addTool changes both. appItems and writeAppItems go past the run dialog straight to [AppItems],
// so a test can plant a history and read back what the dialog left there. The tools list dialog
// saves when it is destroyed, so it stands in its own block and the checks on the saved list come
// after that block.
class ToolDialogsTest : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        ToolList.clear();
        // Saving the emptied list overwrites the stored one, so a tool left by an earlier test
        // cannot come back through LoadToolItems.
        SaveToolItems();
    }
    // The hooks and the menu command are global and would outlast the test that set them, so they
    // are emptied here. ToolList is cleared in memory only; the next SetUp saves the empty list.
    void TearDown() override
    {
        toolPropertyAsker() = {};
        externalToolRunner() = {};
        menuCommand(QStringLiteral("fDiskTop")) = nullptr;
        ToolList.clear();
        MainFormFixture::TearDown();
    }
    // Returns Count first, then the entries present, in key order: Count=2 with Item0=xterm and
    // Item1=gedit gives 2, xterm, gedit. A missing Count gives -1, which tells an erased history
    // from a saved empty one (0).
    QStringList appItems()
    {
        auto ini = OpenConfigIni();
        QStringList items;
        const int count = ini->ReadInteger(QStringLiteral("AppItems"), QStringLiteral("Count"), -1);
        items << QString::number(count);
        // The keys are probed without regard to Count, so entries left behind past the count would
        // show up in the result. A missing key is skipped, not returned as an empty text.
        for (int i = 0; i < 40; ++i) {
            const QString key = QStringLiteral("Item") + QString::number(i);
            if (ini->ValueExists(QStringLiteral("AppItems"), key))
                items << ini->ReadString(QStringLiteral("AppItems"), key, QString());
        }
        return items;
    }
    void writeAppItems(const QStringList& items)
    {
        auto ini = OpenConfigIni();
        ini->WriteInteger(QStringLiteral("AppItems"), QStringLiteral("Count"), int(items.size()));
        for (int i = 0; i < items.size(); ++i)
            ini->WriteString(QStringLiteral("AppItems"), QStringLiteral("Item") + QString::number(i),
                             items[i]);
        ini->UpdateFile();
    }
    // The rows include the closing (Clear) row, so a history of n entries gives n + 1 texts.
    static QStringList comboItems(const TfrmAppRun& dialog)
    {
        QStringList items;
        for (int i = 0; i < dialog.cmbAppRun->count(); ++i)
            items << dialog.cmbAppRun->itemText(i);
        return items;
    }
    void addTool(const QString& title, const QString& file)
    {
        auto tool = std::make_shared<TToolInfo>();
        tool->title = title;
        tool->file = file;
        // The flag is kept as text, "0" for off; checking cbEditLine later turns it into "1".
        tool->editLine = QStringLiteral("0");
        ToolList << tool;
        SaveToolItems();
    }
    QStringList listTitles(const TfrmSetupTools& dialog)
    {
        QStringList titles;
        for (int i = 0; i < dialog.lvMenuList->topLevelItemCount(); ++i)
            titles << dialog.lvMenuList->topLevelItem(i)->text(0);
        return titles;
    }
};

TEST_F(ToolDialogsTest, FirstRunOffersOnlyClearAndSavesAnEmptyHistory)
{
    TfrmAppRun dialog(&form());
    EXPECT_EQ(comboItems(dialog), QStringList{QStringLiteral("(Clear)")});
    EXPECT_TRUE(dialog.cmbAppRun->currentText().isEmpty());
    // With no history an empty text does not block OK; once there are entries it does, as the next
    // test shows.
    EXPECT_TRUE(dialog.btnOK->isEnabled());
    dialog.btnOK->click();
    EXPECT_EQ(appItems(), QStringList{QStringLiteral("0")});
}

TEST_F(ToolDialogsTest, HistoryKeepsNewestFirstWithoutDuplicates)
{
    writeAppItems({QStringLiteral("gedit"), QStringLiteral("xterm")});
    {
        TfrmAppRun dialog(&form());
        EXPECT_EQ(dialog.cmbAppRun->currentText(), QStringLiteral("gedit"));
        dialog.cmbAppRun->setEditText(QString());
        EXPECT_FALSE(dialog.btnOK->isEnabled()) << "a history needs a text";
        // xterm is already the second entry, so OK moves it to the front instead of adding a
        // third: Count stays 2 and the order becomes xterm, gedit.
        dialog.cmbAppRun->setEditText(QStringLiteral("xterm"));
        dialog.btnOK->click();
    }
    EXPECT_EQ(appItems(),
              (QStringList{QStringLiteral("2"), QStringLiteral("xterm"), QStringLiteral("gedit")}));

    // A full history loses its oldest entries: 31 are read at the next start.
    QStringList many;
    for (int i = 0; i < 31; ++i)
        many << QStringLiteral("prog%1").arg(i);
    writeAppItems(many);
    {
        TfrmAppRun dialog(&form());
        dialog.cmbAppRun->setEditText(QStringLiteral("newest"));
        dialog.btnOK->click();
    }
    TfrmAppRun again(&form());
    const QStringList items = comboItems(again);
    // 31 history rows and the (Clear) row. The new text takes the first place, so only 30 of the
    // 31 planted entries still fit.
    EXPECT_EQ(items.size(), 32);
    EXPECT_EQ(items.first(), QStringLiteral("newest"));
    EXPECT_EQ(items.last(), QStringLiteral("(Clear)"));
}

TEST_F(ToolDialogsTest, ChoosingClearErasesTheHistory)
{
    writeAppItems({QStringLiteral("gedit"), QStringLiteral("xterm")});
    TfrmAppRun dialog(&form());
    // Rows 0 and 1 are the two history entries, so row 2 is (Clear).
    dialog.cmbAppRun->setCurrentIndex(2);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // has to send it.
    emit dialog.cmbAppRun->activated(2);
    EXPECT_EQ(comboItems(dialog), QStringList{QStringLiteral("(Clear)")});
    EXPECT_TRUE(dialog.cmbAppRun->currentText().isEmpty());
    // No Item key remains and Count reads -1, while OK on an empty history leaves 0.
    EXPECT_EQ(appItems(), QStringList{QStringLiteral("-1")});
    EXPECT_TRUE(dialog.btnOK->isEnabled());
}

TEST_F(ToolDialogsTest, ToolListButtonsFollowTheSelection)
{
    addTool(QStringLiteral("-"), QString());
    addTool(QStringLiteral("Shell"), QStringLiteral("/bin/sh"));
    {
        TfrmSetupTools dialog(&form());
        EXPECT_EQ(listTitles(dialog), (QStringList{QStringLiteral("-"), QStringLiteral("Shell")}));
        EXPECT_TRUE(dialog.lvMenuList->topLevelItem(0)->icon(0).isNull()) << "a separator has no icon";
        // Nothing is selected yet, so the buttons that act on a row are off.
        for (QPushButton* b : {dialog.btnDeleteItem, dialog.btnEditItem, dialog.btnPrior, dialog.btnNext})
            EXPECT_FALSE(b->isEnabled());
        dialog.lvMenuList->topLevelItem(1)->setSelected(true);
        // The last of two rows can go up but not down.
        EXPECT_TRUE(dialog.btnPrior->isEnabled());
        EXPECT_FALSE(dialog.btnNext->isEnabled());
        // Reset first, so that the true found below can only come from the move.
        form().ToolsMenuRebuild = false;
        dialog.btnPrior->click();
        EXPECT_EQ(listTitles(dialog), (QStringList{QStringLiteral("Shell"), QStringLiteral("-")}));
        // The selection travels with the moved row, so the delete below hits Shell and not the
        // separator that took its old place.
        EXPECT_TRUE(dialog.lvMenuList->topLevelItem(0)->isSelected());
        EXPECT_TRUE(form().ToolsMenuRebuild);

        messages.setAnswer(zelvar::platform::IDYES);
        dialog.btnDeleteItem->click();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, QStringLiteral("ツール( Shell ) を削除してよろしいですか？"));
        dialog.lvMenuList->topLevelItem(0)->setSelected(true);
        dialog.btnDeleteItem->click();
        EXPECT_EQ(dialog.lvMenuList->topLevelItemCount(), 0);
        for (QPushButton* b : {dialog.btnDeleteItem, dialog.btnEditItem, dialog.btnPrior, dialog.btnNext})
            EXPECT_FALSE(b->isEnabled());
    }
    // The list is saved when the dialog goes.
    LoadToolItems();
    // ToolList has just been read back from the store, so this proves the saved list empty and not
    // only the one in memory.
    EXPECT_TRUE(ToolList.isEmpty());
}

// The title "-" marks a separator and passes without a program. Other titles need one, and a
// program without a title is refused too.
TEST_F(ToolDialogsTest, PropertiesNeedTitleAndProgramUnlessSeparator)
{
    struct Case {
        const char* title;
        const char* file;
        bool accepted;
    } cases[] = {{"Tool", "/bin/sh", true}, {"-", "", true}, {"Tool", "", false}, {"", "/bin/sh", false}};
    for (const Case& c : cases) {
        messages.shown.clear();
        // ToolList is empty here; the index -1 names no existing tool.
        TfrmToolPropertie dialog(&form(), -1);
        dialog.InpTitle->setText(QString::fromLatin1(c.title));
        dialog.InpFile->setText(QString::fromLatin1(c.file));
        dialog.btnOK->click();
        // A dialog's result starts as Rejected, so a refused OK that leaves the dialog open also
        // counts as not accepted.
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.title << "|" << c.file;
        EXPECT_EQ(messages.shown.isEmpty(), c.accepted);
        if (!c.accepted)
            EXPECT_EQ(messages.shown[0].text,
                      QStringLiteral("タイトルまたはプログラム名が設定されていません！"));
    }
    TfrmToolPropertie dialog(&form(), -1);
    dialog.SpeedButton1->click();
    EXPECT_EQ(dialog.InpParameters->text(), QStringLiteral("%telouser/%telopass@%teloserver%telomode"));
}

TEST_F(ToolDialogsTest, EditedToolRebuildsTheToolsMenu)
{
    installExternalTools();
    addTool(QStringLiteral("Shell"), QStringLiteral("/bin/sh"));
    form().miToolClick();
    // Skips the fixed entries at the head of the menu and returns the captions of the tools behind
    // them.
    auto toolCaptions = [this] {
        QStringList captions;
        const auto actions = form().miTool->actions();
        for (int i = form().FixedToolItemCount(); i < actions.size(); ++i)
            captions << actions[i]->text();
        return captions;
    };
    EXPECT_EQ(toolCaptions(), QStringList{QStringLiteral("Shell")});
    // Stands in for the user at the properties dialog: it gets the dialog filled from the selected
    // tool, changes its fields, and returns true as OK would.
    toolPropertyAsker() = [](TfrmToolPropertie& dialog) {
        EXPECT_EQ(dialog.InpTitle->text(), QStringLiteral("Shell"));
        dialog.InpTitle->setText(QStringLiteral("Terminal"));
        dialog.cbEditLine->setChecked(true);
        dialog.setShowCommand(2);
        return true;
    };
    {
        TfrmSetupTools dialog(&form());
        dialog.lvMenuList->topLevelItem(0)->setSelected(true);
        dialog.btnEditItem->click();
        EXPECT_EQ(listTitles(dialog), QStringList{QStringLiteral("Terminal")});
    }
    EXPECT_EQ(ToolList[0]->editLine, QStringLiteral("1"));
    EXPECT_EQ(ToolList[0]->showCommand, 2);
    form().miToolClick();
    EXPECT_EQ(toolCaptions(), QStringList{QStringLiteral("Terminal")});
    EXPECT_TRUE(form().miTool->actions().last()->isEnabled());
}

TEST_F(ToolDialogsTest, EditLineShowsTheCommandLine)
{
    TfrmEditLine dialog(&form(), QStringLiteral("-u scott"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("新しいアプリケーションの実行"));
    EXPECT_EQ(dialog.InpParameters->text(), QStringLiteral("-u scott"));
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace

namespace {

// The states are computed once before the registration and once after it, so the enabled actions
// are shown to come from the registration and not from a default.
TEST_F(ToolDialogsTest, RegisteredCommandsAreEnabled)
{
    form().UpdateMenuStates();
    EXPECT_FALSE(form().fRun->isEnabled());
    EXPECT_FALSE(form().tSetupTools->isEnabled());
    registerToolDialogs();
    registered << QStringLiteral("TfrmAppRun") << QStringLiteral("TfrmSetupTools");
    installExternalTools();
    form().UpdateMenuStates();
    for (QAction* a : {form().fRun, form().fDiskTop, form().tSetupTools})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

} // namespace
