// LONG and LONG RAW values in pieces: binds of data at execution and defines of dynamic fetch,
// polled through OCIStmtGetPieceInfo/SetPieceInfo and through the callbacks of OCIBindDynamic and
// OCIDefineDynamic.

#include "OciTestFixture.h"

#include <string>
#include <vector>

using namespace zelvar::test;

extern "C" {
// These prototypes have to match the OCI library by hand. C linkage keeps no parameter types in
// the symbol, so a wrong one would still link and then pass its arguments astray. The out-bind
// callback is a plain void* here, and the tests pass null for it.
sword OCIBindDynamic(OCIBind* bindp, OCIError* errhp, void* ictxp, OCICallbackInBind icbfp, void* octxp,
                     void* ocbfp);
sword OCIDefineDynamic(OCIDefine* defnp, OCIError* errhp, void* octxp, OCICallbackDefine ocbfp);
sword OCIStmtGetPieceInfo(OCIStmt* stmtp, OCIError* errhp, void** hndlpp, ub4* typep, ub1* inOutp, ub4* iterp,
                          ub4* idxp, ub1* piecep);
sword OCIStmtSetPieceInfo(void* hndlp, ub4 type, OCIError* errhp, const void* bufp, ub4* alenp, ub1 piece,
                          const void* indp, ub2* rcodep);
}

namespace {

// Both polling helpers run the same loop: the call returns OCI_NEED_DATA, the piece info tells
// which handle wants data, a buffer is set for that handle, and the same call is repeated until it
// returns something else. They check with EXPECT and not ASSERT because ASSERT needs a function
// that returns void.
class OciLongData : public OciTest {
protected:
    // A text of n characters that shows where a piece went astray.
    static std::string pattern(size_t n)
    {
        // Counting upwards makes a lost, doubled or swapped piece show in a comparison, which one
        // repeated letter would hide. pattern(4) is "0,1,".
        std::string s;
        for (size_t k = 0; s.size() < n; ++k)
            s += std::to_string(k) + ",";
        s.resize(n);
        return s;
    }

    // Inserts (id, value) into table with the value bound at execution in polled pieces of `piece`
    // bytes; returns the pieces the server asked for.
    int insertPolled(const std::string& table, int id, const std::string& value, size_t piece, ub2 dty)
    {
        OCIStmt* st = prepare("INSERT INTO " + table + " VALUES (" + std::to_string(id) + ", :v)");
        OCIBind* b = nullptr;
        // With OCI_DATA_AT_EXEC no buffer is given at the bind. 0x7fffffff, the largest sb4, is an
        // upper limit for the value and not its size.
        EXPECT_EQ(OCIBindByName(st, &b, err, reinterpret_cast<const OraText*>(":v"), 2, nullptr, 0x7fffffff,
                                dty, nullptr, nullptr, nullptr, 0, nullptr, OCI_DATA_AT_EXEC),
                  OCI_SUCCESS)
            << errorText();
        int asked = 0;
        size_t sent = 0;
        // The address of len goes to OCIStmtSetPieceInfo and is read by the OCIStmtExecute that
        // follows, so len has to outlive the pass of the loop that sets it.
        ub4 len = 0;
        sword rc;
        while ((rc = OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT)) == OCI_NEED_DATA) {
            void* h = nullptr;
            ub4 type = 0, iter = 0, idx = 0;
            ub1 inOut = 0, which = 0;
            EXPECT_EQ(OCIStmtGetPieceInfo(st, err, &h, &type, &inOut, &iter, &idx, &which), OCI_SUCCESS);
            EXPECT_EQ(h, static_cast<void*>(b));
            EXPECT_EQ(type, OCI_HTYPE_BIND);
            EXPECT_EQ(which, asked == 0 ? OCI_FIRST_PIECE : OCI_NEXT_PIECE);
            len = static_cast<ub4>(std::min(piece, value.size() - sent));
            // For 70009 bytes by 16384 this turns true at sent = 65536 with len = 4473. A value
            // that fits in one piece, or an empty one, is marked OCI_LAST_PIECE at the first
            // request.
            const bool last = sent + len >= value.size();
            EXPECT_EQ(
                OCIStmtSetPieceInfo(b, OCI_HTYPE_BIND, err, value.data() + sent, &len,
                                    last ? OCI_LAST_PIECE : (asked == 0 ? OCI_FIRST_PIECE : OCI_NEXT_PIECE),
                                    nullptr, nullptr),
                OCI_SUCCESS);
            sent += len;
            // Ends the loop if the requests never stop. rc is then still OCI_NEED_DATA, so the
            // check below fails instead of the test hanging.
            if (++asked > 1000) break;
        }
        EXPECT_EQ(rc, OCI_SUCCESS) << errorText();
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
        return asked;
    }

    // The value of sql's first column fetched in polled pieces of `piece` bytes ("<null>" for NULL).
    std::string fetchPolled(const std::string& sql, size_t piece, ub2 dty, int* pieces = nullptr)
    {
        OCIStmt* st = prepare(sql);
        // Zero iterations run the query without fetching a row, which leaves time to set up the
        // define before the first fetch.
        EXPECT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
            << errorText();
        OCIDefine* d = nullptr;
        EXPECT_EQ(OCIDefineByPos(st, &d, err, 1, nullptr, 0x7fffffff, dty, nullptr, nullptr, nullptr,
                                 OCI_DYNAMIC_FETCH),
                  OCI_SUCCESS);
        std::string out, buf(piece, '\0');
        sb2 ind = 0;
        ub4 len = 0;
        int asked = 0;
        sword rc;
        while ((rc = OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT)) == OCI_NEED_DATA) {
            // A further OCI_NEED_DATA means that the piece before has arrived in buf, and it must
            // be copied out before buf is handed over again. At the first request nothing has
            // arrived yet.
            if (asked > 0) out.append(buf.data(), len);
            void* h = nullptr;
            ub4 type = 0, iter = 0, idx = 0;
            ub1 inOut = 0, which = 0;
            EXPECT_EQ(OCIStmtGetPieceInfo(st, err, &h, &type, &inOut, &iter, &idx, &which), OCI_SUCCESS);
            EXPECT_EQ(type, OCI_HTYPE_DEFINE);
            // len goes in as the room in buf and comes back as the bytes received, so it is set
            // anew for each piece.
            len = static_cast<ub4>(piece);
            EXPECT_EQ(OCIStmtSetPieceInfo(h, type, err, buf.data(), &len, which, &ind, nullptr), OCI_SUCCESS);
            if (++asked > 100000) break;
        }
        EXPECT_EQ(rc, OCI_SUCCESS) << errorText();
        // The last piece ends the loop with OCI_SUCCESS and is added here: "short" by 3 gives
        // "sho" inside the loop and "rt" here, with asked at 2.
        out.append(buf.data(), len);
        if (pieces) *pieces = asked;
        OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
        // An indicator of -1 is how OCI reports NULL; whatever out holds is then dropped.
        return ind == -1 ? "<null>" : out;
    }
};

// What giveInPiece keeps between calls. ind lives here because the callback hands out its address,
// which is read after the callback has returned.
struct InSource {
    std::string data;
    size_t piece = 0, sent = 0;
    bool null = false;
    sb2 ind = 0;
};

sb4 giveInPiece(void* ctx, OCIBind*, ub4, ub4, void** bufpp, ub4* alenp, ub1* piecep, void** indpp)
{
    auto* src = static_cast<InSource*>(ctx);
    src->ind = src->null ? -1 : 0;
    *indpp = &src->ind;
    // 30000 bytes by 7000 go as four pieces of 7000 and one of 2000, and the fifth is marked last.
    // For a NULL the data is still offered, and the indicator decides.
    const size_t n = std::min(src->piece, src->data.size() - src->sent);
    *bufpp = src->data.data() + src->sent;
    *alenp = static_cast<ub4>(n);
    *piecep = src->sent + n >= src->data.size() ? OCI_LAST_PIECE : OCI_NEXT_PIECE;
    src->sent += n;
    return OCI_CONTINUE;
}

// buf has to be sized before the fetch, because its size is the room offered for each piece.
struct OutSink {
    std::vector<std::string> pieces;
    std::string buf;
    ub4 len = 0;
    sb2 ind = 0;
    ub2 rcode = 0;
};

sb4 takeOutPiece(void* ctx, OCIDefine*, ub4, void** bufpp, ub4** alenpp, ub1*, void** indpp, ub2** rcodepp)
{
    // len starts at 0, which keeps the first call away from back() of an empty vector.
    auto* sink = static_cast<OutSink*>(ctx);
    // what the previous call's buffer received
    if (sink->len > 0) sink->pieces.back().assign(sink->buf.data(), sink->len);
    // The empty entry holds the place of the piece about to arrive. Its bytes are stored by the
    // next call, or by the test once the fetch is over.
    sink->pieces.emplace_back();
    sink->len = static_cast<ub4>(sink->buf.size());
    *bufpp = sink->buf.data();
    *alenpp = &sink->len;
    *indpp = &sink->ind;
    *rcodepp = &sink->rcode;
    return OCI_CONTINUE;
}

} // namespace

TEST_F(OciLongData, LongValuesGoInAndComeOutInPolledPieces)
{
    run("CREATE TABLE PW_LONG (ID NUMBER, L LONG)");
    run("CREATE TABLE PW_RAW (ID NUMBER, R LONG RAW)");
    // The three characters take nine bytes in UTF-8, so the value is 70009 bytes long, more than a
    // 16-bit length can count.
    const std::string text = pattern(70000) + "日本語";
    std::string bytes;
    // 7 and 256 share no factor, so all byte values turn up, zero included, and a value cut at a
    // NUL would show.
    for (int k = 0; k < 50000; ++k)
        bytes += static_cast<char>(k * 7 % 256);
    EXPECT_EQ(insertPolled("PW_LONG", 1, text, 16384, SQLT_CHR), 5);
    EXPECT_EQ(insertPolled("PW_LONG", 2, "short", 100, SQLT_CHR), 1);
    EXPECT_EQ(insertPolled("PW_RAW", 1, bytes, 20000, SQLT_LBI), 3);
    struct Case {
        const char* sql;
        size_t piece;
        ub2 dty;
        std::string expected;
        // The value's size divided by the piece, rounded up: 70009 by 8192 is 9 and 50000 by 4096
        // is 13. A NULL still asks for one piece.
        int pieces;
    } cases[] = {
        {"SELECT L FROM PW_LONG WHERE ID = 1", 8192, SQLT_CHR, text, 9},
        {"SELECT L FROM PW_LONG WHERE ID = 1", 100000, SQLT_CHR, text, 1},
        {"SELECT L FROM PW_LONG WHERE ID = 2", 3, SQLT_CHR, "short", 2},
        {"SELECT R FROM PW_RAW WHERE ID = 1", 4096, SQLT_LBI, bytes, 13},
        {"SELECT NULL FROM DUAL", 10, SQLT_CHR, "<null>", 1},
    };
    for (const Case& c : cases) {
        int pieces = 0;
        EXPECT_EQ(fetchPolled(c.sql, c.piece, c.dty, &pieces), c.expected) << c.sql << " by " << c.piece;
        EXPECT_EQ(pieces, c.pieces) << c.sql << " by " << c.piece;
    }
    // a plain define still reads the whole value, and the rows after a polled one come as usual
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PW_LONG"), "2");
    run("DROP TABLE PW_LONG PURGE");
    run("DROP TABLE PW_RAW PURGE");
}

TEST_F(OciLongData, CallbacksGiveAndTakeThePieces)
{
    run("CREATE TABLE PW_CB (ID NUMBER, R LONG RAW)");
    InSource in;
    for (int k = 0; k < 30000; ++k)
        in.data += static_cast<char>(k % 251);
    in.piece = 7000;
    OCIStmt* st = prepare("INSERT INTO PW_CB VALUES (:id, :r)");
    OCIBind *bid = nullptr, *br = nullptr;
    // id is bound by its address, so setting it to 2 later changes the second execute without a
    // new bind.
    int id = 1;
    OCIBindByName(st, &bid, err, reinterpret_cast<const OraText*>(":id"), 3, &id, sizeof id, SQLT_INT,
                  nullptr, nullptr, nullptr, 0, nullptr, OCI_DEFAULT);
    ASSERT_EQ(OCIBindByName(st, &br, err, reinterpret_cast<const OraText*>(":r"), 2, nullptr, 0x7fffffff,
                            SQLT_LBI, nullptr, nullptr, nullptr, 0, nullptr, OCI_DATA_AT_EXEC),
              OCI_SUCCESS);
    ASSERT_EQ(OCIBindDynamic(br, err, &in, giveInPiece, nullptr, nullptr), OCI_SUCCESS) << errorText();
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    // a NULL given through the indicator
    in.null = true;
    // The first execute left sent at 30000, the end of the data; the source has to be wound back
    // before it is used again.
    in.sent = 0;
    id = 2;
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PW_CB WHERE R IS NULL"), "1");

    st = prepare("SELECT R FROM PW_CB WHERE ID = 1");
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    OCIDefine* d = nullptr;
    OCIDefineByPos(st, &d, err, 1, nullptr, 0x7fffffff, SQLT_LBI, nullptr, nullptr, nullptr,
                   OCI_DYNAMIC_FETCH);
    OutSink out;
    out.buf.resize(4000);
    ASSERT_EQ(OCIDefineDynamic(d, err, &out, takeOutPiece), OCI_SUCCESS);
    ASSERT_EQ(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    // No callback follows the last piece, so its bytes are stored here: seven pieces of 4000 and
    // this one of 2000 make the eight.
    out.pieces.back().assign(out.buf.data(), out.len);
    std::string whole;
    for (const auto& p : out.pieces)
        whole += p;
    EXPECT_EQ(out.pieces.size(), 8u);
    EXPECT_EQ(whole, in.data);
    EXPECT_EQ(out.ind, 0);
    OCIStmtRelease(st, err, nullptr, 0, OCI_DEFAULT);
    run("DROP TABLE PW_CB PURGE");
}
