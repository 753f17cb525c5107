/*
 * Reads and writes settings files in Shift-JIS and compares the results byte for byte, because
 * lines that were not changed must stay as they were. Two classes share the same rules:
 * TMemIniFile gathers changes in memory until UpdateFile, while TIniFile goes to the file on every
 * call. An IniWriteBatch holds back the writes of both for one path until it is committed or its
 * scope ends, and reads on that path meanwhile see the held text. The tests work in temporary
 * folders of their own; what they share is a process-wide count of disk writes, so that count is
 * compared as a difference.
 */
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using zelvar::platform::fromSjis;
using zelvar::platform::toSjis;
using zelvar::test::readFile;
using zelvar::test::writeFile;

namespace {

// A settings file as the program and a user's editor leave it: Shift-JIS text,
// CR LF, a comment, keys the program does not know, an empty value.
QByteArray sampleConfig()
{
    // Other tests depend on the blanks around the SQLVariable value, the second "=" in Title and
    // the empty LoadUserName. A change here changes the bytes they expect.
    return toSjis(QStringLiteral("; 設定ファイル\r\n"
                                 "[Starting]\r\n"
                                 "SingleInstance=1\r\n"
                                 "UnknownKey=何か\r\n"
                                 "LoadUserName=\r\n"
                                 "\r\n"
                                 "[Default]\r\n"
                                 "FormatDate=yyyy/MM/dd\r\n"
                                 "SQLVariable = wSQL \r\n"
                                 "Title=A=B\r\n"
                                 "\r\n"
                                 "[Custom]\r\n"
                                 "Word0=表示\r\n"));
}

} // namespace

// Writing a value that equals the one read must leave the line alone, whatever the case of the
// names given. Otherwise saving unchanged settings would respell keys and drop blanks in a user's
// file.
TEST(IniFile, ConfigFileRoundTripsByteExactly)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    {
        TMemIniFile ini(path);
        // Writing values that are already there changes nothing.
        ini.WriteString("starting", "singleinstance", "1");
        ini.WriteString("Custom", "Word0", QStringLiteral("表示"));
        ini.UpdateFile();
    }
    EXPECT_EQ(readFile(path), sampleConfig());
    {
        TIniFile ini(path);
        ini.WriteBool("Starting", "SingleInstance", true);
        ini.WriteString("Default", "FormatDate", "yyyy/MM/dd");
        // The stored value has a blank on each side, but it reads as "wSQL", so this write counts
        // as no change and the blanks stay. Writing a different value would drop them.
        ini.WriteString("Default", "SQLVariable", "wSQL");
    }
    EXPECT_EQ(readFile(path), sampleConfig());
}

TEST(IniFile, ReadsWithProfileSemantics)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("STARTING", "unknownkey", "x"), QStringLiteral("何か"));
    EXPECT_EQ(ini.ReadString("Default", "Title", ""), "A=B");        // after the first "="
    EXPECT_EQ(ini.ReadString("Default", "SQLVariable", ""), "wSQL"); // blanks around key and value
    // Present with an empty value versus absent.
    EXPECT_TRUE(ini.ValueExists("Starting", "LoadUserName"));
    // The default stands in only for a key that is absent. A key with nothing after its "=" gives
    // the empty text, so a user can clear a setting.
    EXPECT_EQ(ini.ReadString("Starting", "LoadUserName", "def"), "");
    EXPECT_EQ(ini.ReadString("Starting", "LoadPassword", "def"), "def");
    EXPECT_FALSE(ini.ValueExists("Starting", "LoadPassword"));
    EXPECT_FALSE(ini.ValueExists("Nowhere", "SingleInstance"));
    EXPECT_TRUE(ini.SectionExists("custom"));
    // Section names match as a whole, not by their beginning.
    EXPECT_FALSE(ini.SectionExists("Cust"));

    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({"Starting", "Default", "Custom"}));
    ini.ReadSection("Starting", list);
    EXPECT_EQ(list, QStringList({"SingleInstance", "UnknownKey", "LoadUserName"}));
    ini.ReadSectionValues("custom", list);
    EXPECT_EQ(list, QStringList({QStringLiteral("Word0=表示")}));
    // The list still holds the line read from "custom", so this also shows that a section that is
    // not found empties the list.
    ini.ReadSection("Nowhere", list);
    EXPECT_TRUE(list.isEmpty());
}

TEST(IniFile, RepeatedSectionsAndKeysCountOnceAndChangesKeepTheirIndex)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("a.ini");
    ASSERT_TRUE(
        writeFile(path, toSjis(QStringLiteral("[A]\r\nk=1\r\nK=2\r\n[a]\r\nk=3\r\nx=9\r\n[Ａ]\r\nv=1\r\n"))));
    TMemIniFile ini(path);
    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({"A", QStringLiteral("Ａ")}));
    ini.ReadSectionValues("a", list);
    // The line K=2 is a second k in the same section and is passed over; k=3 stands in a later
    // section of the same name and is not seen either.
    EXPECT_EQ(list, QStringList({"k=1"}));
    EXPECT_EQ(ini.ReadString("a", "K", ""), "1");
    EXPECT_FALSE(ini.ValueExists("A", "x")); // only the first section of a name counts
    // Full-width letters match without regard to case among themselves, yet the full-width section
    // stays separate from the plain A.
    EXPECT_EQ(ini.ReadString(QStringLiteral("ａ"), "V", ""), "1");

    // A key whose name reads as a section header starts a section of its own.
    ini.WriteString("A", "[B", "1");
    ini.ReadSections(list);
    // The written line is "[B=1". It starts with a bracket, and the missing closing bracket does
    // not matter, so the name becomes "B=1". It lands after the lines of the first [A], before the
    // second [a].
    EXPECT_EQ(list, QStringList({"A", "B=1", QStringLiteral("Ａ")}));
    // Both k=1 and K=2 must go. If only the first were deleted, the second would come to light as
    // the key's value.
    ini.DeleteKey("A", "K");
    ini.ReadSection("A", list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(ini.ReadString("A", "k", "d"), "d");
    // Erasing removes every section of that name: the lines k=3 and x=9 of the second [a] are gone
    // from the final text too.
    ini.EraseSection("a");
    EXPECT_FALSE(ini.SectionExists("A"));
    // The section no longer exists, so it is made anew at the end of the file, behind the
    // full-width one, which gets its w after its v.
    ini.WriteString("A", "k", "5");
    ini.WriteString(QStringLiteral("Ａ"), "w", "2");
    ini.ReadSection(QStringLiteral("ａ"), list);
    EXPECT_EQ(list, QStringList({"v", "w"}));
    ini.UpdateFile();
    EXPECT_EQ(fromSjis(readFile(path)), QStringLiteral("[B=1\r\n[Ａ]\r\nv=1\r\nw=2\r\n[A]\r\nk=5\r\n"));
}

// Every kind of line end, headers after blanks and tabs, duplicate keys in a section that
// is read only after another one: each section gets its own lines and keys, and the
// bytes go back as they were beside a written key.
TEST(IniFile, MixedLineEndsAndIndentedHeadersKeepTheirSections)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("mixed.ini");
    // A lone CR, a lone LF and CR LF each end a line here, and the last line has no end at all.
    const QByteArray bytes = toSjis(QStringLiteral("top=0\n"
                                                   "  [一]\r"
                                                   "a=1\r\n"
                                                   "A=2\n"
                                                   "\t[two]\r\n"
                                                   "b = 表\r"
                                                   "\r\n"
                                                   "[三]\n"
                                                   "c=3"));
    ASSERT_TRUE(writeFile(path, bytes));
    TIniFile ini(path);
    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("一"), "two", QStringLiteral("三")}));
    ini.ReadSectionValues("TWO", list);
    EXPECT_EQ(list, QStringList({QStringLiteral("b=表")}));
    ini.ReadSectionValues(QStringLiteral("一"), list);
    // The line A=2 repeats a in another case, so only the first one is listed.
    EXPECT_EQ(list, QStringList({"a=1"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("三"), "c", ""), "3");
    EXPECT_EQ(ini.ReadString("", "top", "x"), "x"); // lines before the first header are in no section

    // The new key goes after the section's last key and before the blank line that follows it. It
    // gets CR LF, while the line above keeps its lone CR.
    ini.WriteString("two", "d", "4");
    EXPECT_EQ(readFile(path), toSjis(QStringLiteral("top=0\n"
                                                    "  [一]\r"
                                                    "a=1\r\n"
                                                    "A=2\n"
                                                    "\t[two]\r\n"
                                                    "b = 表\r"
                                                    "d=4\r\n"
                                                    "\r\n"
                                                    "[三]\n"
                                                    "c=3")));
    ini.ReadSection("two", list);
    EXPECT_EQ(list, QStringList({"b", "d"}));
}

// TIniFile reads a section straight from the file's text; the document of the whole file
// (TMemIniFile) must give the same lines for every section of every kind of file.
TEST(IniFile, ASectionReadFromTheFileEqualsTheDocumentsSection)
{
    // A long section whose names repeat far apart, in other cases (full-width ones too).
    QString longSection = QStringLiteral("[B]\r\n");
    for (int i = 0; i < 6000; ++i) {
        const QString name = (i % 3 == 0   ? QStringLiteral("Key")
                              : i % 3 == 1 ? QStringLiteral("kEY")
                                           : QStringLiteral("ｎａｍｅ")) +
                             QString::number(i % 4000 / 3);
        longSection += name + (i % 5 == 0 ? QStringLiteral(" = ") : QStringLiteral("=")) +
                       QString::number(i) + (i % 7 == 0 ? QStringLiteral("値\r\n") : QStringLiteral("\r\n"));
    }
    // This name also occurs in the long section in small letters. It belongs to [A] and must
    // appear there, so remembered names may not carry over from one section to the next.
    longSection += QStringLiteral("[A]\r\nＮＡＭＥ1=x\r\n");
    const QByteArray files[] = {
        toSjis(longSection),
        toSjis(QStringLiteral("[A]\r\nk=1\r\nK = 2\r\n[a]\r\nk=3\r\n[B]\nx= 表 \n; c\n=v\ny")),
        toSjis(QStringLiteral("top=1\r[ B ]\rk=\r[A]")),
        // A lead byte before the line end: the decoding swallows the CR.
        QByteArray("[A]\r\nk=\x82\r\nz=1\r\n[B]\r\nm=2\r\n"),
        QByteArray(),
    };
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("same.ini");
    for (const QByteArray& bytes : files) {
        ASSERT_TRUE(writeFile(path, bytes));
        // The small "a" is looked up against a header [A], and "none" occurs in none of the files.
        for (const QString& section : {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("none")}) {
            QStringList fromFile, fromDocument;
            TIniFile(path).ReadSectionValues(section, fromFile);
            TMemIniFile(path).ReadSectionValues(section, fromDocument);
            EXPECT_EQ(fromFile, fromDocument)
                << bytes.left(80).toHex().toStdString() << " " << section.toStdString();
        }
    }
}

// The default -7 is no case's expected number except where reading fails, so it marks a refusal.
// The whole text has to be a number: "12a" and "1.5" are refused, as are a value beyond 32 bits
// and a full-width digit. Hexadecimal works with "$" or "0x": $1F is 1 * 16 + 15 = 31.
TEST(IniFile, IntegersAndBooleans)
{
    zelvar::test::TempFolder tmp;
    TMemIniFile ini(tmp.file("a.ini"));
    struct Case {
        const char* text;
        int expected; // default is -7
    } cases[] = {{"12", 12},  {"-3", -3},  {" 42 ", 42}, {"$1F", 31},         {"0x10", 16}, {"", -7},
                 {"abc", -7}, {"1.5", -7}, {"12a", -7},  {"99999999999", -7}, {"２", -7}};
    for (const Case& c : cases) {
        ini.WriteString("S", "K", QString::fromUtf8(c.text));
        EXPECT_EQ(ini.ReadInteger("S", "K", -7), c.expected) << c.text;
    }
    // A number other than 0 is true. Text that is no number gives back the default, which is why
    // "yes" is tried with both defaults.
    ini.WriteString("S", "B", "2");
    EXPECT_TRUE(ini.ReadBool("S", "B", false));
    ini.WriteString("S", "B", "0");
    EXPECT_FALSE(ini.ReadBool("S", "B", true));
    ini.WriteString("S", "B", "yes");
    EXPECT_TRUE(ini.ReadBool("S", "B", true));
    EXPECT_FALSE(ini.ReadBool("S", "B", false));
    ini.WriteBool("S", "B", true);
    EXPECT_EQ(ini.ReadString("S", "B", ""), "1");
    ini.WriteInteger("S", "I", -120);
    EXPECT_EQ(ini.ReadString("S", "I", ""), "-120");
}

// Each change must touch only its own line, and new keys must join their section rather than the
// end of the file.
TEST(IniFile, WritesKeepOrderAndPlaceNewKeysInTheirSection)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    {
        TIniFile ini(path);
        ini.WriteString("Starting", "LoadUserName", "SCOTT");
        ini.WriteInteger("Starting", "NewKey", 5);
        // The key keeps its spelling and the blank before "=", while everything after "=" is
        // replaced, blanks included: the line becomes "SQLVariable =x".
        ini.WriteString("Default", "sqlvariable", "x");
        ini.WriteString("NewSection", "A", QStringLiteral("値"));
        ini.DeleteKey("Default", "Title");
        // The blank line before [Custom] belongs to the section above and stays, so it now
        // separates [Default] from [NewSection].
        ini.EraseSection("Custom");
    }
    const QString expected = QStringLiteral("; 設定ファイル\r\n"
                                            "[Starting]\r\n"
                                            "SingleInstance=1\r\n"
                                            "UnknownKey=何か\r\n"
                                            "LoadUserName=SCOTT\r\n"
                                            "NewKey=5\r\n"
                                            "\r\n"
                                            "[Default]\r\n"
                                            "FormatDate=yyyy/MM/dd\r\n"
                                            "SQLVariable =x\r\n"
                                            "\r\n"
                                            "[NewSection]\r\n"
                                            "A=値\r\n");
    EXPECT_EQ(fromSjis(readFile(path)), expected);
}

TEST(IniFile, MemIniFileWritesOnlyOnUpdateAndIniFileAtOnce)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("x.ini");
    TMemIniFile mem(path);
    mem.WriteString("A", "K", "1");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(mem.Modified());
    mem.UpdateFile();
    EXPECT_EQ(readFile(path), QByteArray("[A]\r\nK=1\r\n"));

    TIniFile direct(path);
    direct.WriteString("A", "K", "2");
    EXPECT_EQ(readFile(path), QByteArray("[A]\r\nK=2\r\n"));
    // TIniFile sees changes made by others at once.
    ASSERT_TRUE(writeFile(path, "[A]\nK=3"));
    EXPECT_EQ(direct.ReadString("A", "K", ""), "3");
    // The last line had no line end. It has to get one before L=4 is added, or the two would run
    // together as "K=3L=4"; the LF after the header is left alone.
    direct.WriteString("A", "L", "4");
    EXPECT_EQ(readFile(path), QByteArray("[A]\nK=3\r\nL=4\r\n"));
}

TEST(IniFile, GarbageAndBinaryBytesAreKept)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    // The length must be given because the first byte is a NUL, at which a plain C string would
    // already end.
    QByteArray garbage("\x00\xff\xfe garbage\r\n[Default\r\n=novalue\r\nHistoryMax=\x81\r\nplain line\r\n",
                       59);
    garbage += QByteArray("\x80\x81\x00\x01[x", 6);
    ASSERT_TRUE(writeFile(path, garbage));
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Default", "HistoryMax", 32), 32);
        ini.WriteInteger("Other", "K", 1);
    }
    QByteArray after = readFile(path);
    EXPECT_TRUE(after.startsWith(garbage)) << after.toHex().toStdString();
    // The garbage ends in the middle of a line, so a line end goes in before the new header;
    // without it "[Other]" would be part of that line.
    EXPECT_TRUE(after.endsWith("\r\n[Other]\r\nK=1\r\n"));
}

TEST(IniFile, LineBreaksInValuesCannotAddLines)
{
    zelvar::test::TempFolder tmp;
    TMemIniFile ini(tmp.file("a.ini"));
    // The CR and LF are dropped on writing. What is left stays on the line that starts with
    // "Comment=", so the bracket in it cannot open a section.
    ini.WriteString("A", "Comment", "x\r\n[Starting]\r\nLoadDatabase=1");
    EXPECT_FALSE(ini.SectionExists("Starting"));
    EXPECT_EQ(ini.ReadString("A", "Comment", ""), "x[Starting]LoadDatabase=1");
}

TEST(IniFile, FailedWriteRaisesAndKeepsTheFile)
{
    zelvar::test::TempFolder tmp;
    // Reading through a path whose folder does not exist gives defaults, and only the write raises
    // the error. A program can therefore start without its settings file but learns when saving
    // fails.
    TIniFile ini(tmp.file("missing-folder/a.ini"));
    EXPECT_EQ(ini.ReadString("A", "K", "d"), "d");
    EXPECT_THROW(ini.WriteString("A", "K", "v"), zelvar::platform::EIniFileError);
}

TEST(IniFile, EveryBytePairComesBackUnchangedBesideAWrittenValue)
{
    // Shift-JIS decoding is not a round trip for every pair (NEC and IBM duplicates,
    // invalid pairs): lines the program did not write keep their bytes as read.
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    QByteArray file("[Bytes]\r\n");
    // CR and LF are left out in both places because they would end the line, which leaves 254 *
    // 254 = 64516 pairs. The blank after each pair keeps a trailing byte that could open a pair of
    // its own from taking in the next pair's first byte.
    for (int lead = 0; lead < 256; ++lead) {
        if (lead == '\r' || lead == '\n') continue;
        file += "K" + QByteArray::number(lead) + "=";
        for (int trail = 0; trail < 256; ++trail) {
            if (trail == '\r' || trail == '\n') continue;
            file += char(lead);
            file += char(trail);
            file += ' ';
        }
        file += "\r\n";
    }
    file += "[Default]\r\nHistoryMax=\x87\x54\xed\x40\r\n";
    ASSERT_TRUE(writeFile(path, file));
    {
        TIniFile ini(path);
        ini.WriteInteger("Bytes", "New", 1);
        // A changed value keeps the bytes of its key and "=".
        ini.WriteInteger("Default", "HistoryMax", 12);
    }
    // The expected bytes are made by replacing in the original bytes, not by decoding and
    // encoding, so a loss in the codec cannot hide on both sides of the comparison.
    QByteArray expected = file;
    expected.replace("[Default]", "New=1\r\n[Default]");
    expected.replace("HistoryMax=\x87\x54\xed\x40", "HistoryMax=12");
    EXPECT_EQ(readFile(path), expected);
}

TEST(IniFile, ABatchWritesTheFileOnceAndEveryValueReadsBackAtOnce)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    // The count covers the whole process and other tests add to it, so only the difference from
    // here means anything.
    const int writesBefore = zelvar::platform::iniDiskWriteCount();
    {
        zelvar::platform::IniWriteBatch batch(path);
        for (int i = 0; i < 50; ++i) {
            TIniFile ini(path); // each saver opens a file object of its own
            ini.WriteInteger("Default", QStringLiteral("Key%1").arg(i), i);
            // A new object for the same path already reads the value although the disk still has
            // the old file. Savers that read back what they wrote therefore work inside a batch as
            // they do outside.
            EXPECT_EQ(TIniFile(path).ReadInteger("Default", QStringLiteral("Key%1").arg(i), -1), i);
        }
        {
            zelvar::platform::IniWriteBatch inner(path); // nested: the outer one writes
            TIniFile(path).WriteString("Starting", "SingleInstance", "0");
            // Committing the inner batch writes nothing; the disk still holds the sample text
            // further down.
            inner.commit();
        }
        TMemIniFile mem(path);
        EXPECT_EQ(mem.ReadString("Starting", "SingleInstance", ""), "0");
        mem.WriteString("Custom", "Word0", "x");
        // UpdateFile also goes into the batch. Because this object was opened on the held text,
        // writing back its whole content does not lose the keys added above.
        mem.UpdateFile();
        EXPECT_EQ(readFile(path), sampleConfig()); // nothing on the disk yet
        batch.commit();
        EXPECT_EQ(zelvar::platform::iniDiskWriteCount(), writesBefore + 1);
    }
    // The end of the batch adds no second write, since the commit left nothing pending.
    EXPECT_EQ(zelvar::platform::iniDiskWriteCount(), writesBefore + 1);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Default", "Key49", -1), 49);
    EXPECT_EQ(ini.ReadString("Starting", "SingleInstance", ""), "0");
    EXPECT_EQ(ini.ReadString("Custom", "Word0", ""), "x");
    // Without a batch every change is a write of its own again.
    ini.WriteInteger("Default", "Key0", 100);
    EXPECT_EQ(zelvar::platform::iniDiskWriteCount(), writesBefore + 2);
}

TEST(IniFile, ABatchLeavesAFileAloneWhoseBytesComeOutAsTheyWere)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    const int writesBefore = zelvar::platform::iniDiskWriteCount();
    {
        zelvar::platform::IniWriteBatch batch(path);
        TIniFile(path).WriteString("Default", "Key", "1"); // a change, then undone
        // The two changes cancel out. The commit compares the resulting bytes with those on disk,
        // so it is not enough for a write to have been asked for.
        TIniFile(path).DeleteKey("Default", "Key");
        TMemIniFile mem(path); // a saver that writes its whole file back unchanged
        mem.UpdateFile();
        batch.commit();
        EXPECT_EQ(zelvar::platform::iniDiskWriteCount(), writesBefore);
        // Once a real change is written, undoing it writes again.
        TIniFile(path).WriteString("Default", "Key", "1");
        batch.commit();
        EXPECT_TRUE(readFile(path).contains("Key=1\r\n"));
        // No commit follows: the end of the scope writes this deletion. That is the second of the
        // two writes counted below, the first being the commit that put Key=1 on disk.
        TIniFile(path).DeleteKey("Default", "Key");
    }
    EXPECT_EQ(zelvar::platform::iniDiskWriteCount(), writesBefore + 2);
    EXPECT_EQ(readFile(path), sampleConfig());
}

TEST(IniFile, AReplacedFileKeepsItsPermissionsAndLeavesNoTemporaryBehind)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    // Qt reports the owner's rights twice for a file of the current user, as Owner and as User, so
    // both are named to make the comparison exact. Group read is the bit a fresh private file
    // would not have, and it shows that the rights were carried over.
    const auto perms =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, perms));
    TIniFile(path).WriteString("Default", "Key", "1");
    EXPECT_EQ(QFile::permissions(path), perms);
    // Hidden files are listed too, because the temporaries' names begin with a dot and would
    // otherwise go unnoticed.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"TELO.CFG"});
    // A new file is the owner's alone.
    const QString fresh = tmp.file("NEW.INI");
    TIniFile(fresh).WriteString("A", "K", "v");
    EXPECT_EQ(QFile::permissions(fresh),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(IniFile, AFolderInPlaceOfTheFileIsNamedAsTheCause)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(QDir().mkpath(path));
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("A", "K", "d"), "d");
    // The message is checked as well as the type, hence the catch: the text must contain the word
    // for a folder so that the user learns the cause. FAIL reports a write that raised nothing.
    try {
        ini.WriteString("A", "K", "v");
        FAIL() << "no error";
    } catch (const zelvar::platform::EIniFileError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(QStringLiteral("フォルダ"))) << e.what();
    }
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST(IniFile, StaleTemporaryFilesOfOurPatternAreRemoved)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    // An hour is old enough to count as left behind. A file just made may belong to a write in
    // progress, and removing it would break that write.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    auto make = [&](const QString& name, bool aged) {
        ASSERT_TRUE(writeFile(tmp.file(name), "x"));
        if (aged) {
            QFile f(tmp.file(name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // The time is set after the content is written, because writing would bring it back to
            // now.
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    };
    make(".TELO.CFG.Ab12Cd", true);  // ours, left by a killed write
    make(".TELO.CFG.Zz9999", false); // ours, but a write that may still run
    make(".TELO.CFG.backup1", true); // not our pattern
    make("TELO.CFG.Ab12Cd", true);
    make(".OTHER.CFG.Ab12Cd", true);
    // Name and age must both fit. The backup name has seven characters after its last dot where
    // the temporaries have six, and the others lack the leading dot or belong to another file.
    EXPECT_EQ(zelvar::platform::removeStaleIniTemporaries(path), 1);
    EXPECT_FALSE(QFileInfo::exists(tmp.file(".TELO.CFG.Ab12Cd")));
    for (const char* kept : {".TELO.CFG.Zz9999", ".TELO.CFG.backup1", "TELO.CFG.Ab12Cd", ".OTHER.CFG.Ab12Cd"})
        EXPECT_TRUE(QFileInfo::exists(tmp.file(kept))) << kept;
    EXPECT_EQ(readFile(path), sampleConfig());
}

TEST(IniFile, APipeOrADeviceReadsAsAMissingFileAtOnce)
{
    zelvar::test::TempFolder tmp;
    const QString pipe = tmp.file("pipe.ini"), zero = tmp.file("zero.ini");
    // Opening a pipe for reading waits until someone opens it for writing, and nobody does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Reading /dev/zero to its end would never finish. The path is a link, so the check has to
    // look at what the link leads to.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString& path : {pipe, zero}) {
        EXPECT_EQ(TIniFile(path).ReadString("A", "K", "d"), "d");
        EXPECT_FALSE(TMemIniFile(path).SectionExists("A"));
    }
}
