/*
 * Gives SQLite tables Oracle-style partitions without splitting their storage: a partition is a
 * condition on the key, backed by a partial index, and triggers refuse keys that fit none. A
 * PARTITION BY clause is parsed into a layout, checked against the table's columns and written to
 * three catalog tables. Later calls read the catalog back and turn it into SQL text, so its rows
 * are the source for conditions, indexes, triggers and views. The SQL functions and the collation
 * that the conditions use have to be registered on a connection before it works with such a table.
 */
#include "embedded/dictionary/Partitions.h"

#include "embedded/dictionary/DdlSupport.h"

#include <cstdio>

namespace zelvar::embedded {

using namespace ddl;

namespace {

// One row for each partitioned table; no row means the table is not partitioned, which
// partitioningOf and notPartitioned both rely on.
const char* partitionedTable =
    "CREATE TABLE \"SYS.PARTOBJ$\"(OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), PARTITIONING_TYPE "
    "VARCHAR2(9), DEF_TABLESPACE_NAME VARCHAR2(30), PRIMARY KEY(OWNER, TABLE_NAME))";
// BOUND: the bound's elements, one a line, as SQL literals (or MAXVALUE, DEFAULT)
const char* partitionTable =
    "CREATE TABLE \"SYS.TABPART$\"(OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), PARTITION_NAME VARCHAR2(30), "
    "PARTITION_POSITION NUMBER, HIGH_VALUE VARCHAR2(4000), BOUND VARCHAR2(4000), TABLESPACE_NAME "
    "VARCHAR2(30), PRIMARY KEY(OWNER, TABLE_NAME, PARTITION_NAME))";
// COLUMN_POSITION starts at 1 and sets the order in which range bounds are compared, element by
// element.
const char* keyColumnTable = "CREATE TABLE \"SYS.PARTCOL$\"(OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), "
                             "COLUMN_NAME VARCHAR2(30), COLUMN_POSITION NUMBER)";

// The triggers carry this text in their own SQL, so a changed wording reaches a table when
// makePartitionObjects next runs for it.
const char* noPartition = "ORA-14400: inserted partition key does not map to any partition";

// Two digits a byte, high half first: a line feed gives 0A. Bytes are read as unsigned so that one
// above 127 cannot index before the digits.
std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : bytes) {
        out += digits[ch >> 4];
        out += digits[ch & 15];
    }
    return out;
}

// A value as an SQL literal of one line.
std::string literalOf(const Value& v)
{
    // The result must hold no line break, because joinLines and splitLines use the break as the
    // separator between elements.
    switch (v.kind) {
    case Value::Null:
        return "NULL";
    case Value::Integer:
        return std::to_string(v.i);
    case Value::Real: {
        char buffer[40];
        // Seventeen significant digits are enough to read the same double back.
        std::snprintf(buffer, sizeof buffer, "%.17g", v.d);
        return buffer;
    }
    case Value::Text:
        // A text with a line break is written through its bytes: a, line feed, b becomes
        // CAST(X'610A62' AS TEXT). The cast turns the blob into text again, so that it compares
        // with text keys.
        if (v.s.find_first_of("\r\n") == std::string::npos) return quoteLiteral(v.s);
        return "CAST(X'" + hexOf(v.s) + "' AS TEXT)";
    case Value::Bytes:
        return "X'" + hexOf(v.s) + "'";
    }
    return "NULL";
}

// Inverse of joinLines for one or more elements. An empty text gives one empty element, not an
// empty list, because the loop also runs when p equals the size; partitioningOf does not call it
// for HASH, whose partitions have no bound.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> out;
    size_t p = 0;
    while (p <= text.size()) {
        size_t n = text.find('\n', p);
        if (n == std::string::npos) n = text.size();
        out.push_back(text.substr(p, n - p));
        p = n + 1;
    }
    return out;
}

// Breaks go between elements, not after the last, as a trailing one would come back from
// splitLines as an extra empty element.
std::string joinLines(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t k = 0; k < parts.size(); ++k)
        out += (k ? "\n" : "") + parts[k];
    return out;
}

// How a key column's values compare: numbers exactly, datetimes as instants, others as stored.
enum class KeyKind { Number, Datetime, Plain };

// TIMESTAMP and INTERVAL are matched by prefix, so TIMESTAMP(6) is a Datetime too. A type not
// named here, such as VARCHAR2, is Plain. The indexes and triggers hold SQL built from this
// choice, so a change here does not reach existing ones until they are made again.
KeyKind keyKind(const std::string& dataType)
{
    if (dataType == "NUMBER" || dataType == "FLOAT" || dataType == "INTEGER") return KeyKind::Number;
    if (dataType == "DATE" || dataType.rfind("TIMESTAMP", 0) == 0 || dataType.rfind("INTERVAL", 0) == 0)
        return KeyKind::Datetime;
    return KeyKind::Plain;
}

// Builds SQL text for a < b; both arguments are SQL expressions, not values. The result may be
// NULL for a NULL operand, so belowBound tests the key for NULL first.
std::string lessSql(KeyKind kind, const std::string& a, const std::string& b)
{
    if (kind == KeyKind::Number) return "zv_cmp(" + a + ", " + b + ") < 0";
    if (kind == KeyKind::Datetime) return a + " COLLATE ZV_DT < " + b;
    return a + " < " + b;
}

// Has to follow the same order as lessSql: belowBound moves on to the next key column when this
// holds, and compareElement takes a pair that is neither less nor equal as greater.
std::string equalSql(KeyKind kind, const std::string& a, const std::string& b)
{
    if (kind == KeyKind::Number) return "zv_cmp(" + a + ", " + b + ") = 0";
    if (kind == KeyKind::Datetime) return a + " COLLATE ZV_DT = " + b;
    return a + " = " + b;
}

struct KeyColumn {
    std::string name;
    KeyKind kind;
};

// The key is below the bound (a tuple compared element by element; NULL above every
// value but MAXVALUE). Never NULL itself.
std::string belowBound(const std::vector<KeyColumn>& keys, const std::string& prefix,
                       const std::vector<std::string>& bound, size_t at = 0)
{
    // Running out of elements means that all earlier ones were equal, and a key equal to the bound
    // is not below it.
    if (at >= keys.size() || at >= bound.size()) return "0";
    // MAXVALUE settles the comparison before the key is looked at, so a NULL key passes too, and
    // the elements after it do not matter.
    if (bound[at] == "MAXVALUE") return "1";
    const std::string k = prefix + quoteIdent(keys[at].name);
    // For the bound (10, 5) the key (10, 3) is below: 10 is equal, and the next level finds 3 < 5.
    // The key (10, 5) fails at the end, and (NULL, 3) at the first test. That IS NOT NULL test
    // turns an unknown comparison into false; partitionCondition and the triggers put NOT in front
    // of the result, and the negation of NULL would still be NULL and match nothing.
    return "(" + k + " IS NOT NULL AND (" + lessSql(keys[at].kind, k, bound[at]) + " OR (" +
           equalSql(keys[at].kind, k, bound[at]) + " AND " + belowBound(keys, prefix, bound, at + 1) + ")))";
}

// A list partition's values hold the key. Never NULL itself.
std::string inList(const KeyColumn& key, const std::string& prefix, const std::vector<std::string>& values)
{
    const std::string k = prefix + quoteIdent(key.name);
    std::string any;
    bool nullIn = false;
    for (const std::string& v : values) {
        // An equality with NULL does not hold in SQL, so NULL is taken out of the comparisons and
        // tested with IS NULL below.
        if (v == "NULL") {
            nullIn = true;
            continue;
        }
        any += (any.empty() ? "" : " OR ") + equalSql(key.kind, k, v);
    }
    // A list of NULL alone leaves no equality, and 0 then gives the OR below its left side. The
    // guard keeps the result true or false, which the DEFAULT partition needs when it negates it.
    std::string out = any.empty() ? "0" : "(" + k + " IS NOT NULL AND (" + any + "))";
    if (nullIn) out = "(" + out + " OR " + k + " IS NULL)";
    return out;
}

// A table's partitioning as read from the catalog; an empty type means that it has none. The parts
// are in position order, so parts[k] is the partition at position k + 1, and partitionCondition
// takes parts[k - 1] as its lower neighbour.
struct Partitioning {
    std::string type;
    int64_t objectId = 0;
    std::vector<KeyColumn> keys;
    struct Part {
        std::string name;
        // One element a key column for RANGE, the listed values for LIST, empty for HASH.
        std::vector<std::string> bound;
    };
    std::vector<Part> parts;
};

// Reads the three catalog tables into one value. The table also needs its row in SYS.OBJ$, since
// the object number goes into the names of the indexes and triggers; without that row the result
// is the empty one.
Partitioning partitioningOf(SessionCore& s, const std::string& owner, const std::string& table)
{
    Partitioning p;
    auto head =
        queryRows(s,
                  "SELECT P.PARTITIONING_TYPE, O.\"OBJ#\" FROM \"SYS.PARTOBJ$\" P JOIN \"SYS.OBJ$\" O ON "
                  "O.OWNER = P.OWNER AND O.NAME = P.TABLE_NAME AND O.TYPE = 'TABLE' WHERE P.OWNER=?1 "
                  "AND P.TABLE_NAME=?2",
                  {Value::text(owner), Value::text(table)});
    if (head.empty()) return p;
    p.type = head[0].str(0);
    p.objectId = head[0].num(1);
    for (const Row& r :
         queryRows(s,
                   "SELECT K.COLUMN_NAME, C.DATA_TYPE FROM \"SYS.PARTCOL$\" K LEFT JOIN \"SYS.COL$\" "
                   "C ON C.OWNER = K.OWNER AND C.TABLE_NAME = K.TABLE_NAME AND C.COLUMN_NAME = "
                   "K.COLUMN_NAME WHERE K.OWNER=?1 AND K.TABLE_NAME=?2 ORDER BY K.COLUMN_POSITION",
                   {Value::text(owner), Value::text(table)}))
        p.keys.push_back({r.str(0), keyKind(r.str(1))});
    for (const Row& r : queryRows(s,
                                  "SELECT PARTITION_NAME, BOUND FROM \"SYS.TABPART$\" WHERE OWNER=?1 AND "
                                  "TABLE_NAME=?2 ORDER BY PARTITION_POSITION",
                                  {Value::text(owner), Value::text(table)}))
        p.parts.push_back({r.str(0), p.type == "HASH" ? std::vector<std::string>{} : splitLines(r.str(1))});
    return p;
}

// The condition of the rows of partition k.
std::string partitionCondition(const Partitioning& p, size_t k, const std::string& prefix)
{
    if (p.type == "RANGE") {
        std::string out = belowBound(p.keys, prefix, p.parts[k].bound);
        // A range partition starts where the one before it ends: with bounds 10 and 20, the second
        // holds keys below 20 and not below 10, so 10 itself falls in it. Looking at one neighbour
        // is enough because storePartitions demands rising bounds.
        if (k > 0) out += " AND NOT " + belowBound(p.keys, prefix, p.parts[k - 1].bound);
        return out;
    }
    if (p.type == "LIST") {
        const auto& values = p.parts[k].bound;
        // DEFAULT takes what the other lists leave, including NULL when none of them names it, so
        // its condition depends on the values of all other partitions. As the table's sole
        // partition it holds all rows, hence the 1.
        if (values.size() == 1 && values[0] == "DEFAULT") {
            std::string others;
            for (size_t j = 0; j < p.parts.size(); ++j)
                if (j != k)
                    others += (others.empty() ? "" : " OR ") + inList(p.keys[0], prefix, p.parts[j].bound);
            return others.empty() ? "1" : "NOT (" + others + ")";
        }
        return inList(p.keys[0], prefix, values);
    }
    // Hash results count from 0, like k. The number of partitions is an argument, so adding or
    // removing one changes the condition of the others as well.
    std::string args = std::to_string(p.parts.size());
    for (const KeyColumn& key : p.keys)
        args += ", " + prefix + quoteIdent(key.name);
    return "zv_part_hash(" + args + ") = " + std::to_string(k);
}

// The condition of a key that fits some partition; empty when every key fits one.
std::string fitsCondition(const Partitioning& p, const std::string& prefix)
{
    // Bounds rise, so a key fits somewhere exactly when it is below the last one. The parts must
    // not be empty; makePartitionObjects returns before this call when they are. A last bound that
    // begins with MAXVALUE yields 1, not an empty string, and its triggers then do not fire.
    if (p.type == "RANGE") return belowBound(p.keys, prefix, p.parts.back().bound);
    if (p.type != "LIST") return {};
    std::string any;
    for (const auto& part : p.parts) {
        // A DEFAULT partition takes the rest, so there is no key to refuse.
        if (part.bound.size() == 1 && part.bound[0] == "DEFAULT") return {};
        any += (any.empty() ? "" : " OR ") + inList(p.keys[0], prefix, part.bound);
    }
    return any;
}

// Takes the partition count and then the key values, and returns a partition number from 0 to
// count - 1. The partial indexes are filled by this result, so a change to the arithmetic or to
// the bytes fed in would put existing index contents at odds with their conditions.
void hashFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const int64_t count = sqlite3_value_int64(argv[0]);
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const unsigned char* p, int n) {
        for (int k = 0; k < n; ++k) {
            h ^= p[k];
            h *= 1099511628211ull;
        }
    };
    for (int k = 1; k < argc; ++k) {
        // The type is read before sqlite3_value_text, which may convert the value. Its code is
        // hashed first, so that NULL and an empty blob, which add no bytes of their own, still
        // feed in something different.
        const int type = sqlite3_value_type(argv[k]);
        const unsigned char marker = static_cast<unsigned char>(type);
        mix(&marker, 1);
        if (type == SQLITE_NULL) continue;
        if (type == SQLITE_BLOB) {
            mix(static_cast<const unsigned char*>(sqlite3_value_blob(argv[k])), sqlite3_value_bytes(argv[k]));
            continue;
        }
        // Numbers are hashed through their text form. The text is asked for before the byte count,
        // as the conversion determines the length.
        const unsigned char* text = sqlite3_value_text(argv[k]);
        mix(text, sqlite3_value_bytes(argv[k]));
    }
    // The remainder is taken unsigned, so it cannot be negative; a count of zero or less gives 0
    // instead of a division by zero.
    sqlite3_result_int64(context, count > 0 ? int64_t(h % uint64_t(count)) : 0);
}

// -1, 0 or 1 as bound element a compares with b in the key column's order.
int compareElement(SessionCore& s, KeyKind kind, const std::string& a, const std::string& b)
{
    // MAXVALUE is no SQL expression and must not reach the query below.
    if (a == "MAXVALUE" || b == "MAXVALUE") return a == b ? 0 : a == "MAXVALUE" ? 1 : -1;
    // NULL equals NULL here, unlike in SQL, which lets storePartitions find a NULL listed twice.
    if (a == "NULL" || b == "NULL") return a == b ? 0 : a == "NULL" ? 1 : -1;
    // SQLite compares the literals with the same expressions that the conditions use, so the
    // checks at creation agree with where rows go later. For the numbers 10 and 20 the first WHEN
    // holds and gives -1.
    auto rows = queryRows(s, "SELECT CASE WHEN " + lessSql(kind, a, b) + " THEN -1 WHEN " +
                                 equalSql(kind, a, b) + " THEN 0 ELSE 1 END");
    return int(rows[0].num(0));
}

} // namespace

// Each table is looked for on its own, so a file that has some of them gets the missing ones and
// keeps its existing rows.
void createPartitionCatalog(SessionCore& s)
{
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.PARTOBJ$'").empty())
        s.exec(partitionedTable);
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.TABPART$'").empty()) s.exec(partitionTable);
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.PARTCOL$'").empty()) s.exec(keyColumnTable);
}

void registerPartitionFunctions(sqlite3* db)
{
    // The -1 allows any number of arguments, as a key may have several columns. The deterministic
    // flag is required: SQLite refuses other functions in the WHERE of a partial index, where
    // makePartitionObjects puts this one.
    sqlite3_create_function_v2(db, "zv_part_hash", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               hashFunction, nullptr, nullptr, nullptr);
}

// The DBA and ALL forms share one query; the USER forms wrap it, filter by zv_user() and leave out
// the owner column.
ViewList partitionViews()
{
    const std::string tables =
        "SELECT P.OWNER AS OWNER, P.TABLE_NAME AS TABLE_NAME, P.PARTITIONING_TYPE AS PARTITIONING_TYPE, "
        "'NONE' "
        "AS SUBPARTITIONING_TYPE, (SELECT COUNT(*) FROM \"SYS.TABPART$\" T WHERE T.OWNER = P.OWNER AND "
        "T.TABLE_NAME = P.TABLE_NAME) AS PARTITION_COUNT, 0 AS DEF_SUBPARTITION_COUNT, (SELECT COUNT(*) FROM "
        "\"SYS.PARTCOL$\" K WHERE K.OWNER = P.OWNER AND K.TABLE_NAME = P.TABLE_NAME) AS "
        "PARTITIONING_KEY_COUNT, "
        "0 AS SUBPARTITIONING_KEY_COUNT, 'VALID' AS STATUS, P.DEF_TABLESPACE_NAME AS DEF_TABLESPACE_NAME "
        "FROM "
        "\"SYS.PARTOBJ$\" P";
    // The storage attributes come from the table's row in SYS.SEGATTR$. The LEFT JOIN keeps a
    // partition whose table has no such row, and COALESCE then fills in defaults; PCT_INCREASE has
    // none and stays NULL.
    const std::string partitions =
        "SELECT T.OWNER AS TABLE_OWNER, T.TABLE_NAME AS TABLE_NAME, 'NO' AS COMPOSITE, T.PARTITION_NAME AS "
        "PARTITION_NAME, 0 AS SUBPARTITION_COUNT, T.HIGH_VALUE AS HIGH_VALUE, length(T.HIGH_VALUE) AS "
        "HIGH_VALUE_LENGTH, T.PARTITION_POSITION AS PARTITION_POSITION, T.TABLESPACE_NAME AS "
        "TABLESPACE_NAME, "
        "COALESCE(G.PCT_FREE, 10) AS PCT_FREE, COALESCE(G.PCT_USED, 40) AS PCT_USED, COALESCE(G.INI_TRANS, "
        "1) AS "
        "INI_TRANS, COALESCE(G.MAX_TRANS, 255) AS MAX_TRANS, COALESCE(G.INITIAL_EXTENT, 65536) AS "
        "INITIAL_EXTENT, COALESCE(G.NEXT_EXTENT, 1048576) AS NEXT_EXTENT, COALESCE(G.MIN_EXTENTS, 1) AS "
        "MIN_EXTENT, COALESCE(G.MAX_EXTENTS, 2147483645) AS MAX_EXTENT, G.PCT_INCREASE AS PCT_INCREASE, "
        "COALESCE(G.FREELISTS, 1) AS FREELISTS, COALESCE(G.FREELIST_GROUPS, 1) AS FREELIST_GROUPS, "
        "COALESCE(G.LOGGING, 'YES') AS LOGGING, 'DISABLED' AS COMPRESSION, NULL AS NUM_ROWS, NULL AS BLOCKS, "
        "NULL AS EMPTY_BLOCKS, NULL AS AVG_SPACE, NULL AS CHAIN_CNT, NULL AS AVG_ROW_LEN, NULL AS "
        "SAMPLE_SIZE, "
        "NULL AS LAST_ANALYZED, COALESCE(G.BUFFER_POOL, 'DEFAULT') AS BUFFER_POOL, 'NO' AS GLOBAL_STATS, "
        "'NO' AS "
        "USER_STATS FROM \"SYS.TABPART$\" T LEFT JOIN \"SYS.SEGATTR$\" G ON G.OWNER = T.OWNER AND G.NAME = "
        "T.TABLE_NAME AND G.KIND = 'TABLE'";
    const std::string keys = "SELECT OWNER, TABLE_NAME AS NAME, 'TABLE' AS OBJECT_TYPE, COLUMN_NAME, "
                             "COLUMN_POSITION FROM \"SYS.PARTCOL$\"";
    // These lists name the aliases of the queries above, so a column added there reaches the USER
    // views once it is added here too.
    const std::string tableColumns =
        "TABLE_NAME, PARTITIONING_TYPE, SUBPARTITIONING_TYPE, PARTITION_COUNT, DEF_SUBPARTITION_COUNT, "
        "PARTITIONING_KEY_COUNT, SUBPARTITIONING_KEY_COUNT, STATUS, DEF_TABLESPACE_NAME";
    const std::string partitionColumns =
        "TABLE_NAME, COMPOSITE, PARTITION_NAME, SUBPARTITION_COUNT, HIGH_VALUE, HIGH_VALUE_LENGTH, "
        "PARTITION_POSITION, TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, MAX_TRANS, INITIAL_EXTENT, "
        "NEXT_EXTENT, MIN_EXTENT, MAX_EXTENT, PCT_INCREASE, FREELISTS, FREELIST_GROUPS, LOGGING, "
        "COMPRESSION, "
        "NUM_ROWS, BLOCKS, EMPTY_BLOCKS, AVG_SPACE, CHAIN_CNT, AVG_ROW_LEN, SAMPLE_SIZE, LAST_ANALYZED, "
        "BUFFER_POOL, GLOBAL_STATS, USER_STATS";
    return {
        {"DBA_PART_TABLES", tables},
        {"ALL_PART_TABLES", tables},
        {"USER_PART_TABLES", "SELECT " + tableColumns + " FROM (" + tables + ") WHERE OWNER = zv_user()"},
        {"DBA_TAB_PARTITIONS", partitions},
        {"ALL_TAB_PARTITIONS", partitions},
        {"USER_TAB_PARTITIONS",
         "SELECT " + partitionColumns + " FROM (" + partitions + ") WHERE TABLE_OWNER = zv_user()"},
        {"DBA_PART_KEY_COLUMNS", keys},
        {"ALL_PART_KEY_COLUMNS", keys},
        {"USER_PART_KEY_COLUMNS", "SELECT NAME, OBJECT_TYPE, COLUMN_NAME, COLUMN_POSITION FROM (" + keys +
                                      ") WHERE OWNER = zv_user()"},
    };
}

// The first half finds a partition's index by name, which has to match the name
// makePartitionObjects builds. The second deals out the table's own extents in turn, since rows of
// all partitions share them: with three partitions, extent 4 gives 4 % 3 = 1 and goes to position
// 2.
std::string partitionExtentRows()
{
    // a partition's pages: those of its own index, and its turn of the table's extents
    return "SELECT P.OWNER AS OWNER, P.TABLE_NAME AS TABLE_NAME, P.PARTITION_NAME AS PARTITION_NAME, "
           "P.TABLESPACE_NAME AS TABLESPACE_NAME, E.BLOCK_ID AS BLOCK_ID, E.BLOCKS AS BLOCKS FROM "
           "\"SYS.TABPART$\" P JOIN \"SYS.OBJ$\" O ON O.OWNER = P.OWNER AND O.NAME = P.TABLE_NAME AND O.TYPE "
           "= "
           "'TABLE' JOIN zv_extents E ON E.NAME = 'zv_part:' || O.\"OBJ#\" || ':' || P.PARTITION_POSITION "
           "UNION ALL SELECT P.OWNER, P.TABLE_NAME, P.PARTITION_NAME, P.TABLESPACE_NAME, E.BLOCK_ID, "
           "E.BLOCKS "
           "FROM \"SYS.TABPART$\" P JOIN zv_extents E ON E.NAME = zv_phys_name(P.OWNER, P.TABLE_NAME) WHERE "
           "E.EXTENT_ID % (SELECT COUNT(*) FROM \"SYS.TABPART$\" Q WHERE Q.OWNER = P.OWNER AND Q.TABLE_NAME "
           "= "
           "P.TABLE_NAME) = P.PARTITION_POSITION - 1";
}

// The condition names its columns without a qualifier. An empty result means that the table is not
// partitioned or has no partition of that name; the condition of an existing partition is not
// empty.
std::string partitionRows(SessionCore& s, const std::string& owner, const std::string& table,
                          const std::string& partition)
{
    const Partitioning p = partitioningOf(s, owner, table);
    for (size_t k = 0; k < p.parts.size(); ++k)
        if (p.parts[k].name == partition) return partitionCondition(p, k, "");
    return {};
}

// The alias must have OWNER, NAME and TYPE columns. As TYPE is tested inside the subquery, a row
// that is not a table passes the filter even when it shares its name with a partitioned table.
std::string notPartitioned(const std::string& alias)
{
    return "NOT EXISTS (SELECT 1 FROM \"SYS.PARTOBJ$\" PT WHERE PT.OWNER = " + alias +
           ".OWNER AND PT.TABLE_NAME = " + alias + ".NAME AND " + alias + ".TYPE = 'TABLE')";
}

// Brings the indexes and triggers in line with the catalog, whose rows must already be in place.
// The old ones are dropped first, so the call can be repeated after a change.
void makePartitionObjects(SessionCore& s, const std::string& owner, const std::string& table)
{
    const std::string phys = physName(owner, table);
    // GLOB takes the underscore as a plain character, where LIKE would match any character there.
    // The pattern covers the indexes and both triggers.
    for (const Row& r :
         queryRows(s,
                   "SELECT type, name FROM sqlite_master WHERE tbl_name=?1 AND type IN ('index', "
                   "'trigger') AND name GLOB 'zv_part*'",
                   {Value::text(phys)}))
        s.exec("DROP " + std::string(r.str(0) == "index" ? "INDEX" : "TRIGGER") + " IF EXISTS " +
               quoteIdent(r.str(1)));
    const Partitioning p = partitioningOf(s, owner, table);
    // Comes after the drops, so a table that lost its partitioning is left without these objects.
    if (p.type.empty() || p.parts.empty()) return;
    std::string columns;
    for (const KeyColumn& key : p.keys)
        columns += (columns.empty() ? "" : ", ") + quoteIdent(key.name);
    const std::string id = std::to_string(p.objectId);
    // One partial index a partition, named by object number and position from 1: the second
    // partition of object 57 gets zv_part:57:2. The condition has no prefix, as an index names its
    // columns bare.
    for (size_t k = 0; k < p.parts.size(); ++k)
        s.exec("CREATE INDEX " + quoteIdent("zv_part:" + id + ":" + std::to_string(k + 1)) + " ON " +
               quoteIdent(phys) + "(" + columns + ") WHERE " + partitionCondition(p, k, ""));
    // A trigger sees the incoming row as NEW, hence the prefix. HASH and a list with DEFAULT take
    // any key and get no triggers.
    const std::string fits = fitsCondition(p, "NEW.");
    if (fits.empty()) return;
    // ABORT undoes what the failing statement changed and leaves the transaction open.
    const std::string refuse = " BEGIN SELECT RAISE(ABORT, " + quoteLiteral(noPartition) + "); END";
    s.exec("CREATE TRIGGER " + quoteIdent("zv_part_insert:" + id) + " BEFORE INSERT ON " + quoteIdent(phys) +
           " WHEN NOT (" + fits + ")" + refuse);
    // Fires when a statement sets a key column; other updates cannot change which partition a row
    // fits.
    s.exec("CREATE TRIGGER " + quoteIdent("zv_part_update:" + id) + " BEFORE UPDATE OF " + columns + " ON " +
           quoteIdent(phys) + " WHEN NOT (" + fits + ")" + refuse);
}

// Removes the catalog rows and leaves the physical indexes and triggers alone;
// makePartitionObjects, run afterwards on the table, would drop those and create none.
void dropPartitionCatalog(SessionCore& s, const std::string& owner, const std::string& table)
{
    for (const char* sql : {"DELETE FROM \"SYS.PARTOBJ$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                            "DELETE FROM \"SYS.TABPART$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                            "DELETE FROM \"SYS.PARTCOL$\" WHERE OWNER=?1 AND TABLE_NAME=?2"})
        execArgs(s, sql, {Value::text(owner), Value::text(table)});
}

namespace ddl {

namespace {

// One bound element in tokens [b, e): MAXVALUE, DEFAULT, or a value computed now.
std::string boundElement(Cmd& c, size_t b, size_t e, bool list)
{
    if (b >= e)
        c.error(14019,
                "ORA-14019: partition bound element must be one of: string, datetime or interval "
                "literal, number, or MAXVALUE",
                b);
    // Each bare word counts where its clause allows it. The words are kept unquoted, while a text
    // value such as 'DEFAULT' keeps its quotes in the stored literal, so the two stay distinct.
    if (e == b + 1 && c.t[b].kind == Token::Ident) {
        if (!list && c.t[b].is("MAXVALUE")) return "MAXVALUE";
        if (list && c.t[b].is("DEFAULT")) return "DEFAULT";
        if (list && c.t[b].is("NULL")) return "NULL";
    }
    // Binds and qualified names are refused before translation. Reading t[k + 1] stays within the
    // tokens, as a comma or the closing parenthesis follows the element.
    for (size_t k = b; k < e; ++k)
        if (c.t[k].kind == Token::Bind || (c.t[k].kind == Token::Ident && c.t[k + 1].is(".")))
            c.error(
                14019,
                "ORA-14019: partition bound element must be one of: string, datetime or interval literal, "
                "number, or MAXVALUE",
                k);
    // Evaluated once, when the partition is defined, so the stored bound is a constant: 5 + 5 is
    // kept as its result.
    const std::string sql = "SELECT " + c.tr.expr(b, e);
    auto rows = queryRows(c.s, sql);
    const std::string value = rows.empty() ? std::string("NULL") : literalOf(rows[0].v[0]);
    // a range bound is a value (a NULL key sorts above all of them)
    if (!list && value == "NULL")
        c.error(14019,
                "ORA-14019: partition bound element must be one of: string, datetime or interval literal, "
                "number, or MAXVALUE",
                b);
    return value;
}

// ( element, ... ) at the command's position.
void boundList(Cmd& c, PartitionDef& d, bool list)
{
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    const size_t close = c.tr.matching(c.i);
    // The source text goes to HIGH_VALUE for the views, while the conditions are built from the
    // computed literals in d.bound.
    d.highValue = c.textBetween(c.i + 1, close);
    size_t from = c.i + 1;
    // Jumping over nested parentheses keeps a call's commas from splitting it: TO_DATE('2020',
    // 'YYYY'), 5 gives two elements. The loop includes the closing parenthesis because it ends the
    // last element; an empty list becomes one empty element, which boundElement refuses.
    for (size_t k = from; k <= close; ++k) {
        if (c.t[k].is("(")) {
            k = c.tr.matching(k);
            continue;
        }
        if (k == close || c.t[k].is(",")) {
            d.bound.push_back(boundElement(c, from, k, list));
            // Runs parallel to d.bound, so that later checks can point an error at the element
            // itself.
            d.boundAt.push_back(from);
            from = k + 1;
        }
    }
    c.i = close + 1;
}

// The attributes after a partition's bound: TABLESPACE is kept, the others are not.
void partitionAttributes(Cmd& c, PartitionDef& d)
{
    // TABLESPACE is the one case that moves c.i on; the loop counts on c.unimplemented not
    // returning.
    while (c.i < c.end && !c.is(",") && !c.is(")")) {
        if (c.accept("TABLESPACE")) {
            d.tablespaceAt = c.i;
            d.tablespace = c.name("ORA-02216: tablespace name expected", 2216);
            continue;
        }
        c.unimplemented("partition attribute " + c.t[c.i].text, c.i);
    }
}

} // namespace

// Expects the command at PARTITION and leaves it after the clause. What needs the catalog, and how
// partitions relate to each other, is checked later in storePartitions.
void readPartitionClause(Cmd& c, PartitionLayout& layout)
{
    layout.at = c.i;
    c.i += 2; // PARTITION BY
    // accept has stepped past the word, so the type is the token before the current one.
    if (c.accept("RANGE") || c.accept("LIST") || c.accept("HASH"))
        layout.type = c.t[c.i - 1].text;
    else
        c.unimplemented("PARTITION BY " + (c.i < c.end ? c.t[c.i].text : std::string()), c.i);
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    const size_t keyClose = c.tr.matching(c.i);
    ++c.i;
    while (c.i < keyClose) {
        layout.columnAt.push_back(c.i);
        layout.columns.push_back(c.name("ORA-00904: invalid identifier", 904));
        if (!c.accept(",") && c.i < keyClose) c.error(907, "ORA-00907: missing right parenthesis", c.i);
    }
    c.i = keyClose + 1;
    // Index 16 is the seventeenth column, the first one too many.
    if (layout.columns.size() > 16)
        c.error(14014, "ORA-14014: maximum number of partitioning columns is 16", layout.columnAt[16]);
    if (layout.type == "LIST" && layout.columns.size() != 1)
        c.error(14304, "ORA-14304: List-partitioning method expects a single partitioning column",
                layout.columnAt[1]);
    if (c.is("INTERVAL") || c.is("SUBPARTITION")) c.unimplemented(c.t[c.i].text, c.i);
    if (layout.type == "HASH" && c.accept("PARTITIONS")) {
        const size_t countAt = c.i;
        if (c.i >= c.end || c.t[c.i].kind != Token::Number)
            c.error(2017, "ORA-02017: integer value required", c.i);
        const int64_t count = std::atoll(c.t[c.i++].text.c_str());
        if (count < 1) c.error(922, "ORA-00922: missing or invalid option", countAt);
        if (count > 1048575) c.error(14015, "ORA-14015: too many partition descriptions", countAt);
        std::vector<std::pair<std::string, size_t>> stores;
        if (c.accept("STORE")) {
            c.expect("IN");
            if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
            const size_t close = c.tr.matching(c.i);
            ++c.i;
            while (c.i < close) {
                const size_t at = c.i;
                stores.push_back({c.name("ORA-02216: tablespace name expected", 2216), at});
                if (!c.accept(",") && c.i < close) c.error(907, "ORA-00907: missing right parenthesis", c.i);
            }
            c.i = close + 1;
        }
        // Names stay empty here and storePartitions generates them. Tablespaces are dealt out in
        // turn: five partitions with STORE IN (A, B) get A, B, A, B, A. Errors about these
        // partitions point at the count, as they have no text of their own.
        for (int64_t k = 0; k < count; ++k) {
            PartitionDef d;
            d.at = countAt;
            if (!stores.empty()) {
                d.tablespace = stores[size_t(k) % stores.size()].first;
                d.tablespaceAt = stores[size_t(k) % stores.size()].second;
            }
            layout.parts.push_back(d);
        }
        return;
    }
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    const size_t close = c.tr.matching(c.i);
    // The end is drawn in to the closing parenthesis so that reading a partition's attributes
    // stops there; it is put back after the loop.
    const size_t saveEnd = c.end;
    c.end = close;
    ++c.i;
    while (c.i < close) {
        PartitionDef d;
        d.at = c.i;
        c.expect("PARTITION", 14004, "ORA-14004: missing PARTITION keyword");
        // The name is optional; a word that can start the rest of the definition means that there
        // is none.
        if (!c.is("VALUES") && !c.is("TABLESPACE") && !c.is(",") && c.i < close) {
            d.at = c.i;
            d.name = c.name("ORA-14006: invalid partition name", 14006);
        }
        if (layout.type == "RANGE") {
            if (!c.accept("VALUES")) c.error(14028, "ORA-14028: missing AT or VALUES keyword", c.i);
            if (c.is("("))
                c.error(
                    14310,
                    "ORA-14310: VALUES LESS THAN or AT clause cannot be used with List partitioned tables",
                    c.i);
            c.expect("LESS");
            c.expect("THAN");
            boundList(c, d, false);
            // After this test and the next, a range bound has exactly one element a key column.
            // storePartitions needs that, as it indexes two bounds by key column.
            if (d.bound.size() > layout.columns.size())
                c.error(14017, "ORA-14017: partition bound list contains too many elements",
                        d.boundAt[layout.columns.size()]);
            if (d.bound.size() < layout.columns.size())
                c.error(14018, "ORA-14018: partition bound list contains too few elements", d.at);
        } else if (layout.type == "LIST") {
            if (!c.accept("VALUES")) c.error(14028, "ORA-14028: missing AT or VALUES keyword", c.i);
            if (c.is("LESS"))
                c.error(
                    14310,
                    "ORA-14310: VALUES LESS THAN or AT clause cannot be used with List partitioned tables",
                    c.i);
            // The number of values is free here, since a list has a single key column and each
            // element is one of its values.
            boundList(c, d, true);
        } else if (c.is("VALUES")) {
            c.error(922, "ORA-00922: missing or invalid option", c.i);
        }
        partitionAttributes(c, d);
        layout.parts.push_back(d);
        if (!c.accept(",") && c.i < close) c.error(907, "ORA-00907: missing right parenthesis", c.i);
    }
    c.end = saveEnd;
    c.i = close + 1;
    if (layout.parts.empty()) c.error(14004, "ORA-14004: missing PARTITION keyword", close);
}

// The table's columns must already be in SYS.COL$, and its physical table must exist for the
// indexes. The order of steps counts: the key columns give the kinds by which bounds are compared,
// and the names are settled before the bound checks, whose errors quote them.
void storePartitions(Cmd& c, const std::string& owner, const std::string& table, const PartitionLayout& layout)
{
    // the key columns must be the table's, of a type a key can have
    std::vector<KeyColumn> keys;
    for (size_t k = 0; k < layout.columns.size(); ++k) {
        auto col = queryRows(
            c.s, "SELECT DATA_TYPE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
            {Value::text(owner), Value::text(table), Value::text(layout.columns[k])});
        if (col.empty())
            c.error(14030, "ORA-14030: non-existent partitioning column in CREATE TABLE statement",
                    layout.columnAt[k]);
        const std::string type = col[0].str(0);
        if (type == "LONG" || type == "LONG RAW")
            c.error(14031, "ORA-14031: partitioning column may not be of type LONG or LONG RAW",
                    layout.columnAt[k]);
        if (type == "CLOB" || type == "BLOB" || type == "NCLOB" || type == "BFILE")
            c.error(14135, "ORA-14135: a LOB column cannot serve as a partitioning column", layout.columnAt[k]);
        for (size_t j = 0; j < k; ++j)
            if (layout.columns[j] == layout.columns[k])
                c.error(957, "ORA-00957: duplicate column name", layout.columnAt[k]);
        keys.push_back({layout.columns[k], keyKind(type)});
    }
    // names: given ones unique, the others the server's
    std::vector<std::string> names;
    // Where generated names start: with a largest ROWID of 3 the first try is SYS_P44. Deleted
    // rows can bring the number back to one in use, so taken has the last word.
    int64_t next = queryRows(c.s, "SELECT COALESCE(MAX(ROWID), 0) FROM \"SYS.TABPART$\"")[0].num(0) + 41;
    for (const PartitionDef& d : layout.parts) {
        std::string name = d.name;
        if (name.empty()) {
            // Looks at the names given anywhere in this clause, later partitions included, and at
            // all stored partitions of the owner. Names generated earlier in the loop need no
            // look, since next has moved past them.
            auto taken = [&](const std::string& n) {
                for (const PartitionDef& other : layout.parts)
                    if (other.name == n) return true;
                return !queryRows(c.s, "SELECT 1 FROM \"SYS.TABPART$\" WHERE OWNER=?1 AND PARTITION_NAME=?2",
                                  {Value::text(owner), Value::text(n)})
                            .empty();
            };
            do
                name = "SYS_P" + std::to_string(next++);
            while (taken(name));
        }
        for (const std::string& n : names)
            if (n == name)
                c.error(14012,
                        "ORA-14012: resulting partition name conflicts with that of an existing partition",
                        d.at);
        names.push_back(name);
    }
    // range bounds rise from partition to partition; a list value is in one partition only
    if (layout.type == "RANGE") {
        for (size_t k = 1; k < layout.parts.size(); ++k) {
            int order = 0;
            // The first key column that differs decides. Bounds (10, 5) and (10, 8) give 0 and
            // then -1, which is in order; 20 followed by 20 gives 0 and is refused, as the second
            // partition could hold no key.
            for (size_t j = 0; j < keys.size() && order == 0; ++j)
                order = compareElement(c.s, keys[j].kind, layout.parts[k - 1].bound[j], layout.parts[k].bound[j]);
            if (order >= 0)
                c.error(14037, "ORA-14037: partition bound of partition \"" + names[k - 1] + "\" is too high",
                        layout.parts[k - 1].boundAt[0]);
        }
    } else if (layout.type == "LIST") {
        for (size_t k = 0; k < layout.parts.size(); ++k) {
            const PartitionDef& d = layout.parts[k];
            for (size_t v = 0; v < d.bound.size(); ++v) {
                // DEFAULT has to stand alone and come last. It is no value, so it skips the
                // comparison below, which would otherwise put the word into a query.
                if (d.bound[v] == "DEFAULT") {
                    if (d.bound.size() > 1)
                        c.error(14319, "ORA-14319: DEFAULT cannot be specified with other values",
                                d.boundAt[v]);
                    if (k + 1 < layout.parts.size())
                        c.error(14318, "ORA-14318: DEFAULT partition must be last partition specified",
                                layout.parts[k + 1].at);
                    continue;
                }
                // Compares the value with those before it: all values of earlier partitions, and
                // in its own partition those ahead of v. Each pair is thus compared once, when its
                // later value is reached.
                for (size_t j = 0; j <= k; ++j)
                    for (size_t w = 0; w < (j == k ? v : layout.parts[j].bound.size()); ++w)
                        if (layout.parts[j].bound[w] != "DEFAULT" &&
                            compareElement(c.s, keys[0].kind, layout.parts[j].bound[w], d.bound[v]) == 0)
                            c.error(14312,
                                    "ORA-14312: Value " + c.textBetween(d.boundAt[v], d.boundAt[v] + 1) +
                                        " already exists in partition " + names[j],
                                    d.boundAt[v]);
            }
        }
    }
    // each partition's tablespace must exist and take writes; the table's is the default
    const auto tableSpace =
        queryRows(c.s, "SELECT TABLESPACE_NAME FROM \"SYS.ALL_TABLES\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                  {Value::text(owner), Value::text(table)});
    // USERS stands in when the view has no row for the table.
    const std::string defaultSpace = tableSpace.empty() ? std::string("USERS") : tableSpace[0].str(0);
    execArgs(c.s, "INSERT INTO \"SYS.PARTOBJ$\" VALUES(?1, ?2, ?3, ?4)",
             {Value::text(owner), Value::text(table), Value::text(layout.type), Value::text(defaultSpace)});
    for (size_t k = 0; k < keys.size(); ++k)
        execArgs(c.s, "INSERT INTO \"SYS.PARTCOL$\" VALUES(?1, ?2, ?3, ?4)",
                 {Value::text(owner), Value::text(table), Value::text(keys[k].name),
                  Value::integer(int64_t(k + 1))});
    for (size_t k = 0; k < layout.parts.size(); ++k) {
        const PartitionDef& d = layout.parts[k];
        const std::string space = d.tablespace.empty() ? defaultSpace : d.tablespace;
        // A tablespace named in the clause is looked up; one inherited from the table is taken as
        // it is.
        if (!d.tablespace.empty()) {
            auto ts = queryRows(c.s, "SELECT CONTENTS, STATUS FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1",
                                {Value::text(space)});
            // The lines after this read ts[0], so they count on c.error not returning.
            if (ts.empty())
                c.error(959, "ORA-00959: tablespace '" + space + "' does not exist", d.tablespaceAt);
            if (ts[0].str(0) == "UNDO")
                c.error(30022, "ORA-30022: Cannot create segments in undo tablespace", d.tablespaceAt);
            if (ts[0].str(0) == "TEMPORARY")
                c.error(2195, "ORA-02195: Attempt to create PERMANENT object in a TEMPORARY tablespace",
                        d.tablespaceAt);
            if (ts[0].str(1) == "READ ONLY")
                c.error(1647,
                        "ORA-01647: tablespace '" + space + "' is read-only, cannot allocate space in it",
                        d.tablespaceAt);
        }
        // Positions start at 1, which partitionExtentRows allows for by subtracting 1. HASH
        // partitions have no bound text, and their BOUND is an empty string.
        execArgs(c.s, "INSERT INTO \"SYS.TABPART$\" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 {Value::text(owner), Value::text(table), Value::text(names[k]),
                  Value::integer(int64_t(k + 1)), layout.type == "HASH" ? Value() : Value::text(d.highValue),
                  Value::text(joinLines(d.bound)), Value::text(space)});
    }
    // Runs last because it reads the partitioning back from the rows just inserted.
    makePartitionObjects(c.s, owner, table);
}

// The names have to be spelled as the catalog stores them. A table without partitioning has no key
// rows, so the answer is false.
bool isPartitionKeyColumn(SessionCore& s, const std::string& owner, const std::string& table,
                          const std::string& column)
{
    return !queryRows(s, "SELECT 1 FROM \"SYS.PARTCOL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND COLUMN_NAME=?3",
                      {Value::text(owner), Value::text(table), Value::text(column)})
                .empty();
}

} // namespace ddl

} // namespace zelvar::embedded
