/*
 * Checks how names typed by the user are turned into usable export paths and folder names. The
 * functions change the string passed to them and return whether it was accepted, so the tests look
 * at both. Questions and errors arrive in the fixture's messages list, and its answer member
 * decides how a question is answered.
 */
#include "SettingsFixture.h"

#include "core/SettingsOutput.h"

#include <QDir>

namespace {

class SettingsOutputTest : public zelvar::test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        OptOutFolder = BaseFolder + QStringLiteral("DATA");
        // The output folder must exist beforehand; otherwise completing a bare name would ask
        // whether to create it.
        QDir().mkpath(OptOutFolder);
    }
};

} // namespace

TEST_F(SettingsOutputTest, ExportFileNamesAreCompleted)
{
    // "list" gets the expected extension as passed in. The case of a typed extension is ignored in
    // the comparison but kept in the result, and "base.second.csv" loses its middle part. Another
    // extension is refused.
    struct {
        const char* typed;
        const char* expected;
        const char* resultName; // relative to the output folder, or empty when refused
    } cases[] = {
        {"list", ".CSV", "list.CSV"},
        {"base.second.csv", ".CSV", "base.csv"},
        {"売上.csv", ".CSV", "売上.csv"},
        {"list.txt", ".CSV", ""},
    };
    for (const auto& c : cases) {
        messages.clear();
        QString path = QString::fromUtf8(c.typed);
        const bool ok = PrepareExportFileName(path, QString::fromLatin1(c.expected));
        EXPECT_EQ(ok, *c.resultName != 0) << c.typed;
        if (ok) {
            // A name typed without a folder is placed in OptOutFolder.
            EXPECT_EQ(path, OptOutFolder + QLatin1Char('/') + QString::fromUtf8(c.resultName)) << c.typed;
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0], QStringLiteral("エラー: 拡張子 (.txt) が不正です！"));
        }
    }
}

TEST_F(SettingsOutputTest, MissingFolderIsCreatedOnlyWhenConfirmed)
{
    const QString folderPath = BaseFolder + QStringLiteral("new/sub");
    QString path = folderPath + QStringLiteral("/out.html");
    // Answering No must refuse the name and leave the disk untouched.
    answer = zelvar::platform::IDNO;
    EXPECT_FALSE(PrepareExportFileName(path, QStringLiteral(".HTML")));
    EXPECT_FALSE(QDir(folderPath).exists());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("確認: ")));
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral(" のフォルダが存在しません。新規に作成しますか？")));

    answer = zelvar::platform::IDYES;
    // Passes the same variable again, so the refused call must have left a path that still works.
    EXPECT_TRUE(PrepareExportFileName(path, QStringLiteral(".HTML")));
    EXPECT_TRUE(QDir(folderPath).exists());
    EXPECT_EQ(path, folderPath + QStringLiteral("/out.html"));
}

TEST_F(SettingsOutputTest, FolderNamesAreChecked)
{
    QString folder = QStringLiteral(" \u3000/data/out\u3000");
    EXPECT_TRUE(ValidateFolderName(folder));
    // Blanks at both ends are removed, the wide blank U+3000 included, and a closing slash is
    // added.
    EXPECT_EQ(folder, QStringLiteral("/data/out/"));

    for (const char* bad : {"", "  ", "relative/dir"}) {
        messages.clear();
        QString f = QString::fromUtf8(bad);
        EXPECT_FALSE(ValidateFolderName(f)) << bad;
        // A refused name is handed back exactly as typed.
        EXPECT_EQ(f, QString::fromUtf8(bad));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("警告: ")) ||
                    messages[0].contains(QStringLiteral("フォルダ名")));
    }
}
