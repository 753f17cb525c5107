#pragma once
// The files of the database's bulk loader for one table: the control file that
// describes the table's columns and the data file of comma-separated records, or
// both in one control file that carries its data after BEGINDATA. Text in the client
// character set the loader reads it in (platform/ClientCharset), which the control
// file names in its CHARACTERSET clause; one line per record.
//
// Each file is written to a temporary file beside it and renamed into place when
// complete, so an interrupted or refused write leaves the previous file (or none).
#include <QString>

// Writes the control file for owner.table: INTO TABLE names owner.table when
// withOwner is set, else the table alone; with inlineData the table's rows follow
// BEGINDATA in the same file, else INFILE names "owner.table.DAT". DATE columns
// carry the mask [Default] FormatDate + " hh24:mi:ss". False when the table has no
// columns, its rows cannot be read or written (nothing is written then) or the file
// cannot be written; the outcome is logged under "制御ﾌｧｲﾙ出力".
bool WriteLoaderControlFile(const QString& FileName, const QString& Owner, const QString& Table,
                            bool InlineData, bool WithOwner);
// Writes the rows of owner.table as records: every field followed by ",", strings
// in double quotes with inner double quotes doubled, NULL strings as "", other
// NULLs empty, DATE values in the control file's mask. With append the file's
// present contents are kept and the records follow a line "BEGINDATA". A database
// error is logged and gives false; a value holding a line break cannot be carried
// by a record, so it stops the write with a message naming the table, the row and
// the column, and gives false. Raises zelvar::core::EInOutError when the file
// cannot be read or written.
bool WriteLoaderDataFile(const QString& FileName, const QString& Owner, const QString& Table, bool Append);
// Whether one of the first 100 lines of the control file holds the marker comment
// "The addition of the data." or BEGINDATA. A missing file has none.
bool HasInlineLoaderData(const QString& FileName);
