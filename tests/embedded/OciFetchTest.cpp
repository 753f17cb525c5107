// Array fetch, indicators, truncation and the conversions of defines and binds.

#include "OciTestFixture.h"

namespace zelvar::test {
namespace {

using zelvar::embedded::numberToText;
using zelvar::embedded::textToNumber;

// Gives its tests a table of 25 rows, filled through a single array insert: N runs from 1 to 25, S
// is "row01" to "row25" except for NULL in rows 10 and 20, and D is the same moment throughout.
// The tests count on these values.
class OciFetchTest : public OciTest {
protected:
    void SetUp() override
    {
        OciTest::SetUp();
        // A failed ASSERT in the base set-up returns only from that function. Without this check
        // the code would go on to use handles that may not have been set up.
        if (HasFatalFailure()) return;
        // The result is ignored because the drop fails when no earlier run has left the table
        // behind.
        exec("DROP TABLE OCI_FETCH25");
        run("CREATE TABLE OCI_FETCH25 (N NUMBER(5), S VARCHAR2(20), D DATE)");
        OCIStmt* ins = prepare("INSERT INTO OCI_FETCH25 VALUES (:1, :2, TO_DATE('2024-05-01 13:45:10', "
                               "'YYYY-MM-DD HH24:MI:SS'))");
        int n[25];
        // Adjacent slots of 20 bytes; the value size given to the bind is also the distance from
        // one row's text to the next.
        char s[25][20];
        ub2 len[25];
        sb2 ind[25];
        for (int i = 0; i < 25; ++i) {
            n[i] = i + 1;
            // snprintf returns 5 for "row01", without the terminator. SQLT_CHR takes the text's
            // end from this length and not from a null byte.
            len[i] = static_cast<ub2>(std::snprintf(s[i], sizeof s[i], "row%02d", i + 1));
            ind[i] = (i + 1) % 10 == 0 ? -1 : 0; // rows 10 and 20 have a NULL text
        }
        OCIBind* b1 = nullptr;
        OCIBind* b2 = nullptr;
        OCIBindByPos(ins, &b1, err, 1, n, sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0, nullptr, 0);
        OCIBindByPos(ins, &b2, err, 2, s, 20, SQLT_CHR, ind, len, nullptr, 0, nullptr, 0);
        // The iteration count of 25 runs the insert once per array element. The arrays are read
        // here and not at the bind calls, so they must stay alive until this returns.
        ASSERT_EQ(OCIStmtExecute(svc, ins, err, 25, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
            << errorText();
        OCIStmtRelease(ins, err, nullptr, 0, 0);
    }
};

TEST_F(OciFetchTest, ArrayFetchEndsWithPartialBatchAndNoData)
{
    OCIStmt* st = prepare("SELECT N, S FROM OCI_FETCH25 ORDER BY N");
    // Prefetching 50 rows covers the whole table, yet the fetches below must still hand out at
    // most 10 rows at a time.
    ub4 prefetch = 50;
    OCIAttrSet(st, OCI_HTYPE_STMT, &prefetch, 0, OCI_ATTR_PREFETCH_ROWS, err);
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    int n[10];
    // 20 characters for the widest S plus the terminator that SQLT_STR writes.
    char s[10][21];
    sb2 ind[10];
    ub2 len[10];
    ub2 rc[10];
    OCIDefine* d1 = nullptr;
    OCIDefine* d2 = nullptr;
    OCIDefineByPos(st, &d1, err, 1, n, sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d2, err, 2, s, 21, SQLT_STR, ind, len, rc, 0);
    std::vector<ub4> batches;
    std::vector<int> seen;
    sword status;
    // The third fetch finds 5 of the 10 rows asked for and returns OCI_NO_DATA, though those 5 are
    // valid. The rows are therefore handled before the status ends the loop; testing it first
    // would lose the last batch.
    do {
        status = OCIStmtFetch2(st, err, 10, OCI_FETCH_NEXT, 0, OCI_DEFAULT);
        ASSERT_TRUE(status == OCI_SUCCESS || status == OCI_NO_DATA) << errorText();
        ub4 fetched = 0;
        // ROWS_FETCHED counts the rows of the latest fetch alone, while ROW_COUNT, read after the
        // loop, adds up all batches to 25.
        OCIAttrGet(st, OCI_HTYPE_STMT, &fetched, nullptr, OCI_ATTR_ROWS_FETCHED, err);
        batches.push_back(fetched);
        for (ub4 i = 0; i < fetched; ++i) {
            seen.push_back(n[i]);
            // Rows 10 and 20 are the NULL ones. Their slot in s holds no text to check; the
            // indicator of -1 and the column return code 1405 report the NULL.
            if (n[i] % 10 == 0) {
                EXPECT_EQ(ind[i], -1);
                EXPECT_EQ(rc[i], 1405);
            } else {
                EXPECT_EQ(ind[i], 0);
                EXPECT_EQ(len[i], 5);
                EXPECT_EQ(std::string(s[i]),
                          "row" + std::string(n[i] < 10 ? "0" : "") + std::to_string(n[i]));
            }
        }
    } while (status == OCI_SUCCESS);
    EXPECT_EQ(batches, (std::vector<ub4>{10, 10, 5}));
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen.front(), 1);
    EXPECT_EQ(seen.back(), 25);
    ub4 total = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &total, nullptr, OCI_ATTR_ROW_COUNT, err);
    EXPECT_EQ(total, 25u);
    // fetching past the end stays at no data
    EXPECT_EQ(OCIStmtFetch2(st, err, 10, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_NO_DATA);
}

TEST_F(OciFetchTest, TruncationAndNullWithoutIndicator)
{
    OCIStmt* st = prepare("SELECT S FROM OCI_FETCH25 WHERE N IN (1, 10) ORDER BY N");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    // Too short for the five characters of "row01", to force truncation. There is no room for a
    // terminator and SQLT_CHR adds none, so the text is later built with an explicit length.
    char s[3];
    sb2 ind = 0;
    ub2 len = 0, rc = 0;
    OCIDefine* d = nullptr;
    OCIDefineByPos(st, &d, err, 1, s, sizeof s, SQLT_CHR, &ind, &len, &rc, 0);
    // Truncation is a warning and not a failure. It is reported in three places: 24345 on the
    // error handle, 1406 in the column's return code, and the full length of 5 in the indicator,
    // while len gives the 3 bytes delivered.
    ASSERT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_SUCCESS_WITH_INFO);
    EXPECT_EQ(errorCode(), 24345);
    EXPECT_EQ(rc, 1406);
    EXPECT_EQ(ind, 5); // the full length
    EXPECT_EQ(len, 3);
    EXPECT_EQ(std::string(s, 3), "row");

    // define again without indicator: the NULL row is an error
    OCIDefineByPos(st, &d, err, 1, s, sizeof s, SQLT_CHR, nullptr, &len, &rc, 0);
    // The second row is N = 10, whose text is NULL. With no indicator to carry that, the fetch
    // itself has to fail.
    EXPECT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_ERROR);
    EXPECT_EQ(errorCode(), 1405);
}

TEST_F(OciFetchTest, ExecuteWithIterationsFetchesIntoDefines)
{
    OCIStmt* st = prepare("SELECT N FROM OCI_FETCH25 WHERE N > 23 ORDER BY N");
    int n[3] = {0, 0, 0};
    OCIDefine* d = nullptr;
    // Defined before the execute, because an iteration count above zero makes the execute fetch at
    // once.
    OCIDefineByPos(st, &d, err, 1, n, sizeof(int), SQLT_INT, nullptr, nullptr, nullptr, 0);
    // Three rows are asked for and only 24 and 25 exist, so the call ends with OCI_NO_DATA but has
    // still filled the first two elements.
    EXPECT_EQ(OCIStmtExecute(svc, st, err, 3, 0, nullptr, nullptr, OCI_DEFAULT), OCI_NO_DATA);
    EXPECT_EQ(n[0], 24);
    EXPECT_EQ(n[1], 25);
}

TEST_F(OciFetchTest, DefinesConvertToEveryExternalType)
{
    // Row 3 gives easily followed values: the number 3, 3 / 4 = 0.75 and "row03". The repeated
    // columns let one value be fetched in several external types.
    OCIStmt* st = prepare("SELECT N, N / 4, S, D, N, N, N, S, S FROM OCI_FETCH25 WHERE N = 3");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    int16_t small = 0;
    double quarter = 0;
    // SQLT_AFC pads with blanks to the full buffer and adds no terminator: "row03" and three
    // blanks fill the 8 bytes.
    char afc[8];
    unsigned char dat[7] = {};
    // SQLT_NUM delivers bare number bytes, so their count must come through numLen. SQLT_VNU puts
    // the count in its first byte instead, which moves the number itself to vnu[1].
    unsigned char num[22] = {};
    ub2 numLen = 0;
    unsigned char vnu[22] = {};
    uint32_t uin = 0;
    // SQLT_VCS starts with a two-byte length and SQLT_LVC with a four-byte one, which leaves 10
    // and 8 bytes for the text.
    char vcs[12] = {};
    char lvc[12] = {};
    OCIDefine* d[9] = {};
    OCIDefineByPos(st, &d[0], err, 1, &small, sizeof small, SQLT_INT, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[1], err, 2, &quarter, sizeof quarter, SQLT_FLT, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[2], err, 3, afc, sizeof afc, SQLT_AFC, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[3], err, 4, dat, sizeof dat, SQLT_DAT, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[4], err, 5, num, sizeof num, SQLT_NUM, nullptr, &numLen, nullptr, 0);
    OCIDefineByPos(st, &d[5], err, 6, vnu, sizeof vnu, SQLT_VNU, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[6], err, 7, &uin, sizeof uin, SQLT_UIN, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[7], err, 8, vcs, sizeof vcs, SQLT_VCS, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(st, &d[8], err, 9, lvc, sizeof lvc, SQLT_LVC, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_SUCCESS) << errorText();
    EXPECT_EQ(small, 3);
    EXPECT_DOUBLE_EQ(quarter, 0.75);
    EXPECT_EQ(std::string(afc, sizeof afc), "row03   ");
    // 2024-05-01 13:45:10 in DATE bytes: 20 + 100, 24 + 100, 5, 1, then 13 + 1, 45 + 1 and 10 + 1.
    const unsigned char date[7] = {120, 124, 5, 1, 14, 46, 11};
    EXPECT_EQ(std::memcmp(dat, date, 7), 0);
    EXPECT_EQ(numLen, 2);
    // The number 3 takes two bytes: an exponent byte of 0xC1 for values from 1 to below 100, and
    // the base-100 digit plus 1, which is 4.
    EXPECT_EQ(num[0], 0xC1);
    EXPECT_EQ(num[1], 4);
    EXPECT_EQ(vnu[0], 2);
    EXPECT_EQ(vnu[1], 0xC1);
    EXPECT_EQ(uin, 3u);
    ub2 vcsLen;
    // Copied out and not read through a cast pointer, since a char buffer need not be aligned for
    // a wider integer.
    std::memcpy(&vcsLen, vcs, 2);
    EXPECT_EQ(std::string(vcs + 2, vcsLen), "row03");
    sb4 lvcLen;
    std::memcpy(&lvcLen, lvc, 4);
    EXPECT_EQ(std::string(lvc + 4, lvcLen), "row03");

    // a number that does not fit the integer size
    OCIStmt* big = prepare("SELECT 100000 FROM DUAL");
    ASSERT_EQ(OCIStmtExecute(svc, big, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS);
    OCIDefine* bd = nullptr;
    // small is an int16_t, which ends at 32767, so 100000 must raise an error and not wrap around.
    OCIDefineByPos(big, &bd, err, 1, &small, sizeof small, SQLT_INT, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(OCIStmtFetch2(big, err, 1, OCI_FETCH_NEXT, 0, 0), OCI_ERROR);
    EXPECT_EQ(errorCode(), 1455);
}

TEST_F(OciFetchTest, BindsOfNumberAndDateFormsRoundTrip)
{
    exec("DROP TABLE OCI_FORMS");
    run("CREATE TABLE OCI_FORMS (N NUMBER, D DATE)");
    OCIStmt* ins = prepare("INSERT INTO OCI_FORMS VALUES (:N, :D)");
    unsigned char num[22];
    // The encoder returns the number of bytes it used. The bind passes that count in numLen, while
    // the size of 22 only describes the buffer.
    ub2 numLen = static_cast<ub2>(textToNumber("-1234.5678", num));
    const unsigned char dat[7] = {119, 199, 12, 31, 24, 60, 60}; // 1999-12-31 23:59:59
    OCIBind* b1 = nullptr;
    OCIBind* b2 = nullptr;
    // A placeholder length of -1 tells OCI that the name is null-terminated.
    OCIBindByName(ins, &b1, err, reinterpret_cast<const OraText*>(":N"), -1, num, sizeof num, SQLT_NUM,
                  nullptr, &numLen, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b2, err, reinterpret_cast<const OraText*>(":D"), -1, const_cast<unsigned char*>(dat),
                  7, SQLT_DAT, nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    auto rows = query("SELECT TO_CHAR(N), TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') FROM OCI_FORMS");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (Row{"-1234.5678", "1999-12-31 23:59:59"}));
}

TEST_F(OciFetchTest, LongRawAndRowidValuesRoundTrip)
{
    exec("DROP TABLE OCI_LONGS");
    run("CREATE TABLE OCI_LONGS (ID NUMBER, L LONG, R RAW(16), B BLOB)");
    std::string longText;
    // Multi-byte characters make the byte count differ from the character count. The loop stops at
    // the first size of 10000 or more, well within the 20000 data bytes of the fetch buffer.
    while (longText.size() < 10000)
        longText += "長いテキスト ";
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // string at once.
    std::string raw("\x00\x7f\x80\xff", 4);
    std::string bytes(5000, '\0');
    // Steps of 7 run through all 256 byte values before repeating, so the BLOB contains zeros and
    // high bytes that a text conversion would damage.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    OCIStmt* ins = prepare("INSERT INTO OCI_LONGS VALUES (1, :L, :R, :B)");
    ub2 rawLen = 4, bytesLen = static_cast<ub2>(bytes.size());
    OCIBind* b[3] = {};
    OCIBindByName(ins, &b[0], err, reinterpret_cast<const OraText*>(":L"), -1, longText.data(),
                  static_cast<sb4>(longText.size()), SQLT_LNG, nullptr, nullptr, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b[1], err, reinterpret_cast<const OraText*>(":R"), -1, raw.data(), 16, SQLT_BIN,
                  nullptr, &rawLen, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b[2], err, reinterpret_cast<const OraText*>(":B"), -1, bytes.data(),
                  static_cast<sb4>(bytes.size()), SQLT_LBI, nullptr, &bytesLen, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();

    // R is selected twice to fetch it once as raw bytes and once as text, where each byte becomes
    // two hex digits.
    OCIStmt* sel = prepare("SELECT ROWID, L, R, R, B FROM OCI_LONGS");
    void* rowid = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(env, &rowid, OCI_DTYPE_ROWID, 0, nullptr), OCI_SUCCESS);
    // The four extra bytes hold the length prefix that SQLT_LVC and SQLT_LVB write before the
    // data.
    std::vector<char> lvc(20000 + 4), lvb(8000 + 4);
    char bin[16], hex[40];
    ub2 binLen = 0, hexLen = 0;
    OCIDefine* d[5] = {};
    OCIDefineByPos(sel, &d[0], err, 1, &rowid, sizeof rowid, SQLT_RDD, nullptr, nullptr, nullptr, 0);
    OCIDefineByPos(sel, &d[1], err, 2, lvc.data(), static_cast<sb4>(lvc.size()), SQLT_LVC, nullptr, nullptr,
                   nullptr, 0);
    OCIDefineByPos(sel, &d[2], err, 3, bin, sizeof bin, SQLT_BIN, nullptr, &binLen, nullptr, 0);
    OCIDefineByPos(sel, &d[3], err, 4, hex, sizeof hex, SQLT_CHR, nullptr, &hexLen, nullptr, 0);
    OCIDefineByPos(sel, &d[4], err, 5, lvb.data(), static_cast<sb4>(lvb.size()), SQLT_LVB, nullptr, nullptr,
                   nullptr, 0);
    // One iteration executes and fetches the only row in the same call, which is why all five
    // defines come first.
    ASSERT_EQ(OCIStmtExecute(svc, sel, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    sb4 n = 0;
    std::memcpy(&n, lvc.data(), 4);
    EXPECT_EQ(std::string(lvc.data() + 4, n), longText);
    EXPECT_EQ(std::string(bin, binLen), raw);
    EXPECT_EQ(std::string(hex, hexLen), "007F80FF");
    std::memcpy(&n, lvb.data(), 4);
    EXPECT_EQ(std::string(lvb.data() + 4, n), bytes);

    // the ROWID as text, and bound back to find the row
    OraText text[64];
    // Goes in as the capacity of text and comes back as the length used; the string built further
    // down relies on that length.
    ub2 textLen = sizeof text;
    ASSERT_EQ(OCIRowidToChar(static_cast<OCIRowid*>(rowid), text, &textLen, err), OCI_SUCCESS);
    EXPECT_GT(textLen, 0);
    OCIStmt* upd = prepare("UPDATE OCI_LONGS SET ID = 2 WHERE ROWID = :RID");
    OCIBind* rb = nullptr;
    OCIBindByName(upd, &rb, err, reinterpret_cast<const OraText*>(":RID"), -1, &rowid, sizeof rowid, SQLT_RDD,
                  nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, upd, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    ub4 rows = 0;
    OCIAttrGet(upd, OCI_HTYPE_STMT, &rows, nullptr, OCI_ATTR_ROW_COUNT, err);
    // One updated row shows that the fetched descriptor still identifies its row when bound back.
    // The query below then finds the new ID through the text form, so both forms name the same
    // row.
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(scalar("SELECT ID FROM OCI_LONGS WHERE ROWID = '" +
                     std::string(reinterpret_cast<char*>(text), textLen) + "'"),
              "2");
}

// A plain TEST, since the conversions work on memory alone and need no connection.
TEST(OciNumberFormTest, EncodesAndDecodesOracleNumbers)
{
    // Digits are base 100, stored plus 1: 123.45 is 1, 23, 45 and becomes 02 18 2E after exponent
    // byte C2. Negative numbers invert the exponent byte and store 101 minus the digit, closed by
    // 0x66: -1 is 3E 64 66. In the 41-nines case the carry gives 10 * 100^20, so the exponent byte
    // is C1 + 20 = D5 and the digit 10 + 1 = 0B.
    const struct {
        const char* text;
        std::vector<unsigned char> bytes;
        const char* back; // the canonical text read back
    } cases[] = {
        {"0", {0x80}, "0"},
        {"1", {0xC1, 0x02}, "1"},
        {"100", {0xC2, 0x02}, "100"},
        {"123.45", {0xC2, 0x02, 0x18, 0x2E}, "123.45"},
        {"0.05", {0xC0, 0x06}, "0.05"},
        {"-1", {0x3E, 0x64, 0x66}, "-1"},
        {"-123.45", {0x3D, 0x64, 0x4E, 0x38, 0x66}, "-123.45"},
        {"1e20", {0xCB, 0x02}, "100000000000000000000"},
        {"  +007.50 ", {0xC1, 0x08, 0x33}, "7.5"},
        // 41 nines keep 40 digits and round up into the next power of ten
        {"99999999999999999999999999999999999999999",
         {0xD5, 0x0B},
         "100000000000000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        // Room for the longest form: one exponent byte, 20 base-100 digits and the closing byte of
        // a negative number.
        unsigned char out[22];
        size_t n = textToNumber(c.text, out);
        EXPECT_EQ(std::vector<unsigned char>(out, out + n), c.bytes) << c.text;
        // Decodes the expected bytes and not the encoder's output, so a mistake made alike in both
        // directions cannot cancel itself out.
        EXPECT_EQ(numberToText(c.bytes.data(), c.bytes.size()), c.back) << c.text;
    }
    unsigned char out[22];
    // Empty text, letters, a second decimal point, a second sign and an exponent without digits
    // must be refused with an exception and not read as far as they make sense.
    for (const char* bad : {"", "abc", "1.2.3", "--1", "1e"})
        EXPECT_THROW(textToNumber(bad, out), zelvar::embedded::CallError) << bad;
}

} // namespace
} // namespace zelvar::test
