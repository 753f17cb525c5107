#pragma once
// The instance as the administration views show it: the memory areas of the SGA, the
// library and dictionary cache counters, the statistics that grow with the work done, the
// parameters with the values a session set for itself, and the online redo logs with
// their switch history, which ALTER SYSTEM and ALTER DATABASE change.
#include "embedded/EngineInternal.h"

#include <string>
#include <utility>
#include <vector>

namespace zelvar::embedded {

namespace ddl {
struct Cmd;
}

// Creates and seeds the redo log tables a file lacks, and adds the memory parameters to
// seeded parameters that lack them.
void createInstanceCatalog(SessionCore& s);
// Puts the instance views in place of same-named ones of the list (or appends them).
void mergeInstanceViews(std::vector<std::pair<std::string, std::string>>& views);
// zv_calls(name), zv_param(name, value), zv_param_set(name) and zv_grown(name, base).
void registerInstanceFunctions(sqlite3* db, SessionCore* core);
// ALTER SYSTEM SWITCH LOGFILE / CHECKPOINT [GLOBAL | LOCAL]; false for other clauses.
bool alterSystemInstance(ddl::Cmd& c);
// ALTER DATABASE ADD / DROP LOGFILE ...; false for other clauses.
bool alterDatabaseLogfile(ddl::Cmd& c);
// A parameter value as written, with a size in K, M or G given in bytes.
std::string parameterValue(const std::string& written);
// ALTER SESSION SET of an initialization parameter (lower-case name); false when the name
// is no parameter. A parameter a session cannot change gives ORA-02096.
bool setSessionParameter(ddl::Cmd& c, const std::string& name, const std::string& value, size_t at);

} // namespace zelvar::embedded
