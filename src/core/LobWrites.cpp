/*
 * Changes LOB and LONG values of a single row found by its ROWID, and reads character LOBs back as
 * lines. The writers check the ROWID first, put table and column names into the statement text,
 * bind the values and commit through one shared helper. LOB pieces are appended to what the column
 * already holds, so replacing a value means emptying the column first with the init functions. A
 * database error during a write is logged and ends it with false, while pieces committed before it
 * stay in the column.
 */
#include "core/LobWrites.h"

#include "core/DataModule.h"
#include "core/EventLog.h"
#include "core/ObjectActions.h"
#include "core/StatementExec.h"
#include "oci/OCIDataSet.h"
#include "oci/OCIDatabase.h"
#include "oci/OCIErrors.h"
#include "oci/OCIFields.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

using zelvar::core::actionName;
using zelvar::core::actionQualified;

namespace zelvar::core {

// Both forms are 18 characters long but cannot be confused, since the dots of the restricted form
// are not base-64 digits. A quote character fails both patterns, which matters to initColumn,
// where the ROWID is placed inside a quoted literal instead of being bound.
bool isRowIdText(const QString& Text)
{
    static const QRegularExpression extended(QStringLiteral("^[A-Za-z0-9+/]{18}$"));
    static const QRegularExpression restricted(
        QStringLiteral("^[0-9A-Fa-f]{8}\\.[0-9A-Fa-f]{4}\\.[0-9A-Fa-f]{4}$"));
    return extended.match(Text).hasMatch() || restricted.match(Text).hasMatch();
}

} // namespace zelvar::core

namespace {

const QString blobTag = QStringLiteral("BLOB更新(DBMS_LOB.WRITEAPPEND)");
const QString clobTag = QStringLiteral("CLOB更新(DBMS_LOB.WRITEAPPEND)");
const QString longTag = QStringLiteral("LONG更新(UPDATE)");

QString badRowIdMessage(const QString& RowId)
{
    return QStringLiteral("ROWIDが正しくありません。(%1)").arg(RowId);
}

// The table as it goes into a writer's statement: owner.table, or the table alone
// (the session's own schema) when no owner is known.
QString writerTable(const QString& Owner, const QString& Table)
{
    return Owner.isEmpty() ? actionName(Table) : actionQualified(Owner, Table);
}

// The piece block of a BLOB or CLOB ("BLOB"/"CLOB") column of one row, the row's
// ROWID bound as :ROW_ID.
QStringList pieceBlock(const QString& kind, const QString& column, const QString& table)
{
    // DBMS_LOB can write only through a locator whose row is locked, hence FOR UPDATE. NOWAIT
    // turns a row held by another session into an immediate error instead of a wait, and a ROWID
    // that finds no row fails in SELECT INTO.
    return {QStringLiteral("DECLARE"),
            QStringLiteral("  LEN INTEGER := :LEN;"),
            QStringLiteral("  BUFFER %1 := :BUFFER;").arg(kind),
            QStringLiteral("  %1_COL %1;").arg(kind),
            QStringLiteral("BEGIN"),
            QStringLiteral("  SELECT %1 INTO %2_COL FROM %3 WHERE ROWID = :ROW_ID FOR UPDATE NOWAIT;")
                .arg(column, kind, table),
            QStringLiteral("  DBMS_LOB.WRITEAPPEND(%1_COL, LEN, BUFFER);").arg(kind),
            QStringLiteral("END;")};
}

// The commit also releases the row lock, which is why the piece block selects the locator afresh
// on every run.
void commitSession()
{
    if (dmMain) dmMain->DB->Commit();
}

// Table goes into the statement as it stands, so the caller passes it ready for SQL, with its
// owner if needed; Column is passed bare and goes through actionName here. Unlike the piece
// writers, this also shows a bad ROWID to the user.
bool initColumn(const QString& function, const QString& tag, const QString& Table, const QString& Column,
                const QString& RowId)
{
    if (!zelvar::core::isRowIdText(RowId)) {
        ShowMsg(badRowIdMessage(RowId), 1);
        WriteEventLog(2, tag, badRowIdMessage(RowId));
        return false;
    }
    return ExecuteStatements({QStringLiteral("UPDATE %1 SET %2 = %3 WHERE ROWID='%4'")
                                  .arg(Table, actionName(Column), function, RowId)},
                             tag, 2);
}

} // namespace

bool InitBlobColumn(const QString& Table, const QString& Column, const QString& RowId)
{
    return initColumn(QStringLiteral("EMPTY_BLOB()"), QStringLiteral("BLOB初期化(UPDATE)"), Table, Column,
                      RowId);
}

bool InitClobColumn(const QString& Table, const QString& Column, const QString& RowId)
{
    return initColumn(QStringLiteral("EMPTY_CLOB()"), QStringLiteral("CLOB初期化(UPDATE)"), Table, Column,
                      RowId);
}

bool WriteBlobPiece(QBuffer& Piece, const QString& Owner, const QString& Table, const QString& Column,
                    const QString& RowId)
{
    if (!zelvar::core::isRowIdText(RowId)) {
        WriteEventLog(2, blobTag, badRowIdMessage(RowId));
        return false;
    }
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        q->SetMacroCheck(false);
        q->SQL.Assign(pieceBlock(QStringLiteral("BLOB"), actionName(Column), writerTable(Owner, Table)));
        q->ParamByName(QStringLiteral("ROW_ID"))->SetAsString(RowId);
        const QByteArray bytes = Piece.data();
        q->ParamByName(QStringLiteral("LEN"))->SetAsInteger(int(bytes.size()));
        // LEN counts the whole buffer whatever its read position, so the stream has to start at 0
        // for length and content to agree. Piece must already be open for reading.
        Piece.seek(0);
        q->ParamByName(QStringLiteral("BUFFER"))->LoadFromStream(&Piece, ftOraBlob);
        q->ExecSQL();
        commitSession();
        return true;
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, blobTag, e.Message());
        return false;
    }
}

bool WriteBlobFromFile(const QString& Owner, const QString& Table, const QString& Column,
                       const QString& FileName, const QString& RowId)
{
    QFile file(FileName);
    if (!zelvar::platform::openRegularFile(file))
        throw std::runtime_error(QStringLiteral("ファイルを開けません。(%1)").arg(FileName).toStdString());
    // A file of 70000 bytes goes out as pieces of 30000, 30000 and 10000. If the third fails, the
    // first 60000 bytes are already committed.
    do {
        QBuffer piece;
        piece.setData(file.read(BlobPieceSize));
        piece.open(QIODevice::ReadOnly);
        if (!WriteBlobPiece(piece, Owner, Table, Column, RowId)) return false;
    } while (!file.atEnd());
    return true;
}

// Cuts only between characters, so each piece can be decoded on its own. A non-empty Remaining
// loses at least one byte per call, which lets the loop in WriteClobText end.
void TakeClobPiece(QByteArray& Remaining, QByteArray& Piece)
{
    qsizetype at = 0;
    while (at < Remaining.size() && at < ClobPieceSize) {
        const auto b = static_cast<unsigned char>(Remaining[at]);
        // These ranges are the Shift-JIS lead bytes, each followed by a second byte. After 14998
        // single-byte characters a double-byte one is still taken whole, giving 15000 bytes;
        // single-byte text alone stops at 14999.
        const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        at += lead ? 2 : 1;
    }
    // A lead byte at the very end of the data steps one past it; this brings the count back to the
    // bytes present.
    at = std::min(at, Remaining.size());
    Piece = Remaining.left(at);
    Remaining.remove(0, at);
}

bool WriteClobText(const QString& Owner, const QString& Table, const QString& Column, const QString& Text,
                   const QString& RowId)
{
    if (!zelvar::core::isRowIdText(RowId)) {
        WriteEventLog(2, clobTag, badRowIdMessage(RowId));
        return false;
    }
    // Shift-JIS serves only to measure and cut the text; each piece is turned back into a QString
    // before it is bound. An empty text runs no statement and returns true.
    QByteArray remaining = zelvar::platform::toSjis(Text);
    const QStringList block =
        pieceBlock(QStringLiteral("CLOB"), actionName(Column), writerTable(Owner, Table));
    std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
    q->SetMacroCheck(false);
    while (!remaining.isEmpty()) {
        QByteArray bytes;
        TakeClobPiece(remaining, bytes);
        const QString piece = zelvar::platform::fromSjis(bytes);
        try {
            q->Close();
            q->SQL.Assign(block);
            q->ParamByName(QStringLiteral("ROW_ID"))->SetAsString(RowId);
            // WRITEAPPEND counts a CLOB in characters, not bytes, so the length comes from the
            // decoded piece: 7500 double-byte characters fill 15000 bytes but give LEN 7500.
            q->ParamByName(QStringLiteral("LEN"))->SetAsInteger(int(piece.size()));
            q->ParamByName(QStringLiteral("BUFFER"))->SetAsMemo(piece);
            q->ExecSQL();
            commitSession();
        } catch (const EDatabaseError& e) {
            WriteEventLog(2, clobTag, e.Message());
            return false;
        }
    }
    return true;
}

// Replaces the whole value in one statement instead of appending, so there is no piece loop and no
// column to empty beforehand. The lines "a" and "b" are stored with one CR LF between them and
// none at the end.
bool UpdateLongColumn(const QString& Owner, const QString& Table, const QString& Column,
                      const QStringList& Lines, const QString& RowId)
{
    if (!zelvar::core::isRowIdText(RowId)) {
        WriteEventLog(2, longTag, badRowIdMessage(RowId));
        return false;
    }
    try {
        std::unique_ptr<TOCIQuery> q = zelvar::core::newSessionQuery();
        q->SetMacroCheck(false);
        q->SQL.Assign({QStringLiteral("UPDATE %1").arg(writerTable(Owner, Table)),
                       QStringLiteral("SET %1=:NEW_VALUE").arg(actionName(Column)),
                       QStringLiteral("WHERE ROWID = :ROW_ID")});
        q->ParamByName(QStringLiteral("NEW_VALUE"))->SetAsMemo(Lines.join(QStringLiteral("\r\n")));
        q->ParamByName(QStringLiteral("ROW_ID"))->SetAsString(RowId);
        q->ExecSQL();
        commitSession();
        return true;
    } catch (const EDatabaseError& e) {
        WriteEventLog(2, longTag, e.Message());
        return false;
    }
}

bool LoadClobIntoLines(const TField* Field, QStringList& Lines)
{
    Lines.clear();
    if (!Field) return false;
    const TFieldType type = Field->DataType();
    if (type != ftOraClob && type != ftMemo) return false;
    try {
        std::unique_ptr<QIODevice> stream = Field->CreateBlobStream();
        if (!stream) return false;
        const QByteArray bytes = stream->readAll();
        QString text = QString::fromUtf8(bytes);
        // CR LF has to be folded before the lone CR, or each pair would turn into two line breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        Lines = text.split(QLatin1Char('\n'));
        // A closing line break ends the last line and does not start another: "a", CR LF, "b", CR
        // LF gives two lines. An empty value splits into one empty string, which is removed here,
        // so it yields no lines but still returns true.
        if (!Lines.isEmpty() && Lines.last().isEmpty()) Lines.removeLast();
        return true;
    } catch (...) {
        // Whatever the exception, the caller gets false with an empty list and nothing is logged.
        Lines.clear();
        return false;
    }
}
