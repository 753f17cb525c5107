/*
 * Gives each test its own environment, error handle and logged-on service context, and helpers
 * that run SQL through them. SetUp puts the data folder in place first, then creates env, then
 * err, and connect fills svc; the statement helpers all start from prepare, which works on svc.
 * Diagnostics go through the shared err, so errorCode and errorText have to be read before another
 * call reports into it. The folder is shared by the whole program, so a table made by one test can
 * still be there for the next.
 */
#pragma once
// Drives the exported OCI functions as the database pack does: an environment in
// UTF-8, an error handle, a logged-on service context on the embedded server with
// its data in a temporary folder.

#include "embedded/oci/OciHandles.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zelvar::test {

// The demo logons of the seeded database.
inline const char* const kAppUser = "ZELVAR";
inline const char* const kAppPassword = "zelvar";
inline const char* const kDbaUser = "SYSTEM";
inline const char* const kDbaPassword = "manager";

// One data folder for the whole test program: the server keeps its databases open.
inline void useTestDataFolder()
{
    // Both statics are initialised once, folder first because the lambda uses its path. Later
    // calls do nothing, and the folder object lives until the program ends.
    static TempFolder folder;
    static bool set = [] {
        // The last argument overwrites a value already set in the shell, so the tests cannot end
        // up in some other data folder.
        setenv("ZELVAR_SERVER_DATA", folder.path().toUtf8().constData(), 1);
        return true;
    }();
    (void)set;
}

using Row = std::vector<std::optional<std::string>>;

class OciTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        useTestDataFolder();
        // OCI_THREADED is needed because tests use handles of this environment from several
        // threads at once. The last two arguments give the same character set for ordinary and
        // national text.
        ASSERT_EQ(
            OCIEnvNlsCreate(&env, OCI_THREADED, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 873, 873),
            OCI_SUCCESS);
        ASSERT_EQ(OCIHandleAlloc(env, reinterpret_cast<void**>(&err), OCI_HTYPE_ERROR, 0, nullptr),
                  OCI_SUCCESS);
        ASSERT_EQ(connect(kAppUser, kAppPassword, svc, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    }

    void TearDown() override
    {
        // Freeing the environment also frees the handles allocated from it, so err, svc and those
        // made in connect need no call of their own. The null check matters because TearDown runs
        // even when SetUp failed.
        if (env) OCIHandleFree(env, OCI_HTYPE_ENV);
    }

    // The whole logon sequence of the pack; the new service context goes to out.
    sword connect(const std::string& user, const std::string& password, OCISvcCtx*& out, ub4 mode,
                  const std::string& server = "")
    {
        OCIServer* srv = nullptr;
        OCISession* ses = nullptr;
        OCIHandleAlloc(env, reinterpret_cast<void**>(&srv), OCI_HTYPE_SERVER, 0, nullptr);
        OCIHandleAlloc(env, reinterpret_cast<void**>(&out), OCI_HTYPE_SVCCTX, 0, nullptr);
        OCIHandleAlloc(env, reinterpret_cast<void**>(&ses), OCI_HTYPE_SESSION, 0, nullptr);
        sword rc = OCIServerAttach(srv, err, reinterpret_cast<const OraText*>(server.data()),
                                   static_cast<sb4>(server.size()), OCI_DEFAULT);
        // On failure out is already allocated but has no session, so callers must go by the
        // returned status and not by the pointer.
        if (rc != OCI_SUCCESS) return rc;
        // The server, user name and password have to be set before OCISessionBegin, which reads
        // them from the two handles.
        OCIAttrSet(out, OCI_HTYPE_SVCCTX, srv, 0, OCI_ATTR_SERVER, err);
        OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>(user.data()), static_cast<ub4>(user.size()),
                   OCI_ATTR_USERNAME, err);
        OCIAttrSet(ses, OCI_HTYPE_SESSION, const_cast<char*>(password.data()),
                   static_cast<ub4>(password.size()), OCI_ATTR_PASSWORD, err);
        rc = OCISessionBegin(out, err, ses, OCI_CRED_RDBMS, mode);
        if (rc != OCI_SUCCESS) return rc;
        // Only a session that has begun is attached to the service context; from here on
        // statements on out run as this user.
        return OCIAttrSet(out, OCI_HTYPE_SVCCTX, ses, 0, OCI_ATTR_SESSION, err);
    }

    int errorCode(OCIError* e = nullptr)
    {
        sb4 code = 0;
        OraText buf[1024];
        OCIErrorGet(e ? e : err, 1, nullptr, &code, buf, sizeof buf, OCI_HTYPE_ERROR);
        return code;
    }

    std::string errorText(OCIError* e = nullptr)
    {
        sb4 code = 0;
        OraText buf[1024] = {0};
        if (OCIErrorGet(e ? e : err, 1, nullptr, &code, buf, sizeof buf, OCI_HTYPE_ERROR) != OCI_SUCCESS)
            return {};
        return reinterpret_cast<const char*>(buf);
    }

    // A failed prepare is recorded with EXPECT, since ASSERT cannot be used in a function that
    // returns a value. The caller still gets st back, possibly null.
    OCIStmt* prepare(const std::string& sql)
    {
        OCIStmt* st = nullptr;
        EXPECT_EQ(OCIStmtPrepare2(svc, &st, err, reinterpret_cast<const OraText*>(sql.data()),
                                  static_cast<ub4>(sql.size()), nullptr, 0, OCI_NTV_SYNTAX, OCI_DEFAULT),
                  OCI_SUCCESS);
        return st;
    }

    // The type is known once the statement is prepared, so no execute is needed first.
    ub2 stmtType(OCIStmt* st)
    {
        ub2 type = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err);
        return type;
    }

    // Runs a statement that returns no rows; returns the OCI status.
    sword exec(const std::string& sql, OCISvcCtx* on = nullptr)
    {
        OCIStmt* st = prepare(sql);
        // A statement that is not a query needs an iteration count of 1. OCI_DEFAULT does not
        // commit, so changed rows stay in the session's open transaction.
        sword rc = OCIStmtExecute(on ? on : svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT);
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
        return rc;
    }

    // A failed ASSERT here leaves only run itself; the calling test goes on with its next line.
    void run(const std::string& sql) { ASSERT_EQ(exec(sql), OCI_SUCCESS) << sql << "\n" << errorText(); }

    // All rows of a query, every column read as text (NULL as nullopt).
    std::vector<Row> query(const std::string& sql, OCISvcCtx* on = nullptr)
    {
        std::vector<Row> rows;
        OCIStmt* st = prepare(sql);
        // With 0 iterations the query executes without fetching, because the buffers can only be
        // set up once the column count is known.
        sword rc = OCIStmtExecute(on ? on : svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT);
        EXPECT_EQ(rc, OCI_SUCCESS) << sql << "\n" << errorText();
        if (rc != OCI_SUCCESS) {
            OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
            return rows;
        }
        ub4 ncol = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &ncol, nullptr, OCI_ATTR_PARAM_COUNT, err);
        constexpr int kWidth = 4000;
        // The defines keep pointers into these vectors, so both are sized up front and must not
        // grow afterwards. The extra byte holds the terminator that SQLT_STR writes.
        std::vector<std::vector<char>> bufs(ncol, std::vector<char>(kWidth + 1));
        std::vector<sb2> inds(ncol);
        for (ub4 c = 0; c < ncol; ++c) {
            OCIDefine* d = nullptr;
            OCIDefineByPos(st, &d, err, c + 1, bufs[c].data(), kWidth + 1, SQLT_STR, &inds[c], nullptr,
                           nullptr, OCI_DEFAULT);
        }
        // Each fetch overwrites the same buffers, so a row is copied out before the next one. Any
        // status but OCI_SUCCESS ends the loop, and the check below accepts only OCI_NO_DATA.
        while ((rc = OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT)) == OCI_SUCCESS) {
            Row row;
            for (ub4 c = 0; c < ncol; ++c)
                row.push_back(inds[c] == -1 ? std::nullopt : std::optional<std::string>(bufs[c].data()));
            rows.push_back(std::move(row));
        }
        EXPECT_EQ(rc, OCI_NO_DATA) << errorText();
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
        return rows;
    }

    // Gives "<null>" for a NULL value, for no rows and for a failed query alike.
    std::string scalar(const std::string& sql)
    {
        auto rows = query(sql);
        return rows.empty() || rows[0].empty() || !rows[0][0] ? std::string("<null>") : *rows[0][0];
    }

    OCIEnv* env = nullptr;
    OCIError* err = nullptr;
    OCISvcCtx* svc = nullptr;
};

} // namespace zelvar::test
