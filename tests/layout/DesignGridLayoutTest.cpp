// An SQL editor whose design joins EMP and DEPT, with a criterion and a sort in the
// design grid, the statement generated from it and its rows: saved as a screenshot and
// read for clipped texts; the expression builder the same way.
#include "sqleditor/DesignGridFixture.h"

#include "LayoutCheck.h"
#include "TestSupport.h"

#include "components/EditorEx.h"
#include "core/Settings.h"
#include "sqleditor/ExpressionBuilder.h"
#include "sqleditor/SelectGeneration.h"

#include <QListWidget>
#include <QSplitter>
#include <QTreeWidget>

using namespace zelvar::test;

namespace {

using DesignGridLayout = DesignGridFixture;

TEST_F(DesignGridLayout, GeneratedStatementAndItsRowsBelowTheDesign)
{
    const bool savedOra = OptBuilderOraSyntaxUsed;
    OptBuilderOraSyntaxUsed = false;
    editor->resize(1100, 900);
    if (auto* split = editor->findChild<QSplitter*>(QStringLiteral("HSplitter2")))
        split->setSizes({430, 470});
    TQBTable* emp = add(QStringLiteral("EMP"), 20);
    TQBTable* dept = add(QStringLiteral("DEPT"), 260);
    ASSERT_NE(join(emp, QStringLiteral("DEPTNO"), dept, QStringLiteral("DEPTNO"), 0), nullptr);
    const int ename = field(emp, QStringLiteral("ENAME"));
    field(dept, QStringLiteral("DNAME"));
    const int sal = field(emp, QStringLiteral("SAL"));
    grid->ToggleSort(ename);
    grid->SetCells(grid->CriteriaCol(), sal, QStringLiteral(">= 2500"));
    grid->ChangeValue(grid->CriteriaCol(), sal, QString(), QStringLiteral(">= 2500"));
    ASSERT_TRUE(zelvar::sqleditor::generateSelect(editor));
    editor->QueryGoExecute();
    ASSERT_TRUE(editor->ResultQuery()->Active());
    QApplication::processEvents();
    saveScreenshot(editor, QStringLiteral("designer-grid-generated"));
    const QList<ClippedText> clipped = findClippedTexts(grid->parentWidget());
    EXPECT_TRUE(clipped.isEmpty()) << describe(clipped).toStdString();

    // The expression builder opened from the grid's field cell, with the shipped categories.
    ASSERT_TRUE(
        writeFile(BaseFolder + QStringLiteral("TELO.BLD"), readFile(binDir() + QStringLiteral("/TELO.BLD"))));
    bool shown = false;
    zelvar::sqleditor::setDesignerDialogHandler([&](QDialog* d) {
        auto* b = static_cast<TfrmBuilder*>(d);
        b->show();
        b->ObjectTree->topLevelItem(3)->setExpanded(true);
        b->ObjectTree->setCurrentItem(b->ObjectTree->topLevelItem(3)->child(1));
        b->lbValue->setCurrentRow(0);
        b->lbValueClick();
        QApplication::processEvents();
        saveScreenshot(d, QStringLiteral("designer-expression-builder"));
        const QList<ClippedText> inner = findClippedTexts(d);
        EXPECT_TRUE(inner.isEmpty()) << describe(inner).toStdString();
        shown = true;
        return int(QDialog::Rejected);
    });
    grid->GridRow = ename;
    grid->GridCol = TColumnsGrid::FieldCol;
    grid->Builder5Click();
    EXPECT_TRUE(shown);
    OptBuilderOraSyntaxUsed = savedOra;
}

} // namespace
