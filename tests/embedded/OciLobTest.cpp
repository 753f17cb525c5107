// LOB locators: read and write in pieces, length, trim, append, temporary and empty LOBs.

#include "OciTestFixture.h"

#include <QDir>
#include <cstdio>
#include <unistd.h>

namespace zelvar::test {
namespace {

// Each test starts with a fresh row 1 holding an empty CLOB and an empty BLOB, plus two allocated
// descriptors. The descriptors refer to no LOB until selectLocators has run, so tests call it
// before any read or write of row 1.
class OciLobTest : public OciTest {
protected:
    void SetUp() override
    {
        OciTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the statements below would run without a usable connection.
        if (HasFatalFailure()) return;
        // The result is ignored because the table does not exist on a first run.
        exec("DROP TABLE OCI_LOBS");
        run("CREATE TABLE OCI_LOBS (ID NUMBER PRIMARY KEY, C CLOB, B BLOB)");
        // EMPTY_CLOB() and EMPTY_BLOB() give the row real locators. A NULL column would have none
        // to write through.
        run("INSERT INTO OCI_LOBS VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())");
        // Committed so that a rollback inside a test cannot take the row away.
        run("COMMIT");
        ASSERT_EQ(OCIDescriptorAlloc(env, &clob, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
        ASSERT_EQ(OCIDescriptorAlloc(env, &blob, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    }

    // Selects the locators of row 1 into clob and blob.
    void selectLocators(const char* sql = "SELECT C, B FROM OCI_LOBS WHERE ID = 1 FOR UPDATE")
    {
        // The default query locks the row with FOR UPDATE, which writing to a stored LOB requires.
        // A commit ends that lock, so a test that writes again must select again. Assertions here
        // return only from the helper, not from the calling test.
        OCIStmt* st = prepare(sql);
        OCIDefine* d1 = nullptr;
        OCIDefine* d2 = nullptr;
        // For locators the define takes the address of the descriptor pointer and the size of that
        // pointer, not of any LOB data.
        ASSERT_EQ(
            OCIDefineByPos(st, &d1, err, 1, &clob, sizeof clob, SQLT_CLOB, nullptr, nullptr, nullptr, 0),
            OCI_SUCCESS);
        ASSERT_EQ(
            OCIDefineByPos(st, &d2, err, 2, &blob, sizeof blob, SQLT_BLOB, nullptr, nullptr, nullptr, 0),
            OCI_SUCCESS);
        // One iteration executes the query and fetches its row, so no separate fetch is needed.
        ASSERT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
            << errorText();
        // The locators outlive the statement because they sit in descriptors that the fixture
        // allocated.
        OCIStmtRelease(st, err, nullptr, 0, 0);
    }

    // Counts characters for a CLOB and bytes for a BLOB or BFILE. A failure is recorded and gives
    // 0; ASSERT cannot be used because the function returns a value.
    oraub8 length(void* lob)
    {
        oraub8 n = 0;
        EXPECT_EQ(OCILobGetLength2(svc, err, static_cast<OCILobLocator*>(lob), &n), OCI_SUCCESS)
            << errorText();
        return n;
    }

    // Reads a whole LOB through OCILobRead in polling mode with a small buffer.
    std::string readAll(void* lob, ub4 bufSize, std::vector<ub4>* pieces = nullptr)
    {
        std::string out;
        std::vector<char> buf(bufSize);
        // On input 0 asks for everything up to the end; after each call it holds the number of
        // bytes placed in buf. Later calls continue the read in progress, which is why the offset
        // stays 1 instead of moving forward.
        ub4 amount = 0; // to the end
        sword rc;
        do {
            rc = OCILobRead(svc, err, static_cast<OCILobLocator*>(lob), &amount, 1, buf.data(), bufSize,
                            nullptr, nullptr, 0, 1);
            EXPECT_TRUE(rc == OCI_SUCCESS || rc == OCI_NEED_DATA) << errorText();
            // Appended before the loop condition is tested, because the call that returns
            // OCI_SUCCESS also delivers the final bytes.
            out.append(buf.data(), amount);
            if (pieces) pieces->push_back(amount);
        } while (rc == OCI_NEED_DATA);
        return out;
    }

    void* clob = nullptr;
    void* blob = nullptr;
};

TEST_F(OciLobTest, WritesAndReadsClobInPiecesWithoutSplittingCharacters)
{
    selectLocators();
    EXPECT_EQ(length(clob), 0u);
    // "日本語テキスト" is 7 characters of 3 bytes; the pieces cut characters in two
    const std::string text = "abc日本語テキストxyz";
    // The text is 27 bytes long. The first cut, after byte 4, leaves one byte of a 3-byte
    // character; the second, after 9, falls between characters; the third, after 16, is again
    // inside one. The last 11 bytes follow in the closing call. The LOB therefore has to hold
    // incomplete characters over between calls.
    const std::vector<std::pair<size_t, ub1>> cuts = {
        {4, OCI_FIRST_PIECE}, {5, OCI_NEXT_PIECE}, {7, OCI_NEXT_PIECE}};
    size_t pos = 0;
    for (auto [n, piece] : cuts) {
        // Zero means the total is not announced, so the write goes on until a piece is marked
        // OCI_LAST_PIECE. Until then the call answers OCI_NEED_DATA, which is the expected result
        // here and not an error.
        ub4 amount = 0;
        EXPECT_EQ(OCILobWrite(svc, err, static_cast<OCILobLocator*>(clob), &amount, 1,
                              const_cast<char*>(&text[pos]), static_cast<ub4>(n), piece, nullptr, nullptr, 0,
                              1),
                  OCI_NEED_DATA)
            << errorText();
        pos += n;
    }
    ub4 amount = 0;
    ASSERT_EQ(OCILobWrite(svc, err, static_cast<OCILobLocator*>(clob), &amount, 1,
                          const_cast<char*>(&text[pos]), static_cast<ub4>(text.size() - pos), OCI_LAST_PIECE,
                          nullptr, nullptr, 0, 1),
              OCI_SUCCESS)
        << errorText();
    // 3 + 7 + 3 characters, although 27 bytes were written.
    EXPECT_EQ(length(clob), 13u); // characters

    std::vector<ub4> pieces;
    // An 8-byte buffer cannot be filled evenly by this text: "abc" and one 3-byte character take 6
    // bytes, and a second would need 9. The check is that no piece exceeds the buffer and that the
    // pieces join to the original text.
    EXPECT_EQ(readAll(clob, 8, &pieces), text);
    for (ub4 p : pieces)
        EXPECT_LE(p, 8u);

    // the row holds the text after commit, seen through a new locator
    ASSERT_EQ(OCITransCommit(svc, err, 0), OCI_SUCCESS);
    EXPECT_EQ(scalar("SELECT C FROM OCI_LOBS WHERE ID = 1"), text);

    // a read from an offset for an amount of characters
    selectLocators("SELECT C, B FROM OCI_LOBS WHERE ID = 1");
    char buf[64];
    // The amount changes its unit: 3 characters are requested, and the call returns 9, the bytes
    // stored. Offset 4 counts characters from 1 and so skips "abc".
    amount = 3;
    ASSERT_EQ(OCILobRead(svc, err, static_cast<OCILobLocator*>(clob), &amount, 4, buf, sizeof buf, nullptr,
                         nullptr, 0, 1),
              OCI_SUCCESS);
    EXPECT_EQ(std::string(buf, amount), "日本語"); // 3 characters, 9 bytes
    // from past the end: success with nothing read
    amount = 0;
    EXPECT_EQ(OCILobRead(svc, err, static_cast<OCILobLocator*>(clob), &amount, 100, buf, sizeof buf, nullptr,
                         nullptr, 0, 1),
              OCI_SUCCESS);
    EXPECT_EQ(amount, 0u);
}

TEST_F(OciLobTest, BlobWriteAppendTrimAndRead2)
{
    selectLocators();
    // The explicit length is needed because the data contains zero bytes, the first at the very
    // start; built from the literal alone, the string would be empty.
    const std::string bytes("\x00\x01\x02\xff\x00zz", 7);
    ub4 amount = 0;
    // The last argument, the character set form, is 0 for binary data, where the CLOB calls above
    // pass 1.
    ASSERT_EQ(OCILobWrite(svc, err, static_cast<OCILobLocator*>(blob), &amount, 1,
                          const_cast<char*>(bytes.data()), static_cast<ub4>(bytes.size()), OCI_ONE_PIECE,
                          nullptr, nullptr, 0, 0),
              OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(amount, 7u);
    ASSERT_EQ(OCILobWriteAppend(svc, err, static_cast<OCILobLocator*>(blob), &amount,
                                const_cast<char*>("END"), 3, OCI_ONE_PIECE, nullptr, nullptr, 0, 0),
              OCI_SUCCESS);
    EXPECT_EQ(length(blob), 10u);
    // The 10 bytes are the original 7 and "END"; cutting to 8 leaves the 7 and the "E", which the
    // read below compares.
    ASSERT_EQ(OCILobTrim(svc, err, static_cast<OCILobLocator*>(blob), 8), OCI_SUCCESS) << errorText();
    EXPECT_EQ(length(blob), 8u);
    // Trimming can only shorten: 20 is more than the current 8, so the call fails with ORA-22926
    // instead of padding.
    EXPECT_EQ(OCILobTrim(svc, err, static_cast<OCILobLocator*>(blob), 20), OCI_ERROR);
    EXPECT_EQ(errorCode(), 22926);

    // Half the size of the 8-byte LOB, so the read cannot finish in one call.
    char buf[4];
    std::string read;
    oraub8 byteAmount = 0, charAmount = 0;
    // OCILobRead2 takes separate byte and character amounts, both 0 here to read to the end.
    // Unlike in readAll, the piece argument tells a new read from a continued one: OCI_FIRST_PIECE
    // once, then OCI_NEXT_PIECE.
    sword rc = OCILobRead2(svc, err, static_cast<OCILobLocator*>(blob), &byteAmount, &charAmount, 1, buf,
                           sizeof buf, OCI_FIRST_PIECE, nullptr, nullptr, 0, 0);
    while (true) {
        // A fatal assertion, because with an EXPECT an error code would keep this endless loop
        // running.
        ASSERT_TRUE(rc == OCI_SUCCESS || rc == OCI_NEED_DATA) << errorText();
        read.append(buf, byteAmount);
        if (rc == OCI_SUCCESS) break;
        rc = OCILobRead2(svc, err, static_cast<OCILobLocator*>(blob), &byteAmount, &charAmount, 1, buf,
                         sizeof buf, OCI_NEXT_PIECE, nullptr, nullptr, 0, 0);
    }
    EXPECT_EQ(read, bytes + "E");

    // open and close pair up
    EXPECT_EQ(OCILobOpen(svc, err, static_cast<OCILobLocator*>(blob), OCI_LOB_READWRITE), OCI_SUCCESS);
    int open = 0;
    OCILobIsOpen(svc, err, static_cast<OCILobLocator*>(blob), &open);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(OCILobClose(svc, err, static_cast<OCILobLocator*>(blob)), OCI_SUCCESS);
    // The second close fails because the first one already ended the open state.
    EXPECT_EQ(OCILobClose(svc, err, static_cast<OCILobLocator*>(blob)), OCI_ERROR);
}

// A commit with a LOB left open commits the work all the same, gives up the LOB's openness and
// reports ORA-22297; a LOB closed before the commit, or a second commit, reports nothing.
TEST_F(OciLobTest, CommitWithAnOpenLobCommitsAndReportsIt)
{
    selectLocators();
    auto* c = static_cast<OCILobLocator*>(clob);
    ASSERT_EQ(OCILobOpen(svc, err, c, OCI_LOB_READWRITE), OCI_SUCCESS) << errorText();
    ub4 amount = 5;
    ASSERT_EQ(OCILobWrite(svc, err, c, &amount, 1, const_cast<char*>("kept!"), 5, OCI_ONE_PIECE, nullptr,
                          nullptr, 0, 0),
              OCI_SUCCESS)
        << errorText();
    // The error code does not mean the work was lost; the rollback and read below show that it was
    // committed.
    EXPECT_EQ(OCITransCommit(svc, err, OCI_DEFAULT), OCI_ERROR);
    EXPECT_EQ(errorCode(), 22297);
    // Starts at 1 so that the 0 expected below can only come from the call.
    int open = 1;
    OCILobIsOpen(svc, err, c, &open);
    EXPECT_EQ(open, 0);
    // If the failed-looking commit had left the transaction pending, this rollback would undo the
    // write and the next read would not find "kept!".
    EXPECT_EQ(OCITransRollback(svc, err, OCI_DEFAULT), OCI_SUCCESS);
    EXPECT_EQ(readAll(clob, 64), "kept!");
    EXPECT_EQ(OCITransCommit(svc, err, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    // opened and closed again within the transaction
    selectLocators();
    ASSERT_EQ(OCILobOpen(svc, err, c, OCI_LOB_READONLY), OCI_SUCCESS);
    ASSERT_EQ(OCILobClose(svc, err, c), OCI_SUCCESS);
    EXPECT_EQ(OCITransCommit(svc, err, OCI_DEFAULT), OCI_SUCCESS) << errorText();
}

// Feeds "piece1", "piece2", "piece3" to a LOB write, then collects what a read hands over.
struct Pieces {
    // Starts at 2 because the first piece is already in the buffer passed to OCILobWrite; the
    // callback supplies only those after it.
    int next = 2;
    std::string read;
    std::vector<ub1> readPieces;
};

// Called by the library whenever it needs another piece. The first call writes "piece2", moves
// next to 3 and reports OCI_NEXT_PIECE; the second writes "piece3", moves next to 4 and reports
// OCI_LAST_PIECE, which ends the write. The comparison depends on next having been advanced
// already.
sb4 writeNext(void* ctx, void* buf, ub4* len, ub1* piece)
{
    auto* p = static_cast<Pieces*>(ctx);
    std::string text = "piece" + std::to_string(p->next++);
    // Every text is 6 bytes, the same length as the first piece, so it fits the 16-byte buffer of
    // the test.
    std::memcpy(buf, text.data(), text.size());
    *len = static_cast<ub4>(text.size());
    *piece = p->next > 3 ? OCI_LAST_PIECE : OCI_NEXT_PIECE;
    // Any other return value would break off the operation.
    return OCI_CONTINUE;
}

sb4 readNext(void* ctx, const void* buf, ub4 len, ub1 piece)
{
    auto* p = static_cast<Pieces*>(ctx);
    // The data comes with a length and no terminating NUL, so len has to be used.
    p->read.append(static_cast<const char*>(buf), len);
    p->readPieces.push_back(piece);
    return OCI_CONTINUE;
}

TEST_F(OciLobTest, WritesAndReadsThroughCallbacks)
{
    selectLocators();
    Pieces pieces;
    char buf[16] = "piece1";
    ub4 amount = 0;
    // With a callback the whole write happens inside this one call, so OCI_FIRST_PIECE ends in
    // OCI_SUCCESS instead of OCI_NEED_DATA.
    ASSERT_EQ(OCILobWrite(svc, err, static_cast<OCILobLocator*>(clob), &amount, 1, buf, 6, OCI_FIRST_PIECE,
                          &pieces, writeNext, 0, 1),
              OCI_SUCCESS)
        << errorText();
    // Three pieces of 6 bytes; the amount returned covers them all, not just the first.
    EXPECT_EQ(amount, 18u);
    amount = 0;
    // A buffer length of 7 splits the 18 bytes into 7, 7 and 4, so the read pieces do not line up
    // with the written ones and exactly one falls in the middle. That gives the first, next and
    // last markers checked below.
    ASSERT_EQ(
        OCILobRead(svc, err, static_cast<OCILobLocator*>(clob), &amount, 1, buf, 7, &pieces, readNext, 0, 1),
        OCI_SUCCESS)
        << errorText();
    EXPECT_EQ(pieces.read, "piece1piece2piece3");
    EXPECT_EQ(pieces.readPieces, (std::vector<ub1>{OCI_FIRST_PIECE, OCI_NEXT_PIECE, OCI_LAST_PIECE}));
}

TEST_F(OciLobTest, TemporaryAndEmptyLobsBindIntoStatements)
{
    void* temp = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(env, &temp, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    // The final 10 is the session duration, so the LOB lives until it is freed or the session
    // ends.
    ASSERT_EQ(OCILobCreateTemporary(svc, err, static_cast<OCILobLocator*>(temp), 0, 1, OCI_TEMP_CLOB, 0, 10),
              OCI_SUCCESS);
    int isTemp = 0;
    OCILobIsTemporary(env, err, static_cast<OCILobLocator*>(temp), &isTemp);
    EXPECT_EQ(isTemp, 1);
    const std::string text = "一時的なテキスト";
    ub4 amount = 0;
    ASSERT_EQ(OCILobWrite(svc, err, static_cast<OCILobLocator*>(temp), &amount, 1,
                          const_cast<char*>(text.data()), static_cast<ub4>(text.size()), OCI_ONE_PIECE,
                          nullptr, nullptr, 0, 1),
              OCI_SUCCESS);
    void* empty = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(env, &empty, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    ub4 zero = 0;
    // Turns the new descriptor into an empty LOB value, the client's counterpart of EMPTY_BLOB();
    // a descriptor that was only allocated refers to no LOB and could not be bound.
    ASSERT_EQ(OCIAttrSet(empty, OCI_DTYPE_LOB, &zero, 0, OCI_ATTR_LOBEMPTY, err), OCI_SUCCESS);

    OCIStmt* ins = prepare("INSERT INTO OCI_LOBS (ID, C, B) VALUES (2, :C, :B)");
    OCIBind* b1 = nullptr;
    OCIBind* b2 = nullptr;
    // The bind keeps the address of the pointer variable, so temp and empty must stay in place
    // until the execute.
    OCIBindByName(ins, &b1, err, reinterpret_cast<const OraText*>(":C"), -1, &temp, sizeof temp, SQLT_CLOB,
                  nullptr, nullptr, nullptr, 0, nullptr, 0);
    OCIBindByName(ins, &b2, err, reinterpret_cast<const OraText*>(":B"), -1, &empty, sizeof empty, SQLT_BLOB,
                  nullptr, nullptr, nullptr, 0, nullptr, 0);
    ASSERT_EQ(OCIStmtExecute(svc, ins, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    auto rows = query("SELECT C, LENGTH(C) FROM OCI_LOBS WHERE ID = 2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], text);
    // LENGTH counts characters: 8, although 24 bytes were written.
    EXPECT_EQ(rows[0][1], "8");
    EXPECT_EQ(OCILobFreeTemporary(svc, err, static_cast<OCILobLocator*>(temp)), OCI_SUCCESS);
    oraub8 len = 0;
    // Freeing the temporary LOB leaves the descriptor allocated, but its locator is no longer
    // valid, hence ORA-22275.
    EXPECT_EQ(OCILobGetLength2(svc, err, static_cast<OCILobLocator*>(temp), &len), OCI_ERROR);
    EXPECT_EQ(errorCode(), 22275);
}

// BFILEs: a BFILE column holds a directory object and a file name; the file is read through
// the locator once opened, only from a directory granted to the user, and never from outside it.
TEST_F(OciLobTest, BfilesReadFilesOfGrantedDirectoriesOnly)
{
    TempFolder root;
    QDir(root.path()).mkdir("docs");
    const std::string docs = root.file("docs").toStdString();
    // ASSERT needs a function returning void, and a failure leaves only this lambda, not the test.
    auto writeFile = [](const std::string& path, const std::string& content) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    };
    // 70000 bytes need 18 reads with the 4096-byte buffer used below. The pattern repeats every
    // 251 bytes, which does not divide 4096, so a lost, repeated or swapped piece would change the
    // content: position 0 holds 0, position 4096 holds 58.
    std::string content(70000, '\0');
    for (size_t k = 0; k < content.size(); ++k)
        content[k] = char(k * 7 % 251);
    writeFile(docs + "/report.bin", content);
    writeFile(root.file("secret.txt").toStdString(), "outside");
    // The link lies inside the directory while its target lies outside, so a check of the name
    // alone would not notice it.
    ASSERT_EQ(symlink((root.path() + "/secret.txt").toUtf8().constData(), (docs + "/link.txt").c_str()), 0);

    OCISvcCtx* dba = nullptr;
    ASSERT_EQ(connect(kDbaUser, kDbaPassword, dba, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    ASSERT_EQ(exec("CREATE OR REPLACE DIRECTORY BF_DOCS AS '" + docs + "'", dba), OCI_SUCCESS) << errorText();
    // Points to the same path as BF_DOCS but is not granted, so a refusal for row 4 comes from the
    // missing privilege and not from a missing file.
    ASSERT_EQ(exec("CREATE OR REPLACE DIRECTORY BF_HIDDEN AS '" + docs + "'", dba), OCI_SUCCESS)
        << errorText();
    ASSERT_EQ(exec("GRANT READ ON DIRECTORY BF_DOCS TO ZELVAR", dba), OCI_SUCCESS) << errorText();

    exec("DROP TABLE OCI_FILES");
    run("CREATE TABLE OCI_FILES (ID NUMBER PRIMARY KEY, F BFILE)");
    run("INSERT INTO OCI_FILES VALUES (1, BFILENAME('BF_DOCS', 'report.bin'))");
    // Rows 2 to 5 insert without trouble because BFILENAME only stores the two names; the refusals
    // come when the file is opened.
    run("INSERT INTO OCI_FILES VALUES (2, BFILENAME('BF_DOCS', '../secret.txt'))");
    run("INSERT INTO OCI_FILES VALUES (3, BFILENAME('BF_DOCS', 'link.txt'))");
    run("INSERT INTO OCI_FILES VALUES (4, BFILENAME('BF_HIDDEN', 'report.bin'))");
    run("INSERT INTO OCI_FILES VALUES (5, BFILENAME('BF_DOCS', 'missing.bin'))");
    // a BFILE column is described with its own type code
    OCIStmt* st = prepare("SELECT F FROM OCI_FILES");
    // Describing needs no rows, so the iteration count is 0 and nothing is fetched.
    ASSERT_EQ(OCIStmtExecute(svc, st, err, 0, 0, nullptr, nullptr, OCI_DESCRIBE_ONLY), OCI_SUCCESS);
    void* param = nullptr;
    ASSERT_EQ(OCIParamGet(st, OCI_HTYPE_STMT, err, &param, 1), OCI_SUCCESS);
    ub2 type = 0;
    OCIAttrGet(param, OCI_DTYPE_PARAM, &type, nullptr, OCI_ATTR_DATA_TYPE, err);
    EXPECT_EQ(type, SQLT_BFILE);
    OCIStmtRelease(st, err, nullptr, 0, 0);

    void* file = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(env, &file, OCI_DTYPE_FILE, 0, nullptr), OCI_SUCCESS);
    // A second name for the same descriptor. The define in select fills it through file, and the
    // calls below use loc, so both must keep pointing to one descriptor.
    auto* loc = static_cast<OCILobLocator*>(file);
    auto select = [&](int id) {
        OCIStmt* s = prepare("SELECT F FROM OCI_FILES WHERE ID = " + std::to_string(id));
        OCIDefine* d = nullptr;
        EXPECT_EQ(OCIDefineByPos(s, &d, err, 1, &file, sizeof file, SQLT_BFILE, nullptr, nullptr, nullptr, 0),
                  OCI_SUCCESS);
        EXPECT_EQ(OCIStmtExecute(svc, s, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS)
            << errorText();
        OCIStmtRelease(s, err, nullptr, 0, 0);
    };

    select(1);
    char dir[30], name[255];
    // The lengths go in as buffer capacities and come back as name lengths, which is why the
    // strings below are built from pointer and length.
    ub2 dirLen = sizeof dir, nameLen = sizeof name;
    ASSERT_EQ(OCILobFileGetName(env, err, loc, reinterpret_cast<OraText*>(dir), &dirLen,
                                reinterpret_cast<OraText*>(name), &nameLen),
              OCI_SUCCESS);
    EXPECT_EQ(std::string(dir, dirLen), "BF_DOCS");
    EXPECT_EQ(std::string(name, nameLen), "report.bin");
    // Neither 0 nor 1, so the check fails if the call leaves it untouched.
    int flag = -1;
    EXPECT_EQ(OCILobFileExists(svc, err, loc, &flag), OCI_SUCCESS);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(length(file), content.size()); // known before the file is opened
    // reading needs the file opened; writing never works
    ub4 amount = 10;
    char buf[16];
    // OCILobFileExists and the length work on a closed file, but a read does not: it fails with
    // ORA-22289.
    EXPECT_EQ(OCILobRead(svc, err, loc, &amount, 1, buf, sizeof buf, nullptr, nullptr, 0, 0), OCI_ERROR);
    EXPECT_EQ(errorCode(), 22289);
    ASSERT_EQ(OCILobFileOpen(svc, err, loc, OCI_LOB_READONLY), OCI_SUCCESS) << errorText();
    EXPECT_EQ(OCILobFileIsOpen(svc, err, loc, &flag), OCI_SUCCESS);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(readAll(file, 4096), content);
    amount = 1;
    EXPECT_EQ(OCILobWrite(svc, err, loc, &amount, 1, buf, 1, OCI_ONE_PIECE, nullptr, nullptr, 0, 0),
              OCI_ERROR);
    EXPECT_EQ(errorCode(), 22275);
    EXPECT_EQ(OCILobFileClose(svc, err, loc), OCI_SUCCESS);
    EXPECT_EQ(OCILobFileIsOpen(svc, err, loc, &flag), OCI_SUCCESS);
    EXPECT_EQ(flag, 0);

    // a name that leaves the directory, by ".." or by a link, is refused; so is a directory
    // not granted to the user, and a file that is not there
    const struct {
        // Leaving the directory gives 22288 both for ".." and for the link. The directory without
        // a grant gives the same 22285 as a missing file, so the code does not reveal which of the
        // two it was.
        int id;
        int code;
    } refused[] = {{2, 22288}, {3, 22288}, {4, 22285}, {5, 22285}};
    for (const auto& r : refused) {
        select(r.id);
        EXPECT_EQ(OCILobFileOpen(svc, err, loc, OCI_LOB_READONLY), OCI_ERROR) << r.id;
        EXPECT_EQ(errorCode(), r.code) << r.id;
    }
    // The locator still holds row 5, the last one of the loop. A missing file is an answer here,
    // not an error: the call succeeds and sets the flag to 0.
    EXPECT_EQ(OCILobFileExists(svc, err, loc, &flag), OCI_SUCCESS);
    EXPECT_EQ(flag, 0);

    // a locator named by the client binds into an INSERT
    ASSERT_EQ(OCILobFileSetName(env, err, &loc, reinterpret_cast<const OraText*>("BF_DOCS"), 7,
                                reinterpret_cast<const OraText*>("report.bin"), 10),
              OCI_SUCCESS);
    st = prepare("INSERT INTO OCI_FILES VALUES (6, :f)");
    OCIBind* b = nullptr;
    // The name was set through loc but file is bound; this works because both point to the same
    // descriptor.
    ASSERT_EQ(OCIBindByPos(st, &b, err, 1, &file, sizeof file, SQLT_BFILE, nullptr, nullptr, nullptr, 0,
                           nullptr, OCI_DEFAULT),
              OCI_SUCCESS);
    EXPECT_EQ(OCIStmtExecute(svc, st, err, 1, 0, nullptr, nullptr, OCI_DEFAULT), OCI_SUCCESS) << errorText();
    OCIStmtRelease(st, err, nullptr, 0, 0);
    // Rows 1 and 6 match. Row 4 names the same file, but through BF_HIDDEN, so the comparison goes
    // by directory and file name, not by the path behind them.
    EXPECT_EQ(query("SELECT COUNT(*) FROM OCI_FILES WHERE F = BFILENAME('BF_DOCS', 'report.bin')"),
              (std::vector<Row>{{"2"}}));
    // From here on loc is dangling too, so the next part uses its own pointer.
    OCIDescriptorFree(file, OCI_DTYPE_FILE);
    // a locator allocated as OCI_DTYPE_LOB, as clients allocate BFILE locators, is named too
    void* asLob = nullptr;
    ASSERT_EQ(OCIDescriptorAlloc(env, &asLob, OCI_DTYPE_LOB, 0, nullptr), OCI_SUCCESS);
    auto* lobLoc = static_cast<OCILobLocator*>(asLob);
    ASSERT_EQ(OCILobFileSetName(env, err, &lobLoc, reinterpret_cast<const OraText*>("BF_DOCS"), 7,
                                reinterpret_cast<const OraText*>("report.bin"), 10),
              OCI_SUCCESS)
        << errorText();
    ASSERT_EQ(OCILobFileOpen(svc, err, lobLoc, OCI_LOB_READONLY), OCI_SUCCESS) << errorText();
    EXPECT_EQ(readAll(asLob, 4096), content);
    EXPECT_EQ(OCILobFileClose(svc, err, lobLoc), OCI_SUCCESS);
    OCIDescriptorFree(asLob, OCI_DTYPE_LOB);
    // Ends this session's transaction before the DBA session drops the directories.
    run("COMMIT");
    EXPECT_EQ(exec("DROP DIRECTORY BF_DOCS", dba), OCI_SUCCESS) << errorText();
    exec("DROP DIRECTORY BF_HIDDEN", dba);
}

} // namespace
} // namespace zelvar::test
