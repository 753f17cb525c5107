// SQL text turned into program source by the templates of TELO.CPY and put on the
// clipboard; the selection-length report.
#include "MessageRecorder.h"
#include "TestSupport.h"

#include "core/Settings.h"
#include "core/SourceTemplates.h"
#include "core/TextFiles.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <gtest/gtest.h>

using namespace zelvar::test;
using zelvar::core::EInOutError;

namespace {

// Turns SQL text into program source through templates written to a temporary folder, and compares
// the resulting clipboard text with literal expectations. The fixture redirects the global
// BaseFolder, so a test has to lay down TELO.CPY with writeTemplates before it calls convert. From
// there text and template name go to CopyAsSourceCode, which leaves its result on the clipboard,
// where convert picks it up. Messages raised on the way collect in the recorder and are counted
// over the whole test. Section lookup, escaping and the selection count are also called directly.
class SourceTemplatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // BaseFolder is global: without the copy restored in TearDown, later tests would still
        // look in this test's folder.
        savedBase_ = BaseFolder;
        // The closing slash matters because file names are appended to BaseFolder without a
        // separator.
        BaseFolder = folder.path() + QStringLiteral("/");
        // A known text on the clipboard lets a test prove that nothing was copied.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }
    void TearDown() override { BaseFolder = savedBase_; }

    // Writes TELO.CPY (Shift-JIS, CR LF).
    void writeTemplates(const QStringList& lines)
    {
        zelvar::core::saveSjisLines(BaseFolder + QStringLiteral("TELO.CPY"), lines);
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }
    // The clipboard after converting text with the template.
    QString convert(const QString& text, const QString& name)
    {
        CopyAsSourceCode(text, name);
        return clipboard();
    }

    TempFolder folder;
    MessageRecorder messages;

private:
    QString savedBase_;
};

// The conversions below show the keys at work: #0 formats a lone line, #1 the first, #* the lines
// between and #e the last, while #d gives the character to double. Keys match in either case, and
// <#> marks the place of the SQL line.
const QStringList javaTemplates = {
    QStringLiteral("; lines before the first header are never read"),
    QStringLiteral("#0 ignored"),
    QStringLiteral("[Java]"),
    QStringLiteral("#0 s = \"<#>\";"),
    QStringLiteral("#1 s = \"<#>\" +"),
    QStringLiteral("#* \"<#>\" +"),
    QStringLiteral("#e \"<#>\";"),
    QStringLiteral("#d \""),
    QStringLiteral("#X unknown keys are ignored"),
    QStringLiteral("[Builder]"),
    QStringLiteral("#1 StringBuilder sb = new StringBuilder();"),
    QStringLiteral("#* sb.append(\"<#> \");"),
    QStringLiteral("#* sb.append(\"<#>\\n\");"), // the last occurrence of a key counts
    QStringLiteral("#E String sql = sb.toString();"),
    QStringLiteral("[Escaped]"),
    QStringLiteral("#0 \"<#>\""),
    QStringLiteral("#D \\"),
    QStringLiteral("[VisualX]"),
    QStringLiteral("#0 [<#>]"),
};

TEST_F(SourceTemplatesTest, OneLineUsesOnlyTheSingleLineTemplate)
{
    writeTemplates(javaTemplates);
    EXPECT_EQ(convert(QStringLiteral("SELECT \"A\" FROM T"), QStringLiteral("Java")),
              QStringLiteral("s = \"SELECT \"\"A\"\" FROM T\";\r\n"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("クリップボードにコピーしました。"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("情報"));
    // A final line break adds no line.
    EXPECT_EQ(convert(QStringLiteral("X\r\n"), QStringLiteral("java")), QStringLiteral("s = \"X\";\r\n"));
}

TEST_F(SourceTemplatesTest, FirstAndLastLinesWithPlaceholdersAreFormattedByTheirTemplates)
{
    writeTemplates(javaTemplates);
    // CR LF, LF and CR each end a line, so the text has four: the first takes #1, the two in the
    // middle #*, the last #e.
    EXPECT_EQ(
        convert(QStringLiteral("SELECT *\r\nFROM T\nWHERE A = 'x'\rORDER BY 1"), QStringLiteral("Java")),
        QStringLiteral("s = \"SELECT *\" +\r\n"
                       "\"FROM T\" +\r\n"
                       "\"WHERE A = 'x'\" +\r\n"
                       "\"ORDER BY 1\";\r\n"));
}

TEST_F(SourceTemplatesTest, PlaceholderlessFirstAndLastPartsWrapTheLines)
{
    writeTemplates(javaTemplates);
    // Neither #1 nor #E holds <#> here, so both are written as lines of their own and each SQL
    // line goes through #*. Two lines in give four lines out.
    EXPECT_EQ(convert(QStringLiteral("SELECT *\r\nFROM T"), QStringLiteral("Builder")),
              QStringLiteral("StringBuilder sb = new StringBuilder();\r\n"
                             "sb.append(\"SELECT *\\n\");\r\n"
                             "sb.append(\"FROM T\\n\");\r\n"
                             "String sql = sb.toString();\r\n"));
}

TEST_F(SourceTemplatesTest, EscapeCharacterIsDoubledButNeverInsideADoubleByteCharacter)
{
    writeTemplates(javaTemplates);
    // ソ and 表 end with the byte of "\" in Shift-JIS; only the real "\" is doubled.
    EXPECT_EQ(convert(QStringLiteral("ソース表 C:\\temp"), QStringLiteral("Escaped")),
              QStringLiteral("\"ソース表 C:\\\\temp\"\r\n"));
    // An escape text of two characters doubles nothing; the line comes back as it was.
    EXPECT_EQ(EscapeTemplateLine(QStringLiteral("a\"b"), QStringLiteral("\"\"")), QStringLiteral("a\"b"));
}

TEST_F(SourceTemplatesTest, HeaderMatchesByItsBeginningWithoutRegardToCase)
{
    writeTemplates(javaTemplates);
    QStringList lines;
    EXPECT_TRUE(
        ReadTemplateSection(BaseFolder + QStringLiteral("TELO.CPY"), QStringLiteral("visual"), lines));
    // "visual" finds [VisualX], and the header itself is not among the lines returned.
    EXPECT_EQ(lines, QStringList{QStringLiteral("#0 [<#>]")});
    // "Jav2" shares only three letters with [Java]. The failed search must also empty the list,
    // which still holds the line found before.
    EXPECT_FALSE(ReadTemplateSection(BaseFolder + QStringLiteral("TELO.CPY"), QStringLiteral("Jav2"), lines));
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(SourceTemplatesTest, UnknownTemplateLeavesLinesUnchangedBetweenEmptyLines)
{
    writeTemplates(javaTemplates);
    EXPECT_EQ(convert(QStringLiteral("A \"x\""), QStringLiteral("Cobol")), QStringLiteral("A \"x\"\r\n"));
    // With no template the first and last parts are empty and have no placeholder, so they become
    // the blank lines around A and B. A single line has no such parts.
    EXPECT_EQ(convert(QStringLiteral("A\r\nB"), QStringLiteral("Cobol")),
              QStringLiteral("\r\nA\r\nB\r\n\r\n"));
    // Empty text gives an empty clipboard but still reports, which makes three messages for three
    // conversions.
    EXPECT_EQ(convert(QString(), QStringLiteral("Java")), QString());
    EXPECT_EQ(messages.shown.size(), 3);
}

TEST_F(SourceTemplatesTest, MissingFileReachesTheCallerAndCopiesNothing)
{
    // No templates were written, so the read raises before the clipboard or the message is
    // reached.
    EXPECT_THROW(CopyAsSourceCode(QStringLiteral("SELECT 1"), QStringLiteral("Java")), EInOutError);
    EXPECT_EQ(clipboard(), QStringLiteral("before"));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(SourceTemplatesTest, ShippedTemplatesConvertEveryLine)
{
    const QString shipped = QStringLiteral(ZELVAR_BIN_DIR "/TELO.CPY");
    ASSERT_TRUE(QFile::exists(shipped));
    // LoadCopyTemplate is given a name and no path, so the shipped file is copied to BaseFolder
    // first.
    QFile::copy(shipped, BaseFolder + QStringLiteral("TELO.CPY"));
    QStringList names;
    for (const QString& line : zelvar::core::loadTextLines(shipped))
        if (line.startsWith(u'[')) names << line.mid(1, line.indexOf(u']') - 1);
    // Guards the loop below, which would pass without checking anything if no header were found.
    ASSERT_GE(names.size(), 4);
    for (const QString& name : names) {
        TCopyTemplate t;
        LoadCopyTemplate(name, t);
        EXPECT_EQ(FindPlaceholder(t.SingleLine) > 0, true) << name.toStdString();
        EXPECT_EQ(t.EscapeChar.size(), 1) << name.toStdString();
        // Three lines bring the first, middle and last templates into play; the one for a lone
        // line is checked above.
        const QString out = convert(QStringLiteral("SELECT NAME\r\nFROM EMP\r\nWHERE ID = 1"), name);
        for (const char* part : {"SELECT NAME", "FROM EMP", "WHERE ID = 1"})
            EXPECT_TRUE(out.contains(QLatin1String(part))) << name.toStdString() << ": " << out.toStdString();
    }
}

TEST_F(SourceTemplatesTest, SelectionLengthCountsCharactersWithoutLineBreaks)
{
    ShowSelectionLength(QStringLiteral("あい\r\n"));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("選択されている文字数は､ 2 文字です。"));
    // Seven characters less the four that belong to line breaks leave 3.
    EXPECT_EQ(SelectionLength(QStringLiteral("a\rb\nc\r\n")), 3);
    // The first character takes two UTF-16 units, so the string's size is 4 while 3 characters are
    // expected.
    EXPECT_EQ(SelectionLength(QStringLiteral("𠮷野家")), 3);
}

} // namespace
