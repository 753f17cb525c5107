// The query designer's options dialog over TELO.CFG's [SQLBuilder], the tables dialog
// over the object cache, and the design-view and editor toggles of an SQL editor.
#include "sqleditor/DesignGridFixture.h"

#include "components/NumberEdit.h"
#include "core/RecordLists.h"
#include "core/Settings.h"
#include "platform/IniFile.h"
#include "sqleditor/DesignerPreferences.h"
#include "sqleditor/QBTablesForm.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>

using namespace zelvar::test;
using zelvar::core::clAqua;
using zelvar::core::clBlack;
using zelvar::core::clRed;
using zelvar::core::clSilver;
using zelvar::core::clYellow;

namespace {

// Checks the designer's options at three places: the dialog's controls, the OptBuilder globals and
// the [SQLBuilder] section on disk. Creating a TfrmPreferences loads the globals from the file,
// colour choices change the globals straight away, and Apply or OK writes the file. The tables
// dialog reads TableViewSynonymList instead, which a test fills with its own names. Globals and
// cache outlive a test, so SetUp saves the cache and TearDown restores it along with the option
// defaults.
class DesignerPreferencesTest : public DesignGridFixture {
protected:
    void SetUp() override
    {
        DesignGridFixture::SetUp();
        savedCache_ = TableViewSynonymList;
    }
    void TearDown() override
    {
        TableViewSynonymList = savedCache_;
        // An empty function takes out the chooser a test installed, so that it cannot answer for a
        // later test.
        zelvar::sqleditor::setColorChooser({});
        DesignGridFixture::TearDown();
        // Back to the defaults for the tests that follow.
        OptBuilderLinkColor = clBlack;
        OptBuilderDiagramColor = clSilver;
        OptBuilderStripColor = clAqua;
        OptBuilderGridStyle = false;
        OptBuilderTextWidth = false;
        OptBuilderSingleItem = true;
        OptBuilderCrevice = 40;
        OptBuilderDefTblWidth = 120;
    }
    // Writes [SQLBuilder] keys into TELO.CFG, the file the dialog reads on creation.
    void writeConfig(const QList<QPair<QString, QString>>& keys)
    {
        TIniFile ini(ConfigFileName);
        for (const auto& [key, value] : keys)
            ini.WriteString(QStringLiteral("SQLBuilder"), key, value);
        // Must come before the dialog is created, because the dialog reads the file in its
        // constructor.
        ini.UpdateFile();
    }
    QString stored(const QString& key)
    {
        TIniFile ini(ConfigFileName);
        return ini.ReadString(QStringLiteral("SQLBuilder"), key, QStringLiteral("<none>"));
    }
    // The list's names in order.
    static QStringList names(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    QList<TTableViewSynonym> savedCache_;
};

TEST_F(DesignerPreferencesTest, WidthFieldsFollowTheirCheckBoxesAndApplyIsEnabledByChanges)
{
    // Opposite values, so that one pair of fields starts disabled and the other enabled.
    writeConfig({{QStringLiteral("TextWidth"), QStringLiteral("1")},
                 {QStringLiteral("SingleItem"), QStringLiteral("0")}});
    TfrmPreferences dialog(editor);
    EXPECT_EQ(frmPreferences, &dialog);
    // Loading the settings into the controls must not count as a change.
    EXPECT_FALSE(dialog.btnApply->isEnabled());
    EXPECT_TRUE(dialog.cbTextWidth->isChecked());
    EXPECT_FALSE(dialog.InpDefTblWidth->isEnabled());
    EXPECT_FALSE(dialog.lblTblWidth->isEnabled());
    EXPECT_TRUE(dialog.InpRightMargin->isEnabled());
    EXPECT_TRUE(dialog.lblRightMargin->isEnabled());

    const struct {
        QCheckBox* box;
        QList<QWidget*> follows; // enabled exactly while the box is unticked
    } cases[] = {{dialog.cbTextWidth, {dialog.InpDefTblWidth, dialog.lblTblWidth}},
                 {dialog.cbSingleItem, {dialog.InpRightMargin, dialog.lblRightMargin}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        // Two clicks try both states and leave each box as it began: cbTextWidth goes from ticked
        // to unticked and back to ticked.
        for (int i = 0; i < 2; ++i) {
            c.box->click();
            for (QWidget* w : c.follows)
                EXPECT_EQ(w->isEnabled(), !c.box->isChecked()) << w->objectName().toStdString();
        }
    }
    EXPECT_TRUE(dialog.btnApply->isEnabled());

    // Apply stores, writes and is disabled again; a further change enables it.
    dialog.InpCrevice->SetValue(25);
    dialog.rgKeywordCase->Item(0)->click();
    // Apply has to reach both the globals and the file, so each of the two changes is checked in
    // both.
    dialog.btnApply->click();
    EXPECT_FALSE(dialog.btnApply->isEnabled());
    EXPECT_EQ(OptBuilderCrevice, 25);
    EXPECT_EQ(OptBuilderKeywordCase, 0);
    EXPECT_EQ(stored(QStringLiteral("Crevice")), QStringLiteral("25"));
    EXPECT_EQ(stored(QStringLiteral("KeywordCase")), QStringLiteral("0"));
    dialog.cbAddOwner->click();
    EXPECT_TRUE(dialog.btnApply->isEnabled());
    // A value typed outside the field's range is stored at its nearest limit.
    dialog.InpDefTblWidth->setEnabled(true);
    // The loop above left cbTextWidth ticked and so this field disabled, which is why it is
    // enabled by hand first. 500 is above the upper limit and comes out as 200.
    dialog.InpDefTblWidth->SetValue(500);
    dialog.btnApply->click();
    EXPECT_EQ(OptBuilderDefTblWidth, 200);
}

// A colour goes into its global when it is chosen, without Apply. Cancel neither takes it back nor
// writes it, so the old colour returns only when a new dialog loads the file.
TEST_F(DesignerPreferencesTest, ColourChangesTakeEffectAtOnceAndCancelKeepsThemUntilReadAgain)
{
    TQBTable* emp = add(QStringLiteral("EMP"), 20);
    TQBTable* dept = add(QStringLiteral("DEPT"), 260);
    TQBLink* link = join(emp, QStringLiteral("DEPTNO"), dept, QStringLiteral("DEPTNO"));
    ASSERT_NE(link, nullptr);
    // Draws the link into an image and counts the pixels of exactly this colour. Blended edge
    // pixels do not match, so the test asks only for none before and some after.
    auto linkPixels = [&](TColor color) {
        const QImage image = link->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == zelvar::core::toQColor(color)) ++n;
        return n;
    };
    EXPECT_EQ(linkPixels(clRed), 0);
    {
        // The block ends this dialog's life before the second one is created below.
        TfrmPreferences dialog(editor);
        // "その他の色..." asks the colour chooser; "既定値に戻す" gives the default.
        zelvar::sqleditor::setColorChooser([](QWidget*, QColor& c) {
            // The chooser hands its colour back through the reference; returning true accepts it.
            c = Qt::red;
            return true;
        });
        dialog.btnLinkColor->MoreColors->trigger();
        EXPECT_EQ(OptBuilderLinkColor, clRed);
        EXPECT_TRUE(dialog.btnApply->isEnabled());
        // Picks the entry by its position in the menu, so an entry added or removed before it
        // would make this trigger another colour.
        dialog.btnDiagramColor->ColorMenu->actions()[11]->trigger(); // the named yellow
        EXPECT_EQ(OptBuilderDiagramColor, clYellow);
        dialog.btnDiagramColor->DefaultColorItem->trigger();
        EXPECT_EQ(OptBuilderDiagramColor, clSilver);
        zelvar::sqleditor::setColorChooser([](QWidget*, QColor&) { return false; });
        dialog.btnStripColor->MoreColors->trigger(); // cancelled: nothing changes
        EXPECT_EQ(OptBuilderStripColor, clAqua);
        dialog.btnCancel->click();
    }
    EXPECT_EQ(OptBuilderLinkColor, clRed);
    // Nothing here asks the link to redraw: the new colour must show as soon as it is drawn again.
    EXPECT_GT(linkPixels(clRed), 0);
    // The key is still absent, which proves that neither the choice nor Cancel wrote it.
    EXPECT_EQ(stored(QStringLiteral("LinkColor")), QStringLiteral("<none>"));
    // Opening the dialog reads the settings again.
    TfrmPreferences again(editor);
    // With no LinkColor in the file, loading falls back to black and overwrites the red left in
    // the global.
    EXPECT_EQ(OptBuilderLinkColor, clBlack);
    EXPECT_EQ(again.btnLinkColor->Color(), clBlack);
}

// Covers the way from the controls through OK to the globals, the file and the open editor. One
// option of each kind is changed: check box, radio group and colour.
TEST_F(DesignerPreferencesTest, OkStoresEverySettingAndAppliesColoursToTheEditor)
{
    TfrmPreferences dialog(editor);
    dialog.btnDiagramColor->ChooseColor(clYellow);
    dialog.btnStripColor->ChooseColor(clRed);
    dialog.cbGridStyle->click();
    // The item's index is the stored value, so Item(2) must arrive as 2. Reordering the buttons
    // would change the meaning of files already written.
    dialog.rgAliasMethod->Item(2)->click();
    dialog.rgArrangement->Item(1)->click();
    dialog.cbAutoLink->click();
    // The box starts ticked, so one click turns the option off, the reverse of the other boxes
    // clicked here.
    dialog.cbOraSyntaxUsed->click();
    dialog.btnOK->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(OptBuilderAliasMethod, 2);
    EXPECT_EQ(OptBuilderArrangement, 1); // stored-only choices stay and are stored
    EXPECT_TRUE(OptBuilderAutoLink);
    EXPECT_FALSE(OptBuilderOraSyntaxUsed);
    // Read back from disk as text: a ticked box is "1", a radio choice its index and a colour its
    // name.
    for (const auto& [key, value] :
         QList<QPair<QString, QString>>{{QStringLiteral("AliasMethod"), QStringLiteral("2")},
                                        {QStringLiteral("Arrangement"), QStringLiteral("1")},
                                        {QStringLiteral("AutoLink"), QStringLiteral("1")},
                                        {QStringLiteral("GridStyle"), QStringLiteral("1")},
                                        {QStringLiteral("DiagramColor"), QStringLiteral("clYellow")},
                                        {QStringLiteral("StripColor"), QStringLiteral("clRed")}})
        EXPECT_EQ(stored(key), value) << key.toStdString();
    EXPECT_EQ(area->Canvas()->palette().color(QPalette::Window), QColor(Qt::yellow));
    EXPECT_EQ(grid->GridStyle(), gsStriped);
    EXPECT_EQ(grid->StripeColor(), QColor(Qt::red));
    // TearDown does not reset these four, so the test does it itself. A failed EXPECT does not end
    // the test, so these lines still run.
    OptBuilderAliasMethod = 1;
    OptBuilderArrangement = 0;
    OptBuilderAutoLink = false;
    OptBuilderOraSyntaxUsed = true;
}

// The list depends on the tab, which selects by object type, and on the filter, which selects by
// name. Both apply together each time the list is filled.
TEST_F(DesignerPreferencesTest, TablesDialogListsTheCacheByTabAndFilter)
{
    // The numbers are object types: the first tab lists type 0, the second type 2, the third type
    // 15 and the fourth all of them. Names appear in the order of the cache.
    TableViewSynonymList = {{QStringLiteral("DEPT"), 0},     {QStringLiteral("DEPT_EMP"), 0},
                            {QStringLiteral("EMP"), 0},      {QStringLiteral("EMPLOYEES"), 0},
                            {QStringLiteral("EMP_VIEW"), 2}, {QStringLiteral("SALGRADE"), 0},
                            {QStringLiteral("SYN_EMP"), 15}, {QStringLiteral("V_DEPT"), 2}};
    TQBTablesForm dialog(editor, owner());
    dialog.show();
    EXPECT_EQ(names(dialog.QBTables), (QStringList{"DEPT", "DEPT_EMP", "EMP", "EMPLOYEES", "SALGRADE"}));
    EXPECT_EQ(dialog.QBTables->selectedItems().size(), 1);
    EXPECT_EQ(dialog.QBTables->item(0)->isSelected(), true);

    // Enter in the filter fills the list again and is swallowed.
    dialog.edtFilter->setText(QStringLiteral("emp"));
    // The count stays at 0 only if the dialog takes the key before the line edit sees it and emits
    // returnPressed. The filter itself ignores case and matches anywhere, so "emp" finds DEPT_EMP.
    int returns = 0;
    QObject::connect(dialog.edtFilter, &QLineEdit::returnPressed, [&] { ++returns; });
    sendKey(dialog.edtFilter, Qt::Key_Return);
    EXPECT_EQ(returns, 0);
    EXPECT_EQ(names(dialog.QBTables), (QStringList{"DEPT_EMP", "EMP", "EMPLOYEES"}));

    // The filter still holds "emp", so SALGRADE, DEPT and V_DEPT are missing from the last tab
    // although it covers all types.
    const struct {
        int tab;
        QStringList expected;
    } tabs[] = {
        {1, {"EMP_VIEW"}}, {2, {"SYN_EMP"}}, {3, {"DEPT_EMP", "EMP", "EMPLOYEES", "EMP_VIEW", "SYN_EMP"}}};
    dialog.QBTablesClick();
    for (const auto& t : tabs) {
        SCOPED_TRACE(t.tab);
        // Enabled by hand in each round, so that finding it disabled afterwards proves the tab
        // change did it.
        dialog.btnAdd->setEnabled(true);
        dialog.TabControl->setCurrentIndex(t.tab);
        EXPECT_FALSE(dialog.btnAdd->isEnabled());
        EXPECT_EQ(names(dialog.QBTables), t.expected);
        // The first row is selected by the refill, yet adding stays disabled until the list is
        // clicked.
        EXPECT_TRUE(dialog.QBTables->item(0)->isSelected());
    }
    // A click with a selection enables adding; the filter button fills again.
    dialog.QBTablesClick();
    EXPECT_TRUE(dialog.btnAdd->isEnabled());
    dialog.edtFilter->setText(QStringLiteral("dept"));
    dialog.btnFilter->click();
    // The last tab is still open, so "dept" brings tables and the type 2 entry V_DEPT together.
    EXPECT_EQ(names(dialog.QBTables), (QStringList{"DEPT", "DEPT_EMP", "V_DEPT"}));

    // An empty cache leaves the list as it is.
    TableViewSynonymList.clear();
    dialog.TabControl->setCurrentIndex(0);
    // A refill on the first tab would have dropped V_DEPT, which has type 2. That it is still
    // there shows that the list was not touched.
    EXPECT_EQ(names(dialog.QBTables), (QStringList{"DEPT", "DEPT_EMP", "V_DEPT"}));
}

TEST_F(DesignerPreferencesTest, TablesDialogAddsTheSelectedTablesSideBySideAtTop10)
{
    // A value other than the default 40, so that the positions below can only come from this
    // option.
    OptBuilderCrevice = 25;
    TableViewSynonymList = {
        {QStringLiteral("DEPT"), 0}, {QStringLiteral("EMP"), 0}, {QStringLiteral("SALGRADE"), 0}};
    bool shown = false;
    // Runs inside AddTables1Click in place of a person at the dialog. The shown flag proves that
    // it ran, since its checks would otherwise be skipped unnoticed.
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* form = qobject_cast<TQBTablesForm*>(d);
        EXPECT_NE(form, nullptr);
        if (!form) return int(QDialog::Rejected);
        form->show();
        EXPECT_EQ(form->OwnerName, owner());
        form->QBTables->item(0)->setSelected(true);
        form->QBTables->item(1)->setSelected(true);
        form->btnAdd->click();
        EXPECT_TRUE(form->isVisible()); // the dialog stays open
        // A double-click adds the selection once more, to the right of the others.
        form->QBTables->clearSelection();
        // The selection was cleared first; otherwise DEPT and EMP would be added a second time and
        // the count of three would not hold.
        form->QBTables->item(2)->setSelected(true);
        // Emits the list's signal directly, which spares the test real mouse events and row
        // coordinates.
        emit form->QBTables->itemDoubleClicked(form->QBTables->item(2));
        shown = true;
        form->btnClose->click();
        return form->result();
    });
    editor->AddTables1Click();
    ASSERT_TRUE(shown);
    const QList<TQBTable*> tables = area->Tables();
    // An ASSERT, because the lines below index three entries.
    ASSERT_EQ(tables.size(), 3);
    EXPECT_EQ(tables[0]->TableName, QStringLiteral("DEPT"));
    EXPECT_EQ(tables[1]->TableName, QStringLiteral("EMP"));
    EXPECT_EQ(tables[2]->TableName, QStringLiteral("SALGRADE"));
    EXPECT_EQ(tables[0]->ObjectType, 0);
    EXPECT_GT(tables[1]->FieldList->count(), 1); // the fields were read
    // The crevice also serves as the left margin, so the first table starts at x = 25.
    EXPECT_EQ(tables[0]->pos(), QPoint(25, 10));
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(tables[i]->y(), 10);
        // Each table starts one crevice after the right edge of the one before. With a first table
        // 120 wide, the second would start at 25 + 120 + 25 = 170.
        EXPECT_EQ(tables[i]->x(), tables[i - 1]->x() + tables[i - 1]->width() + 25);
    }
}

// Goes through the combinations of the two panels in one sequence, each step starting from the
// state the last one left. The rule throughout is that at least one panel stays visible.
TEST_F(DesignerPreferencesTest, DesignViewAndEditorTogglesSplitThePanelsAndSetHints)
{
    auto* base = editor->findChild<QSplitter*>(QStringLiteral("HSplitter2"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->widget(0), editor->pnlSQLBuilder); // the designer above the editor
    // Sets a known start. While the designer is hidden the editor's own toggle is disabled, since
    // hiding the editor too would leave an empty window.
    editor->ShowDesignView(false);
    QApplication::processEvents();
    EXPECT_TRUE(editor->pnlSQLBuilder->isHidden());
    EXPECT_EQ(editor->btnShowDesignView->toolTip(), QStringLiteral("SQLビルダを表示"));
    EXPECT_FALSE(editor->btnAddTables->isEnabled());
    EXPECT_FALSE(editor->btnShowEditor->isEnabled());

    // Shown: the editor takes the lower half.
    editor->btnShowDesignView->click();
    QApplication::processEvents();
    EXPECT_TRUE(editor->btnShowDesignView->isChecked());
    EXPECT_FALSE(editor->pnlSQLBuilder->isHidden());
    EXPECT_EQ(editor->btnShowDesignView->toolTip(), QStringLiteral("SQLビルダを非表示"));
    EXPECT_TRUE(editor->btnShowEditor->isEnabled());
    EXPECT_TRUE(editor->btnAddTables->isEnabled());
    EXPECT_TRUE(grid->btnSum->isEnabled());
    // Sizes are read only after processEvents, when the layout has settled. A splitter 601 high,
    // for example, gives the editor qRound(300.5) = 301.
    EXPECT_EQ(editor->pnlSQLEditor->height(), qRound(base->height() / 2.0));
    auto* design = editor->pnlSQLBuilder->findChild<QWidget*>(QStringLiteral("pnlDesign"));
    // Halving an odd height leaves half a pixel over, hence the tolerance of 1.
    EXPECT_NEAR(design->height(), editor->pnlSQLBuilder->height() / 2.0, 1.0);

    // The editor hidden: the designer fills the window.
    editor->btnShowEditor->click();
    QApplication::processEvents();
    EXPECT_TRUE(editor->pnlSQLEditor->isHidden());
    EXPECT_FALSE(editor->btnShowEditor->isChecked());
    EXPECT_EQ(editor->btnShowEditor->toolTip(), QStringLiteral("SQLエディタを表示"));
    EXPECT_EQ(editor->pnlSQLBuilder->height(), base->height());
    // ... and back.
    editor->btnShowEditor->click();
    QApplication::processEvents();
    EXPECT_FALSE(editor->pnlSQLEditor->isHidden());
    EXPECT_TRUE(editor->btnShowEditor->isChecked());
    EXPECT_EQ(editor->btnShowEditor->toolTip(), QStringLiteral("SQLエディタを非表示"));
    EXPECT_EQ(editor->pnlSQLEditor->height(), qRound(base->height() / 2.0));

    // With the editor hidden, the design-view button brings the editor back alone.
    editor->btnShowEditor->click();
    // The editor was hidden one line earlier, so hiding the designer now must bring the editor
    // back.
    editor->btnShowDesignView->click();
    QApplication::processEvents();
    EXPECT_FALSE(editor->pnlSQLEditor->isHidden());
    EXPECT_TRUE(editor->pnlSQLBuilder->isHidden());
    EXPECT_FALSE(editor->btnShowDesignView->isChecked());
    EXPECT_TRUE(editor->btnShowEditor->isChecked());
    EXPECT_FALSE(editor->btnShowEditor->isEnabled());
    EXPECT_FALSE(editor->btnAddTables->isEnabled());
    EXPECT_EQ(editor->btnShowDesignView->toolTip(), QStringLiteral("SQLビルダを表示"));
    EXPECT_EQ(editor->pnlSQLEditor->height(), base->height());
    // The editor's button does nothing while the designer is hidden.
    editor->btnShowEditor->setEnabled(true);
    // click() does nothing on a disabled button, so the button was enabled by hand to let the
    // click reach the handler, which has to refuse by itself.
    editor->btnShowEditor->click();
    EXPECT_FALSE(editor->pnlSQLEditor->isHidden());
}

} // namespace
