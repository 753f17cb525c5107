// Control and data files of the bulk loader written from a table of the embedded
// server: golden files, quoting, dates, refusals and the inline-data test.
#include "ScopedEnv.h"
#include "SessionFixture.h"

#include "core/EventLog.h"
#include "core/LoaderFiles.h"
#include "core/Settings.h"
#include "core/TextFiles.h"
#include "platform/ClientCharset.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>

using namespace zelvar::test;
using zelvar::core::EInOutError;

namespace {

// Writes bulk loader control and data files from a small table in a live session and compares them
// with expected text. SetUp builds the table and fixes the character set and date format, the
// tests call the writers on files in a temporary folder, and the helpers read the results back as
// raw bytes or decoded lines. NLS_LANG, OptFormatDate and the event log are shared by the whole
// process, so they are set before a writer runs, and the first two are put back afterwards. One
// test needs no session and checks how a control file is recognised as carrying its own data.
class LoaderFilesTest : public SessionFixture {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the session is used.
        if (IsSkipped() || HasFatalFailure()) return;
        // The files are written in the client character set: Shift-JIS unless a test says otherwise.
        charset_ = std::make_unique<ScopedEnv>("NLS_LANG", "JAPANESE_JAPAN.JA16SJIS");
        savedDateFormat_ = OptFormatDate;
        OptFormatDate = QStringLiteral("yyyy/MM/dd");
        // Removes a table left by an earlier run, since CREATE TABLE fails on a name that exists.
        execQuietly(dm->DB, QStringLiteral("DROP TABLE LDR_EMP"));
        sql(QStringLiteral("CREATE TABLE LDR_EMP (ID NUMBER, NAME VARCHAR2(40), HIRED DATE, QTY NUMBER, "
                           "NOTE VARCHAR2(40))"));
        // Row 1 covers a date without a time and NULL in both a number and a text column, which
        // the files show differently.
        sql(QStringLiteral("INSERT INTO LDR_EMP VALUES (1, 'ABC', TO_DATE('2026-04-01', 'YYYY-MM-DD'), NULL, "
                           "NULL)"));
        // Row 2 covers inner quotes, a time of day, a decimal and a comma inside a value. In
        // Shift-JIS the second byte of 表 and of ソ is 0x5C, the backslash, so quoting that worked
        // on bytes instead of characters could damage them.
        sql(QStringLiteral("INSERT INTO LDR_EMP VALUES (2, 'say \"hi\"', "
                           "TO_DATE('2026-04-02 13:45:06', 'YYYY-MM-DD HH24:MI:SS'), 2.5, '表ソ,ー')"));
        // Drops whatever the setup logged, so that event counts in the tests cover only their own
        // calls.
        EventLogLines.clear();
    }
    void TearDown() override
    {
        // The saved format is still null when SetUp returned early. The global was not changed
        // then and must not be overwritten with a null string.
        if (!savedDateFormat_.isNull()) OptFormatDate = savedDateFormat_;
        charset_.reset();
        SessionFixture::TearDown();
    }
    QString path(const char* name) const { return folder.file(QLatin1String(name)); }
    // Gives an empty array for a file that cannot be opened, so a missing file shows up as a
    // failed comparison.
    static QByteArray bytes(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The file's lines in the client character set; the first (the time of writing)
    // checked and replaced by "--".
    static QStringList linesOf(const QString& file)
    {
        using namespace zelvar::platform;
        // Decodes with the character set in force at this moment, so a file must be read back
        // under the same NLS_LANG it was written with.
        QStringList lines = splitTextLines(decodeClientText(bytes(file), clientCharset()));
        if (!lines.isEmpty()) {
            // The time stamp keeps the form yyyy/MM/dd hh:mm:ss whatever OptFormatDate says; the
            // test that sets dd.MM.yyyy passes through this check too.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^-- \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                            .match(lines[0])
                            .hasMatch())
                << lines[0].toStdString();
            lines[0] = QStringLiteral("--");
        }
        return lines;
    }
    QString table() const { return owner() + QStringLiteral(".LDR_EMP"); }

    // Expected records under the date format of SetUp. A NULL number leaves nothing between its
    // commas, while a NULL text becomes an empty pair of quotes. An inner quote is doubled, and a
    // date carries its time even at midnight.
    const QStringList records = {
        QStringLiteral("1,\"ABC\",2026/04/01 00:00:00,,\"\","),
        QStringLiteral("2,\"say \"\"hi\"\"\",2026/04/02 13:45:06,2.5,\"表ソ,ー\","),
    };

private:
    QString savedDateFormat_;
    // Held by pointer so that the override starts only after the skip check in SetUp and ends in
    // TearDown, not with the fixture object.
    std::unique_ptr<ScopedEnv> charset_;
};

TEST_F(LoaderFilesTest, ControlFileWithOwnerAndSeparateData)
{
    // The fourth argument asks for the records inside the control file, the fifth for the owner in
    // front of the table name.
    ASSERT_TRUE(WriteLoaderControlFile(path("emp.ctl"), owner(), QStringLiteral("LDR_EMP"), false, true));
    // The Qt format yyyy/MM/dd has to come out as the Oracle mask yyyy/mm/dd with hh24:mi:ss
    // added, matching the dates in the data file. Only the DATE column gets a type.
    EXPECT_EQ(linesOf(path("emp.ctl")),
              QStringList({
                  QStringLiteral("--"),
                  QStringLiteral("LOAD DATA"),
                  QStringLiteral("CHARACTERSET JA16SJIS"),
                  QStringLiteral("INFILE '%1.DAT'").arg(table()),
                  QStringLiteral("APPEND"),
                  QStringLiteral("INTO TABLE %1").arg(table()),
                  QStringLiteral("FIELDS TERMINATED BY \",\" OPTIONALLY ENCLOSED BY '\"'"),
                  QStringLiteral("TRAILING NULLCOLS"),
                  QStringLiteral("("),
                  QStringLiteral("  \"ID\","),
                  QStringLiteral("  \"NAME\","),
                  QStringLiteral("  \"HIRED\" DATE \"yyyy/mm/dd hh24:mi:ss\","),
                  QStringLiteral("  \"QTY\","),
                  QStringLiteral("  \"NOTE\""),
                  QStringLiteral(")"),
              }));
    // Line ends are checked on the raw bytes, because splitting into lines removes them.
    EXPECT_TRUE(bytes(path("emp.ctl")).endsWith(")\r\n"));
    EXPECT_FALSE(HasInlineLoaderData(path("emp.ctl")));
    // Field 1 of an event is "0" on success and "2" on failure, field 2 names the action, and
    // field 4 holds the table here but the error text when the server refused.
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("0"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("制御ﾌｧｲﾙ出力"));
    EXPECT_EQ(newestEvent().value(4), table());

    ASSERT_TRUE(WriteLoaderDataFile(path("emp.dat"), owner(), QStringLiteral("LDR_EMP"), false));
    // Shift-JIS, CR LF, every field followed by a comma.
    EXPECT_EQ(bytes(path("emp.dat")),
              zelvar::platform::toSjis(records.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ﾃﾞｰﾀ･ﾌｧｲﾙ出力"));
    EXPECT_EQ(newestEvent().value(4), table());
    // Hidden files are counted as well, so a leftover with a leading dot would be noticed. The two
    // expected files are emp.ctl and emp.dat.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size() == 2)
        << "no temporary file is left";
}

TEST_F(LoaderFilesTest, InlineDataWithoutOwnerFollowsTheControlFile)
{
    // A UTF-8 client reads the file, records included, as UTF-8 with LF line ends.
    ScopedEnv utf8("NLS_LANG", "AMERICAN_AMERICA.AL32UTF8");
    // Needs no restoring here, as TearDown puts back the value saved before the test.
    OptFormatDate = QStringLiteral("dd.MM.yyyy");
    ASSERT_TRUE(WriteLoaderControlFile(path("emp.ctl"), owner(), QStringLiteral("LDR_EMP"), true, false));
    // Compared with the separate form, a marker comment comes second, INFILE names * instead of a
    // file, and BEGINDATA stands directly before the first record, since the loader takes
    // everything after it as data.
    EXPECT_EQ(linesOf(path("emp.ctl")),
              QStringList({
                  QStringLiteral("--"),
                  QStringLiteral("-- The addition of the data."),
                  QStringLiteral("LOAD DATA"),
                  QStringLiteral("CHARACTERSET AL32UTF8"),
                  QStringLiteral("INFILE *"),
                  QStringLiteral("APPEND"),
                  QStringLiteral("INTO TABLE LDR_EMP"),
                  QStringLiteral("FIELDS TERMINATED BY \",\" OPTIONALLY ENCLOSED BY '\"'"),
                  QStringLiteral("TRAILING NULLCOLS"),
                  QStringLiteral("("),
                  QStringLiteral("  \"ID\","),
                  QStringLiteral("  \"NAME\","),
                  QStringLiteral("  \"HIRED\" DATE \"dd.mm.yyyy hh24:mi:ss\","),
                  QStringLiteral("  \"QTY\","),
                  QStringLiteral("  \"NOTE\""),
                  QStringLiteral(")"),
                  QStringLiteral("BEGINDATA"),
                  QStringLiteral("1,\"ABC\",01.04.2026 00:00:00,,\"\","),
                  QStringLiteral("2,\"say \"\"hi\"\"\",02.04.2026 13:45:06,2.5,\"表ソ,ー\","),
              }));
    EXPECT_TRUE(bytes(path("emp.ctl")).endsWith(QStringLiteral("\"表ソ,ー\",\n").toUtf8()));
    EXPECT_TRUE(HasInlineLoaderData(path("emp.ctl")));
    // Only the control file is logged.
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("制御ﾌｧｲﾙ出力"));
}

TEST_F(LoaderFilesTest, AppendKeepsTheFileAndAddsBeginData)
{
    zelvar::core::saveSjisLines(path("emp.ctl"), {QStringLiteral("LOAD DATA")});
    // With the last argument true the existing lines stay and BEGINDATA is put between them and
    // the records. This mode logs no event.
    ASSERT_TRUE(WriteLoaderDataFile(path("emp.ctl"), owner(), QStringLiteral("LDR_EMP"), true));
    EXPECT_EQ(zelvar::core::loadTextLines(path("emp.ctl")),
              QStringList({QStringLiteral("LOAD DATA"), QStringLiteral("BEGINDATA")}) + records);
    EXPECT_TRUE(EventLogLines.isEmpty());
    // Appending needs an existing file; a missing one raises an exception instead of returning
    // false.
    EXPECT_THROW(WriteLoaderDataFile(path("none.ctl"), owner(), QStringLiteral("LDR_EMP"), true),
                 EInOutError);
}

TEST_F(LoaderFilesTest, ValueWithLineBreakIsRefusedAndLeavesNoFile)
{
    // A record ends at a line end, so a value holding CR LF would be loaded as two broken records.
    // As the third row inserted, it is reported as row 3.
    sql(QStringLiteral(
        "INSERT INTO LDR_EMP VALUES (3, 'two' || CHR(13) || CHR(10) || 'lines', NULL, NULL, NULL)"));
    // The old content shows that a failed write leaves the target as it was, neither emptied nor
    // half replaced.
    zelvar::core::saveSjisLines(path("old.dat"), {QStringLiteral("old")});
    EXPECT_FALSE(WriteLoaderDataFile(path("old.dat"), owner(), QStringLiteral("LDR_EMP"), false));
    EXPECT_EQ(zelvar::core::loadTextLines(path("old.dat")), QStringList{QStringLiteral("old")});
    ASSERT_EQ(messages.shown.size(), 1);
    const QString text = messages.shown[0].text;
    EXPECT_TRUE(text.contains(table()) && text.contains(QStringLiteral("3 行目")) &&
                text.contains(QStringLiteral("NAME")))
        << text.toStdString();
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));

    // The control part alone could be written, but the bad value is met while adding the records,
    // and then no control file may remain either.
    EXPECT_FALSE(WriteLoaderControlFile(path("emp.ctl"), owner(), QStringLiteral("LDR_EMP"), true, true));
    EXPECT_FALSE(QFile::exists(path("emp.ctl")));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("old.dat")});
}

TEST_F(LoaderFilesTest, MissingTableAndUnwritableFolder)
{
    EXPECT_FALSE(
        WriteLoaderControlFile(path("x.ctl"), owner(), QStringLiteral("NO_SUCH_TABLE"), false, true));
    EXPECT_FALSE(QFile::exists(path("x.ctl")));

    EXPECT_FALSE(WriteLoaderDataFile(path("x.dat"), owner(), QStringLiteral("NO_SUCH_TABLE"), false));
    EXPECT_FALSE(QFile::exists(path("x.dat")));
    // The newest event comes from the data file call, and its field 4 carries the server's error
    // instead of the table name.
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("ﾃﾞｰﾀ･ﾌｧｲﾙ出力"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-")))
        << newestEvent().value(4).toStdString();

    // The folder "no" does not exist. The two writers report this differently: the control file
    // writer logs an event and returns false, the data file writer throws, so a caller has to
    // handle both.
    EXPECT_FALSE(WriteLoaderControlFile(path("no/x.ctl"), owner(), QStringLiteral("LDR_EMP"), false, true));
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("制御ﾌｧｲﾙ出力"));
    EXPECT_THROW(WriteLoaderDataFile(path("no/x.dat"), owner(), QStringLiteral("LDR_EMP"), false),
                 EInOutError);
}

TEST_F(LoaderFilesTest, LongColumnIsWrittenAsItsText)
{
    execQuietly(dm->DB, QStringLiteral("DROP TABLE LDR_MEMO"));
    sql(QStringLiteral("CREATE TABLE LDR_MEMO (ID NUMBER, BODY LONG)"));
    // A LONG value is quoted like a VARCHAR2: inner quotes are doubled, and the NULL in the second
    // row becomes an empty pair of quotes.
    sql(QStringLiteral("INSERT INTO LDR_MEMO VALUES (1, 'long \"text\"')"));
    sql(QStringLiteral("INSERT INTO LDR_MEMO VALUES (2, NULL)"));
    ASSERT_TRUE(WriteLoaderDataFile(path("memo.dat"), owner(), QStringLiteral("LDR_MEMO"), false));
    EXPECT_EQ(zelvar::core::loadTextLines(path("memo.dat")),
              QStringList({QStringLiteral("1,\"long \"\"text\"\"\","), QStringLiteral("2,\"\",")}));
}

TEST(HasInlineLoaderData, LooksAtTheFirstHundredLines)
{
    TempFolder folder;
    struct Case {
        const char* marker;
        // Position of the marker, counted from 1.
        int line;
        bool found;
    };
    for (const Case& c : {Case{"BEGINDATA", 100, true}, Case{"BEGINDATA", 101, false},
                          Case{"-- The addition of the data.", 100, true}, Case{"begindata", 1, false}}) {
        QStringList lines;
        for (int i = 1; i < c.line; ++i)
            lines << QStringLiteral("  \"C%1\",").arg(i);
        lines << QLatin1String(c.marker) << QStringLiteral("1,\"A\",");
        const QString file = folder.file(QStringLiteral("t.ctl"));
        zelvar::core::saveSjisLines(file, lines);
        EXPECT_EQ(HasInlineLoaderData(file), c.found) << c.marker << " on line " << c.line;
    }
    // A missing file gives false, not an exception.
    EXPECT_FALSE(HasInlineLoaderData(folder.file(QStringLiteral("missing.ctl"))));
    // A file of one endless line, a pipe and a device are not read on and on.
    const QString oneLine = folder.file(QStringLiteral("one.ctl")),
                  pipe = folder.file(QStringLiteral("pipe.ctl")),
                  zero = folder.file(QStringLiteral("zero.ctl"));
    {
        QFile f(oneLine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Makes a single line of 64 MiB. BEGINDATA follows without a line break, so it is not a
        // line of its own and must not be found.
        for (int i = 0; i < 64; ++i)
            f.write(QByteArray(1024 * 1024, 'x'));
        f.write("BEGINDATA\r\n");
    }
    // Opening a pipe for reading normally blocks until a writer appears. None ever does here, so a
    // reader that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The device yields zero bytes without end and without a line break. It is reached through a
    // symbolic link, so the kind of the link's target is what matters.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& file : {oneLine, pipe, zero})
        EXPECT_FALSE(HasInlineLoaderData(file)) << file.toStdString();
}

} // namespace

// INFILE encloses the name in single quotes, so a quote inside would end it early. For table LDR'Q
// the line has to read LDR''Q.DAT after the owner, while a plain name stays unchanged.
TEST_F(LoaderFilesTest, AQuoteInTheDataFileNameIsDoubled)
{
    execQuietly(dm->DB, QStringLiteral("DROP TABLE \"LDR'Q\""));
    sql(QStringLiteral("CREATE TABLE \"LDR'Q\" (ID NUMBER)"));
    const struct {
        const char* table;
        QString infile;
    } cases[] = {
        {"LDR_EMP", QStringLiteral("INFILE '%1.LDR_EMP.DAT'").arg(owner())},
        {"LDR'Q", QStringLiteral("INFILE '%1.LDR''Q.DAT'").arg(owner())},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteLoaderControlFile(path("q.ctl"), owner(), QString::fromUtf8(c.table), false, true));
        // Index 3 is the INFILE line, after the time stamp, LOAD DATA and CHARACTERSET. value()
        // gives an empty string if the file is shorter, so the check fails without stopping the
        // run.
        EXPECT_EQ(linesOf(path("q.ctl")).value(3), c.infile) << c.table;
    }
    execQuietly(dm->DB, QStringLiteral("DROP TABLE \"LDR'Q\""));
}
