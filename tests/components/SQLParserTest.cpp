#include "components/SQLParser.h"
#include "components/SjisBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tok {
    QString text;
    TTokenType type;
    bool operator==(const Tok& o) const { return text == o.text && type == o.type; }
};

std::ostream& operator<<(std::ostream& os, const Tok& t)
{
    return os << "{" << t.text.toStdString() << "," << int(t.type) << "}";
}

// Walks the text the way the windows do: Reset, then Next until the end, recording
// every token (the empty token at the end included).
std::vector<Tok> walk(TSQLParser& p, const QString& text)
{
    p.setTextToParse(text);
    p.Reset();
    std::vector<Tok> out;
    while (!p.Eof()) {
        p.Next();
        out.push_back({p.Token(), p.TokenType()});
    }
    return out;
}

// The parser of the SQL editor: "GO" and ";", both quotes.
void editorSetup(TSQLParser& p)
{
    p.setStatementDelimiters({"GO", ";"});
    p.setStringDelimiters("'\"");
}

} // namespace

TEST(SQLParserTest, Defaults)
{
    TSQLParser p;
    EXPECT_TRUE(p.CountFromStatement());
    EXPECT_FALSE(p.IsEOFStmtDelimiter());
    EXPECT_FALSE(p.RemoveStrDelimiter());
    EXPECT_EQ(p.SpecialCharacters(), ":=(.)");
    EXPECT_EQ(p.StatementDelimiters(), QStringList{";"});
    EXPECT_TRUE(p.StringDelimiters().isEmpty());
    EXPECT_EQ(p.Version(), "SQLParser v1.0.4");
    p.setVersion("x");
    EXPECT_EQ(p.Version(), "SQLParser v1.0.4");
}

TEST(SQLParserTest, TokenTables)
{
    struct Case {
        const char* text;
        std::vector<Tok> tokens;
    };
    const std::vector<Case> cases = {
        {"a.b", {{"a", ttSymbol}, {".", ttSpecialChar}, {"b", ttSymbol}}},
        {"x:=1\r\n",
         {{"x", ttSymbol},
          {":", ttSpecialChar},
          {"=", ttSpecialChar},
          {"1", ttSymbol},
          {"\r", ttDelimiter},
          {"\n", ttDelimiter},
          {"", ttDelimiter}}},
        // A doubled quote stays in the string token with both enclosing quotes.
        {"'it''s' x", {{"'it''s'", ttString}, {" ", ttDelimiter}, {"x", ttSymbol}}},
        // A double quote inside single quotes is ordinary, and the reverse.
        {"'a\"b' \"c'd\"", {{"'a\"b'", ttString}, {" ", ttDelimiter}, {"\"c'd\"", ttString}}},
        // The empty literal outside a string is one symbol holding both quotes.
        {"'' x", {{"''", ttSymbol}, {" ", ttDelimiter}, {"x", ttSymbol}}},
        // Line break inside an open string ends the string; the rest is plain SQL.
        {"'ab\nc d", {{"'ab", ttString}, {"c", ttSymbol}, {" ", ttDelimiter}, {"d", ttSymbol}}},
        // Block comment: opener, body with blanks and line breaks, closer.
        {"/* a\n b */x",
         {{"/*", ttComment}, {" a\n b ", ttCommentedSymbol}, {"*/", ttComment}, {"x", ttSymbol}}},
        // Line comment: opener, body, then CR and LF as delimiters.
        {"a--c d\r\nb",
         {{"a", ttSymbol},
          {"--", ttComment},
          {"c d", ttCommentedSymbol},
          {"\r", ttDelimiter},
          {"\n", ttDelimiter},
          {"b", ttSymbol}}},
        {"//x\n1", {{"//", ttComment}, {"x", ttCommentedSymbol}, {"\n", ttDelimiter}, {"1", ttSymbol}}},
        // A line-comment opener at the end, then one empty token.
        {"x --", {{"x", ttSymbol}, {" ", ttDelimiter}, {"--", ttComment}, {"", ttComment}}},
        // A single "-" or "/" at the end is ordinary.
        {"a -", {{"a", ttSymbol}, {" ", ttDelimiter}, {"-", ttSymbol}}},
        {"a /", {{"a", ttSymbol}, {" ", ttDelimiter}, {"/", ttSymbol}}},
        // Unterminated block comment runs to the end.
        {"/* open", {{"/*", ttComment}, {" open", ttCommentedSymbol}}},
        // Statement delimiters in any case, after the events.
        {"x go ;",
         {{"x", ttSymbol},
          {" ", ttDelimiter},
          {"go", ttStatementDelimiter},
          {" ", ttDelimiter},
          {";", ttStatementDelimiter},
          {"", ttStatementDelimiter}}},
        // Substitution variables and placeholders are plain symbols.
        {"$v$=?1", {{"$v$", ttSymbol}, {"=", ttSpecialChar}, {"?1", ttSymbol}}},
    };
    for (const Case& c : cases) {
        TSQLParser p;
        editorSetup(p);
        EXPECT_EQ(walk(p, QString::fromUtf8(c.text)), c.tokens) << c.text;
    }
}

TEST(SQLParserTest, LastSeparatorIsNotLost)
{
    TSQLParser p;
    editorSetup(p);
    const std::vector<Tok> expected = {
        {"abc", ttSymbol}, {";", ttStatementDelimiter}, {"", ttStatementDelimiter}};
    EXPECT_EQ(walk(p, "abc;"), expected);
    const std::vector<Tok> lf = {{"abc", ttSymbol}, {"\n", ttDelimiter}, {"", ttDelimiter}};
    EXPECT_EQ(walk(p, "abc\n"), lf);
}

TEST(SQLParserTest, WordListsAndRemoveDelimiter)
{
    TSQLParser p;
    p.setStringDelimiters("'");
    p.setFunctions({"count", "max"});
    p.setReserveWords({"select", "MAX"});
    p.setRemoveStrDelimiter(true);
    const std::vector<Tok> expected = {
        {"SELECT", ttReserveWord}, {" ", ttDelimiter},   {"Count", ttFunction}, {"(", ttSpecialChar},
        {"max", ttReserveWord},    {")", ttSpecialChar}, {" ", ttDelimiter},    {"ab'c", ttString}};
    // The doubled quote goes as well: every delimiter character is deleted.
    auto got = walk(p, "SELECT Count(max) 'ab''c'");
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i + 1 < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << i;
    EXPECT_EQ(got.back(), (Tok{"abc", ttString}));
}

TEST(SQLParserTest, EventsAndPositions)
{
    TSQLParser p;
    editorSetup(p);
    std::vector<std::pair<QString, int>> hits;
    std::vector<TTokenType> changeTypes;
    QStringList statements;
    p.OnHitToken = [&](QObject*, const QString& t, TTokenType, int pos) { hits.push_back({t, pos}); };
    p.OnChangeToken = [&](QObject*, const QString&, TTokenType t) { changeTypes.push_back(t); };
    p.OnStatementDelimiter = [&](QObject*, const QString& s) { statements << s; };
    // Japanese text counts in CP932 bytes: "表" is two bytes.
    p.setTextToParse(QString::fromUtf8(" 表 x;\r\n select 2 ;"));
    p.First();
    while (!p.Eof())
        p.Next();
    ASSERT_GE(hits.size(), 4u);
    EXPECT_EQ(hits[1], std::make_pair(QString::fromUtf8("表"), 1));
    EXPECT_EQ(hits[3], std::make_pair(QString("x"), 4));
    EXPECT_EQ(changeTypes[4], ttDelimiter); // ";" arrives as a delimiter
    EXPECT_EQ(statements, (QStringList{QString::fromUtf8("表 x"), "select 2"}));
}

TEST(SQLParserTest, SymbolCountRestartsAtStatement)
{
    TSQLParser p;
    p.setTextToParse("a b; c ");
    p.First();
    std::vector<int> counts{p.SymbolCount()};
    while (!p.Eof()) {
        p.Next();
        counts.push_back(p.SymbolCount());
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 1, 2, 0, 0, 1, 1, 1}));
    p.setCountFromStatement(false);
    p.First();
    while (!p.Eof())
        p.Next();
    EXPECT_EQ(p.SymbolCount(), 3);
}

TEST(SQLParserTest, EofStatementEvent)
{
    TSQLParser p;
    p.setIsEOFStmtDelimiter(true);
    QStringList statements;
    p.OnStatementDelimiter = [&](QObject*, const QString& s) { statements << s; };
    p.setTextToParse("select 1 from dual\n");
    p.First();
    while (!p.Eof())
        p.Next();
    EXPECT_EQ(statements, QStringList{"select 1 from dual"});
}

TEST(SQLParserTest, Errors)
{
    TSQLParser p;
    EXPECT_THROW(p.First(), ESQLParserError);
    EXPECT_THROW(p.Next(), ESQLParserError);
    p.setTextToParse("");
    EXPECT_THROW(p.Reset(), ESQLParserError);
    p.setTextToParse("abc");
    p.setTextToParse(""); // keeps the text
    p.First();
    EXPECT_EQ(p.Token(), "abc");
    EXPECT_TRUE(p.Eof());
    p.Next(); // nothing happens after the end
    EXPECT_EQ(p.Token(), "abc");

    p.setStringDelimiters("'");
    for (const char* bad : {";", " ", "'", ",", "\t"})
        EXPECT_THROW(p.setSpecialCharacters(bad), ESQLParserError) << bad;
    EXPECT_EQ(p.SpecialCharacters(), ":=(.)");
    for (const char* bad : {";", ":", "(", "\n"})
        EXPECT_THROW(p.setStringDelimiters(bad), ESQLParserError) << bad;
    EXPECT_EQ(p.StringDelimiters(), "'");
    try {
        p.setStringDelimiters(".");
        FAIL();
    } catch (const ESQLParserError& e) {
        EXPECT_STREQ(e.what(), "Illegal String delimiter.");
    }
}
