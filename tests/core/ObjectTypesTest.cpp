// Object-type codes, names and captions; quoting and owner-qualifying object names.
#include "core/ObjectTypes.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"
#include "core/SettingsOutput.h"

#include <gtest/gtest.h>

namespace {

// Keeps the settings the naming rules read and puts them back afterwards.
class NamingSettings : public ::testing::Test {
protected:
    // The tests overwrite global settings that other tests share, so all four are copied first.
    // Only ReservedWords gets a fixed value here; a test that depends on one of the other three
    // sets it itself.
    void SetUp() override
    {
        rule_ = OptUsesNamingRule;
        words_ = ReservedWords;
        schema_ = OptOutputSchema;
        user_ = CurrentUser;
        // A short fixed list keeps the quoting results independent of the words loaded before. EMP
        // has to stay out of it, because the tests expect that name to come back bare.
        ReservedWords = {QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("LEVEL")};
    }
    void TearDown() override
    {
        OptUsesNamingRule = rule_;
        ReservedWords = words_;
        OptOutputSchema = schema_;
        CurrentUser = user_;
    }

private:
    bool rule_ = false;
    QStringList words_;
    int schema_ = 0;
    QString user_;
};

} // namespace

TEST(ObjectTypesTest, CodesNamesAndCaptions)
{
    struct Case {
        int code;
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {0, "TABLE", "テーブル"},
        {9, "PACKAGE BODY", "パッケージボディ"},
        {16, "MATERIALIZED VIEW", "マテリアライズド・ビュー"},
        {20, "LIBRARY", "ライブラリ"},
        {21, "", "制約"},
        {22, "PRIMARY KEY", ""},
        {25, "UNIQUE", ""},
        {26, "", ""},
        {27, "", ""},
        {36, "", "ディレクトリ"},
        {255, "", ""},
    };
    // The literals hold Japanese text, so both sides are compared through fromUtf8. The trace adds
    // the code to a failure, which the shared expectation lines could not show.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ObjectTypeName(c.code), QString::fromUtf8(c.name));
        EXPECT_EQ(ObjectTypeCaption(c.code), QString::fromUtf8(c.caption));
    }
    // Name to code must undo code to name. Code 21 is left out here but takes part in the caption
    // loop below, so its caption is what identifies it.
    for (int code = 0; code <= 25; ++code)
        if (code != 21) EXPECT_EQ(ObjectTypeCodeOf(ObjectTypeName(code)), code);
    for (int code = 0; code <= 21; ++code)
        EXPECT_EQ(ObjectTypeCodeOfCaption(ObjectTypeCaption(code)), code);

    // Name lookup ignores case, and 255 is the answer when nothing matches, a null string
    // included. The lookups are not full mirrors: the caption of code 36 gives 255 here, although
    // ObjectTypeCaption(36) returns that caption.
    EXPECT_EQ(ObjectTypeCodeOf(QStringLiteral("package body")), 9);
    EXPECT_EQ(ObjectTypeCodeOf(QStringLiteral("Rollback")), 26);
    EXPECT_EQ(ObjectTypeCodeOf(QStringLiteral("DIRECTORY")), 255);
    EXPECT_EQ(ObjectTypeCodeOf(QString()), 255);
    EXPECT_EQ(ObjectTypeCodeOfCaption(QStringLiteral("ディレクトリ")), 255);
    EXPECT_EQ(ObjectTypeCodeOfCaption(QString()), 255);

    // Three captions share code 27 and three more share 28, so the code alone cannot tell which
    // dictionary node was meant.
    for (const char* caption : {"USERディクショナリ", "ALLディクショナリ", "DBAディクショナリ"}) {
        EXPECT_EQ(ObjectTypeCodeOfCaption(QString::fromUtf8(caption)), 27);
        EXPECT_EQ(DictionaryNodeCode(QString::fromUtf8(caption)), 27);
    }
    for (const char* caption : {"V$ディクショナリ", "GV$ディクショナリ", "その他ディクショナリ"}) {
        EXPECT_EQ(ObjectTypeCodeOfCaption(QString::fromUtf8(caption)), 28);
        EXPECT_EQ(DictionaryNodeCode(QString::fromUtf8(caption)), 28);
    }
    // This caption belongs to type code 0, but DictionaryNodeCode knows dictionary nodes and
    // answers 255 for an ordinary type.
    EXPECT_EQ(DictionaryNodeCode(QStringLiteral("テーブル")), 255);

    // The name is an output argument that stays as it was when the caption has no type name to
    // give. A caller must therefore set it before the call, or it may go on with an old value.
    QString name = QStringLiteral("kept");
    ObjectTypeNameOfCaption(QStringLiteral("制約"), name);
    EXPECT_EQ(name, QStringLiteral("kept"));
    ObjectTypeNameOfCaption(QStringLiteral("トリガー"), name);
    EXPECT_EQ(name, QStringLiteral("TRIGGER"));
}

TEST_F(NamingSettings, QuoteObjectNameFollowsTheNamingRule)
{
    OptUsesNamingRule = true;
    // With the rule on, a name stays bare if it starts with an ASCII capital, goes on with
    // capitals, digits, _, $ or #, and is not reserved. EMP_1$# passes, 1EMP and _EMP fail on the
    // first character, and full-width letters do not count as capitals.
    const struct {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"EMP", "EMP"},           {"Emp", "\"Emp\""},
        {"SELECT", "\"SELECT\""}, {"select", "\"select\""},
        {"LEVEL", "\"LEVEL\""},   {"MY-TABLE", "\"MY-TABLE\""},
        {"A.B", "\"A.B\""},       {"A B", "\"A B\""},
        {"A%", "\"A%\""},         {"BIN$ABC==$0", "\"BIN$ABC==$0\""},
        {"社員", "\"社員\""},     {"ＥＭＰ", "\"ＥＭＰ\""},
        {"EMP_1$#", "EMP_1$#"},   {"_EMP", "\"_EMP\""},
        {"1EMP", "\"1EMP\""},     {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteObjectName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.name;
    // Names that would end the name, a literal or the statement: quoted, inner
    // double quotes doubled, with the naming rule and without it.
    const struct {
        const char* name;
        const char* quoted;
    } breaking[] = {
        {"\"X\"Y", "\"\"\"X\"\"Y\""}, {"\"x\"", "\"\"\"x\"\"\""}, {"A'B", "\"A'B\""},
        {"A;DROP", "\"A;DROP\""},     {"A\nB", "\"A\nB\""},
    };
    // The input is taken as raw text even if it already starts with a quote: "X"Y has two quotes,
    // both are doubled, and an outer pair is added, giving """X""Y".
    for (bool rule : {true, false}) {
        OptUsesNamingRule = rule;
        for (const auto& c : breaking)
            EXPECT_EQ(QuoteObjectName(QString::fromUtf8(c.name)), QString::fromUtf8(c.quoted)) << c.name;
    }
    OptUsesNamingRule = true;
    // The match ignores case but takes the whole word, so SELECTED is not reserved for containing
    // SELECT.
    EXPECT_TRUE(IsReservedWord(QStringLiteral("select")));
    EXPECT_FALSE(IsReservedWord(QStringLiteral("SELECTED")));

    // Without the rule even SELECT and A B come back unchanged; only names like those in the
    // breaking table are still quoted.
    OptUsesNamingRule = false;
    for (const auto& c : cases)
        EXPECT_EQ(QuoteObjectName(QString::fromUtf8(c.name)), QString::fromUtf8(c.name));
}

TEST_F(NamingSettings, QualifyObjectNameByOutputSchema)
{
    // The user is in lower case on purpose. In mode 1 the owner is left out when it equals
    // CurrentUser exactly: scott matches scott, but after the change to SCOTT below the same call
    // writes the owner again.
    CurrentUser = QStringLiteral("scott");
    OptOutputSchema = 0;
    EXPECT_EQ(QualifyObjectName("scott", "EMP"), QStringLiteral("SCOTT.\"EMP\""));
    OptOutputSchema = 1;
    EXPECT_EQ(QualifyObjectName("scott", "EMP"), QStringLiteral("\"EMP\""));
    CurrentUser = QStringLiteral("SCOTT");
    EXPECT_EQ(QualifyObjectName("scott", "EMP"), QStringLiteral("SCOTT.\"EMP\""));
    OptOutputSchema = 2;
    EXPECT_EQ(QualifyObjectName("scott", "a\"b"), QStringLiteral("\"a\"\"b\""));
    // A mode other than 0, 1 and 2 writes nothing to the output argument, so the caller keeps its
    // earlier text.
    OptOutputSchema = 7;
    QString untouched = QStringLiteral("as before");
    QualifyObjectName("scott", "EMP", untouched);
    EXPECT_EQ(untouched, QStringLiteral("as before"));

    // Both parts are quoted and the owner keeps its case, unlike QualifyObjectName, which writes
    // SCOTT in capitals without quotes.
    EXPECT_EQ(QuoteQualifiedName("scott", "my\"tab"), QStringLiteral("\"scott\".\"my\"\"tab\""));
}

TEST(ObjectTypesTest, SmallNameHelpers)
{
    // The line break is removed with no space in its place, so the words on either side run
    // together.
    EXPECT_EQ(SqlLiteralBody(QStringLiteral("first line\r\nit's")), QStringLiteral("first lineit''s"));
    EXPECT_EQ(StripDoubleQuotes(QStringLiteral("\"A\".\"B\"")), QStringLiteral("A.B"));
    EXPECT_EQ(RemoveDoubleQuotes(QStringLiteral("\"\"")), QString());
    // The ideographic space U+3000 counts as a special character, just as an ASCII space would.
    // The recycle bin check below respects case, so bin$x is not taken for such a name.
    EXPECT_TRUE(HasSpecialNameChars(QStringLiteral("A\u3000B")));
    EXPECT_FALSE(HasSpecialNameChars(QStringLiteral("A_B$#")));
    EXPECT_FALSE(IsRecycleBinName(QStringLiteral("bin$x")));
}

TEST(ObjectTypesTest, TableNamesFromSettingsCanOnlyNameATable)
{
    using zelvar::core::safeTableName;
    // A plain name, an owner and name, or a simple quoted name passes unchanged. Other text
    // becomes one quoted identifier, so a WHERE clause or a second statement ends up inside the
    // name.
    EXPECT_EQ(safeTableName("PLAN_TABLE"), QStringLiteral("PLAN_TABLE"));
    EXPECT_EQ(safeTableName("plan_table"), QStringLiteral("plan_table"));
    EXPECT_EQ(safeTableName("SYSTEM.PLAN_TABLE"), QStringLiteral("SYSTEM.PLAN_TABLE"));
    EXPECT_EQ(safeTableName("\"My Plan\""), QStringLiteral("\"My Plan\""));
    EXPECT_EQ(safeTableName("PLAN_TABLE WHERE 1=1 --"), QStringLiteral("\"PLAN_TABLE WHERE 1=1 --\""));
    EXPECT_EQ(safeTableName("T; DROP TABLE EMP"), QStringLiteral("\"T; DROP TABLE EMP\""));
    // The four quotes in the input become eight, and the outer pair makes ten.
    EXPECT_EQ(safeTableName("\"A\"\" OR 1=1\""), QStringLiteral("\"\"\"A\"\"\"\" OR 1=1\"\"\""));
    EXPECT_EQ(zelvar::core::literalBody("ZTELO' OR 'x'='x"), QStringLiteral("ZTELO'' OR ''x''=''x"));
}
