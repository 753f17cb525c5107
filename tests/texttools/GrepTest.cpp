// The file finder and the line search on real files in a temporary folder: masks,
// hidden names, the breadth-first walk with its abort and loops through links; the
// line search with its inverted case option, whole words, Shift-JIS and UTF-8 text,
// line ends, binary files and block boundaries.
#include "TestSupport.h"

#include "platform/TextCodec.h"
#include "texttools/FindFile.h"
#include "texttools/Grep.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zelvar::test;

namespace {

void put(const TempFolder& tmp, const QString& name, const QByteArray& bytes)
{
    const QString path = tmp.file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(writeFile(path, bytes));
}

QStringList relative(const TempFolder& tmp, const QStringList& files)
{
    QStringList out;
    for (const QString& f : files)
        out << f.mid(tmp.path().size() + 1);
    return out;
}

struct Hit {
    int line;
    QString text;
    bool operator==(const Hit& o) const { return line == o.line && text == o.text; }
};

void PrintTo(const Hit& h, std::ostream* os)
{
    *os << h.line << ":" << h.text.toStdString();
}

QList<Hit> grep(const QString& file, const QString& match, bool useIgnoreCase = false, bool wholeWord = false)
{
    TGrep g;
    g.Match = match;
    g.UseIgnoreCase = useIgnoreCase;
    g.WholeWord = wholeWord;
    QList<Hit> hits;
    g.OnMatch = [&](QObject*, const TLineInfo& info) { hits << Hit{info.LineNo, info.Text}; };
    g.GrepFile(file);
    return hits;
}

class SearchesFinderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.sql", "b.SQL", "c.txt", ".hidden.sql", "noext", "sub1/d.sql",
                                 "sub2/e.sql", "sub1/deep/f.sql", ".hid/g.sql"})
            put(tmp, QString::fromLatin1(name), "x\n");
        // a link back to the top: the walk must not go round it
        ASSERT_TRUE(QFile::link(tmp.path(), tmp.file("sub1/loop")));
    }
    TempFolder tmp;
};

TEST_F(SearchesFinderTest, MasksRecursionAndOrder)
{
    struct Case {
        QString filter;
        bool recurse;
        QStringList expected;
    };
    const Case cases[] = {
        {"*.sql", false, {".hidden.sql", "a.sql", "b.SQL"}},
        {"*.*", false, {".hidden.sql", "a.sql", "b.SQL", "c.txt", "noext"}},
        {"*.", false, {"noext"}},
        {"?.txt", false, {"c.txt"}},
        {"*.sql",
         true,
         {".hidden.sql", "a.sql", "b.SQL", ".hid/g.sql", "sub1/d.sql", "sub2/e.sql", "sub1/deep/f.sql"}},
    };
    for (const Case& c : cases) {
        TFindFile finder;
        finder.Directory = tmp.path();
        finder.Filter = c.filter;
        finder.Recurse = c.recurse;
        QStringList found;
        finder.OnFileFound = [&](QObject*, const QString& name) { found << name; };
        finder.Execute();
        EXPECT_EQ(relative(tmp, finder.Files()), c.expected) << c.filter.toStdString() << " " << c.recurse;
        EXPECT_EQ(found, finder.Files());
        for (const QString& f : finder.Files())
            EXPECT_TRUE(f.startsWith(tmp.path() + "/"));
    }
}

TEST_F(SearchesFinderTest, HiddenNamesFollowTheAttributeAndAbortStopsAtTheSecondFolder)
{
    TFindFile finder;
    finder.Directory = tmp.path();
    finder.Filter = "*.sql";
    finder.Attributes = attrBit(ffReadOnly) | attrBit(ffArchive);
    finder.Execute();
    EXPECT_EQ(relative(tmp, finder.Files()), QStringList({"a.sql", "b.SQL"}));

    TFindFile walker;
    walker.Directory = tmp.path();
    walker.Filter = "*.sql";
    walker.Recurse = true;
    QStringList folders;
    walker.OnNewPath = [&](QObject*, const QString& path, bool& abort) {
        folders << path;
        abort = folders.size() == 2;
    };
    walker.Execute();
    EXPECT_EQ(relative(tmp, walker.Files()), QStringList({".hidden.sql", "a.sql", "b.SQL"}));
    EXPECT_EQ(folders.size(), 2);
    EXPECT_TRUE(walker.Aborted());

    TFindFile none;
    none.Directory = tmp.file("missing");
    none.Recurse = true;
    none.Execute();
    EXPECT_TRUE(none.Files().isEmpty());
}

TEST(SearchesWildcard, MatchesLikeTheFileManagerAndNeverBlowsUp)
{
    using zelvar::texttools::wildcardMatch;
    EXPECT_TRUE(wildcardMatch("*.SQL", "emp.sql"));
    EXPECT_TRUE(wildcardMatch("e*p.*", "EMP"));
    EXPECT_FALSE(wildcardMatch("*.sql", "sql"));
    EXPECT_TRUE(wildcardMatch("[a].txt", "[A].TXT")); // brackets are plain characters
    EXPECT_FALSE(wildcardMatch("[a].txt", "a.txt"));
    // a mask of many stars against a long name that does not match ends at once
    const QString mask = QString("*a").repeated(40) + "b";
    EXPECT_FALSE(wildcardMatch(mask, QString(5000, 'a')));
}

TEST(SearchesGrep, CaseOptionWholeWordsAndFirstHits)
{
    TempFolder tmp;
    put(tmp, "t.sql",
        "select * from emp;\r\n"
        "SELECT x.EMP FROM dual\r\n"
        "DELETE EMP\r\n"
        "EMPNO EMP\r\n"
        "(EMP)\r\n");
    const QString f = tmp.file("t.sql");
    struct Case {
        QString match;
        bool useIgnoreCase;
        bool wholeWord;
        QList<int> lines;
    };
    const Case cases[] = {
        {"SELECT", false, false, {1, 2}}, // option off: the case is ignored
        {"select", true, false, {1}},     // option on: letters as typed
        {"emp", false, true, {1, 3, 5}},  // ";" and the line end are delimiters, "." is not
        {"EMP", true, true, {3, 5}},      // the first hit inside EMPNO hides the later whole word
        {"EMP", true, false, {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        QList<int> lines;
        for (const Hit& h : grep(f, c.match, c.useIgnoreCase, c.wholeWord))
            lines << h.line;
        EXPECT_EQ(lines, c.lines) << c.match.toStdString() << " " << c.useIgnoreCase << c.wholeWord;
    }
    EXPECT_EQ(grep(f, "dual").first(), (Hit{2, "SELECT x.EMP FROM dual"}));
}

TEST(SearchesGrep, ShiftJisTrailBytesAreNeverLettersAndUtf8IsReadAsSuch)
{
    using zelvar::platform::toSjis;
    TempFolder tmp;
    // ア = 83 41 ("A"), ャ = 83 62 ("b"), ソ = 83 5C ("\"), ゾ = 83 5D ("]")
    put(tmp, "sjis.sql",
        toSjis(QStringLiteral("アャソ\n")) + toSjis(QStringLiteral("-- 社員 EMP\n")) +
            toSjis(QStringLiteral("ゾEMP\n")) + toSjis(QStringLiteral("[EMP]\n")));
    put(tmp, "utf8.sql", QStringLiteral("-- 社員テーブル\nselect * from 社員;\n").toUtf8());
    const QString sjis = tmp.file("sjis.sql");
    struct Case {
        QString match;
        bool useIgnoreCase;
        bool wholeWord;
        QList<int> lines;
    };
    const Case cases[] = {
        {"A", false, false, {}}, // the trail byte of ア
        {"B", false, false, {}}, // the trail byte of ャ folded would be "B"
        {"\\", true, false, {}}, // the trail byte of ソ
        {"ャソ", true, false, {1}},  {"社員", false, false, {2}},
        {"EMP", true, true, {2, 4}}, // "]" as the trail byte of ゾ is no delimiter
    };
    for (const Case& c : cases) {
        QList<int> lines;
        for (const Hit& h : grep(sjis, c.match, c.useIgnoreCase, c.wholeWord))
            lines << h.line;
        EXPECT_EQ(lines, c.lines) << c.match.toStdString();
    }
    EXPECT_EQ(grep(sjis, "社員").first().text, QStringLiteral("-- 社員 EMP"));
    const QList<Hit> utf = grep(tmp.file("utf8.sql"), "社員");
    ASSERT_EQ(utf.size(), 2);
    EXPECT_EQ(utf[1], (Hit{2, QStringLiteral("select * from 社員;")}));
    // a text Shift-JIS cannot hold is in no Shift-JIS file
    EXPECT_TRUE(grep(sjis, QStringLiteral("😀")).isEmpty());
}

TEST(SearchesGrep, LineEndsBlocksAndBinaryFilesGiveTheLinesAFullReadGives)
{
    TempFolder tmp;
    put(tmp, "ends.txt", "a\r\nb\rc\nd\n\nKEY last");
    EXPECT_EQ(grep(tmp.file("ends.txt"), "c"), (QList<Hit>{{3, "c"}}));
    EXPECT_EQ(grep(tmp.file("ends.txt"), "key"), (QList<Hit>{{6, "KEY last"}}));

    // lines of every length so that line ends (also CR LF pairs) fall on the block edges
    QByteArray big;
    QList<Hit> expected;
    int lineNo = 0;
    for (int i = 0; big.size() < 700 * 1024; ++i) {
        ++lineNo;
        QByteArray line = QByteArray(i % 997, 'x');
        if (i % 7 == 0) {
            line += "KEY" + QByteArray::number(i);
            expected << Hit{lineNo, QString::fromLatin1(line)};
        }
        big += line + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
    }
    put(tmp, "big.txt", big);
    EXPECT_EQ(grep(tmp.file("big.txt"), "key"), expected);

    // one line over many blocks
    put(tmp, "long.txt", "a\n" + QByteArray(3 * 1024 * 1024, 'x') + "KEY\r\nb KEY");
    const QList<Hit> longHits = grep(tmp.file("long.txt"), "KEY");
    ASSERT_EQ(longHits.size(), 2);
    EXPECT_EQ(longHits[0].line, 2);
    EXPECT_EQ(longHits[0].text.size(), 3 * 1024 * 1024 + 3);
    EXPECT_EQ(longHits[1], (Hit{3, "b KEY"}));

    QByteArray binary("\x00\x01\xff\xfe KEY \x00\x02\n\x80\x81", 14);
    binary += QByteArray(300 * 1024, '\0');
    put(tmp, "bin.dat", binary);
    const QList<Hit> hits = grep(tmp.file("bin.dat"), "KEY");
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits.first().line, 1);
}

TEST(SearchesGrep, MissingInputsAndUnreadableFilesThrow)
{
    TempFolder tmp;
    put(tmp, "a.txt", "x\n");
    EXPECT_THROW(grep(tmp.file("a.txt"), QString()), EGrepError);
    EXPECT_THROW(grep(QString(), "x"), EGrepError);
    EXPECT_THROW(grep(tmp.file("missing.txt"), "x"), EGrepError);
    // a pipe or a device named directly is refused, not read
    ASSERT_EQ(mkfifo(tmp.file("pipe.txt").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", tmp.file("zero.txt")));
    EXPECT_THROW(grep(tmp.file("pipe.txt"), "x"), EGrepError);
    EXPECT_THROW(grep(tmp.file("zero.txt"), "x"), EGrepError);
    // without a match handler nothing is read at all
    TGrep idle;
    idle.Match = "x";
    EXPECT_NO_THROW(idle.GrepFile(tmp.file("missing.txt")));
}

TEST(SearchesGrep, ALineLongerThanAnyTextIsSearchedInItsFirst16MegabytesAndNotHeld)
{
    TempFolder tmp;
    // 40 MB without a line end, a match at its start and one past its first 16 MB,
    // then ordinary lines (the long line ends in CR LF split over two reads)
    QByteArray bytes = "find me " + QByteArray(40 * 1024 * 1024, 'x') + " find me too";
    bytes += QByteArray(256 * 1024 - bytes.size() % (256 * 1024) - 1, 'y');
    bytes += "\r\nsecond line find\nthird\n";
    put(tmp, "long.txt", bytes);
    const QList<Hit> hits = grep(tmp.file("long.txt"), "find");
    ASSERT_EQ(hits.size(), 2);
    EXPECT_EQ(hits[0].line, 1);
    EXPECT_EQ(hits[0].text.size(), 16 * 1024 * 1024);
    EXPECT_TRUE(hits[0].text.startsWith("find me xxx"));
    EXPECT_EQ(hits[1], (Hit{2, "second line find"}));
    // a file that ends within the long line ends the search
    put(tmp, "endless.txt", "find" + QByteArray(20 * 1024 * 1024, 'z'));
    EXPECT_EQ(grep(tmp.file("endless.txt"), "find").size(), 1);
}

TEST(SearchesGrep, PipesAreNotListed)
{
    TempFolder tmp;
    put(tmp, "a.sql", "x\n");
    ASSERT_EQ(mkfifo(tmp.file("pipe.sql").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(tmp.file("gone.sql"), tmp.file("broken.sql")));
    TFindFile finder;
    finder.Directory = tmp.path();
    finder.Filter = "*.sql";
    finder.Execute();
    EXPECT_EQ(relative(tmp, finder.Files()), QStringList({"a.sql", "broken.sql"}));
}

} // namespace
