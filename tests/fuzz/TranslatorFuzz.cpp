// Feeds random statement text through the server's prepare and execute: every
// input must end in rows or an ORA error, never in a crash or another exception.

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

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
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
    const std::string sql(reinterpret_cast<const char*>(data), size);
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
