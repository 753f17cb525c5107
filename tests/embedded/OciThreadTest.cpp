// Break from a second thread, and two threads working on one session.

#include "OciTestFixture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zelvar::test {
namespace {

// Refills OCI_THREAD_NUMS with 0 to 999 before each test. Four copies joined give 1000^4 = 10^12
// rows for the break test, and N < 100 gives exactly 100 rows for the shared session test.
class OciThreadTest : public OciTest {
protected:
    void SetUp() override
    {
        OciTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // the code below would run with no session.
        if (HasFatalFailure()) return;
        // The status is ignored because the table does not exist the first time.
        exec("DROP TABLE OCI_THREAD_NUMS");
        run("CREATE TABLE OCI_THREAD_NUMS (N NUMBER)");
        OCIStmt* ins = prepare("INSERT INTO OCI_THREAD_NUMS VALUES (:1)");
        std::vector<int> n(1000);
        for (int i = 0; i < 1000; ++i)
            n[i] = i;
        OCIBind* b = nullptr;
        OCIBindByPos(ins, &b, err, 1, n.data(), sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr,
                     0);
        // One call inserts 1000 rows, taking element i of n for iteration i. The bind holds a
        // pointer to n, so n must live until this returns.
        ASSERT_EQ(OCIStmtExecute(svc, ins, err, 1000, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS),
                  OCI_SUCCESS)
            << errorText();
    }
};

TEST_F(OciThreadTest, BreakFromAnotherThreadCancelsTheRunningCall)
{
    // A count over a 10^12-row cross join runs until broken. A break that comes before the
    // call runs cancels nothing, so breaks go on until the call has ended.
    OCIStmt* st = prepare("SELECT COUNT(*) FROM OCI_THREAD_NUMS A, OCI_THREAD_NUMS B, OCI_THREAD_NUMS C, "
                          "OCI_THREAD_NUMS D");
    // The breaking thread reports into its own handle. Sharing err would let it overwrite the
    // error that the main thread checks below.
    OCIError* breakErr = nullptr;
    OCIHandleAlloc(env, reinterpret_cast<void**>(&breakErr), OCI_HTYPE_ERROR, 0, nullptr);
    std::atomic<bool> running{true};
    std::thread breaker([&] {
        while (running) {
            EXPECT_EQ(OCIBreak(svc, breakErr), OCI_SUCCESS);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto started = std::chrono::steady_clock::now();
    int count = 0;
    OCIDefine* d = nullptr;
    // Defined before the execute, because an execute of a query with 1 iteration also fetches the
    // first row into count.
    OCIDefineByPos(st, &d, err, 1, &count, sizeof count, SQLT_INT, nullptr, nullptr, nullptr, 0);
    sword rc = OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT);
    running = false;
    // Joined before anything else is called on svc, so that no late break can hit the calls that
    // follow.
    breaker.join();
    EXPECT_EQ(rc, OCI_ERROR);
    EXPECT_EQ(errorCode(), 1013);
    // The upper bound makes the test fail if the cancel takes hold only after a long wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    // After a break the service context has to be reset before it is used again.
    EXPECT_EQ(OCIReset(svc, err), OCI_SUCCESS);
    // the session goes on working
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OCI_THREAD_NUMS"), "1000");
}

TEST_F(OciThreadTest, TwoThreadsShareOneSession)
{
    exec("DROP TABLE OCI_THREAD_LOG");
    run("CREATE TABLE OCI_THREAD_LOG (T NUMBER, I NUMBER)");
    std::atomic<int> failures{0};
    // Each worker has its own error and statement handles and shares only env and svc. Failures
    // are counted in an atomic and checked after both threads have joined.
    auto worker = [&](int t) {
        OCIError* e = nullptr;
        OCIHandleAlloc(env, reinterpret_cast<void**>(&e), OCI_HTYPE_ERROR, 0, nullptr);
        for (int i = 0; i < 50; ++i) {
            std::string ins =
                "INSERT INTO OCI_THREAD_LOG VALUES (" + std::to_string(t) + ", " + std::to_string(i) + ")";
            OCIStmt* st = nullptr;
            if (OCIStmtPrepare2(svc, &st, e, reinterpret_cast<const OraText*>(ins.data()), ins.size(),
                                nullptr, 0, OCI_NTV_SYNTAX, 0) != OCI_SUCCESS ||
                OCIStmtExecute(svc, st, e, 1, 0, nullptr, nullptr, 0) != OCI_SUCCESS)
                ++failures;
            OCIStmtRelease(st, e, nullptr, 0, 0);
            const std::string sel = "SELECT N FROM OCI_THREAD_NUMS WHERE N < 100";
            if (OCIStmtPrepare2(svc, &st, e, reinterpret_cast<const OraText*>(sel.data()), sel.size(),
                                nullptr, 0, OCI_NTV_SYNTAX, 0) != OCI_SUCCESS ||
                OCIStmtExecute(svc, st, e, 0, 0, nullptr, nullptr, 0) != OCI_SUCCESS) {
                ++failures;
                continue;
            }
            // Room for 32 rows per fetch; the define's value size, sizeof(int), is also the step
            // from one element to the next.
            int n[32];
            OCIDefine* d = nullptr;
            OCIDefineByPos(st, &d, e, 1, n, sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0);
            int rows = 0;
            sword rc;
            do {
                rc = OCIStmtFetch2(st, e, 32, OCI_FETCH_NEXT, 0, 0);
                ub4 got = 0;
                // The last fetch returns OCI_NO_DATA together with the remaining rows, so the
                // count is added before the status is tested. The 100 rows come as 32 + 32 + 32
                // with OCI_SUCCESS, then 4 with OCI_NO_DATA.
                OCIAttrGet(st, OCI_HTYPE_STMT, &got, nullptr, OCI_ATTR_ROWS_FETCHED, e);
                rows += static_cast<int>(got);
            } while (rc == OCI_SUCCESS);
            if (rc != OCI_NO_DATA || rows != 100) ++failures;
            OCIStmtRelease(st, e, nullptr, 0, 0);
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
    // Two workers with 50 inserts each make 100 rows. They are not committed, but this query runs
    // in the same session and sees them.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OCI_THREAD_LOG"), "100");
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT T) FROM OCI_THREAD_LOG"), "2");
}

} // namespace
} // namespace zelvar::test
