// The data grid's range selection by corner, title and indicator clicks and drags,
// and what ends it.
#include "DBVGridFixture.h"
#include "components/DBVGridInput.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMouseEvent>

using namespace zelvar::test;
using namespace DBVGrid;

namespace {

// Sends made-up mouse events to a grid of five columns and twenty records, then checks the range
// it reports, the data set's position and the painted colours. Cells are given in raw numbers,
// where column 0 is the indicator and row 0 the titles. A drag is a press, moves sent to the
// widget that took the press, and a release. The reported kind is 0 for no range, 1 for records, 2
// for columns and 3 for all cells.
struct SelectionGrid {
    // Declared before the fixture, which gets a raw pointer to it, so that it is destroyed after
    // the fixture.
    std::unique_ptr<MemDataSet> ds;
    std::unique_ptr<GridFixture> f;
    TVDBGrid& g() const { return *f->grid; }

    SelectionGrid()
    {
        ds = std::make_unique<MemDataSet>();
        for (const char* name : {"A", "B", "C", "D", "E"})
            ds->Columns.push_back(column(QString::fromLatin1(name), zelvar::oci::otVarchar2, 4));
        // Each cell has its own text, ten times the record number plus the column index: record 3
        // in column C holds 32.
        for (int i = 1; i <= 20; ++i) {
            Row row;
            for (int c = 0; c < 5; ++c)
                row.push_back(QByteArray::number(i * 10 + c));
            ds->Rows.push_back(row);
        }
        f = std::make_unique<GridFixture>(ds.get(), QSize(600, 300));
        // A plain press on a title selects columns only with this cursor type; with ctDefault it
        // starts a column move and no range appears.
        g().SetCursorType(ctCustom);
        ds->Open();
        f->settle();
        g().View()->setFocus();
    }

    // The widget that shows a raw cell and the cell's centre in it.
    std::pair<QWidget*, QPoint> at(int aCol, int aRow) const
    {
        auto* view = g().View();
        // The data cells, both headers and the corner button are separate widgets, and an event
        // sent straight to one is not passed on to the right one, so the widget is chosen from the
        // raw cell.
        QWidget* w = view->viewport();
        if (aCol == 0 && aRow == 0)
            w = view->findChild<QAbstractButton*>();
        else if (aRow == 0)
            w = view->horizontalHeader()->viewport();
        else if (aCol == 0)
            w = view->verticalHeader()->viewport();
        // CellRect answers in the grid's coordinates, while a mouse event needs those of the
        // widget that receives it.
        const QRect r = g().CellRect(aCol, aRow);
        return {w, w->mapFrom(&g(), r.center())};
    }
    void send(QEvent::Type type, int aCol, int aRow, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        auto [w, p] = at(aCol, aRow);
        // Qt reports the buttons still down after the event, so a release no longer lists its own.
        // A move sent from here does list the button, as if it were held.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      mods);
        // sendEvent returns after the event has been handled, so a test can check the state on its
        // next line.
        QApplication::sendEvent(w, &e);
    }
    void press(int aCol, int aRow, Qt::MouseButton b = Qt::LeftButton,
               Qt::KeyboardModifiers m = Qt::NoModifier) const
    {
        send(QEvent::MouseButtonPress, aCol, aRow, b, m);
    }
    // A move while the button is held, delivered to the widget that took the press.
    void dragTo(QWidget* grabber, int aCol, int aRow) const
    {
        const QPoint p = grabber->mapFrom(&g(), g().CellRect(aCol, aRow).center());
        QMouseEvent e(QEvent::MouseMove, p, grabber->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(grabber, &e);
    }
    void release(int aCol, int aRow, Qt::MouseButton b = Qt::LeftButton) const
    {
        send(QEvent::MouseButtonRelease, aCol, aRow, b);
    }
    // Whether the data cell shows in the selection colours.
    bool highlighted(int aCol, int aRow) const
    {
        // Paints the grid afresh on each call and reads the fill at the cell, so it tests what is
        // drawn and not just the stored range.
        const PaintRecord r = recordPaint(&g());
        return r.fillAt(g().CellRect(aCol, aRow)) == zelvar::core::toQColor(g().SelectBackColor());
    }
};

} // namespace

TEST(DBVGridSelection, CornerClickSelectsAllCellsAtTheFirstRecord)
{
    SelectionGrid s;
    int homeClicks = 0;
    s.g().OnHomeClick = [&](QObject*) { ++homeClicks; };
    // Moves off the first record, so that finding record 1 later is the work of the click.
    s.ds->MoveBy(5);
    s.press(0, 0);
    s.release(0, 0);
    EXPECT_EQ(homeClicks, 1);
    EXPECT_EQ(s.g().GetCellSelectionKind(), 3);
    EXPECT_EQ(s.ds->RecNo(), 1);
    EXPECT_TRUE(s.highlighted(3, 4));
    EXPECT_TRUE(s.highlighted(5, 1));
    // A click on a data cell ends it.
    s.press(2, 2);
    s.release(2, 2);
    EXPECT_EQ(s.g().GetCellSelectionKind(), 0);
    // The corner click had brought the first record to the top, so grid row 2 shows record 2.
    EXPECT_EQ(s.ds->RecNo(), 2);
    EXPECT_FALSE(s.highlighted(3, 4));
}

TEST(DBVGridSelection, TitleDragSelectsARangeOfColumns)
{
    SelectionGrid s;
    std::vector<int> titleClicks;
    s.g().OnTitleClick = [&](TColumn*, int aCol, int) { titleClicks.push_back(aCol); };
    QWidget* titles = s.g().View()->horizontalHeader()->viewport();
    // Data column 2 is raw column 3.
    s.press(3, 0);
    // The moves go to the header's viewport, because that widget took the press.
    s.dragTo(titles, 4, 0);
    s.dragTo(titles, 5, 0);
    auto sel = s.g().CellSelection();
    EXPECT_EQ(sel.Kind, 2);
    EXPECT_EQ(sel.First, 3);
    EXPECT_EQ(sel.Last, 5);
    EXPECT_EQ(s.g().Columns()->Count(), 5);
    s.dragTo(titles, 2, 0);
    // The pressed column stays one end and First is kept the smaller: after the press on 3, a drag
    // to 5 gives 3 to 5, and dragging back to 2 gives 2 to 3.
    sel = s.g().CellSelection();
    EXPECT_EQ(sel.First, 2);
    EXPECT_EQ(sel.Last, 3);
    s.release(2, 0);
    EXPECT_FALSE(s.g().CellSelection().Dragging);
    // A whole drag counts as one title click, reported for the pressed column 3 and not for column
    // 2, where the button was released.
    EXPECT_EQ(titleClicks, std::vector<int>{3});
    EXPECT_TRUE(s.highlighted(2, 5));
    EXPECT_TRUE(s.highlighted(3, 1));
    EXPECT_FALSE(s.highlighted(4, 1));
    EXPECT_FALSE(s.highlighted(1, 3));
    // A move after the release changes nothing; a right click keeps the range.
    s.dragTo(titles, 5, 0);
    // Had the late move counted, Last would now be 5.
    EXPECT_EQ(s.g().CellSelection().Last, 3);
    s.press(4, 4, Qt::RightButton);
    s.release(4, 4, Qt::RightButton);
    EXPECT_EQ(s.g().GetCellSelectionKind(), 2);
    // Resizing ends the range.
    s.g().resize(500, 300);
    s.f->settle();
    EXPECT_EQ(s.g().GetCellSelectionKind(), 0);
    // With no range left, the anchor is -1.
    EXPECT_EQ(s.g().CellSelection().Anchor, -1);
}

TEST(DBVGridSelection, IndicatorDragAddsOneRecordPerMove)
{
    SelectionGrid s;
    QWidget* indicators = s.g().View()->verticalHeader()->viewport();
    // The record of row 2, then three moves down (the second two rows at once).
    s.press(0, 2);
    // The press alone already selects its record and makes it current.
    EXPECT_EQ(s.g().GetCellSelectionKind(), 1);
    EXPECT_EQ(s.g().SelectedRows()->Count(), 1);
    EXPECT_EQ(s.ds->RecNo(), 2);
    s.dragTo(indicators, 0, 3);
    s.dragTo(indicators, 0, 5);
    s.dragTo(indicators, 0, 6);
    s.release(0, 6);
    // One record comes from the press and one from each of the three moves: records 2, 3, 4 and 5.
    // The jump from row 3 to row 5 adds only record 4.
    EXPECT_EQ(s.g().SelectedRows()->Count(), 4);
    EXPECT_EQ(s.ds->RecNo(), 5);
    EXPECT_EQ(s.g().CellSelection().First, 2);
    // The range follows the pointer to row 6 while the records stop at 5, so row 6 is inside the
    // range yet not drawn as selected.
    EXPECT_EQ(s.g().CellSelection().Last, 6);
    EXPECT_TRUE(s.highlighted(1, 2));
    EXPECT_TRUE(s.highlighted(4, 5));
    EXPECT_FALSE(s.highlighted(4, 1));
    EXPECT_FALSE(s.highlighted(4, 6));
    // A resize ends the range but keeps the selected records.
    s.g().resize(500, 280);
    s.f->settle();
    EXPECT_EQ(s.g().GetCellSelectionKind(), 0);
    EXPECT_EQ(s.g().SelectedRows()->Count(), 4);
}

TEST(DBVGridSelection, CtrlOnATitleStartsAColumnMoveAndClearsTheRange)
{
    SelectionGrid s;
    s.press(0, 0);
    s.release(0, 0);
    // A range has to exist here, or the check after the Ctrl press would pass without anything
    // being cleared.
    ASSERT_EQ(s.g().GetCellSelectionKind(), 3);
    s.press(3, 0, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(s.g().GetCellSelectionKind(), 0);
    // The header takes the drag: the column moves.
    QWidget* titles = s.g().View()->horizontalHeader()->viewport();
    int moves = 0;
    s.g().OnColumnMoved = [&](QObject*, int, int) { ++moves; };
    // The drag passes over two titles, but the column is reported as moved once.
    s.dragTo(titles, 4, 0);
    s.dragTo(titles, 5, 0);
    {
        const QPoint p = titles->mapFrom(&s.g(), s.g().CellRect(5, 0).center());
        QMouseEvent e(QEvent::MouseButtonRelease, p, titles->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::ControlModifier);
        QApplication::sendEvent(titles, &e);
    }
    EXPECT_EQ(moves, 1);
    // Items counts from 0 without the indicator, so raw column 3 was item 2, the column C that has
    // now left its place.
    EXPECT_NE(s.g().Columns()->Items(2)->FieldName(), QStringLiteral("C"));
    EXPECT_EQ(s.g().GetCellSelectionKind(), 0);
    // With the default cursor type a plain title press starts a drag as well: no range.
    s.g().SetCursorType(ctDefault);
    s.press(2, 0);
    s.release(2, 0);
    EXPECT_EQ(s.g().GetCellSelectionKind(), 0);
}

TEST(DBVGridSelection, CursorsFollowThePointer)
{
    SelectionGrid s;
    s.send(QEvent::MouseMove, 0, 3);
    // Pixmaps have no comparison by content, so both cursors are turned into images. Cursor 1
    // belongs to the indicator, 2 to the titles and 3 to the data cells.
    EXPECT_EQ(s.g().cursor().bitmap().toImage(), zelvar::components::gridCursor(1).bitmap().toImage());
    s.send(QEvent::MouseMove, 3, 0);
    EXPECT_EQ(s.g().cursor().bitmap().toImage(), zelvar::components::gridCursor(2).bitmap().toImage());
    s.send(QEvent::MouseMove, 3, 3);
    EXPECT_EQ(s.g().cursor().bitmap().toImage(), zelvar::components::gridCursor(3).bitmap().toImage());
    EXPECT_EQ(zelvar::components::gridCursor(3).hotSpot(), QPoint(16, 16));
    s.g().SetCursorType(ctDefault);
    // The same move over the same data cell now gives the plain arrow, so only the cursor type
    // made the difference.
    s.send(QEvent::MouseMove, 3, 3);
    EXPECT_EQ(s.g().cursor().shape(), Qt::ArrowCursor);
}

TEST(DBVGridSelection, RightReleaseShowsTheColumnMenuAndKeepsTheRange)
{
    SelectionGrid s;
    QMenu menu;
    // Item 1 is raw column 2, the one pressed below; the menu belongs to that column alone.
    s.g().Columns()->Items(1)->PopupMenu = &menu;
    s.press(2, 0);
    s.release(2, 0);
    // A press and release without a move select a range of just this column.
    ASSERT_EQ(s.g().GetCellSelectionKind(), 2);
    s.press(3, 3, Qt::RightButton); // another column: no menu
    s.release(3, 3, Qt::RightButton);
    EXPECT_FALSE(menu.isVisible());
    s.press(2, 3, Qt::RightButton);
    s.release(2, 3, Qt::RightButton);
    EXPECT_TRUE(menu.isVisible());
    // Neither right click, the one inside the selected column or the one outside it, may end the
    // range.
    EXPECT_EQ(s.g().GetCellSelectionKind(), 2);
    // Hidden again so that the last check cannot see the menu left open from before.
    menu.hide();
    s.send(QEvent::MouseButtonRelease, 0, 3, Qt::RightButton); // indicator cells have none
    EXPECT_FALSE(menu.isVisible());
}
