// The spreadsheet layer on real .xlsx files: new workbooks, pasting TAB text,
// sheets added, renamed and deleted, saving and reading back, and the files opened
// by LibreOffice where it is installed.
#include "platform/Spreadsheet.h"
#include "platform/LegacyWorkbooks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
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
        // The workbook belongs to the application, so the inner block ends its life before the
        // file is read back by a second one.
        Workbook* book = app.Add();
        EXPECT_EQ(book->WorksheetNames(), QStringList{QStringLiteral("Sheet1")});
        // TAB separates the items and \r\n ends a row. The comma and the quotes in row 2 are plain
        // text, not CSV quoting, and must come back unchanged.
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
    // Text that reads as a number is stored as one: "-1234.5" comes back as a double.
    EXPECT_EQ(sheet->Cell(2, 3), QVariant(-1234.5));
    EXPECT_EQ(sheet->Cell(3, 3), QVariant(QStringLiteral("007"))); // leading zeros stay text
    // The item between the two TABs of row 3 is empty, so the cell reads back as an invalid
    // QVariant and not as an empty string.
    EXPECT_FALSE(sheet->Cell(3, 2).isValid());
    // The \r\n after the last row starts no fourth row.
    EXPECT_EQ(sheet->UsedRows(), 3);
    // Column 4 counts because of the "x" in row 3; the trailing TABs of rows 1 and 2 only add
    // empty items.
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
        // Lower case on purpose: it differs from the default name "Sheet1" only in case, which the
        // name checks below rely on.
        book->ActiveSheet()->SetName(QStringLiteral("sheet1"));
        book->SaveAs(path);
    }
    SpreadsheetApplication app;
    Workbook* book = app.Open(path);
    // The new sheet goes before the active one and becomes active itself, which is why it comes
    // first in the order checked after reopening.
    Worksheet* added = book->AddWorksheet();
    // "Sheet1" is taken in another case: the next default name is used.
    EXPECT_EQ(added->Name(), QStringLiteral("Sheet2"));
    EXPECT_EQ(book->ActiveSheet(), added);
    // Names are compared without regard to case, so "SHEET1" clashes with "sheet1". The next one
    // fails because a colon is not allowed in a sheet name.
    EXPECT_THROW(added->SetName(QStringLiteral("SHEET1")), ESpreadsheetError);
    EXPECT_THROW(added->SetName(QStringLiteral("a:b")), ESpreadsheetError);
    added->SetName(QStringLiteral("追加"));
    // One row of two items, "X" and an empty one, covers A1 and B1 only. C1 and the whole second
    // row must keep their old values.
    book->Worksheets(QStringLiteral("sheet1"))->PasteText(1, 1, QStringLiteral("X\t\r\n"));
    book->Worksheets(QStringLiteral("sheet1"))->Activate();
    book->Save();
    // Closing first makes the next Open read the saved file. The pointers book and added must not
    // be used after this.
    app.CloseWorkbooks();

    Workbook* again = app.Open(path);
    EXPECT_EQ(again->WorksheetNames(), (QStringList{QStringLiteral("追加"), QStringLiteral("sheet1")}));
    EXPECT_EQ(again->ActiveSheet()->Name(), QStringLiteral("sheet1")); // opened on the sheet it was saved on
    Worksheet* first = again->Worksheets(QStringLiteral("sheet1"));
    EXPECT_EQ(first->Cell(1, 1), QVariant(QStringLiteral("X")));
    EXPECT_FALSE(first->Cell(1, 2).isValid()); // the empty pasted item cleared it
    EXPECT_EQ(first->Cell(1, 3), QVariant(QStringLiteral("c")));
    EXPECT_EQ(first->Cell(2, 1), QVariant(QStringLiteral("d")));
    // Sheet numbers start at 1, so this deletes 追加 and leaves sheet1 as the only sheet.
    again->Worksheets(1)->Delete();
    EXPECT_THROW(again->Worksheets(1)->Delete(), ESpreadsheetError); // the last sheet stays
}

TEST(SpreadsheetTest, FilesThatAreNoWorkbooksRaise)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("text.xlsx"));
    // The name ends in .xlsx but the content is no zip archive, so the refusal has to come from
    // reading the file.
    writeFile(path, "not a workbook");
    SpreadsheetApplication app;
    EXPECT_THROW(app.Open(path), ESpreadsheetError);
    EXPECT_THROW(app.Open(dir.file(QStringLiteral("missing.xlsx"))), ESpreadsheetError);
    EXPECT_THROW(readWorkbookSheetNames(path), ESpreadsheetError);
    // A failed Open must not leave a half-opened workbook in the application's list.
    EXPECT_EQ(app.WorkbookCount(), 0);
    // A failed save leaves no half-written file.
    Workbook* book = app.Add();
    EXPECT_THROW(book->SaveAs(dir.file(QStringLiteral("no/such/folder/x.xlsx"))), ESpreadsheetError);
}

TEST(SpreadsheetTest, APartBeyondTheReadLimitIsRefusedBeforeItIsHeld)
{
    // A sheet part that inflates to more than the reader takes (a few hundred KB in
    // the archive) is refused with a message, and the application holds no workbook.
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("bomb.xlsx"));
    {
        SpreadsheetApplication app;
        Workbook* book = app.Add();
        book->ActiveSheet()->SetCell(1, 1, QStringLiteral("x"));
        book->SaveAs(path);
    }
    // 129 << 20 is 135,266,304 bytes, or 129 MiB. Equal bytes compress very well, so the archive
    // stays small while the part inflates to the full size.
    QByteArray huge(qsizetype(129) << 20, ' ');
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
    ASSERT_NE(zip, nullptr);
    // The last argument 0 means libzip neither copies nor frees the buffer. It reads the data only
    // in zip_close, so huge must stay alive and unchanged until then.
    zip_source_t* source = zip_source_buffer(zip, huge.constData(), zip_uint64_t(huge.size()), 0);
    // ZIP_FL_OVERWRITE replaces the existing part of that name. On success the archive owns the
    // source, so it is not freed here.
    ASSERT_GE(zip_file_add(zip, "xl/worksheets/sheet1.xml", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(zip), 0);
    huge.clear();

    SpreadsheetApplication app;
    try {
        app.Open(path);
        ADD_FAILURE() << "an oversized part was read";
    } catch (const ESpreadsheetError& e) {
        // Only a piece of the message is compared; it shows that the size was the reason and not
        // some other read error.
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("大きすぎて読めません")));
    }
    EXPECT_EQ(app.WorkbookCount(), 0);
}

TEST(SpreadsheetTest, AMissingOrDamagedSheetPartIsRefusedNotReadAsAnEmptySheet)
{
    // The sheet part is renamed away, or stored uncompressed and one of its bytes
    // changed so that its checksum no longer matches.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "missing");
        TempFolder dir;
        const QString path = dir.file(QStringLiteral("broken.xlsx"));
        {
            SpreadsheetApplication app;
            Workbook* book = app.Add();
            book->ActiveSheet()->SetCell(1, 1, QStringLiteral("keep me"));
            book->SaveAs(path);
        }
        int error = 0;
        zip_t* zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
        ASSERT_NE(zip, nullptr);
        // Returns -1 when the part is not there, which would make the rest of the test
        // meaningless.
        const zip_int64_t index = zip_name_locate(zip, "xl/worksheets/sheet1.xml", 0);
        ASSERT_GE(index, 0);
        // Stored without compression, the XML can be found as plain bytes in the file. In the
        // other case workbook.xml still refers to sheet1.xml, which no longer exists under that
        // name.
        if (damaged)
            ASSERT_EQ(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0), 0);
        else
            ASSERT_EQ(zip_file_rename(zip, zip_uint64_t(index), "xl/worksheets/sheet9.xml", 0), 0);
        ASSERT_EQ(zip_close(zip), 0);
        if (damaged) {
            QByteArray bytes = readFile(path);
            const qsizetype at = bytes.indexOf("<sheetData");
            ASSERT_GE(at, 0);
            // Changes 's' to 'S'. The length stays the same, so the offsets in the archive remain
            // right and the part no longer matches its stored CRC-32.
            bytes[at + 1] = 'S';
            writeFile(path, bytes);
        }

        SpreadsheetApplication app;
        try {
            app.Open(path);
            ADD_FAILURE() << "the workbook was read";
        } catch (const ESpreadsheetError& e) {
            // Both cases give the same message, naming the part that could not be read.
            EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("ブックの部品 ｢xl/worksheets/sheet1.xml｣ を読めません。"));
        }
        EXPECT_EQ(app.WorkbookCount(), 0);
    }
}

TEST(SpreadsheetTest, LibreOfficeReadsTheWorkbook)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("calc.xlsx"));
    SpreadsheetApplication app;
    Workbook* book = app.Add();
    // Covers a whole number, a fraction, Japanese text and an item with a comma, which the CSV
    // below must put in quotes.
    book->ActiveSheet()->PasteText(1, 1, QStringLiteral("ID\tNAME\r\n1\t日本語\r\n2.5\ta,b\r\n"));
    book->SaveAs(path);

    QProcess p;
    p.setWorkingDirectory(dir.path());
    // A profile inside the temporary folder keeps this run apart from the user's own LibreOffice
    // settings and from an instance that is already open.
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), QStringLiteral("--outdir"),
                     dir.path(), path});
    // Waits up to 180,000 ms, three minutes, and returns false if the process has not finished by
    // then.
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString csv = QString::fromUtf8(readFile(dir.file(QStringLiteral("calc.csv"))));
    // Splitting at \r?\n and skipping empty parts makes the check independent of the line ending
    // and of a final newline.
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
    // An archive that cannot be opened gives empty bytes, and so does a part that is not found, so
    // callers check for emptiness where it matters.
    if (!zip) return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(zip, name, 0, &st) == 0) {
        zip_file_t* file = zip_fopen(zip, name, 0);
        // st.size is the uncompressed size, so a single read can fill the buffer.
        out.resize(static_cast<qsizetype>(st.size));
        zip_fread(file, out.data(), st.size);
        zip_fclose(file);
    }
    // Nothing was changed, so the archive is discarded instead of closed with a write.
    zip_discard(zip);
    return out;
}

// A workbook made by another writer: a report sheet with a format and a formula
// over the data sheet.
void makeReportWorkbook(const QString& path)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    // Added first, so it is stored as sheet1.xml, the part the test compares byte for byte.
    lxw_worksheet* report = workbook_add_worksheet(book, "Report");
    lxw_worksheet* data = workbook_add_worksheet(book, "Data");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(report, 0, 0, "合計", bold);
    // libxlsxwriter counts rows and columns from 0: (0, 1) is B1. The Worksheet calls in the tests
    // count from 1.
    worksheet_write_formula(report, 0, 1, "=SUM(Data!A1:A3)", nullptr);
    worksheet_set_column(report, 0, 0, 30, nullptr);
    worksheet_write_number(data, 0, 0, 1, nullptr);
    // (5, 5) is F6, which the test reads as Cell(6, 6). It lies outside the block pasted later and
    // must survive.
    worksheet_write_number(data, 5, 5, 99, nullptr);
    // Writes the file and frees the workbook with its sheets and formats; none of these pointers
    // may be used afterwards.
    workbook_close(book);
}

} // namespace

TEST(SpreadsheetTest, SavingAnOpenedWorkbookKeepsTheOtherSheetsAsTheyWere)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("report.xlsx"));
    makeReportWorkbook(path);
    // Taken before the workbook is opened, so the comparison after saving is with the bytes the
    // other writer made.
    const QByteArray reportBefore = workbookPart(path, "xl/worksheets/sheet1.xml");
    const QByteArray stylesBefore = workbookPart(path, "xl/styles.xml");
    ASSERT_FALSE(reportBefore.isEmpty());
    {
        SpreadsheetApplication app;
        Workbook* book = app.Open(path);
        // Three rows of one item fill A1:A3, the range the formula on Report adds up.
        book->Worksheets(QStringLiteral("Data"))->PasteText(1, 1, QStringLiteral("10\r\n20\r\n30\r\n"));
        book->Worksheets(QStringLiteral("Data"))->Activate(); // the new sheet goes before it
        // The characters &, < and > must be escaped in workbook.xml and come back as they were.
        book->AddWorksheet()->SetName(QStringLiteral("追加 & <新>"));
        // The added sheet is the active one now. Pasting from (2, 2) puts "x" in B2 and "y" in C2,
        // read below as Cell(2, 3).
        book->ActiveSheet()->PasteText(2, 2, QStringLiteral("x\ty"));
        book->Save();
    }
    EXPECT_EQ(workbookPart(path, "xl/worksheets/sheet1.xml"), reportBefore);
    EXPECT_EQ(workbookPart(path, "xl/styles.xml"), stylesBefore);
    // The Report part is kept as it was, with any formula result stored in it, so the workbook
    // asks the program that opens it to calculate again.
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
    // The profile has to exist before LibreOffice starts, so that it finds the recalculation
    // setting on its first run.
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
    // The CSV holds the Report sheet: A1 is 合計 and B1 is 10 + 20 + 30 = 60. A result left from
    // before the paste would not match.
    EXPECT_EQ(QString::fromUtf8(readFile(dir.file(QStringLiteral("report.csv")))).trimmed(),
              QStringLiteral("合計,60"))
        << p.readAllStandardError().toStdString();
}

namespace {

// A template sheet as a user would make one: a bold bordered title merged over three
// columns, a bordered empty cell, a number with its format, a formula, widths and
// landscape A4 pages, and a print area.
void makeTemplateWorkbook(const QString& path)
{
    lxw_workbook* book = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* tpl = workbook_add_worksheet(book, "TPL");
    workbook_add_worksheet(book, "Other");
    lxw_format* title = workbook_add_format(book);
    format_set_bold(title);
    format_set_border(title, LXW_BORDER_THIN);
    lxw_format* box = workbook_add_format(book);
    format_set_border(box, LXW_BORDER_THIN);
    lxw_format* money = workbook_add_format(book);
    format_set_num_format(money, "#,##0.00");
    // Row 0, columns 0 to 2, is A1:C1, the range MergedCells() must report for each copy.
    worksheet_merge_range(tpl, 0, 0, 0, 2, "見出し", title);
    // An empty text with a format leaves C5 without a value but with a border, so the test can see
    // whether the style of an empty cell is copied.
    worksheet_write_string(tpl, 4, 2, "", box);
    worksheet_write_number(tpl, 2, 1, 1234.5, money);
    // This is D3, and its formula refers to B3, the cell written just before.
    worksheet_write_formula(tpl, 2, 3, "=B3*2", nullptr);
    worksheet_set_column(tpl, 1, 1, 25, nullptr);
    worksheet_set_landscape(tpl);
    worksheet_set_paper(tpl, 9);
    // Rows 0 to 10 and columns 0 to 4 become $A$1:$E$11 in the workbook part.
    worksheet_print_area(tpl, 0, 0, 10, 4);
    workbook_close(book);
}

} // namespace

TEST(SpreadsheetTest, ACopiedSheetKeepsFormatsMergesWidthsAndPrintSettings)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("template.xlsx"));
    const QString out = dir.file(QStringLiteral("out.xlsx"));
    makeTemplateWorkbook(path);
    {
        SpreadsheetApplication app;
        Workbook* book = app.Open(path);
        Worksheet* tpl = book->Worksheets(QStringLiteral("TPL"));
        // Without a second argument the copy lands directly after its source; the next call names
        // the sheet to follow. That gives TPL, TPL (2), TPL (3), Other.
        Worksheet* copy = book->CopyWorksheet(tpl);
        EXPECT_EQ(copy->Name(), QStringLiteral("TPL (2)"));
        EXPECT_EQ(book->ActiveSheet(), copy);
        Worksheet* second = book->CopyWorksheet(tpl, copy);
        EXPECT_EQ(second->Name(), QStringLiteral("TPL (3)"));
        EXPECT_EQ(book->WorksheetNames(), (QStringList{QStringLiteral("TPL"), QStringLiteral("TPL (2)"),
                                                       QStringLiteral("TPL (3)"), QStringLiteral("Other")}));
        // C5 and B3 already have a style from the template. Setting a value must leave it in
        // place, which the style checks after reopening show.
        copy->SetCell(5, 3, QStringLiteral("記入"));
        copy->SetCell(3, 2, 99.0);
        copy->SetNumberFormat(7, 1, QStringLiteral("0.000"));
        copy->SetCell(7, 1, 2.5);
        second->SetName(QStringLiteral("Second"));
        // The copies must stand on their own once their source is gone.
        tpl->Delete();
        // Saved under another name, so the template file stays unchanged and can serve as the
        // reference below.
        book->SaveAs(out);
    }
    SpreadsheetApplication app;
    Workbook* book = app.Open(out);
    ASSERT_EQ(book->WorksheetNames(),
              (QStringList{QStringLiteral("TPL (2)"), QStringLiteral("Second"), QStringLiteral("Other")}));
    Workbook* original = app.Open(path);
    Worksheet* tpl = original->Worksheets(QStringLiteral("TPL"));
    for (const QString& name : {QStringLiteral("TPL (2)"), QStringLiteral("Second")}) {
        Worksheet* copy = book->Worksheets(name);
        SCOPED_TRACE(name.toStdString());
        // Without this the comparisons that follow could pass with style 0 on both sides.
        EXPECT_NE(tpl->CellStyle(1, 1), 0);
        EXPECT_EQ(copy->CellStyle(1, 1), tpl->CellStyle(1, 1));
        EXPECT_EQ(copy->CellStyle(5, 3), tpl->CellStyle(5, 3));
        EXPECT_EQ(copy->CellStyle(3, 2), tpl->CellStyle(3, 2));
        EXPECT_EQ(copy->NumberFormat(3, 2), QStringLiteral("#,##0.00"));
        EXPECT_EQ(copy->MergedCells(), QStringList{QStringLiteral("A1:C1")});
        EXPECT_EQ(copy->ColumnWidth(2), tpl->ColumnWidth(2));
        // The template sets column B to 25; a lower bound shows that the width was really kept and
        // is not just equal to a lost one.
        EXPECT_GT(copy->ColumnWidth(2), 20);
        EXPECT_EQ(copy->PageOrientation(), QStringLiteral("landscape"));
        EXPECT_EQ(copy->Cell(1, 1), QVariant(QStringLiteral("見出し")));
    }
    Worksheet* filled = book->Worksheets(QStringLiteral("TPL (2)"));
    EXPECT_EQ(filled->Cell(5, 3), QVariant(QStringLiteral("記入")));
    EXPECT_EQ(filled->Cell(3, 2), QVariant(99.0));
    EXPECT_EQ(filled->NumberFormat(7, 1), QStringLiteral("0.000"));
    EXPECT_EQ(filled->Cell(7, 1), QVariant(2.5));
    // The formula over the written cell is kept.
    EXPECT_TRUE(workbookPart(out, "xl/worksheets/sheet4.xml").contains("<f>B3*2</f>") ||
                workbookPart(out, "xl/worksheets/sheet3.xml").contains("<f>B3*2</f>"));
    // The print area went with each copy; the deleted sheet's went with it.
    const QString workbook = QString::fromUtf8(workbookPart(out, "xl/workbook.xml"));
    // localSheetId is the position of the sheet counted from 0. With TPL deleted, TPL (2) moves to
    // 0 and Second to 1, so the ids have to be renumbered.
    EXPECT_TRUE(workbook.contains(QStringLiteral("localSheetId=\"0\">'TPL (2)'!$A$1:$E$11")));
    EXPECT_TRUE(workbook.contains(QStringLiteral("localSheetId=\"1\">'Second'!$A$1:$E$11")));
    EXPECT_FALSE(workbook.contains(QStringLiteral(">TPL!")));

    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    QProcess p;
    // The output goes to its own folder because the converted file is also called out.xlsx and
    // would otherwise replace its source.
    p.start(office, {QStringLiteral("-env:UserInstallation=file://") + dir.file(QStringLiteral("profile")),
                     QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                     QStringLiteral("--outdir"), dir.file(QStringLiteral("converted")), out});
    ASSERT_TRUE(p.waitForFinished(180000));
    SpreadsheetApplication again;
    Workbook* converted = again.Open(dir.file(QStringLiteral("converted/out.xlsx")));
    Worksheet* copy = converted->Worksheets(QStringLiteral("TPL (2)"));
    EXPECT_EQ(copy->MergedCells(), QStringList{QStringLiteral("A1:C1")});
    // Only checked to be other than 0, since another writer may number the styles in its own way.
    EXPECT_NE(copy->CellStyle(5, 3), 0);
    EXPECT_GT(copy->ColumnWidth(2), 20);
    EXPECT_EQ(copy->Cell(5, 3), QVariant(QStringLiteral("記入")));
}

TEST(SpreadsheetTest, SheetProtectionNeedsItsPassword)
{
    TempFolder dir;
    // Protection is tried on two kinds of workbook: one opened from a file by another writer and
    // one made by this layer.
    const QString opened = dir.file(QStringLiteral("opened.xlsx"));
    const QString fresh = dir.file(QStringLiteral("fresh.xlsx"));
    makeTemplateWorkbook(opened);
    {
        SpreadsheetApplication app;
        Workbook* book = app.Open(opened);
        book->Worksheets(QStringLiteral("TPL"))->Protect(QStringLiteral("secret"));
        book->Save();
        Workbook* added = app.Add();
        added->ActiveSheet()->SetCell(1, 1, QStringLiteral("x"));
        added->ActiveSheet()->Protect(QStringLiteral("secret"));
        added->SaveAs(fresh);
    }
    for (const QString& path : {opened, fresh}) {
        SCOPED_TRACE(path.toStdString());
        SpreadsheetApplication app;
        Workbook* book = app.Open(path);
        Worksheet* sheet = book->Worksheets(1);
        ASSERT_TRUE(sheet->ProtectContents());
        // Only the first sheet is protected. The opened file has two sheets, so its last one must
        // be free; in the fresh file the last sheet is the first, and the count check takes it
        // out.
        EXPECT_FALSE(book->Worksheets(book->WorksheetCount())->ProtectContents() && book->WorksheetCount() > 1);
        EXPECT_THROW(sheet->Unprotect(QStringLiteral("wrong")), ESpreadsheetError);
        // A wrong password must leave the protection as it was.
        EXPECT_TRUE(sheet->ProtectContents());
        sheet->Unprotect(QStringLiteral("secret"));
        EXPECT_FALSE(sheet->ProtectContents());
        book->Save();
        app.CloseWorkbooks();
        EXPECT_FALSE(app.Open(path)->Worksheets(1)->ProtectContents());
        // Looks at the XML itself: the element must be gone from the saved part, not merely read
        // as switched off.
        EXPECT_FALSE(workbookPart(path, "xl/worksheets/sheet1.xml").contains("sheetProtection"));
    }
    // The formats of the opened sheet stayed through both saves.
    SpreadsheetApplication app;
    EXPECT_EQ(app.Open(opened)->Worksheets(1)->MergedCells(), QStringList{QStringLiteral("A1:C1")});
}

// A legacy (.xls) workbook goes through LibreOffice: written as .xls (the binary format),
// opened back with its sheets and cells, changed and saved again over itself.
TEST(SpreadsheetTest, LegacyWorkbooksAreWrittenAndReadThroughLibreOffice)
{
    if (officeConverterPath().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    TempFolder dir;
    // The upper-case extension shows that the name check ignores case.
    const QString path = dir.file(QStringLiteral("legacy.XLS"));
    {
        SpreadsheetApplication app;
        Workbook* book = app.Add();
        book->ActiveSheet()->PasteText(1, 1, QStringLiteral("ID\t名前\r\n1\t日本語\r\n"));
        book->ActiveSheet()->SetName(QStringLiteral("定義"));
        book->SaveAs(path);
        EXPECT_EQ(book->FullName(), path);
    }
    EXPECT_TRUE(isLegacyWorkbookName(path));
    ASSERT_TRUE(isLegacyWorkbookFile(path));
    {
        SpreadsheetApplication app;
        Workbook* book = app.Open(path);
        // The workbook goes by the .XLS path it was opened with, not by that of any converted
        // copy.
        EXPECT_EQ(book->FullName(), path);
        Worksheet* sheet = book->Worksheets(QStringLiteral("定義"));
        EXPECT_EQ(sheet->Cell(2, 2), QVariant(QStringLiteral("日本語")));
        EXPECT_EQ(sheet->Cell(2, 1), QVariant(1.0));
        sheet->SetCell(3, 2, QStringLiteral("追加"));
        book->Save();
    }
    // Saving over the same path must write the binary format again.
    EXPECT_TRUE(isLegacyWorkbookFile(path));
    SpreadsheetApplication app;
    Workbook* book = app.Open(path);
    EXPECT_EQ(book->Worksheets(QStringLiteral("定義"))->Cell(3, 2), QVariant(QStringLiteral("追加")));
    EXPECT_EQ(book->Worksheets(QStringLiteral("定義"))->Cell(2, 2), QVariant(QStringLiteral("日本語")));
}

// Without LibreOffice a legacy workbook is refused with a message that names what is
// missing, and a file it was to replace is left as it was.
TEST(SpreadsheetTest, WithoutLibreOfficeALegacyWorkbookIsRefusedClearly)
{
    TempFolder dir;
    const QString path = dir.file(QStringLiteral("kept.xls"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Known content, so the end of the test can tell whether the failed save touched the file.
        f.write("old");
    }
    const QByteArray savedPath = qgetenv("PATH");
    // The temporary folder holds no LibreOffice, so a search through PATH finds none. The change
    // applies to the whole process.
    qputenv("PATH", dir.path().toLocal8Bit());
    SpreadsheetApplication app;
    Workbook* book = app.Add();
    QString message;
    try {
        book->SaveAs(path);
    } catch (const ESpreadsheetError& e) {
        message = QString::fromUtf8(e.what());
    }
    // Put back before the checks, because a failing ASSERT leaves the test at once and later tests
    // would run with the wrong PATH.
    qputenv("PATH", savedPath);
    // An empty message, as when SaveAs does not throw, fails here as well.
    EXPECT_TRUE(message.contains(QStringLiteral("LibreOffice"))) << message.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}
