// DATE and TIMESTAMP values compared with each other through OCI binds: a DATE equals the
// TIMESTAMP of the same instant, whichever side is bound, cast or stored.

#include "OciTestFixture.h"
#include "embedded/oci/OciClient.h"

using namespace zelvar::test;

namespace {

// Adds two values of the same kind of data to the OCI fixture: a TIMESTAMP descriptor that tests
// set through setTimestamp, and a fixed seven-byte DATE. Tests then hand SQL text to
// fetchWithBinds, which works out from the placeholder names which of the two to bind and returns
// the answer as plain text.
class OciDatetime : public OciTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the descriptor below is allocated from the
        // env it provides.
        OciTest::SetUp();
        ASSERT_EQ(OCIDescriptorAlloc(env, reinterpret_cast<void**>(&ts), OCI_DTYPE_TIMESTAMP, 0, nullptr),
                  OCI_SUCCESS);
    }

    // The first column of the first row of sql, with :ts bound as a TIMESTAMP descriptor and
    // :d as a DATE (each only where the statement names it).
    std::string fetchWithBinds(const std::string& sql)
    {
        OCIStmt* st = prepare(sql);
        OCIBind* b = nullptr;
        // The choice is a plain text search, so :ts counts wherever it stands in the statement.
        // One bind by name serves all its occurrences, as in BETWEEN :ts AND :ts. What is passed
        // is the address of the descriptor pointer, not the descriptor. EXPECT is used since an
        // ASSERT cannot return from a function that yields a string.
        if (sql.find(":ts") != std::string::npos)
            EXPECT_EQ(OCIBindByName(st, &b, err, reinterpret_cast<const OraText*>(":ts"), 3, &ts, sizeof ts,
                                    SQLT_TIMESTAMP, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
                      OCI_SUCCESS);
        // This search also matches a longer placeholder that begins with :d, such as :ds, and
        // would then try to bind a name the statement lacks. Statements given to this helper
        // should keep to :ts and :d. The search is case-sensitive.
        if (sql.find(":d") != std::string::npos)
            EXPECT_EQ(OCIBindByName(st, &b, err, reinterpret_cast<const OraText*>(":d"), 2, date, 7, SQLT_DAT,
                                    nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
                      OCI_SUCCESS);
        char buf[200] = {0};
        sb2 ind = 0;
        OCIDefine* d = nullptr;
        std::string out;
        // Zero iterations run the query without fetching, which leaves room to define the output
        // column afterwards. A failed execute becomes text as well, so a case can expect an error
        // just as it expects a value.
        if (OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT) != OCI_SUCCESS)
            out = "<error> " + errorText();
        else {
            // SQLT_STR makes OCI convert the column, whatever its type, to null-terminated text,
            // so numbers, intervals and strings can be compared with one kind of expected value.
            OCIDefineByPos(st, &d, err, 1, buf, sizeof buf, SQLT_STR, &ind, nullptr, nullptr, OCI_DEFAULT);
            sword rc = OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
            // The return code is tested before the indicator and buffer, which hold a result only
            // after a successful fetch. An empty result or a truncated value therefore shows up as
            // "<fetch ...>" and cannot pass for an empty string. An indicator of -1 marks NULL.
            out = rc != OCI_SUCCESS ? "<fetch " + std::to_string(rc) + "> " + errorText()
                  : ind == -1       ? "<null>"
                                    : std::string(buf);
        }
        // Both paths meet here, so the statement is released after a failed execute too. The error
        // text has already been copied into out by then.
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
        return out;
    }

    void setTimestamp(int year, int month, int day, int hour, int minute, int second, ub4 nanos)
    {
        // The last two arguments give no time zone, so the value is a plain TIMESTAMP. The
        // fraction is counted in nanoseconds: 500000000 is half a second. The casts narrow
        // silently, so callers must pass a year that fits sb2 and other parts that fit ub1.
        ASSERT_EQ(OCIDateTimeConstruct(env, err, ts, static_cast<sb2>(year), static_cast<ub1>(month),
                                       static_cast<ub1>(day), static_cast<ub1>(hour),
                                       static_cast<ub1>(minute), static_cast<ub1>(second), nanos, nullptr, 0),
                  OCI_SUCCESS)
            << errorText();
    }

    // One descriptor is reused for the whole test: setTimestamp overwrites its contents, and later
    // fetchWithBinds calls bind the new value.
    OCIDateTime* ts = nullptr;
    // Oracle's seven-byte DATE form: century and year are stored plus 100 (119 - 100 = 19, 181 -
    // 100 = 81), month and day as they are, and hour, minute and second plus 1, so 1, 1, 1 is
    // midnight. A zero in the time bytes would not mean midnight.
    unsigned char date[7] = {119, 181, 12, 3, 1, 1, 1}; // 1981-12-03 00:00:00
};

} // namespace

// The demo EMP table has two rows hired on 1981-12-03 (and 1981-12-03 is a whole day).
TEST_F(OciDatetime, ADateColumnEqualsATimestampOfTheSameInstant)
{
    // This is the instant held in the date member, so :ts and :d are interchangeable in the cases
    // below.
    setTimestamp(1981, 12, 3, 0, 0, 0, 0);
    // An expected text that begins with SELECT is itself run, and its answer becomes the expected
    // value. The > and < cases use this to demand the same count from a TIMESTAMP bind as from a
    // DATE bind, without fixing a number. The counts 2 and 12 split 14 hire dates into equal and
    // unequal ones, so <> and NOT BETWEEN must return exactly the rest.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE = :ts", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE :ts = HIREDATE", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE <> :ts", "12"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE >= :ts AND HIREDATE <= :ts", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE BETWEEN :ts AND :ts", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE NOT BETWEEN :ts AND :ts", "12"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE IN (:ts, SYSDATE)", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE > :ts", "SELECT COUNT(*) FROM EMP WHERE HIREDATE > :d"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE < :ts", "SELECT COUNT(*) FROM EMP WHERE HIREDATE < :d"},
        {"SELECT COUNT(*) FROM EMP WHERE CAST(HIREDATE AS TIMESTAMP) = :d", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE = CAST(:d AS TIMESTAMP)", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE CAST(:ts AS DATE) = HIREDATE", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE = TIMESTAMP '1981-12-03 00:00:00'", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE = CAST(DATE '1981-12-03' AS TIMESTAMP)", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE TO_TIMESTAMP('1981-12-03', 'YYYY-MM-DD') = HIREDATE", "2"},
        {"SELECT CASE WHEN CAST(:d AS TIMESTAMP) = :d THEN 'Y' ELSE 'N' END FROM DUAL", "Y"},
        {"SELECT CASE WHEN SYSTIMESTAMP > SYSDATE - 1 THEN 'Y' ELSE 'N' END FROM DUAL", "Y"},
    };
    for (const Case& c : cases) {
        std::string expected = c.expected;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // starts-with test. A literal result such as "2" or "Y" passes through unchanged.
        if (expected.rfind("SELECT", 0) == 0) expected = fetchWithBinds(expected);
        EXPECT_EQ(fetchWithBinds(c.sql), expected) << c.sql;
    }
}

TEST_F(OciDatetime, AFractionOfASecondKeepsATimestampApartFromTheDate)
{
    // Half a second past midnight. A DATE holds whole seconds, so no HIREDATE can equal this
    // value; a comparison that cut the TIMESTAMP down to a DATE would wrongly find two rows.
    setTimestamp(1981, 12, 3, 0, 0, 0, 500000000);
    // The two rows at midnight now lie before :ts, so "< :ts" must count as many as "<= :d", while
    // "> :ts" still agrees with "> :d". BETWEEN :d AND :ts takes in midnight itself and gives 2.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE = :ts", "0"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE < :ts", "SELECT COUNT(*) FROM EMP WHERE HIREDATE <= :d"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE > :ts", "SELECT COUNT(*) FROM EMP WHERE HIREDATE > :d"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE BETWEEN :d AND :ts", "2"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE IN (:ts)", "0"},
    };
    for (const Case& c : cases) {
        std::string expected = c.expected;
        if (expected.rfind("SELECT", 0) == 0) expected = fetchWithBinds(expected);
        EXPECT_EQ(fetchWithBinds(c.sql), expected) << c.sql;
    }
}

// Stored DATE and TIMESTAMP columns against each other and against binds of the other type,
// in joins, keys and ORDER BY of mixed expressions.
TEST_F(OciDatetime, StoredDatesAndTimestampsCompareAsInstants)
{
    // The four rows are chosen so that equal instants sit in different columns and rows: TS of row
    // 1 equals D of row 2, row 3 differs from itself by half a second, and row 4 holds the same
    // instant twice. The index on D gives the comparisons with that column a key to search by.
    run("CREATE TABLE DT_MIX (ID NUMBER PRIMARY KEY, D DATE, TS TIMESTAMP)");
    run("CREATE INDEX DT_MIX_D ON DT_MIX (D)");
    run("INSERT INTO DT_MIX VALUES (1, NULL, TIMESTAMP '2020-01-01 00:00:01')");
    run("INSERT INTO DT_MIX VALUES (2, TIMESTAMP '2020-01-01 00:00:01', NULL)");
    run("INSERT INTO DT_MIX VALUES (3, DATE '2020-01-01', TIMESTAMP '2020-01-01 00:00:00.5')");
    run("INSERT INTO DT_MIX VALUES (4, DATE '1981-12-03', TIMESTAMP '1981-12-03 00:00:00')");
    // :ts now matches D of row 2 and TS of row 1. :d is still 1981-12-03, which only row 4 holds.
    setTimestamp(2020, 1, 1, 0, 0, 1, 0);
    // D = TS holds for row 4 alone and D < TS for row 3 alone, because the NULLs in rows 1 and 2
    // make both comparisons unknown. The self-join pairs row 1 with row 2 and row 4 with itself,
    // giving 2. The IN subquery accepts D of rows 2 and 4, and the NULL among its values does no
    // harm.
    struct Case {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"SELECT COUNT(*) FROM DT_MIX WHERE D = TS", "1"},
        {"SELECT COUNT(*) FROM DT_MIX WHERE D < TS", "1"},
        {"SELECT MIN(ID) FROM DT_MIX WHERE D = :ts", "2"},
        {"SELECT MIN(ID) FROM DT_MIX WHERE TS = :ts", "1"},
        {"SELECT ID FROM DT_MIX WHERE TS = :d", "4"},
        {"SELECT COUNT(*) FROM DT_MIX A, DT_MIX B WHERE A.TS = B.D", "2"},
        {"SELECT COUNT(*) FROM DT_MIX A WHERE A.D IN (SELECT TS FROM DT_MIX)", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fetchWithBinds(c.sql), c.expected) << c.sql;
    // ORDER BY of mixed expressions: the equal instants of rows 1 and 2 tie, ID breaks it
    struct Order {
        // Ascending, the keys run 1981 (row 4), half a second past midnight (row 3), then one
        // second past for rows 1 and 2, giving 4312. With NVL(D, TS) row 3 counts as midnight,
        // which still leaves it between row 4 and the tied pair, so descending order gives 1234,
        // or 2134 once ID descends too.
        const char* sql;
        const char* expected;
    } orders[] = {
        {"SELECT ID FROM DT_MIX ORDER BY CASE WHEN TS IS NULL THEN D ELSE TS END, ID", "4312"},
        {"SELECT ID FROM DT_MIX ORDER BY NVL(TS, D), ID", "4312"},
        {"SELECT ID FROM DT_MIX ORDER BY NVL(D, TS) DESC, ID", "1234"},
        {"SELECT ID FROM DT_MIX ORDER BY NVL(D, TS) DESC, ID DESC", "2134"},
    };
    for (const Order& o : orders) {
        std::string ids;
        // The ids are joined without a separator, which stays readable only while they have one
        // digit. A NULL id would appear as "-".
        for (const Row& r : query(o.sql))
            ids += r[0].value_or("-");
        EXPECT_EQ(ids, o.expected) << o.sql;
    }
    // the date column's key lookup finds the timestamp bind
    EXPECT_EQ(fetchWithBinds("SELECT ID FROM DT_MIX WHERE D = :ts AND ID > 0"), "2");
    run("DROP TABLE DT_MIX PURGE");
}

// OCI's interval calls, declared here as a client declares them.
extern "C" {
// Left incomplete on purpose of use: the test holds only pointers to it, and OCIDescriptorAlloc
// supplies the objects behind them.
struct OCIInterval;
sword OCIIntervalSetDaySecond(void* hndl, OCIError* err, sb4 dy, sb4 hr, sb4 mm, sb4 ss, sb4 fsec,
                              OCIInterval* result);
sword OCIIntervalGetDaySecond(void* hndl, OCIError* err, sb4* dy, sb4* hr, sb4* mm, sb4* ss, sb4* fsec,
                              const OCIInterval* interval);
sword OCIIntervalSetYearMonth(void* hndl, OCIError* err, sb4 yr, sb4 mnth, OCIInterval* result);
sword OCIIntervalGetYearMonth(void* hndl, OCIError* err, sb4* yr, sb4* mnth, const OCIInterval* interval);
}

// No statement here contains :ts or :d, so fetchWithBinds binds nothing and the descriptor is left
// unset. Year-month intervals are worked out in months: 1-2 plus 0-11 is 14 + 11 = 25 months, or
// 2-01, and 1-6 times 1.5 is 18 * 1.5 = 27 months, or 2-03. Half a month is dropped, so 0-1
// divided by 2 gives 0-00.
TEST_F(OciDatetime, IntervalFunctionsLiteralsAndDatetimeArithmetic)
{
    struct Case {
        // Month arithmetic keeps the day of the month and does not clip it: 2020-01-31 plus one
        // month would be 31 February and raises ORA-01839. Day arithmetic carries across months
        // and leap days, so 28 February to 2 March 2020 is three days.
        const char* sql;
        // An interval computed in an expression prints with nine leading digits, and nine
        // fractional digits for seconds. An error case holds only the marker and the ORA code,
        // without the message.
        const char* expected;
    } cases[] = {
        {"SELECT TO_YMINTERVAL('01-02') FROM DUAL", "+000000001-02"},
        {"SELECT TO_YMINTERVAL('-1-11') FROM DUAL", "-000000001-11"},
        {"SELECT TO_DSINTERVAL('3 04:05:06.5') FROM DUAL", "+000000003 04:05:06.500000000"},
        {"SELECT NUMTODSINTERVAL(1.5, 'HOUR') FROM DUAL", "+000000000 01:30:00.000000000"},
        {"SELECT NUMTOYMINTERVAL(30, 'month') FROM DUAL", "+000000002-06"},
        {"SELECT INTERVAL '2-3' YEAR TO MONTH FROM DUAL", "+000000002-03"},
        {"SELECT INTERVAL '90' MINUTE FROM DUAL", "+000000000 01:30:00.000000000"},
        {"SELECT INTERVAL '1 02:03' DAY TO MINUTE X FROM DUAL", "+000000001 02:03:00.000000000"},
        {"SELECT TO_YMINTERVAL('01-02') + TO_YMINTERVAL('00-11') FROM DUAL", "+000000002-01"},
        {"SELECT TO_CHAR(DATE '2020-01-31' + INTERVAL '1' DAY, 'YYYY-MM-DD HH24:MI:SS') FROM DUAL",
         "2020-02-01 00:00:00"},
        {"SELECT TO_CHAR(DATE '2020-01-15' + INTERVAL '1-1' YEAR TO MONTH, 'YYYY-MM-DD') FROM DUAL",
         "2021-02-15"},
        {"SELECT TO_CHAR(DATE '2020-03-01' - INTERVAL '1' MONTH, 'YYYY-MM-DD') FROM DUAL", "2020-02-01"},
        {"SELECT TO_CHAR(INTERVAL '36' HOUR + DATE '2020-03-01', 'YYYY-MM-DD HH24') FROM DUAL",
         "2020-03-02 12"},
        {"SELECT TO_CHAR(DATE '2020-01-01' - INTERVAL '1 12:00:00' DAY TO SECOND, 'YYYY-MM-DD HH24:MI') FROM "
         "DUAL",
         "2019-12-30 12:00"},
        {"SELECT TO_CHAR(TIMESTAMP '2020-01-01 23:59:59.5' + INTERVAL '0.75' SECOND, 'YYYY-MM-DD "
         "HH24:MI:SS.FF3') "
         "FROM DUAL",
         "2020-01-02 00:00:00.250"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE + INTERVAL '1' DAY = DATE '1981-12-04'", "2"},
        {"SELECT CASE WHEN TO_DSINTERVAL('1 00:00:00') > INTERVAL '23' HOUR THEN 'Y' ELSE 'N' END FROM DUAL",
         "Y"},
        {"SELECT CASE WHEN TO_YMINTERVAL('-0-1') < TO_YMINTERVAL('0-0') THEN 'Y' ELSE 'N' END FROM DUAL",
         "Y"},
        {"SELECT DATE '2020-01-31' + INTERVAL '1' MONTH FROM DUAL", "<error> ORA-01839"},
        {"SELECT TO_YMINTERVAL('1 year') FROM DUAL", "<error> ORA-01867"},
        {"SELECT TO_YMINTERVAL('1-0') + TO_DSINTERVAL('1 00:00:00') FROM DUAL", "<error> ORA-00932"},
        // a TIMESTAMP minus a TIMESTAMP or a DATE is an interval; two DATEs give days
        {"SELECT TIMESTAMP '2020-03-02 01:00:00.25' - TIMESTAMP '2020-02-28 00:00:00' FROM DUAL",
         "+000000003 01:00:00.250000000"},
        {"SELECT TIMESTAMP '2020-01-01 00:00:00' - TIMESTAMP '2020-01-01 00:00:01.5' FROM DUAL",
         "-000000000 00:00:01.500000000"},
        {"SELECT DATE '2020-01-02' - TIMESTAMP '2020-01-01 12:00:00' FROM DUAL",
         "+000000000 12:00:00.000000000"},
        {"SELECT DATE '2020-01-02' - DATE '2020-01-01' FROM DUAL", "1"},
        // EXTRACT reads both kinds of interval, with their sign
        {"SELECT EXTRACT(YEAR FROM INTERVAL '12-7' YEAR TO MONTH) FROM DUAL", "12"},
        {"SELECT EXTRACT(MONTH FROM TO_YMINTERVAL('-1-11')) FROM DUAL", "-11"},
        {"SELECT EXTRACT(DAY FROM INTERVAL '3 04:05:06.5' DAY TO SECOND) FROM DUAL", "3"},
        {"SELECT EXTRACT(HOUR FROM INTERVAL '3 04:05:06.5' DAY TO SECOND) FROM DUAL", "4"},
        {"SELECT EXTRACT(SECOND FROM INTERVAL '3 04:05:06.5' DAY TO SECOND) FROM DUAL", "6.5"},
        {"SELECT EXTRACT(MINUTE FROM TIMESTAMP '2020-01-01 10:00:00' - TIMESTAMP '2020-01-01 09:15:00') "
         "FROM DUAL",
         "45"},
        {"SELECT EXTRACT(DAY FROM INTERVAL '1-2' YEAR TO MONTH) FROM DUAL", "<error> ORA-30076"},
        // intervals multiplied and divided by numbers
        {"SELECT INTERVAL '1-6' YEAR TO MONTH * 1.5 FROM DUAL", "+000000002-03"},
        {"SELECT 2 * INTERVAL '1 12:00:00' DAY TO SECOND FROM DUAL", "+000000003 00:00:00.000000000"},
        {"SELECT INTERVAL '1' DAY / 3 FROM DUAL", "+000000000 08:00:00.000000000"},
        {"SELECT INTERVAL '0-1' YEAR TO MONTH / 2 FROM DUAL", "+000000000-00"},
        {"SELECT INTERVAL '1' DAY / 0 FROM DUAL", "<error> ORA-01476"},
        {"SELECT INTERVAL '1' DAY * INTERVAL '1' DAY FROM DUAL", "<error> ORA-30081"},
    };
    for (const Case& c : cases) {
        std::string got = fetchWithBinds(c.sql);
        // Keeps "<error> " (8 characters) and a code such as ORA-01839 (9 characters), 17 in all,
        // so the wording of the message does not matter.
        if (got.rfind("<error>", 0) == 0) got = got.substr(0, 17);
        EXPECT_EQ(got, c.expected) << c.sql;
    }
}

// INTERVAL and TIMESTAMP WITH [LOCAL] TIME ZONE columns: stored at their precisions, compared
// and ordered as amounts, described with OCI's codes and precisions, bound and defined through
// descriptors and as text.
TEST_F(OciDatetime, IntervalAndZonedColumnsThroughDescriptorsAndText)
{
    // The declared precisions drive the rest of this test: they limit what may be stored, set the
    // width of the printed text and come back from the describe. LTZ names no precision and is
    // later described with 6 fractional digits.
    run("CREATE TABLE IVL (ID NUMBER, YM INTERVAL YEAR(3) TO MONTH, DS INTERVAL DAY(2) TO SECOND(3), "
        "TZ TIMESTAMP(3) WITH TIME ZONE, LTZ TIMESTAMP WITH LOCAL TIME ZONE)");
    // The seconds carry four decimals but the column keeps three, so 06.7891 is read back as
    // 06.789.
    run("INSERT INTO IVL VALUES (1, INTERVAL '1-2' YEAR TO MONTH, INTERVAL '3 04:05:06.7891' DAY TO SECOND, "
        "TIMESTAMP '2020-01-01 10:00:00', TIMESTAMP '2020-01-01 10:00:00')");
    run("INSERT INTO IVL (ID, YM, DS) VALUES (2, TO_YMINTERVAL('-0-6'), TO_DSINTERVAL('0 00:00:01'))");
    run("INSERT INTO IVL (ID, YM, DS) VALUES (3, NUMTOYMINTERVAL(30, 'MONTH'), NUMTODSINTERVAL(1.5, "
        "'HOUR'))");
    // 100 days need three digits and DAY(2) has room for two, so the row must be refused and not
    // cut down. The next insert fails because a plain number is no interval. Since both fail, the
    // table still has three rows below.
    EXPECT_EQ(exec("INSERT INTO IVL (ID, DS) VALUES (4, INTERVAL '100' DAY)"), OCI_ERROR);
    EXPECT_EQ(errorCode(), 1873);
    EXPECT_EQ(exec("INSERT INTO IVL (ID, YM) VALUES (4, 5)"), OCI_ERROR);
    EXPECT_EQ(errorCode(), 932);

    auto rows = query("SELECT ID, YM, DS FROM IVL ORDER BY ID");
    // Stops the test before the indexing below could run past a shorter result.
    ASSERT_EQ(rows.size(), 3u);
    // Read from a column, the text follows the declared precisions: three year digits, two day
    // digits and three decimals, unlike the nine-digit form of computed intervals.
    EXPECT_EQ(*rows[0][1] + " " + *rows[0][2], "+001-02 +03 04:05:06.789");
    EXPECT_EQ(*rows[1][1] + " " + *rows[1][2], "-000-06 +00 00:00:01.000");
    EXPECT_EQ(*rows[2][1] + " " + *rows[2][2], "+002-06 +00 01:30:00.000");
    // Ordering goes by signed amount and not by text: YM is 14, -6 and 30 months for rows 1 to 3,
    // hence 213, and DS is about three days, one second and 90 minutes, hence 132 when descending.
    // The cases without ORDER BY expect a single row, so their result does not depend on row
    // order.
    struct Order {
        const char* sql;
        const char* expected;
    } orders[] = {
        {"SELECT ID FROM IVL ORDER BY YM", "213"},
        {"SELECT ID FROM IVL ORDER BY DS DESC", "132"},
        {"SELECT ID FROM IVL WHERE YM > INTERVAL '1' YEAR ORDER BY ID", "13"},
        {"SELECT ID FROM IVL WHERE YM < TO_YMINTERVAL('0-0')", "2"},
        {"SELECT ID FROM IVL WHERE DS = TO_DSINTERVAL('0 00:00:01')", "2"},
        {"SELECT ID FROM IVL WHERE TO_DSINTERVAL('0 01:30:00') = DS", "3"},
        {"SELECT ID FROM IVL WHERE DS BETWEEN INTERVAL '1' SECOND AND INTERVAL '2' HOUR ORDER BY ID", "23"},
        {"SELECT ID FROM IVL WHERE TZ = TIMESTAMP '2020-01-01 10:00:00' AND LTZ = TZ", "1"},
    };
    for (const Order& o : orders) {
        std::string ids;
        for (const Row& r : query(o.sql))
            ids += r[0].value_or("-");
        EXPECT_EQ(ids, o.expected) << o.sql;
    }

    // describe: type codes, leading and fractional precisions
    OCIStmt* st = prepare("SELECT YM, DS, TZ, LTZ FROM IVL");
    // Describe-only fills in the column metadata without running the query, so no defines or
    // fetches are needed.
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_SUCCESS)
        << errorText();
    // The entries follow the order of the select list: YM, DS, TZ, LTZ. A precision that a type
    // does not have is expected as 0, such as the fraction of YM.
    struct Described {
        ub2 type;
        ub1 leading, fraction;
    } described[] = {{189, 3, 0}, {190, 2, 3}, {188, 0, 3}, {232, 0, 6}};
    for (ub4 k = 0; k < 4; ++k) {
        void* param = nullptr;
        // Parameter positions start at 1 while the expected array starts at 0, hence k + 1.
        ASSERT_EQ(OCIParamGet(st, OCI_HTYPE_STMT, err, &param, k + 1), OCI_SUCCESS);
        ub2 type = 0;
        // No expected precision is 99, so an attribute call that leaves its output untouched makes
        // the comparison fail.
        ub1 lf = 99, fs = 99;
        OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, err);
        OCIAttrGet(param, OCI_DTYPE_PARAM, &lf, nullptr, OCI_ATTR_LFPRECISION, err);
        OCIAttrGet(param, OCI_DTYPE_PARAM, &fs, nullptr, OCI_ATTR_FSPRECISION, err);
        EXPECT_EQ(type, described[k].type) << k;
        EXPECT_EQ(lf, described[k].leading) << k;
        EXPECT_EQ(fs, described[k].fraction) << k;
        // OCIParamGet hands out a new descriptor for each column, and the caller has to free it.
        OCIDescriptorFree(param, OCI_DTYPE_PARAM);
    }
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);

    // binds and defines through interval descriptors
    OCIInterval *ymIn = nullptr, *dsIn = nullptr, *ymOut = nullptr, *dsOut = nullptr;
    OCIDescriptorAlloc(env, reinterpret_cast<void**>(&ymIn), OCI_DTYPE_INTERVAL_YM, 0, nullptr);
    OCIDescriptorAlloc(env, reinterpret_cast<void**>(&dsIn), OCI_DTYPE_INTERVAL_DS, 0, nullptr);
    OCIDescriptorAlloc(env, reinterpret_cast<void**>(&ymOut), OCI_DTYPE_INTERVAL_YM, 0, nullptr);
    OCIDescriptorAlloc(env, reinterpret_cast<void**>(&dsOut), OCI_DTYPE_INTERVAL_DS, 0, nullptr);
    // A negative interval carries the sign on both parts: -4 and -5 stand for minus 4 years 5
    // months. The text form shows the sign once, as -004-05.
    ASSERT_EQ(OCIIntervalSetYearMonth(env, err, -4, -5, ymIn), OCI_SUCCESS) << errorText();
    // The last number is in nanoseconds: 400000000 is 0.4 s, which the SECOND(3) column returns as
    // .400.
    ASSERT_EQ(OCIIntervalSetDaySecond(env, err, 12, 1, 2, 3, 400000000, dsIn), OCI_SUCCESS) << errorText();
    st = prepare("INSERT INTO IVL (ID, YM, DS) VALUES (5, :ym, :ds)");
    OCIBind *b1 = nullptr, *b2 = nullptr;
    // As with the timestamp, the bind takes the address of the descriptor pointer and the size of
    // that pointer.
    OCIBindByName(st, &b1, err, reinterpret_cast<const OraText*>(":ym"), 3, &ymIn, sizeof ymIn,
                  SQLT_INTERVAL_YM, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    OCIBindByName(st, &b2, err, reinterpret_cast<const OraText*>(":ds"), 3, &dsIn, sizeof dsIn,
                  SQLT_INTERVAL_DS, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    // An INSERT needs an iteration count of 1 to run once; the queries use 0 to execute without
    // fetching.
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    EXPECT_EQ(scalar("SELECT YM || ' ' || DS FROM IVL WHERE ID = 5"), "-004-05 +12 01:02:03.400");

    st = prepare("SELECT YM, DS FROM IVL WHERE ID = 1");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    OCIDefine *d1 = nullptr, *d2 = nullptr;
    // The defines may follow the execute because it fetched nothing; they must be in place before
    // OCIStmtFetch2 writes through the descriptors.
    OCIDefineByPos(st, &d1, err, 1, &ymOut, sizeof ymOut, SQLT_INTERVAL_YM, nullptr, nullptr, nullptr,
                   OCI_DEFAULT);
    OCIDefineByPos(st, &d2, err, 2, &dsOut, sizeof dsOut, SQLT_INTERVAL_DS, nullptr, nullptr, nullptr,
                   OCI_DEFAULT);
    ASSERT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    sb4 yr = 0, mo = 0, dy = 0, hr = 0, mi = 0, ss = 0, fs = 0;
    OCIIntervalGetYearMonth(env, err, &yr, &mo, ymOut);
    OCIIntervalGetDaySecond(env, err, &dy, &hr, &mi, &ss, &fs, dsOut);
    // The parts are plain integers, so the text has no padding: "4:5:6". The fraction 789000000
    // shows that the fourth decimal was lost on storing and not merely hidden when printed.
    EXPECT_EQ(std::to_string(yr) + "-" + std::to_string(mo), "1-2");
    EXPECT_EQ(std::to_string(dy) + " " + std::to_string(hr) + ":" + std::to_string(mi) + ":" +
                  std::to_string(ss) + "." + std::to_string(fs),
              "3 4:5:6.789000000");
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    // an interval bound as text goes into the column too
    run("UPDATE IVL SET DS = '-1 00:00:00' WHERE ID = 5");
    EXPECT_EQ(scalar("SELECT DS FROM IVL WHERE ID = 5"), "-01 00:00:00.000");
    run("DROP TABLE IVL PURGE");
}
