// The grid as drawn: cell colours, stripes, check boxes and formatted texts, read
// from a grab of the view; and the grid's own keys and clicks.
#include "grid/Wextable.h"
#include "grid/WextableEdit.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

struct Shown {
    TWextable grid;
    Shown()
    {
        grid.resize(600, 260);
        grid.SetRowCount(6);
        grid.show();
        QApplication::processEvents();
    }
    QRect cell(int col, int row) const { return grid.visualRect(grid.model()->index(row, col)); }
    QImage image() { return grid.viewport()->grab().toImage(); }
    QImage cellImage(int col, int row) { return image().copy(cell(col, row)); }
};

void click(QWidget* w, QPoint at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, {}, {});
    QApplication::sendEvent(w, &release);
}

void typeKey(QWidget* w, int k, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(WextableDraw, FillsFollowStripesColumnsAndTitles)
{
    Shown s;
    s.grid.Columns()[1]->SetColor(QColor(250, 240, 200));
    s.grid.Columns()[1]->Title().SetColor(QColor(10, 100, 10));
    s.grid.SetStripeColor(QColor(0, 200, 255));
    s.grid.SetGridStyle(gsStriped);
    const QImage img = s.image();
    auto at = [&](int col, int row) { return QColor(img.pixel(s.cell(col, row).topLeft() + QPoint(1, 1))); };
    EXPECT_EQ(at(1, 2), QColor(0, 200, 255));
    EXPECT_EQ(at(1, 1), QColor(250, 240, 200));
    EXPECT_EQ(at(1, 0), QColor(10, 100, 10));
    s.grid.SetGridStyle(gsNormal);
    const QImage normal = s.image();
    EXPECT_EQ(QColor(normal.pixel(s.cell(1, 2).topLeft() + QPoint(1, 1))), QColor(250, 240, 200));
}

TEST(WextableDraw, CheckBoxesDrawTickedOnlyForOne)
{
    Shown s;
    s.grid.Columns()[1]->SetButtonStyle(cbsCheckBox);
    s.grid.SetCells(1, 1, QStringLiteral("1"));
    s.grid.SetCells(1, 2, QStringLiteral("0"));
    s.grid.SetCells(1, 3, QStringLiteral("yes"));
    const QImage ticked = s.cellImage(1, 1);
    const QImage zero = s.cellImage(1, 2);
    EXPECT_NE(ticked, zero);
    EXPECT_EQ(zero, s.cellImage(1, 3));
    EXPECT_EQ(zero, s.cellImage(1, 4)); // empty
    // The box sits at the centre, its tick black, and no text is drawn.
    const QRect r = s.cell(1, 1);
    const QPoint box(r.width() / 2 - 6, r.height() / 2 - 5);
    EXPECT_EQ(QColor(zero.pixel(box)), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(QColor(zero.pixel(box + QPoint(6, 6))), QColor(Qt::white));
    auto dark = [](const QImage& img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += QColor(img.pixel(x, y)).lightness() < 60;
        return n;
    };
    EXPECT_GT(dark(ticked), 8);
    EXPECT_EQ(dark(zero), 0);
}

TEST(WextableDraw, DisplayFormatsShowNumbersAndDatesAndLeaveOtherTexts)
{
    Shown s;
    TColumn* number = s.grid.Columns()[1];
    number->SetFormat(cfNumber);
    number->SetDisplayFormat(QStringLiteral("#,##0"));
    TColumn* date = s.grid.Columns()[2];
    date->SetFormat(cfDate);
    date->SetDisplayFormat(QStringLiteral("yyyy-mm-dd"));
    const struct {
        int col;
        QString text;
        QString shown;
    } cases[] = {
        {1, QStringLiteral("1234567"), QStringLiteral("1,234,567")},
        {1, QStringLiteral("12.5"), QStringLiteral("12.5")},
        {1, QStringLiteral("abc"), QStringLiteral("abc")},
        {2, QStringLiteral("2024/03/05"), QStringLiteral("2024-03-05")},
        {2, QStringLiteral("2024/13/45"), QStringLiteral("2024/13/45")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(s.grid.FormatDisplayText(c.col, 1, c.text), c.shown) << c.text.toStdString();

    // As drawn: the formatted cell looks like a plain column showing the expected text.
    s.grid.SetCells(1, 1, QStringLiteral("1234567"));
    s.grid.SetCells(3, 1, QStringLiteral("1,234,567"));
    s.grid.SetCells(2, 1, QStringLiteral("2024/03/05"));
    s.grid.SetCells(4, 1, QStringLiteral("2024-03-05"));
    s.grid.SetCells(1, 2, QStringLiteral("12.5"));
    s.grid.SetCells(3, 2, QStringLiteral("12.5"));
    EXPECT_EQ(s.cellImage(1, 1), s.cellImage(3, 1));
    EXPECT_EQ(s.cellImage(2, 1), s.cellImage(4, 1));
    EXPECT_EQ(s.cellImage(1, 2), s.cellImage(3, 2));
    EXPECT_NE(s.cellImage(1, 1), s.cellImage(5, 1)); // something was drawn
}

TEST(WextableKeys, EditorKeyFilterFollowsTheColumnFormat)
{
    TWextable grid;
    grid.Columns()[1]->SetFormat(cfNumber);
    grid.Columns()[2]->SetFormat(cfDate);
    const struct {
        int col;
        QString accepted;
        QString refused;
    } cases[] = {
        {1, QStringLiteral("0123456789+-. \b"), QStringLiteral("a/,eＡ")},
        {2, QStringLiteral("0123456789/ \r"), QStringLiteral("-.a:")},
        {3, QStringLiteral("aZ/,あ"), QString()},
    };
    for (const auto& c : cases) {
        grid.MoveCurrent(c.col, 1);
        for (QChar ch : c.accepted)
            EXPECT_TRUE(grid.CanEditAcceptKey(ch)) << c.col << " " << int(ch.unicode());
        for (QChar ch : c.refused)
            EXPECT_FALSE(grid.CanEditAcceptKey(ch)) << c.col << " " << int(ch.unicode());
    }
}

TEST(WextableKeys, SpaceAndClickToggleCheckCellsWithTheirEvents)
{
    Shown s;
    s.grid.Columns()[1]->SetButtonStyle(cbsCheckBox);
    s.grid.Columns()[2]->SetButtonStyle(cbsCheckBox);
    s.grid.Columns()[2]->SetReadOnly(true);
    QStringList events;
    s.grid.OnChangeValue = [&](QObject* sender, int col, int row, const QString& o, const QString& n) {
        events << QStringLiteral("change %1,%2 %3>%4").arg(col).arg(row).arg(o, n);
        EXPECT_EQ(sender, &s.grid);
    };
    s.grid.OnCheckCellClick = [&](QObject*, int col, int row, bool check) {
        events << QStringLiteral("check %1,%2 %3").arg(col).arg(row).arg(check);
    };
    s.grid.SetCells(1, 1, QStringLiteral("x"));
    s.grid.MoveCurrent(1, 1);

    // Without editing allowed, Space does nothing.
    typeKey(&s.grid, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(s.grid.Cells(1, 1), QStringLiteral("x"));

    TGridOptions options = s.grid.Options();
    s.grid.SetOptions(options.Include(goEditing));
    typeKey(&s.grid, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(s.grid.Cells(1, 1), QStringLiteral("1"));
    typeKey(&s.grid, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(s.grid.Cells(1, 1), QStringLiteral("0"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("change 1,1 x>1"), QStringLiteral("check 1,1 1"),
                                   QStringLiteral("change 1,1 1>0"), QStringLiteral("check 1,1 0")}));
    EXPECT_FALSE(s.grid.EditorMode()); // a check-box column shows no editor

    events.clear();
    click(s.grid.viewport(), s.cell(1, 3).center());
    EXPECT_EQ(s.grid.Cells(1, 3), QStringLiteral("1"));
    EXPECT_EQ(events, (QStringList{QStringLiteral("change 1,3 >1"), QStringLiteral("check 1,3 1")}));

    // A read-only check column keeps its text on click and on Space.
    click(s.grid.viewport(), s.cell(2, 3).center());
    typeKey(&s.grid, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(s.grid.Cells(2, 3), QString());
    EXPECT_EQ(s.grid.Col(), 2);
    typeKey(&s.grid, Qt::Key_Left, QString());
    EXPECT_EQ(s.grid.Col(), 1); // arrows still move
}

TEST(WextableKeys, EnterLikeTabMovesOnAndWrapsAtTheLastCell)
{
    Shown s;
    TGridOptions options = s.grid.Options();
    s.grid.SetOptions(options.Include(goEditing));
    s.grid.SetEnterLikeTab(true);
    s.grid.SetColCount(3);
    s.grid.SetRowCount(3);
    s.grid.MoveCurrent(1, 1);
    const QPoint expected[] = {{2, 1}, {1, 2}, {2, 2}, {1, 1}};
    for (QPoint next : expected) {
        s.grid.ShowEditor();
        ASSERT_TRUE(s.grid.EditorMode());
        typeKey(s.grid.InplaceEditor(), Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_EQ(QPoint(s.grid.Col(), s.grid.Row()), next);
    }
    // Without it Enter closes the editor and keeps the cell, writing the text back.
    s.grid.SetEnterLikeTab(false);
    s.grid.ShowEditor();
    s.grid.InplaceEditor()->setText(QStringLiteral("abc"));
    typeKey(s.grid.InplaceEditor(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(s.grid.EditorMode());
    EXPECT_EQ(s.grid.Cells(1, 1), QStringLiteral("abc"));
    EXPECT_EQ(QPoint(s.grid.Col(), s.grid.Row()), QPoint(1, 1));
}

TEST(WextableDraw, JapaneseTextStandsOnTheSameLineAsLatinText)
{
    Shown s;
    // A Latin font: the Japanese characters come from a fallback font with a taller ascent.
    QFont latin(QStringLiteral("DejaVu Sans"), 11);
    for (int c = 1; c <= 3; ++c) {
        s.grid.Columns()[c]->SetFont(latin);
        s.grid.SetColWidths(c, 80);
    }
    s.grid.SetDefaultRowHeight(30);
    s.grid.SetCells(1, 1, QStringLiteral("H"));
    s.grid.SetCells(2, 1, QStringLiteral("H日"));
    s.grid.SetCells(3, 1, QStringLiteral("日"));
    QApplication::processEvents();
    // The rows of dark pixels of the first glyph of each cell: an "H" alone and an "H"
    // beside a Japanese character, and that character alone and beside the "H".
    auto darkRows = [&](int col, int fromX, int toX) {
        const QImage img = s.cellImage(col, 1);
        int top = -1, bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = fromX; x < std::min(toX, img.width()); ++x)
                if (qGray(img.pixel(x, y)) < 100) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        return std::pair{top, bottom};
    };
    const int h = QFontMetrics(latin).horizontalAdvance(QStringLiteral("H"));
    EXPECT_EQ(darkRows(1, 0, h + 2), darkRows(2, 0, h + 2));
    EXPECT_EQ(darkRows(3, 0, 40), darkRows(2, h + 2, 60));
}
