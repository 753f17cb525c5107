// Prepare, statement types, binds, describe, errors with offsets and savepoints
// through the OCI functions.

#include "OciTestFixture.h"

#include <array>

namespace zelvar::test {
namespace {

using OciStatementTest = OciTest;

// No case is executed, so T need not exist: the type has to come from the text alone. Some cases
// put a block comment, blanks or a line comment ended by CRLF before the first keyword, and these
// must be skipped to find it.
TEST_F(OciStatementTest, StatementTypeIsKnownRightAfterPrepare)
{
    const struct {
        const char* sql;
        // The code expected for the statement. BEGIN and DECLARE differ (8 and 9) though both
        // start a PL/SQL block, and TRUNCATE is expected as 0.
        ub2 type;
    } cases[] = {
        {"SELECT * FROM DUAL", 1},
        {"/* Zelvar */ SELECT * FROM DUAL", 1},
        {"  -- comment\r\n  select 1 from dual", 1},
        {"UPDATE T SET A = 1", 2},
        {"DELETE FROM T", 3},
        {"INSERT INTO T VALUES (1)", 4},
        {"/* Zelvar */ CREATE TABLE T (A NUMBER)", 5},
        {"DROP TABLE T", 6},
        {"ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'", 7},
        {"BEGIN NULL; END;", 8},
        {"DECLARE X NUMBER; BEGIN NULL; END;", 9},
        {"EXPLAIN PLAN FOR SELECT * FROM DUAL", 15},
        {"COMMIT", 21},
        {"ROLLBACK", 17},
        {"TRUNCATE TABLE T", 0},
    };
    // Each case gets a handle of its own, so a type left over from the case before cannot pass for
    // the right one.
    for (const auto& c : cases) {
        OCIStmt* st = nullptr;
        ASSERT_EQ(OCIHandleAlloc(env, reinterpret_cast<void**>(&st), OCI_HTYPE_STMT, 0, nullptr),
                  OCI_SUCCESS);
        ASSERT_EQ(OCIStmtPrepare(st, err, reinterpret_cast<const OraText*>(c.sql), std::strlen(c.sql),
                                 OCI_NTV_SYNTAX, OCI_DEFAULT),
                  OCI_SUCCESS);
        EXPECT_EQ(stmtType(st), c.type) << c.sql;
        OCIHandleFree(st, OCI_HTYPE_STMT);
    }
}

// One INSERT is executed twice with its binds kept in place, then a SELECT is bound by name and
// its count read through a define. The plain query at the end checks what the binds really stored.
TEST_F(OciStatementTest, BindsByNameAndPosition)
{
    // The result of exec is ignored on purpose, since the drop fails when the table does not exist
    // yet.
    exec("DROP TABLE OCI_BINDS");
    run("CREATE TABLE OCI_BINDS (ID NUMBER(10), NAME VARCHAR2(40), \"GROUP#\" NUMBER, AMOUNT NUMBER(12,2))");

    // positional binds of several external types, one row per execute
    OCIStmt* ins = prepare("INSERT INTO OCI_BINDS (ID, NAME, \"GROUP#\", AMOUNT) VALUES (:1, :2, :3, :4)");
    int id = 1;
    char name[] = "日本語の名前";
    // An eight-byte integer bound with SQLT_INT beside the four-byte id: the size given at the
    // bind tells them apart.
    int64_t group = 7;
    double amount = 12.5;
    OCIBind* b[4] = {};
    ASSERT_EQ(
        OCIBindByPos(ins, &b[0], err, 1, &id, sizeof id, SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0),
        OCI_SUCCESS);
    // SQLT_STR values end at their NUL, so sizeof name, which counts that NUL, is the room and not
    // the length of the text.
    ASSERT_EQ(OCIBindByPos(ins, &b[1], err, 2, name, sizeof name, SQLT_STR, nullptr, nullptr, nullptr, 0,
                           nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(OCIBindByPos(ins, &b[2], err, 3, &group, sizeof group, SQLT_INT, nullptr, nullptr, nullptr, 0,
                           nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(OCIBindByPos(ins, &b[3], err, 4, &amount, sizeof amount, SQLT_FLT, nullptr, nullptr, nullptr, 0,
                           nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    // the same statement again with a NULL through the indicator
    id = 2;
    // An indicator of -1 makes the value NULL whatever name holds. Position 2 is bound again
    // through the same handle to add it, while the other three binds stay and id is read anew from
    // its address.
    sb2 nullInd = -1;
    ASSERT_EQ(OCIBindByPos(ins, &b[1], err, 2, name, sizeof name, SQLT_STR, &nullInd, nullptr, nullptr, 0,
                           nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    // The row count belongs to the latest execute and does not add up: two rows are in the table
    // by now, and it still says 1.
    ub4 rows = 0;
    OCIAttrGet(ins, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, err);
    EXPECT_EQ(rows, 1u);

    // a name used three times, bound once, in another case and with '#'
    OCIStmt* sel =
        prepare("SELECT COUNT(*) FROM OCI_BINDS WHERE \"GROUP#\" = :GROUP# AND (ID = :Id OR ID + 1 = :ID "
                "OR ID - 1 = :id)");
    char groupText[] = "7";
    // SQLT_CHR takes its length from here, so the NUL that sizeof groupText includes is not part
    // of the value. The text "7" is then compared with a NUMBER column.
    ub2 groupLen = 1;
    int two = 2;
    OCIBind* nb[2] = {};
    ASSERT_EQ(OCIBindByName(sel, &nb[0], err, reinterpret_cast<const OraText*>(":group#"), -1, groupText,
                            sizeof groupText, SQLT_CHR, nullptr, &groupLen, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    // One bind serves :Id, :ID and :id, as names are compared without regard to case. The length 3
    // covers the colon and two letters, while the bind above passes -1 for a name ended by NUL.
    ASSERT_EQ(OCIBindByName(sel, &nb[1], err, reinterpret_cast<const OraText*>(":ID"), 3, &two, sizeof two,
                            SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    // A query runs with zero iterations: the execute fetches nothing, and the row comes with
    // OCIStmtFetch2 once the define is in place.
    ASSERT_EQ(OCIStmtExecute(svc, sel, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    int count = -1;
    OCIDefine* d = nullptr;
    ASSERT_EQ(OCIDefineByPos(sel, &d, err, 1, &count, sizeof count, SQLT_INT, nullptr, nullptr, nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(OCIStmtFetch2(sel, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_SUCCESS) << errorText();
    EXPECT_EQ(count, 2); // ID 1 (1 + 1 = 2) and ID 2

    auto rowsRead = query("SELECT ID, NAME, \"GROUP#\", AMOUNT FROM OCI_BINDS ORDER BY ID");
    ASSERT_EQ(rowsRead.size(), 2u);
    EXPECT_EQ(rowsRead[0], (Row{"1", "日本語の名前", "7", "12.5"}));
    // A NULL column reads back as an empty optional, which keeps it apart from any text.
    EXPECT_EQ(rowsRead[1][1], std::nullopt);
}

// The value holds a quote, a closing bracket and a second statement. Were it pasted into the
// INSERT, the quote would end the literal early. Reading it back unchanged shows both that it was
// stored as data and that the table is still there.
TEST_F(OciStatementTest, BoundValuesNeverBecomeSqlText)
{
    exec("DROP TABLE OCI_INJECT");
    run("CREATE TABLE OCI_INJECT (V VARCHAR2(100))");
    OCIStmt* ins = prepare("INSERT INTO OCI_INJECT VALUES (:V)");
    char evil[] = "x'); DROP TABLE OCI_INJECT; --";
    OCIBind* b = nullptr;
    // sizeof evil counts the closing NUL, which SQLT_STR takes as the end of the text and does not
    // store.
    ASSERT_EQ(OCIBindByName(ins, &b, err, reinterpret_cast<const OraText*>(":V"), 2, evil, sizeof evil,
                            SQLT_STR, nullptr, nullptr, nullptr, 0, nullptr, 0),
              OCI_SUCCESS);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    EXPECT_EQ(scalar("SELECT V FROM OCI_INJECT"), evil);
}

// The arrays are bound once, and the iteration count of the execute says how many elements to
// take. For each row the server steps through an array by the value size given at its bind, so
// that size must equal the size of one element.
TEST_F(OciStatementTest, ArrayInsertRunsOncePerRow)
{
    exec("DROP TABLE OCI_ARRAY_INS");
    run("CREATE TABLE OCI_ARRAY_INS (N NUMBER, S VARCHAR2(10))");
    OCIStmt* ins = prepare("INSERT INTO OCI_ARRAY_INS VALUES (:N, :S)");
    int n[5] = {1, 2, 3, 4, 5};
    char s[5][4] = {"a", "bb", "ccc", "", "e"};
    // One length for each row, read in step with s. The 0 of the fourth row is what makes its
    // value an empty string.
    ub2 lens[5] = {1, 2, 3, 0, 1};
    OCIBind* b1 = nullptr;
    OCIBind* b2 = nullptr;
    OCIBindByName(ins, &b1, err, reinterpret_cast<const OraText*>(":N"), 2, n, sizeof(int), SQLT_INT, nullptr,
                  nullptr, nullptr, 0, nullptr, 0);
    // The size 4 is both the room of one text and the distance to the next, matching s[5][4].
    // SQLT_CHR goes by lens and does not look for a NUL.
    OCIBindByName(ins, &b2, err, reinterpret_cast<const OraText*>(":S"), 2, s, 4, SQLT_CHR, nullptr, lens,
                  nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 5, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    ub4 rows = 0;
    OCIAttrGet(ins, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, err);
    // The count covers the whole array, not the last row alone.
    EXPECT_EQ(rows, 5u);
    auto all = query("SELECT N, S FROM OCI_ARRAY_INS ORDER BY N");
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[2], (Row{"3", "ccc"}));
    EXPECT_EQ(all[3][1], std::nullopt); // an empty string is NULL

    // zero iterations for DML is an error, as on the server
    EXPECT_EQ(OCIStmtExecute(svc, ins, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(errorCode(), 24333);
}

// A failing row of an array execute: without batch errors the execute stops there with the
// rows before it kept; with them every other row is written and each error names its row.
// Either way the execute is one call of the session, and the ROWID is the last row written.
TEST_F(OciStatementTest, ArrayInsertErrorsStopOrNameTheirRows)
{
    exec("DROP TABLE OCI_ARRAY_ERR");
    run("CREATE TABLE OCI_ARRAY_ERR (N NUMBER PRIMARY KEY, D DATE)");
    run("INSERT INTO OCI_ARRAY_ERR VALUES (3, NULL)");
    // The commit keeps row 3 through the ROLLBACK further down, so that both executes meet the
    // same existing key.
    run("COMMIT");
    OCIStmt* ins = prepare("INSERT INTO OCI_ARRAY_ERR VALUES (:N, :D)");
    // Offsets 2 and 4 both hold the key 3, which is already in the table. The last row is among
    // the failures on purpose, so that the last row tried and the last row written differ.
    int n[5] = {1, 2, 3, 4, 3};
    // Each text has 19 characters and a NUL, which fills the 20 bytes of its element exactly. The
    // session's date format has to accept this form.
    char d[5][20] = {"2026-01-01 10:00:00", "2026-01-02 10:00:00", "2026-01-03 10:00:00",
                     "2026-01-04 10:00:00", "2026-01-05 10:00:00"};
    OCIBind* b1 = nullptr;
    OCIBind* b2 = nullptr;
    OCIBindByName(ins, &b1, err, reinterpret_cast<const OraText*>(":N"), 2, n, sizeof(int), SQLT_INT, nullptr,
                  nullptr, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b2, err, reinterpret_cast<const OraText*>(":D"), 2, d, 20, SQLT_STR, nullptr, nullptr,
                  nullptr, 0, nullptr, 0);
    // Reads the statement's count at the time of the call, so it has to be called before ins is
    // executed again.
    const auto rowCount = [&] {
        ub4 rows = 0;
        OCIAttrGet(ins, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, err);
        return rows;
    };
    // Finds the row behind the statement's ROWID: the ROWID goes into a descriptor, is turned into
    // text and is looked up in the table. This gives a key that can be compared, as the ROWID
    // itself differs from run to run.
    const auto lastRowidN = [&] {
        OCIRowid* rowid = nullptr;
        OCIDescriptorAlloc(env, reinterpret_cast<void**>(&rowid), OCI_DTYPE_ROWID, 0, nullptr);
        OCIAttrGet(ins, OCI_HTYPE_STMT, rowid, nullptr, OCI_ATTR_ROWID, err);
        char text[40] = {};
        // Goes in as the room in text and comes back as the length written, which then bounds the
        // string.
        ub2 len = sizeof text - 1;
        OCIRowidToChar(rowid, reinterpret_cast<OraText*>(text), &len, err);
        OCIDescriptorFree(rowid, OCI_DTYPE_ROWID);
        return scalar("SELECT N FROM OCI_ARRAY_ERR WHERE ROWID = '" + std::string(text, len) + "'");
    };

    // The execute stops at offset 2, the first 3. Keys 1 and 2 are kept, and key 4 is never tried,
    // so it is missing from the rows read below.
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 5, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(errorCode(), 1);
    EXPECT_EQ(rowCount(), 2u);
    EXPECT_EQ(query("SELECT N, TO_CHAR(D, 'DD') FROM OCI_ARRAY_ERR ORDER BY N"),
              (std::vector<Row>{{"1", "01"}, {"2", "02"}, {"3", std::nullopt}}));
    // Takes back keys 1 and 2, which would otherwise fail as duplicates in the second execute.
    run("ROLLBACK");

    // With batch errors the call does not fail as a whole. It returns OCI_SUCCESS_WITH_INFO, 24381
    // says that there are errors in the array, and the errors themselves are read one by one
    // below.
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 5, 0, nullptr, nullptr, OCI_BATCH_ERRORS), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(errorCode(), 24381);
    ub4 errors = 0;
    OCIAttrGet(ins, OCI_HTYPE_STMT, &errors, nullptr, OCI_ATTR_NUM_DML_ERRORS, err);
    ASSERT_EQ(errors, 2u);
    for (ub4 e = 0; e < errors; ++e) {
        OCIError* rowErr = nullptr;
        // Row errors are numbered from 0, unlike the columns of a select list, which OCIParamGet
        // numbers from 1.
        ASSERT_EQ(OCIParamGet(err, OCI_HTYPE_ERROR, err, reinterpret_cast<void**>(&rowErr), e), OCI_SUCCESS);
        ub4 offset = 0;
        OCIAttrGet(rowErr, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, err);
        // The offset is the row's index in the bound arrays, also from 0: the two elements holding
        // 3 are at 2 and 4.
        EXPECT_EQ(offset, e == 0 ? 2u : 4u);
        sb4 code = 0;
        OCIErrorGet(rowErr, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR);
        EXPECT_EQ(code, 1);
    }
    // Five rows less two failures.
    EXPECT_EQ(rowCount(), 3u);
    EXPECT_EQ(lastRowidN(), "4"); // the last row failed: the one before it is the last written
    EXPECT_EQ(query("SELECT N, TO_CHAR(D, 'DD') FROM OCI_ARRAY_ERR ORDER BY N"),
              (std::vector<Row>{{"1", "01"}, {"2", "02"}, {"3", std::nullopt}, {"4", "04"}}));
    run("COMMIT");
    // each execute is one call: the SQL area counts two executions and the rows written
    OCISvcCtx* dba = nullptr;
    // A second session reads the view, so its own statements do not touch ins or the session under
    // test.
    ASSERT_EQ(connect(kDbaUser, kDbaPassword, dba, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    // 5 is 2 rows of the first execute and 3 of the second; the rollback in between does not lower
    // it. SQL_TEXT has to match the prepared text to the letter.
    EXPECT_EQ(query("SELECT TO_CHAR(EXECUTIONS), TO_CHAR(ROWS_PROCESSED) FROM V$SQLAREA WHERE SQL_TEXT = "
                    "'INSERT INTO OCI_ARRAY_ERR VALUES (:N, :D)'",
                    dba),
              (std::vector<Row>{{"2", "5"}}));
}

// An array of many rows is written in groups of rows at a time: a row failing inside a group,
// whatever its error (a value too long for its column, a key that exists), still stops the
// execute at that row with the rows before it kept, or with batch errors is named at its row
// while every other row is written.
TEST_F(OciStatementTest, ManyRowArrayInsertKeepsEachErrorAtItsRow)
{
    constexpr int kRows = 300;
    // Has to stay in rising order, as the errors are compared with it one for one. The first entry
    // also fixes what the plain execute leaves behind: rows 0 to 99.
    const int failing[] = {100, 170, 280};
    const struct {
        const char* what;
        const char* table;
        int code;
    } cases[] = {
        {"too long", "CREATE TABLE OCI_ARRAY_MANY (N NUMBER, S VARCHAR2(3))", 12899},
        {"existing key", "CREATE TABLE OCI_ARRAY_MANY (N NUMBER PRIMARY KEY, S VARCHAR2(5))", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DROP TABLE OCI_ARRAY_MANY");
        run(c.table);
        OCIStmt* ins = prepare("INSERT INTO OCI_ARRAY_MANY VALUES (:N, :S)");
        std::vector<int> n(kRows);
        std::vector<std::array<char, 8>> s(kRows);
        for (int r = 0; r < kRows; ++r) {
            n[size_t(r)] = r;
            // The texts run from "r0" to "r99" and then start again, so none is longer than three
            // characters.
            std::snprintf(s[size_t(r)].data(), 8, "r%d", r % 100);
        }
        for (int f : failing) {
            // The keys become 50, 120 and 230. None of these is itself a failing row, so each has
            // really been written by the time it is used again.
            if (c.code == 1)
                n[size_t(f)] = f - 50; // a key an earlier row of the same execute wrote
            else
                std::snprintf(s[size_t(f)].data(), 8, "long");
        }
        OCIBind* b1 = nullptr;
        OCIBind* b2 = nullptr;
        // The vectors must not grow after this, as the binds hold the addresses of their elements.
        OCIBindByName(ins, &b1, err, reinterpret_cast<const OraText*>(":N"), 2, n.data(), sizeof(int),
                      SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0);
        OCIBindByName(ins, &b2, err, reinterpret_cast<const OraText*>(":S"), 2, s.data(), 8, SQLT_STR,
                      nullptr, nullptr, nullptr, 0, nullptr, 0);
        const auto rowCount = [&] {
            ub4 rows = 0;
            OCIAttrGet(ins, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, err);
            return rows;
        };

        // The counts below hold for both tables: the execute ends at row 100 whichever error it
        // meets, with keys 0 to 99 written.
        ASSERT_EQ(OCIStmtExecute(svc, ins, err, kRows, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
        EXPECT_EQ(errorCode(), c.code);
        EXPECT_EQ(rowCount(), 100u);
        EXPECT_EQ(query("SELECT TO_CHAR(COUNT(*)), TO_CHAR(MIN(N)), TO_CHAR(MAX(N)) FROM OCI_ARRAY_MANY"),
                  (std::vector<Row>{{"100", "0", "99"}}));
        // Empties the table for the batch run, which binds the same arrays again.
        run("ROLLBACK");

        ASSERT_EQ(OCIStmtExecute(svc, ins, err, kRows, 0, nullptr, nullptr, OCI_BATCH_ERRORS),
                  OCI_SUCCESS_WITH_INFO);
        EXPECT_EQ(errorCode(), 24381);
        ub4 errors = 0;
        OCIAttrGet(ins, OCI_HTYPE_STMT, &errors, nullptr, OCI_ATTR_NUM_DML_ERRORS, err);
        ASSERT_EQ(errors, 3u);
        for (ub4 e = 0; e < errors; ++e) {
            OCIError* rowErr = nullptr;
            ASSERT_EQ(OCIParamGet(err, OCI_HTYPE_ERROR, err, reinterpret_cast<void**>(&rowErr), e),
                      OCI_SUCCESS);
            ub4 offset = 0;
            OCIAttrGet(rowErr, OCI_HTYPE_ERROR, &offset, nullptr, OCI_ATTR_DML_ROW_OFFSET, err);
            // The offset counts from the start of the whole array and not from the start of a
            // group, so 170 and 280 have to come back as they are.
            EXPECT_EQ(offset, ub4(failing[e]));
            sb4 code = 0;
            OCIErrorGet(rowErr, 1, nullptr, &code, nullptr, 0, OCI_HTYPE_ERROR);
            EXPECT_EQ(code, c.code);
        }
        EXPECT_EQ(rowCount(), ub4(kRows - 3));
        // The keys 0 to 299 add up to 44850. The failing rows take 100, 170 and 280 away in both
        // cases, since a repeated key is not written either, which leaves 44300 in 297 rows.
        EXPECT_EQ(query("SELECT TO_CHAR(COUNT(*)), TO_CHAR(SUM(N)) FROM OCI_ARRAY_MANY"),
                  (std::vector<Row>{{"297", std::to_string(kRows * (kRows - 1) / 2 - 100 - 170 - 280)}}));
        // The last row comes after the last failure, so it shows that texts and keys still match
        // there: 299 % 100 gives "r99".
        EXPECT_EQ(scalar("SELECT S FROM OCI_ARRAY_MANY WHERE N = 299"), "r99");
        run("COMMIT");
        OCIStmtRelease(ins, err, nullptr, 0, OCI_DEFAULT);
    }
}

// The rows of an array that go in groups take each text as its length says, whether a NUL
// follows it inside its element (bound where it lies) or not (the next bytes are not part of
// it), and each DATE as it is.
TEST_F(OciStatementTest, ManyRowArrayInsertTakesTextsByTheirLength)
{
    exec("DROP TABLE OCI_ARRAY_TEXTS");
    run("CREATE TABLE OCI_ARRAY_TEXTS (N NUMBER, C VARCHAR2(10), L VARCHAR2(10), D DATE)");
    constexpr int kRows = 70;
    // One SQLT_LVC element: a four-byte length and then up to six bytes of text.
    constexpr size_t kLvc = 4 + 6;
    std::vector<int> n(kRows);
    std::vector<std::array<char, 6>> chr(kRows);
    std::vector<ub2> chrLength(kRows);
    std::vector<char> lvc(kRows * kLvc);
    std::vector<std::array<unsigned char, 7>> date(kRows);
    std::vector<sb2> lvcInd(kRows, 0);
    std::vector<Row> expected;
    for (int r = 0; r < kRows; ++r) {
        n[size_t(r)] = r;
        // CHR: the whole element (no room for a NUL), three of six bytes, two and a NUL
        std::memcpy(chr[size_t(r)].data(), "abcdef", 6);
        // Cycles of 3 here and of 4 for the other text meet in all twelve combinations within the
        // first twelve rows.
        const int kind = r % 3;
        chrLength[size_t(r)] = kind == 0 ? 6 : kind == 1 ? 3 : 2;
        // The NUL takes the place of "c", directly after the two bytes that count. In the rows of
        // three bytes, "d" follows the text, and it must not be read.
        if (kind == 2) chr[size_t(r)][2] = 0;
        // LVC: a NUL after the text, other bytes after it, the element full, NULL
        char* l = lvc.data() + size_t(r) * kLvc;
        const sb4 length = r % 4 == 2 ? 6 : 4;
        // Copied and not assigned, as elements of ten bytes do not keep the length on a four-byte
        // boundary: row 1 starts at byte 10.
        std::memcpy(l, &length, 4);
        std::memcpy(l + 4, "wxyz", 4);
        // Row 0 holds "wxyz", a NUL and "q", row 1 "wxyzuv" with a length of 4, and row 2 the same
        // bytes with a length of 6. Rows 0 and 1 have to read back alike.
        std::memcpy(l + 8, r % 4 == 0 ? "\0q" : "uv", 2);
        // The length stays 4 and the bytes stay in place, so the indicator alone makes this value
        // NULL.
        if (r % 4 == 3) lvcInd[size_t(r)] = -1;
        // The seven bytes of an Oracle DATE: century and year plus 100, month, day, then hour,
        // minute and second each plus 1. 120, 126, 1 and 13, 31, 60 are therefore January 2026 at
        // 12:30:59. The day stays between 1 and 28.
        date[size_t(r)] = {120, 126, 1, static_cast<unsigned char>(1 + r % 28), 13, 31, 60};
        char day[24];
        std::snprintf(day, sizeof day, "2026-01-%02d 12:30:59", 1 + r % 28);
        // Built from the same lengths and remainders as the arrays, so a change to one of the
        // patterns above has to be made here too.
        expected.push_back(Row{std::to_string(r), std::string("abcdef").substr(0, chrLength[size_t(r)]),
                               r % 4 == 3   ? std::optional<std::string>()
                               : r % 4 == 2 ? "wxyzuv"
                                            : "wxyz",
                               day});
    }
    OCIStmt* ins = prepare("INSERT INTO OCI_ARRAY_TEXTS VALUES (:N, :C, :L, :D)");
    OCIBind* b[4] = {};
    OCIBindByName(ins, &b[0], err, reinterpret_cast<const OraText*>(":N"), 2, n.data(), sizeof(int), SQLT_INT,
                  nullptr, nullptr, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b[1], err, reinterpret_cast<const OraText*>(":C"), 2, chr.data(), 6, SQLT_CHR,
                  nullptr, chrLength.data(), nullptr, 0, nullptr, 0);
    // The size is that of the whole element with its length prefix; six would make every row after
    // the first start in the wrong place.
    OCIBindByName(ins, &b[2], err, reinterpret_cast<const OraText*>(":L"), 2, lvc.data(), sb4(kLvc), SQLT_LVC,
                  lvcInd.data(), nullptr, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b[3], err, reinterpret_cast<const OraText*>(":D"), 2, date.data(), 7, SQLT_DAT,
                  nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, kRows, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(query("SELECT TO_CHAR(N), C, L, TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') FROM OCI_ARRAY_TEXTS "
                    "ORDER BY N"),
              expected);
    run("ROLLBACK");
    OCIStmtRelease(ins, err, nullptr, 0, OCI_DEFAULT);
}

// Each row of an array sees the rows written before it, as when each row runs on its own, though
// rows elsewhere go in groups: a row that refers to a later row fails at its row.
TEST_F(OciStatementTest, ManyRowArrayInsertRowsSeeTheRowsBeforeThem)
{
    exec("DROP TABLE OCI_ARRAY_TREE");
    run("CREATE TABLE OCI_ARRAY_TREE (N NUMBER PRIMARY KEY, P NUMBER REFERENCES OCI_ARRAY_TREE)");
    constexpr int kRows = 200;
    std::vector<int> n(kRows), parent(kRows);
    for (int r = 0; r < kRows; ++r) {
        n[size_t(r)] = r;
        // Row 0 names itself as parent, which a row may do, and each later row names the one
        // before it.
        parent[size_t(r)] = r == 0 ? 0 : r - 1;
    }
    // Key 101 is also in the array, one row later. Were the two inserted by one statement, the
    // reference would hold at its end; row by row, the parent is not there yet.
    parent[100] = 101;
    OCIStmt* ins = prepare("INSERT INTO OCI_ARRAY_TREE VALUES (:N, :P)");
    OCIBind* b1 = nullptr;
    OCIBind* b2 = nullptr;
    OCIBindByName(ins, &b1, err, reinterpret_cast<const OraText*>(":N"), 2, n.data(), sizeof(int), SQLT_INT,
                  nullptr, nullptr, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b2, err, reinterpret_cast<const OraText*>(":P"), 2, parent.data(), sizeof(int),
                  SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, kRows, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR);
    // ORA-02291, parent key not found. Rows 0 to 99 stay, which gives the count of 100.
    EXPECT_EQ(errorCode(), 2291);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OCI_ARRAY_TREE"), "100");
    // The second part needs an empty table, because its subquery counts the rows from 0.
    run("ROLLBACK");
    OCIStmtRelease(ins, err, nullptr, 0, OCI_DEFAULT);

    // a subquery of the values sees the rows written before its own
    ins = prepare("INSERT INTO OCI_ARRAY_TREE VALUES (:N, (SELECT COUNT(*) FROM OCI_ARRAY_TREE))");
    b1 = nullptr;
    OCIBindByName(ins, &b1, err, reinterpret_cast<const OraText*>(":N"), 2, n.data(), sizeof(int), SQLT_INT,
                  nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, kRows, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
        << errorText();
    // Row r finds r rows before it, so P equals N in each row. A count taken once for a group
    // would give its later rows a P below their N. Each row thereby also names itself as parent,
    // which the foreign key allows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OCI_ARRAY_TREE WHERE P = N"), std::to_string(kRows));
    run("ROLLBACK");
    OCIStmtRelease(ins, err, nullptr, 0, OCI_DEFAULT);
}

// The trigger leaves two traces, a value computed in the row and a line in a log table. The first
// shows that each row passed through it with its own N, the second that it fired once for each
// row.
TEST_F(OciStatementTest, ArrayInsertFiresRowTriggersForEachRow)
{
    exec("DROP TABLE OCI_TRG_LOG");
    exec("DROP TABLE OCI_TRG");
    run("CREATE TABLE OCI_TRG (N NUMBER, TWICE NUMBER)");
    run("CREATE TABLE OCI_TRG_LOG (N NUMBER)");
    // :NEW belongs to the trigger's own text and is not a bind; N is the one bind of the INSERT
    // below.
    run("CREATE OR REPLACE TRIGGER OCI_TRG_BI BEFORE INSERT ON OCI_TRG FOR EACH ROW\nBEGIN\n"
        "  :NEW.TWICE := :NEW.N * 2;\n  INSERT INTO OCI_TRG_LOG VALUES (:NEW.N);\nEND;");
    OCIStmt* ins = prepare("INSERT INTO OCI_TRG (N) VALUES (:N)");
    int n[3] = {1, 2, 3};
    OCIBind* b = nullptr;
    OCIBindByName(ins, &b, err, reinterpret_cast<const OraText*>(":N"), 2, n, sizeof(int), SQLT_INT, nullptr,
                  nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 3, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    ub4 rows = 0;
    OCIAttrGet(ins, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, err);
    // Three and not six: the rows that the trigger writes to the log do not count for the client's
    // statement.
    EXPECT_EQ(rows, 3u);
    auto all = query("SELECT N, TWICE FROM OCI_TRG ORDER BY N");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], (Row{"3", "6"}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM OCI_TRG_LOG"), (std::vector<Row>{Row{"3"}}));
}

// The columns cover a NOT NULL key, a scale, a quoted alias with a blank and brackets, a date, a
// LOB and an expression without alias. Each is read through a parameter descriptor, which is freed
// before the next one is fetched.
TEST_F(OciStatementTest, DescribesSelectListColumns)
{
    exec("DROP TABLE OCI_DESCRIBE");
    run("CREATE TABLE OCI_DESCRIBE (ID NUMBER(10) NOT NULL, PRICE NUMBER(12,2), NAME VARCHAR2(30), "
        "BORN DATE, NOTE CLOB)");
    OCIStmt* st =
        prepare("SELECT ID, PRICE, NAME \"Name (jp)\", BORN, NOTE, MAX(ID) FROM OCI_DESCRIBE GROUP BY ID, "
                "PRICE, NAME, BORN, NOTE");
    // describe only: nothing runs, the columns are known
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_SUCCESS)
        << errorText();
    ub4 ncol = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &ncol, nullptr, OCI_ATTR_PARAM_COUNT, err);
    ASSERT_EQ(ncol, 6u);
    struct Expected {
        std::string name;
        // Oracle's type codes: 1 for VARCHAR2, 2 for NUMBER, 12 for DATE and 112 for CLOB.
        ub2 type;
        sb2 precision;
        sb1 scale;
        ub1 nullable;
    };
    const Expected expected[] = {
        {"ID", 2, 10, 0, 0},   {"PRICE", 2, 12, 2, 1}, {"Name (jp)", 1, 0, 0, 1},
        {"BORN", 12, 0, 0, 1}, {"NOTE", 112, 0, 0, 1}, {"MAX(ID)", 2, 0, 0, 1},
    };
    for (ub4 i = 0; i < ncol; ++i) {
        void* p = nullptr;
        // the pack reads select-list parameters with the describe handle type too
        ASSERT_EQ(OCIParamGet(st, OCI_HTYPE_STMT, err, &p, i + 1), OCI_SUCCESS);
        ub2 type = 0;
        OraText* name = nullptr;
        ub4 nameLen = 0;
        // -1 and 9 are values that no column here is expected to have, so an attribute left unset
        // fails the checks below.
        sb2 precision = -1;
        sb1 scale = -1;
        ub1 nullable = 9;
        ub2 size = 0;
        // Odd columns are read with one handle type and even ones with the other, so both are
        // covered in one pass.
        ub4 handleType = i % 2 ? OCI_HTYPE_DESCRIBE : OCI_DTYPE_PARAM;
        ASSERT_EQ(OCIAttrGet(p, handleType, &type, nullptr, OCI_ATTR_DATA_TYPE, err), OCI_SUCCESS);
        OCIAttrGet(p, handleType, &name, &nameLen, OCI_ATTR_NAME, err);
        OCIAttrGet(p, handleType, &precision, nullptr, OCI_ATTR_PRECISION, err);
        OCIAttrGet(p, handleType, &scale, nullptr, OCI_ATTR_SCALE, err);
        OCIAttrGet(p, handleType, &nullable, nullptr, OCI_ATTR_IS_NULL, err);
        OCIAttrGet(p, handleType, &size, nullptr, OCI_ATTR_DATA_SIZE, err);
        const Expected& e = expected[i];
        // The name comes as a pointer and a length, so the string is built from both and no NUL is
        // relied on.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(name), nameLen), e.name);
        if (e.name != "MAX(ID)") // the type of an expression is the server's guess
            EXPECT_EQ(type, e.type) << e.name;
        // Precision and scale are compared for ID and PRICE alone; the other entries give 0
        // because there is nothing to compare.
        if (e.type == 2 && e.precision) {
            EXPECT_EQ(precision, e.precision) << e.name;
            EXPECT_EQ(scale, e.scale) << e.name;
        }
        EXPECT_EQ(nullable, e.nullable) << e.name;
        // At least 30 and not exactly 30, since the size is in bytes and a character set may need
        // more than one for a character.
        if (e.name == "Name (jp)") EXPECT_GE(size, 30);
        EXPECT_EQ(OCIDescriptorFree(p, OCI_DTYPE_PARAM), OCI_SUCCESS);
    }
    void* p = nullptr;
    // One past the six columns: ORA-24334, no descriptor for this position.
    EXPECT_EQ(OCIParamGet(st, OCI_HTYPE_STMT, err, &p, 7), OCI_ERROR);
    EXPECT_EQ(errorCode(), 24334);
}

// Two statements for each mode: a DELETE that would empty the table if it ran, and a query on a
// missing table. The second has to fail, which shows that the statement is still checked and not
// merely accepted.
TEST_F(OciStatementTest, ParseOnlyAndDescribeOnlyRunNothing)
{
    exec("DROP TABLE OCI_PARSE_ONLY");
    run("CREATE TABLE OCI_PARSE_ONLY (N NUMBER)");
    run("INSERT INTO OCI_PARSE_ONLY VALUES (1)");
    for (ub4 mode : {OCI_PARSE_ONLY, OCI_DESCRIBE_ONLY}) {
        OCIStmt* del = prepare("DELETE FROM OCI_PARSE_ONLY");
        // One iteration is passed, as for a real DELETE, so the mode alone keeps it from running.
        EXPECT_EQ(OCIStmtExecute(svc, del, err, 1, 0, nullptr, nullptr, mode), OCI_SUCCESS) << errorText();
        OCIStmt* bad = prepare("SELECT * FROM NO_SUCH_TABLE_EITHER");
        EXPECT_EQ(OCIStmtExecute(svc, bad, err, 0, 0, nullptr, nullptr, mode), OCI_ERROR);
        EXPECT_EQ(errorCode(), 942);
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM OCI_PARSE_ONLY"), "1");
}

// Each case is a fresh statement that has to fail in the execute itself, as nothing is fetched.
// The code, the start of the message and, where given, the place in the text are then compared.
TEST_F(OciStatementTest, ErrorsCarryCodeTextAndParseOffset)
{
    exec("DROP TABLE OCI_ERRS");
    run("CREATE TABLE OCI_ERRS (ID NUMBER PRIMARY KEY)");
    run("INSERT INTO OCI_ERRS VALUES (1)");
    const struct {
        const char* sql;
        int code;
        // Counted from 0: in the first case "SELECT * FROM " takes 14 characters, so 14 is where
        // the missing table's name begins. The missing column begins at 11, and for the empty
        // select list the place is the word FROM at 7.
        int offset; // -1: not checked
    } cases[] = {
        {"SELECT * FROM NO_SUCH_TABLE", 942, 14},   {"SELECT ID, NO_SUCH_COLUMN FROM OCI_ERRS", 904, 11},
        {"SELECT FROM OCI_ERRS", 936, 7},           {"SELECT TO_NUMBER('x') FROM DUAL", 1722, -1},
        {"INSERT INTO OCI_ERRS VALUES (1)", 1, -1},
    };
    for (const auto& c : cases) {
        OCIStmt* st = prepare(c.sql);
        const bool query = stmtType(st) == 1;
        // DML with zero iterations fails with an error of its own, which would hide the one
        // expected here, so statements other than queries run once.
        ASSERT_EQ(OCIStmtExecute(svc, st, err, query ? 0 : 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_ERROR)
            << c.sql;
        EXPECT_EQ(errorCode(), c.code) << c.sql;
        char expectedPrefix[16];
        // The code is filled up to five digits, so 942 becomes "ORA-00942: ".
        std::snprintf(expectedPrefix, sizeof expectedPrefix, "ORA-%05d: ", c.code);
        // rfind from position 0 can match at the start alone, so this asks whether the message
        // begins with the prefix.
        EXPECT_EQ(errorText().rfind(expectedPrefix, 0), 0u) << errorText();
        if (c.offset >= 0) {
            ub2 offset = 0;
            OCIAttrGet(st, OCI_HTYPE_STMT, &offset, nullptr, OCI_ATTR_PARSE_ERROR_OFFSET, err);
            EXPECT_EQ(offset, c.offset) << c.sql;
        }
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    }
}

// The sums tell which rows survived. Rolling back to the savepoint drops the 2 and keeps the 1,
// which the commit then makes permanent. The 5 is committed by its own execute, so the rollback
// after it has nothing to undo, and 1 + 5 gives 6.
TEST_F(OciStatementTest, SavepointsAndCommitOnSuccess)
{
    exec("DROP TABLE OCI_SAVEPOINTS");
    run("CREATE TABLE OCI_SAVEPOINTS (N NUMBER)");
    run("INSERT INTO OCI_SAVEPOINTS VALUES (1)");
    run("SAVEPOINT NCSYS_1");
    run("INSERT INTO OCI_SAVEPOINTS VALUES (2)");
    run("ROLLBACK TO SAVEPOINT NCSYS_1");
    ASSERT_EQ(OCITransCommit(svc, err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(scalar("SELECT SUM(N) FROM OCI_SAVEPOINTS"), "1");

    OCIStmt* st = prepare("INSERT INTO OCI_SAVEPOINTS VALUES (5)");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_COMMIT_ON_SUCCESS), OCI_SUCCESS);
    // Without OCI_COMMIT_ON_SUCCESS this would remove the 5, and the sum would stay at 1.
    ASSERT_EQ(OCITransRollback(svc, err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(scalar("SELECT SUM(N) FROM OCI_SAVEPOINTS"), "6");
}

// The block assigns to its placeholders, so the bound variables are written by the execute and
// need no define or fetch.
TEST_F(OciStatementTest, PlSqlBlockReturnsValuesThroughBinds)
{
    OCIStmt* st = prepare("BEGIN :RESULT := 'done'; :N := 41 + 1; END;");
    char result[16] = "before";
    // The length is read on the way in, 6 for "before", and written on the way out, 4 for "done".
    // SQLT_CHR adds no NUL, so the new length is what cuts off the rest of the old text.
    ub2 resultLen = 6;
    sb2 resultInd = 0;
    int n = 0;
    OCIBind* b1 = nullptr;
    OCIBind* b2 = nullptr;
    OCIBindByName(st, &b1, err, reinterpret_cast<const OraText*>(":RESULT"), -1, result, sizeof result,
                  SQLT_CHR, &resultInd, &resultLen, nullptr, 0, nullptr, 0);
    OCIBindByName(st, &b2, err, reinterpret_cast<const OraText*>(":N"), -1, &n, sizeof n, SQLT_INT, nullptr,
                  nullptr, nullptr, 0, nullptr, 0);
    sword rc = OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT);
    ASSERT_EQ(rc, OCI_SUCCESS) << errorText();
    EXPECT_EQ(std::string(result, resultLen), "done");
    EXPECT_EQ(resultInd, 0);
    EXPECT_EQ(n, 42);
}

// After ALTER TABLE ... MOVE the table's indexes are UNUSABLE: DML that must maintain a unique
// one is refused with ORA-01502 until ALTER INDEX ... REBUILD; a non-unique one is skipped (the
// default SKIP_UNUSABLE_INDEXES of version 10 on), and reads go on.
TEST_F(OciStatementTest, DmlThatMaintainsAnUnusableIndexWaitsForItsRebuild)
{
    run("CREATE TABLE UX (ID NUMBER CONSTRAINT UX_PK PRIMARY KEY, NAME VARCHAR2(10), CODE NUMBER)");
    run("CREATE INDEX UX_NAME ON UX (NAME)");
    run("INSERT INTO UX VALUES (1, 'a', 10)");
    // The move gives the rows new ROWIDs, which leaves the entries of both indexes pointing
    // nowhere.
    run("ALTER TABLE UX MOVE");
    const struct {
        // The cases run in order on the same single row. The refused ones leave it as it was, so
        // the later ones still find it with ID 1.
        const char* sql;
        int code;
    } cases[] = {
        {"INSERT INTO UX VALUES (2, 'b', 20)", 1502},
        {"DELETE FROM UX WHERE ID = 1", 1502},
        {"UPDATE UX SET ID = 3 WHERE ID = 1", 1502},
        {"UPDATE UX SET (CODE, ID) = (SELECT 1, 4 FROM DUAL)", 1502},
        {"UPDATE UX SET NAME = 'c'", 0},
        {"UPDATE UX SET CODE = CODE + 1", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exec(c.sql), c.code ? OCI_ERROR : OCI_SUCCESS) << c.sql << " " << errorText();
        if (c.code) {
            EXPECT_EQ(errorCode(), c.code) << c.sql;
            EXPECT_EQ(errorText(),
                      "ORA-01502: index 'ZELVAR.UX_PK' or partition of such index is in unusable state")
                << c.sql;
        }
    }
    // "c" and 11 come from the two updates that were let through, 10 + 1 being the new CODE.
    EXPECT_EQ(scalar("SELECT NAME || CODE FROM UX WHERE ID = 1"), "c11");
    // Rebuilds the key's index alone. The INSERT and DELETE that were refused above now succeed,
    // while UX_NAME stays unusable.
    run("ALTER INDEX UX_PK REBUILD");
    run("INSERT INTO UX VALUES (2, 'b', 20)");
    run("DELETE FROM UX WHERE ID = 1");
    EXPECT_EQ(scalar("SELECT STATUS FROM USER_INDEXES WHERE INDEX_NAME = 'UX_NAME'"), "UNUSABLE");
    run("DROP TABLE UX PURGE");
}

} // namespace
} // namespace zelvar::test
