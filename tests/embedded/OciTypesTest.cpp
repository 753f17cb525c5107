// Values of the less common types through binds and defines: dates bound once and used
// twice, XMLType columns refused, CLOB columns as long strings, constrained casts as clients see them.

#include "OciTestFixture.h"
#include "embedded/oci/OciClient.h"

using namespace zelvar::test;

namespace {

// Adds a reader for statements that already carry binds, which query cannot take since it prepares
// its own. Failures come back as marked text, so a comparison with the expected value shows the
// error message.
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
        // Defined after the execute, which ran with 0 iterations and so fetched nothing yet. The
        // buffer size includes the terminator.
        OCIDefineByPos(st, &d, err, 1, buf.data(), sb4(buf.size()), SQLT_STR, &ind, nullptr, nullptr,
                       OCI_DEFAULT);
        sword rc = OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        if (rc != OCI_SUCCESS) return "<fetch " + std::to_string(rc) + "> " + errorText();
        return ind == -1 ? "<null>" : std::string(buf.data());
    }
};

} // namespace

// Each statement names :d twice but is bound once by name, so a bind that reached only the first
// occurrence would fail the execute or change the result.
TEST_F(OciTypes, DateBindReachesEveryOccurrence)
{
    // In the SQLT_DAT form century and year are stored plus 100 and the time parts plus 1: 119 and
    // 181 give 1981, and 1, 1, 1 is midnight.
    const unsigned char date[7] = {119, 181, 12, 3, 1, 1, 1}; // 1981-12-03 00:00:00
    const char* statements[] = {
        "SELECT COUNT(*) FROM EMP WHERE HIREDATE >= :d AND HIREDATE <= :d",
        "SELECT TO_CHAR(:d, 'YYYY-MM-DD') || '/' || TO_CHAR(:d + 1, 'YYYY-MM-DD') FROM DUAL",
        "SELECT COUNT(*) FROM EMP WHERE HIREDATE = :d OR HIREDATE = :d",
    };
    // Matched to the statements by index. The second result also shows that the bind arrives as a
    // date and not as text, since :d + 1 is the following day.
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

TEST_F(OciTypes, XmlTypeColumnIsRefusedRatherThanKeptAsAClob)
{
    // kept as a CLOB, a client would read a LOB locator where it asked for XMLTYPE
    EXPECT_EQ(exec("CREATE TABLE XDOCS (ID NUMBER, DOC XMLTYPE)"), OCI_ERROR);
    // ORA-03001 is the error for a feature that is not implemented.
    EXPECT_EQ(errorCode(), 3001);
    EXPECT_NE(errorText().find("XMLTYPE"), std::string::npos) << errorText();
    // The whole statement has to be refused, leaving no table behind without its DOC column.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'XDOCS'"), "0");
}

TEST_F(OciTypes, LongStringsGoIntoAndComeOutOfClobs)
{
    run("CREATE TABLE LONGDOCS (ID NUMBER, DOC CLOB)");
    // 100000 characters exceed what a VARCHAR2 can hold in SQL or PL/SQL. The different first and
    // last letters show whether either end was lost or shifted.
    std::string big(100000, 'q');
    big[0] = 'A';
    big.back() = 'Z';
    // The same bind goes once through a PL/SQL block and once through a plain INSERT.
    for (const char* sql : {"BEGIN INSERT INTO LONGDOCS (ID, DOC) VALUES (1, :doc); END;",
                            "INSERT INTO LONGDOCS (ID, DOC) VALUES (2, :doc)"}) {
        OCIStmt* st = prepare(sql);
        OCIBind* b = nullptr;
        // SQLT_CHR data has no terminator, so the length is passed separately in alen, which must
        // stay valid until the execute.
        ub4 alen = ub4(big.size());
        ASSERT_EQ(OCIBindByName2(st, &b, err, reinterpret_cast<const OraText*>(":doc"), 4, big.data(),
                                 int64_t(big.size()), SQLT_CHR, nullptr, &alen, nullptr, 0, nullptr,
                                 OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
            << errorText();
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    }
    // Two rows of 100000 characters each. The fetch below reads only the row with ID 1, so this
    // sum is what checks the length of the second.
    EXPECT_EQ(scalar("SELECT COUNT(*) || '/' || SUM(LENGTH(DOC)) FROM LONGDOCS"), "2/200000");
    for (ub2 dty : {ub2(SQLT_CHR), ub2(SQLT_LNG)}) {
        OCIStmt* st = prepare("SELECT DOC FROM LONGDOCS ORDER BY ID");
        ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
        // Twice the length of the value, so nothing is cut off.
        std::vector<char> buf(200000);
        sb2 ind = 0;
        ub4 rlen = 0;
        ub2 rcode = 0;
        OCIDefine* d = nullptr;
        ASSERT_EQ(OCIDefineByPos2(st, &d, err, 1, buf.data(), int64_t(buf.size()), dty, &ind, &rlen, &rcode,
                                  OCI_DEFAULT),
                  OCI_SUCCESS);
        ASSERT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_SUCCESS) << errorText();
        // Neither type writes a terminator, so the text is taken by the returned length rlen.
        EXPECT_EQ(std::string(buf.data(), rlen), big) << dty;
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    }
}

TEST_F(OciTypes, ScrollableCursorFetchesInEveryOrientation)
{
    // The order is fixed because the steps below expect certain employees at certain positions.
    OCIStmt* st = prepare("SELECT EMPNO FROM EMP ORDER BY EMPNO");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_STMT_SCROLLABLE_READONLY), OCI_SUCCESS)
        << errorText();
    // Three slots, the largest row count that a step asks for.
    int empno[3] = {};
    OCIDefine* d = nullptr;
    ASSERT_EQ(OCIDefineByPos(st, &d, err, 1, empno, sizeof empno[0], SQLT_INT, nullptr, nullptr, nullptr,
                             OCI_DEFAULT),
              OCI_SUCCESS);
    auto position = [&] {
        ub4 p = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &p, nullptr, OCI_ATTR_CURRENT_POSITION, err);
        return p;
    };
    auto fetched = [&] {
        ub4 n = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &n, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        return n;
    };
    // One fetch and what must hold after it: status, rows delivered, current position and the
    // first buffer element.
    struct Step {
        ub4 rows;
        ub2 orientation;
        sb4 offset;
        sword rc;
        ub4 fetched, position;
        // A fetch that delivers no rows leaves the buffer alone, so such a step expects the value
        // of the step before it.
        int first;
    };
    // the demo EMP holds 14 rows: 7369, 7499, 7521, ..., 7902, 7934
    const Step steps[] = {
        {1, OCI_FETCH_NEXT, 0, OCI_SUCCESS, 1, 1, 7369},
        {2, OCI_FETCH_NEXT, 0, OCI_SUCCESS, 2, 3, 7499},
        {1, OCI_FETCH_LAST, 0, OCI_SUCCESS, 1, 14, 7934},
        {1, OCI_FETCH_PRIOR, 0, OCI_SUCCESS, 1, 13, 7902},
        {1, OCI_FETCH_FIRST, 0, OCI_SUCCESS, 1, 1, 7369},
        {3, OCI_FETCH_ABSOLUTE, 5, OCI_SUCCESS, 3, 7, 7654},
        {1, OCI_FETCH_RELATIVE, -4, OCI_SUCCESS, 1, 3, 7521},
        {1, OCI_FETCH_CURRENT, 0, OCI_SUCCESS, 1, 3, 7521},
        {3, OCI_FETCH_ABSOLUTE, 13, OCI_NO_DATA, 2, 14, 7902},
        {1, OCI_FETCH_ABSOLUTE, 15, OCI_NO_DATA, 0, 14, 7902},
        {1, OCI_FETCH_RELATIVE, -20, OCI_NO_DATA, 0, 14, 7902},
        {1, OCI_FETCH_PRIOR, 0, OCI_SUCCESS, 1, 13, 7902},
    };
    // The steps depend on their order, as each starts where the last one stopped. Absolute 5 with
    // three rows reads rows 5 to 7 and stops at 7, so relative -4 lands on row 3. Absolute 13 with
    // three rows finds only 13 and 14, giving OCI_NO_DATA with 2 rows. Row 15, and relative -20
    // from 14, lie outside the result and leave the position at 14, from where prior reads row 13.
    for (const Step& step : steps) {
        // Names the orientation and offset of the step in any failure message.
        SCOPED_TRACE(std::to_string(step.orientation) + " " + std::to_string(step.offset));
        EXPECT_EQ(OCIStmtFetch2(st, err, step.rows, step.orientation, step.offset, OCI_DEFAULT), step.rc)
            << errorText();
        EXPECT_EQ(fetched(), step.fetched);
        EXPECT_EQ(position(), step.position);
        EXPECT_EQ(empno[0], step.first);
    }
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    // without the mode the cursor reads forward only
    st = prepare("SELECT EMPNO FROM EMP");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    OCIDefineByPos(st, &d, err, 1, empno, sizeof empno[0], SQLT_INT, nullptr, nullptr, nullptr, OCI_DEFAULT);
    for (ub2 orientation : {OCI_FETCH_FIRST, OCI_FETCH_LAST, OCI_FETCH_ABSOLUTE, OCI_FETCH_PRIOR}) {
        EXPECT_EQ(OCIStmtFetch2(st, err, 1, orientation, 1, OCI_DEFAULT), OCI_ERROR) << orientation;
        // ORA-24391 reports an invalid fetch operation.
        EXPECT_EQ(errorCode(), 24391);
    }
    // The refused fetches must not have moved the cursor or ended it: the next forward fetch still
    // delivers the first row.
    EXPECT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    EXPECT_EQ(empno[0], 7369);
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
}

TEST_F(OciTypes, DmlReturningIntoFillsTheBinds)
{
    run("CREATE TABLE RET (ID NUMBER, NAME VARCHAR2(20), AT DATE)");
    run("INSERT INTO RET VALUES (1, 'one', DATE '2020-01-02')");
    run("INSERT INTO RET VALUES (2, 'two', NULL)");
    // Receives the returned rows, at most three. A name slot has 21 bytes, for VARCHAR2(20) and
    // its terminator.
    struct Into {
        int id[3] = {};
        char name[3][21] = {};
        sb2 nameInd[3] = {};
        ub4 count = 0;
    };
    // binds :n (in) by name, :id and :name (out) as arrays of three
    auto runReturning = [&](const std::string& sql, Into& out, const char* in) {
        OCIStmt* st = prepare(sql);
        OCIBind *bi = nullptr, *bn = nullptr, *bv = nullptr;
        // A name length of -1 means the placeholder is null-terminated. The 3 is the array's
        // capacity, and out.count receives the number of rows returned; only this bind asks for
        // it, as both arrays fill together.
        OCIBindByName(st, &bi, err, reinterpret_cast<const OraText*>(":id"), -1, out.id, sizeof out.id[0],
                      SQLT_INT, nullptr, nullptr, nullptr, 3, &out.count, OCI_DEFAULT);
        OCIBindByName(st, &bn, err, reinterpret_cast<const OraText*>(":name"), -1, out.name,
                      sizeof out.name[0], SQLT_STR, out.nameInd, nullptr, nullptr, 3, nullptr, OCI_DEFAULT);
        // Bound only when the statement contains :v, since binding a name that is not in the
        // statement is an error.
        if (in)
            OCIBindByName(st, &bv, err, reinterpret_cast<const OraText*>(":v"), -1, const_cast<char*>(in),
                          sb4(std::strlen(in) + 1), SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr,
                          OCI_DEFAULT);
        // The output arrays are filled during this call, so no fetch follows and the statement can
        // be released at once.
        sword rc = OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT);
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
        return rc;
    };
    Into a;
    ASSERT_EQ(runReturning(
                  "INSERT INTO RET (ID, NAME) VALUES (3, :v) RETURNING ID * 10, UPPER(NAME) INTO :id, :name",
                  a, "three"),
              OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(a.count, 1u);
    // The expressions are evaluated on the new row: 3 * 10 = 30, and the name in capitals.
    EXPECT_EQ(a.id[0], 30);
    EXPECT_STREQ(a.name[0], "THREE");
    Into u;
    ASSERT_EQ(runReturning("UPDATE RET SET NAME = NAME || :v WHERE ID < 3 RETURNING ID, NAME INTO :id, :name",
                           u, "!"),
              OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(u.count, 2u);
    // The order of the returned rows is not fixed, so the ids are checked by their sum, 1 + 2 = 3,
    // and the names by the order in which the ids came.
    EXPECT_EQ(u.id[0] + u.id[1], 3);
    EXPECT_EQ(std::string(u.name[0]) + std::string(u.name[1]), u.id[0] == 1 ? "one!two!" : "two!one!");
    Into d;
    ASSERT_EQ(runReturning("DELETE FROM RET WHERE ID = 2 RETURN ID, NAME INTO :id, :name", d, nullptr),
              OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(d.count, 1u);
    // A DELETE returns the values the row had before it went, here with the "!" added by the
    // update.
    EXPECT_STREQ(d.name[0], "two!");
    Into none;
    ASSERT_EQ(runReturning("DELETE FROM RET WHERE ID = 99 RETURNING ID, NAME INTO :id, :name", none, nullptr),
              OCI_SUCCESS);
    // Matching no row is a success with a count of 0, and the first name indicator is set to NULL.
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(none.nameInd[0], -1);
    // Three rows were inserted and one was deleted, which leaves IDs 1 and 3.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM RET"), "2");
    // more rows than the bind holds
    run("INSERT INTO RET (ID) SELECT LEVEL + 10 FROM DUAL CONNECT BY LEVEL <= 4");
    // Rows 11 to 14 join the two that are left, so the update returns six rows to binds that hold
    // three.
    Into many;
    EXPECT_EQ(runReturning("UPDATE RET SET NAME = 'x' RETURNING ID, NAME INTO :id, :name", many, nullptr),
              OCI_ERROR);
    EXPECT_EQ(errorCode(), 1422);
    // One returned expression stands against two INTO targets. Nothing is bound here, so the
    // mismatch has to be reported ahead of the missing binds.
    EXPECT_EQ(exec("DELETE FROM RET RETURNING ID INTO :id, :name"), OCI_ERROR);
    EXPECT_EQ(errorCode(), 913);
}
