// The pure text helpers: column size texts, constraint clauses, literal quoting, the
// alias scan of the FROM list, the timestamp select item and the operator tests.
#include "core/LiteralHelpers.h"
#include "core/CompletionLists.h"
#include "core/Constraints.h"
#include "core/Lookups.h"
#include "core/Settings.h"
#include "core/SettingsEditor.h"

#include <gtest/gtest.h>

// Calls the text helpers with tables of inputs and expected results, without any database
// connection. Several tables also pin down case handling, which differs from helper to helper.
// Some helpers return their result and others write to an output argument, which is filled with
// old text beforehand to show that it is replaced. Tests that change a global option save it and
// set it back at the end.
TEST(LiteralHelpersTest, FormatColumnSizeTakesTheFirstRuleThatApplies)
{
    // For NUMBER the precision comes first, with the scale added only when it is not zero: 10 and
    // 2 give "10,2", 10 and 0 give "10". With no precision but a scale of 2 the length 22 is used.
    // Type names are compared with case, so "number" has no size.
    struct Case {
        const char* type;
        int length, precision, scale;
        const char* size;
    } cases[] = {
        {"VARCHAR2", 30, 0, 0, "30"},  {"NUMBER", 22, 0, 0, ""},   {"NUMBER", 22, 10, 0, "10"},
        {"NUMBER", 22, 10, 2, "10,2"}, {"RAW", 16, 0, 0, "16"},    {"DATE", 7, 0, 0, ""},
        {"FLOAT", 22, 126, 0, ""},     {"NUMBER", 22, 0, 2, "22"}, {"NVARCHAR2", 40, 0, 0, "40"},
        {"number", 22, 10, 0, ""},     {"CHAR", 1, 0, 0, "1"},     {"NCHAR", 10, 0, 0, "10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatColumnSize(QString::fromLatin1(c.type), c.length, c.precision, c.scale),
                  QString::fromLatin1(c.size))
            << c.type << " " << c.length << "/" << c.precision << "/" << c.scale;

    // The text is taken apart at the comma. "30" without one is all precision with scale 0, and
    // empty text gives precision 0.
    EXPECT_EQ(SizeTextPrecision(QStringLiteral("10,2")), 10);
    EXPECT_EQ(SizeTextScale(QStringLiteral("10,2")), 2);
    EXPECT_EQ(SizeTextPrecision(QStringLiteral("30")), 30);
    EXPECT_EQ(SizeTextScale(QStringLiteral("30")), 0);
    EXPECT_EQ(SizeTextPrecision(QString()), 0);
}

TEST(LiteralHelpersTest, ConstraintClauseByKind)
{
    // Check, unique and primary key put this text in brackets. For a foreign key it is added as it
    // stands, so the caller must pass the complete clause. A kind in lower case or an unknown one
    // gives an empty clause.
    const QString text = QStringLiteral("A, B");
    struct Case {
        const char* kind;
        const char* clause;
    } cases[] = {
        {"C", "CONSTRAINT N CHECK (A, B)"},
        {"CHECK", "CONSTRAINT N CHECK (A, B)"},
        {"U", "CONSTRAINT N UNIQUE (A, B)"},
        {"UNIQUE", "CONSTRAINT N UNIQUE (A, B)"},
        {"P", "CONSTRAINT N PRIMARY KEY (A, B)"},
        {"PRIMARY KEY", "CONSTRAINT N PRIMARY KEY (A, B)"},
        {"R", "CONSTRAINT N A, B"},
        {"FOREIGN KEY", "CONSTRAINT N A, B"},
        {"c", ""},
        {"primary key", ""},
        {"X", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeConstraintClause(QStringLiteral("N"), QString::fromLatin1(c.kind), text),
                  QString::fromLatin1(c.clause))
            << c.kind;
}

TEST(LiteralHelpersTest, LiteralQuoting)
{
    // Only the missing quote is added, so all four forms end up the same and quoting twice does no
    // harm.
    for (const char* v : {"abc", "'abc", "abc'", "'abc'"})
        EXPECT_EQ(QuoteLiteral(QString::fromLatin1(v)), QStringLiteral("'abc'")) << v;
    EXPECT_EQ(QuoteLiteral(QString()), QStringLiteral("''"));
    EXPECT_EQ(QuoteLiteral(QStringLiteral("''")), QStringLiteral("''"));

    // Unlike QuoteLiteral, EnsureQuoted leaves empty text empty and passes text in square brackets
    // through, so [SYSDATE] stays an expression. A lone quote is completed to a pair.
    struct Case {
        const char* value;
        const char* quoted;
    } cases[] = {
        {"", ""},   {"[SYSDATE]", "[SYSDATE]"}, {"'x", "'x'"}, {"x'", "'x'"}, {"x", "'x'"}, {"'x'", "'x'"},
        {"'", "''"}};
    for (const Case& c : cases)
        EXPECT_EQ(EnsureQuoted(QString::fromLatin1(c.value)), QString::fromLatin1(c.quoted)) << c.value;

    EXPECT_EQ(DateLiteralOf(QStringLiteral("2024/01/31")), QStringLiteral("'2024/01/31'"));
    EXPECT_EQ(DateLiteralOf(QStringLiteral("'2024/01/31'")), QStringLiteral("'2024/01/31'"));
    // Text that is not a date comes back without quotes, even when it had them, as the next line
    // shows.
    EXPECT_EQ(DateLiteralOf(QStringLiteral("12abc")), QStringLiteral("12abc"));
    EXPECT_EQ(DateLiteralOf(QStringLiteral("'12abc'")), QStringLiteral("12abc"));

    EXPECT_TRUE(HasLikeWildcard(QStringLiteral("EMP%")));
    // The underscore counts as a wildcard, so an ordinary name such as A_B is treated as a pattern
    // too.
    EXPECT_TRUE(HasLikeWildcard(QStringLiteral("A_B")));
    EXPECT_FALSE(HasLikeWildcard(QStringLiteral("EMP")));
    EXPECT_TRUE(HasSizeText(QStringLiteral("NVARCHAR2")));
    EXPECT_FALSE(HasSizeText(QStringLiteral("varchar2")));
}

TEST(LiteralHelpersTest, FindTableForAliasWalksTheFromList)
{
    // An alias is found only as the word right after a table name in a FROM list, with a single
    // delimiter between the two. After WHERE the scan finds nothing until a later FROM, as in the
    // UNION case. The alias matches in either case and the table name is returned in upper case.
    struct Case {
        const char* alias;
        const char* sql;
        const char* table;
    } cases[] = {
        {"e", "SELECT * FROM emp e WHERE e", "EMP"},
        {"E", "select e.ename from scott.emp e", "SCOTT.EMP"},
        {"d", "SELECT * FROM emp e, dept d WHERE d.", "DEPT"},
        {"e", "SELECT e", ""},                      // only in the select list
        {"e", "SELECT * FROM emp  e WHERE", ""},    // two blanks leave no previous word
        {"e", "SELECT * FROM emp\r\ne", ""},        // line break: two delimiters
        {"x", "SELECT * FROM emp WHERE a = x", ""}, // after WHERE not looked at
        {"x", "SELECT * FROM emp WHERE a = 1 UNION SELECT * FROM dept x", "DEPT"},
        {"e", "", ""},
        {"社", "SELECT * FROM 社員　社 WHERE", "社員"}, // full-width blank is a blank
        {"ｅ", "SELECT * FROM 表 ｅ", "表"},            // a double-byte character is one
        {"E", "SELECT * FROM (SELECT 1 FROM dual) e", ""},
    };
    for (const Case& c : cases) {
        // The old text must vanish in the cases without a match, where an empty result is
        // expected.
        QString table = QStringLiteral("stale");
        FindTableForAlias(QString::fromUtf8(c.alias), QString::fromUtf8(c.sql), table);
        EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.sql;
    }
}

TEST(LiteralHelpersTest, OperatorAndKeywordTests)
{
    for (const char* op : {"=", "!=", "^=", "<>", ">", ">=", "<", "<="})
        EXPECT_TRUE(IsComparisonOperator(QString::fromLatin1(op))) << op;
    // The operator has to match exactly: a leading blank or the reversed "=<" is refused.
    for (const char* op : {"=<", "==", "", " =", "LIKE"})
        EXPECT_FALSE(IsComparisonOperator(QString::fromLatin1(op))) << op;
    EXPECT_TRUE(IsLogicalOperator(QStringLiteral("and")));
    EXPECT_TRUE(IsLogicalOperator(QStringLiteral("Not")));
    EXPECT_FALSE(IsLogicalOperator(QStringLiteral("XOR")));
    EXPECT_TRUE(IsClauseKeyword(QStringLiteral("where")));
    EXPECT_TRUE(IsClauseKeyword(QStringLiteral("UNION")));
    EXPECT_FALSE(IsClauseKeyword(QStringLiteral("FROM")));
    // Ignoring case covers full-width letters as well, not only ASCII ones.
    EXPECT_TRUE(SameNameIgnoreCase(QStringLiteral("ｅｍｐ"), QStringLiteral("ＥＭＰ")));
}

TEST(LiteralHelpersTest, TimestampSelectItemBySetting)
{
    const int savedFormat = OptTimeStampFormat;
    // These two formats stand for those of the session and are used when the setting is 0.
    SessionTimestampFormat = QStringLiteral("DD-MON-RR HH.MI.SSXFF AM");
    SessionTimestampTzFormat = QStringLiteral("DD-MON-RR HH.MI.SSXFF AM TZR");
    // Setting 1 uses a fixed format, 0 that of the session, and 2 leaves the column bare. DATE is
    // never converted. Only WITH TIME ZONE gets the zone part; the LOCAL form is handled like a
    // plain timestamp. The column name is repeated as an alias, so the result keeps its name.
    struct Case {
        int setting;
        const char* type;
        const char* item;
    } cases[] = {
        {1, "DATE", "C"},
        {0, "DATE", "C"},
        {1, "TIMESTAMP(6)", "TO_CHAR(C, 'YYYY/MM/DD HH24:MI:SSXFF') C"},
        {1, "TIMESTAMP(6) WITH TIME ZONE", "TO_CHAR(C, 'YYYY/MM/DD HH24:MI:SSXFF TZH:TZM') C"},
        {1, "TIMESTAMP(6) WITH LOCAL TIME ZONE", "TO_CHAR(C, 'YYYY/MM/DD HH24:MI:SSXFF') C"},
        {0, "TIMESTAMP(6)", "TO_CHAR(C, 'DD-MON-RR HH.MI.SSXFF AM') C"},
        {0, "TIMESTAMP(9) WITH TIME ZONE", "TO_CHAR(C, 'DD-MON-RR HH.MI.SSXFF AM TZR') C"},
        {2, "TIMESTAMP(6)", "C"},
    };
    for (const Case& c : cases) {
        OptTimeStampFormat = c.setting;
        QString item;
        TimestampSelectItem(QStringLiteral("C"), QString::fromLatin1(c.type), item);
        EXPECT_EQ(item, QString::fromLatin1(c.item)) << c.setting << " " << c.type;
    }
    OptTimeStampFormat = savedFormat;
}

TEST(LiteralHelpersTest, CompletionObjectTypesFollowTheSetting)
{
    const QString saved = OptCompObjectStr;
    // Each character switches one object type on or off by its position. VIEW is off here and on
    // with "11" below.
    OptCompObjectStr = QStringLiteral("10000000000001");
    EXPECT_TRUE(IsCompletionObjectType(QStringLiteral("table")));
    EXPECT_FALSE(IsCompletionObjectType(QStringLiteral("VIEW")));
    EXPECT_TRUE(IsCompletionObjectType(QStringLiteral("TRIGGER")));
    EXPECT_FALSE(IsCompletionObjectType(QStringLiteral("KEYWORD")));
    // A shorter text is allowed: types whose position lies past its end count as switched off.
    OptCompObjectStr = QStringLiteral("11");
    EXPECT_TRUE(IsCompletionObjectType(QStringLiteral("VIEW")));
    EXPECT_FALSE(IsCompletionObjectType(QStringLiteral("SYNONYM"))); // beyond the end
    OptCompObjectStr = saved;
}

TEST(LiteralHelpersTest, ForeignKeyLabelsOfAColumn)
{
    // The column lists are in the form the lookup has to take apart: several names with a comma
    // and blank between them, different case, and a quoted name that contains a blank.
    const QList<TForeignKeyInfo> keys = {
        {QStringLiteral("FK1"), QStringLiteral("A_FK"), QStringLiteral("ORDER_ID, LINE_NO"), {}, {}},
        {QStringLiteral("FK3"), QStringLiteral("C_FK"), QStringLiteral("line_no"), {}, {}},
        {QStringLiteral("FK4"), QStringLiteral("D_FK"), QStringLiteral("\"LINE NO\", X"), {}, {}},
    };
    QString labels = QStringLiteral("stale");
    GetForeignKeysOfColumn(QStringLiteral("line_no"), keys, labels);
    // Matching ignores case, and the labels are joined in the order of the list.
    EXPECT_EQ(labels, QStringLiteral("FK1, FK3"));
    // The column is given without quotes and still matches the quoted name in FK4. LINE_NO is a
    // different name and does not match.
    GetForeignKeysOfColumn(QStringLiteral("LINE NO"), keys, labels);
    EXPECT_EQ(labels, QStringLiteral("FK4"));
    GetForeignKeysOfColumn(QStringLiteral("QTY"), keys, labels);
    EXPECT_TRUE(labels.isEmpty());
}
