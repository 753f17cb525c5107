// The grid's files: delimited text in Shift-JIS and in a given encoding with the
// rowset filling, HTML, XML and spreadsheet round trips, failed loads and saves.
#include "grid/Wextable.h"
#include "platform/Spreadsheet.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"
#include "support/MessageRecorder.h"
#include <QElapsedTimer>
#include <tuple>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// the result with bytes that are not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that. A failed open ends only this helper: the failure is
// recorded, but the calling test runs on. The QFile closes on return, so the bytes are on disk
// before the grid reads them.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Awkward texts: Japanese, delimiters, quotes, line breaks, an empty cell.
const QStringList awkward{"日本語テキスト", "a,b", "say \"hi\"", "two\r\nlines", "",
                          "tab\there",      "ｶﾅ",  "\"quoted\"", "end,"};

// A grid of one fixed row and column with the awkward texts over 3 columns.
void fillAwkward(TWextable& g)
{
    g.SetColCount(4);
    g.SetRowCount(4);
    // Nine texts fill the 3 by 3 data cells row by row: index 5, the text with a tab, goes to
    // column 1 + 5 % 3 = 3 and row 1 + 5 / 3 = 2.
    for (int i = 0; i < awkward.size(); ++i)
        g.SetCells(1 + i % 3, 1 + i / 3, awkward[i]);
}

// Compares data cells only, over the columns of a; titles and row numbers may differ. The row
// counts are asserted first so that the loop never asks b for a row it lacks. Column counts are
// not compared, so the caller must give b at least as many as a.
void expectSameData(const TWextable& a, const TWextable& b)
{
    ASSERT_EQ(a.RowCount(), b.RowCount());
    for (int r = a.FixedRows(); r < a.RowCount(); ++r)
        for (int c = a.FixedCols(); c < a.ColCount(); ++c)
            EXPECT_EQ(a.Cells(c, r), b.Cells(c, r)) << c << "," << r;
}

} // namespace

TEST(WextableFiles, DelimitedTextRoundTripsInBothEncodings)
{
    QTemporaryDir dir;
    TWextable g;
    fillAwkward(g);
    struct Case {
        QChar delimiter;
        bool sjis;
    } cases[] = {{u',', true}, {u'\t', true}, {u',', false}, {u';', false}};
    for (const Case& c : cases) {
        const QString path = dir.filePath("cells.txt");
        if (c.sjis)
            g.SaveToFile(path, c.delimiter);
        else
            g.SaveToFile(path, c.delimiter, QStringConverter::Utf8);
        // Only the column count is set beforehand. The row count has to come from the file, which
        // expectSameData then checks: the quoted line break in "two\r\nlines" must not add a row.
        TWextable back;
        back.SetColCount(4);
        if (c.sjis)
            back.LoadFromFile(path, c.delimiter);
        else
            back.LoadFromFile(path, c.delimiter, QStringConverter::Utf8);
        expectSameData(g, back);
        // The source grid never set column 0, so this text can only come from the load, which
        // numbers the rows itself.
        EXPECT_EQ(back.Cells(0, 2), "2"); // the row number in column 0
    }
}

TEST(WextableFiles, DelimitedBytesAreAsDocumented)
{
    QTemporaryDir dir;
    TWextable g;
    g.SetColCount(4);
    g.SetRowCount(3);
    const char* cells[2][3] = {{"a", "b,c", "漢"}, {"x\"y", "", "z"}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            g.SetCells(c + 1, r + 1, QString::fromUtf8(cells[r][c]));
    const QString path = dir.filePath("t.csv");
    g.SaveToFile(path, u',');
    // Only data cells are written, without the fixed row and column. A field is quoted when it
    // holds the delimiter or a quote, and the inner quote is doubled; the empty cell leaves
    // nothing between its delimiters.
    EXPECT_EQ(readAll(path), zelvar::platform::toSjis("a,\"b,c\",漢\r\n\"x\"\"y\",,z\r\n"));
    // The overload with an encoding keeps the last delimiter.
    g.SaveToFile(path, u',', QStringConverter::Utf8);
    EXPECT_EQ(readAll(path), QByteArray("a,\"b,c\",漢,\r\n\"x\"\"y\",,z,\r\n"));

    // A byte-order mark is recognised by the overload without an encoding; fields past
    // the last column are kept outside the grid.
    writeAll(path, QByteArray("\xEF\xBB\xBF") + "1,2,3,4,5\r\nq\r\n");
    // Three columns leave room for two fields, so 1 and 2 are shown and 3 to 5 fall past the end.
    // Two records plus the fixed row make three rows, and the short second record leaves its
    // column 2 empty. Were the mark taken as text, cell (1, 1) would not be a plain "1".
    TWextable back;
    back.SetColCount(3);
    back.LoadFromFile(path, u',');
    EXPECT_EQ(back.RowCount(), 3);
    EXPECT_EQ(back.Cells(1, 1), "1");
    EXPECT_EQ(back.Cells(2, 1), "2");
    EXPECT_EQ(back.Cells(1, 2), "q");
    EXPECT_EQ(back.Cells(2, 2), "");
}

TEST(WextableFiles, RecordsEndAtLineBreaksOutsideQuotedFields)
{
    struct Case {
        QString text;
        QStringList records;
        // The delimiter decides where a field starts, and only there can a quote open a quoted
        // part. In the tab case the comma in e,"f is ordinary text, so the quote after it opens
        // nothing and the break splits the record.
        QChar delimiter = u',';
    };
    // CR, LF and CR LF each end one record, and a break at the very end starts no further one. So
    // "a\r\r\nb" gives "a", an empty record and "b": the lone CR ends the first, the pair ends the
    // second. A doubled quote keeps the quoted part open, and a part that is never closed runs to
    // the end of the text.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"\n", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\"x\r\ny\",z\r\nw", {"\"x\r\ny\",z", "w"}},
        {"\"a\"\"\r\nb\"\nc", {"\"a\"\"\r\nb\"", "c"}},
        {"\"a\r\"\r\nb", {"\"a\r\"", "b"}},
        {"x,\"q\nr\"\n", {"x,\"q\nr\""}},
        {"ab\"c\r\nd\"", {"ab\"c", "d\""}}, // a quote inside a field opens nothing
        {"\"open\nto the end", {"\"open\nto the end"}},
        // longer records, whose quotes and breaks fall anywhere in the blocks the scan reads at a time
        {"col1,col2,\"quoted, with\r\nbreak\",tail\r\nnext line here",
         {"col1,col2,\"quoted, with\r\nbreak\",tail", "next line here"}},
        {"0123456789\"abc\r\n\"x\"\"\r\n\"", {"0123456789\"abc", "\"x\"\"\r\n\""}},
        {"\"a\"b\"c\r\nd\",e\r\nf", {"\"a\"b\"c", "d\",e", "f"}},
        {"a\t\"b\r\nc\"\td\r\ne,\"f\r\ng\"", {"a\t\"b\r\nc\"\td", "e,\"f", "g\""}, u'\t'},
        // a quote as the delimiter: each quote opens a quoted part where a field starts
        {"a\"\"b\r\nc\"d\ne", {"a\"\"b\r\nc\"d", "e"}, u'"'},
    };
    for (const Case& c : cases) {
        // Split only cuts the text into records. Quotes and delimiters stay in each one, so the
        // expected strings are exact slices of the input.
        const TWextableLines lines = TWextableLines::Split(c.text, c.delimiter);
        QStringList got;
        for (qsizetype i = 0; i < lines.size(); ++i)
            got.append(lines.at(i).toString());
        EXPECT_EQ(got, c.records) << c.text.toStdString();
    }
}

TEST(WextableFiles, LazyFillByRowsetThenTheRestInOneGo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.txt");
    QByteArray text;
    // Counting starts at 1 so that line i lands in row i below the fixed row, and "v4000" is
    // expected in row 4000.
    for (int i = 1; i <= 10000; ++i)
        text += "v" + QByteArray::number(i) + "\tw\r\n";
    writeAll(path, text);

    TWextable g;
    g.resize(400, 300);
    g.SetColCount(3);
    g.show();
    QApplication::processEvents();
    g.LoadFromFile(path, u'\t');
    // The row count covers the whole file at once, 10000 lines plus the fixed row, while LastRow
    // tells how far the cells have been filled.
    EXPECT_EQ(g.RowCount(), 10001);
    EXPECT_EQ(g.LastRow(), 4000);
    EXPECT_EQ(g.Cells(1, 4000), "v4000");
    // Rows past LastRow read as empty, even the number in column 0.
    EXPECT_EQ(g.Cells(1, 4001), "");
    EXPECT_EQ(g.Cells(0, 4001), "");

    QApplication::processEvents();
    g.SetTopRow(3000); // not yet near the end of the filled rows
    EXPECT_EQ(g.LastRow(), 4000);
    // Row 3995 is close enough to the filled end at 4000 to trigger the next fill. That one takes
    // all the remaining lines, so LastRow goes straight to 10000 and not to 8000.
    g.SetTopRow(3995);
    EXPECT_EQ(g.LastRow(), 10000);
    EXPECT_EQ(g.Cells(1, 4001), "v4001");
    EXPECT_EQ(g.Cells(0, 10000), "10000");
    EXPECT_EQ(g.Cells(2, 10000), "w");

    // Rows not read yet keep their line's number and fields wherever edits move them.
    g.InsertRows(6000, 1);
    EXPECT_EQ(g.Cells(1, 6001), "v6000");
    EXPECT_EQ(g.Cells(0, 6001), "6000");
    g.DeleteCols(1, 1);
    EXPECT_EQ(g.Cells(1, 9000), "w");
    EXPECT_EQ(g.Cells(0, 9000), "8999");

    // fmAll fills everything at load; ClearScrollArea drops the lines.
    TFetchOptions all;
    all.Mode = fmAll;
    g.SetFetchOptions(&all);
    g.LoadFromFile(path, u'\t');
    // Nothing has scrolled since this load, yet every row is filled, where the default options
    // stopped at 4000.
    EXPECT_EQ(g.LastRow(), 10000);
    EXPECT_EQ(g.Cells(1, 9999), "v9999");
    g.ClearScrollArea();
    EXPECT_TRUE(g.DataList().isEmpty());
}

TEST(WextableFiles, FailedLoadsLeaveCellsAndFailedSavesLeaveTheOldFile)
{
    QTemporaryDir dir;
    TWextable g;
    fillAwkward(g);
    EXPECT_THROW(g.LoadFromFile(dir.filePath("missing.txt"), u','), zelvar::platform::EInOutError);
    const QString bad = dir.filePath("bad.xml");
    // The ROW element is never closed, so the text is not well-formed XML and the load fails. The
    // two checks below show that neither the row count nor the cells were touched by either failed
    // load.
    writeAll(bad, "<DATA><ROW COL1=\"x\"></DATA>");
    EXPECT_ANY_THROW(g.LoadFromXML(bad));
    EXPECT_EQ(g.RowCount(), 4);
    EXPECT_EQ(g.Cells(1, 1), awkward[0]);

    // A target that cannot be replaced (a folder holding a file) is left as it was.
    const QString target = dir.filePath("taken");
    // Having a file inside keeps the folder from being replaced by a plain file. The three savers
    // report this differently: the text and XML ones throw, SaveToExcel returns false.
    QDir().mkpath(target);
    writeAll(target + "/inside.txt", "old");
    EXPECT_THROW(g.SaveToFile(target, u','), zelvar::platform::EInOutError);
    EXPECT_ANY_THROW(g.SaveToXML(target));
    EXPECT_FALSE(g.SaveToExcel("S", target));
    EXPECT_EQ(readAll(target + "/inside.txt"), "old");
    // Hidden files are listed as well, so a partly written temporary file left behind by a failed
    // save would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.xml"});
}

TEST(WextableFiles, XmlRoundTripKeepsCellsAndRowCount)
{
    QTemporaryDir dir;
    TWextable g;
    fillAwkward(g);
    const QString path = dir.filePath("cells.xml");
    g.SaveToXML(path);
    const QByteArray xml = readAll(path);
    EXPECT_TRUE(xml.contains("<DATA>"));
    EXPECT_TRUE(xml.contains("<ROW COL1="));
    EXPECT_TRUE(xml.contains(" COL3="));
    // Attributes are numbered by grid column, and the fixed column 0 is not written.
    EXPECT_FALSE(xml.contains("COL0"));

    TWextable back;
    back.SetColCount(4);
    // More rows than the file holds, so the load has to shrink the grid to 4 for the comparison to
    // pass.
    back.SetRowCount(20);
    back.LoadFromXML(path);
    // The text with a line break is the delicate one: a conforming XML parser turns raw breaks
    // inside an attribute value into spaces, so it returns intact only when the break was written
    // as character references.
    expectSameData(g, back);
}

TEST(WextableFiles, HtmlGolden)
{
    QTemporaryDir dir;
    TWextable g;
    g.resize(300, 200);
    g.SetColCount(3);
    g.SetRowCount(3);
    g.SetColWidths(1, 70);
    g.SetColWidths(2, 80);
    g.SetCells(1, 1, "東京 & <大阪>");
    g.SetCells(2, 1, "\"q\"");
    g.SetCells(1, 2, "x");
    QFont f = g.font();
    f.setFamily("Noto Sans CJK JP");
    f.setBold(true);
    f.setUnderline(true);
    g.setFont(f);
    QPalette p = g.palette();
    p.setColor(QPalette::Text, Qt::red);
    g.setPalette(p);
    const QString path = dir.filePath("t.html");
    g.SaveToHtml(path, 1);
    // Read after the font is set, so that the value is the one in force when the file was saved.
    const int h = g.rowHeight(1);
    // The arg calls fill the lowest marker left, so width, height and text must be given in that
    // order.
    const QString td =
        QStringLiteral("    <td width=\"%1\" height=\"%2\"><font color=\"#FF0000\" face=\"Noto Sans CJK "
                       "JP\"><b><u>%3</b></u></font></td>");
    // Two table rows for a grid of three: the fixed row and column are left out. The markup
    // characters are escaped, and the empty cell (2, 2) is written as a single space.
    const QStringList expected{
        "<html>",
        "<head>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">",
        "</head>",
        "<body>",
        QStringLiteral("  <table border=\"1\" width=\"%1\" height=\"%2\">").arg(g.width()).arg(g.height()),
        "  <tr>",
        td.arg(70).arg(h).arg("東京 &amp; &lt;大阪&gt;"),
        td.arg(80).arg(h).arg("&quot;q&quot;"),
        "  </tr>",
        "  <tr>",
        td.arg(70).arg(h).arg("x"),
        td.arg(80).arg(h).arg(" "),
        "  </tr>",
        "  </table>",
        "</body>",
        "</html>"};
    EXPECT_EQ(readAll(path), zelvar::platform::toSjis(expected.join("\r\n") + "\r\n"));
}

TEST(WextableFiles, SpreadsheetRoundTripPastTheTwentySixthColumn)
{
    QTemporaryDir dir;
    TWextable g;
    // Column letters run out at Z, the 26th, so the 27th to 30th data columns need two letters, AA
    // to AD.
    g.SetColCount(31); // 30 data columns
    g.SetRowCount(4);
    for (int r = 1; r < 4; ++r)
        for (int c = 1; c < 31; ++c)
            g.SetCells(c, r, QStringLiteral("%1-%2").arg(c).arg(r));
    g.SetCells(1, 1, "日本語, \"引用\"");
    g.SetCells(2, 2, "");
    const QString path = dir.filePath("out.xlsx");
    ASSERT_TRUE(g.SaveToExcel("データ", path));

    EXPECT_EQ(zelvar::platform::readWorkbookSheetNames(path), QStringList{"データ"});
    TWextable back;
    back.SetColCount(31);
    back.SetRowCount(4);
    ASSERT_TRUE(back.LoadFromExcel(path));
    expectSameData(g, back);

    // Where LibreOffice is installed, it reads the same cells.
    const QString office = QStandardPaths::findExecutable("soffice");
    // Ends the test as passed, not as skipped; the round trip above has been checked by then.
    if (office.isEmpty()) return;
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // A profile folder of its own keeps the conversion apart from the user's settings and from an
    // instance already running.
    p.start(office, {"--headless", "-env:UserInstallation=file://" + dir.filePath("profile"), "--convert-to",
                     "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir.path(), path});
    ASSERT_TRUE(p.waitForFinished(120000));
    TWextable csv;
    csv.SetColCount(31);
    csv.LoadFromFile(dir.filePath("out.csv"), u',', QStringConverter::Utf8);
    expectSameData(g, csv);
}

TEST(WextableFiles, ColumnStreamIsVersionedAndWrittenWhole)
{
    QTemporaryDir dir;
    TWextable g;
    g.SetColCount(3);
    g.Columns()[1]->Title().SetCaption("名前");
    g.Columns()[1]->SetWidth(120);
    const QString path = dir.filePath("cols.bin");
    g.Columns().SaveToFile(path);
    const QByteArray bytes = readAll(path);
    // Asserted first so that the slices below lie inside the data.
    ASSERT_GE(bytes.size(), 10);
    EXPECT_EQ(bytes.left(4), QByteArray("ZWCL"));
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end.
    EXPECT_EQ(bytes.mid(4, 2), QByteArray("\0\1", 2));
    EXPECT_TRUE(bytes.contains(QByteArray("\x54\x0D\x52\x4D", 4))); // the caption, UTF-16
}

TEST(WextableFiles, ASpreadsheetLoadsOnlyItsCellsAndASheetPastTheGridIsRefused)
{
    QTemporaryDir dir;
    // Sheet positions are row first and count from 1, the reverse of the grid's Cells(column,
    // row).
    const auto write = [&](const QString& name, std::initializer_list<std::tuple<int, int, QString>> cells) {
        zelvar::platform::SpreadsheetApplication app;
        zelvar::platform::Workbook* book = app.Add();
        for (const auto& [row, col, text] : cells)
            book->Worksheets(1)->SetCell(row, col, text);
        book->SaveAs(dir.filePath(name));
        app.DisplayAlerts = false;
        app.Quit();
        return dir.filePath(name);
    };
    // Lives to the end of the test, so the counts below add up: one after the first refusal, still
    // one after the large load, two after the last refusal.
    zelvar::test::MessageRecorder messages;
    // The only far cell is the last one a sheet can have.
    const QString far = write("far.xlsx", {{1, 1, "A1"}, {1048576, 16384, "XFD1048576"}});
    // The file stays small because only the two cells are stored, not the empty area between them.
    EXPECT_LT(QFileInfo(far).size(), 20000);
    TWextable g;
    g.SetColCount(6);
    g.SetRowCount(5);
    g.SetCells(1, 1, "kept");
    EXPECT_FALSE(g.LoadFromExcel(far));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains("1048576 行 × 16384 列"))
        << messages.shown[0].text.toStdString();
    EXPECT_EQ(g.Cells(1, 1), "kept");

    // A grid as large as the sheet takes the two cells at once.
    TWextable big;
    // One column and one row more than the sheet, for the fixed ones.
    big.SetColCount(16385);
    big.SetRowCount(1048577);
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(big.LoadFromExcel(far));
    // The sheet spans 16384 × 1048576, about 17 billion positions. A load that visited each of
    // them would not end within 20 seconds; one that visits only the stored cells does.
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(big.Cells(1, 1), "A1");
    EXPECT_EQ(big.Cells(16384, 1048576), "XFD1048576");
    EXPECT_EQ(messages.shown.size(), 1);

    // A sheet that fits exactly: its cells land past the fixed row and column.
    const QString fits = write("fits.xlsx", {{2, 1, "B"}, {4, 5, "E4"}});
    TWextable exact;
    exact.SetColCount(6);
    exact.SetRowCount(5);
    EXPECT_TRUE(exact.LoadFromExcel(fits));
    EXPECT_EQ(exact.Cells(1, 2), "B");
    EXPECT_EQ(exact.Cells(5, 4), "E4");
    // One row short of what the sheet needs, so the same file is now refused.
    exact.SetRowCount(4);
    EXPECT_FALSE(exact.LoadFromExcel(fits));
    EXPECT_EQ(messages.shown.size(), 2);
}
