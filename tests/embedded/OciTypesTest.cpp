// Values of the less common types through binds and defines: dates bound once and used
// twice, XMLType and CLOB columns as long strings, constrained casts as clients see them.

#include "OciTestFixture.h"
#include "embedded/OciClient.h"

using namespace zelvar::test;

namespace {

class OciTypes : public OciTest {
protected:
    // Executes st and fetches its first column as text (up to 64 kB).
    std::string fetchText(OCIStmt* st)
    {
        std::vector<char> buf(65536);
        sb2 ind = 0;
        OCIDefine* d = nullptr;
        if (OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT) != OCI_SUCCESS)
            return "<error> " + errorText();
        OCIDefineByPos(st, &d, err, 1, buf.data(), sb4(buf.size()), SQLT_STR, &ind, nullptr, nullptr,
                       OCI_DEFAULT);
        sword rc = OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        if (rc != OCI_SUCCESS) return "<fetch " + std::to_string(rc) + "> " + errorText();
        return ind == -1 ? "<null>" : std::string(buf.data());
    }
};

} // namespace

TEST_F(OciTypes, DateBindReachesEveryOccurrence)
{
    const unsigned char date[7] = {119, 181, 12, 3, 1, 1, 1}; // 1981-12-03 00:00:00
    const char* statements[] = {
        "SELECT COUNT(*) FROM EMP WHERE HIREDATE >= :d AND HIREDATE <= :d",
        "SELECT TO_CHAR(:d, 'YYYY-MM-DD') || '/' || TO_CHAR(:d + 1, 'YYYY-MM-DD') FROM DUAL",
        "SELECT COUNT(*) FROM EMP WHERE HIREDATE = :d OR HIREDATE = :d",
    };
    const char* expected[] = {"2", "1981-12-03/1981-12-04", "2"};
    for (size_t k = 0; k < std::size(statements); ++k) {
        OCIStmt* st = prepare(statements[k]);
        OCIBind* b = nullptr;
        ASSERT_EQ(OCIBindByName(st, &b, err, reinterpret_cast<const OraText*>(":d"), 2,
                                const_cast<unsigned char*>(date), 7, SQLT_DAT, nullptr, nullptr, nullptr, 0,
                                nullptr, OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(fetchText(st), expected[k]) << statements[k];
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    }
}

TEST_F(OciTypes, XmlTypeColumnFetchesItsText)
{
    run("CREATE TABLE XDOCS (ID NUMBER, DOC XMLTYPE)");
    std::string xml = "<r>" + std::string(1000, 'x') + "</r>";
    run("INSERT INTO XDOCS VALUES (1, '" + xml + "')");
    OCIStmt* st = prepare("SELECT DOC FROM XDOCS");
    EXPECT_EQ(fetchText(st), xml);
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    EXPECT_EQ(scalar("SELECT LENGTH(DOC) FROM XDOCS"), std::to_string(xml.size()));
}
