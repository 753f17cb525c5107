#include "platform/TextFiles.h"

#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace zelvar::platform;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the call while the process may write no more than `limit` bytes to any file.
template <typename F> void withFileSizeLimit(rlim_t limit, F call)
{
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    call();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace

TEST(TextFiles, AFileThatCannotBeWrittenWholeIsAnErrorAndTheOldFileStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    saveFileBytes(path, QByteArray("old contents\r\n"));
    ASSERT_EQ(readAll(path), QByteArray("old contents\r\n"));

    // Short contents stay in a write buffer until the file is closed; long ones are
    // written while the call runs: both must fail whole.
    for (const QByteArray& contents : {QByteArray(100, 'x'), QByteArray(64 * 1024, 'x')}) {
        bool failed = false;
        withFileSizeLimit(8, [&] {
            try {
                saveFileBytes(path, contents);
            } catch (const EInOutError&) {
                failed = true;
            }
        });
        EXPECT_TRUE(failed) << contents.size();
        EXPECT_EQ(readAll(path), QByteArray("old contents\r\n")) << contents.size();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.txt")});
    }

    const QByteArray big(64 * 1024, 'x');
    saveFileBytes(path, big);
    EXPECT_EQ(readAll(path), big);
}

TEST(TextFiles, OnlyARegularFileIsReadAndAtMostItsLimit)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("x.CON"), pipe = dir.filePath("pipe.txt"),
                  zero = dir.filePath("zero.txt"), missing = dir.filePath("none.txt"),
                  small = dir.filePath("small.txt");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0); // no writer: opening must not wait
    ASSERT_TRUE(QFile::link("/dev/zero", zero));                       // endless: must not be read
    {
        QFile f(small);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line 1\r\nline 2\r\n");
    }
    const struct {
        QString path;
        QString reason; // empty: read
    } cases[] = {{folder, QStringLiteral("フォルダです")},
                 {pipe, QStringLiteral("通常のファイルではありません")},
                 {zero, QStringLiteral("通常のファイルではありません")},
                 {missing, QStringLiteral("見つかりません")},
                 {small, QString()}};
    for (const auto& c : cases) {
        const std::string name = c.path.toStdString();
        QFile f(c.path);
        QString why;
        EXPECT_EQ(openRegularFile(f, &why), c.reason.isEmpty()) << name;
        EXPECT_EQ(why, c.reason) << name;
        if (c.reason.isEmpty()) {
            EXPECT_EQ(readUserFile(c.path, 16), QByteArray("line 1\r\nline 2\r\n"));
            EXPECT_EQ(loadTextLines(c.path), QStringList({"line 1", "line 2"}));
            continue;
        }
        for (auto read : {+[](const QString& p) { readUserFile(p, 1 << 20); },
                          +[](const QString& p) { loadTextLines(p); }}) {
            try {
                read(c.path);
                ADD_FAILURE() << name << " was read";
            } catch (const EInOutError& e) {
                EXPECT_EQ(QString::fromStdString(e.what()),
                          QStringLiteral("ファイル %1 を開けません: %2").arg(c.path, c.reason));
                EXPECT_EQ(e.reason, c.reason);
            }
        }
    }
    // One byte over the limit is refused, naming the limit.
    try {
        readUserFile(small, 15);
        ADD_FAILURE() << "a file over its limit was read";
    } catch (const EInOutError& e) {
        EXPECT_EQ(QString::fromStdString(e.what()),
                  QStringLiteral("ファイル %1 は大きすぎます: 15 バイトを超えています").arg(small));
    }
}

TEST(TextFiles, AHeadOrAWindowOfLinesIsReadWithoutTheRest)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    auto write = [&](const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write("a\r\nb\nc\rd\r\ne");
    const struct {
        qint64 first, lines, bytes;
        QByteArray expected;
        bool more;
    } cases[] = {{1, 2, 100, "b\nc\r", true},
                 {3, 10, 100, "d\r\ne", false},
                 {0, 10, 4, "a\r\n", true},
                 {0, 10, 100, "a\r\nb\nc\rd\r\ne", false},
                 {9, 10, 100, "", false}};
    for (const auto& c : cases) {
        bool more = !c.more;
        EXPECT_EQ(readFileLines(path, c.first, c.lines, c.bytes, &more), c.expected)
            << c.first << " " << c.bytes;
        EXPECT_EQ(more, c.more) << c.first << " " << c.bytes;
    }
    bool complete = false;
    EXPECT_EQ(readFileHead(path, 6, &complete), QByteArray("a\r\nb\n"));
    EXPECT_FALSE(complete);
    EXPECT_EQ(readFileHead(path, 100, &complete), QByteArray("a\r\nb\nc\rd\r\ne"));
    EXPECT_TRUE(complete);
    // A line without an end longer than the limit gives its first bytes.
    write(QByteArray(1000, 'x'));
    EXPECT_EQ(readFileHead(path, 10, &complete), QByteArray(10, 'x'));
    // A CR LF split between two reads of the file ends one line.
    const qsizetype block = 256 * 1024;
    write(QByteArray(block - 1, 'x') + "\r\ny\nz\n");
    EXPECT_EQ(readFileLines(path, 1, 1, 100, nullptr), QByteArray("y\n"));
}

// One detection for every text file: a byte-order mark, else valid UTF-8, else Shift-JIS.
TEST(TextFiles, TextIsReadAsUtf8WhenValidElseAsShiftJis)
{
    const QString japanese = QStringLiteral("SELECT '日本語' FROM DUAL; -- ｶﾅ");
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"UTF-8 without a mark", japanese.toUtf8()},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + japanese.toUtf8()},
        {"Shift-JIS", toSjis(japanese)},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(decodeText(c.bytes), japanese) << c.what;
        const QString path = dir.filePath(QStringLiteral("in.sql"));
        saveFileBytes(path, c.bytes + "\r\nEND");
        EXPECT_EQ(loadTextLines(path), (QStringList{japanese, QStringLiteral("END")})) << c.what;
    }
    // The head of a file cut inside a character: the character is left out, either way.
    const QByteArray utf8 = QByteArray(9, 'a') + QStringLiteral("表").toUtf8();
    EXPECT_EQ(decodeTextHead(utf8, 10), QString(9, u'a'));
    EXPECT_EQ(decodeTextHead(utf8, 12), QString(9, u'a') + QStringLiteral("表"));
    const QByteArray sjis = QByteArray(9, 'a') + toSjis(QStringLiteral("表表"));
    EXPECT_EQ(decodeTextHead(sjis, 12), QString(9, u'a') + QStringLiteral("表"));
}

TEST(TextFiles, LinesEndAtCrLfLfOrCrInEveryEncoding)
{
    // A file is read as lines the same way whether it is cut before or after decoding.
    const QString japanese = QStringLiteral("日本語 ｶﾅ");
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"every line end", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a last end", "x\r\n", {"x"}},
        {"empty lines", "\r\n\n\r\r\nz", {"", "", "", "", "z"}},
        {"a CR at the very end", "y\r", {"y"}},
        {"nothing", "", {}},
        {"UTF-8", (japanese + "\r\n" + japanese).toUtf8(), {japanese, japanese}},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF") + (japanese + "\n").toUtf8(), {japanese}},
        {"Shift-JIS", toSjis(japanese + "\r" + japanese + "\r\n"), {japanese, japanese}},
        // Bytes that are no Shift-JIS character, alone or as a lead byte before a line end, stay
        // bytes of their line; empty lines stay lines.
        {"Shift-JIS with empty lines and stray bytes",
         toSjis(japanese) + "\r\n\r\n\x81\r\na\x81\n\xFFz\r\n\n",
         {japanese, "", fromSjis(QByteArray("\x81")), "a" + fromSjis(QByteArray("\x81")), fromSjis(QByteArray("\xFFz")),
          ""}},
        // Line ends are looked for many bytes a step: ends before, at and after a step's end,
        // a CR LF across two steps, lines longer than a step.
        {"long ASCII lines",
         QByteArray(15, 'a') + "\n" + QByteArray(15, 'b') + "\r\n" + QByteArray(17, 'c') + "\r" +
             QByteArray(40, 'd') + "\r\n\n" + QByteArray(31, 'e'),
         {QString(15, u'a'), QString(15, u'b'), QString(17, u'c'), QString(40, u'd'), "", QString(31, u'e')}},
        {"long Shift-JIS lines",
         toSjis(QString(7, u'f') + japanese + "\r\n" + QString(20, u'g') + "\r" + japanese +
                QString(9, u'h')),
         {QString(7, u'f') + japanese, QString(20, u'g'), japanese + QString(9, u'h')}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    for (const Case& c : cases) {
        saveFileBytes(path, c.bytes);
        const QStringList lines = loadTextLines(path);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(lines, splitTextLines(decodeText(c.bytes))) << c.what;
        for (const QString& line : lines)
            EXPECT_FALSE(line.isNull()) << c.what;
        // The same lines one at a time into one string, every other one kept meanwhile (the
        // string's room is then not its own to write into).
        TextLineReader reader(path);
        QStringList read;
        QString line = QStringLiteral("a line of the case before, longer than any of these");
        EXPECT_EQ(reader.atEnd(), c.lines.isEmpty()) << c.what;
        while (reader.next(line)) {
            EXPECT_FALSE(line.isNull()) << c.what;
            EXPECT_EQ(reader.atEnd(), read.size() + 1 == c.lines.size()) << c.what;
            read << (read.size() % 2 ? QString(line.constData(), line.size()) : line);
        }
        EXPECT_EQ(read, c.lines) << c.what;
        EXPECT_TRUE(reader.atEnd()) << c.what;
    }
    EXPECT_THROW({ TextLineReader missing(dir.filePath(QStringLiteral("missing.txt"))); }, EInOutError);
}
