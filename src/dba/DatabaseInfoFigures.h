#pragma once
// The figures and texts of the database information window that need no window: the
// SGA sums from the rows of V$SGASTAT, the texts of the figures and hit ratios, the
// proposed file of a new redo log group and the statements of the redo log dialog.
#include "core/DictionaryRecords.h"

#include <QString>

namespace zelvar::dba {

// Adds one row of V$SGASTAT: to the total, and to the area its pool (or, without a pool,
// its name) names; a pool other than the four counts only in the total.
void AddSgaRow(TSgaSizes& figures, const QString& pool, const QString& name, double bytes);
// "#,##0.000 KB" and "#,##0.000 MB" of a byte count, rounded to three decimals.
QString KiloBytesText(double bytes);
QString MegaBytesText(double bytes);
// "( value % )"; "( - % )" for a missing or unreadable value.
QString HitRatioText(const QString& value);
// The file of a new group after the highest one: the folder of that group's member (with
// the separator it uses, "/" or "\"), "REDO", the number of at least two digits, ".LOG".
QString ProposedRedoFileName(int newGroup, const QString& memberFile);
// ALTER DATABASE ADD LOGFILE GROUP / MEMBER as the redo log file dialog runs it.
QString AddRedoGroupStatement(const QString& group, const QString& file, const QString& size, bool megabytes,
                              bool reuse);
QString AddRedoMemberStatement(const QString& file, bool reuse, const QString& group);

} // namespace zelvar::dba
