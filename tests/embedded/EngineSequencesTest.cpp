// Sequence values as Oracle gives them: NUMBERs of up to 28 digits, exact past 64 bits; the
// limits of MAXVALUE; ALTER SEQUENCE on a sequence already in use; LAST_NUMBER in the dictionary.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EngineSequences : public zelvar::test::EngineFixture {};

TEST_F(EngineSequences, ValuesPast64BitsStayExactUpToMaxvalue)
{
    exec("CREATE SEQUENCE BIG START WITH 9223372036854775806 MAXVALUE 9223372036854775809 NOCACHE");
    struct Step {
        const char* value; // NULL: ORA-08004
    } steps[] = {{"9223372036854775806"},
                 {"9223372036854775807"},
                 {"9223372036854775808"},
                 {"9223372036854775809"},
                 {nullptr}};
    for (const Step& s : steps) {
        if (!s.value) {
            EXPECT_EQ(errorOf("SELECT BIG.NEXTVAL FROM DUAL").message,
                      "ORA-08004: sequence BIG.NEXTVAL exceeds MAXVALUE and cannot be instantiated");
            continue;
        }
        EXPECT_EQ(query("SELECT TO_CHAR(BIG.NEXTVAL) FROM DUAL"), (Rows{{s.value}}));
    }
    EXPECT_EQ(query("SELECT TO_CHAR(BIG.CURRVAL), TO_CHAR(BIG.CURRVAL + 1) FROM DUAL"),
              (Rows{{"9223372036854775809", "9223372036854775810"}}));
    // into a table as it is
    exec("CREATE TABLE T (N NUMBER)");
    exec("INSERT INTO T VALUES (BIG.CURRVAL)");
    EXPECT_EQ(query("SELECT TO_CHAR(N) FROM T"), (Rows{{"9223372036854775809"}}));

    // the longest values (NOMAXVALUE is 27 nines), with a cache
    exec("CREATE SEQUENCE HUGE START WITH 999999999999999999999999990 INCREMENT BY 4");
    EXPECT_EQ(query("SELECT TO_CHAR(HUGE.NEXTVAL) FROM DUAL"), (Rows{{"999999999999999999999999990"}}));
    EXPECT_EQ(query("SELECT TO_CHAR(HUGE.NEXTVAL) FROM DUAL"), (Rows{{"999999999999999999999999994"}}));
    EXPECT_EQ(query("SELECT TO_CHAR(HUGE.NEXTVAL) FROM DUAL"), (Rows{{"999999999999999999999999998"}}));
    EXPECT_EQ(errorOf("SELECT HUGE.NEXTVAL FROM DUAL").code, 8004);
    // the dictionary's mark is never below a value handed out
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'BIG' AND LAST_NUMBER > "
                    "9223372036854775809"),
              (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'HUGE' AND LAST_NUMBER > "
                    "999999999999999999999999998"),
              (Rows{{"1"}}));
}

TEST_F(EngineSequences, AlterOfASequenceInUse)
{
    exec("CREATE SEQUENCE S");
    EXPECT_EQ(query("SELECT S.NEXTVAL FROM DUAL"), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT LAST_NUMBER FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S'"), (Rows{{"21"}}));
    // the cached values are given up: the next is the last given plus the new increment
    exec("ALTER SEQUENCE S INCREMENT BY 100");
    EXPECT_EQ(query("SELECT S.NEXTVAL FROM DUAL"), (Rows{{"101"}}));
    EXPECT_EQ(query("SELECT S.NEXTVAL FROM DUAL"), (Rows{{"201"}}));
    // another session of the process sees the same sequence
    auto other = logon("zelvar", "zelvar");
    EXPECT_EQ(query(*other, "SELECT S.NEXTVAL FROM DUAL"), (Rows{{"301"}}));
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"ALTER SEQUENCE S MAXVALUE 300", 4009},
        {"ALTER SEQUENCE S MINVALUE 302", 4007},
        {"ALTER SEQUENCE S START WITH 5", 2283},
        {"ALTER SEQUENCE S MINVALUE 10 MAXVALUE 5", 4004},
        {"ALTER SEQUENCE S MAXVALUE 301", 0},
        {"CREATE SEQUENCE S2 START WITH 10 MAXVALUE 5", 4008},
        {"CREATE SEQUENCE S2 START WITH 1 MINVALUE 5", 4006},
        {"CREATE SEQUENCE S2 MINVALUE 5 MAXVALUE 5", 4004},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.sql).code, c.code) << c.sql;
    EXPECT_EQ(errorOf("SELECT S.NEXTVAL FROM DUAL").code, 8004);
    EXPECT_EQ(query("SELECT MAX_VALUE, INCREMENT_BY FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'S'"),
              (Rows{{"301", "100"}}));
    // a sequence never used starts at its start whatever the new increment
    exec("CREATE SEQUENCE FRESH START WITH 7");
    exec("ALTER SEQUENCE FRESH INCREMENT BY 5");
    EXPECT_EQ(query("SELECT FRESH.NEXTVAL FROM DUAL"), (Rows{{"7"}}));
    EXPECT_EQ(query("SELECT FRESH.NEXTVAL FROM DUAL"), (Rows{{"12"}}));
}

// A range of values is reserved in a commit of the sequence store that reaches the disk before
// the range's first value is handed out (a crash of the machine must not give it again). The
// first range is the cache, synced before its first value; once half of a range is used the next
// one is reserved (LAST_NUMBER, the store's mark, shows it) and synced while the values of the
// range in use go on, and its first value waits for that sync. A range reserved ahead holds whole
// caches, more where values go faster than the store syncs (how many depends on the disk), never
// past 64 caches.
TEST_F(EngineSequences, RangesAreReservedAheadAndSyncedBeforeTheirFirstValue)
{
    exec("CREATE SEQUENCE SYNCED CACHE 4");
    const std::string last = "SELECT LAST_NUMBER FROM USER_SEQUENCES WHERE SEQUENCE_NAME = 'SYNCED'";
    const std::string next = "SELECT SYNCED.NEXTVAL FROM DUAL";
    const auto mark = [&] { return std::stoll(query(last)[0][0]); };
    int64_t before = 1, aheadFirst = 0, syncsAtReservation = 0, rangeEnd = 0;
    for (int value = 1; value <= 1000; ++value) {
        SCOPED_TRACE(value);
        const int64_t syncs = logSyncCount();
        ASSERT_EQ(query(next), (Rows{{std::to_string(value)}}));
        if (value == 1) {
            EXPECT_GT(logSyncCount(), syncs); // synced before it returned
            EXPECT_EQ(mark(), 5);
            rangeEnd = 5;
            before = 5;
        }
        // the first value of a range reserved ahead: that range's sync has ended
        if (value == aheadFirst) {
            EXPECT_GT(logSyncCount(), syncsAtReservation);
            rangeEnd = before;
        }
        const int64_t now = mark();
        if (value == 2) EXPECT_GT(now, 5); // half of the first range used: the next one reserved
        if (now != before) {
            // a range reserved ahead: whole caches, at most 64, starting where the last one ended
            EXPECT_LT(aheadFirst, value); // the range reserved before was taken first
            EXPECT_EQ((now - before) % 4, 0);
            EXPECT_LE(now - before, 64 * 4);
            EXPECT_LE(value, rangeEnd); // reserved while the range in use still had values
            aheadFirst = before;
            syncsAtReservation = syncs;
            before = now;
        }
        EXPECT_GT(now, value);
    }
    // another session of the process goes on with the same ranges
    auto other = logon("zelvar", "zelvar");
    EXPECT_EQ(query(*other, next), (Rows{{"1001"}}));
}
