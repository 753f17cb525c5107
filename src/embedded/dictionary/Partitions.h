#pragma once
// Partitioned tables: CREATE TABLE ... PARTITION BY RANGE / LIST / HASH keeps the
// partitioning, its key columns and the partitions (bounds, tablespaces) for the
// PART_TABLES, TAB_PARTITIONS and PART_KEY_COLUMNS views. The rows stay in the one table;
// each partition has a partial index over its own rows, whose pages are the partition's
// segment (DBA_SEGMENTS, DBA_EXTENTS) and grow with them, and a row that fits no range or
// list partition is refused with ORA-14400.
#include "embedded/storage/Storage.h"

#include <string>
#include <vector>

namespace zelvar::embedded {

// The partitioning tables, created with the catalog (also in older files).
void createPartitionCatalog(SessionCore& s);
// DBA_/ALL_/USER_ PART_TABLES, TAB_PARTITIONS and PART_KEY_COLUMNS.
ViewList partitionViews();
// zv_part_hash(count, key...): the hash partition (0 .. count - 1) of a key.
void registerPartitionFunctions(sqlite3* db);
// Makes the partitions' indexes and the key check of a table anew (after the table was
// made anew); nothing for a table that is not partitioned.
void makePartitionObjects(SessionCore& s, const std::string& owner, const std::string& table);
// The catalog rows of a table's partitioning (DROP TABLE, PURGE).
void dropPartitionCatalog(SessionCore& s, const std::string& owner, const std::string& table);
// The SELECT of every partition's pages: OWNER, TABLE_NAME, PARTITION_NAME, TABLESPACE_NAME,
// BLOCK_ID, BLOCKS (blocks of the database file), for the segment views.
std::string partitionExtentRows();
// The condition of the rows of a table's partition (for "table PARTITION (name)"); empty when the
// table has no partition of that name.
std::string partitionRows(SessionCore& s, const std::string& owner, const std::string& table,
                          const std::string& partition);
// A condition on the table alias O: the table is not partitioned (its pages are its
// partitions' segments).
std::string notPartitioned(const std::string& alias);

namespace ddl {
struct Cmd;

struct PartitionDef {
    std::string name; // empty: the server names it
    size_t at = 0;
    std::string highValue;          // the bound as written (HIGH_VALUE)
    std::vector<std::string> bound; // SQL literals, MAXVALUE, NULL or DEFAULT
    std::vector<size_t> boundAt;
    std::string tablespace;
    size_t tablespaceAt = 0;
};

struct PartitionLayout {
    std::string type; // RANGE, LIST, HASH; empty when the table has no partitioning
    size_t at = 0;
    std::vector<std::string> columns;
    std::vector<size_t> columnAt;
    std::vector<PartitionDef> parts;
};

// PARTITION BY ... at the command's position (on PARTITION): read to its end.
void readPartitionClause(Cmd& c, PartitionLayout& layout);
// Checks the partitioning against the table just made and keeps it, with its indexes and
// key check. The table's own tablespace is the partitions' default.
void storePartitions(Cmd& c, const std::string& owner, const std::string& table, const PartitionLayout& layout);
// The column is one of the table's partitioning key (ALTER TABLE refuses to drop it or change
// its type).
bool isPartitionKeyColumn(SessionCore& s, const std::string& owner, const std::string& table,
                          const std::string& column);
} // namespace ddl

} // namespace zelvar::embedded
