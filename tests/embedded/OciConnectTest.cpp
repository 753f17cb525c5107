// Logon, server version, transactions state and handle misuse through the OCI functions.

#include "OciTestFixture.h"
#include "oci/OCIApi.h"

#include <QFile>
#include <thread>
#include <type_traits>

// The database pack calls the client library through its own table of function types: each
// must be the type this server defines the function with, or the call goes through a
// pointer of another type.
#define ZELVAR_SAME_OCI_TYPE(name)                                                                           \
    static_assert(std::is_same_v<decltype(zelvar::oci::OciFunctions::name), decltype(&::OCI##name)>, #name)
ZELVAR_SAME_OCI_TYPE(EnvNlsCreate);
ZELVAR_SAME_OCI_TYPE(HandleAlloc);
ZELVAR_SAME_OCI_TYPE(HandleFree);
ZELVAR_SAME_OCI_TYPE(DescriptorAlloc);
ZELVAR_SAME_OCI_TYPE(DescriptorFree);
ZELVAR_SAME_OCI_TYPE(ErrorGet);
ZELVAR_SAME_OCI_TYPE(AttrGet);
ZELVAR_SAME_OCI_TYPE(AttrSet);
ZELVAR_SAME_OCI_TYPE(ServerAttach);
ZELVAR_SAME_OCI_TYPE(ServerDetach);
ZELVAR_SAME_OCI_TYPE(SessionBegin);
ZELVAR_SAME_OCI_TYPE(SessionEnd);
ZELVAR_SAME_OCI_TYPE(ServerVersion);
ZELVAR_SAME_OCI_TYPE(StmtPrepare);
ZELVAR_SAME_OCI_TYPE(BindByName);
ZELVAR_SAME_OCI_TYPE(DefineByPos);
ZELVAR_SAME_OCI_TYPE(StmtExecute);
ZELVAR_SAME_OCI_TYPE(StmtFetch);
ZELVAR_SAME_OCI_TYPE(ParamGet);
ZELVAR_SAME_OCI_TYPE(TransCommit);
ZELVAR_SAME_OCI_TYPE(TransRollback);
ZELVAR_SAME_OCI_TYPE(Break);
ZELVAR_SAME_OCI_TYPE(LobGetLength);
ZELVAR_SAME_OCI_TYPE(LobRead);
ZELVAR_SAME_OCI_TYPE(Reset);
ZELVAR_SAME_OCI_TYPE(Ping);
ZELVAR_SAME_OCI_TYPE(LobWrite);
ZELVAR_SAME_OCI_TYPE(LobTrim);
#undef ZELVAR_SAME_OCI_TYPE

namespace zelvar::test {
namespace {

using OciConnectTest = OciTest;

TEST_F(OciConnectTest, ReportsServerVersionTextAndNumber)
{
    OraText buf[512] = {0};
    ASSERT_EQ(OCIServerVersion(svc, err, buf, sizeof buf, OCI_HTYPE_SVCCTX), OCI_SUCCESS);
    EXPECT_NE(std::string(reinterpret_cast<char*>(buf)).find("Release 10.2"), std::string::npos) << buf;
    ub4 version = 0;
    ASSERT_EQ(OCIServerRelease(svc, err, buf, sizeof buf, OCI_HTYPE_SVCCTX, &version), OCI_SUCCESS);
    EXPECT_EQ(version >> 24, 10u);
    // a buffer too small still gets a terminated prefix
    OraText tiny[8];
    ASSERT_EQ(OCIServerVersion(svc, err, tiny, sizeof tiny, OCI_HTYPE_SVCCTX), OCI_SUCCESS);
    EXPECT_EQ(std::strlen(reinterpret_cast<char*>(tiny)), 7u);
    EXPECT_EQ(OCIPing(svc, err, OCI_DEFAULT), OCI_SUCCESS);
}

TEST_F(OciConnectTest, WrongPasswordFailsWith1017)
{
    OCISvcCtx* other = nullptr;
    ASSERT_EQ(connect(kAppUser, "not-the-password", other, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(errorCode(), 1017);
    EXPECT_EQ(errorText().rfind("ORA-01017", 0), 0u) << errorText();
    // the failed service context has no session
    EXPECT_EQ(OCIPing(other, err, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(errorCode(), 3114);
}

TEST_F(OciConnectTest, ServerNamesResolveOnlyToDatabasesThatExistOrAreListedForCreation)
{
    const std::string folder = std::getenv("ZELVAR_SERVER_DATA");
    auto exists = [&](const char* file) {
        return QFile::exists(QString::fromStdString(folder + "/" + file));
    };
    unsetenv("ZELVAR_SERVER_CREATE");
    OCISvcCtx* other = nullptr;
    // The default database answers to an empty name and to <LOCAL> in any case.
    for (const char* name : {"", "<LOCAL>", "<local>"})
        EXPECT_EQ(connect(kAppUser, kAppPassword, other, OCI_DEFAULT, name), OCI_SUCCESS) << name;
    // A mistyped name fails and leaves no database behind.
    for (const char* name : {"ORCLL", "<LOCAL>x", "local host"}) {
        EXPECT_EQ(connect(kAppUser, kAppPassword, other, OCI_DEFAULT, name), OCI_ERROR) << name;
        EXPECT_EQ(errorCode(), 12154) << name;
        EXPECT_EQ(errorText(),
                  std::string("ORA-12154: TNS:\"") + name + "\" names no database of this server");
    }
    EXPECT_FALSE(exists("ORCLL.zdb"));
    // Names with characters no alias has are refused, never mapped onto another name's file.
    setenv("ZELVAR_SERVER_CREATE", "A_B", 1);
    ASSERT_EQ(connect(kDbaUser, kDbaPassword, other, OCI_DEFAULT, "A_B"), OCI_SUCCESS) << errorText();
    for (const char* name : {"a/b", "A B", "a:b", "A_B/", "../A_B", "a\\b"}) {
        EXPECT_EQ(connect(kDbaUser, kDbaPassword, other, OCI_DEFAULT, name), OCI_ERROR) << name;
        EXPECT_EQ(errorCode(), 12154) << name;
    }
    unsetenv("ZELVAR_SERVER_CREATE");
    EXPECT_EQ(connect(kDbaUser, kDbaPassword, other, OCI_DEFAULT, "a_b"), OCI_SUCCESS) << errorText();
    // A name listed in ZELVAR_SERVER_CREATE is made on first use and stays known.
    setenv("ZELVAR_SERVER_CREATE", "first, Second ,third", 1);
    ASSERT_EQ(connect(kDbaUser, kDbaPassword, other, OCI_DEFAULT, "second"), OCI_SUCCESS) << errorText();
    EXPECT_TRUE(exists("SECOND.zdb"));
    EXPECT_FALSE(exists("FIRST.zdb"));
    EXPECT_EQ(connect(kDbaUser, kDbaPassword, other, OCI_DEFAULT, "secon"), OCI_ERROR);
    unsetenv("ZELVAR_SERVER_CREATE");
    EXPECT_EQ(connect(kDbaUser, kDbaPassword, other, OCI_DEFAULT, "SECOND"), OCI_SUCCESS) << errorText();
    // The logon in one call resolves the same way.
    const std::string user = kAppUser, password = kAppPassword, typo = "ORCLL";
    OCISvcCtx* quick = nullptr;
    EXPECT_EQ(OCILogon(env, err, &quick, reinterpret_cast<const OraText*>(user.data()), user.size(),
                       reinterpret_cast<const OraText*>(password.data()), password.size(),
                       reinterpret_cast<const OraText*>(typo.data()), typo.size()),
              OCI_ERROR);
    EXPECT_EQ(errorCode(), 12154);
    EXPECT_FALSE(exists("ORCLL.zdb"));
}

TEST_F(OciConnectTest, UserNameIsCaseInsensitiveAndDbaCanUseSysdba)
{
    OCISvcCtx* dba = nullptr;
    ASSERT_EQ(connect(std::string(kDbaUser), kDbaPassword, dba, OCI_SYSDBA), OCI_SUCCESS) << errorText();
    OCISvcCtx* lower = nullptr;
    std::string name = kAppUser;
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(connect(name, kAppPassword, lower, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    EXPECT_EQ(scalar("SELECT USER FROM DUAL"), kAppUser);
}

TEST_F(OciConnectTest, LogonAndLogoffInOneCall)
{
    OCISvcCtx* quick = nullptr;
    std::string user = kAppUser, password = kAppPassword;
    ASSERT_EQ(OCILogon2(env, err, &quick, reinterpret_cast<const OraText*>(user.data()), user.size(),
                        reinterpret_cast<const OraText*>(password.data()), password.size(), nullptr, 0, 0),
              OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(query("SELECT 1 FROM DUAL", quick).size(), 1u);
    EXPECT_EQ(OCILogoff(quick, err), OCI_SUCCESS);
    EXPECT_EQ(OCIPing(quick, err, OCI_DEFAULT), OCI_INVALID_HANDLE);

    OCISvcCtx* denied = nullptr;
    EXPECT_EQ(OCILogon(env, err, &denied, reinterpret_cast<const OraText*>(user.data()), user.size(),
                       reinterpret_cast<const OraText*>("x"), 1, nullptr, 0),
              OCI_ERROR);
    EXPECT_EQ(errorCode(), 1017);
    EXPECT_EQ(denied, nullptr);
}

TEST_F(OciConnectTest, TransactionInProgressFollowsDmlAndCommit)
{
    exec("DROP TABLE OCI_TX_STATE");
    run("CREATE TABLE OCI_TX_STATE (N NUMBER)");
    void* ses = nullptr;
    ASSERT_EQ(OCIAttrGet(svc, OCI_HTYPE_SVCCTX, &ses, nullptr, OCI_ATTR_SESSION, err), OCI_SUCCESS);
    auto inProgress = [&] {
        int flag = -1;
        EXPECT_EQ(OCIAttrGet(ses, OCI_HTYPE_SESSION, &flag, nullptr, OCI_ATTR_TRANSACTION_IN_PROGRESS, err),
                  OCI_SUCCESS);
        return flag;
    };
    EXPECT_EQ(inProgress(), 0);
    run("INSERT INTO OCI_TX_STATE VALUES (1)");
    EXPECT_EQ(inProgress(), 1);
    ASSERT_EQ(OCITransCommit(svc, err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(inProgress(), 0);
    run("INSERT INTO OCI_TX_STATE VALUES (2)");
    ASSERT_EQ(OCITransRollback(svc, err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(inProgress(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OCI_TX_STATE"), "1");
}

TEST_F(OciConnectTest, AHandleFreedOnAnotherThreadIsRejectedHere)
{
    // This thread has just used both handles; another frees them (and makes a new one,
    // which may take the freed one's place in memory).
    OCIStmt* st = prepare("SELECT 1 FROM DUAL");
    EXPECT_EQ(stmtType(st), 1);
    OCIError* spare = nullptr;
    ASSERT_EQ(OCIHandleAlloc(env, reinterpret_cast<void**>(&spare), OCI_HTYPE_ERROR, 0, nullptr),
              OCI_SUCCESS);
    ub2 type = 0;
    ASSERT_EQ(OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, spare), OCI_SUCCESS);
    sb4 code = 0;
    ASSERT_EQ(OCIErrorGet(spare, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR), OCI_NO_DATA);
    OCIError* made = nullptr;
    std::thread([&] {
        OCIHandleFree(st, OCI_HTYPE_STMT);
        OCIHandleFree(spare, OCI_HTYPE_ERROR);
        OCIHandleAlloc(env, reinterpret_cast<void**>(&made), OCI_HTYPE_ERROR, 0, nullptr);
    }).join();
    EXPECT_EQ(OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, err), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), OCI_INVALID_HANDLE);
    // the freed error handle too, unless the new one took its place in memory
    EXPECT_EQ(OCIErrorGet(spare, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR),
              made == reinterpret_cast<void*>(spare) ? OCI_NO_DATA : OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleFree(made, OCI_HTYPE_ERROR), OCI_SUCCESS);
}

TEST_F(OciConnectTest, HandlesFoundBeforeOthersWereFreedStayFoundAndTheFreedOnesNot)
{
    // This thread uses a statement and a handle it keeps; another then frees the statement
    // among some number of other handles (fewer and more than this thread's handles found
    // can be brought up to date one by one).
    for (const int freed : {1, 2, 15, 16, 17, 40}) {
        SCOPED_TRACE(freed);
        OCIStmt* st = prepare("SELECT 1 FROM DUAL");
        OCIError* keep = nullptr;
        ASSERT_EQ(OCIHandleAlloc(env, reinterpret_cast<void**>(&keep), OCI_HTYPE_ERROR, 0, nullptr),
                  OCI_SUCCESS);
        ub2 type = 0;
        ASSERT_EQ(OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, keep), OCI_SUCCESS);
        std::thread([&] {
            for (int k = 1; k < freed; ++k) {
                OCIError* other = nullptr;
                OCIHandleAlloc(env, reinterpret_cast<void**>(&other), OCI_HTYPE_ERROR, 0, nullptr);
                OCIHandleFree(other, OCI_HTYPE_ERROR);
            }
            OCIHandleFree(st, OCI_HTYPE_STMT);
        }).join();
        EXPECT_EQ(OCIAttrGet(st, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, keep),
                  OCI_INVALID_HANDLE);
        sb4 code = 0;
        EXPECT_EQ(OCIErrorGet(keep, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR), OCI_NO_DATA);
        // a handle this thread makes after the frees is found, and once freed, no longer
        OCIStmt* next = prepare("SELECT 2 FROM DUAL");
        EXPECT_EQ(OCIAttrGet(next, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, keep), OCI_SUCCESS);
        EXPECT_EQ(type, 1); // a query
        EXPECT_EQ(OCIHandleFree(next, OCI_HTYPE_STMT), OCI_SUCCESS);
        EXPECT_EQ(OCIAttrGet(next, OCI_HTYPE_STMT, &type, nullptr, OCI_ATTR_STMT_TYPE, keep),
                  OCI_INVALID_HANDLE);
        EXPECT_EQ(OCIHandleFree(keep, OCI_HTYPE_ERROR), OCI_SUCCESS);
    }
}

TEST_F(OciConnectTest, MisusedHandlesAreRejectedWithoutCrashing)
{
    OCIStmt* st = prepare("SELECT 1 FROM DUAL");
    // wrong type, null, and a pointer that is no handle at all
    EXPECT_EQ(OCIStmtExecute(svc, reinterpret_cast<OCIStmt*>(err), err, 0, 0, nullptr, nullptr, 0),
              OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIStmtExecute(svc, st, nullptr, 0, 0, nullptr, nullptr, 0), OCI_INVALID_HANDLE);
    int notAHandle = 42;
    EXPECT_EQ(OCIStmtFetch2(reinterpret_cast<OCIStmt*>(&notAHandle), err, 1, OCI_FETCH_NEXT, 0, 0),
              OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIAttrGet(st, OCI_HTYPE_SVCCTX, nullptr, nullptr, OCI_ATTR_SERVER, err), OCI_INVALID_HANDLE);
    // a freed handle
    ASSERT_EQ(OCIHandleFree(st, OCI_HTYPE_STMT), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, 0), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIHandleFree(st, OCI_HTYPE_STMT), OCI_INVALID_HANDLE);
    // an unknown attribute is an error, not a crash
    OCIStmt* other = prepare("SELECT 1 FROM DUAL");
    ub4 value = 0;
    EXPECT_EQ(OCIAttrGet(other, OCI_HTYPE_STMT, &value, nullptr, 9999, err), OCI_ERROR);
    EXPECT_EQ(errorCode(), 24315);
    // fetching before executing, or after a describe that ran nothing
    EXPECT_EQ(OCIStmtFetch2(other, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_ERROR);
    EXPECT_EQ(errorCode(), 24338);
    ASSERT_EQ(OCIStmtExecute(svc, other, err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch2(other, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_ERROR);
    EXPECT_EQ(errorCode(), 24338);
    ASSERT_EQ(OCIStmtExecute(svc, other, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch2(other, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_SUCCESS) << errorText();
    // no error record left over after a successful call
    sb4 code = 0;
    EXPECT_EQ(OCIPing(svc, err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(OCIErrorGet(err, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR), OCI_NO_DATA);
}

TEST_F(OciConnectTest, FreeingTheEnvironmentFreesEverythingUnderIt)
{
    OCIStmt* st = prepare("SELECT 1 FROM DUAL");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    void* lob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(env, &lob, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    ASSERT_EQ(OCIHandleFree(env, OCI_HTYPE_ENV), OCI_SUCCESS);
    EXPECT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_INVALID_HANDLE);
    EXPECT_EQ(OCIDescriptorFree(lob, OCI_DTYPE_LOB), OCI_INVALID_HANDLE);
    env = nullptr;
}

} // namespace
} // namespace zelvar::test
