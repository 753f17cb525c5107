// The data source's spreadsheet output: new and existing workbooks, the sheet
// taken, added or renamed, backups, refusals and the sheet-name list.
#include "DataOutputFixture.h"

#include "platform/Spreadsheet.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace zelvar::test;
using namespace zelvar::platform;

namespace {

// Adds a spreadsheet target to the fixture: out.xlsx in the test's folder, tab-delimited, without
// backup. Tests write through source_ and read the saved file back through app_.
class DataSourceExExcelTest : public DataOutputTest {
protected:
    void SetUp() override
    {
        DataOutputTest::SetUp();
        // A skip in the base SetUp returns only from that function; going on here would use a null
        // source_.
        if (IsSkipped()) return;
        source_->FileName = dir_.file(QStringLiteral("out.xlsx"));
        source_->DataOut()->SheetName = QStringLiteral("結果");
        source_->DataOut()->SetDelimiterChar(u'\t');
        // Off, so an existing workbook is changed in place; with a backup the old file is moved
        // away and a new one started.
        source_->MakeBuckup = false;
    }
    // An existing workbook with the sheets given, each holding "keep" in A1:G9.
    void makeWorkbook(const QStringList& sheets)
    {
        SpreadsheetApplication app;
        Workbook* book = app.Add();
        for (int i = 0; i < sheets.size(); ++i) {
            // A new workbook already has one sheet, which takes the first name, so the book ends
            // up with exactly the sheets given.
            Worksheet* sheet = i == 0 ? book->ActiveSheet() : book->AddWorksheet();
            sheet->SetName(sheets[i]);
            for (int r = 1; r <= 9; ++r)
                for (int c = 1; c <= 7; ++c)
                    sheet->SetCell(r, c, QStringLiteral("keep"));
        }
        // Saves under the source's current FileName, so that must be set first; a second call in
        // one test replaces the file.
        book->SaveAs(source_->FileName);
    }
    SpreadsheetApplication app_;
};

} // namespace

TEST_F(DataSourceExExcelTest, NewWorkbookHoldsOneSheetWithHeaderAndRecords)
{
    MessageRecorder boxes;
    source_->ShowMessageBox = true;
    source_->DataOut()->AddItemName = true;
    source_->DataOut()->AddRecNo = true;
    // The result counts records, not rows: the four records fill rows 2 to 6, as record 2 takes
    // two of them.
    EXPECT_EQ(source_->SaveToExcel(), 4);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("4件 Excel に出力しました。"));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    Workbook* book = app_.Open(source_->FileName);
    ASSERT_EQ(book->WorksheetNames(), QStringList{QStringLiteral("結果")});
    Worksheet* sheet = book->Worksheets(1);
    // REC_NO moves each field one column to the right: NAME is in column 3, AMOUNT in 5 and the
    // caption R in 7.
    EXPECT_EQ(sheet->Cell(1, 1), QVariant(QStringLiteral("REC_NO")));
    EXPECT_EQ(sheet->Cell(1, 7), QVariant(QStringLiteral("R")));
    EXPECT_EQ(sheet->Cell(2, 3), QVariant(QStringLiteral("Smith, J")));
    // A number arrives as a number, while a date stays text and shows midnight when it has no
    // time.
    EXPECT_EQ(sheet->Cell(2, 5), QVariant(1234.5));
    EXPECT_EQ(sheet->Cell(2, 6), QVariant(QStringLiteral("2020/01/31 00:00:00")));
    // The line break of record 2 starts a new row, as a paste of the text does.
    EXPECT_EQ(sheet->Cell(3, 4), QVariant(QStringLiteral("line1")));
    EXPECT_EQ(sheet->Cell(4, 1), QVariant(QStringLiteral("line2")));
    EXPECT_EQ(sheet->Cell(5, 3), QVariant(QStringLiteral("日本語のテキスト")));
}

TEST_F(DataSourceExExcelTest, ExistingSheetIsOverwrittenFromA1)
{
    makeWorkbook({QStringLiteral("他"), QStringLiteral("結果")});
    EXPECT_EQ(source_->SaveToExcel(), 4);
    Workbook* book = app_.Open(source_->FileName);
    EXPECT_EQ(book->WorksheetCount(), 2);
    Worksheet* sheet = book->Worksheets(QStringLiteral("結果"));
    // Without captions and record numbers the block starts with ID 1 in A1. It is five rows high,
    // record 2 taking rows 2 and 3.
    EXPECT_EQ(sheet->Cell(1, 1), QVariant(1.0));
    // A NULL has to clear the old "keep", not leave it standing.
    EXPECT_FALSE(sheet->Cell(2, 2).isValid()); // NULL NAME of record 2
    EXPECT_EQ(sheet->Cell(1, 5), QVariant(QStringLiteral("2020/01/31 00:00:00")));
    EXPECT_FALSE(sheet->Cell(1, 6).isValid()); // the empty item after the last delimiter
    // Columns 1 to 5 take the values and 6 the empty item, so 7 lies outside the block.
    EXPECT_EQ(sheet->Cell(1, 7), QVariant(QStringLiteral("keep")));
    EXPECT_EQ(sheet->Cell(9, 1), QVariant(QStringLiteral("keep"))); // below the block
    EXPECT_EQ(book->Worksheets(QStringLiteral("他"))->Cell(1, 1), QVariant(QStringLiteral("keep")));
}

TEST_F(DataSourceExExcelTest, MissingSheetIsAddedAndNamed)
{
    makeWorkbook({QStringLiteral("他")});
    EXPECT_EQ(source_->SaveToExcel(), 4);
    EXPECT_EQ(source_->GetExcelSheetNames()->size(), 2);
    EXPECT_TRUE(source_->GetExcelSheetNames()->contains(QStringLiteral("結果")));
    EXPECT_TRUE(source_->GetExcelSheetNames()->contains(QStringLiteral("他")));

    // A sheet that exists in another case is not taken and the new one keeps its default name.
    makeWorkbook({QStringLiteral("sheet1")});
    // The lookup tells case apart and misses sheet1, but sheet names in a workbook must differ in
    // more than case, so the added sheet cannot be called Sheet1. The output still succeeds.
    source_->DataOut()->SheetName = QStringLiteral("Sheet1");
    EXPECT_EQ(source_->SaveToExcel(), 4);
    EXPECT_EQ(*source_->GetExcelSheetNames(),
              (QStringList{QStringLiteral("Sheet2"), QStringLiteral("sheet1")}));
}

TEST_F(DataSourceExExcelTest, BackupMakesANewWorkbook)
{
    makeWorkbook({QStringLiteral("他"), QStringLiteral("結果")});
    source_->MakeBuckup = true;
    // The old workbook is moved to the backup name before the write, so its sheet 他 is not in the
    // new one.
    EXPECT_EQ(source_->SaveToExcel(), 4);
    EXPECT_EQ(*source_->GetExcelSheetNames(), QStringList{QStringLiteral("結果")});
    EXPECT_TRUE(QFile::exists(source_->FileName + QStringLiteral(".~1~")));
}

TEST_F(DataSourceExExcelTest, RefusalsAndFailures)
{
    MessageRecorder boxes;
    source_->DataOut()->SheetName.clear();
    EXPECT_EQ(source_->SaveToExcel(), -1);
    source_->FileName.clear();
    // Both names are empty now and only the Book message is added, so the file name is checked
    // first. These boxes appear although ShowMessageBox is off.
    EXPECT_EQ(source_->SaveToExcel(), -1);
    ASSERT_EQ(boxes.shown.size(), 2);
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("Sheet名が指定されていません！"));
    EXPECT_EQ(boxes.shown[1].text, QStringLiteral("Book名が指定されていません！"));
    EXPECT_TRUE(source_->GetExcelSheetNames()->isEmpty());

    source_->FileName = dir_.file(QStringLiteral("broken.xlsx"));
    writeFile(source_->FileName, "no workbook");
    EXPECT_THROW(source_->GetExcelSheetNames(), ESpreadsheetError);
    try {
        // EXPECT_THROW cannot look into the exception, so a second call catches it for its text.
        source_->GetExcelSheetNames();
    } catch (const ESpreadsheetError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Excel Application Load Error"));
    }

    // A name the sheet cannot take: the error reaches the caller, the data set is restored.
    source_->FileName = dir_.file(QStringLiteral("bad.xlsx"));
    source_->DataOut()->SheetName = QStringLiteral("a:b");
    // Starting on record 2 makes a restored position differ from the first record and from the
    // end.
    query_->MoveBy(1);
    EXPECT_THROW(source_->SaveToExcel(), ESpreadsheetError);
    EXPECT_EQ(query_->RecNo(), 2);
    EXPECT_FALSE(query_->ControlsDisabled());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());
    // The sheet name fails before anything is saved.
    EXPECT_FALSE(QFile::exists(source_->FileName));
}
