// The SQL guide and the reference index read from TELO.GUD and TELO.REF into the
// program-wide lists.
#include "MessageRecorder.h"
#include "TestSupport.h"

#include "core/GuideFiles.h"
#include "core/Settings.h"
#include "core/TextFiles.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelvar::test;
using zelvar::core::EInOutError;

namespace {

// Redirects the program-wide base folder to a temporary one, writes small guide and reference
// files there, and checks what the loaders put into the global lists. A test that needs a file
// calls writeGuide or writeReference before the loader, because the loaders look under BaseFolder
// at the time of the call. The lists and the folder are shared by the whole program, so TearDown
// empties the lists and puts the folder back. Messages shown to the user are caught by the
// recorder and can be counted.
class GuideFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedBase_ = BaseFolder;
        // File names are appended directly, as in BaseFolder + "TELO.GUD", so the folder must end
        // with a slash.
        BaseFolder = folder.path() + QStringLiteral("/");
    }
    void TearDown() override
    {
        BaseFolder = savedBase_;
        // These lists outlive the fixture object. Entries loaded by one test would otherwise still
        // be there when the next one starts.
        SqlGuideSections.clear();
        ClearSqlGuideIndex();
        ClearSqlReferenceIndex();
        ClearSqlReferenceTopics();
    }
    void write(const char* name, const QStringList& lines)
    {
        zelvar::core::saveSjisLines(BaseFolder + QLatin1String(name), lines);
    }
    void writeGuide()
    {
        // The lines cover the edge cases: an index value without a bar, a blank line inside a
        // section, the SELECT keyword in two spellings, and a header of only two items.
        write("TELO.GUD", {
                              QStringLiteral("[Index]"),
                              QStringLiteral("1=SEL|検索"),
                              QStringLiteral("2=DML|更新"),
                              QStringLiteral("3=ONLY"),
                              QStringLiteral("[SEL|SELECT|基本の検索]"),
                              QStringLiteral("SELECT * FROM 表;"),
                              QStringLiteral(""),
                              QStringLiteral("[DML|INSERT|行の追加]"),
                              QStringLiteral("INSERT INTO 表 VALUES (1);"),
                              QStringLiteral("[sel|select|別の例]"),
                              QStringLiteral("SELECT 1 FROM DUAL;"),
                              QStringLiteral("[SEL|TWO]"),
                              QStringLiteral("two-item header text"),
                          });
    }
    void writeReference()
    {
        // The Insert header has a full-width blank before it and two plain blanks after it, while
        // the DELETE line goes on after its closing bracket. The first must count as a header and
        // the second must not.
        write("TELO.REF", {
                              QStringLiteral("[Index]"),
                              QStringLiteral("a=SQL文|SQL文の一覧"),
                              QStringLiteral("b=関数"),
                              QStringLiteral("[SQL|SELECT|sql/select.htm]"),
                              QStringLiteral("inner lines are not read"),
                              QStringLiteral("　[SQL|Insert|sql/insert.htm]  "),
                              QStringLiteral("[FUNC|NVL|func/nvl.htm]"),
                              QStringLiteral("[SQL|DELETE|sql/delete.htm] trailing text"),
                          });
    }

    TempFolder folder;
    MessageRecorder messages;

private:
    QString savedBase_;
};

TEST_F(GuideFilesTest, GuideIndexAndSectionsInFileOrder)
{
    writeGuide();
    SqlGuideSections << QStringLiteral("stale");
    LoadSqlGuideIndex();
    // The stale entry is gone and [Index] is not listed as a section. Headers keep their own
    // spelling, so SEL|SELECT and sel|select stay two entries.
    EXPECT_EQ(SqlGuideSections,
              QStringList({QStringLiteral("SEL|SELECT|基本の検索"), QStringLiteral("DML|INSERT|行の追加"),
                           QStringLiteral("sel|select|別の例"), QStringLiteral("SEL|TWO")}));
    ASSERT_EQ(SqlGuideIndex.size(), 3);
    EXPECT_EQ(SqlGuideIndex[0].CategoryKey, QStringLiteral("SEL"));
    EXPECT_EQ(SqlGuideIndex[0].Caption, QStringLiteral("検索"));
    EXPECT_EQ(SqlGuideIndex[1].Caption, QStringLiteral("更新"));
    // A value without "|" is the whole first text.
    EXPECT_EQ(SqlGuideIndex[2].CategoryKey, QStringLiteral("ONLY"));
    EXPECT_EQ(SqlGuideIndex[2].Caption, QString());
    // A reload replaces the lists.
    LoadSqlGuideIndex();
    EXPECT_EQ(SqlGuideIndex.size(), 3);
    // Four again and not eight, so loading twice does not append to the first result.
    EXPECT_EQ(SqlGuideSections.size(), 4);
}

TEST_F(GuideFilesTest, MissingFilesLeaveTheListsEmpty)
{
    // Old entries are put in first, so that empty lists afterwards prove the loaders clear them
    // even when there is no file to read.
    SqlGuideIndex << TCategoryInfo{QStringLiteral("old"), QString()};
    SqlReferenceIndex << TSQLRef{QStringLiteral("old"), QString()};
    LoadSqlGuideIndex();
    LoadSqlReferenceIndex();
    EXPECT_TRUE(SqlGuideSections.isEmpty());
    EXPECT_TRUE(SqlGuideIndex.isEmpty());
    EXPECT_TRUE(SqlReferenceIndex.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    // Looking for the guide must not create it as a side effect.
    EXPECT_FALSE(QFile::exists(BaseFolder + QStringLiteral("TELO.GUD")));
}

TEST_F(GuideFilesTest, GuideTopicsMatchTheUpperCaseKeywordAndJoinSections)
{
    writeGuide();
    QStringList lines;
    // The header is upper-cased before the comparison: both SELECT sections match.
    EXPECT_TRUE(ReadSqlGuideTopic(QStringLiteral("SELECT"), lines));
    // The two bodies are joined without their headers, and the INSERT section between them is left
    // out. The blank line that ended the first body is kept.
    EXPECT_EQ(lines, QStringList({QStringLiteral("SELECT * FROM 表;"), QString(),
                                  QStringLiteral("SELECT 1 FROM DUAL;")}));
    // Only the header side is upper-cased, so a lower-case argument finds nothing. The failed call
    // also empties the lines left by the call before.
    EXPECT_FALSE(ReadSqlGuideTopic(QStringLiteral("select"), lines));
    EXPECT_TRUE(lines.isEmpty());
    // With only two items the keyword still carries the "]".
    EXPECT_FALSE(ReadSqlGuideTopic(QStringLiteral("TWO"), lines));
    EXPECT_TRUE(ReadSqlGuideTopic(QStringLiteral("TWO]"), lines));
    // A header without "|" has the empty keyword, which only the empty keyword matches.
    EXPECT_TRUE(ReadSqlGuideTopic(QString(), lines));
    // The header without a bar is [Index], so its three lines come back as the topic.
    EXPECT_EQ(lines.first(), QStringLiteral("1=SEL|検索"));
    EXPECT_EQ(lines.size(), 3);
}

TEST_F(GuideFilesTest, GuideTopicOfAMissingFileRaises)
{
    QStringList lines;
    // Loading the index accepts a missing file quietly, but reading a topic raises, so callers
    // have to be ready for the exception.
    EXPECT_THROW(ReadSqlGuideTopic(QStringLiteral("SELECT"), lines), EInOutError);
}

TEST_F(GuideFilesTest, ReferenceIndexTopicsAndExactLookup)
{
    writeReference();
    LoadSqlReferenceIndex();
    ASSERT_EQ(SqlReferenceIndex.size(), 2);
    EXPECT_EQ(SqlReferenceIndex[0].Name, QStringLiteral("SQL文"));
    EXPECT_EQ(SqlReferenceIndex[0].Text, QStringLiteral("SQL文の一覧"));
    EXPECT_EQ(SqlReferenceIndex[1].Name, QStringLiteral("関数"));
    EXPECT_EQ(SqlReferenceIndex[1].Text, QString());

    LoadSqlReferenceTopics(QStringLiteral("SQL"));
    // Blanks around a header are trimmed; a line with text after "]" is no header.
    ASSERT_EQ(SqlReferenceTopics.size(), 2);
    EXPECT_EQ(SqlReferenceTopics[0].Keyword, QStringLiteral("SELECT"));
    EXPECT_EQ(SqlReferenceTopics[0].Page, QStringLiteral("sql/select.htm"));
    EXPECT_EQ(SqlReferenceTopics[1].Keyword, QStringLiteral("Insert"));
    EXPECT_EQ(FindSqlReferenceTopic(QStringLiteral("Insert")), QStringLiteral("sql/insert.htm"));
    // The lookup needs the exact spelling from the file, here "Insert".
    EXPECT_EQ(FindSqlReferenceTopic(QStringLiteral("INSERT")), QString());
    // NVL is in the file, but under FUNC. Only topics of the category loaded last can be found.
    EXPECT_EQ(FindSqlReferenceTopic(QStringLiteral("NVL")), QString());

    // The category is compared with case.
    LoadSqlReferenceTopics(QStringLiteral("sql"));
    EXPECT_TRUE(SqlReferenceTopics.isEmpty());
}

TEST_F(GuideFilesTest, UnreadableReferenceIsReportedAndGivesNoHeaders)
{
    QStringList headers{QStringLiteral("old")};
    // Here a missing file does produce a message, and the old header is removed all the same.
    ReadSectionHeaders(BaseFolder + QStringLiteral("TELO.REF"), headers);
    EXPECT_TRUE(headers.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.startsWith(QStringLiteral("ERROR:")))
        << messages.shown[0].text.toStdString();

    // A folder that bears the file's name exists but cannot be read as a text file. This reaches
    // the failure by another way than a missing file, and the message count goes from one to two.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("TELO.REF")));
    LoadSqlReferenceTopics(QStringLiteral("SQL"));
    EXPECT_TRUE(SqlReferenceTopics.isEmpty());
    EXPECT_EQ(messages.shown.size(), 2);
}

} // namespace
