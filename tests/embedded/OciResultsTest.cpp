// What OCI clients are handed: temporary LOBs written through IN OUT binds of PL/SQL, an
// error record for handle types the server does not keep, and the widths of literal columns.

#include "OciTestFixture.h"

namespace zelvar::test {
namespace {

class OciResults : public OciTest {};

TEST_F(OciResults, TemporaryLobBoundInOutTakesPlsqlWrites)
{
    void* temp = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(env, &temp, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    auto* loc = static_cast<OCILobLocator*>(temp);
    ASSERT_EQ(OCILobCreateTemporary(svc, err, loc, 0, 1, OCI_TEMP_CLOB, 0, 10), OCI_SUCCESS);
    // The name :c stands twice in the block but is one bind, as PL/SQL joins equal names. The two
    // calls append 3 and 2 characters to an empty LOB, hence the length of 5 below.
    OCIStmt* st =
        prepare("begin dbms_lob.writeappend(:c, 3, 'XYZ'); dbms_lob.writeappend(:c, 2, 'ab'); end;");
    OCIBind* b = nullptr;
    // A LOB is bound through the address of its locator pointer, hence &temp and sizeof temp. The
    // name length of -1 says that ":c" ends at its NUL.
    ASSERT_EQ(OCIBindByName(st, &b, err, reinterpret_cast<const OraText*>(":c"), -1, &temp, sizeof temp,
                            SQLT_CLOB, nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    // the locator holds what the block wrote and is still the client's temporary LOB
    oraub8 len = 0;
    ASSERT_EQ(OCILobGetLength2(svc, err, loc, &len), OCI_SUCCESS) << errorText();
    EXPECT_EQ(len, 5u);
    char buf[16] = {0};
    ub4 amount = 0;
    // LOB offsets start at 1. amount goes in as 0 and comes back as the count read, and that count
    // bounds the string built from buf.
    ASSERT_EQ(OCILobRead(svc, err, loc, &amount, 1, buf, sizeof buf, nullptr, nullptr, 0, 1), OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(std::string(buf, amount), "XYZab");
    int isTemp = 0;
    OCILobIsTemporary(env, err, loc, &isTemp);
    EXPECT_EQ(isTemp, 1);
    // The LOB is freed through its locator, so this has to come before the descriptor is freed:
    // loc and temp are the same pointer.
    EXPECT_EQ(OCILobFreeTemporary(svc, err, loc), OCI_SUCCESS);
    OCIDescriptorFree(temp, OCI_DTYPE_LOB);
}

TEST_F(OciResults, UnkeptHandleTypesFailWithAnErrorToRead)
{
    // direct path context (14) and column array (15), subscription (13)
    for (ub4 type : {14u, 15u, 13u}) {
        // The non-null start value proves that the failing call itself sets h to null.
        void* h = reinterpret_cast<void*>(1);
        EXPECT_EQ(OCIHandleAlloc(env, &h, type, 0, nullptr), OCI_ERROR) << type;
        EXPECT_EQ(h, nullptr);
        sb4 code = 0;
        OraText text[512] = {0};
        // OCIHandleAlloc takes no error handle, so its error is read from the environment. 3001 is
        // ORA-03001, unimplemented feature.
        ASSERT_EQ(OCIErrorGet(env, 1, nullptr, &code, text, sizeof text, OCI_HTYPE_ENV), OCI_SUCCESS) << type;
        EXPECT_EQ(code, 3001);
        EXPECT_NE(std::string(reinterpret_cast<char*>(text)).find("OCIHandleAlloc"), std::string::npos)
            << text;
    }
    void* h = nullptr;
    // A number that is no handle type at all gets a different answer from the types above, which
    // are recognised but refused.
    EXPECT_EQ(OCIHandleAlloc(env, &h, 9999, 0, nullptr), OCI_INVALID_HANDLE);
    // proxy authentication is not kept: its credentials attribute is refused
    OCISession* proxy = nullptr;
    ASSERT_EQ(OCIHandleAlloc(env, reinterpret_cast<void**>(&proxy), OCI_HTYPE_SESSION, 0, nullptr),
              OCI_SUCCESS);
    const ub4 proxyCredentials = 99;
    // The session handle itself was allocated without trouble, so the refusal concerns the
    // attribute: ORA-24315 is an illegal attribute type.
    EXPECT_EQ(OCIAttrSet(svc, OCI_HTYPE_SVCCTX, proxy, 0, proxyCredentials, err), OCI_ERROR);
    EXPECT_EQ(errorCode(), 24315);
}

TEST_F(OciResults, LiteralsAndUserDescribeWithTheirOwnWidths)
{
    OCIStmt* st = prepare("SELECT 'abc', USER, CAST('ab' AS CHAR(5)) FROM DUAL");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_SUCCESS)
        << errorText();
    const struct {
        // A literal is a CHAR of its own length, so 'abc' has 3. The cast counts its declared 5
        // and not the 2 of 'ab', and USER has 30 although the name read below has six letters.
        ub2 type, size;
    } want[] = {{SQLT_AFC, 3}, {SQLT_CHR, 30}, {SQLT_AFC, 5}};
    for (ub4 k = 0; k < 3; ++k) {
        void* param = nullptr;
        // Select-list positions count from 1, while want is indexed from 0.
        ASSERT_EQ(OCIParamGet(st, OCI_HTYPE_STMT, err, &param, k + 1), OCI_SUCCESS);
        ub2 type = 0, size = 0;
        OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, err);
        OCIAttrGet(param, OCI_DTYPE_PARAM, &size, nullptr, OCI_ATTR_DATA_SIZE, err);
        EXPECT_EQ(type, want[k].type) << k;
        EXPECT_EQ(size, want[k].size) << k;
    }
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    EXPECT_EQ(scalar("SELECT 'abc' || USER FROM DUAL"), "abcZELVAR");
}

} // namespace
} // namespace zelvar::test
