#pragma once
// Execution plans: EXPLAIN PLAN of a statement into the configured plan table, read back
// as plan rows ordered by id. The plan rows and the .EXP plan file live in the platform
// layer, where the plan viewer reads them too.
#include "platform/ExplainPlanFile.h"

// Explains the statement under StatementId into PlanTable and reads the plan into Rows.
// A statement with bind variables is refused with a message; a database error is
// written to the event log. True when the plan was read.
bool GetExplainPlan(const QStringList& Lines, const QString& PlanTable, const QString& StatementId,
                    QList<TExplainRow>& Rows);
namespace zelvar::core {

using platform::EConvertError;
using platform::EPlanFileError;
using platform::nextPlanField;
using platform::planRowLine;
using platform::ReadExplainPlanFile;

} // namespace zelvar::core
