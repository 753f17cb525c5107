// The data source's outputs against the fixture table of the embedded server:
// every format compared with its stored file, the type filter, quoting and
// escaping, the overwrite question, backups, append mode and the record position.
#include "DataOutputFixture.h"

#include "platform/CurrencyFormat.h"
#include "platform/DateTime.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QThread>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelvar::test;
using namespace zelvar::platform;
using namespace zelvar::components;

namespace {

// An output method, held as a member pointer so that one loop can run them all, with the name of
// the stored file it must match.
struct FormatCase {
    const char* file;
    int (TDataSourceEx::*output)();
};

} // namespace

TEST_F(DataOutputTest, EveryFormatMatchesItsStoredFile)
{
    const FormatCase cases[] = {
        {"OUTFIX.txt", &TDataSourceEx::SaveToText},           {"OUTFIX.csv", &TDataSourceEx::SaveToCSV},
        {"OUTFIX.html", &TDataSourceEx::SaveToHTML},          {"OUTFIX.xml", &TDataSourceEx::SaveToXML},
        {"OUTFIX_QUERY.xml", &TDataSourceEx::SaveToXMLQuery}, {"OUTFIX.sql", &TDataSourceEx::SaveToScript},
    };
    source_->DataOut()->AddItemName = true;
    source_->DataOut()->AddRecNo = true;
    source_->DataOut()->SetDelimiterChar(u'\t');
    source_->ScriptOut()->OwnerName = QStringLiteral("SYSTEM");
    source_->ScriptOut()->ObjectName = QStringLiteral("OUTFIX");
    source_->ScriptOut()->FormatDate = QStringLiteral("yyyy/mm/dd");
    source_->ScriptOut()->AddDefOff = true;
    source_->ScriptOut()->AddCommit = true;
    for (const FormatCase& c : cases) {
        // The output gets the stored file's own name because SaveToXML builds its element names
        // from it: EMP.xml in a later test gives the elements EMPs and EMP, though the table is
        // OUTFIX.
        source_->FileName = dir_.file(QString::fromLatin1(c.file));
        // Each output starts at the first record and puts the position back, so all six can share
        // one open query.
        EXPECT_EQ((source_.get()->*c.output)(), 4) << c.file;
        QByteArray bytes = readFile(source_->FileName);
        // The HTML page ends with the time it was made.
        const qsizetype at = bytes.indexOf("Created: ");
        // Replaces the text up to the line's CR, so the stored page can hold a fixed text there.
        // Formats without the marker give -1 and are compared as written.
        if (at >= 0) bytes.replace(at, bytes.indexOf('\r', at) - at, "Created: (now)");
        expectGolden(bytes, QString::fromLatin1(c.file));
    }
}

TEST_F(DataOutputTest, RowsLeaveOutTheRawColumnThatTheHeaderNames)
{
    source_->FileName = dir_.file(QStringLiteral("rows.txt"));
    source_->DataOut()->AddItemName = true;
    ASSERT_EQ(source_->SaveToText(), 4);
    const QStringList lines = textOf(source_->FileName).split(QStringLiteral("\r\n"));
    // Six captions need five commas. Record 1 below has only five values, without R, and the comma
    // inside its NAME stays bare because the text format does not quote.
    EXPECT_EQ(lines.at(0).count(u','), 5); // six captions
    EXPECT_EQ(lines.at(1), QStringLiteral("1,Smith, J,say \"hi\",1234.5,2020/01/31 00:00:00"));
}

TEST_F(DataOutputTest, CsvHeaderTakesItemNamesByFieldIndex)
{
    source_->FileName = dir_.file(QStringLiteral("items.csv"));
    source_->DataOut()->AddItemName = true;
    // Item 0 replaces ID, the empty item 1 blanks the caption of NAME, and item 2 is quoted for
    // its comma. AMOUNT, HIRED and R lie past the end of the list.
    source_->ItemName = QStringList{QStringLiteral("番号"), QString(), QStringLiteral("a,b")};
    ASSERT_EQ(source_->SaveToCSV(), 4);
    // An empty line counts as the caption; past the list the display label is used.
    EXPECT_TRUE(textOf(source_->FileName).startsWith(QStringLiteral("番号,,\"a,b\",AMOUNT,HIRED,R\r\n")));
}

TEST_F(DataOutputTest, ClipboardTakesTheLinesWithTabsUnchanged)
{
    source_->DataOut()->SetDelimiterChar(u'\t');
    source_->DataOut()->AddItemName = true;
    source_->Mode = DataSourceEx::mdAppend; // the header does not depend on the mode here
    ASSERT_EQ(source_->SaveToClipboard(), 4);
    const QString text = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("ID\tNAME\tNOTE\tAMOUNT\tHIRED\tR\r\n")));
    // The TAB inside NOTE goes out as it is, so this line has one TAB more than its five values
    // need. The last line ends in CR LF too.
    EXPECT_TRUE(text.endsWith(QStringLiteral("4\tO'Neil\ttab\there\t0\t1999/12/31 23:59:59\r\n")));
}

TEST_F(DataOutputTest, RefusalsReturnMinusOne)
{
    MessageRecorder boxes;
    source_->FileName.clear();
    EXPECT_EQ(source_->SaveToCSV(), -1);
    ASSERT_EQ(boxes.shown.size(), 1); // shown whatever ShowMessageBox says
    EXPECT_EQ(boxes.shown[0].text, QStringLiteral("ファイル名が指定されていません！"));
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("警告"));

    source_->FileName = dir_.file(QStringLiteral("missing.txt"));
    // Appending needs an existing file: the call refuses and creates none.
    source_->Mode = DataSourceEx::mdAppend;
    EXPECT_EQ(source_->SaveToText(), -1);
    EXPECT_FALSE(QFile::exists(source_->FileName));

    query_->Close();
    // Back to copying, so that the refusal comes from the closed query and not from the missing
    // file. The box count stays at 1, so both this refusal and the append one are silent.
    source_->Mode = DataSourceEx::mdCopy;
    EXPECT_EQ(source_->SaveToHTML(), -1);
    EXPECT_EQ(boxes.shown.size(), 1);
}

TEST_F(DataOutputTest, ExistingFileIsBackedUpAndQuestioned)
{
    MessageRecorder boxes(IDNO);
    source_->ShowMessageBox = true;
    // Each format asks under its own caption.
    const std::pair<int (TDataSourceEx::*)(), const char*> captions[] = {
        {&TDataSourceEx::SaveToText, "TEXT データの出力"},
        {&TDataSourceEx::SaveToCSV, "CSV データの出力"},
        {&TDataSourceEx::SaveToHTML, "HTML データの出力"},
        {&TDataSourceEx::SaveToXML, "XML データの出力"},
        {&TDataSourceEx::SaveToScript, "スクリプト・データの出力"},
        {&TDataSourceEx::SaveToExcel, "Excel データの出力"},
    };
    // SaveToExcel refuses an empty sheet name, and would then return -1 without asking the
    // question tested here.
    source_->DataOut()->SheetName = QStringLiteral("Sheet1");
    for (const auto& [save, caption] : captions) {
        source_->FileName = dir_.file(QStringLiteral("each.xlsx"));
        // Written anew for each format: the backup step has moved the previous one away, and
        // without a file there is nothing to ask.
        writeFile(source_->FileName, "old");
        EXPECT_EQ((source_.get()->*save)(), -1) << caption;
        ASSERT_FALSE(boxes.shown.isEmpty());
        EXPECT_EQ(boxes.shown.last().caption, QString::fromUtf8(caption));
    }
    boxes.shown.clear();

    source_->FileName = dir_.file(QStringLiteral("EMP.xml"));
    writeFile(source_->FileName, "old");
    EXPECT_EQ(source_->SaveToXMLQuery(), -1);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].caption, QStringLiteral("XML データの出力"));
    EXPECT_EQ(boxes.shown[0].text,
              QStringLiteral("ファイル ｢EMP.xml｣ は、既に存在します。\r\n既存のﾌｧｲﾙを置き換えますか?"));
    // The second button, No, is the default, so a bare Enter does not replace the file.
    EXPECT_EQ(boxes.shown[0].flags, unsigned(MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING));
    // The backup step ran before the question.
    EXPECT_FALSE(QFile::exists(source_->FileName));
    EXPECT_EQ(readFile(source_->FileName + QStringLiteral(".~1~")), QByteArray("old"));

    boxes.setAnswer(IDYES);
    // The run answered No left only the backup, so the file has to exist again for the next
    // question.
    writeFile(source_->FileName, "old");
    EXPECT_EQ(source_->SaveToXML(), 4);
    // Box 0 is the question answered No, box 1 the one answered Yes and box 2 the count.
    ASSERT_EQ(boxes.shown.size(), 3);
    EXPECT_EQ(boxes.shown[2].text, QStringLiteral("4件 ファイル に出力しました。"));
    EXPECT_EQ(boxes.shown[2].caption, source_->MsgCaption);
    EXPECT_EQ(readFile(source_->FileName + QStringLiteral(".~2~")), QByteArray("old"));
    EXPECT_TRUE(
        textOf(source_->FileName).contains(QStringLiteral("\r\n<EMPs>\r\n<EMP>\r\n  <ID>1</ID>\r\n")));

    // Without message boxes: no question, but the backup is still made.
    boxes.shown.clear();
    source_->ShowMessageBox = false;
    EXPECT_EQ(source_->SaveToXML(), 4);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_TRUE(QFile::exists(source_->FileName + QStringLiteral(".~3~")));
}

TEST_F(DataOutputTest, AppendAsksButKeepsTheFileAndAddsNoHeader)
{
    MessageRecorder boxes(IDYES);
    source_->FileName = dir_.file(QStringLiteral("append.csv"));
    writeFile(source_->FileName, "first\r\n");
    source_->Mode = DataSourceEx::mdAppend;
    source_->ShowMessageBox = true;
    // In append mode the CSV output ignores this, so record 1 follows the old line directly.
    source_->DataOut()->AddItemName = true;
    EXPECT_EQ(source_->SaveToCSV(), 4);
    EXPECT_EQ(boxes.shown.size(), 2); // the question and the count
    const QString text = textOf(source_->FileName);
    EXPECT_TRUE(text.startsWith(QStringLiteral("first\r\n1,\"Smith, J\",")));
    EXPECT_FALSE(QFile::exists(source_->FileName + QStringLiteral(".~1~")));

    // Nothing to write leaves the file untouched.
    source_->ShowMessageBox = false;
    auto empty = open(QStringLiteral("SELECT ID FROM OUTFIX WHERE ID < 0"));
    source_->SetDataSet(empty.get());
    const QByteArray before = readFile(source_->FileName);
    // 0 means there were no records; a refusal would be -1.
    EXPECT_EQ(source_->SaveToText(), 0);
    EXPECT_EQ(readFile(source_->FileName), before);
}

TEST_F(DataOutputTest, BookMarkedDecidesWhereTheDataSetEnds)
{
    source_->FileName = dir_.file(QStringLiteral("pos.txt"));
    // Starting from record 3 the output still returns 4: it goes back to the first record by
    // itself and afterwards returns here.
    query_->MoveBy(2);
    ASSERT_EQ(query_->RecNo(), 3);
    EXPECT_EQ(source_->SaveToText(), 4);
    EXPECT_EQ(query_->RecNo(), 3);
    EXPECT_FALSE(query_->ControlsDisabled());
    // Without the bookmark the data set stays where the last read left it, past the end.
    source_->DataOut()->BookMarked = false;
    EXPECT_EQ(source_->SaveToText(), 4);
    EXPECT_TRUE(query_->Eof());
}

TEST_F(DataOutputTest, HiddenFieldsAndRelabelledFieldsInDocuments)
{
    source_->FileName = dir_.file(QStringLiteral("page.htm"));
    source_->DataOut()->AddItemName = true;
    query_->FieldByName(QStringLiteral("NOTE"))->SetVisible(false);
    source_->ItemName = QStringList{QStringLiteral("番号")};
    source_->ChangeItemName = true;
    source_->Loaded();
    EXPECT_EQ(source_->SaveToHTML(), 4);
    const QString page = textOf(source_->FileName);
    // This is how the NOTE of record 1 would look when escaped, so its absence shows that the
    // hidden field was left out.
    EXPECT_FALSE(page.contains(QStringLiteral("say &quot;hi")));
    EXPECT_TRUE(page.contains(QStringLiteral(">番号</FONT>")));
    EXPECT_TRUE(page.contains(QStringLiteral(">NAME</FONT>")));
}

TEST(DataOutputText, QuotingAndEscaping)
{
    // A comma or a quote makes csvItem put quotes around the item, with inner quotes doubled. A
    // line break alone does not.
    const std::pair<const char*, const char*> csv[] = {{"plain", "plain"},
                                                       {"a,b", "\"a,b\""},
                                                       {"say \"hi\"", "\"say \"\"hi\"\"\""},
                                                       {"line\r\nbreak", "line\r\nbreak"},
                                                       {"", ""}};
    for (const auto& [in, out] : csv)
        EXPECT_EQ(csvItem(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    // The ampersand is escaped even where it already begins an entity, so escaping a text twice
    // changes it again.
    const std::pair<const char*, const char*> xml[] = {{"A&B<C", "A&amp;B&lt;C"},
                                                       {"&amp;", "&amp;amp;"},
                                                       {"'x' > \"y\"", "&apos;x&apos; &gt; &quot;y&quot;"}};
    for (const auto& [in, out] : xml)
        EXPECT_EQ(xmlEscape(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
    EXPECT_EQ(currencyText(1234567.5), QStringLiteral("¥1,234,567.50"));
    EXPECT_EQ(currencyText(-3), QStringLiteral("-¥3.00"));

    // Another locale's symbol, separators and positions.
    auto& fs = zelvar::platform::FormatSettings();
    // Both settings are shared by the whole process, so copies are put back at the end. The checks
    // in between are EXPECT, which go on after a failure; an ASSERT would leave before the
    // restore.
    const zelvar::platform::FormatSettingsRec saved = fs;
    auto& cs = zelvar::platform::CurrencySettings();
    const zelvar::platform::CurrencyFormatRec savedCurrency = cs;
    cs.CurrencyString = QStringLiteral("€");
    fs.ThousandSeparator = u'.';
    fs.DecimalSeparator = u',';
    // negFormat applies to negative values and format to the others: 7 with 1 and 5 gives 7,00€,
    // and -2 with 0 and 0 gives (€2,00). In the last row -0.001 rounds to zero at two decimals, so
    // it loses its sign and takes format 0: €0,00.
    const struct {
        int format, negFormat;
        double value;
        const char* text;
    } currency[] = {
        {3, 8, 1234.5, "1.234,50 €"}, {3, 8, -1234.5, "-1.234,50 €"}, {0, 0, -2, "(€2,00)"},
        {1, 5, 7, "7,00€"},           {2, 12, -7, "€ -7,00"},         {0, 14, -0.001, "€0,00"},
    };
    for (const auto& c : currency) {
        cs.CurrencyFormat = c.format;
        cs.NegCurrFormat = c.negFormat;
        EXPECT_EQ(currencyText(c.value), QString::fromUtf8(c.text)) << c.text;
    }
    fs = saved;
    cs = savedCurrency;
}

// Checks that OutputFile collects its lines outside the target and changes the target only in
// close(): after an exception, after a normal end and after a kill.
TEST(DataOutputFile, AnOutputThatFailsOrIsKilledLeavesTheOldFileWhole)
{
    TempFolder dir;
    const QString path = dir.file("out.csv");
    const QByteArray old = "old 1\r\nold 2\r\n";
    // Hidden files are listed too, so a working file left behind shows up whatever its name.
    auto files = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); };
    ASSERT_TRUE(writeFile(path, old));
    // An output that fails half-way: the new lines never reach the old file.
    for (const bool append : {false, true}) {
        try {
            OutputFile file(path, append);
            for (int i = 0; i < 20000; ++i)
                file.writeLine(QStringLiteral("new line %1 with some text to fill the buffer").arg(i));
            // Leaves the block without close(), so the destructor has to drop the lines and remove
            // the working file.
            throw std::runtime_error("the data set failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(readFile(path), old) << append;
        EXPECT_EQ(files(), QStringList{"out.csv"}) << append;
    }
    // One that completes replaces the old file, or adds to it.
    {
        OutputFile file(path, false);
        file.writeLine(QStringLiteral("新しい行"));
        EXPECT_EQ(readFile(path), old); // not before close
        file.close();
    }
    EXPECT_EQ(readFile(path), toSjis(QStringLiteral("新しい行\r\n")));
    {
        OutputFile file(path, true);
        file.writeLine("added");
        file.close();
    }
    EXPECT_EQ(readFile(path), toSjis(QStringLiteral("新しい行\r\nadded\r\n")));

    // An output killed while it writes.
    ASSERT_TRUE(writeFile(path, old));
    const pid_t child = fork();
    // Must come before the kill below: a failed fork returns -1, and kill with -1 signals every
    // process this user may signal.
    ASSERT_GE(child, 0);
    // The child never leaves its loop, so it cannot run on into the test framework. SIGKILL ends
    // it without running destructors, unlike the exception above.
    if (child == 0) {
        OutputFile file(path, false);
        for (qint64 i = 0;; ++i)
            file.writeLine(QStringLiteral("line %1 of an output that never ends").arg(i));
    }
    // Killed once it has written several megabytes.
    for (int waited = 0; waited < 2000; ++waited) {
        qint64 written = 0;
        for (const QFileInfo& f : QDir(dir.path()).entryInfoList(QDir::Files | QDir::Hidden))
            if (f.fileName() != "out.csv") written += f.size();
        // More than 4 MiB shows the child is in the middle of its output. The sleeps add up to 10
        // seconds at most, 2000 times 5 ms; after that the kill comes anyway.
        if (written > 4 * 1024 * 1024) break;
        QThread::msleep(5);
    }
    ::kill(child, SIGKILL);
    // Waiting makes sure the child is gone before the file is read; the status must then show a
    // signal, not an exit of its own.
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    // Only the target is checked here, not the folder, since a killed process cannot remove its
    // working file.
    EXPECT_EQ(readFile(path), old);
}
