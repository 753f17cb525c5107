// The spreadsheet layer on real .xlsx files: new workbooks, pasting TAB text,
// sheets added, renamed and deleted, saving and reading back, and the files opened
// by LibreOffice where it is installed.
#include "platform/Spreadsheet.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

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

namespace {

// The bytes of one part of a workbook file.
QByteArray workbookPart(const QString& path, const char* name)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip) return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) == 0) {
        zip_file_t* file = zip_fopen(zip, name, 0);
        out.resize(static_cast<qsizetype>(st.size));
        zip_fread(file, out.data(), st.size);
        zip_fclose(file);
    }
    zip_discard(zip);
    return out;
}

// A workbook made by another writer: a report sheet with a format and a formula
// over the data sheet.
void makeReportWorkbook(const QString& path)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* report = workbook_add_worksheet(book, "Report");
    lxw_worksheet* data = workbook_add_worksheet(book, "Data");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(report, 0, 0, "合計", bold);
    worksheet_write_formula(report, 0, 1, "=SUM(Data!A1:A3)", nullptr);
    worksheet_set_column(report, 0, 0, 30, nullptr);
    worksheet_write_number(data, 0, 0, 1, nullptr);
    worksheet_write_number(data, 5, 5, 99, nullptr);
    workbook_close(book);
}

} // namespace

TEST(SpreadsheetTest, SavingAnOpenedWorkbookKeepsTheOtherSheetsAsTheyWere)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("report.xlsx"));
    makeReportWorkbook(path);
    const QByteArray reportBefore = workbookPart(path, "xl/worksheets/sheet1.xml");
    const QByteArray stylesBefore = workbookPart(path, "xl/styles.xml");
    ASSERT_FALSE(reportBefore.isEmpty());
    {
        SpreadsheetApplication app;
        Workbook* book = app.Open(path);
        book->Worksheets(QStringLiteral("Data"))->PasteText(1, 1, QStringLiteral("10\r\n20\r\n30\r\n"));
        book->Worksheets(QStringLiteral("Data"))->Activate(); // the new sheet goes before it
        book->AddWorksheet()->SetName(QStringLiteral("追加 & <新>"));
        book->ActiveSheet()->PasteText(2, 2, QStringLiteral("x\ty"));
        book->Save();
    }
    EXPECT_EQ(workbookPart(path, "xl/worksheets/sheet1.xml"), reportBefore);
    EXPECT_EQ(workbookPart(path, "xl/styles.xml"), stylesBefore);
    EXPECT_TRUE(workbookPart(path, "xl/workbook.xml").contains("fullCalcOnLoad=\"1\""));

    SpreadsheetApplication app;
    Workbook* book = app.Open(path);
    EXPECT_EQ(book->WorksheetNames(),
              (QStringList{QStringLiteral("Report"), QStringLiteral("追加 & <新>"), QStringLiteral("Data")}));
    Worksheet* data = book->Worksheets(QStringLiteral("Data"));
    EXPECT_EQ(data->Cell(3, 1), QVariant(30.0));
    EXPECT_EQ(data->Cell(6, 6), QVariant(99.0)); // outside the pasted block
    EXPECT_EQ(book->Worksheets(2)->Cell(2, 3), QVariant(QStringLiteral("y")));

    // LibreOffice opens it and computes the kept formula over the written values
    // (told to recalculate on load, as the workbook asks).
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    QDir().mkpath(dir.file(QStringLiteral("profile/user")));
    writeFile(dir.file(QStringLiteral("profile/user/registrymodifications.xcu")),
              R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
</oor:items>
)");
    QProcess p;
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                     dir.path(), path});
    ASSERT_TRUE(p.waitForFinished(180000));
    EXPECT_EQ(QString::fromUtf8(readFile(dir.file(QStringLiteral("report.csv")))).trimmed(),
              QStringLiteral("合計,60"))
        << p.readAllStandardError().toStdString();
}
