// The instance views and the statements that change them: the SGA's areas against the
// memory parameters, the counters that grow with work, system and session parameters,
// and the online redo logs with their switch history.

#include "EngineTestSupport.h"

#include <cmath>

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Checks the instance views of an embedded engine together with the ALTER SYSTEM, ALTER SESSION
// and ALTER DATABASE statements that change them. SetUp opens a SYSTEM session, and the tests send
// their administrative statements through it and read the effect back from the V$ views. Calls
// that name no session use the fixture's ordinary one, which does plain work or is refused for
// lack of rights. Inside a test the order of statements matters, because each expectation builds
// on the parameters and log groups left by the steps before it.
class EngineInstanceAdmin : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
    }
    // Both at(0) calls throw when the query gives no row, so an empty view fails the test instead
    // of passing as an empty text.
    std::string one(const std::string& sql) { return query(*dba, sql).at(0).at(0); }
    // The text passes through a double, which is exact for whole numbers up to 2^53, well above
    // the byte counts used here. A null cell reads "<null>", on which stod throws.
    int64_t number(const std::string& sql) { return std::llround(std::stod(one(sql))); }
    // Owned by the test object. Google Test builds a new one for each test, so a session parameter
    // set here does not reach the next test through this session.
    std::unique_ptr<Session> dba;
};

TEST_F(EngineInstanceAdmin, SgaAreasAgreeWithParameters)
{
    // with sga_target set the areas fill it exactly
    const int64_t target = number("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'sga_target'");
    // With a target of zero the areas would be sized the other way, which the end of this test
    // covers, and the sum below would not check the intended mode.
    EXPECT_GT(target, 0);
    EXPECT_EQ(number("SELECT SUM(BYTES) FROM V$SGASTAT"), target);
    EXPECT_EQ(number("SELECT BYTES FROM V$SGASTAT WHERE NAME = 'log_buffer'"),
              number("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'log_buffer'"));
    // a pool given a size holds that size
    exec(*dba, "ALTER SYSTEM SET shared_pool_size = 100M");
    // 100M is 100 * 1024 * 1024 = 104857600. The pool is spread over several rows, free memory
    // among them, so only their sum can equal the parameter.
    EXPECT_EQ(number("SELECT SUM(BYTES) FROM V$SGASTAT WHERE POOL = 'shared pool'"), 104857600);
    // The total must not move when one pool is resized: what the shared pool gains has to come out
    // of the other areas.
    EXPECT_EQ(number("SELECT SUM(BYTES) FROM V$SGASTAT"), target);
    EXPECT_GT(number("SELECT BYTES FROM V$SGASTAT WHERE POOL = 'shared pool' AND NAME = 'free memory'"), 0);
    // without sga_target the buffer cache is db_cache_size
    exec(*dba, "ALTER SYSTEM SET sga_target = 0");
    exec(*dba, "ALTER SYSTEM SET db_cache_size = 64M");
    // 64M is 64 * 1024 * 1024 = 67108864.
    EXPECT_EQ(number("SELECT BYTES FROM V$SGASTAT WHERE NAME = 'buffer_cache'"), 67108864);
    EXPECT_EQ(number("SELECT SUM(VALUE) FROM V$SGA"), number("SELECT SUM(BYTES) FROM V$SGASTAT"));
}

TEST_F(EngineInstanceAdmin, CountersAreNeverZeroAndGrowWithWork)
{
    // Each query works out a percentage from two or more counters. With 50 physical reads against
    // 1000 gets, the third gives (1 - 0.05) * 100 = 95.
    const char* ratios[] = {
        "SELECT ROUND((1-SUM(RELOADS)/SUM(PINS)) * 100, 2) FROM V$LIBRARYCACHE",
        "SELECT ROUND((1-SUM(GETMISSES)/SUM(GETS))*100, 2) FROM V$ROWCACHE",
        "SELECT ROUND((1 - (C.VALUE / (B.VALUE + A.VALUE))),4) * 100 FROM V$SYSSTAT A, V$SYSSTAT B, "
        "V$SYSSTAT C WHERE A.NAME = 'db block gets' AND B.NAME = 'consistent gets' AND C.NAME = 'physical "
        "reads'",
        "SELECT (VSS1.VALUE/VSS2.VALUE)*100 FROM V$SYSSTAT VSS1,V$SYSSTAT VSS2 WHERE VSS1.NAME='sorts "
        "(disk)' "
        "AND VSS2.NAME='sorts (memory)'"};
    for (const char* sql : ratios) {
        const double ratio = std::stod(one(sql));
        // The bounds are strict on purpose. The first three ratios reach 100 when their misses are
        // zero or round away, at 0.005% of the total or less, and the last one is 0 when no sort
        // went to disk.
        EXPECT_GT(ratio, 0) << sql;
        EXPECT_LT(ratio, 100) << sql;
    }
    // The count reaches 5 only if all the names exist and stand above zero, so a missing statistic
    // fails just as a zero one does.
    EXPECT_EQ(one("SELECT COUNT(*) FROM V$SYSSTAT WHERE NAME IN ('db block gets', 'consistent gets', "
                  "'physical reads', 'sorts (memory)', 'sorts (disk)') AND VALUE > 0"),
              "5");
    const char* grown[] = {"SELECT VALUE FROM V$SYSSTAT WHERE NAME = 'consistent gets'",
                           "SELECT VALUE FROM V$SYSSTAT WHERE NAME = 'sorts (memory)'",
                           "SELECT SUM(PINS) FROM V$LIBRARYCACHE", "SELECT SUM(GETS) FROM V$ROWCACHE"};
    std::vector<int64_t> before;
    for (const char* sql : grown)
        before.push_back(number(sql));
    // work in another session
    for (int k = 0; k < 20; ++k)
        query("SELECT COUNT(*) FROM EMP WHERE EMPNO > " + std::to_string(k));
    // The work ran in the fixture's session while the counters are read through dba, so growth
    // here shows that they belong to the instance. Only growth is asked for, since the reading
    // queries are work as well.
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_GT(number(grown[k]), before[k]) << grown[k];
}

TEST_F(EngineInstanceAdmin, SystemAndSessionParameters)
{
    // V$PARAMETER2 tells what can be changed where
    Rows modes =
        query(*dba, "SELECT NAME, ISSYS_MODIFIABLE, ISSES_MODIFIABLE FROM V$PARAMETER2 WHERE NAME IN "
                    "('nls_language', 'sort_area_size', 'open_cursors', 'db_block_size') ORDER BY 1");
    // These modes foretell the refusals below: db_block_size cannot be changed at system level
    // (2095), and open_cursors cannot be changed for a session (2096).
    EXPECT_EQ(modes, (Rows{{"db_block_size", "FALSE", "FALSE"},
                           {"nls_language", "FALSE", "TRUE"},
                           {"open_cursors", "IMMEDIATE", "FALSE"},
                           {"sort_area_size", "DEFERRED", "TRUE"}}));
    // a system change is seen by every session
    exec(*dba, "ALTER SYSTEM SET open_cursors = 500");
    // This session stays open to the end of the test as the one that must not notice the ALTER
    // SESSION made in dba.
    auto other = logon("SYSTEM", "manager");
    EXPECT_EQ(query(*other, "SELECT VALUE, ISMODIFIED FROM V$PARAMETER WHERE NAME = 'open_cursors'"),
              (Rows{{"500", "SYSTEM_MOD"}}));
    EXPECT_EQ(errorOf(*dba, "ALTER SYSTEM SET db_block_size = 4096").code, 2095);
    // a session change only by that session
    exec(*dba, "ALTER SESSION SET sort_area_size = 1048576");
    EXPECT_EQ(query(*dba, "SELECT VALUE, ISMODIFIED FROM V$PARAMETER WHERE NAME = 'sort_area_size'"),
              (Rows{{"1048576", "MODIFIED"}}));
    EXPECT_EQ(query(*other, "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'sort_area_size'"),
              (Rows{{"65536"}}));
    // Even in the session that changed it, V$SYSTEM_PARAMETER shows the instance's value, while
    // V$PARAMETER shows the session's own.
    EXPECT_EQ(query(*dba, "SELECT VALUE FROM V$SYSTEM_PARAMETER WHERE NAME = 'sort_area_size'"),
              (Rows{{"65536"}}));
    EXPECT_EQ(errorOf(*dba, "ALTER SESSION SET open_cursors = 10").code, 2096);
}

TEST_F(EngineInstanceAdmin, LogSwitchAndCheckpoint)
{
    const Rows before = query(*dba, "SELECT GROUP#, SEQUENCE#, STATUS FROM V$LOG ORDER BY 1");
    // An assertion that stops the test, because the sequence numbers expected further down are
    // counted on from these.
    ASSERT_EQ(before, (Rows{{"1", "159", "INACTIVE"}, {"2", "160", "INACTIVE"}, {"3", "161", "CURRENT"}}));
    const int64_t history = number("SELECT COUNT(*) FROM V$LOGHIST");
    // the history spans more than the last 30 days, with switches on most of them
    EXPECT_GT(number("SELECT COUNT(*) FROM V$LOGHIST WHERE FIRST_TIME >= SYSDATE - 30"), 100);
    // Fewer than the whole history means that at least one switch is older than 30 days.
    EXPECT_LT(number("SELECT COUNT(*) FROM V$LOGHIST WHERE FIRST_TIME >= SYSDATE - 30"), history);
    // The window touches at most six calendar days, today and the five before it, and switches
    // must fall on at least four of them.
    EXPECT_GT(number("SELECT COUNT(DISTINCT TO_CHAR(FIRST_TIME, 'yyyy/mm/dd')) FROM V$LOGHIST WHERE FIRST_TIME >= "
                     "SYSDATE - 5"),
              3);
    exec(*dba, "ALTER SYSTEM SWITCH LOGFILE");
    // The switch goes round to group 1 and gives it 161 + 1 = 162. Group 3 turns ACTIVE rather
    // than INACTIVE, as it has been closed but not yet checkpointed.
    EXPECT_EQ(query(*dba, "SELECT GROUP#, SEQUENCE#, STATUS FROM V$LOG ORDER BY 1"),
              (Rows{{"1", "162", "CURRENT"}, {"2", "160", "INACTIVE"}, {"3", "161", "ACTIVE"}}));
    EXPECT_EQ(number("SELECT COUNT(*) FROM V$LOGHIST"), history + 1);
    // The history records closed logs, so its highest sequence is 161 and not the 162 now being
    // written.
    EXPECT_EQ(query(*dba, "SELECT MAX(SEQUENCE#) FROM V$LOGHIST"), (Rows{{"161"}}));
    // the new log starts today, after the one closed
    EXPECT_EQ(query(*dba,
                    "SELECT COUNT(*) FROM V$LOG WHERE STATUS = 'CURRENT' AND TRUNC(FIRST_TIME) = "
                    "TRUNC(SYSDATE) AND FIRST_CHANGE# > (SELECT MAX(SWITCH_CHANGE#) - 1 FROM V$LOGHIST)"),
              (Rows{{"1"}}));
    exec(*dba, "ALTER SYSTEM CHECKPOINT");
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$LOG WHERE STATUS = 'ACTIVE'"), (Rows{{"0"}}));
    // only a DBA switches
    EXPECT_EQ(errorOf("ALTER SYSTEM SWITCH LOGFILE").code, 1031);
    EXPECT_EQ(errorOf("ALTER DATABASE ADD LOGFILE GROUP 9 ('/tmp/x.log') SIZE 1M").code, 1031);
}

TEST_F(EngineInstanceAdmin, LogGroupsAndMembers)
{
    exec(*dba, "ALTER DATABASE ADD LOGFILE GROUP 4 ('/u01/redo04a.log', '/u01/redo04b.log') SIZE 10M");
    EXPECT_EQ(query(*dba, "SELECT MEMBERS, BYTES, STATUS FROM V$LOG WHERE GROUP# = 4"),
              (Rows{{"2", "10485760", "UNUSED"}}));
    // No group number is given, so the engine picks the one following group 4.
    exec(*dba, "ALTER DATABASE ADD LOGFILE '/u01/redo05.log' SIZE 512K");
    EXPECT_EQ(query(*dba, "SELECT GROUP#, BYTES FROM V$LOG WHERE GROUP# = 5"), (Rows{{"5", "524288"}}));
    exec(*dba, "ALTER DATABASE ADD LOGFILE MEMBER '/u01/redo03b.log' TO GROUP 3");
    // A member added to an existing group is INVALID until it is written to; the null status marks
    // a file in normal use.
    EXPECT_EQ(
        query(*dba, "SELECT MEMBER, STATUS FROM V$LOGFILE WHERE GROUP# = 3 ORDER BY 1"),
        (Rows{{"/u01/app/oracle/oradata/zelvar/redo03.log", "<null>"}, {"/u01/redo03b.log", "INVALID"}}));
    exec(*dba, "ALTER DATABASE DROP LOGFILE MEMBER '/u01/redo04b.log'");
    EXPECT_EQ(query(*dba, "SELECT MEMBERS FROM V$LOG WHERE GROUP# = 4"), (Rows{{"1"}}));
    exec(*dba, "ALTER DATABASE DROP LOGFILE GROUP 5");
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$LOGFILE WHERE GROUP# = 5"), (Rows{{"0"}}));

    // The table relies on the steps above: group 4 is down to redo04a.log, while the current group
    // 3 still has two members, so dropping redo03b.log fails for being current and not for being
    // last.
    struct Case {
        const char* sql;
        int code;
    } refused[] = {
        {"ALTER DATABASE DROP LOGFILE GROUP 3", 1623},                             // current
        {"ALTER DATABASE DROP LOGFILE MEMBER '/u01/redo04a.log'", 361},            // last member
        {"ALTER DATABASE DROP LOGFILE MEMBER '/u01/redo03b.log'", 1609},           // of the current group
        {"ALTER DATABASE DROP LOGFILE GROUP 42", 1514},                            // no such group
        {"ALTER DATABASE DROP LOGFILE MEMBER '/nowhere.log'", 1514},               // no such member
        {"ALTER DATABASE ADD LOGFILE GROUP 4 ('/u01/other.log') SIZE 1M", 1184},   // group exists
        {"ALTER DATABASE ADD LOGFILE MEMBER '/u01/redo04a.log' TO GROUP 1", 1577}, // file in use
        {"ALTER DATABASE ADD LOGFILE MEMBER '/u01/x.log' TO GROUP 42", 1514},
    };
    for (const Case& c : refused)
        EXPECT_EQ(errorOf(*dba, c.sql).code, c.code) << c.sql;
    // the group just closed is needed for recovery until a checkpoint
    exec(*dba, "ALTER SYSTEM SWITCH LOGFILE");
    // The switch made group 3 ACTIVE, so the refusal is 1624 now and no longer the 1623 given
    // while it was current.
    EXPECT_EQ(errorOf(*dba, "ALTER DATABASE DROP LOGFILE GROUP 3").code, 1624);
    exec(*dba, "ALTER SYSTEM CHECKPOINT");
    exec(*dba, "ALTER DATABASE DROP LOGFILE GROUP 3");
    exec(*dba, "ALTER DATABASE DROP LOGFILE GROUP 2");
    // two groups are the least an instance runs with
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$LOG"), (Rows{{"2"}}));
    // The switch chose the unused group 4 ahead of groups 1 and 2.
    EXPECT_EQ(query(*dba, "SELECT GROUP# FROM V$LOG WHERE STATUS = 'CURRENT'"), (Rows{{"4"}}));
    // Group 1 is neither current nor active here, so only the minimum of two groups stands in the
    // way.
    EXPECT_EQ(errorOf(*dba, "ALTER DATABASE DROP LOGFILE GROUP 1").code, 1567);
}

TEST_F(EngineInstanceAdmin, FlushSharedPoolEmptiesTheSqlArea)
{
    query("SELECT COUNT(*) FROM EMP");
    EXPECT_NE(one("SELECT COUNT(*) FROM V$SQLAREA"), "0");
    exec(*dba, "ALTER SYSTEM FLUSH SHARED_POOL");
    // This statement contains EMP itself, so zero also requires that a statement is not counted
    // while it is running.
    EXPECT_EQ(one("SELECT COUNT(*) FROM V$SQLAREA WHERE SQL_TEXT LIKE '%EMP%'"), "0");
}
