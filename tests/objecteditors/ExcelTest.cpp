// The spreadsheet automation object over real .xlsx files: name lookups, copying and
// renaming sheets (a taken name changes nothing), number formats, protection, saving
// in place and as a new file, the load and save errors, and printing to PDF.
#include "objecteditors/Excel.h"
#include "platform/Spreadsheet.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QPrinter>
#include <gtest/gtest.h>

using namespace zelvar::platform;
using namespace zelvar::test;

namespace {

QString makeBook(TempFolder& dir, const QString& name)
{
    const QString path = dir.file(name);
    SpreadsheetApplication app;
    Workbook* book = app.Add();
    book->ActiveSheet()->SetName(QStringLiteral("TABLEDEF"));
    book->ActiveSheet()->SetCell(1, 1, QStringLiteral("テーブル"));
    book->AddWorksheet()->SetName(QStringLiteral("LIST"));
    book->SaveAs(path);
    return path;
}

} // namespace

TEST(ExcelTest, SheetsAreCopiedRenamedAndDeletedByName)
{
    TempFolder dir;
    const QString path = makeBook(dir, QStringLiteral("book.xlsx"));
    TExcel excel;
    // Nothing open: empty answers, no failure.
    EXPECT_EQ(excel.GetBookCount(), 0);
    EXPECT_TRUE(excel.GetSheetNames().isEmpty());
    EXPECT_EQ(excel.CopySheet(QStringLiteral("TABLEDEF"), QString()), QString());
    excel.SetActive(true);
    excel.OpenBook(path);
    EXPECT_EQ(excel.GetBookNames(), QStringList{QStringLiteral("book.xlsx")});
    EXPECT_EQ(excel.GetSheetNames(), (QStringList{QStringLiteral("LIST"), QStringLiteral("TABLEDEF")}));

    // Copied after the source when the anchor is empty, then after another sheet.
    EXPECT_EQ(excel.CopySheet(QStringLiteral("TABLEDEF"), QString()), QStringLiteral("TABLEDEF (2)"));
    EXPECT_EQ(excel.GetActiveSheetName(), QStringLiteral("TABLEDEF (2)"));
    EXPECT_EQ(excel.CopySheet(QStringLiteral("TABLEDEF"), QStringLiteral("LIST")), QStringLiteral("TABLEDEF (3)"));
    EXPECT_EQ(excel.GetSheetNames(), (QStringList{QStringLiteral("LIST"), QStringLiteral("TABLEDEF (3)"),
                                                  QStringLiteral("TABLEDEF"), QStringLiteral("TABLEDEF (2)")}));
    EXPECT_EQ(excel.CopySheet(QStringLiteral("tabledef"), QString()), QString()); // exact names only
    EXPECT_EQ(excel.GetCellValue(1, 1), QVariant(QStringLiteral("テーブル")));
    EXPECT_EQ(excel.GetCellValue(9, 9), QVariant(0));

    // Renaming to a taken name (in any case), an empty name or from an unknown sheet changes nothing.
    excel.RenameSheet(QStringLiteral("TABLEDEF (2)"), QStringLiteral("list"));
    excel.RenameSheet(QStringLiteral("TABLEDEF (2)"), QString());
    excel.RenameSheet(QStringLiteral("NONE"), QStringLiteral("X"));
    EXPECT_EQ(excel.GetSheetNames(), (QStringList{QStringLiteral("LIST"), QStringLiteral("TABLEDEF (3)"),
                                                  QStringLiteral("TABLEDEF"), QStringLiteral("TABLEDEF (2)")}));
    excel.ActivateSheet(QStringLiteral("TABLEDEF (2)"));
    excel.RenameSheet(QString(), QStringLiteral("EMP")); // the active sheet
    excel.ActivateSheet(QStringLiteral("TABLEDEF (3)"));
    EXPECT_TRUE(excel.SetCellFormat(2, 2, QStringLiteral("0.0")));
    excel.SetCellValue(2, 2, 3.25);
    excel.DeleteSheet(QStringLiteral("TABLEDEF"));
    excel.DeleteSheet(QStringLiteral("NONE"));
    EXPECT_EQ(excel.GetSheetNames(),
              (QStringList{QStringLiteral("LIST"), QStringLiteral("TABLEDEF (3)"), QStringLiteral("EMP")}));
    EXPECT_EQ(excel.GetSheetCount(), 3);
    excel.ProtectSheet(QStringLiteral("EMP"), true, QStringLiteral("pw"));
    excel.SaveBook(path); // in place
    excel.SetActive(false);
    EXPECT_EQ(excel.GetBookCount(), 0);

    SpreadsheetApplication app;
    Workbook* book = app.Open(path);
    EXPECT_EQ(book->WorksheetNames(),
              (QStringList{QStringLiteral("LIST"), QStringLiteral("TABLEDEF (3)"), QStringLiteral("EMP")}));
    EXPECT_EQ(book->Worksheets(2)->NumberFormat(2, 2), QStringLiteral("0.0"));
    EXPECT_EQ(book->Worksheets(2)->Cell(2, 2), QVariant(3.25));
    EXPECT_TRUE(book->Worksheets(3)->ProtectContents());
}

TEST(ExcelTest, SavingInPlaceOrAsANewFileAndTheLoadAndSaveErrors)
{
    TempFolder dir;
    const QString path = makeBook(dir, QStringLiteral("book.xlsx"));
    const QByteArray before = readFile(path);
    const QString other = dir.file(QStringLiteral("other.xlsx"));
    TExcel excel;
    excel.SetActive(true);
    excel.OpenBook(path);
    excel.SetCellValue(5, 5, QStringLiteral("new"));
    excel.SaveBook(other);
    EXPECT_EQ(readFile(path), before); // the opened file is left
    EXPECT_EQ(excel.GetActiveBookName(), QStringLiteral("other.xlsx"));
    excel.SetCellValue(6, 6, QStringLiteral("again"));
    excel.SaveBook(other);
    {
        SpreadsheetApplication app;
        Worksheet* sheet = app.Open(other)->Worksheets(1);
        EXPECT_EQ(sheet->Cell(5, 5), QVariant(QStringLiteral("new")));
        EXPECT_EQ(sheet->Cell(6, 6), QVariant(QStringLiteral("again")));
    }
    try {
        excel.SaveBook(dir.file(QStringLiteral("no/folder/x.xlsx")));
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const EExcelError& e) {
        EXPECT_STREQ(e.what(), "Excel Application Save Error");
    }
    writeFile(dir.file(QStringLiteral("bad.xlsx")), "not a workbook");
    try {
        excel.OpenBook(dir.file(QStringLiteral("bad.xlsx")));
        ADD_FAILURE() << "opened a file that is no workbook";
    } catch (const EExcelError& e) {
        EXPECT_STREQ(e.what(), "Excel Application Load Error");
    }
    // Closing the last workbook hides the application.
    excel.SetVisible(true);
    EXPECT_TRUE(excel.GetVisible());
    excel.CloseBook(QStringLiteral("other.xlsx"));
    EXPECT_EQ(excel.GetBookCount(), 0);
    EXPECT_FALSE(excel.GetVisible());
    EXPECT_EQ(excel.AddBook(), QStringLiteral("Book1"));
    EXPECT_EQ(excel.AddSheet(), QStringLiteral("Sheet2"));
}

TEST(ExcelTest, PrintsTheActiveSheetOrEverySheetToPdf)
{
    TempFolder dir;
    const QString path = makeBook(dir, QStringLiteral("book.xlsx"));
    TExcel excel;
    excel.SetActive(true);
    excel.OpenBook(path);
    excel.ActivateSheet(QStringLiteral("TABLEDEF"));
    for (int r = 1; r <= 120; ++r)
        excel.SetCellValue(r, 2, QStringLiteral("行 %1").arg(r));
    auto pages = [&](bool all) {
        const QString pdf = dir.file(all ? QStringLiteral("all.pdf") : QStringLiteral("active.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        excel.SetPrinter(&printer);
        if (all)
            excel.PrintAllSheets();
        else
            excel.PrintActiveSheet();
        const QByteArray bytes = readFile(pdf);
        EXPECT_TRUE(bytes.startsWith("%PDF"));
        return bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page>>") +
               bytes.count("/Type /Page ");
    };
    const auto active = pages(false);
    const auto all = pages(true);
    EXPECT_GE(active, 2); // 120 rows need more than one page
    EXPECT_EQ(all, active + 1); // and the short second sheet one more
}
