// Feeds random statement text through the server's prepare and execute: every
// input must end in rows or an ORA error, never in a crash or another exception.
// Built as fuzz_plsql (ZELVAR_FUZZ_PLSQL), the text is the body of an anonymous block.

#include "embedded/Engine.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace zelvar::embedded;

namespace {

std::shared_ptr<Session> session;
char folder[] = "/tmp/zelvar-fuzz-XXXXXX"; // the data of this run, removed at exit

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // deeply nested statements are long: unless the run sets it, inputs may grow to 256 KB
    static std::vector<char*> args;
    bool maxLenGiven = false;
    for (int k = 0; k < *argc; ++k) {
        args.push_back((*argv)[k]);
        maxLenGiven = maxLenGiven || std::string((*argv)[k]).rfind("-max_len=", 0) == 0;
    }
    static char maxLen[] = "-max_len=262144";
    if (!maxLenGiven) {
        args.insert(args.begin() + 1, maxLen);
        args.push_back(nullptr);
        *argc += 1;
        *argv = args.data();
    }
    if (!mkdtemp(folder)) std::abort();
    setenv("ZELVAR_SERVER_DATA", folder, 1);
    std::atexit([] {
        session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    const char* user = std::getenv("ZELVAR_FUZZ_USER");
    const char* password = std::getenv("ZELVAR_FUZZ_PASSWORD");
    session = openDatabase("")->logon(user ? user : "ZELVAR", password ? password : "zelvar", 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
#ifdef ZELVAR_FUZZ_PLSQL
    const std::string sql = "DECLARE N NUMBER; S VARCHAR2(100); BEGIN\n" +
                            std::string(reinterpret_cast<const char*>(data), size) + "\nEND;";
#else
    const std::string sql(reinterpret_cast<const char*>(data), size);
#endif
    try {
        std::unique_ptr<Statement> st = session->prepare(sql);
        st->statementType();
        for (size_t i = 1; i <= st->bindNames().size(); ++i)
            st->bind(static_cast<int>(i), i % 2 ? Value::integer(static_cast<int64_t>(i)) : Value::text("x"));
        st->columns();
        if (std::unique_ptr<Cursor> cursor = st->execute()) {
            std::vector<Value> row;
            for (int n = 0; n < 50 && cursor->next(row); ++n) {
            }
        }
    } catch (const OraError&) {
    }
    try {
        session->rollback();
    } catch (const OraError&) {
    }
    return 0;
}
