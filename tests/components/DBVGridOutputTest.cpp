// The data grid's outputs: what each selection kind writes, the grid's own rules
// for existing files, record numbering and the XML2 numbering, on a real grid over
// the fixture table.
#include "DataOutputFixture.h"

#include "components/DBVGridOutput.h"
#include "platform/Spreadsheet.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

// Runs each save method of a TVDBGridOutput against a live TVDBGrid and reads back the file,
// clipboard text or workbook it left. A test either sets the selection on the output object itself
// (CellSelectionKind with SelFirst and SelLast) or makes it in the grid and lets the output pick
// it up. Kind 1 stands for chosen records, 2 for a range of columns and 3 for all cells. A save
// returns the number of records written, or -1 when nothing was selected or the user declined.
class DBVGridOutputTest : public DataOutputTest {
protected:
    void SetUp() override
    {
        DataOutputTest::SetUp();
        // A skip raised in the base SetUp leaves only that function, so without this check the
        // lines below would build a grid on a fixture that was not prepared.
        if (IsSkipped()) return;
        grid_ = std::make_unique<TVDBGrid>();
        grid_->SetDataSource(source_.get());
        out_ = std::make_unique<TVDBGridOutput>(grid_.get());
        // This does not silence the question about an existing file: that box is still recorded
        // with the flag off.
        out_->ShowMessageBox = false;
    }
    void TearDown() override
    {
        // The output was built on a raw pointer to the grid, so it goes first. TearDown also runs
        // after a skip, where resetting an empty pointer does nothing.
        out_.reset();
        grid_.reset();
    }
    // Selects the records with these 1-based numbers.
    void selectRecords(std::initializer_list<int> numbers)
    {
        for (int n : numbers) {
            // SetCurrentRowSelected marks the current record, so the data set has to stand on
            // record n first.
            query_->SetRecNo(n);
            grid_->SelectedRows()->SetCurrentRowSelected(true);
        }
        // Leaves the data set on record 1, which gives a known position for checking that an
        // output puts it back.
        query_->First();
        out_->CellSelectionKind = 1;
    }

    std::unique_ptr<TVDBGrid> grid_;
    std::unique_ptr<TVDBGridOutput> out_;
};

} // namespace

TEST_F(DBVGridOutputTest, NothingSelectedWritesNothingButTheScriptFrame)
{
    MessageRecorder boxes;
    QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
    EXPECT_EQ(out_->SaveToClipboard(), -1);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
    out_->FileName = dir_.file(QStringLiteral("none.csv"));
    EXPECT_EQ(out_->SaveToCSV(), -1);
    EXPECT_EQ(out_->SaveToExcel(), -1);
    // FileName was the same for the CSV and the Excel call, so this one check covers both.
    EXPECT_FALSE(QFile::exists(out_->FileName));
    EXPECT_TRUE(boxes.shown.isEmpty());

    out_->FileName = dir_.file(QStringLiteral("none.sql"));
    out_->ScriptOut()->AddCommit = true;
    // The script differs from the other outputs: with no records it returns 0 instead of -1 and
    // still writes the file, holding just the COMMIT asked for by AddCommit.
    EXPECT_EQ(out_->SaveToScript(), 0);
    EXPECT_EQ(textOf(out_->FileName), QStringLiteral("COMMIT\r\n/\r\n"));
}

TEST_F(DBVGridOutputTest, ChosenRecordsAreNumberedInTheOrderWritten)
{
    // The numbers are out of order on purpose. The output follows the data set, so records 1, 3
    // and 4 are written in that order and get REC_NO 1, 2 and 3.
    selectRecords({4, 1, 3});
    out_->AddRecNo = true;
    out_->AddItemName = true;
    out_->FileName = dir_.file(QStringLiteral("rows.csv"));
    EXPECT_EQ(out_->SaveToCSV(), 3);
    const QStringList lines = textOf(out_->FileName).split(QStringLiteral("\r\n"));
    // One line of names, three records and the empty piece that split leaves after the last line
    // break.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("REC_NO,ID,NAME,NOTE,AMOUNT,HIRED,R"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1,1,\"Smith, J\"")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2,3,日本語のテキスト")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("3,4,O'Neil")));
    EXPECT_EQ(query_->RecNo(), 1); // back where it was

    out_->FileName = dir_.file(QStringLiteral("rows.xml"));
    EXPECT_EQ(out_->SaveToXMLQuery(), 3);
    const QString xml = textOf(out_->FileName);
    // This format numbers from 0, unlike REC_NO in the CSV: records 1, 3 and 4 become N 0, 1 and
    // 2, so ID 4 stands under N="2".
    EXPECT_TRUE(xml.contains(QStringLiteral("<REC N=\"0\">\r\n\t<COLUMN NAME=\"ID\">1</COLUMN>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<REC N=\"2\">\r\n\t<COLUMN NAME=\"ID\">4</COLUMN>")));
}

TEST_F(DBVGridOutputTest, ColumnRangeLimitsEveryOutput)
{
    out_->CellSelectionKind = 2;
    // Both ends count from 1 and are included, so 2 to 3 picks NAME and NOTE out of ID, NAME,
    // NOTE, AMOUNT, HIRED, R.
    out_->SelFirst = 2;
    out_->SelLast = 3;
    out_->AddItemName = true;
    out_->SetDelimiterChar(u'\t');
    out_->ScriptOut()->ObjectName = QStringLiteral("T");
    out_->ScriptOut()->OutputSchema = 2;
    const std::pair<const char*, int (TVDBGridOutput::*)()> outputs[] = {
        {"r.txt", &TVDBGridOutput::SaveToText},     {"r.csv", &TVDBGridOutput::SaveToCSV},
        {"r.html", &TVDBGridOutput::SaveToHTML},    {"r.xml", &TVDBGridOutput::SaveToXML},
        {"q.xml", &TVDBGridOutput::SaveToXMLQuery}, {"r.sql", &TVDBGridOutput::SaveToScript}};
    for (const auto& [name, output] : outputs) {
        out_->FileName = dir_.file(QString::fromLatin1(name));
        // The range narrows the columns, not the records, so all four records are still counted.
        EXPECT_EQ((out_.get()->*output)(), 4) << name;
        const QString text = textOf(out_->FileName);
        // The same name is spelled by the rules of the format: plain, with an XML entity, or with
        // the quote doubled for SQL.
        EXPECT_TRUE(text.contains(QStringLiteral("O'Neil")) || text.contains(QStringLiteral("O&apos;Neil")) ||
                    text.contains(QStringLiteral("O''Neil")))
            << name;
        // AMOUNT lies right of the range and ID left of it, so these two checks catch a limit
        // missed at either end.
        EXPECT_FALSE(text.contains(QStringLiteral("AMOUNT")) || text.contains(QStringLiteral("1234.5")))
            << name;
        EXPECT_FALSE(text.contains(QStringLiteral(">ID<")) || text.contains(QStringLiteral("\"ID\"")))
            << name;
    }
    EXPECT_TRUE(
        textOf(dir_.file(QStringLiteral("r.txt"))).startsWith(QStringLiteral("NAME\tNOTE\r\nSmith, J\tsay")));
    EXPECT_TRUE(textOf(dir_.file(QStringLiteral("r.sql")))
                    .startsWith(QStringLiteral("INSERT INTO T values('Smith, J','say \"hi\"')\r\n/\r\n")));
    EXPECT_EQ(out_->SaveToClipboard(), 4);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("NAME\tNOTE\r\n")));
}

TEST_F(DBVGridOutputTest, ExistingFileIsAlwaysQuestionedAndNeverBackedUp)
{
    // The recorder answers No, so each save that asks must return -1 and leave the old content
    // alone.
    MessageRecorder boxes(IDNO);
    out_->CellSelectionKind = 3;
    // Each format asks under its own caption.
    const std::pair<int (TVDBGridOutput::*)(), const char*> captions[] = {
        {&TVDBGridOutput::SaveToText, "TEXT データの出力"},
        {&TVDBGridOutput::SaveToCSV, "CSV データの出力"},
        {&TVDBGridOutput::SaveToHTML, "HTML データの出力"},
        {&TVDBGridOutput::SaveToXMLQuery, "XML データの出力"},
        {&TVDBGridOutput::SaveToScript, "スクリプト・データの出力"},
        {&TVDBGridOutput::SaveToExcel, "Excel データの出力"},
    };
    out_->SheetName = QStringLiteral("Sheet1");
    for (const auto& [save, caption] : captions) {
        out_->FileName = dir_.file(QStringLiteral("each.xlsx"));
        // Written anew in each round, so that every format meets an existing file. The name stays
        // the same, as the question depends on the file being there, not on its extension.
        writeFile(out_->FileName, "old");
        EXPECT_EQ((out_.get()->*save)(), -1) << caption;
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.shown.last().caption, QString::fromUtf8(caption));
    }
    // Emptied so that the counts below start at the XML question.
    boxes.shown.clear();

    out_->FileName = dir_.file(QStringLiteral("old.xml"));
    writeFile(out_->FileName, "old");
    EXPECT_EQ(out_->SaveToXML(), -1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("XML データの出力"));
    EXPECT_EQ(readFile(out_->FileName), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(out_->FileName + QStringLiteral(".~1~")));

    // Appending text asks too; the script appends without asking.
    out_->Mode = DBVGrid::mdAppend;
    EXPECT_EQ(out_->SaveToText(), -1);
    EXPECT_EQ(boxes.shown.size(), 2);
    // The count of boxes stays at 2 and all four records are written, which shows that no question
    // came up.
    EXPECT_EQ(out_->SaveToScript(), 4);
    EXPECT_EQ(boxes.shown.size(), 2);
    // The leading "old" proves the append. The script then names the column it writes as null, R,
    // before its first INSERT.
    EXPECT_TRUE(
        textOf(out_->FileName)
            .startsWith(QStringLiteral("old-- 値を書けない列は null で出力しています: R\r\nINSERT INTO")));
}

TEST_F(DBVGridOutputTest, SpreadsheetTakesTheSelectionWithoutTrailingColumn)
{
    selectRecords({2, 3});
    out_->AddItemName = true;
    out_->SetDelimiterChar(u'\t');
    out_->FileName = dir_.file(QStringLiteral("grid.xlsx"));
    out_->SheetName = QStringLiteral("Sheet1");
    EXPECT_EQ(out_->SaveToExcel(), 2);
    SpreadsheetApplication app;
    Workbook* book = app.Open(out_->FileName);
    ASSERT_EQ(book->WorksheetNames(), QStringList{QStringLiteral("Sheet1")});
    Worksheet* sheet = book->Worksheets(1);
    EXPECT_EQ(sheet->Cell(1, 6), QVariant(QStringLiteral("R")));
    // Row 1 holds the names. Record 2 takes rows 2 and 3 because its text has a line break, so
    // record 3 starts in row 4.
    EXPECT_EQ(sheet->Cell(2, 1), QVariant(2.0));
    EXPECT_EQ(sheet->Cell(4, 2), QVariant(QStringLiteral("日本語のテキスト")));
    // Six names give six columns; a delimiter left at the end of a line would have made a seventh.
    EXPECT_EQ(sheet->UsedColumns(), 6);
}

TEST_F(DBVGridOutputTest, OutputsFollowTheGridsOwnSelection)
{
    // Nothing selected in the grid: nothing to write.
    EXPECT_EQ(out_->SaveToClipboard(), -1);

    grid_->SelectAllCells();
    EXPECT_EQ(out_->SaveToClipboard(), 4);
    // The test never sets the kind here: the output took it over from the grid.
    EXPECT_EQ(out_->CellSelectionKind, 3);

    // Clearing the grid's selection is followed too.
    grid_->UnselectAllCells();
    EXPECT_EQ(out_->SaveToClipboard(), -1);
}

TEST_F(DBVGridOutputTest, SpreadsheetPasteMovesTheCurrentCellToTheFirstDataCell)
{
    // Three fixed columns are the indicator and two data columns, so the first data column starts
    // out frozen.
    grid_->SetFixedColsProperty(3);
    grid_->resize(600, 300);
    grid_->show();
    QApplication::processEvents();
    // The index counts data columns from 0 while Col() includes the indicator, so 3 becomes column
    // 4.
    grid_->SetSelectedIndex(3);
    query_->SetRecNo(3);
    ASSERT_EQ(grid_->Col(), 4);
    // The start must be away from the first data cell, or the check of the column after the save
    // would prove nothing.
    ASSERT_GT(grid_->Row(), 1);
    grid_->SelectAllCells();
    out_->SetDelimiterChar(u'\t');
    out_->FileName = dir_.file(QStringLiteral("cell.xlsx"));
    out_->SheetName = QStringLiteral("Sheet1");
    EXPECT_EQ(out_->SaveToExcel(), 4);
    // The frozen columns gave way to the first data column.
    EXPECT_EQ(grid_->Col(), 1);
    // Only the indicator stays fixed, since a frozen column cannot hold the current cell.
    EXPECT_EQ(grid_->FixedCols(), 1);
    EXPECT_EQ(query_->RecNo(), 3); // the data set is back at its record
    SpreadsheetApplication app;
    Worksheet* sheet = app.Open(out_->FileName)->Worksheets(1);
    // No names were asked for, so the first record is in row 1, the second in rows 2 and 3, and
    // the third in row 4.
    EXPECT_EQ(sheet->Cell(1, 1), QVariant(1.0));
    EXPECT_EQ(sheet->Cell(4, 2),
              QVariant(QStringLiteral("日本語のテキスト"))); // the second record takes two lines
}
