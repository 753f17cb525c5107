/*
 * Checks how ToolParameters turns the text of a parameter file or the words of a command line into
 * named values, and how it refuses what it cannot read. Each object is built with the key names it
 * knows, parses one input, and on success is asked for values, lists or flags. A failed parse
 * returns false and leaves a message in the error string, which the tests match by its beginning.
 */
#include "tools/ToolParameters.h"

#include <gtest/gtest.h>

using zelvar::tools::ToolParameters;

namespace {

const QStringList kKeys = {QStringLiteral("USERID"), QStringLiteral("FILE"), QStringLiteral("OWNER"),
                           QStringLiteral("TABLES"), QStringLiteral("ROWS"), QStringLiteral("PARFILE")};

} // namespace

TEST(ToolParameters, ReadsTheFormsOfParameterFilesAndCommandLines)
{
    // One text mixes both quote styles, CRLF ends, a comment line, a list over several lines and
    // two settings on one line.
    ToolParameters p(kKeys);
    QString error;
    ASSERT_TRUE(
        p.parseText(QStringLiteral("USERID='u/p@db AS SYSDBA'\r\nFILE=\"/a b/x.dmp\"\r\n# comment\r\n"
                                   "TABLES=(\r\n\"Mixed\",\r\nplain\r\n, \"値\")\r\nrows=n owner=a,b\r\n"),
                    &error))
        << error.toStdString();
    EXPECT_EQ(p.value(QStringLiteral("USERID")), QStringLiteral("u/p@db AS SYSDBA"));
    EXPECT_EQ(p.value(QStringLiteral("FILE")), QStringLiteral("/a b/x.dmp"));
    // With true as second argument, unquoted names are folded to upper case and quoted ones keep
    // theirs: plain becomes PLAIN, "Mixed" stays.
    EXPECT_EQ(p.values(QStringLiteral("TABLES"), true),
              (QStringList{QStringLiteral("Mixed"), QStringLiteral("PLAIN"), QStringLiteral("値")}));
    EXPECT_EQ(p.values(QStringLiteral("OWNER"), true),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Starts as true so that the false below can only come from "rows=n", whose key is in lower
    // case.
    bool rows = true;
    EXPECT_TRUE(p.flag(QStringLiteral("ROWS"), true, &rows, &error));
    EXPECT_FALSE(rows);

    // The command line: the logon first, a list the shell split into words.
    ToolParameters c(kKeys);
    ASSERT_TRUE(c.parseArguments({QStringLiteral("scott/tiger"), QStringLiteral("TABLES=(A,"),
                                  QStringLiteral("B)"), QStringLiteral("FILE=/x y.dmp")},
                                 &error))
        << error.toStdString();
    EXPECT_EQ(c.value(QStringLiteral("USERID")), QStringLiteral("scott/tiger"));
    EXPECT_EQ(c.values(QStringLiteral("TABLES"), true),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(c.value(QStringLiteral("FILE")), QStringLiteral("/x y.dmp"));
}

TEST(ToolParameters, RefusesWhatItCannotRead)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"COLOUR=red", "LRM-00101: unknown parameter name 'COLOUR'"},
        {"TABLES=(A, B", "LRM-00116"},
        {"FILE=\"x.dmp", "LRM-00111"},
        {"just words", "LRM-00108"},
        {"FILE=", "LRM-00116"},
    };
    // A case that gives only the code leaves the rest of the message free, since only the start is
    // compared.
    for (const auto& c : cases) {
        ToolParameters p(kKeys);
        QString error;
        EXPECT_FALSE(p.parseText(QString::fromUtf8(c.text), &error)) << c.text;
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << c.text << " " << error.toStdString();
    }
    ToolParameters p(kKeys);
    QString error;
    // The parameter file is opened during the parse, so a missing one fails this call itself.
    EXPECT_FALSE(
        p.parseArguments({QStringLiteral("u/p"), QStringLiteral("PARFILE=/no/such/file.par")}, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("LRM-00109"))) << error.toStdString();
}
