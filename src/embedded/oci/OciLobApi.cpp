// The LOB functions of the OCI front: locators selected from a table write through
// to the row; temporary and empty LOBs keep their content in the locator. Amounts
// are characters for a CLOB (bytes in the UTF-8 buffer) and bytes for a BLOB.

#include "embedded/oci/OciHandles.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace zelvar::embedded;

namespace {

// Only builds the error; callers throw it themselves, so the throw stays visible at the point
// where an argument is refused.
CallError badLobArgument()
{
    return CallError(24801, "ORA-24801: illegal parameter value in OCI lob function");
}

// Gate in front of the content: an uninitialized locator and an unopened BFILE throw here. The
// result refers to the locator's own string, so it changes with any later write or trim on that
// locator; take a copy where the old content is still needed.
const std::string& lobContent(LobHandle& lob, const SvcHandle*)
{
    if (!lob.initialized) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
    if (lob.isFile && !lob.open)
        throw CallError(22289, "ORA-22289: cannot perform FILEREAD operation on an unopened file or LOB");
    return lob.data;
}

// A BFILE is read only.
void refuseFile(const LobHandle& lob)
{
    if (lob.isFile) throw CallError(22275, "ORA-22275: invalid LOB locator specified (a BFILE is read only)");
}

CallError fileOpenFailed(const std::string& why)
{
    return CallError(22288, "ORA-22288: file or LOB operation FILEOPEN failed: " + why);
}

// The path of a BFILE's file: its directory object must exist and be granted to the user, and
// the name must stay inside the directory (no "..", no link that leads out of it).
std::string bfilePath(const SvcHandle* svc, const LobHandle& lob)
{
    if (!lob.initialized || lob.dirAlias.empty() || lob.fileName.empty())
        throw CallError(22275, "ORA-22275: invalid LOB locator specified");
    auto session = sessionOf(svc);
    auto st = session->prepare("SELECT DIRECTORY_PATH FROM ALL_DIRECTORIES WHERE DIRECTORY_NAME = :1");
    st->bind(1, Value::text(lob.dirAlias));
    std::vector<Value> row;
    auto cursor = st->execute();
    // A missing directory, one the user cannot see and a null path all end in 22285, the code that
    // OCILobFileExists turns into a flag of 0.
    if (!cursor || !cursor->next(row) || row.empty() || row[0].isNull())
        throw CallError(22285, "ORA-22285: non-existent directory or file for FILEOPEN operation");
    try {
        return bfileFilePath(row[0].s, lob.fileName);
    } catch (const OraError& e) {
        // Rethrown with its code unchanged, because OCILobFileExists catches CallError and decides
        // by that code.
        throw CallError(e.code, e.message);
    }
}

// Length in the unit the caller counts in. A CLOB holding "aé" takes three bytes in the buffer but
// has length 2; a BLOB with the same bytes has length 3.
uint64_t lobLength(const LobHandle& lob)
{
    return lob.isClob ? utf8Length(lob.data) : lob.data.size();
}

// One piece of a read. amount: characters (CLOB) or bytes (BLOB), 0 = to the end.
sword readPiece(LobHandle& lob, const SvcHandle* svc, bool start, uint64_t offset1, uint64_t amount,
                char* buf, uint64_t bufl, uint64_t& bytesOut, uint64_t& charsOut)
{
    const std::string& data = lobContent(lob, svc);
    bytesOut = charsOut = 0;
    if (start) {
        // Offsets count from 1. Zero must be refused before the subtraction below, which would
        // wrap around to a huge unsigned value.
        if (offset1 == 0) throw badLobArgument();
        // With length 5, offset 5 still reads the last unit and offset 6 stops here. An empty LOB
        // stops here for every valid offset, before the buffer is looked at, so a null buffer is
        // accepted in that case.
        if (offset1 - 1 >= lobLength(lob)) {
            // from past the end: nothing to read, which is no error
            lob.reading = false;
            return OCI_SUCCESS;
        }
        // From here on positions are bytes: a character offset in a CLOB is turned into the byte
        // index where that character starts.
        size_t from = lob.isClob ? utf8ByteIndex(data, offset1 - 1) : static_cast<size_t>(offset1 - 1);
        size_t to = data.size();
        if (amount)
            to = lob.isClob ? utf8ByteIndex(data, amount, from)
                            : std::min<uint64_t>(from + amount, data.size());
        // The range is kept in the locator, so a continuing call needs only a buffer; its offset
        // and amount are ignored. For a BLOB of 10 bytes, offset 3 and amount 4 give the byte
        // range 2 to 6.
        lob.readPos = from;
        lob.readEnd = to;
        lob.reading = true;
    } else if (!lob.reading) {
        return OCI_NO_DATA;
    }
    if (!buf) throw badLobArgument();
    const size_t avail = lob.readEnd - lob.readPos;
    const size_t room = static_cast<size_t>(std::min<uint64_t>(avail, bufl));
    // A CLOB piece is cut back to whole characters, so it may be shorter than the buffer although
    // more data follows. Callers must use the returned counts and not assume a full buffer.
    const size_t n = lob.isClob ? utf8Fit(data, lob.readPos, room) : room;
    if (n == 0 && avail > 0) throw badLobArgument(); // the buffer cannot hold a single character
    std::memcpy(buf, data.data() + lob.readPos, n);
    bytesOut = n;
    charsOut = lob.isClob ? utf8Length(std::string_view(data).substr(lob.readPos, n)) : n;
    lob.readPos += n;
    // Ten bytes read through a 4-byte buffer come as 4, 4 and 2: the first two calls return
    // OCI_NEED_DATA, the third returns OCI_SUCCESS and ends the read.
    if (lob.readPos < lob.readEnd) return OCI_NEED_DATA;
    lob.reading = false;
    return OCI_SUCCESS;
}

// Overwrites as many units as the piece has, starting at offset1, and lengthens the LOB where the
// piece runs past the end. offset1 must be at least 1; writePiece sees to that by replacing 0 with
// the position after the end.
void spliceLob(std::string& s, bool clob, uint64_t offset1, const std::string& piece)
{
    const uint64_t len = clob ? utf8Length(s) : s.size();
    // A write that starts beyond the end fills the gap first, with spaces in a CLOB and zero bytes
    // in a BLOB. "abc" with "xy" written at offset 6 gets two spaces and becomes "abc  xy".
    if (offset1 - 1 > len) s.append(static_cast<size_t>(offset1 - 1 - len), clob ? ' ' : '\0');
    const size_t from = clob ? utf8ByteIndex(s, offset1 - 1) : static_cast<size_t>(offset1 - 1);
    const uint64_t n = clob ? utf8Length(piece) : piece.size();
    // Characters are replaced one for one, not bytes, so the buffer's size can change even when
    // the length does not: writing "é" over the "b" of "abc" replaces one byte with two.
    const size_t to = clob ? utf8ByteIndex(s, n, from) : std::min<uint64_t>(from + n, s.size());
    s.replace(from, to - from, piece);
}

// One piece of a write at offset1 (0 = append after the end).
sword writePiece(LobHandle& lob, const SvcHandle* svc, uint64_t offset1, const char* buf, uint64_t len,
                 ub1 piece, uint64_t& bytesOut, uint64_t& charsOut)
{
    // Both checks come before any change to the write state, so a refused call leaves a piecewise
    // write in progress as it was.
    refuseFile(lob);
    lobContent(lob, svc);
    // A first or single piece sets the position and drops bytes held back by an earlier write that
    // was never finished. For later pieces offset1 is ignored and the position comes from the
    // locator.
    if (piece == OCI_ONE_PIECE || piece == OCI_FIRST_PIECE) {
        lob.writeOffset = offset1 ? offset1 : lobLength(lob) + 1;
        // Only a first piece leaves the write open. After a single piece, a next or last piece is
        // refused until a new first piece arrives.
        lob.writing = piece == OCI_FIRST_PIECE;
        lob.pendingTail.clear();
    } else if (!lob.writing || (piece != OCI_NEXT_PIECE && piece != OCI_LAST_PIECE)) {
        throw badLobArgument();
    }
    if (len && !buf) throw badLobArgument();
    // Bytes held back from the previous piece go in front, which completes a character that was
    // split between two buffers.
    std::string data = lob.pendingTail + std::string(buf ? buf : "", static_cast<size_t>(len));
    lob.pendingTail.clear();
    const bool more = piece == OCI_FIRST_PIECE || piece == OCI_NEXT_PIECE;
    // Done only while more pieces are to come; a last or single piece is written as it stands,
    // since nothing could complete its final character.
    if (lob.isClob && more) {
        // an incomplete character at the end waits for the next piece
        size_t lead = data.size();
        // Steps back over UTF-8 continuation bytes (binary 10xxxxxx) to find the byte that starts
        // the last character, looking at no more than four of them.
        while (lead > 0 && data.size() - lead < 4 &&
               (static_cast<unsigned char>(data[lead - 1]) & 0xC0) == 0x80)
            --lead;
        if (lead > 0) {
            const unsigned char c = static_cast<unsigned char>(data[lead - 1]);
            // The first byte of a character tells its full length. For the bytes 61 E2 82, lead
            // ends at 2 and E2 asks for 3 bytes where only 2 are there, so E2 82 is held back and
            // just 61 is written now.
            const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (data.size() - (lead - 1) < need) {
                lob.pendingTail = data.substr(lead - 1);
                data.resize(lead - 1);
            }
        }
    }
    // Counted after the incomplete character was taken off, so the position moves on only by what
    // is really written.
    const uint64_t chars = lob.isClob ? utf8Length(data) : data.size();
    // An empty piece changes nothing: neither the row nor the copy is touched, and a gap before
    // the offset is not filled.
    if (!data.empty()) {
        // a locator of a table's LOB writes through to the row and keeps its copy in step
        if (lob.ref && !lob.temporary) sessionOf(svc)->lobWrite(*lob.ref, lob.writeOffset, data, lob.isClob);
        // The row is written before the copy, so if the session throws, the locator's copy keeps
        // its old content.
        spliceLob(lob.data, lob.isClob, lob.writeOffset, data);
    }
    lob.writeOffset += chars;
    // Held back bytes are missing from this count and appear in that of the piece that completes
    // them, so the sum over all pieces is still right.
    bytesOut = data.size();
    charsOut = chars;
    if (more) return OCI_NEED_DATA;
    lob.writing = false;
    return OCI_SUCCESS;
}

// Offset of a write that appends after the end.
constexpr oraub8 kAppend = ~oraub8(0);

// The handles that a LOB call works on, looked up but not owned. A lookup that failed shows as a
// null member, and ok() must hold before the others are used.
struct LobCall {
    ErrorHandle* eh = nullptr;
    SvcHandle* svc = nullptr;
    LobHandle* lob = nullptr;
    bool ok() const { return eh && svc && lob; }
};

LobCall lobCall(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
{
    LobCall c;
    c.eh = errorOf(errhp);
    c.svc = findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX);
    c.lob = findLob(locp);
    return c;
}

// Opens a BFILE for reading: its content is read whole into the locator.
void openFile(LobCall& c)
{
    LobHandle& lob = *c.lob;
    // Opening again is refused instead of reading the file anew, so content cannot change under a
    // reader who has it open.
    if (lob.open)
        throw CallError(22290,
                        "ORA-22290: operation would exceed the maximum number of opened files or LOBs");
    const std::string path = bfilePath(c.svc, lob);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw fileOpenFailed("the file cannot be read");
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file is the normal way out of the loop; only bad() tells that the
    // reading itself failed part way.
    if (in.bad()) throw fileOpenFailed("the file cannot be read");
    // The locator is changed only after the whole file has been read, so a failed open leaves it
    // closed with its former content.
    lob.data = std::move(data);
    lob.open = true;
    lob.reading = false;
}

// Ends the access to a BFILE for both OCILobClose and OCILobFileClose. The content goes with it,
// so reads fail with 22289 until the file is opened again.
void closeFile(LobHandle& lob)
{
    if (!lob.open)
        throw CallError(22289, "ORA-22289: cannot perform FILECLOSE operation on an unopened file or LOB");
    lob.open = false;
    lob.reading = false;
    lob.data.clear();
    // clear() alone would usually keep the capacity, and a large file's memory would stay with a
    // closed locator.
    lob.data.shrink_to_fit();
}

// A write of one or more pieces at offset1 (kAppend: after the end): the first from the
// buffer, then, with a callback, each further piece the callback puts into the buffer.
// next(len, piece) returns OCI_CONTINUE to go on.
template <class Next>
sword writeLob(LobCall& c, uint64_t offset1, void* bufp, uint64_t buflen, ub1 piece, bool withCallback,
               Next next, uint64_t& totalBytes, uint64_t& totalChars)
{
    const char* buf = static_cast<const char*>(bufp);
    // writePiece marks an append with 0, while the public calls refuse an offset of 0; kAppend
    // carries the request between the two.
    const uint64_t at = offset1 == kAppend ? 0 : offset1;
    uint64_t bytes = 0, chars = 0;
    // With a callback the caller's piece value is ignored: the buffer passed in is taken as the
    // first piece, and the callback decides when the last one comes.
    sword rc =
        writePiece(*c.lob, c.svc, at, buf, buflen, withCallback ? ub1(OCI_FIRST_PIECE) : piece, bytes, chars);
    totalBytes = bytes;
    totalChars = chars;
    while (withCallback && rc == OCI_NEED_DATA) {
        // len goes in as the buffer's size and comes back as the number of bytes the callback put
        // there. It is reset for each round, so a short piece does not shrink the next.
        uint64_t len = buflen;
        ub1 more = OCI_NEXT_PIECE;
        if (next(len, more) != OCI_CONTINUE) {
            // The write is closed, so that a later piece cannot continue it. Pieces already
            // written are not taken back.
            c.lob->writing = false;
            throw CallError(24343, "ORA-24343: user defined callback error");
        }
        // The offset 0 has no effect here, since further pieces follow on from the locator's own
        // position. Any answer but OCI_LAST_PIECE counts as a next piece and keeps the loop going.
        rc = writePiece(*c.lob, c.svc, 0, buf, len, more == OCI_LAST_PIECE ? OCI_LAST_PIECE : OCI_NEXT_PIECE,
                        bytes, chars);
        totalBytes += bytes;
        totalChars += chars;
    }
    return rc;
}

// The next-piece step of writeLob for a callback with 32-bit lengths.
auto smallCallback(OCICallbackLobWrite cbfp, void* ctxp, void* bufp)
{
    // Captures by value, because the lambda is used after this function and its parameters are
    // gone.
    return [=](uint64_t& len, ub1& piece) {
        // The narrowing loses nothing, as the callers' buflen is a ub4 itself. The callback
        // changes n, which must be copied back for writeLob to see the length.
        ub4 n = static_cast<ub4>(len);
        sb4 answer = cbfp(ctxp, bufp, &n, &piece);
        len = n;
        return answer;
    };
}

// Runs f on a LOB locator, reporting errors on the error handle.
template <class F> sword onLob(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, F&& f)
{
    LobCall c = lobCall(svchp, errhp, locp);
    // Without all three handles the call ends before guarded, which needs the error handle to
    // report on.
    if (!c.ok()) return OCI_INVALID_HANDLE;
    return guarded(&c.eh->errors, [&]() -> sword { return f(c); });
}

sword trimLob(LobCall& c, uint64_t newLength)
{
    LobHandle& lob = *c.lob;
    refuseFile(lob);
    lobContent(lob, c.svc);
    // Trimming can only shorten; a length equal to the present one is accepted and leaves the
    // content as it is.
    if (newLength > lobLength(lob))
        throw CallError(22926, "ORA-22926: specified trim length is greater than current LOB value's length");
    // As with a write, the row comes first, so an error there leaves the copy unchanged.
    if (lob.ref && !lob.temporary) sessionOf(c.svc)->lobTrim(*lob.ref, newLength, lob.isClob);
    // A CLOB's new length is turned from characters into bytes: "aéb" trimmed to 2 keeps 3 bytes.
    // Resizing to the character count would cut into a character.
    lob.data.resize(lob.isClob ? utf8ByteIndex(lob.data, newLength) : static_cast<size_t>(newLength));
    // A read or write in progress holds positions that may now lie past the end, so both are
    // ended.
    lob.reading = lob.writing = false;
    return OCI_SUCCESS;
}

// Reads with a callback: every piece goes to cbfp until the end or until it stops.
template <class Callback>
sword readWithCallback(LobCall& c, uint64_t offset1, uint64_t amount, char* buf, uint64_t bufl, Callback cb,
                       uint64_t& totalBytes, uint64_t& totalChars)
{
    totalBytes = totalChars = 0;
    bool first = true;
    for (;;) {
        uint64_t b = 0, ch = 0;
        // Only the first round uses offset1 and amount; the later ones go on from the range kept
        // in the locator.
        sword rc = readPiece(*c.lob, c.svc, first, offset1, amount, buf, bufl, b, ch);
        if (rc == OCI_NO_DATA) return first ? OCI_NO_DATA : OCI_SUCCESS;
        totalBytes += b;
        totalChars += ch;
        // Data that fits the buffer comes as a single piece. Ten bytes through a 4-byte buffer
        // come as first, next and last.
        ub1 piece = rc == OCI_NEED_DATA ? (first ? OCI_FIRST_PIECE : OCI_NEXT_PIECE)
                                        : (first ? OCI_ONE_PIECE : OCI_LAST_PIECE);
        // Also called when the offset lies past the end, once, with zero bytes and OCI_ONE_PIECE.
        sb4 answer = cb(buf, b, piece);
        // The answer to the final piece is not looked at, since there is nothing left to stop.
        if (rc == OCI_SUCCESS) return OCI_SUCCESS;
        if (answer != OCI_CONTINUE) {
            // Drops the rest of the range, so that the next read call starts at its own offset
            // instead of going on with this one.
            c.lob->reading = false;
            throw CallError(24343, "ORA-24343: user defined callback error");
        }
        first = false;
    }
}

} // namespace

extern "C" {

// =========================================================================================
// LOBs
// =========================================================================================
sword OCILobGetLength2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* lenp)
{
    LobCall c = lobCall(svchp, errhp, locp);
    if (!c.ok() || !lenp) return OCI_INVALID_HANDLE;
    return guarded(&c.eh->errors, [&]() -> sword {
        if (c.lob->isFile && !c.lob->open) {
            // the length of a BFILE is known without opening it
            struct stat info {};
            if (::stat(bfilePath(c.svc, *c.lob).c_str(), &info) != 0)
                throw CallError(22285, "ORA-22285: non-existent directory or file for FILEOPEN operation");
            *lenp = oraub8(info.st_size);
            return OCI_SUCCESS;
        }
        // Called for its checks alone; the content it returns is not needed here. An open BFILE
        // gets past them, and its length is that of the copy read at opening.
        lobContent(*c.lob, c.svc);
        *lenp = lobLength(*c.lob);
        return OCI_SUCCESS;
    });
}

sword OCILobGetLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp)
{
    // Stays 0 when the 64-bit call fails, so the caller gets a length of 0 together with the error
    // code.
    oraub8 n = 0;
    if (!lenp) return OCI_INVALID_HANDLE;
    sword rc = OCILobGetLength2(svchp, errhp, locp, &n);
    *lenp = static_cast<ub4>(n);
    return rc;
}

sword OCILobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp,
                 ub4 bufl, void* ctxp, OCICallbackLobRead cbfp, ub2, ub1)
{
    LobCall c = lobCall(svchp, errhp, locp);
    if (!c.ok() || !amtp) return OCI_INVALID_HANDLE;
    return guarded(&c.eh->errors, [&]() -> sword {
        char* buf = static_cast<char*>(bufp);
        // amtp comes in as characters for a CLOB but goes out as bytes for both kinds. With a
        // callback it is the total over all pieces, without one just the size of the piece from
        // this call.
        uint64_t bytes = 0, chars = 0;
        sword rc;
        if (cbfp) {
            auto cb = [&](const char* b, uint64_t n, ub1 piece) {
                return cbfp(ctxp, b, static_cast<ub4>(n), piece);
            };
            rc = readWithCallback(c, offset, *amtp, buf, bufl, cb, bytes, chars);
        } else {
            // Without a callback the locator tells a new read from a continued one: after
            // OCI_NEED_DATA the same call is repeated, and its offset and amount are ignored until
            // the range is used up.
            rc = readPiece(*c.lob, c.svc, !c.lob->reading, offset, *amtp, buf, bufl, bytes, chars);
        }
        *amtp = static_cast<ub4>(bytes);
        return rc;
    });
}

sword OCILobRead2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp, oraub8* charAmtp,
                  oraub8 offset, void* bufp, oraub8 bufl, ub1 piece, void* ctxp, OCICallbackLobRead2 cbfp,
                  ub2, ub1)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        char* buf = static_cast<char*>(bufp);
        const bool clob = c.lob->isClob;
        // For a CLOB the character amount takes precedence; a BLOB looks at the byte amount alone.
        // If no amount is given, the result is 0, which reads to the end.
        uint64_t amount = clob ? (charAmtp ? *charAmtp : 0) : (byteAmtp ? *byteAmtp : 0);
        if (clob && amount == 0 && byteAmtp && *byteAmtp)
            amount = *byteAmtp; // a byte amount on a CLOB reads at most that many characters
        uint64_t bytes = 0, chars = 0;
        sword rc;
        if (cbfp) {
            // The two null arguments give the callback no way to switch buffers, so every piece
            // goes through bufp.
            auto cb = [&](const char* b, uint64_t n, ub1 p) { return cbfp(ctxp, b, n, p, nullptr, nullptr); };
            rc = readWithCallback(c, offset, amount, buf, bufl, cb, bytes, chars);
        } else {
            // A single or first piece starts anew even while a read is in progress; a next piece
            // goes on with it, or starts one if there is none.
            const bool start = piece == OCI_ONE_PIECE || piece == OCI_FIRST_PIECE || !c.lob->reading;
            rc = readPiece(*c.lob, c.svc, start, offset, amount, buf, bufl, bytes, chars);
            // A single piece never asks for more: if the buffer is too small, the call succeeds
            // with what fitted, the amounts tell how much that was, and the remaining range is
            // dropped.
            if (piece == OCI_ONE_PIECE && rc == OCI_NEED_DATA) {
                c.lob->reading = false;
                rc = OCI_SUCCESS;
            }
        }
        if (byteAmtp) *byteAmtp = bytes;
        if (charAmtp) *charAmtp = chars;
        return rc;
    });
}

sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp, oraub8* charAmtp,
                   oraub8 offset, void* bufp, oraub8 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite2 cbfp,
                   ub2, ub1)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        // Refused here because 0 would reach writePiece as its mark for an append.
        if (offset == 0) throw badLobArgument();
        uint64_t bytes = 0, chars = 0;
        // Called only when cbfp is set, since writeLob enters its loop just for a write with a
        // callback.
        auto next = [&](uint64_t& len, ub1& p) { return cbfp(ctxp, bufp, &len, &p, nullptr, nullptr); };
        sword rc = writeLob(c, offset, bufp, buflen, piece, cbfp != nullptr, next, bytes, chars);
        // The amounts are results only; how much is written comes from buflen and from the lengths
        // the callback gives. If an error is thrown, they keep the caller's values.
        if (byteAmtp) *byteAmtp = bytes;
        if (charAmtp) *charAmtp = chars;
        return rc;
    });
}

sword OCILobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset, void* bufp,
                  ub4 buflen, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2, ub1)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        if (offset == 0) throw badLobArgument();
        uint64_t bytes = 0, chars = 0;
        sword rc = writeLob(c, offset, bufp, buflen, piece, cbfp != nullptr, smallCallback(cbfp, ctxp, bufp),
                            bytes, chars);
        // Bytes for a CLOB too, summed over all pieces when a callback supplies them.
        if (amtp) *amtp = static_cast<ub4>(bytes);
        return rc;
    });
}

sword OCILobWriteAppend2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp,
                         oraub8* charAmtp, void* bufp, oraub8 bufl, ub1 piece, void* ctxp,
                         OCICallbackLobWrite2 cbfp, ub2, ub1)
{
    // kAppend is not 0, so it passes the offset check of OCILobWrite2 and becomes an append in
    // writeLob.
    return OCILobWrite2(svchp, errhp, locp, byteAmtp, charAmtp, kAppend, bufp, bufl, piece, ctxp, cbfp, 0, 0);
}

sword OCILobWriteAppend(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, void* bufp,
                        ub4 bufl, ub1 piece, void* ctxp, OCICallbackLobWrite cbfp, ub2, ub1)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        uint64_t bytes = 0, chars = 0;
        // The end is determined once, at the first piece. Further pieces, from the callback or
        // from later calls, continue behind the one before.
        sword rc = writeLob(c, kAppend, bufp, bufl, piece, cbfp != nullptr, smallCallback(cbfp, ctxp, bufp),
                            bytes, chars);
        if (amtp) *amtp = static_cast<ub4>(bytes);
        return rc;
    });
}

sword OCILobAppend(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dstLocp, OCILobLocator* srcLocp)
{
    LobCall c = lobCall(svchp, errhp, dstLocp);
    auto* src = findLob(srcLocp);
    if (!c.ok() || !src) return OCI_INVALID_HANDLE;
    return guarded(&c.eh->errors, [&]() -> sword {
        // A copy, so that the piece does not share storage with the destination when both locators
        // are the same. A source BFILE must be open, or lobContent throws.
        std::string data = lobContent(*src, c.svc);
        uint64_t bytes = 0, chars = 0;
        // Written as a single piece, which also ends a piecewise write still in progress on the
        // destination.
        return writePiece(*c.lob, c.svc, 0, data.data(), data.size(), OCI_ONE_PIECE, bytes, chars);
    });
}

sword OCILobTrim2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8 newlen)
{
    // a locator that was allocated and never given a LOB is no handle to trim, as with OCI
    if (auto* lob = findAs<LobHandle>(locp, OCI_DTYPE_LOB); lob && !lob->initialized)
        return OCI_INVALID_HANDLE;
    return onLob(svchp, errhp, locp, [&](LobCall& c) { return trimLob(c, newlen); });
}

sword OCILobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen)
{
    return OCILobTrim2(svchp, errhp, locp, newlen);
}

sword OCILobOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub1 mode)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        if (!c.lob->initialized) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        if (c.lob->isFile) {
            if (mode != OCI_LOB_READONLY) throw badLobArgument();
            openFile(c);
            return OCI_SUCCESS;
        }
        if (mode != OCI_LOB_READONLY && mode != OCI_LOB_READWRITE) throw badLobArgument();
        // The open state of a LOB that is no BFILE does not control access: reads and writes work
        // without it. It matters for this check, OCILobClose and the queries for it.
        if (c.lob->open) throw CallError(22293, "ORA-22293: LOB already opened in the same transaction");
        c.lob->open = true;
        // The service context's list and the open flag must change together; OCILobClose undoes
        // both.
        c.svc->openLobs.push_back(c.lob);
        return OCI_SUCCESS;
    });
}

sword OCILobClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        if (c.lob->isFile) {
            closeFile(*c.lob);
            return OCI_SUCCESS;
        }
        if (!c.lob->open)
            throw CallError(22289, "ORA-22289: cannot perform operation on an unopened file or LOB");
        c.lob->open = false;
        std::erase(c.svc->openLobs, static_cast<const void*>(c.lob));
        return OCI_SUCCESS;
    });
}

sword OCILobIsOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, int* flag)
{
    LobCall c = lobCall(svchp, errhp, locp);
    if (!c.ok() || !flag) return OCI_INVALID_HANDLE;
    *flag = c.lob->open ? 1 : 0;
    return OCI_SUCCESS;
}

sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub2, ub1, ub1 lobtype,
                            int, ub2)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        if (lobtype != OCI_TEMP_CLOB && lobtype != OCI_TEMP_BLOB) throw badLobArgument();
        refuseFile(*c.lob);
        // Old content goes first, then the flags for the new kind are set. With temporary set,
        // writes and trims stay in the locator even if it refers to a row.
        c.lob->makeEmpty();
        c.lob->temporary = true;
        c.lob->isClob = lobtype == OCI_TEMP_CLOB;
        return OCI_SUCCESS;
    });
}

sword OCILobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp)
{
    return onLob(svchp, errhp, locp, [&](LobCall& c) -> sword {
        if (!c.lob->temporary) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        c.lob->makeEmpty();
        // Cleared after makeEmpty, so the freed locator is refused by lobContent until it is given
        // a LOB again.
        c.lob->initialized = false;
        return OCI_SUCCESS;
    });
}

sword OCILobIsTemporary(OCIEnv* envhp, OCIError* errhp, OCILobLocator* locp, int* isTemporary)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    auto* lob = findLob(locp);
    ErrorHandle* eh = errorOf(errhp);
    // The error handle is only checked for validity here; nothing is reported on it.
    if (!env || !lob || !eh || !isTemporary) return OCI_INVALID_HANDLE;
    *isTemporary = lob->temporary ? 1 : 0;
    return OCI_SUCCESS;
}

// ---- BFILEs ------------------------------------------------------------------------------
namespace {

sword onFile(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, const std::function<sword(LobCall&)>& f)
{
    LobCall c = lobCall(svchp, errhp, filep);
    // A locator that is no BFILE is answered as an invalid handle, without an entry on the error
    // handle.
    if (!c.ok() || !c.lob->isFile) return OCI_INVALID_HANDLE;
    return guarded(&c.eh->errors, [&]() -> sword { return f(c); });
}

} // namespace

sword OCILobFileOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, ub1 mode)
{
    return onFile(svchp, errhp, filep, [&](LobCall& c) -> sword {
        if (mode != OCI_LOB_READONLY) throw badLobArgument();
        openFile(c);
        return OCI_SUCCESS;
    });
}

sword OCILobFileClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep)
{
    return onFile(svchp, errhp, filep, [&](LobCall& c) -> sword {
        closeFile(*c.lob);
        return OCI_SUCCESS;
    });
}

sword OCILobFileCloseAll(OCISvcCtx* svchp, OCIError* errhp)
{
    ErrorHandle* eh = errorOf(errhp);
    if (!findAs<SvcHandle>(svchp, OCI_HTYPE_SVCCTX) || !eh) return OCI_INVALID_HANDLE;
    // each locator holds its own copy of the file; there is nothing shared to close
    return OCI_SUCCESS;
}

sword OCILobFileIsOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, int* flag)
{
    if (!flag) return OCI_INVALID_HANDLE;
    return onFile(svchp, errhp, filep, [&](LobCall& c) -> sword {
        if (!c.lob->initialized) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        *flag = c.lob->open ? 1 : 0;
        return OCI_SUCCESS;
    });
}

sword OCILobFileExists(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, int* flag)
{
    if (!flag) return OCI_INVALID_HANDLE;
    return onFile(svchp, errhp, filep, [&](LobCall& c) -> sword {
        try {
            bfilePath(c.svc, *c.lob);
            *flag = 1;
        } catch (const CallError& e) {
            // Resolving the path is the whole test. Only 22285 means that the file is not there;
            // other errors, such as a locator without a name, go on to the error handle and leave
            // the flag unset.
            if (e.code != 22285) throw;
            *flag = 0;
        }
        return OCI_SUCCESS;
    });
}

sword OCILobFileGetName(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* filep, OraText* dirAlias,
                        ub2* dLength, OraText* filename, ub2* fLength)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    auto* lob = findLob(filep);
    ErrorHandle* eh = errorOf(errhp);
    if (!env || !eh || !lob || !lob->isFile || !dLength || !fLength) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        if (!lob->initialized) throw CallError(22275, "ORA-22275: invalid LOB locator specified");
        // the lengths come in as the buffers' sizes (30 and 255 at most in OCI)
        if (lob->dirAlias.size() > *dLength || lob->fileName.size() > *fLength) throw badLobArgument();
        // No terminating zero is written, so the caller must go by the returned lengths. Both
        // sizes were checked before, so a buffer that is too small leaves both buffers untouched.
        if (dirAlias) std::memcpy(dirAlias, lob->dirAlias.data(), lob->dirAlias.size());
        if (filename) std::memcpy(filename, lob->fileName.data(), lob->fileName.size());
        *dLength = ub2(lob->dirAlias.size());
        *fLength = ub2(lob->fileName.size());
        return OCI_SUCCESS;
    });
}

sword OCILobFileSetName(OCIEnv* envhp, OCIError* errhp, OCILobLocator** filepp, const OraText* dirAlias,
                        ub2 dLength, const OraText* filename, ub2 fLength)
{
    auto* env = findAs<EnvHandle>(envhp, OCI_HTYPE_ENV);
    ErrorHandle* eh = errorOf(errhp);
    if (!env || !eh || !filepp) return OCI_INVALID_HANDLE;
    // OCI's LOB and FILE locators are one kind: a locator allocated as OCI_DTYPE_LOB becomes a
    // BFILE's, as it does when a BFILE is defined into it
    auto* lob = findLob(*filepp);
    if (!lob) return OCI_INVALID_HANDLE;
    return guarded(&eh->errors, [&]() -> sword {
        // Checked before the locator is changed, so a refused name leaves it with its former LOB.
        if (!dirAlias || !filename || dLength == 0 || fLength == 0) throw badLobArgument();
        // The locator loses what it held and becomes a closed BFILE. Directory and file are not
        // looked up here; bfilePath does that when the file is opened, measured or tested for
        // existence.
        lob->makeEmpty();
        lob->isFile = true;
        lob->isClob = false;
        lob->open = false;
        // Copied by length, so the caller's names need no terminating zero.
        lob->dirAlias.assign(reinterpret_cast<const char*>(dirAlias), dLength);
        lob->fileName.assign(reinterpret_cast<const char*>(filename), fLength);
        return OCI_SUCCESS;
    });
}

} // extern "C"
