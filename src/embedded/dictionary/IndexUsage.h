#pragma once
// Index usage monitoring: ALTER INDEX ... MONITORING USAGE starts a monitoring period
// (NOMONITORING ends it); a query whose plan reads through a monitored index marks it
// used for that period. V$OBJECT_USAGE lists the indexes of the user that were ever
// monitored, with the start and end of the last period and whether it used them.
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace zelvar::embedded {

struct SessionCore;
class DatabaseImpl;

// The table of the monitoring periods, created with the catalog (also in older files).
void createIndexUsageCatalog(SessionCore& s);
std::vector<std::pair<std::string, std::string>> indexUsageViews();
// The function behind the USED column.
void registerIndexUsageFunction(sqlite3* db, DatabaseImpl* database);
// After ALTER INDEX ... MONITORING USAGE (on) or NOMONITORING USAGE.
void indexMonitoringChanged(SessionCore& s, const std::string& owner, const std::string& index, bool on);
// A query was prepared: the monitored indexes its plan reads through are used.
void noteIndexReads(SessionCore& s, const std::string& sqliteSql);

} // namespace zelvar::embedded
