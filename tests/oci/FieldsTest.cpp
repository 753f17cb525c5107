// Field types, value storage, dates and the updating table of a query.
#include "oci/OCIDataSet.h"
#include "oci/OCIFields.h"

#include <gtest/gtest.h>

using namespace zelvar::oci;

// Checks the conversions between Oracle's column descriptions, bytes and texts and the values a
// data set works with, none of which needs a session. Most tests run a table of inputs with
// expected results and print the failing input. The date tests go from text to a day number and
// back, so the parser and the formatter check each other.
TEST(Fields, OracleTypesMapToFixedFieldTypes)
{
    // Precision decides whether a NUMBER fits an integer field: 4 digits give ftSmallint and 9
    // give ftInteger, but 10 can exceed 2147483647 and give ftFloat. A scale of 2 or -127, or no
    // precision, also gives ftFloat. Character set form 2 makes a VARCHAR2 wide, while a CLOB
    // keeps its type.
    struct Case {
        uint16_t type;
        int precision, scale, form;
        TFieldType expected;
    } cases[] = {
        {otVarchar2, 0, 0, 1, ftString},     {otVarchar2, 0, 0, 2, ftWideString},
        {otChar, 0, 0, 1, ftFixedChar},      {otNumber, 0, 0, 1, ftFloat},
        {otNumber, 0, -127, 1, ftFloat},     {otNumber, 4, 0, 1, ftSmallint},
        {otNumber, 9, 0, 1, ftInteger},      {otNumber, 10, 0, 1, ftFloat},
        {otNumber, 8, 2, 1, ftFloat},        {otDate, 0, 0, 1, ftDateTime},
        {otTimestamp, 0, 0, 1, ftTimeStamp}, {otTimestampTz, 0, 0, 1, ftTimeStamp},
        {otLong, 0, 0, 1, ftMemo},           {otLongRaw, 0, 0, 1, ftBlob},
        {otRaw, 0, 0, 1, ftVarBytes},        {otClob, 0, 0, 1, ftOraClob},
        {otClob, 0, 0, 2, ftOraClob},        {otBlob, 0, 0, 1, ftOraBlob},
        {otRowid, 0, 0, 1, ftString},        {otBinaryDouble, 0, 0, 1, ftFloat},
    };
    for (const Case& c : cases) {
        ColumnDescription d;
        d.oracleType = c.type;
        d.precision = c.precision;
        d.scale = c.scale;
        d.charsetForm = c.form;
        EXPECT_EQ(fieldTypeOf(d), c.expected) << c.type << " " << c.precision << "," << c.scale;
    }
    // Names are looked up by the type's number, so the list must have one entry per type. The
    // fixed numbers below fail if an enumerator is inserted ahead of them.
    EXPECT_EQ(FieldTypeNames().size(), kFieldTypeCount);
    EXPECT_EQ(FieldTypeNames()[ftMemo], QStringLiteral("ftMemo"));
    EXPECT_EQ(int(ftMemo), 16);
    EXPECT_EQ(int(ftOraBlob), 30);
    EXPECT_EQ(int(ftOraClob), 31);
}

TEST(Fields, RecordStoreKeepsNullsEmptiesAndLongValues)
{
    RecordStore store;
    // 300000 bytes is more than a two-byte length can hold (65535), so this cell fails if the
    // store cuts lengths short.
    const QByteArray big(300000, 'x');
    CellRef cells[4] = {{"abc", 3, false}, {}, {"", 0, false}, {big.constData(), int(big.size()), false}};
    const char* rec = store.add(cells, 4);
    // The second record is added before the first is decoded, which shows that a pointer from add
    // stays valid after later adds. Each record is decoded with the cell count it was added with.
    const char* rec2 = store.add(cells, 2);
    CellRef out[4];
    RecordStore::decode(rec, 4, out);
    EXPECT_EQ(out[0].bytes(), QByteArray("abc"));
    EXPECT_TRUE(out[1].null);
    EXPECT_FALSE(out[2].null);
    EXPECT_EQ(out[2].size, 0);
    EXPECT_EQ(out[3].bytes(), big);
    RecordStore::decode(rec2, 2, out);
    EXPECT_EQ(out[0].bytes(), QByteArray("abc"));
}

TEST(Fields, DatesRoundTripThroughOracleForm)
{
    double v = 0;
    ASSERT_TRUE(parseDateTime(QStringLiteral("2026/12/14 08:30:05"), QString(), &v));
    EXPECT_EQ(formatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss"), v),
              QStringLiteral("2026/12/14 08:30:05"));
    const QByteArray d = dateTimeToDate(v);
    ASSERT_EQ(d.size(), 7);
    EXPECT_EQ(static_cast<unsigned char>(d[0]), 120); // century 20 + 100
    EXPECT_EQ(static_cast<unsigned char>(d[1]), 126); // year 26 + 100
    // The seven bytes hold whole seconds, so a value without a fraction comes back unchanged.
    EXPECT_DOUBLE_EQ(dateToDateTime(d.constData()), v);
    ASSERT_TRUE(
        parseDateTime(QStringLiteral("14.12.2026 08:30:05"), QStringLiteral("dd.mm.yyyy hh:nn:ss"), &v));
    EXPECT_EQ(formatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), v),
              QStringLiteral("14.12.2026 08:30:05"));
    // The whole part of a value counts days from 1899-12-30, and the time of day is the fraction
    // that floor removes.
    EXPECT_DOUBLE_EQ(std::floor(v), 46370.0);
    EXPECT_FALSE(parseDateTime(QStringLiteral("not a date"), QString(), &v));
    // Timestamp texts as the server writes them
    double ts = 0;
    // The two-digit year 26 is read as 2026. Microseconds are cut to milliseconds, not rounded:
    // .563962 gives .563, where rounding would give .564.
    ASSERT_TRUE(parseDateTime(QStringLiteral("26-12-14 08:30:05.563962"), QString(), &ts));
    EXPECT_EQ(formatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss.zzz"), ts),
              QStringLiteral("2026/12/14 08:30:05.563"));
    // The digits after the point are a decimal fraction, so .1 means 100 milliseconds and not 1.
    ASSERT_TRUE(parseDateTime(QStringLiteral("1999-01-02 03:04:05.1"), QString(), &ts));
    EXPECT_EQ(formatDateTime(QStringLiteral("yyyy/mm/dd hh:nn:ss.zzz"), ts),
              QStringLiteral("1999/01/02 03:04:05.100"));
    EXPECT_FALSE(parseDateTime(QStringLiteral("2026-13-01"), QString(), &ts));
    EXPECT_EQ(normalizeNumberText(QStringLiteral(".5")), QStringLiteral("0.5"));
    EXPECT_EQ(normalizeNumberText(QStringLiteral("-.5")), QStringLiteral("-0.5"));
}

TEST(Fields, DateTimeFormatWritesWhatFormatDateTimeWrites)
{
    double v = 0;
    ASSERT_TRUE(parseDateTime(QStringLiteral("2026-03-04 05:06:07.089"), QString(), &v));
    double early = 0;
    // A date before 1899 has a negative day number, and its year must keep the leading zero when
    // written as yyyy.
    ASSERT_TRUE(parseDateTime(QStringLiteral("0987-11-12"), QString(), &early));
    struct Case {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        {"yyyy/mm/dd hh:nn:ss.zzz", v, "2026/03/04 05:06:07.089"},
        {"yy-m-d h:n:s", v, "26-3-4 5:6:7"},
        {"hh:mm", v, "05:06"}, // mm after an hour is minutes
        {"yyyy\"年\"m\"月\"d\"日\"", v, "2026年3月4日"},
        {"'at' yyyy/mm/dd", early, "at 0987/11/12"},
        {"yyyy/mm/dd", std::floor(v), "2026/03/04"},
    };
    QString appended = QStringLiteral(">");
    for (const Case& c : cases) {
        const QString format = QString::fromUtf8(c.format);
        EXPECT_EQ(formatDateTime(format, c.value), QString::fromUtf8(c.text)) << c.format;
        // A format object is built once and can then write many values. It must agree with the
        // one-shot function both when it returns a text and when it appends to one.
        const DateTimeFormat once(format);
        EXPECT_EQ(once.format(c.value), QString::fromUtf8(c.text)) << c.format;
        once.appendTo(appended, c.value);
    }
    // Each value is appended after what the text held.
    QString expected = QStringLiteral(">");
    for (const Case& c : cases)
        expected += QString::fromUtf8(c.text);
    EXPECT_EQ(appended, expected);
}

TEST(Fields, UpdatingTableIsTheSingleTableOfASelect)
{
    // An empty table name means that no single table can be updated, as for a comma list, a join
    // or a statement that is no SELECT. The name comes back as written, with its schema, case and
    // quotes but without the alias. The FROM inside the parenthesised subquery is passed over, so
    // EMP is found and not DUAL.
    struct Case {
        const char* sql;
        const char* table;
    } cases[] = {
        {"SELECT ROWID, T.* FROM EMP T", "EMP"},
        {"select * from scott.emp where deptno = 10", "scott.emp"},
        {"SELECT * FROM \"Scott\".\"Emp\" ORDER BY 1", "\"Scott\".\"Emp\""},
        {"/* c */ SELECT A FROM T1, T2", ""},
        {"SELECT A FROM T1 JOIN T2 ON T1.X = T2.X", ""},
        {"SELECT (SELECT 1 FROM DUAL) FROM EMP E WHERE 1 = 1", "EMP"},
        {"UPDATE EMP SET A = 1", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tableOfSelect(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
    EXPECT_EQ(quoteColumn(QStringLiteral("ENAME")), QStringLiteral("ENAME"));
    // Oracle folds an unquoted name to upper case, so Mixed would be looked up as MIXED without
    // its quotes.
    EXPECT_EQ(quoteColumn(QStringLiteral("Mixed")), QStringLiteral("\"Mixed\""));
    // An expression's heading is not a column name, whereas letters outside ASCII are allowed in
    // one.
    EXPECT_FALSE(isColumnName(QStringLiteral("MAX(SID)")));
    EXPECT_TRUE(isColumnName(QStringLiteral("社員名")));
}
