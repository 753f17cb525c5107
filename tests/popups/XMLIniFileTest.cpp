// The XML settings file on real files in a temporary folder.
#include "popups/XMLIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(XMLIniFile, NewFileIsWrittenAtOnceWithAnEmptyRoot)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Calendar.xml"));
    TXMLIniFile ini(path);
    ASSERT_TRUE(QFile::exists(path));
    const QString text = fileText(path);
    EXPECT_TRUE(text.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("<root/>"))) << text.toStdString();
    EXPECT_EQ(ini.RootNodeName(), QStringLiteral("root"));
    EXPECT_EQ(ini.CurrentLocationPath(), QStringLiteral("/"));
    EXPECT_EQ(ini.CurrentNode(), ini.RootNode());

    // Without a name nothing is written anywhere.
    TXMLIniFile memory{QString()};
    memory.WriteInteger(QStringLiteral("x"), 1);
    EXPECT_TRUE(memory.UpdateFile());
}

TEST(XMLIniFile, ValuesRoundTripThroughTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.xml"));
    QByteArray bytes;
    for (int i = 0; i < 17; ++i)
        bytes.append(char(i * 15));
    {
        TXMLIniFile ini(path);
        ASSERT_TRUE(ini.OpenNode(QStringLiteral("/Color/Days"), true));
        ini.WriteString(QStringLiteral("Text"), QStringLiteral("a<b&c \"q\""));
        ini.WriteBinaryData(QStringLiteral("Bytes"), bytes);
        ini.WriteBool(QStringLiteral("On"), true);
        ini.WriteBool(QStringLiteral("Off"), false);
        ini.WriteInteger(QStringLiteral("Int"), -42);
        ini.WriteInt64(QStringLiteral("Big"), 9007199254740993LL);
        ini.WriteFloat(QStringLiteral("Float"), 1.25);
        ini.WriteCurrency(QStringLiteral("Money"), -12345);
        ini.WriteDate(QStringLiteral("Date"), EncodeDate(2024, 3, 5));
        ini.WriteDateTime(QStringLiteral("Stamp"), EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 0));
        ini.WriteTime(QStringLiteral("Time"), EncodeTime(7, 8, 9, 0));
        const QString binary = ini.ChildNodeByName(QStringLiteral("Bytes")).text();
        EXPECT_EQ(binary.count(u','), 16);
        EXPECT_TRUE(binary.endsWith(QLatin1String("e1,\r\nf0"))) << binary.toStdString();
        EXPECT_EQ(ini.GetNodeType(QStringLiteral("Bytes")), TXMLIniFile::vtBinary);
        EXPECT_EQ(ini.GetNodeType(QStringLiteral("Money")), TXMLIniFile::vtCurrency);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QString text = fileText(path);
    EXPECT_TRUE(text.contains(QLatin1String("a&amp;lt;b&amp;amp;c &amp;quot;q&amp;quot;")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("\n\t<Color>\n\t\t<Days>\n\t\t\t<"))) << text.toStdString();

    TXMLIniFile ini(path);
    ASSERT_TRUE(ini.OpenNode(QStringLiteral("Color/Days"), false));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Text"), QString()), QStringLiteral("a<b&c \"q\""));
    QByteArray read;
    ini.ReadBinaryData(QStringLiteral("Bytes"), read);
    EXPECT_EQ(read, bytes);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("On"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Off"), true));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Int"), 0), -42);
    EXPECT_EQ(ini.ReadInt64(QStringLiteral("Big"), 0), 9007199254740993LL);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("Float"), 0), 1.25);
    EXPECT_EQ(ini.ReadCurrency(QStringLiteral("Money"), 0), -12345);
    EXPECT_EQ(ini.ReadDate(QStringLiteral("Date"), 0), EncodeDate(2024, 3, 5));
    EXPECT_EQ(ini.ReadDateTime(QStringLiteral("Stamp"), 0), EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 0));
    EXPECT_DOUBLE_EQ(ini.ReadTime(QStringLiteral("Time"), 0), EncodeTime(7, 8, 9, 0));
    // Missing values give the default.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("None"), 7), 7);
    EXPECT_EQ(ini.ReadString(QStringLiteral("None"), QStringLiteral("d")), QStringLiteral("d"));
    ini.ReadBinaryData(QStringLiteral("None"), read);
    EXPECT_TRUE(read.isEmpty());
}

TEST(XMLIniFile, PathsRelativeAndAbsolute)
{
    TXMLIniFile ini{QString()};
    ASSERT_TRUE(ini.OpenNode(QStringLiteral("/a"), true));
    EXPECT_EQ(ini.CurrentLocationPath(), QStringLiteral("/a/"));
    EXPECT_FALSE(ini.OpenNode(QStringLiteral("x/y"), false));
    EXPECT_EQ(ini.CurrentLocationPath(), QStringLiteral("/a/"));
    ASSERT_TRUE(ini.OpenNode(QStringLiteral("x/y"), true));
    EXPECT_EQ(ini.CurrentLocationPath(), QStringLiteral("/a/x/y/"));
    EXPECT_TRUE(ini.NodeExists(QStringLiteral("/a/x/y")));
    EXPECT_FALSE(ini.NodeExists(QStringLiteral("/x")));
    ASSERT_TRUE(ini.OpenNode(QStringLiteral("/a"), false));
    EXPECT_TRUE(ini.NodeExists(QStringLiteral("x/y"))); // relative to /a/
    EXPECT_TRUE(ini.OpenNode(QStringLiteral("/"), false));
    EXPECT_EQ(ini.CurrentNode(), ini.RootNode());

    // Nodes by name and index; a value under an explicit parent.
    const QDomElement a = ini.ChildNodeByName(QStringLiteral("a"));
    EXPECT_TRUE(ini.CreateNode(QStringLiteral("x"), a)); // a second x
    EXPECT_EQ(ini.ChildNodesCount(a), 2);
    ini.WriteInteger(QStringLiteral("n"), 5, a);
    QStringList names{QStringLiteral("kept")};
    ini.GetNodeNames(names, a);
    EXPECT_EQ(names, QStringList({QStringLiteral("kept"), QStringLiteral("x"), QStringLiteral("x"),
                                  QStringLiteral("n")}));
    EXPECT_EQ(ini.ChildNodes(2, a).nodeName(), QStringLiteral("n"));
    EXPECT_TRUE(ini.DeleteNode(QStringLiteral("x"), a));
    EXPECT_EQ(ini.ChildNodesCount(a), 2);
    EXPECT_TRUE(ini.HasChildNodes(a));
    EXPECT_EQ(ini.GetNodeType(QStringLiteral("missing"), a), 0);
}

TEST(XMLIniFile, ReadersOfTextsOfAnotherKind)
{
    TXMLIniFile ini{QString()};
    struct Case {
        const char* text;
        bool asBool;
        int asInteger;
        double asFloat;
    };
    const Case cases[] = {
        {"True", true, 9, 9},   // words in any case
        {"FALSE", false, 9, 9}, //
        {"0", false, 0, 0},     //
        {"-1", true, -1, -1},   //
        {"12", true, 12, 12},   //
        {"2.5", true, 9, 2.5},  //
        {"yes", true, 9, 9},    // not readable: the default
        {"", true, 9, 9},       //
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ini.WriteString(QStringLiteral("v"), QString::fromUtf8(c.text)); // readers ignore the Type
        EXPECT_EQ(ini.ReadBool(QStringLiteral("v"), true), c.asBool);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("v"), 9), c.asInteger);
        EXPECT_EQ(ini.ReadFloat(QStringLiteral("v"), 9), c.asFloat);
        EXPECT_EQ(ini.ReadDate(QStringLiteral("v"), 3), 3);
    }
    qputenv("ZELVAR_XML_TEST", "value");
    ini.WriteExpandString(QStringLiteral("e"), QStringLiteral("%ZELVAR_XML_TEST%/%NOT_SET_HERE%"));
    EXPECT_EQ(ini.GetNodeType(QStringLiteral("e")), TXMLIniFile::vtExpandString);
    EXPECT_EQ(ini.ReadExpandString(QStringLiteral("e"), QString()), QStringLiteral("value/%NOT_SET_HERE%"));
}

TEST(XMLIniFile, ExistingFileIsReadAndABrokenOneLeftAlone)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xml"));
    QFile g(good);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.write("<?xml version=\"1.0\"?>\n<settings>\n  <Color>\n    <Today Type=\"9\">255</Today>\n  "
            "</Color>\n</settings>\n");
    g.close();
    TXMLIniFile ini(good);
    EXPECT_EQ(ini.RootNodeName(), QStringLiteral("settings"));
    ASSERT_TRUE(ini.OpenNode(QStringLiteral("Color"), false));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Today"), 0), 255);

    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    QFile b(broken);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write("<root><unclosed>");
    b.close();
    TXMLIniFile fallback(broken);
    EXPECT_EQ(fallback.RootNodeName(), QStringLiteral("root"));
    EXPECT_EQ(fileText(broken), QStringLiteral("<root><unclosed>"));
}

} // namespace
