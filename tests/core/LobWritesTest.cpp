// BLOB, CLOB and LONG writes against the embedded server: pieces, Shift-JIS cuts, the
// commit after every piece, a row locked by another session, and reading a CLOB back.
#include "ReadersFixture.h"

#include "core/LobWrites.h"
#include "oci/OCIFields.h"
#include "platform/TextCodec.h"

#include <QBuffer>
#include <QFile>

using namespace zelvar::test;

// Checks how values are cut into pieces and written to BLOB, CLOB and LONG columns, and which
// texts pass as a ROWID. The cutting and ROWID tests need no server. The others write on the main
// session and mostly read back on a second one, so that only committed data can match. A LOB
// column is first emptied by its Init call and then filled by appending pieces to the row named by
// its ROWID. Failures are judged by the return value together with the event log and the message
// boxes.
TEST(ClobPieces, CutOnShiftJisBytes)
{
    struct Case {
        QByteArray text;
        // Sizes in bytes of the piece taken and of what stays behind.
        qsizetype first;
        qsizetype rest;
    };
    const QByteArray lead = zelvar::platform::toSjis(QStringLiteral("あ"));
    ASSERT_EQ(lead.size(), 2);
    // A piece takes 14999 bytes, or 15000 when byte 14999 is the lead byte of a pair. With 14998
    // letters, one pair and "b", 15001 bytes in all, the pair starts at 14999, so the piece is
    // 15000 and 1 byte is left. The half-width kana 0xB1 has its high bit set but stands alone, so
    // the high bit is not enough to tell a lead byte.
    const Case cases[] = {
        {QByteArray(15000, 'a'), 14999, 1},                // one byte over
        {QByteArray(14999, 'a'), 14999, 0},                // exactly one piece
        {QByteArray(14998, 'a') + lead + "b", 15000, 1},   // a lead byte at 14999 keeps its pair
        {QByteArray(10, 'a'), 10, 0},                      // short text
        {QByteArray(14997, 'a') + lead + "bc", 14999, 2},  // the pair ends exactly at 14999
        {QByteArray(14998, 'a') + "\xB1" + "b", 14999, 1}, // a half-width kana is one byte
    };
    for (const Case& c : cases) {
        QByteArray remaining = c.text, piece;
        TakeClobPiece(remaining, piece);
        EXPECT_EQ(piece.size(), c.first);
        EXPECT_EQ(remaining.size(), c.rest);
        // Joined again, the two parts must give the whole text, so no byte is lost or taken twice.
        EXPECT_EQ(piece + remaining, c.text);
    }
    // The old content of the piece must be cleared when nothing remains, or the caller would take
    // "x" for another piece.
    QByteArray empty, piece = "x";
    TakeClobPiece(empty, piece);
    EXPECT_TRUE(piece.isEmpty());
}

TEST(RowIdTexts, OnlyRowIdsPass)
{
    using zelvar::core::isRowIdText;
    // The extended form has 18 characters of the base 64 alphabet, including + and /; the older
    // form has hexadecimal groups of 8, 4 and 4 digits separated by dots.
    EXPECT_TRUE(isRowIdText(QStringLiteral("AAAAB0AAEAAAAAPAAA")));
    EXPECT_TRUE(isRowIdText(QStringLiteral("AAAAB0AAEAAAA+/AAA")));
    EXPECT_TRUE(isRowIdText(QStringLiteral("0000000F.0000.0004")));
    EXPECT_FALSE(isRowIdText(QString()));
    EXPECT_FALSE(isRowIdText(QStringLiteral("AAAAB0AAEAAAAAPAA")));
    // This text has the right length of 18 and only its last character is wrong, while the one
    // before has valid characters but only 17 of them. Both length and alphabet therefore count.
    EXPECT_FALSE(isRowIdText(QStringLiteral("AAAAB0AAEAAAAAPAA'")));
    EXPECT_FALSE(isRowIdText(QStringLiteral("' OR 1=1 OR ROWID='")));
}

namespace {

// Builds both tables anew for each test, so rowId is valid only within the test that fetched it.
// Row 2 of ACT_LOB is a neighbour that writes to row 1 must leave alone.
class LobWrites : public ReadersFixture {
protected:
    void SetUp() override
    {
        ReadersFixture::SetUp();
        if (IsSkipped()) return;
        // The LOB columns start as empty values, not NULL, because DBMS_LOB can append only
        // through a locator and a NULL column has none.
        remake({QStringLiteral("ACT_LOB"), QStringLiteral("ACT_LONG")},
               {QStringLiteral("CREATE TABLE ACT_LOB (ID NUMBER, B BLOB, C CLOB)"),
                QStringLiteral("CREATE TABLE ACT_LONG (ID NUMBER, L LONG)"),
                QStringLiteral("INSERT INTO ACT_LOB VALUES (1, EMPTY_BLOB(), EMPTY_CLOB())"),
                QStringLiteral("INSERT INTO ACT_LOB VALUES (2, EMPTY_BLOB(), EMPTY_CLOB())"),
                QStringLiteral("INSERT INTO ACT_LONG VALUES (1, 'old')")});
        rowId = value(QStringLiteral("SELECT ROWID FROM ACT_LOB WHERE ID = 1"));
        other = openSession(QStringLiteral("<LOCAL>"), appLogon());
    }
    void TearDown() override
    {
        // The second session goes first: a row lock it still held would keep the tables from being
        // dropped.
        other.reset();
        // dm can be null here, since TearDown also runs after a skipped SetUp.
        if (dm) remake({QStringLiteral("ACT_LOB"), QStringLiteral("ACT_LONG")}, {});
        ReadersFixture::TearDown();
    }
    QString value(const QString& select)
    {
        auto q = dm->CreateQuery();
        q->SQL.SetText(select);
        q->Open();
        return q->Fields(0)->AsString();
    }
    // The column's value read on the second session, as bytes.
    QByteArray otherBytes(const QString& select)
    {
        auto q = queryOn(other.get(), select);
        q->Open();
        return q->Fields(0)->AsBytes();
    }
    QString otherText(const QString& select)
    {
        auto q = queryOn(other.get(), select);
        q->Open();
        return q->Fields(0)->AsString();
    }
    QString writeFile(const QByteArray& bytes)
    {
        // The same path is used on every call, so Truncate is needed to remove a longer earlier
        // content. The file object is destroyed on return, which flushes the bytes before the
        // caller opens the path.
        const QString path = folder.path() + QStringLiteral("/blob.bin");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    static QByteArray pattern(qsizetype size)
    {
        QByteArray b(size, '\0');
        // i * 7 alone repeats every 256 bytes; adding i / 256 shifts each block by one, so byte 0
        // is 0 and byte 256 is 1. The whole repeats only after 65536 bytes, more than the largest
        // size used, so swapped or repeated pieces change the result.
        for (qsizetype i = 0; i < size; ++i)
            b[i] = char((i * 7 + i / 256) & 0xFF);
        return b;
    }

    QString rowId;
    std::unique_ptr<TOCIDatabase> other;
};

} // namespace

TEST_F(LobWrites, BlobFilesAtThePieceBoundary)
{
    const QString me = owner();
    // Covers an empty file, a single byte, and both sides of the piece boundary at 30000. The
    // largest size takes three pieces: 30000, 30000 and 5000.
    for (qsizetype size :
         {qsizetype(0), qsizetype(1), qsizetype(30000), qsizetype(30001), qsizetype(65000)}) {
        // Needed in each round, because the pieces are appended and would otherwise follow the
        // bytes of the round before.
        ASSERT_TRUE(InitBlobColumn(me + QStringLiteral(".ACT_LOB"), QStringLiteral("B"), rowId)) << size;
        const QByteArray bytes = pattern(size);
        ASSERT_TRUE(
            WriteBlobFromFile(me, QStringLiteral("ACT_LOB"), QStringLiteral("B"), writeFile(bytes), rowId))
            << size << EventLogLines.join(u'\n').toStdString();
        // committed: the other session reads the same bytes
        EXPECT_EQ(otherBytes(QStringLiteral("SELECT B FROM ACT_LOB WHERE ID = 1")), bytes) << size;
        EXPECT_EQ(otherText(QStringLiteral("SELECT LENGTH(B) FROM ACT_LOB WHERE ID = 2")),
                  QStringLiteral("0"));
    }
    EXPECT_TRUE(EventLogLines.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty());
    // A source file that cannot be opened throws, unlike a refusal by the server, which returns
    // false.
    EXPECT_THROW(WriteBlobFromFile(me, QStringLiteral("ACT_LOB"), QStringLiteral("B"),
                                   folder.path() + QStringLiteral("/missing.bin"), rowId),
                 std::runtime_error);
}

TEST_F(LobWrites, ClobTextReadsBackTheSame)
{
    const QString me = owner();
    // The second text places あ across the usual cut at 14999 bytes. The third has 20 characters or
    // 31 Shift-JIS bytes per repeat, so 40000 characters make 62000 bytes and five pieces.
    const QString texts[] = {
        QString(15000, QLatin1Char('a')),
        QString(14998, QLatin1Char('a')) + QStringLiteral("あb"),
        QStringLiteral("日本語のテキスト、ｶﾀｶﾅ、ABC。\r\n")
            .repeated(2000), // several pieces, LEN in characters
        QStringLiteral("短い"),
    };
    for (const QString& text : texts) {
        ASSERT_TRUE(InitClobColumn(me + QStringLiteral(".ACT_LOB"), QStringLiteral("C"), rowId));
        ASSERT_TRUE(WriteClobText(me, QStringLiteral("ACT_LOB"), QStringLiteral("C"), text, rowId))
            << EventLogLines.join(u'\n').toStdString();
        EXPECT_EQ(otherText(QStringLiteral("SELECT C FROM ACT_LOB WHERE ID = 1")), text) << text.size();
        // LENGTH counts characters while the pieces are cut by bytes, so a mix-up of the two would
        // show here for Japanese text.
        EXPECT_EQ(otherText(QStringLiteral("SELECT LENGTH(C) FROM ACT_LOB WHERE ID = 1")).toInt(),
                  text.size());
    }
    EXPECT_TRUE(EventLogLines.isEmpty());
}

TEST_F(LobWrites, LockedRowFailsAtOnceEarlierPiecesStay)
{
    const QString me = owner();
    ASSERT_TRUE(InitBlobColumn(me + QStringLiteral(".ACT_LOB"), QStringLiteral("B"), rowId));
    QBuffer first;
    first.setData(QByteArray("first"));
    first.open(QIODevice::ReadOnly);
    // This piece is committed by the call itself. Without that the writing session would keep the
    // row locked, and the FOR UPDATE below would wait for it without end.
    ASSERT_TRUE(WriteBlobPiece(first, me, QStringLiteral("ACT_LOB"), QStringLiteral("B"), rowId));

    // the other session holds the row
    auto lock = queryOn(other.get(), QStringLiteral("SELECT ID FROM ACT_LOB WHERE ID = 1 FOR UPDATE"));
    // Opening the query takes the lock, which lasts until the rollback further down.
    lock->Open();
    QBuffer second;
    second.setData(QByteArray("second"));
    second.open(QIODevice::ReadOnly);
    // The write has to give up at once with ORA-00054. Waiting would hang the test, because the
    // session holding the lock is driven by this same thread.
    EXPECT_FALSE(WriteBlobPiece(second, me, QStringLiteral("ACT_LOB"), QStringLiteral("B"), rowId));
    ASSERT_EQ(EventLogLines.size(), 1);
    EXPECT_EQ(newestEvent().value(1), QStringLiteral("2"));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("BLOB更新(DBMS_LOB.WRITEAPPEND)"));
    EXPECT_TRUE(newestEvent().value(4).contains(QStringLiteral("ORA-00054")));
    EXPECT_TRUE(messages.shown.isEmpty());
    EventLogLines.clear();
    // The lock covers the whole row, so writing its other LOB column fails as well.
    EXPECT_FALSE(
        WriteClobText(me, QStringLiteral("ACT_LOB"), QStringLiteral("C"), QStringLiteral("x"), rowId));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("CLOB更新(DBMS_LOB.WRITEAPPEND)"));
    other->Rollback();
    EXPECT_EQ(otherBytes(QStringLiteral("SELECT B FROM ACT_LOB WHERE ID = 1")), QByteArray("first"));
}

TEST_F(LobWrites, LongUpdateAndRefusedRowIds)
{
    const QString me = owner();
    const QString longRow = value(QStringLiteral("SELECT ROWID FROM ACT_LONG WHERE ID = 1"));
    // The lines are joined by CR LF with none after the last, so the empty third entry is what
    // produces the final line end.
    ASSERT_TRUE(UpdateLongColumn(me, QStringLiteral("ACT_LONG"), QStringLiteral("L"),
                                 {QStringLiteral("一行目"), QStringLiteral("two"), QString()}, longRow));
    EXPECT_EQ(otherText(QStringLiteral("SELECT L FROM ACT_LONG WHERE ID = 1")),
              QStringLiteral("一行目\r\ntwo\r\n"));

    // a text that is not a ROWID is never sent
    const QString bad = QStringLiteral("' OR 'A'='A");
    EXPECT_FALSE(
        UpdateLongColumn(me, QStringLiteral("ACT_LONG"), QStringLiteral("L"), {QStringLiteral("x")}, bad));
    EXPECT_EQ(newestEvent().value(2), QStringLiteral("LONG更新(UPDATE)"));
    EXPECT_FALSE(InitClobColumn(me + QStringLiteral(".ACT_LOB"), QStringLiteral("C"), bad));
    // The count covers both refusals above: together they show exactly one box.
    EXPECT_EQ(messages.shown.size(), 1);
    // The refused text would have made a condition true for other rows, so the unchanged value
    // shows that it did not reach the UPDATE.
    EXPECT_EQ(otherText(QStringLiteral("SELECT L FROM ACT_LONG WHERE ID = 1")),
              QStringLiteral("一行目\r\ntwo\r\n"));
    // an UPDATE failing on the server: event, no box
    messages.shown.clear();
    EventLogLines.clear();
    // The ROWID is valid here, so the call passes that check and fails on the unknown column at
    // the server.
    EXPECT_FALSE(UpdateLongColumn(me, QStringLiteral("ACT_LONG"), QStringLiteral("NO_COL"),
                                  {QStringLiteral("x")}, longRow));
    EXPECT_EQ(EventLogLines.size(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(LobWrites, LoadClobIntoLinesReadsOnlyClobs)
{
    sql(QStringLiteral("UPDATE ACT_LOB SET C = 'one' || CHR(13) || CHR(10) || '二' WHERE ID = 1"));
    sql(QStringLiteral("COMMIT"));
    auto q = dm->CreateQuery();
    q->SQL.SetText(QStringLiteral("SELECT ID, C FROM ACT_LOB WHERE ID = 1"));
    q->Open();
    // The old entry shows that the list is emptied even when the field, here the numeric ID, is
    // refused.
    QStringList lines{QStringLiteral("stale")};
    EXPECT_FALSE(LoadClobIntoLines(q->Fields(0), lines));
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_TRUE(LoadClobIntoLines(q->Fields(1), lines));
    EXPECT_EQ(lines, QStringList({QStringLiteral("one"), QStringLiteral("二")}));
}
