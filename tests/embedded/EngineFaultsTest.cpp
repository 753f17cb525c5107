// Hostile statements and values: deep nesting on a small thread stack, texts holding
// NUL characters, passwords in the statements DBAs can read.

#include "EngineTestSupport.h"

#include <pthread.h>

#include <functional>

using namespace zelvar::embedded;
using zelvar::test::cellText;
using zelvar::test::Rows;

// Statements nested thousands of levels deep run on a thread with a 256 KB stack, where the engine
// must answer with its nesting error rather than exhaust the stack, and statements just under the
// limits must still run there. The work on that thread uses the fixture's session, and the thread
// is joined before the test goes on, so the two never use the session at once. The remaining tests
// send a text with NUL characters through bound values into three column types, and read the
// shared SQL views back to see that passwords were masked.
class EngineFaults : public zelvar::test::EngineFixture {};

namespace {

// The address sanitizer's red zones make every frame several times larger: the limits
// are for the program as it ships, so the sanitizer build gives the thread room for that.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kFrameGrowth = 6;
#else
constexpr size_t kFrameGrowth = 1;
#endif

// Runs work on a thread with a stack of the given size (as a client's worker thread may
// have); an exception of the work is thrown again here.
void onSmallStack(size_t bytes, const std::function<void()>& work)
{
    // With the sanitizer, 256 KB becomes 1.5 MB; otherwise the size stays as given.
    bytes *= kFrameGrowth;
    // The job lives in this function's frame and holds work by reference, which is valid only
    // because the thread is joined before the function returns.
    struct Job {
        const std::function<void()>& work;
        std::exception_ptr failure;
    } job{work, nullptr};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    auto trampoline = [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        // An exception leaving a thread's start function would end the whole program, so it is
        // carried back in the job.
        try {
            j->work();
        } catch (...) {
            j->failure = std::current_exception();
        }
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &job), 0);
    // The join must come before failure is read: until then the other thread may still be writing
    // it.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    if (job.failure) std::rethrow_exception(job.failure);
}

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int k = 0; k < n; ++k)
        out += s;
    return out;
}

} // namespace

TEST_F(EngineFaults, DeepNestingFailsWithTheNestingLimitOnASmallStack)
{
    const int deep = 9000;
    struct Case {
        std::string sql;
        int code;
        const char* words;
    } cases[] = {
        {"SELECT " + repeat("(", deep) + "1" + repeat(")", deep) + " FROM DUAL", 935, "more than 40 levels"},
        {"SELECT " + repeat("- ", deep) + "1 FROM DUAL", 935, "more than 40 levels"},
        {"SELECT " + repeat("NVL(", deep) + "1" + repeat(", 2)", deep) + " FROM DUAL", 935,
         "more than 40 levels"},
        {"SELECT " + repeat("CASE WHEN 1 = 1 THEN ", deep) + "1" + repeat(" END", deep) + " FROM DUAL", 935,
         "more than 40 levels"},
        {"SELECT * FROM " + repeat("(SELECT * FROM ", deep) + "DUAL" + repeat(")", deep), 935,
         "more than 40 levels"},
        {"SELECT 1 FROM DUAL WHERE 1 IN " + repeat("(SELECT 1 FROM DUAL WHERE 1 IN ", deep) + "(1)" +
             repeat(")", deep),
         935, "more than 40 levels"},
        {"UPDATE DEPT SET LOC = " + repeat("(", deep) + "'X'" + repeat(")", deep), 935,
         "more than 40 levels"},
        {repeat("BEGIN ", 100000) + "NULL;" + repeat(" END;", 100000), 6550,
         "nested more than 50 levels deep"},
        {"BEGIN " + repeat("IF 1 = 1 THEN ", 20000) + "NULL;" + repeat(" END IF;", 20000) + " END;", 6550,
         "nested more than 50 levels deep"},
        {"DECLARE X NUMBER; BEGIN X := " + repeat("(", deep) + "1" + repeat(")", deep) + "; END;", 935,
         "more than 40 levels"},
    };
    for (const Case& c : cases) {
        // Code 0 matches no case, so a thread that could not be started also fails the checks
        // below.
        OraError got(0, "");
        onSmallStack(256 * 1024, [&] { got = errorOf(c.sql); });
        // The text is cut to 60 characters because the longest statement here has over a million.
        EXPECT_EQ(got.code, c.code) << c.sql.substr(0, 60) << ": " << got.message;
        EXPECT_NE(got.message.find(c.words), std::string::npos) << got.message;
    }
    // the session goes on working
    EXPECT_EQ(query("SELECT 1 FROM DUAL"), (Rows{{"1"}}));
}

TEST_F(EngineFaults, NestingWithinTheLimitRuns)
{
    onSmallStack(256 * 1024, [&] {
        // 38 parentheses stay just under the 40 levels for expressions, as the 48 blocks below do
        // under the 50 for PL/SQL.
        EXPECT_EQ(query("SELECT " + repeat("(", 38) + "7" + repeat(")", 38) + " X FROM DUAL"), (Rows{{"7"}}));
        EXPECT_EQ(query("SELECT " + repeat("NVL(", 20) + "NULL" + repeat(", 3)", 20) + " X FROM DUAL"),
                  (Rows{{"3"}}));
        EXPECT_EQ(query("SELECT COUNT(*) FROM " + repeat("(SELECT * FROM ", 10) + "DEPT" + repeat(")", 10)),
                  (Rows{{"4"}}));
        exec("CREATE TABLE DEEP_OUT (N NUMBER)");
        // Both kinds of nesting meet in one statement: 48 blocks around 20 calls. NVL(5, 0) gives
        // 5 at each level, so 5 is stored.
        exec(repeat("BEGIN ", 48) + "INSERT INTO DEEP_OUT VALUES (" + repeat("NVL(", 20) + "5" +
             repeat(", 0)", 20) + ");" + repeat(" END;", 48));
    });
    EXPECT_EQ(query("SELECT N FROM DEEP_OUT"), (Rows{{"5"}}));
}

TEST_F(EngineFaults, ABoundTextHoldingNulIsStoredWhole)
{
    exec("CREATE TABLE NUL_TEXT (V VARCHAR2(20), C CLOB, L LONG)");
    // The length is given because a string built from the literal alone would end at the first
    // NUL, as "ab".
    const std::string text("ab\0cd\0", 6);
    exec("INSERT INTO NUL_TEXT VALUES (:1, :2, :3)",
         {Value::text(text), Value::text(text), Value::text(text)});
    // The six characters plus 'x' make seven; a value cut at its first NUL would leave "abx", with
    // length 3.
    exec("UPDATE NUL_TEXT SET V = :1 || 'x'", {Value::text(text)});
    auto st = app->prepare("SELECT V, C, L, LENGTH(V), LENGTH(C) FROM NUL_TEXT");
    auto cursor = st->execute();
    std::vector<Value> row;
    ASSERT_TRUE(cursor->next(row));
    EXPECT_EQ(row[0].s, text + "x");
    EXPECT_EQ(row[1].s, text);
    EXPECT_EQ(row[2].s, text);
    EXPECT_EQ(cellText(row[3]), "7");
    EXPECT_EQ(cellText(row[4]), "6");
    // and it is found by its whole value
    EXPECT_EQ(query("SELECT COUNT(*) FROM NUL_TEXT WHERE C = :1", {Value::text(text)}), (Rows{{"1"}}));
}

TEST_F(EngineFaults, PasswordsNeverReachTheSqlArea)
{
    auto dba = logon("system", "manager");
    // The forms differ on purpose: a plain password, a quoted one with a blank, lower case with
    // extra blanks, and one inside a string literal that PL/SQL runs.
    const char* statements[] = {
        "CREATE USER PW_USER IDENTIFIED BY Secret1",
        "ALTER USER PW_USER IDENTIFIED BY \"Secret 2\"",
        "alter user pw_user identified   by Secret3 ACCOUNT UNLOCK",
        "BEGIN EXECUTE IMMEDIATE 'ALTER USER PW_USER IDENTIFIED BY Secret4'; END;",
    };
    for (const char* sql : statements)
        exec(*dba, sql);
    Rows area = query(*dba, "SELECT SQL_TEXT FROM V$SQLAREA WHERE UPPER(SQL_TEXT) LIKE '%USER PW_USER%'");
    // the text parts joined per statement
    Rows text;
    std::string last;
    // The area query above holds USER PW_USER in its own text but no BY after it, so this pattern
    // passes over it.
    for (const auto& r :
         query(*dba, "SELECT HASH_VALUE, SQL_TEXT FROM V$SQLTEXT WHERE HASH_VALUE IN (SELECT "
                     "HASH_VALUE FROM V$SQLAREA WHERE UPPER(SQL_TEXT) LIKE '%USER PW_USER%BY%') "
                     "ORDER BY HASH_VALUE, PIECE")) {
        // A new hash value starts a new text. Joining relies on the order by hash and piece, and
        // lets a password split between two pieces be found.
        if (text.empty() || r[0] != last) text.push_back({""});
        text.back()[0] += r[1];
        last = r[0];
    }
    EXPECT_GE(area.size(), 4u);
    for (const Rows* rows : {&area, &text})
        for (const auto& r : *rows) {
            EXPECT_EQ(r[0].find("Secret"), std::string::npos) << r[0];
            EXPECT_NE(r[0].find("********"), std::string::npos) << r[0];
        }
    // the passwords work
    exec(*dba, "GRANT CREATE SESSION TO PW_USER");
    // Secret4 was set last, by the dynamic statement, so this logon shows that the real password
    // was executed and only the recorded text was masked.
    EXPECT_NO_THROW(logon("pw_user", "Secret4"));
}
