// The result grid frame's copy, paste, print and truncation against the embedded
// server: the four copy kinds, values that need quoting, records pasted from clipboard
// text, a three-page print footed with one stamp, and delete with all cells selected.
#include "core/SessionFixture.h"

#include "components/DBVGrid.h"
#include "components/GridPrinter.h"
#include "components/PreviewForm.h"
#include "core/SettingsOutput.h"
#include "core/SettingsWindow.h"
#include "oci/OCIDataSet.h"
#include "shell/CommonFrameDBGrid.h"
#include "shell/ResultCopy.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPrinter>

using namespace zelvar::test;

namespace {

// Gives the tests a table of five rows and a shown grid frame. The names are chosen by what a copy
// must do with them: plain words in rows 1 and 5, a comma in 2, double quotes in 3 and a CR LF in
// 4. The expected texts below spell these rows out, so a change here must be carried into them.
class ResultCopyTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        // A table left by an earlier run would make the CREATE fail, so it goes first. The primary
        // key matters too: it is what refuses the repeated key in the paste test.
        execQuietly(dm->DB, QStringLiteral("DROP TABLE RC_T"));
        sql(QStringLiteral("CREATE TABLE RC_T (ID NUMBER(5) PRIMARY KEY, NAME VARCHAR2(40) NOT NULL)"));
        sql(QStringLiteral("INSERT INTO RC_T VALUES (1, 'plain')"));
        sql(QStringLiteral("INSERT INTO RC_T VALUES (2, 'a,b')"));
        sql(QStringLiteral("INSERT INTO RC_T VALUES (3, 'say \"hi\"')"));
        sql(QStringLiteral("INSERT INTO RC_T VALUES (4, 'two' || CHR(13) || CHR(10) || 'lines')"));
        sql(QStringLiteral("INSERT INTO RC_T VALUES (5, 'other')"));
        dm->DB->Commit();
        savedAutoCommit_ = OptAutoCommit;
        OptAutoCommit = false;
        frame = std::make_unique<TDBGridFrame>();
        frame->resize(600, 400);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        OptAutoCommit = savedAutoCommit_;
        SessionFixture::TearDown();
    }
    void open(const QString& text = QStringLiteral("SELECT ID, NAME FROM RC_T ORDER BY ID"))
    {
        frame->qyTableView->SQL.SetText(text);
        frame->qyTableView->Open();
    }
    // Adds one record to the row selection. The data set moves to that record and stays there, so
    // a test that needs another current record sets it after the last mark.
    void mark(int recNo)
    {
        frame->qyTableView->SetRecNo(recNo);
        frame->DBGrid->SelectedRows()->SetCurrentRowSelected(true);
    }
    // The clipboard is emptied first, so a copy that puts nothing there gives an empty text and
    // not that of an earlier copy. Kinds 1 and 2 separate fields with tabs, 3 and 4 with commas; 2
    // and 4 begin with a title line.
    QString copy(int kind)
    {
        QApplication::clipboard()->clear();
        frame->CopyRecords(frame->DBGrid, kind);
        return QApplication::clipboard()->text();
    }
    // Reads the table with a query of its own, so the answer does not depend on what the frame's
    // data set holds.
    QStringList names()
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(QStringLiteral("SELECT NAME FROM RC_T ORDER BY ID"));
        QStringList out;
        for (q->Open(); !q->Eof(); q->Next())
            out << q->Fields(0)->AsString();
        return out;
    }

    std::unique_ptr<TDBGridFrame> frame;

private:
    bool savedAutoCommit_ = false;
};

} // namespace

TEST_F(ResultCopyTest, KindFourOnTwoRowsGivesTheQuotedNamesThenBareValues)
{
    open();
    mark(1);
    mark(5);
    // Record 3 is current but not marked: its absence from the text shows that the marks decide
    // what is copied.
    frame->qyTableView->SetRecNo(3);
    EXPECT_EQ(copy(4), QStringLiteral("\"ID\",\"NAME\"\r\n1,plain\r\n5,other\r\n"));
    // the data set is back on the record it was on
    EXPECT_EQ(frame->qyTableView->RecNo(), 3);
    EXPECT_EQ(copy(2), QStringLiteral("ID\tNAME\r\n1\tplain\r\n5\tother\r\n"));
}

TEST_F(ResultCopyTest, AllCellsInEveryKindQuoteOnlyValuesThatNeedIt)
{
    open();
    frame->DBGrid->SelectAllCells();
    // A quoted value has its inner quotes doubled, so say "hi" becomes "say ""hi""". The separator
    // decides about row 2: a,b stays bare between tabs but is quoted between commas.
    const QString tab =
        QStringLiteral("1\tplain\r\n2\ta,b\r\n3\t\"say \"\"hi\"\"\"\r\n4\t\"two\r\nlines\"\r\n5\tother\r\n");
    const QString comma =
        QStringLiteral("1,plain\r\n2,\"a,b\"\r\n3,\"say \"\"hi\"\"\"\r\n4,\"two\r\nlines\"\r\n5,other\r\n");
    const struct {
        int kind;
        QString text;
    } cases[] = {{1, tab},
                 {2, QStringLiteral("ID\tNAME\r\n") + tab},
                 {3, comma},
                 {4, QStringLiteral("\"ID\",\"NAME\"\r\n") + comma}};
    for (const auto& c : cases)
        EXPECT_EQ(copy(c.kind), c.text) << "kind " << c.kind;
}

TEST_F(ResultCopyTest, AllCellsOfManyRowsAreCopiedWhole)
{
    // Enough rows for the text to be sized from a sample of them; the line lengths vary
    // (numbers of one to four digits, quoted values), and every line must come whole.
    for (int have = 5; have < 3000; have *= 2)
        sql(QStringLiteral("INSERT INTO RC_T SELECT ID + %1, NAME FROM RC_T").arg(have));
    // Each pass above copied the whole table with the IDs moved up by its row count, so the IDs
    // have no gaps and the names repeat every five rows. Ten passes take 5 rows to 5120, which are
    // cut to 3000 here.
    sql(QStringLiteral("DELETE FROM RC_T WHERE ID > 3000"));
    dm->DB->Commit();
    open();
    frame->qyTableView->SetRecNo(7);
    frame->DBGrid->SelectAllCells();
    const QString values[] = {QStringLiteral("plain"), QStringLiteral("a,b"),
                              QStringLiteral("\"say \"\"hi\"\"\""), QStringLiteral("\"two\r\nlines\""),
                              QStringLiteral("other")};
    QString expected = QStringLiteral("ID\tNAME\r\n");
    // ID 7 has index (7 - 1) % 5 = 1 and so the value a,b, the same as row 2 it was copied from.
    for (int id = 1; id <= 3000; ++id)
        expected += QString::number(id) + u'\t' + values[(id - 1) % 5] + QStringLiteral("\r\n");
    EXPECT_EQ(copy(2), expected);
    EXPECT_EQ(frame->qyTableView->RecNo(), 7);
}

TEST_F(ResultCopyTest, NothingSelectedCopiesOnlyTheTitleLine)
{
    open();
    EXPECT_EQ(copy(1), QString());
    EXPECT_EQ(copy(2), QStringLiteral("ID\tNAME\r\n"));
}

TEST_F(ResultCopyTest, PastedLinesAreInsertedAndARefusedOneIsReportedAndSkipped)
{
    OptAutoCommit = true; // every posted record goes to the server at once
    // The frame was made in SetUp with the option off, so the settings are applied to it again
    // before the data set opens.
    TDBGridFrame::ApplyGridSettings(frame.get());
    open();
    frame->qyTableView->Insert();
    // the middle line repeats a key; the lines after it still go in
    QApplication::clipboard()->setText(QStringLiteral("10\tten\r\n1\tdup\r\n11\televen\r\n"));
    frame->RecPaste1Click();
    EXPECT_EQ(names(),
              (QStringList{QStringLiteral("plain"), QStringLiteral("a,b"), QStringLiteral("say \"hi\""),
                           QStringLiteral("two\r\nlines"), QStringLiteral("other"), QStringLiteral("ten"),
                           QStringLiteral("eleven")}));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown.first().caption, QStringLiteral("Oracle  Error"));
    EXPECT_TRUE(messages.shown.first().text.contains(QStringLiteral("ORA-00001")));
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("COMMIT"));
    EXPECT_EQ(frame->qyTableView->State(), dsBrowse);
}

TEST_F(ResultCopyTest, ThreePageGridPrintIsFootedWithOneStampAndItsPageNumbers)
{
    // arg() replaces both %1 marks, so ID 6 gets the name 'row 6'. The rows must fill at least
    // three pages, which is asserted after the first print.
    for (int i = 6; i <= 400; ++i)
        sql(QStringLiteral("INSERT INTO RC_T VALUES (%1, 'row %1')").arg(i));
    dm->DB->Commit();
    QPrinter& printer = zelvar::core::programPrinter();
    const QString pdf = folder.file(QStringLiteral("grid.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QList<int> pages;
    QList<int> rowsAtFooter;
    // The frame's own footer handler is kept and called from the new one, so its work is still
    // done while the page number and the row count are noted.
    auto footer = frame->DBGridPrinter->OnFooter;
    frame->DBGridPrinter->OnFooter = [&](QObject* s, int& page, int w, int y) {
        pages << page;
        rowsAtFooter << frame->DBGridPrinter->RowCounter();
        footer(s, page, w, y);
    };
    messages.setAnswer(zelvar::platform::IDYES);
    // The first print tells how many rows a page holds; the table is then cut to
    // two pages and a half.
    open();
    frame->PrintGrid(QStringLiteral("title"));
    ASSERT_GE(pages.size(), 3);
    // The difference of two footers does not depend on where the counter started. With 50 rows a
    // page, 2 * 50 + 50 / 2 = 125 rows would remain: two full pages and one half full.
    const int perPage = rowsAtFooter.at(1) - rowsAtFooter.at(0);
    ASSERT_GT(perPage, 5);
    sql(QStringLiteral("DELETE FROM RC_T WHERE ID > %1").arg(2 * perPage + perPage / 2));
    dm->DB->Commit();
    pages.clear();
    frame->qyTableView->Close();
    open();
    frame->PrintGrid(QStringLiteral("結果"));
    EXPECT_EQ(pages, (QList<int>{1, 2, 3}));
    EXPECT_EQ(frame->PrintTitle, QStringLiteral("結果"));
    EXPECT_TRUE(frame->PrintStamp.startsWith(QStringLiteral("作成:")));
    EXPECT_EQ(messages.shown.last().text, QStringLiteral("検索結果を印刷します。 印刷を開始しますか?"));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The line end in the pattern keeps /Type /Pages, the page tree, out of the count. Both prints
    // use the same file name, so three also shows that the second print replaced the first.
    EXPECT_EQ(file.readAll().count("/Type /Page\n"), 3);
    printer.setOutputFileName(QString());
}

TEST_F(ResultCopyTest, PreviewShowsTheGridUnderTheTitle)
{
    open();
    QString title;
    int width = 0;
    // The handler runs while the preview exists, so what is wanted from it is copied into locals.
    // The width starts at 0, so the last check fails if the handler is not called.
    auto previous = zelvar::sqleditor::setGridPreviewHandler([&](TfrmPreview& preview) {
        width = preview.PageWidthOnScreen();
        title = frame->PrintTitle;
        EXPECT_EQ(preview.Printer()->Grid(), frame->DBGrid);
    });
    frame->PreviewGrid(QStringLiteral("無題1 のスクリプト内容"));
    zelvar::sqleditor::setGridPreviewHandler(previous);
    EXPECT_EQ(title, QStringLiteral("無題1 のスクリプト内容"));
    EXPECT_GT(width, 0);
}

TEST_F(ResultCopyTest, DeleteWithAllCellsSelectedTruncatesOnlyAKnownTable)
{
    messages.setAnswer(zelvar::platform::IDYES);
    // a query's result: no table to empty, no question
    open();
    frame->DBGrid->SelectAllCells();
    // The answer is already set to yes, so a question asked here by mistake would be accepted;
    // five names and no message rule that out. The call also drops the cell selection, which is
    // why the cells are selected again below.
    frame->MoveRecord(6);
    EXPECT_EQ(names().size(), 5);
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(frame->DBGrid->CellSelectionKind(), 0);
    // the table view's frame knows its table
    frame->SetOwnerName(owner());
    frame->SetTableName(QStringLiteral("RC_T"));
    frame->DBGrid->SelectAllCells();
    frame->MoveRecord(6);
    EXPECT_TRUE(names().isEmpty());
    // The one question counted belongs to the second call, since the first asked none.
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(frame->qyTableView->IsEmpty());
}
