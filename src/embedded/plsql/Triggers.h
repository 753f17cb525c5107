#pragma once
// Database triggers on tables: BEFORE/AFTER, row and statement level, fired by INSERT,
// UPDATE and DELETE from any client (SQL, PL/SQL blocks, array binds).

#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlTokenizer.h"

#include <optional>
#include <tuple>

namespace zelvar::embedded {

enum class DmlEvent { Insert, Update, Delete };

// The table's triggers as one statement fires them, read once per translation of the statement.
struct TableTriggers;

// Whether the table has an enabled trigger (one indexed catalog lookup, made when a DML
// statement is translated, never per row).
bool tableHasTriggers(SessionCore& s, const ObjectRef& table);

// Runs INSERT, UPDATE or DELETE on a table with triggers row by row, firing them; the
// statement's changes are undone as a whole when one fails. Returns the rows processed, or
// nothing when no trigger fires for this statement (it then runs as usual). cache keeps the
// table's triggers for the statement's later runs; returned gets the rows of RETURNING.
std::optional<uint64_t> runTriggeredDml(SessionCore& s, DmlEvent event, const std::string& sql,
                                        const std::vector<Token>& tokens,
                                        const std::vector<std::string>& bindNames,
                                        const std::vector<Value>& values, const ObjectRef& target,
                                        std::shared_ptr<TableTriggers>& cache, std::string& lastRowid,
                                        std::vector<std::vector<Value>>& returned);

// True while the server writes the rows of a triggered statement itself (those writes fire nothing).
bool triggersSuppressed();

// ORA-04091 when SQL run by a row trigger names the table its statement is changing.
void checkMutatingTable(const ObjectRef& table);

// The compile errors of a trigger's :NEW.col and :OLD.col (PLS-00049 for a column its table lacks),
// as (line, column, text) from the start of its body; text is the stored source from TRIGGER on.
// Throws ORA-00942 for a missing table and ORA-04082 for NEW or OLD in a statement trigger.
std::vector<std::tuple<int, int, std::string>>
triggerReferenceErrors(SessionCore& s, const std::string& owner, const std::string& text);

// ALTER TRIGGER ... COMPILE, and DML meeting an invalid trigger: compiles the trigger again from
// its stored parts, keeps its errors and its status; true when it compiles.
bool recompileTrigger(SessionCore& s, const std::string& owner, const std::string& name);

// CREATE TRIGGER's WHEN condition on the table: ORA-25007 when it calls a stored function (the
// condition is SQL, checked before the body's rights apply). Other faults show when it fires.
void checkWhenCondition(SessionCore& s, const std::string& owner, const std::string& tableOwner,
                        const std::string& table, const std::string& referencing, const std::string& when);

// ORA-04092 for COMMIT or ROLLBACK run by a trigger.
void refuseTransactionControlInTrigger(const char* what);

} // namespace zelvar::embedded
