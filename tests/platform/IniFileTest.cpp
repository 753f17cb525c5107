#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using zelvar::platform::fromSjis;
using zelvar::platform::toSjis;
using zelvar::test::readFile;
using zelvar::test::writeFile;

namespace {

// A settings file as the program and a user's editor leave it: Shift-JIS text,
// CR LF, a comment, keys the program does not know, an empty value.
QByteArray sampleConfig()
{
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
    EXPECT_EQ(ini.ReadString("Default", "Title", ""), "A=B");          // after the first "="
    EXPECT_EQ(ini.ReadString("Default", "SQLVariable", ""), "wSQL"); // blanks around key and value
    // Present with an empty value versus absent.
    EXPECT_TRUE(ini.ValueExists("Starting", "LoadUserName"));
    EXPECT_EQ(ini.ReadString("Starting", "LoadUserName", "def"), "");
    EXPECT_EQ(ini.ReadString("Starting", "LoadPassword", "def"), "def");
    EXPECT_FALSE(ini.ValueExists("Starting", "LoadPassword"));
    EXPECT_FALSE(ini.ValueExists("Nowhere", "SingleInstance"));
    EXPECT_TRUE(ini.SectionExists("custom"));
    EXPECT_FALSE(ini.SectionExists("Cust"));

    QStringList list;
    ini.ReadSections(list);
    EXPECT_EQ(list, QStringList({"Starting", "Default", "Custom"}));
    ini.ReadSection("Starting", list);
    EXPECT_EQ(list, QStringList({"SingleInstance", "UnknownKey", "LoadUserName"}));
    ini.ReadSectionValues("custom", list);
    EXPECT_EQ(list, QStringList({QStringLiteral("Word0=表示")}));
    ini.ReadSection("Nowhere", list);
    EXPECT_TRUE(list.isEmpty());
}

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

TEST(IniFile, WritesKeepOrderAndPlaceNewKeysInTheirSection)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
    ASSERT_TRUE(writeFile(path, sampleConfig()));
    {
        TIniFile ini(path);
        ini.WriteString("Starting", "LoadUserName", "SCOTT");
        ini.WriteInteger("Starting", "NewKey", 5);
        ini.WriteString("Default", "sqlvariable", "x");
        ini.WriteString("NewSection", "A", QStringLiteral("値"));
        ini.DeleteKey("Default", "Title");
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
    direct.WriteString("A", "L", "4");
    EXPECT_EQ(readFile(path), QByteArray("[A]\nK=3\r\nL=4\r\n"));
}

TEST(IniFile, GarbageAndBinaryBytesAreKept)
{
    zelvar::test::TempFolder tmp;
    const QString path = tmp.file("TELO.CFG");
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
    EXPECT_TRUE(after.endsWith("\r\n[Other]\r\nK=1\r\n"));
}

TEST(IniFile, LineBreaksInValuesCannotAddLines)
{
    zelvar::test::TempFolder tmp;
    TMemIniFile ini(tmp.file("a.ini"));
    ini.WriteString("A", "Comment", "x\r\n[Starting]\r\nLoadDatabase=1");
    EXPECT_FALSE(ini.SectionExists("Starting"));
    EXPECT_EQ(ini.ReadString("A", "Comment", ""), "x[Starting]LoadDatabase=1");
}

TEST(IniFile, FailedWriteRaisesAndKeepsTheFile)
{
    zelvar::test::TempFolder tmp;
    TIniFile ini(tmp.file("missing-folder/a.ini"));
    EXPECT_EQ(ini.ReadString("A", "K", "d"), "d");
    EXPECT_THROW(ini.WriteString("A", "K", "v"), zelvar::platform::EIniFileError);
}
