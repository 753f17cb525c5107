// UTL_RAW's common functions, UNISTR, TO_NCLOB and the errors of INTERVAL functions.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Checks RAW, Unicode string and interval functions by selecting one expression at a time from
// DUAL and comparing the cell's text, then checks that malformed or out-of-range arguments raise
// the expected ORA codes. A second test gives the same engine CREATE TABLE statements with LOB
// storage clauses, valid and invalid.
class EngineRaw : public zelvar::test::EngineFixture {};

TEST_F(EngineRaw, UtlRawFunctions)
{
    struct Case {
        const char* expression;
        const char* text;
    };
    // The C++ literal halves the backslashes first, so UNISTR receives abc\00e9\\x and returns é
    // followed by one backslash. UTL_RAW.LENGTH counts bytes: two characters of three UTF-8 bytes
    // each give 6.
    const Case cases[] = {
        {"RAWTOHEX(UTL_RAW.CAST_TO_RAW('AB'))", "4142"},
        {"UTL_RAW.CAST_TO_VARCHAR2(HEXTORAW('414243'))", "ABC"},
        {"UTL_RAW.CAST_TO_VARCHAR2('414243')", "ABC"},
        {"UTL_RAW.LENGTH(UTL_RAW.CAST_TO_RAW('日本'))", "6"},
        {"UTL_RAW.LENGTH('0A0B')", "2"},
        {"RAWTOHEX(UTL_RAW.SUBSTR(HEXTORAW('0102030405'), 2, 3))", "020304"},
        {"RAWTOHEX(UTL_RAW.SUBSTR(HEXTORAW('0102030405'), -2))", "0405"},
        {"RAWTOHEX(UTL_RAW.CONCAT(HEXTORAW('01'), NULL, HEXTORAW('0203')))", "010203"},
        {"RAWTOHEX(SYS.UTL_RAW.CAST_TO_RAW('a'))", "61"},
        {"UTL_RAW.CAST_TO_RAW(NULL)", "<null>"},
        {"UNISTR('abc\\00e9\\\\x')", "abcé\\x"},
        {"UNISTR('\\D83D\\DE00')", "😀"},
        {"LENGTH(TO_NCLOB('xyz'))", "3"},
    };
    for (const Case& c : cases) {
        Rows rows = query(std::string("SELECT ") + c.expression + " FROM DUAL");
        ASSERT_EQ(rows.size(), 1u) << c.expression;
        EXPECT_EQ(rows[0][0], c.text) << c.expression;
    }
    struct Failure {
        const char* sql;
        int code;
    };
    // Position 2 lies past a one-byte RAW, hour 25 past 23 and month 13 past 11.
    const Failure failures[] = {
        {"SELECT UTL_RAW.LENGTH('XYZ') FROM DUAL", 1465},
        {"SELECT UTL_RAW.SUBSTR(HEXTORAW('01'), 2) FROM DUAL", 6502},
        {"SELECT UNISTR('\\zz') FROM DUAL", 30186},
        {"SELECT TO_DSINTERVAL('1 25:00:00') FROM DUAL", 1867},
        {"SELECT SYSDATE + TO_YMINTERVAL('01-13') FROM DUAL", 1867},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(errorOf(f.sql).code, f.code) << f.sql;
}

TEST_F(EngineRaw, LobStorageClauseNamesLobColumns)
{
    exec("CREATE TABLE LS1 (ID NUMBER, C CLOB) LOB (C) STORE AS (CHUNK 16K)");
    exec("CREATE TABLE LS2 (ID NUMBER, C CLOB, B BLOB) LOB (C, B) STORE AS SECUREFILE LS2_SEG (TABLESPACE "
         "USERS "
         "ENABLE STORAGE IN ROW CHUNK 8192 NOCACHE) PCTFREE 5");
    exec("INSERT INTO LS1 VALUES (1, 'text')");
    EXPECT_EQ(query("SELECT C FROM LS1"), (Rows{{"text"}}));
    // PCTFREE follows the LOB clause, so reading back 5 shows that parsing carried on to the
    // table's own attributes.
    EXPECT_EQ(query("SELECT PCT_FREE FROM USER_TABLES WHERE TABLE_NAME = 'LS2'"), (Rows{{"5"}}));
    // ID exists but is a NUMBER, X is no column, and the third statement lacks STORE AS, hence
    // three different codes.
    EXPECT_EQ(errorOf("CREATE TABLE LS3 (ID NUMBER, C CLOB) LOB (ID) STORE AS (CHUNK 16K)").code, 22853);
    EXPECT_EQ(errorOf("CREATE TABLE LS3 (ID NUMBER, C CLOB) LOB (X) STORE AS (CHUNK 16K)").code, 904);
    EXPECT_EQ(errorOf("CREATE TABLE LS3 (ID NUMBER, C CLOB) LOB (C) (CHUNK 16K)").code, 905);
}
