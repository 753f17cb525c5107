// The grid's operations: cell moves with Eof, row and column edits that carry the
// column objects, sort order, width fitting and the search by column titles.
#include "components/DBSearch.h"
#include "core/SettingsValues.h"
#include "grid/Wextable.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <gtest/gtest.h>

using zelvar::platform::MessageRequest;

namespace {

// Records the message boxes shown while it lives, with the row current at the time.
struct MessageLog {
    // The handler holds this object's address and the grid pointer, so the log must stay where it
    // is and end before the grid; the tests declare the grid first. Answering IDOK at once keeps a
    // test from waiting on a real box. Without a grid the recorded row is -1.
    explicit MessageLog(const TWextable* grid = nullptr)
    {
        old = zelvar::platform::setMessageHandler([this, grid](const MessageRequest& r) {
            shown.push_back(r);
            rows.push_back(grid ? grid->Row() : -1);
            return zelvar::platform::IDOK;
        });
    }
    ~MessageLog() { zelvar::platform::setMessageHandler(old); }
    // The handler that was in place before. The destructor puts it back, so nested logs must end
    // in reverse order of creation.
    zelvar::platform::MessageHandler old;
    std::vector<MessageRequest> shown;
    // Grows in step with shown until a test clears shown alone; after that the two no longer share
    // indexes.
    std::vector<int> rows;
};

// A grid of the given size whose data cells read "c,r".
void fill(TWextable& g, int cols, int rows)
{
    // The counts come first so that every cell written below exists. The loops start at 0, so the
    // fixed row and column get texts too.
    g.SetColCount(cols);
    g.SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            g.SetCells(c, r, QStringLiteral("%1,%2").arg(c).arg(r));
}

// Leaves out the fixed rows, so the first item is the first data row.
QStringList column(const TWextable& g, int col)
{
    QStringList out;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        out << g.Cells(col, r);
    return out;
}

} // namespace

TEST(WextableOps, EofAndMovesStayInsideTheGrid)
{
    TWextable g;
    fill(g, 4, 10);
    g.GoToCell(2, 8);
    EXPECT_FALSE(g.Eof());
    g.Next();
    EXPECT_EQ(g.Row(), 9);
    // Row 9 is the last of ten. Eof turns true on arriving there, not after a step past it.
    EXPECT_TRUE(g.Eof());
    // The two points hold the cell the move left and the one it reached.
    EXPECT_EQ(g.BeforeCell(), QPoint(2, 8));
    EXPECT_EQ(g.AfterCell(), QPoint(2, 9));
    g.Next(); // nothing below the last row
    EXPECT_EQ(g.Row(), 9);
    g.Prior();
    EXPECT_EQ(g.Row(), 8);
    EXPECT_FALSE(g.Eof());

    struct Case {
        // Column 4 and row 10 are one past the end, column 0 and row 0 are fixed. Such a move is
        // ignored, not clamped to the nearest cell, so the position stays at (2, 8).
        int col, row;
    } outside[] = {{4, 1}, {1, 10}, {0, 1}, {1, 0}, {-1, 5}};
    for (const Case& c : outside) {
        g.GoToCell(c.col, c.row);
        EXPECT_EQ(QPoint(g.Col(), g.Row()), QPoint(2, 8)) << c.col << "," << c.row;
    }
    g.Last();
    // Last and First also go back to column 1, whatever the column was.
    EXPECT_EQ(QPoint(g.Col(), g.Row()), QPoint(1, 9));
    g.First();
    EXPECT_EQ(QPoint(g.Col(), g.Row()), QPoint(1, 1));
    g.Prior();
    EXPECT_EQ(g.Row(), 1);
}

TEST(WextableOps, InsertedColumnsAreDefaultAndOldOnesMoveWithCellsAndWidths)
{
    TWextable g;
    fill(g, 4, 3);
    // Every column gets values of its own, so each check below tells which column a value came
    // from.
    for (int c = 0; c < 4; ++c) {
        g.Columns()[c]->SetWidth(50 + c);
        g.Columns()[c]->Title().SetCaption(QStringLiteral("T%1").arg(c));
        g.Columns()[c]->SetDecimals(c);
        g.Columns()[c]->SetDropDownWidth(100 + c);
    }
    g.Columns()[2]->SetFormat(cfNumber);
    // Old columns 2 and 3 move to 3 and 4, and a default column takes position 2.
    g.InsertCols(2, 1);
    ASSERT_EQ(g.ColCount(), 5);
    EXPECT_EQ(g.Cells(1, 1), "1,1");
    EXPECT_EQ(g.Cells(2, 0), "");
    EXPECT_EQ(g.Cells(2, 2), "");
    EXPECT_EQ(g.Cells(3, 1), "2,1");
    EXPECT_EQ(g.Cells(4, 2), "3,2");
    EXPECT_EQ(g.Columns()[2]->Title().Caption(), "");
    EXPECT_EQ(g.Columns()[2]->Width(), 64);
    EXPECT_EQ(g.Columns()[2]->Format(), cfString);
    EXPECT_EQ(g.Columns()[2]->DropDownWidth(), 0);
    EXPECT_EQ(g.Columns()[3]->Title().Caption(), "T2");
    EXPECT_EQ(g.Columns()[3]->Format(), cfNumber);
    EXPECT_EQ(g.Columns()[3]->Width(), 52);
    EXPECT_EQ(g.Columns()[4]->Width(), 53);
    // These stay with the position.
    EXPECT_EQ(g.Columns()[3]->Decimals(), 3);
    // The column now at 3 carries caption T2 and width 52 from old column 2, yet its decimals and
    // drop-down width are those set for position 3.
    EXPECT_EQ(g.Columns()[3]->DropDownWidth(), 103);

    // Takes out column 1 and the blank one inserted at 2, so the column titled T2 moves from 3 to
    // 1. Its decimals read 1, again the value of the position.
    g.DeleteCols(1, 2);
    ASSERT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.Cells(1, 1), "2,1");
    EXPECT_EQ(g.Cells(2, 1), "3,1");
    EXPECT_EQ(g.Columns()[1]->Title().Caption(), "T2");
    EXPECT_EQ(g.Columns()[1]->Width(), 52);
    EXPECT_EQ(g.Columns()[1]->Decimals(), 1);

    g.DeleteCols(2, 100); // a count past the end stops there
    EXPECT_EQ(g.ColCount(), 2);

    // The only column cannot be deleted: the call leaves the count and the cells as they were.
    TWextable one;
    fill(one, 1, 3);
    one.DeleteCols(0, 1);
    EXPECT_EQ(one.ColCount(), 1);
    EXPECT_EQ(one.Cells(0, 2), "0,2");
}

TEST(WextableOps, AResetColumnTakesTheFixedDefaultsNotTheGridsColours)
{
    TWextable g;
    fill(g, 3, 3);
    QPalette own = g.palette();
    // Colours unlike the standard ones, so a default taken from the grid's palette would show.
    own.setColor(QPalette::Base, Qt::green);
    own.setColor(QPalette::Window, Qt::darkBlue);
    own.setColor(QPalette::Button, Qt::darkBlue);
    g.setPalette(own);
    g.InsertCols(1, 1);
    // Taken after the insertion, since that is what puts the new column at index 1.
    const TColumn& c = *g.Columns()[1];
    const QColor window = zelvar::core::toQColor(zelvar::core::clWindow);
    const QColor buttonFace = zelvar::core::toQColor(zelvar::core::clBtnFace);
    // If the standard window colour were green too, the colour check could not tell the two
    // sources apart.
    ASSERT_NE(window, QColor(Qt::green));
    // Pairing each result with its property name lets a failure say which default is wrong.
    const struct {
        const char* property;
        bool same;
    } defaults[] = {
        {"Alignment", c.Alignment() == taLeftJustify},
        {"ButtonStyle", c.ButtonStyle() == cbsNone},
        {"Color", c.Color() == window},
        {"DateFormat", c.DateFormat() == dfLong},
        {"DisplayFormat", c.DisplayFormat().isEmpty()},
        {"DropDownRows", c.DropDownRows() == 7},
        {"DropDownWidth", c.DropDownWidth() == 0},
        {"Format", c.Format() == cfString},
        {"ImeMode", c.ImeMode() == imDontCare},
        {"MaxLength", c.MaxLength() == 0},
        {"ReadOnly", !c.ReadOnly()},
        {"Title.Alignment", c.Title().Alignment() == taLeftJustify},
        {"Title.Caption", c.Title().Caption().isEmpty()},
        {"Title.Color", c.Title().Color() == buttonFace},
        {"Width", c.Width() == 64},
    };
    for (const auto& d : defaults)
        EXPECT_TRUE(d.same) << d.property;
}

TEST(WextableOps, GoToCellBelowTheVisibleRowsCentresTheRow)
{
    TWextable g;
    fill(g, 3, 200);
    g.resize(300, 200);
    // The grid is shown and its events handled first, so that the visible row count belongs to a
    // laid-out window.
    g.show();
    QApplication::processEvents();
    const int visible = g.VisibleRowCount();
    ASSERT_GT(visible, 2);
    // The new top row is the target minus half the visible count: with 8 rows visible, row 150
    // gives top row 146. The second case is the lowest row that is centred, the one equal to the
    // visible count.
    const struct {
        int row, top;
    } cases[] = {{150, 150 - visible / 2}, {visible, visible - visible / 2}, {100, 100 - visible / 2}};
    for (const auto& c : cases) {
        // Each case starts from the top again, so the scroll position left by the one before has
        // no part in the result.
        g.SetTopRow(1);
        g.GoToCell(1, c.row);
        EXPECT_EQ(g.TopRow(), c.top) << c.row;
        EXPECT_EQ(g.Row(), c.row);
    }
    // A row above the visible count leaves the top row as it is.
    g.SetTopRow(5);
    g.GoToCell(1, visible - 1);
    EXPECT_EQ(g.TopRow(), 5);
}

TEST(WextableOps, RowEditsAndClears)
{
    TWextable g;
    fill(g, 3, 10);
    // The count stops at the last row: 5 to 9 go and rows 0 to 4 remain.
    g.DeleteRows(5, 100);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.Cells(1, 4), "1,4");
    // Old rows 3 and 4 move up to 1 and 2 with their texts unchanged, which is why the texts no
    // longer match the positions.
    g.DeleteRows(1, 2);
    EXPECT_EQ(g.RowCount(), 3);
    EXPECT_EQ(g.Cells(2, 1), "2,3");
    EXPECT_EQ(g.Cells(2, 2), "2,4");

    // The new rows go in before row 1, so the rows that began as 3 and 4 are pushed back to those
    // places.
    g.InsertRows(1, 2);
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(column(g, 2), (QStringList{"", "", "2,3", "2,4"}));
    EXPECT_EQ(g.Cells(0, 3), "0,3");

    fill(g, 3, 4);
    g.ClearRow(2);
    EXPECT_EQ(g.Cells(0, 2), "0,2"); // the fixed column stays
    EXPECT_EQ(g.Cells(1, 2), "");
    g.ClearCol(1);
    EXPECT_EQ(column(g, 1), (QStringList{"", "", ""}));
    EXPECT_EQ(g.Cells(1, 0), "1,0");
    int changes = 0;
    // Attached only now, so the clears above are not counted. The final 2 is one call for each of
    // Clear and ClearScrollArea; the cells set by fill in between add none.
    g.OnChange = [&](QObject*) { ++changes; };
    g.Clear();
    EXPECT_EQ(g.Cells(0, 1), ""); // Clear empties the fixed column too
    EXPECT_EQ(g.Cells(2, 3), "");
    EXPECT_EQ(g.Cells(2, 0), "2,0");
    fill(g, 3, 4);
    g.ClearScrollArea();
    EXPECT_EQ(g.Cells(0, 1), "0,1");
    EXPECT_EQ(g.Cells(1, 1), "");
    EXPECT_EQ(changes, 2);
}

TEST(WextableOps, RowsPastAThousandKeepTheirCellsThroughShrinkingAndGrowing)
{
    // Rows are stored in blocks of 1024: cells on both sides of a block's edge, and
    // rows cut off by a smaller row count come back empty when the grid grows again.
    TWextable g;
    g.SetColCount(3);
    g.SetRowCount(3000);
    // With blocks of 1024, row 1023 ends the first block, 1024 starts the second, and 2047 and
    // 2048 lie on either side of the next edge. Row 2999 is the last one.
    for (int r : {1023, 1024, 1025, 2047, 2048, 2999})
        g.SetCells(1, r, QString::number(r));
    // Keeps rows 0 to 1024, so the cut falls inside the second block: row 1024 must survive while
    // 1025, stored in the same block, must be emptied.
    g.SetRowCount(1025);
    g.SetRowCount(3000);
    EXPECT_EQ(g.Cells(1, 1023), "1023");
    EXPECT_EQ(g.Cells(1, 1024), "1024");
    for (int r : {1025, 2047, 2048, 2999})
        EXPECT_EQ(g.Cells(1, r), "") << r;
    // The texts go from column 1 to 2, and the empty column takes their place.
    g.MoveColumn(1, 2);
    EXPECT_EQ(g.Cells(2, 1024), "1024");
    EXPECT_EQ(g.Cells(1, 1024), "");
    // Row 1024 moves down by 100 to 1124. What now stands at 1024 was row 924, which never held a
    // text.
    g.InsertRows(1000, 100);
    EXPECT_EQ(g.Cells(2, 1124), "1024");
    EXPECT_EQ(g.Cells(2, 1024), "");
}

TEST(WextableOps, SortComparesTextCaseInsensitivelyAndCarriesWholeRows)
{
    TWextable g;
    g.SetColCount(3);
    const QStringList keys{"9", "apple", "10", "Banana", "Apple", "banana2", ""};
    g.SetRowCount(int(keys.size()) + 1);
    g.SetCells(1, 0, "KEY");
    for (int i = 0; i < keys.size(); ++i) {
        g.SetCells(1, i + 1, keys[i]);
        // The second column repeats the key, so a key sorted without the rest of its row is
        // noticed in the last loop.
        g.SetCells(2, i + 1, "row" + keys[i]);
    }
    g.Sort(1);
    const QStringList sorted = column(g, 1);
    EXPECT_EQ(g.Cells(1, 0), "KEY");
    EXPECT_EQ(sorted.first(), "");
    // Keys compare as text, not as numbers, so "10" comes before "9".
    EXPECT_LT(sorted.indexOf("10"), sorted.indexOf("9"));
    // The two differ only in case and count as equal, so either may come first. They must be
    // neighbours, though; a case-sensitive order would put "Banana" between them.
    EXPECT_EQ(std::abs(sorted.indexOf("apple") - sorted.indexOf("Apple")), 1);
    EXPECT_LT(sorted.indexOf("Apple"), sorted.indexOf("Banana"));
    EXPECT_LT(sorted.indexOf("Banana"), sorted.indexOf("banana2"));
    for (int r = 1; r < g.RowCount(); ++r)
        EXPECT_EQ(g.Cells(2, r), "row" + g.Cells(1, r));
}

TEST(WextableOps, AutoFitOnlyWidensColumnsThatNeedIt)
{
    TWextable g;
    fill(g, 4, 3);
    g.ClearCol(2);
    // Forty wide characters need far more than the default width of 64.
    g.SetCells(1, 1, QString(40, QChar(u'漢')));
    // Set before the handler is attached, so this change is not counted. The width is more than
    // the short texts need, and fitting must not reduce it.
    g.Columns()[3]->SetWidth(500);
    int fired = 0;
    g.OnColumnWidthChange = [&](TColumn*) { ++fired; };
    g.AutoFitColumnWidths();
    // The column becomes as wide as its longest text in the grid's font, plus 5 pixels.
    EXPECT_EQ(g.Columns()[1]->Width(), g.fontMetrics().horizontalAdvance(g.Cells(1, 1)) + 5);
    EXPECT_EQ(g.Columns()[2]->Width(), 64);
    EXPECT_EQ(g.Columns()[3]->Width(), 500);
    EXPECT_EQ(fired, 1); // only the column whose width changed
}

namespace {
// Titles ID, NAME, JOB over five rows.
void people(TWextable& g)
{
    g.SetColCount(4);
    g.SetRowCount(6);
    const char* titles[] = {"NO", "ID", "NAME", "JOB"};
    // The searches find columns by these captions, not by the text of the cells in row 0.
    for (int c = 0; c < 4; ++c)
        g.Columns()[c]->Title().SetCaption(titles[c]);
    const char* rows[][3] = {{"1", "KING", "PRESIDENT"},
                             {"2", "SCOTT", "ANALYST"},
                             {"3", "ADAMS", "CLERK"},
                             {"4", "SMITH", "ANALYST"},
                             {"5", "FORD", "MANAGER"}};
    // Record r goes to row r + 1 and its fields to columns 1 to 3, so KING is in row 1 and FORD in
    // row 5.
    for (int r = 0; r < 5; ++r) {
        g.SetCells(0, r + 1, QString::number(r));
        for (int c = 0; c < 3; ++c)
            g.SetCells(c + 1, r + 1, rows[r][c]);
    }
}
} // namespace

TEST(WextableOps, FieldByNameAnswersFromColumnOneOn)
{
    TWextable g;
    people(g);
    g.GoToCell(2, 2);
    // Titles match in any case, and the answer comes from the current row, here row 2. Unknown
    // titles and that of column 0 give an empty text, not an error.
    EXPECT_EQ(g.FieldByName("name"), "SCOTT");
    EXPECT_EQ(g.FieldByName("Job"), "ANALYST");
    EXPECT_EQ(g.FieldByName("NO"), ""); // column 0
    EXPECT_EQ(g.FieldByName("SAL"), "");
}

TEST(WextableOps, LocateMatchesBySubstringOrWholePattern)
{
    TWextable g;
    people(g);
    MessageLog log(&g);
    const QString many = zelvar::components::searchMultiCharPattern();
    // Without loPartialKey the value may stand anywhere in the cell; with it, the pattern must
    // cover the whole cell. So "sc" finds SCOTT only in the first case, while "S" with the
    // wildcard finds it again. Letter case is ignored with or without loCaseInsensitive, and with
    // several fields a hit in one is enough.
    struct Case {
        QString fields, value;
        TLocateOptions options;
        bool found;
        int row;
    } cases[] = {
        {"NAME", "sc", {}, true, 2},
        {"NAME", "sc", {loPartialKey}, false, 1},
        {"NAME", "S" + many, {loPartialKey}, true, 2},
        {"name", "ott", {loCaseInsensitive}, true, 2},
        {"JOB,NAME", "ada", {}, true, 3},
        {"NAME", "ford", {loPartialKey}, true, 5},
    };
    for (const Case& c : cases) {
        // Starting from row 1 each time makes 1 the expected row of the failed case, since a
        // failed search returns to its start.
        g.GoToCell(1, 1);
        log.shown.clear();
        EXPECT_EQ(g.Locate(c.fields, c.value, c.options), c.found) << c.value.toStdString();
        EXPECT_EQ(g.Row(), c.row) << c.value.toStdString();
        EXPECT_EQ(log.shown.size(), c.found ? 0u : 1u);
    }
    // Row 4 is neither the first nor the last, so the check below can tell a return to the start
    // from a search that simply stopped at an end.
    g.GoToCell(3, 4);
    log.shown.clear();
    EXPECT_FALSE(g.Locate("NAME", "zzz", {}));
    EXPECT_EQ(g.Row(), 4); // back where the search started
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].text, "zzz - 見つかりませんでした");
    EXPECT_EQ(log.shown[0].caption, "検索");
    EXPECT_EQ(log.shown[0].icon(), zelvar::platform::MB_ICONERROR);
}

TEST(WextableOps, SearchColumnErrorsComeBeforeAnyMove)
{
    TWextable g;
    people(g);
    g.GoToCell(2, 4);
    struct Case {
        // One unknown title spoils the whole list, even next to a valid one, and an empty list has
        // a message of its own.
        QString fields, message;
    } cases[] = {{"", "検索する列がありません！"},
                 {"NAME,SAL", "検索列の設定に誤りがあります！"},
                 {"SAL", "検索列の設定に誤りがあります！"}};
    for (const Case& c : cases) {
        try {
            g.Locate(c.fields, "x", {});
            // Reached only when Locate returns without throwing.
            ADD_FAILURE() << "no error for " << c.fields.toStdString();
        } catch (const EDBSearchPatternNotFound& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        // The titles are checked before the search moves, so the row is still 4 after each error.
        EXPECT_EQ(g.Row(), 4);
    }
}

TEST(WextableOps, LocateNextReportsTheLastRowBeforeTestingIt)
{
    TWextable g;
    people(g);
    MessageLog log(&g);
    ASSERT_TRUE(g.Locate("JOB", "ANALYST", {}));
    EXPECT_EQ(g.Row(), 2);
    // Takes no arguments: it goes on with the fields and value of the last Locate, from the row
    // below the hit.
    ASSERT_TRUE(g.LocateNext());
    EXPECT_EQ(g.Row(), 4); // second-to-last row
    EXPECT_TRUE(log.shown.empty());
    // The next step lands on the last row: the message comes first, then that row is
    // searched and gives no hit either.
    EXPECT_FALSE(g.LocateNext());
    ASSERT_EQ(log.shown.size(), 2u);
    // The first box appears while row 5 is current and not yet tested; the second follows when
    // that row gives no hit, and the grid goes back to row 4.
    EXPECT_EQ(log.rows[0], 5);
    EXPECT_EQ(log.shown[0].text, "ANALYST - 見つかりませんでした");
    EXPECT_EQ(g.Row(), 4);

    // A hit on the last row still counts after the message.
    g.SetCells(3, 5, "ANALYST");
    // Only shown is emptied, so log.rows still holds the earlier entries and is not read after
    // this.
    log.shown.clear();
    EXPECT_TRUE(g.LocateNext());
    EXPECT_EQ(g.Row(), 5);
    EXPECT_EQ(log.shown.size(), 1u);
}

TEST(WextableOps, LookupAnswersTheResultFieldOfTheWholeMatch)
{
    TWextable g;
    people(g);
    MessageLog log(&g);
    // Finds the row where the whole NAME cell equals the value, ignoring case, and answers that
    // row's JOB. The matching row also becomes the current one.
    EXPECT_EQ(g.Lookup("NAME", "adams", "JOB"), "CLERK");
    EXPECT_EQ(g.Row(), 3);
    // Locate would accept "ADA" as part of ADAMS; Lookup does not. It answers an empty text and
    // shows one message.
    EXPECT_EQ(g.Lookup("NAME", "ADA", "JOB"), ""); // not the whole cell
    EXPECT_EQ(log.shown.size(), 1u);
}
