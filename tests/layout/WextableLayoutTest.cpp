// The string grid shown for real: striped rows, check-box cells and an open pick list,
// saved as a screenshot of the screen (the list is a window of its own).
#include "LayoutCheck.h"

#include "grid/Wextable.h"
#include "grid/WextableEdit.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QScreen>
#include <gtest/gtest.h>

using namespace zelvar::test;

TEST(WextableLayout, StripedGridWithCheckBoxesAndAnOpenPickList)
{
    TWextable grid;
    grid.setWindowTitle(QStringLiteral("受注一覧"));
    TGridOptions options = grid.Options();
    grid.SetOptions(options.Include(goEditing));
    grid.SetColCount(5);
    grid.SetRowCount(9);
    grid.SetGridStyle(gsStriped);
    grid.SetStripeColor(QColor(0xE0, 0xF4, 0xFF));
    const QStringList captions{QString(), QStringLiteral("出荷済"), QStringLiteral("都市"),
                               QStringLiteral("金額"), QStringLiteral("受注日")};
    for (int c = 0; c < 5; ++c)
        grid.Columns()[c]->Title().SetCaption(captions[c]);
    grid.Columns()[1]->SetButtonStyle(cbsCheckBox);
    grid.Columns()[1]->Title().SetAlignment(taCenter);
    grid.Columns()[2]->SetButtonStyle(cbsPickList);
    grid.Columns()[2]->PickList() = {QStringLiteral("東京"), QStringLiteral("大阪"), QStringLiteral("名古屋"),
                                     QStringLiteral("札幌"), QStringLiteral("福岡")};
    grid.Columns()[2]->SetWidth(110);
    grid.Columns()[3]->SetFormat(cfNumber);
    grid.Columns()[3]->SetDisplayFormat(QStringLiteral("#,##0"));
    grid.Columns()[3]->SetAlignment(taRightJustify);
    grid.Columns()[3]->SetWidth(100);
    grid.Columns()[4]->SetFormat(cfDate);
    grid.Columns()[4]->SetWidth(100);
    const QStringList cities{QStringLiteral("東京"), QStringLiteral("大阪"), QStringLiteral("名古屋"),
                             QStringLiteral("札幌")};
    for (int r = 1; r < 9; ++r) {
        grid.SetCells(0, r, QString::number(r));
        grid.SetCells(1, r, r % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
        grid.SetCells(2, r, cities[r % 4]);
        grid.SetCells(3, r, QString::number(r * 123457));
        grid.SetCells(4, r, QStringLiteral("2026/12/%1").arg(r, 2, 10, QChar(u'0')));
    }
    grid.resize(460, 220);
    grid.move(40, 40);
    grid.show();
    QApplication::processEvents();

    grid.MoveCurrent(2, 3);
    grid.ShowEditor();
    TWextableInplaceEdit* editor = grid.InplaceEditor();
    ASSERT_NE(editor, nullptr);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(editor, &f4);
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    ASSERT_TRUE(editor->ListVisible());
    EXPECT_EQ(editor->PickList()->currentRow(), 3); // 札幌, the cell's text
    EXPECT_EQ(describe(findClippedTexts(&grid)), QString());

    const QString folder = qEnvironmentVariable("ZELVAR_SCREENSHOT_DIR", QDir::tempPath());
    QDir().mkpath(folder);
    const QPixmap screen = grid.screen()->grabWindow(0, 0, 0, 560, 400);
    ASSERT_TRUE(screen.save(QDir(folder).filePath(QStringLiteral("wextable_picklist.png"))));
    editor->CloseUp(false);
}
