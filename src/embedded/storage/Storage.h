#pragma once
// Segment attributes of tables and indexes (PCTFREE, STORAGE, TABLESPACE, LOGGING,
// CACHE, the duration of temporary tables), the states of tablespaces, data files and
// rollback segments, and the session-private rows of global temporary tables.

#include "embedded/EngineInternal.h"

#include <optional>

namespace zelvar::embedded {

namespace ddl {
struct Cmd;
}

// The physical attributes a CREATE statement gives; what it leaves out keeps the
// server's default when the dictionary shows it.
struct SegmentAttrs {
    std::optional<int64_t> pctFree, pctUsed, iniTrans, maxTrans;
    std::optional<int64_t> initial, next, minExtents, maxExtents, pctIncrease, freelists, freelistGroups;
    std::optional<int64_t> optimal; // rollback segments
    std::string tablespace, bufferPool, logging, cache;
    std::string duration;    // temporary tables: SYS$SESSION or SYS$TRANSACTION
    size_t tablespaceAt = 0; // token of the tablespace name, for the error offset
};

// Reads one physical attribute at the command's position; false (nothing read) when
// the words there are none.
bool readSegmentAttr(ddl::Cmd& c, SegmentAttrs& a);

// Keeps the attributes of a table or index (kind TABLE or INDEX). The tablespace must
// exist (ORA-00959) and be writable (ORA-01647); without one the owner's default is kept.
// indexTablespace: the tablespace segmentTablespace gave, already in the index's IND$ row.
void storeSegmentAttrs(ddl::Cmd& c, const std::string& owner, const std::string& name,
                       const std::string& kind, const SegmentAttrs& a,
                       const std::string* indexTablespace = nullptr);
// The tablespace storeSegmentAttrs keeps for the attributes, with its checks (empty for a
// temporary table's segments).
std::string segmentTablespace(ddl::Cmd& c, const std::string& owner, const SegmentAttrs& a);
// ALTER TABLE / ALTER INDEX: changes the attributes given, with the checks of storeSegmentAttrs;
// a table's write guards follow its tablespace.
void changeSegmentAttrs(ddl::Cmd& c, const std::string& owner, const std::string& name,
                        const std::string& kind, const SegmentAttrs& a);
// ALTER TABLE / ALTER INDEX name followed by physical attributes only (PCTFREE, INITRANS,
// STORAGE, LOGGING ...): reads them all and changes them; anything else there (or nothing,
// or a tablespace, which only MOVE / REBUILD may change) answers as not carried out.
void alterPhysicalAttrs(ddl::Cmd& c, const std::string& owner, const std::string& name,
                        const std::string& kind);
void dropSegmentAttrs(SessionCore& s, const std::string& owner, const std::string& name,
                      const std::string& kind);
void renameSegmentAttrs(SessionCore& s, const std::string& owner, const std::string& from,
                        const std::string& to, const std::string& kind);

// ALTER TABLESPACE / ALTER DATABASE / ALTER ROLLBACK SEGMENT (the word after ALTER read).
void alterTablespace(ddl::Cmd& c);
void alterDatabase(ddl::Cmd& c);
void alterRollbackSegment(ddl::Cmd& c);

// Writes to a table in a read-only or offline tablespace fail with Oracle's error;
// the guard follows the table when it is made anew.
void guardTableWrites(SessionCore& s, const std::string& owner, const std::string& table);
// The tablespace of an owner's table or index that has no segment row: SYSTEM for SYS and
// SYSTEM, USERS for everyone else (as the dictionary views show it).
std::string fallbackTablespace(const std::string& owner);
// The tablespace a table was made in, else its owner's fallback.
std::string tablespaceOf(SessionCore& s, const std::string& owner, const std::string& table);

// Global temporary tables: each session works on a private copy of the table (SQLite's
// temp schema shadows the shared, always empty one). The copies follow the dictionary
// before each statement; rows of ON COMMIT DELETE ROWS tables go at the end of the
// transaction, the others with the session.
void syncTemporaryTables(SessionCore& s);
void endTemporaryTransaction(SessionCore& s);
// Before DDL: a temporary table that holds rows of this session may not be changed
// (ORA-14452); the empty private copies are let go so that the DDL sees the shared table.
void releaseTemporaryTables(SessionCore& s, const std::vector<Token>& tokens);

// Catalog tables and dictionary views of the above. The upgrade adds the tables an older
// file lacks and answers the views (of these and of the given ones) whose stored
// definition differs, to be made anew.
using ViewList = std::vector<std::pair<std::string, std::string>>;
void createStorageCatalog(SessionCore& s);
ViewList upgradeStorageCatalog(SessionCore& s, const ViewList& others);
ViewList storageViews();
// The grants made on the user's objects and those the user received.
ViewList grantViews();
// Puts each extra view in the place of a same-named one, or at the end.
void mergeViews(ViewList& views, ViewList extra);

// Clusters (Clusters.cpp).
struct ClusterPlacement {
    std::string owner, name;
    std::vector<std::string> columns; // the table's columns on the cluster key
    size_t at = 0;
};
void createClusterCatalog(SessionCore& s);
void createCluster(ddl::Cmd& c);
void createClusterIndex(ddl::Cmd& c, const std::string& owner, const std::string& name);
// CLUSTER name (columns) of CREATE TABLE; false when the words there are other ones.
bool readClusterClause(ddl::Cmd& c, ClusterPlacement& p);
void storeClusterTable(ddl::Cmd& c, const std::string& owner, const std::string& table,
                       const ClusterPlacement& p);
std::vector<std::string> clusterTables(SessionCore& s, const std::string& owner, const std::string& cluster);
void dropClusterCatalog(SessionCore& s, const std::string& owner, const std::string& cluster);
ViewList clusterViews();

} // namespace zelvar::embedded
