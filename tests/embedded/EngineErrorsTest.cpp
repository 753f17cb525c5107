// Errors as Oracle reports them, with their offsets; break and two threads on one session.

#include "EngineTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Checks how the engine fails and what state a session is in afterwards. One table of statements
// pins code, offset and message; the lock tests then use a second session to see from outside what
// a failed or open transaction still holds. The last two tests use threads: one cancels a running
// query from another thread, the other lets two threads share a session. Statements without a
// named session run on the fixture's own, so commits and rollbacks on it decide what the second
// session may lock or see.
class EngineErrors : public zelvar::test::EngineFixture {};

TEST_F(EngineErrors, CodesTextsAndOffsets)
{
    struct Case {
        const char* sql;
        int code;
        // Counted from zero in characters, not bytes: in the case with two Japanese letters NOCOL
        // is at 15, where UTF-8 bytes would give 19. A qualified name such as E.NOCOL is reported
        // at the column part, 9, and errors found while running, such as constraint violations or
        // a division by zero, have offset 0.
        int offset;
        const char* text;
    } cases[] = {
        {"SELECT * FROM NOPE", 942, 14, "ORA-00942: table or view does not exist"},
        {"SELECT ENAME, NOCOL FROM EMP", 904, 14, "ORA-00904: \"NOCOL\": invalid identifier"},
        {"SELECT '日本' X, NOCOL FROM DUAL", 904, 15, "ORA-00904: \"NOCOL\": invalid identifier"},
        {"SELECT E.NOCOL FROM EMP E", 904, 9, "ORA-00904: \"E\".\"NOCOL\": invalid identifier"},
        {"INSERT INTO DEPT VALUES (10, 'X', 'Y')", 1, 0,
         "ORA-00001: unique constraint (ZELVAR.PK_DEPT) violated"},
        {"INSERT INTO EMP (EMPNO, DEPTNO) VALUES (1, 99)", 2291, 0,
         "ORA-02291: integrity constraint (ZELVAR.FK_DEPTNO) violated - parent key not found"},
        {"DELETE FROM DEPT WHERE DEPTNO = 10", 2292, 0,
         "ORA-02292: integrity constraint (ZELVAR.FK_DEPTNO) violated - child record found"},
        {"INSERT INTO EMP (EMPNO) VALUES (NULL)", 1400, 0,
         "ORA-01400: cannot insert NULL into (\"ZELVAR\".\"EMP\".\"EMPNO\")"},
        {"SELECT * FROM SYS.DBA_USERS", 1031, 14, "ORA-01031: insufficient privileges"},
        {"SELECT SID FROM V$SESSION", 1031, 16, "ORA-01031: insufficient privileges"},
        {"SELECT 1/0 FROM DUAL", 1476, 0, "ORA-01476: divisor is equal to zero"},
        {"SELECT TO_NUMBER('x') FROM DUAL", 1722, 0, "ORA-01722: invalid number"},
        {"SELECT SYS_CONNECT_BY_PATH(ENAME) FROM EMP CONNECT BY PRIOR EMPNO = MGR", 909, 7,
         "ORA-00909: invalid number of arguments"},
        {"SELEC 1 FROM DUAL", 900, 0, "ORA-00900: invalid SQL statement"},
        {"SELECT 'abc FROM DUAL", 1756, 7, "ORA-01756: quoted string not properly terminated"},
        {"SELECT NOSEQ.NEXTVAL FROM DUAL", 942, 7, "ORA-00942: table or view does not exist"},
    };
    // Each statement fails, so none leaves rows behind that could change the result of a later
    // case.
    for (const Case& c : cases) {
        OraError e = errorOf(c.sql);
        EXPECT_EQ(e.code, c.code) << c.sql << " -> " << e.message;
        EXPECT_EQ(e.offset, c.offset) << c.sql;
        EXPECT_EQ(e.message, c.text) << c.sql;
    }
}

TEST_F(EngineErrors, NowaitLockConflict)
{
    auto other = logon("zelvar", "zelvar");
    exec("UPDATE DEPT SET LOC = 'X' WHERE DEPTNO = 40");
    // The update above is not committed, so NOWAIT must answer 54 at once instead of waiting for
    // the lock.
    OraError e = errorOf(*other, "SELECT * FROM DEPT WHERE DEPTNO = 40 FOR UPDATE NOWAIT");
    EXPECT_EQ(e.code, 54);
    app->commit();
    EXPECT_EQ(query(*other, "SELECT LOC FROM DEPT WHERE DEPTNO = 40 FOR UPDATE NOWAIT"), (Rows{{"X"}}));
    // A SELECT with FOR UPDATE changes no row but still opens a transaction, because it holds a
    // lock.
    EXPECT_TRUE(other->transactionInProgress());
}

// A failed statement gives back what it took: another session can write at once, while the
// transaction's earlier work keeps its rows and its lock.
TEST_F(EngineErrors, FailedStatementReleasesItsLock)
{
    auto other = logon("zelvar", "zelvar");
    const char* lockDept = "SELECT DEPTNO FROM DEPT WHERE DEPTNO = 40 FOR UPDATE NOWAIT";
    // Covers a duplicate key, a NULL key, a parent with children, an error while locking rows, and
    // a block whose first insert succeeds before its second fails.
    const char* failing[] = {
        "INSERT INTO DEPT VALUES (10, 'X', 'Y')",
        "UPDATE DEPT SET DEPTNO = NULL WHERE DEPTNO = 40",
        "DELETE FROM DEPT WHERE DEPTNO = 10",
        "SELECT 1/0 FROM DEPT FOR UPDATE",
        "BEGIN INSERT INTO DEPT VALUES (60, 'A', 'B'); INSERT INTO DEPT VALUES (10, 'X', 'Y'); END;",
    };
    for (const char* sql : failing) {
        EXPECT_NE(errorOf(sql).code, 0) << sql;
        // There was no earlier work, so the failed statement must not leave a transaction open.
        EXPECT_FALSE(app->transactionInProgress()) << sql;
        EXPECT_EQ(query(*other, lockDept), (Rows{{"40"}})) << sql;
        other->rollback();
        // the other session's write does not wait for the failed one
        EXPECT_EQ(exec(*other, "INSERT INTO DEPT VALUES (70, 'B', 'C')"), 1u) << sql;
        // Removes row 70, whose key the next round inserts again, and gives up the lock before the
        // next failing statement runs.
        other->rollback();
    }
    // the block's first insert went with it
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT WHERE DEPTNO = 60"), (Rows{{"0"}}));

    // within a transaction only the failed statement goes back
    exec("INSERT INTO DEPT VALUES (50, 'A', 'B')");
    EXPECT_EQ(errorOf("INSERT INTO DEPT VALUES (10, 'X', 'Y')").code, 1);
    // The block fails as a unit: its row 60 goes, while row 50 from before it stays.
    EXPECT_EQ(errorOf("BEGIN INSERT INTO DEPT VALUES (60, 'A', 'B'); "
                      "INSERT INTO DEPT VALUES (10, 'X', 'Y'); END;")
                  .code,
              1);
    EXPECT_TRUE(app->transactionInProgress());
    EXPECT_EQ(query("SELECT DEPTNO FROM DEPT WHERE DEPTNO IN (50, 60)"), (Rows{{"50"}}));
    // The open transaction has only row 50 to its name, yet locking row 40 is refused: the lock
    // reaches further than the rows written.
    EXPECT_EQ(errorOf(*other, lockDept).code, 54);
    app->commit();
    EXPECT_EQ(query(*other, "SELECT DEPTNO FROM DEPT WHERE DEPTNO IN (50, 60)"), (Rows{{"50"}}));
}

TEST_F(EngineErrors, BreakFromSecondThread)
{
    // Four unrestricted copies multiply, so 100 objects would already mean 100 million
    // combinations, which keeps the query running until a break arrives.
    auto st = app->prepare("SELECT COUNT(*) FROM ALL_OBJECTS A, ALL_OBJECTS B, ALL_OBJECTS C, ALL_OBJECTS D");
    std::atomic<bool> done{false};
    std::thread breaker([&] {
        // Breaks are repeated every 100 ms, so one that comes before the query has started is
        // followed by others.
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            app->interrupt();
        }
    });
    int code = 0;
    try {
        // Both execute and next are inside the try, since the break may surface in either.
        auto c = st->execute();
        std::vector<Value> row;
        while (c->next(row)) {
        }
    } catch (const OraError& e) {
        code = e.code;
    }
    // Must be set before the join, or the loop would never end. The join in turn makes sure that
    // no further break can hit the query at the end.
    done = true;
    breaker.join();
    EXPECT_EQ(code, 1013);
    // the session goes on working
    EXPECT_EQ(query("SELECT COUNT(*) FROM DEPT"), (Rows{{"4"}}));
}

TEST_F(EngineErrors, TwoThreadsOnOneSession)
{
    exec("CREATE TABLE TT (N NUMBER)");
    std::atomic<int> failures{0};
    // The bases 0 and 1000 give the ranges 0 to 99 and 1000 to 1099, which never overlap, so each
    // lookup must find exactly one row however the threads interleave. The rows are visible
    // without a commit because both threads use the same session.
    auto work = [&](int base) {
        for (int k = 0; k < 100; ++k) {
            try {
                exec("INSERT INTO TT VALUES (:1)", {Value::integer(base + k)});
                if (query("SELECT COUNT(*) FROM TT WHERE N = :1", {Value::integer(base + k)}) != Rows{{"1"}})
                    ++failures;
            } catch (...) {
                // An exception leaving a thread function would end the whole process, so it is
                // counted as a failure instead.
                ++failures;
            }
        }
    };
    std::thread a(work, 0), b(work, 1000);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Two threads with 100 inserts each give 200; a lost or doubled insert would change the count.
    EXPECT_EQ(query("SELECT COUNT(*) FROM TT"), (Rows{{"200"}}));
}
