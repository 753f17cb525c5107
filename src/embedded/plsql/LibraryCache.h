#pragma once
// The library cache and the buffer cache advice of the instance. A stored program that
// runs is loaded into the library cache of its database (kept in memory while the
// process lives); DBMS_SHARED_POOL.KEEP and UNKEEP set its kept flag, loading it first
// when it is not there. V$DB_OBJECT_CACHE lists the loaded programs of objects that
// still exist; V$DB_CACHE_ADVICE estimates the physical reads for twenty cache sizes,
// factor 1 at the current size of the buffer cache.
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace zelvar::embedded {

namespace plsql {
struct Unit;
}

struct SessionCore;
class DatabaseImpl;

// A stored unit of the database was loaded for a call.
void noteProgramLoad(SessionCore& s, const std::string& owner, const std::string& name,
                     const std::string& type);
// DBMS_SHARED_POOL.KEEP (keep true) and UNKEEP of "[owner.]name"; raises ORA-06564 for
// an object that does not exist.
void sharedPoolKeep(SessionCore& s, const std::string& name, bool keep);
// ALTER SYSTEM FLUSH SHARED_POOL: the programs not kept leave the library cache.
void flushLibraryCache(SessionCore& s);
// The tree of a PL/SQL unit of the type ("PROCEDURE", ..., "BLOCK") with the text: read when
// first asked for and kept with the loaded programs, so that the next compile or call of the
// same text does not read it again. Throws OraError for a text that cannot be tokenized.
std::shared_ptr<const plsql::Unit> unitTree(const std::string& type, const std::string& text);
// The table behind V$DB_OBJECT_CACHE.
void registerLibraryCacheTable(sqlite3* db, DatabaseImpl* database);
std::vector<std::pair<std::string, std::string>> libraryCacheViews();

} // namespace zelvar::embedded
