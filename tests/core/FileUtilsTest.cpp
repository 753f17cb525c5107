/*
 * Checks the file, path, text and value helpers, mostly on real files in a temporary folder that
 * each test makes for itself. Helpers that talk to the user are run under a MessageRecorder, which
 * supplies the answer and keeps the messages for checking. Several steps build on files left by
 * earlier steps of the same test, so their order matters.
 */
#include "core/FileUtils.h"
#include "platform/MessageBox.h"
#include "platform/TextCodec.h"

#include "MessageRecorder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelvar::platform;
using zelvar::test::MessageRecorder;

TEST(FileUtils, BackupNamesUpTo99)
{
    zelvar::test::TempFolder tmp;
    const QString file = tmp.file("a.sql");
    ASSERT_TRUE(zelvar::test::writeFile(file, "x"));
    ASSERT_TRUE(zelvar::test::writeFile(file + ".~1~", "1"));
    ASSERT_TRUE(zelvar::test::writeFile(file + ".~2~", "2"));
    EXPECT_EQ(GetBackupFileName(file), file + ".~3~");
    EXPECT_TRUE(RenameToBackup(file));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(QFile::exists(file + ".~3~"));
    EXPECT_FALSE(RenameToBackup(file)); // nothing to move

    // Number 3 exists from the rename above, so 4 to 98 leave 99 as the one free name. Once that
    // is taken too, the name comes back empty and an error is shown.
    for (int n = 4; n <= 98; ++n)
        ASSERT_TRUE(zelvar::test::writeFile(file + QStringLiteral(".~%1~").arg(n), "n"));
    EXPECT_EQ(GetBackupFileName(file), file + ".~99~");
    ASSERT_TRUE(zelvar::test::writeFile(file + ".~99~", "n"));
    ASSERT_TRUE(zelvar::test::writeFile(file, "current"));
    MessageRecorder messages;
    EXPECT_EQ(GetBackupFileName(file), "");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("バックアップ・ファイルを作成できません！"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
    EXPECT_EQ(messages.shown[0].icon(), unsigned(MB_ICONERROR));
    EXPECT_FALSE(RenameToBackup(file));
    EXPECT_TRUE(QFile::exists(file)); // the file stays where it was
}

TEST(FileUtils, Paths)
{
    EXPECT_EQ(IncludeBackslash("/x"), "/x/");
    EXPECT_EQ(IncludeBackslash("/"), "/");
    // An empty path stays empty; adding a separator would turn it into the root folder.
    EXPECT_EQ(IncludeBackslash(""), "");
    EXPECT_EQ(ReplaceFileExt("/x/load.dat", "CTL"), "/x/load.CTL");
    EXPECT_EQ(ReplaceFileExt("/x/load", "CTL"), "/x/load.CTL");
    // Only the last extension is replaced, and the dot in the folder name "/x.d" does not count as
    // one.
    EXPECT_EQ(ReplaceFileExt("/x/a.sql.bak.sql", "TXT"), "/x/a.sql.bak.TXT");
    EXPECT_EQ(ReplaceFileExt("/x.d/load", "CTL"), "/x.d/load.CTL");
    EXPECT_EQ(ExtractFileBaseName("/x/a.b.sql"), "a.b");
    EXPECT_EQ(GetTempFolder().back(), u'/');
}

TEST(FileUtils, SniffingAndDumping)
{
    zelvar::test::TempFolder tmp;
    // Form feed and 0x1F are control characters, yet the file still counts as text (kind 3).
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("t.txt"), "line\r\n\tTAB\x0c\x1f"));
    // The lengths are explicit because the data holds zero bytes, at which a plain C string would
    // end.
    ASSERT_TRUE(
        zelvar::test::writeFile(tmp.file("b.bmp"), QByteArray("BM\x10\x00\x00\x00\x00\x00\x00\x00\x01", 11)));
    ASSERT_TRUE(
        zelvar::test::writeFile(tmp.file("j.jpg"), QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)));
    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("o.bin"), QByteArray("\x01\x02", 2)));
    EXPECT_FALSE(IsBinaryFile(tmp.file("t.txt")));
    EXPECT_EQ(GetGraphicFileKind(tmp.file("t.txt")), 3);
    EXPECT_EQ(GetGraphicFileKind(tmp.file("b.bmp")), 2);
    EXPECT_EQ(GetGraphicFileKind(tmp.file("j.jpg")), 1);
    EXPECT_EQ(GetGraphicFileKind(tmp.file("o.bin")), 0);
    EXPECT_THROW(IsBinaryFile(tmp.file("missing")), EFOpenError);

    ASSERT_TRUE(zelvar::test::writeFile(tmp.file("d"), QByteArray("0123456789ABCDEF\x00\x7f xy", 20)));
    QStringList lines;
    HexDumpFile(tmp.file("d"), lines);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46    0123456789ABCDEF");
    // The four bytes take 11 columns and the 40 blanks fill up to 51, the same place where the
    // text starts after a full row (47 + 4). Bytes 00 and 7F show as dots.
    EXPECT_EQ(lines[1], QString("00 7F 20 78") + QString(40, ' ') + ".. x");
}

TEST(FileUtils, TextFilesFoldersAndLists)
{
    zelvar::test::TempFolder tmp;
    // CR LF and a bare LF both end a line, and the old list content is replaced.
    ASSERT_TRUE(
        zelvar::test::writeFile(tmp.file("s.txt"), toSjis(QStringLiteral("一行目\r\n二行目\nthird"))));
    QStringList lines{"old"};
    EXPECT_TRUE(LoadTextFileShared(tmp.file("s.txt"), lines));
    EXPECT_EQ(lines, QStringList({QStringLiteral("一行目"), QStringLiteral("二行目"), "third"}));
    {
        MessageRecorder messages;
        EXPECT_FALSE(LoadTextFileShared(tmp.file("none.txt"), lines));
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].caption, QStringLiteral("エラー"));
    }
    // A missing file counts as locked, so true does not prove that the file exists.
    EXPECT_TRUE(IsFileLocked(tmp.file("none.txt")));
    EXPECT_FALSE(IsFileLocked(tmp.file("s.txt")));

    QDir(tmp.path()).mkdir("sub");
    QStringList names;
    ListFiles(tmp.path() + "/*.*", faAnyFile, names);
    // "*.*" also matches names without a dot, and folders carry a trailing slash. The next pattern
    // shows that case is ignored.
    EXPECT_EQ(names, QStringList({"s.txt", "sub/"}));
    ListFiles(tmp.path() + "/*.TXT", 0, names);
    EXPECT_EQ(names, QStringList({"s.txt"}));

    {
        MessageRecorder no(IDNO);
        EXPECT_FALSE(ConfirmForceFolder("new", tmp.file("new/deep")));
        EXPECT_FALSE(QDir(tmp.file("new")).exists());
    }
    {
        MessageRecorder yes(IDYES);
        EXPECT_TRUE(ConfirmForceFolder("new", tmp.file("new/deep")));
        EXPECT_TRUE(QDir(tmp.file("new/deep")).exists());
        // The folder exists by now, so the call returns false and shows a notice as the second
        // message, after the question.
        EXPECT_FALSE(ConfirmForceFolder("new", tmp.file("new/deep")));
        ASSERT_EQ(yes.shown.size(), 2);
        EXPECT_EQ(yes.shown[1].text, QStringLiteral("フォルダ [new] は、すでに存在します！"));
    }
}

TEST(FileUtils, ValuesAndScrambling)
{
    // 2.125 has an exact binary form, so this is a true tie: ties go away from zero, on both
    // sides.
    EXPECT_DOUBLE_EQ(RoundDecimal(2, 2.125), 2.13);
    EXPECT_DOUBLE_EQ(RoundDecimal(2, -2.125), -2.13);
    EXPECT_DOUBLE_EQ(RoundDecimal(2, 0), 0);
    EXPECT_DOUBLE_EQ(RoundDecimal(0, 2.5), 3);
    // Each byte goes up by one: S to T, C to D, O to P, T to U.
    EXPECT_EQ(ScrambleText("SCOTT"), "TDPUU");
    EXPECT_EQ(UnscrambleText("TDPUU"), "SCOTT");
    // Every byte value survives, 0xFF wrapping to 0x00 and the Shift-JIS text.
    const QString jp = QStringLiteral("パスワード~\x7f");
    EXPECT_EQ(UnscrambleText(ScrambleText(jp)), jp);
    EXPECT_EQ(toSjis(ScrambleText(fromSjis(QByteArray("\xff\x00", 2)))), QByteArray("\x00\x01", 2));
    EXPECT_TRUE(IsValidDate("2024/02/29"));
    EXPECT_FALSE(IsValidDate("2023/02/29"));
    EXPECT_EQ(MailToText("a@b", "s", "", "", "l1\r\nl2"), "mailto:a@b?subject=s&Body=l1%0D%0Al2");
    EXPECT_EQ(MailToText("a@b", "s", "c@d", "e@f", ""), "mailto:a@b?subject=s&cc=c@d&bcc=e@f&Body=");
}

TEST(FileUtils, AlreadyRunning)
{
    // The process id keeps test runs at the same time from sharing a name. The first call claims
    // the name and holds it, so the second finds it taken.
    const QString name = QStringLiteral("Global\\ZelvarTest_%1").arg(QCoreApplication::applicationPid());
    EXPECT_FALSE(IsAlreadyRunning(name));
    EXPECT_TRUE(IsAlreadyRunning(name));
}

TEST(FileUtils, ShortcutIsADesktopEntry)
{
    zelvar::test::TempFolder tmp;
    ASSERT_TRUE(CreateShortcut("/opt/my $app/Telo32", tmp.path()));
    QFile f(tmp.file("Telo32.desktop"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Inside the quoted Exec value the dollar sign needs a backslash, while Path takes the folder
    // as it is.
    EXPECT_TRUE(text.contains("Exec=\"/opt/my \\$app/Telo32\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("Path=/opt/my $app"));
}
