#pragma once
// Units declared PRAGMA AUTONOMOUS_TRANSACTION run in a transaction of their own, on a
// second connection of their session (PlsqlRunner.h).

#include <sqlite3.h>

namespace zelvar::embedded {

// Whether the connection is an autonomous unit's whose caller holds the write lock of the
// file: the unit would wait for its own caller to end, which never happens (ORA-00060).
bool waitsForItsCaller(sqlite3* db);

} // namespace zelvar::embedded
