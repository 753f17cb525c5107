#pragma once
// The session of the benchmarks that call the embedded server's OCI functions directly:
// the environment, the error handle and the logon of the demo application user.
#include "embedded/oci/OciHandles.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zelvar::bench {

inline OCIEnv* env = nullptr;
inline OCIError* err = nullptr;
inline OCISvcCtx* svc = nullptr;

// Prints what failed with the server's message and ends the program.
[[noreturn]] inline void die(const std::string& what)
{
    sb4 code = 0;
    OraText buf[1024] = {0};
    if (err) OCIErrorGet(err, 1, nullptr, &code, buf, sizeof buf, OCI_HTYPE_ERROR);
    std::fprintf(stderr, "%s failed: %s\n", what.c_str(), reinterpret_cast<char*>(buf));
    std::exit(1);
}

inline void check(sword rc, const std::string& what)
{
    if (rc != OCI_SUCCESS) die(what);
}

// Logs on as the demo application user; ZELVAR_BENCH_USER / ZELVAR_BENCH_PASSWORD
// override it.
inline void logon()
{
    auto envOr = [](const char* name, const char* fallback) -> std::string {
        const char* v = std::getenv(name);
        return v && *v ? v : fallback;
    };
    check(OCIEnvNlsCreate(&env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 873, 873),
          "env");
    OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr);
    const std::string user = envOr("ZELVAR_BENCH_USER", "ZELVAR");
    const std::string password = envOr("ZELVAR_BENCH_PASSWORD", "zelvar");
    check(OCILogon(env, err, &svc, reinterpret_cast<const OraText*>(user.data()), ub4(user.size()),
                   reinterpret_cast<const OraText*>(password.data()), ub4(password.size()), nullptr, 0),
          "logon");
}

inline OCIStmt* prepare(const std::string& sql)
{
    OCIStmt* st = nullptr;
    check(OCIStmtPrepare2(svc, &st, err, reinterpret_cast<const OraText*>(sql.data()), ub4(sql.size()),
                          nullptr, 0, OCI_NTV_SYNTAX, 0),
          "prepare");
    return st;
}

} // namespace zelvar::bench
