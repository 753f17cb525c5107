#pragma once
// The SQL history: one text file per run of the SQL editor, numbered SQLLOG01, SQLLOG02,
// ... in the SQL folder, and the index SQLLOG.IDX that lists the entries newest first.
// When the history holds [Default] HistoryMax entries the oldest file is reused.
#include "core/RecordLists.h"

#include <QString>
#include <QStringList>

// Replaces SqlHistoryList by the entries of the index file; false (list unchanged)
// when the file does not exist.
bool LoadSqlLogIndex(const QString& FileName);
// Adds an entry at the top of SqlHistoryList and writes SQLLOG.IDX and the entry's
// file. Raises zelvar::core::EInOutError when a file cannot be written (the list
// already holds the new entry then).
void SaveSqlLog(const QString& DateTime, const QString& Connection, const QStringList& Lines);

namespace zelvar::core {
// "SQLLOG.IDX" in the SQL folder.
QString sqlLogIndexPath();
// The file name of a new entry when the list holds fewer than the maximum: the entry
// count plus one, or, when a listed entry still uses that name, the lowest number no
// listed entry uses.
QString newSqlLogFileName();
} // namespace zelvar::core
