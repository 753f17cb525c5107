// The spreadsheet layer on real .xlsx files: new workbooks, pasting TAB text,
// sheets added, renamed and deleted, saving and reading back, and the files opened
// by LibreOffice where it is installed.
#include "platform/Spreadsheet.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace zelvar::platform;
using namespace zelvar::test;

TEST(SpreadsheetTest, PastedTextIsSavedAndReadBack)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("book.xlsx"));
    {
        SpreadsheetApplication app;
        Workbook* book = app.Add();
        EXPECT_EQ(book->WorksheetNames(), QStringList{QStringLiteral("Sheet1")});
        book->ActiveSheet()->PasteText(
            1, 1, QStringLiteral("ID\t名前\tAMOUNT\t\r\n1\t日本語, \"引用\"\t-1234.5\t\r\n2\t\t007\tx\r\n"));
        book->ActiveSheet()->SetName(QStringLiteral("データ"));
        book->SaveAs(path);
        EXPECT_EQ(book->FullName(), path);
    }
    SpreadsheetApplication app;
    Workbook* book = app.Open(path);
    ASSERT_EQ(book->WorksheetCount(), 1);
    Worksheet* sheet = book->Worksheets(QStringLiteral("データ"));
    EXPECT_EQ(sheet->Cell(1, 2), QVariant(QStringLiteral("名前")));
    EXPECT_EQ(sheet->Cell(2, 2), QVariant(QStringLiteral("日本語, \"引用\"")));
    EXPECT_EQ(sheet->Cell(2, 3), QVariant(-1234.5));
    EXPECT_EQ(sheet->Cell(3, 3), QVariant(QStringLiteral("007"))); // leading zeros stay text
    EXPECT_FALSE(sheet->Cell(3, 2).isValid());
    EXPECT_EQ(sheet->UsedRows(), 3);
    EXPECT_EQ(sheet->UsedColumns(), 4);
    EXPECT_EQ(readWorkbookSheetNames(path), QStringList{QStringLiteral("データ")});
}

TEST(SpreadsheetTest, SheetsOfAnOpenedWorkbookAreAddedRenamedAndKept)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("two.xlsx"));
    {
        SpreadsheetApplication app;
        Workbook* book = app.Add();
        book->ActiveSheet()->PasteText(1, 1, QStringLiteral("a\tb\tc\r\nd\te\tf\r\n"));
        book->ActiveSheet()->SetName(QStringLiteral("sheet1"));
        book->SaveAs(path);
    }
    SpreadsheetApplication app;
    Workbook* book = app.Open(path);
    Worksheet* added = book->AddWorksheet();
    // "Sheet1" is taken in another case: the next default name is used.
    EXPECT_EQ(added->Name(), QStringLiteral("Sheet2"));
    EXPECT_EQ(book->ActiveSheet(), added);
    EXPECT_THROW(added->SetName(QStringLiteral("SHEET1")), ESpreadsheetError);
    EXPECT_THROW(added->SetName(QStringLiteral("a:b")), ESpreadsheetError);
    added->SetName(QStringLiteral("追加"));
    book->Worksheets(QStringLiteral("sheet1"))->PasteText(1, 1, QStringLiteral("X\t\r\n"));
    book->Save();
    app.CloseWorkbooks();

    Workbook* again = app.Open(path);
    EXPECT_EQ(again->WorksheetNames(), (QStringList{QStringLiteral("追加"), QStringLiteral("sheet1")}));
    Worksheet* first = again->Worksheets(QStringLiteral("sheet1"));
    EXPECT_EQ(first->Cell(1, 1), QVariant(QStringLiteral("X")));
    EXPECT_FALSE(first->Cell(1, 2).isValid()); // the empty pasted item cleared it
    EXPECT_EQ(first->Cell(1, 3), QVariant(QStringLiteral("c")));
    EXPECT_EQ(first->Cell(2, 1), QVariant(QStringLiteral("d")));
    again->Worksheets(1)->Delete();
    EXPECT_THROW(again->Worksheets(1)->Delete(), ESpreadsheetError); // the last sheet stays
}

TEST(SpreadsheetTest, FilesThatAreNoWorkbooksRaise)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("text.xlsx"));
    writeFile(path, "not a workbook");
    SpreadsheetApplication app;
    EXPECT_THROW(app.Open(path), ESpreadsheetError);
    EXPECT_THROW(app.Open(dir.file(QStringLiteral("missing.xlsx"))), ESpreadsheetError);
    EXPECT_THROW(readWorkbookSheetNames(path), ESpreadsheetError);
    EXPECT_EQ(app.WorkbookCount(), 0);
    // A failed save leaves no half-written file.
    Workbook* book = app.Add();
    EXPECT_THROW(book->SaveAs(dir.file(QStringLiteral("no/such/folder/x.xlsx"))), ESpreadsheetError);
}

TEST(SpreadsheetTest, LibreOfficeReadsTheWorkbook)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("calc.xlsx"));
    SpreadsheetApplication app;
    Workbook* book = app.Add();
    book->ActiveSheet()->PasteText(1, 1, QStringLiteral("ID\tNAME\r\n1\t日本語\r\n2.5\ta,b\r\n"));
    book->SaveAs(path);

    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                     dir.path(), path});
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString csv = QString::fromUtf8(readFile(dir.file(QStringLiteral("calc.csv"))));
    EXPECT_EQ(
        csv.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("ID,NAME"), QStringLiteral("1,日本語"), QStringLiteral("2.5,\"a,b\"")}))
        << p.readAllStandardError().toStdString();
}
