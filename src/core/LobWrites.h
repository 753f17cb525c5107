#pragma once
// Writes of LOB and LONG values row by row, the row addressed by its ROWID: a BLOB from
// a file and a CLOB from a text in pieces through one PL/SQL block each, a commit after
// every piece; a LONG column in one UPDATE; a CLOB or memo field read back as lines.
#include <QByteArray>
#include <QString>
#include <QStringList>

class QBuffer;
class TField;

// Largest BLOB piece in bytes.
inline constexpr qsizetype BlobPieceSize = 30000;
// A CLOB piece ends once it holds this many Shift-JIS bytes (one more when the last
// character is double-byte).
inline constexpr qsizetype ClobPieceSize = 14999;

// Empty the column of the row (EMPTY_BLOB()/EMPTY_CLOB()) through ExecuteStatements.
bool InitBlobColumn(const QString& Table, const QString& Column, const QString& RowId);
bool InitClobColumn(const QString& Table, const QString& Column, const QString& RowId);
// Appends the file's bytes to the BLOB in pieces; true when every piece was written.
// A file that cannot be opened raises std::runtime_error.
bool WriteBlobFromFile(const QString& Owner, const QString& Table, const QString& Column,
                       const QString& FileName, const QString& RowId);
// Appends the bytes of Piece (from its start) to the BLOB and commits.
bool WriteBlobPiece(QBuffer& Piece, const QString& Owner, const QString& Table, const QString& Column,
                    const QString& RowId);
// Moves the next piece of Shift-JIS bytes from the front of Remaining to Piece.
void TakeClobPiece(QByteArray& Remaining, QByteArray& Piece);
// Appends the text to the CLOB piece by piece; true when every piece was written.
bool WriteClobText(const QString& Owner, const QString& Table, const QString& Column, const QString& Text,
                   const QString& RowId);
// Writes the lines, joined by CR LF, into a LONG column and commits.
bool UpdateLongColumn(const QString& Owner, const QString& Table, const QString& Column,
                      const QStringList& Lines, const QString& RowId);
// The whole content of a CLOB or memo field as lines; false (and no lines) otherwise.
bool LoadClobIntoLines(const TField* Field, QStringList& Lines);

namespace zelvar::core {
// Whether the text is a ROWID: 18 characters of the base-64 digits, or the restricted
// form of hex digits BBBBBBBB.RRRR.FFFF.
bool isRowIdText(const QString& Text);
} // namespace zelvar::core
