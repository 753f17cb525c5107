// Index and hash clusters: the cluster with its key columns (kept as the columns of the
// cluster's name, as the dictionary shows them), the index on it and the tables stored in
// it. The tables keep their rows as every table does; the cluster is what the dictionary
// shows and what the DDL scripts write.

#include "embedded/dictionary/DdlSupport.h"

namespace zelvar::embedded {

using namespace ddl;

namespace {

// Records clusters in catalog rows and moves no table data. A cluster is parsed in full by
// createCluster and only then written as an object, its key columns, a row of SYS.CLU$ and its
// storage attributes; createClusterIndex later copies those key columns into the index catalog. A
// CREATE TABLE with a CLUSTER clause takes two steps: readClusterClause checks and reads the
// placement, and storeClusterTable writes it to SYS.CLUCOL$. The views read these same tables, and
// dropClusterCatalog empties them again. Both tables must exist first, which createClusterCatalog
// sees to.
const char* clusterTable =
    "CREATE TABLE \"SYS.CLU$\"(OWNER VARCHAR2(30), CLUSTER_NAME VARCHAR2(30), CLUSTER_TYPE "
    "VARCHAR2(5), KEY_SIZE NUMBER, HASHKEYS NUMBER, FUNCTION VARCHAR2(15), SINGLE_TABLE "
    "VARCHAR2(5), PRIMARY KEY(OWNER, CLUSTER_NAME))";
const char* clusterColumnTable =
    "CREATE TABLE \"SYS.CLUCOL$\"(OWNER VARCHAR2(30), CLUSTER_NAME VARCHAR2(30), "
    "TABLE_NAME VARCHAR2(30), POSITION NUMBER, CLU_COLUMN_NAME VARCHAR2(30), "
    "TAB_COLUMN_NAME VARCHAR2(4000))";

int64_t sizeValue(Cmd& c)
{
    return sizeWithUnit(c, 2017, "ORA-02017: integer value required");
}

// Asks SYS.CLU$ rather than the object list, so a table or view of the same name does not count as
// a cluster. Both parts are compared exactly as stored.
bool clusterExists(SessionCore& s, const std::string& owner, const std::string& name)
{
    return !queryRows(s, "SELECT 1 FROM \"SYS.CLU$\" WHERE OWNER=?1 AND CLUSTER_NAME=?2",
                      {Value::text(owner), Value::text(name)})
                .empty();
}

} // namespace

// Each table is looked for by itself and created only when absent, so a repeated call keeps the
// rows already stored, and a catalog that has just one of the two gets the other.
void createClusterCatalog(SessionCore& s)
{
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.CLU$'").empty()) s.exec(clusterTable);
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.CLUCOL$'").empty())
        s.exec(clusterColumnTable);
}

// All parsing and checking comes before the first write at addObject, so a statement refused for
// its syntax, its privileges or a name in use has written no catalog row here.
void createCluster(Cmd& c)
{
    const size_t at = c.i;
    auto [owner, name] = c.qualified();
    c.checkOwner(owner, at);
    if (!mayCreate(c.s, owner, "CLUSTER")) c.error(1031, "ORA-01031: insufficient privileges", at);
    checkFree(c, owner, name, at);
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    const size_t close = c.tr.matching(c.i);
    std::vector<ColDef> keys;
    ++c.i;
    // The end of the command is pulled in to the closing parenthesis while the key columns are
    // read, so that neither a name nor a type can run on into the clauses behind the list. It has
    // to be put back before those clauses are read.
    const size_t saveEnd = c.end;
    c.end = close;
    while (c.i < close) {
        ColDef col;
        col.at = c.i;
        col.name = c.name("ORA-00904: invalid identifier", 904);
        col.type = parseType(c);
        keys.push_back(col);
        // After a column comes a comma or the end of the list. In (A NUMBER B NUMBER) the cursor
        // stands on B with no comma accepted, which raises ORA-00907 there.
        if (!c.accept(",") && c.i < close) c.error(907, "ORA-00907: missing right parenthesis", c.i);
    }
    c.end = saveEnd;
    c.i = close + 1;
    // What a plain CREATE CLUSTER means: an index cluster without key size or hash keys. Both
    // numbers stay null in the catalog, and the view shows a null HASHKEYS as 0.
    Value keySize, hashKeys;
    std::string type = "INDEX", function, single = "N";
    SegmentAttrs attrs;
    while (c.i < c.end) {
        if (c.accept("SIZE"))
            keySize = Value::integer(sizeValue(c));
        else if (c.accept("HASHKEYS")) {
            hashKeys = Value::integer(sizeValue(c));
            type = "HASH";
            // DEFAULT2 fills in only when no HASH IS came earlier; a HASH IS that comes later
            // overwrites it. Either order of the two clauses therefore ends with HASH EXPRESSION.
            if (function.empty()) function = "DEFAULT2";
        } else if (c.accept("HASH")) {
            c.expect("IS");
            function = "HASH EXPRESSION";
            // The expression itself is not kept, only the fact that there is one. In HASH IS
            // MOD(ID, 100) SIZE 512 the loop steps over MOD, jumps from the opening to the closing
            // parenthesis and stops at SIZE, which the outer loop then reads. Jumping over the
            // group keeps a word inside it from ending the expression.
            while (c.i < c.end && !c.is("SIZE") && !c.is("HASHKEYS") && !c.is("TABLESPACE") &&
                   !c.is("PCTFREE")) {
                if (c.is("(")) c.i = c.tr.matching(c.i);
                ++c.i;
            }
        } else if (c.accept("SINGLE")) {
            c.expect("TABLE");
            single = "Y";
        } else if (c.accept("INDEX")) {
        } else if (!readSegmentAttr(c, attrs)) {
            // A word no branch knows is passed over, a parenthesised group as one piece. The step
            // after it is what guarantees that the loop moves on.
            if (c.is("(")) c.i = c.tr.matching(c.i);
            ++c.i;
        }
    }
    addObject(c.s, owner, name, "CLUSTER");
    for (size_t k = 0; k < keys.size(); ++k)
        insertColumn(c.s, owner, name, int(k + 1), keys[k]);
    // The values go in by position, so their order must stay that of the columns in clusterTable.
    execArgs(c.s, "INSERT INTO \"SYS.CLU$\" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {Value::text(owner), Value::text(name), Value::text(type), keySize, hashKeys,
              function.empty() ? Value() : Value::text(function), Value::text(single)});
    storeSegmentAttrs(c, owner, name, "CLUSTER", attrs);
}

// The owner and name given are the index's; the cursor stands on the cluster's name. The index
// exists in the catalog alone, with the cluster standing where other indexes have their table, and
// no SQLite index is created.
void createClusterIndex(Cmd& c, const std::string& owner, const std::string& name)
{
    const size_t at = c.i;
    auto [cowner, cluster] = c.qualified();
    if (!clusterExists(c.s, cowner, cluster)) c.error(943, "ORA-00943: cluster does not exist", at);
    if (!queryRows(c.s, "SELECT 1 FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                   {Value::text(cowner), Value::text(cluster)})
             .empty())
        c.error(2033, "ORA-02033: a cluster index for this cluster already exists", at);
    SegmentAttrs attrs;
    while (c.i < c.end)
        if (!readSegmentAttr(c, attrs)) ++c.i;
    execArgs(c.s,
             "INSERT INTO \"SYS.IND$\"(OWNER, INDEX_NAME, INDEX_TYPE, TABLE_OWNER, TABLE_NAME, UNIQUENESS, "
             "TABLESPACE_NAME) VALUES(?1,?2,'CLUSTER',?3,?4,'NONUNIQUE','USERS')",
             {Value::text(owner), Value::text(name), Value::text(cowner), Value::text(cluster)});
    // The index takes over the cluster's key columns, each COLUMN_ID becoming the COLUMN_POSITION,
    // so a cluster keyed on (A, B) gives A at 1 and B at 2.
    for (const Row& k : queryRows(c.s,
                                  "SELECT COLUMN_NAME, COLUMN_ID FROM \"SYS.COL$\" WHERE OWNER=?1 AND "
                                  "TABLE_NAME=?2 ORDER BY COLUMN_ID",
                                  {Value::text(cowner), Value::text(cluster)}))
        execArgs(c.s,
                 "INSERT INTO \"SYS.ICOL$\"(INDEX_OWNER, INDEX_NAME, TABLE_OWNER, TABLE_NAME, COLUMN_NAME, "
                 "COLUMN_POSITION) VALUES(?1,?2,?3,?4,?5,?6)",
                 {Value::text(owner), Value::text(name), Value::text(cowner), Value::text(cluster),
                  Value::text(k.str(0)), Value::integer(k.num(1))});
    addObject(c.s, owner, name, "INDEX");
    storeSegmentAttrs(c, owner, name, "INDEX", attrs);
}

// Returns false with the cursor unmoved when the next word is not CLUSTER, so the caller can try
// other clauses. Nothing is written here; the placement is handed to storeClusterTable.
bool readClusterClause(Cmd& c, ClusterPlacement& p)
{
    if (!c.is("CLUSTER")) return false;
    ++c.i;
    p.at = c.i;
    std::tie(p.owner, p.name) = c.qualified();
    if (!clusterExists(c.s, p.owner, p.name)) c.error(943, "ORA-00943: cluster does not exist", p.at);
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    p.columns = nameList(c);
    return true;
}

void storeClusterTable(Cmd& c, const std::string& owner, const std::string& table, const ClusterPlacement& p)
{
    auto keys = queryRows(c.s,
                          "SELECT COLUMN_NAME FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2 ORDER BY "
                          "COLUMN_ID",
                          {Value::text(p.owner), Value::text(p.name)});
    // Columns pair up by position, not by name: a cluster keyed on DEPT_ID and a table placed with
    // CLUSTER C(DEPTNO) give one row at position 1 holding both names. The row's OWNER is the
    // cluster's owner, which clusterTables and dropClusterCatalog search by.
    for (size_t k = 0; k < keys.size() && k < p.columns.size(); ++k)
        execArgs(c.s, "INSERT INTO \"SYS.CLUCOL$\" VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
                 {Value::text(p.owner), Value::text(p.name), Value::text(table),
                  Value::integer(int64_t(k + 1)), Value::text(keys[k].str(0)), Value::text(p.columns[k])});
    (void)owner;
}

// SYS.CLUCOL$ holds a row per key column, so a table in a cluster with two keys appears there
// twice; DISTINCT lists it once. The order of the names is not fixed.
std::vector<std::string> clusterTables(SessionCore& s, const std::string& owner, const std::string& cluster)
{
    std::vector<std::string> out;
    for (const Row& r : queryRows(s,
                                  "SELECT DISTINCT TABLE_NAME FROM \"SYS.CLUCOL$\" WHERE OWNER=?1 AND "
                                  "CLUSTER_NAME=?2",
                                  {Value::text(owner), Value::text(cluster)}))
        out.push_back(r.str(0));
    return out;
}

// Removes the cluster and its index from the catalog but does not touch the tables stored in it. A
// caller that needs their names must ask clusterTables first, since its rows go here too.
void dropClusterCatalog(SessionCore& s, const std::string& owner, const std::string& cluster)
{
    // The order matters: the first two statements find the cluster's indexes through SYS.IND$, so
    // they must run before its rows are deleted. Otherwise the index's object and storage rows
    // would stay behind.
    for (const char* sql :
         {"DELETE FROM \"SYS.OBJ$\" WHERE TYPE='INDEX' AND (OWNER, NAME) IN (SELECT OWNER, INDEX_NAME FROM "
          "\"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2)",
          "DELETE FROM \"SYS.SEGATTR$\" WHERE KIND='INDEX' AND (OWNER, NAME) IN (SELECT OWNER, INDEX_NAME "
          "FROM "
          "\"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2)",
          "DELETE FROM \"SYS.ICOL$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.COL$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
          "DELETE FROM \"SYS.CLUCOL$\" WHERE OWNER=?1 AND CLUSTER_NAME=?2",
          "DELETE FROM \"SYS.CLU$\" WHERE OWNER=?1 AND CLUSTER_NAME=?2",
          "DELETE FROM \"SYS.SEGATTR$\" WHERE OWNER=?1 AND NAME=?2 AND KIND='CLUSTER'",
          "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='CLUSTER'"})
        execArgs(s, sql, {Value::text(owner), Value::text(cluster)});
}

ViewList clusterViews()
{
    // The left join keeps clusters without stored attributes, and COALESCE gives those the default
    // values. PCT_USED is null for a hash cluster whatever is stored.
    const std::string clusters =
        "C.OWNER AS OWNER, C.CLUSTER_NAME AS CLUSTER_NAME, COALESCE(G.TABLESPACE_NAME, 'USERS') AS "
        "TABLESPACE_NAME, COALESCE(G.PCT_FREE, 10) AS PCT_FREE, CASE WHEN C.CLUSTER_TYPE = 'INDEX' THEN "
        "COALESCE(G.PCT_USED, 40) END AS PCT_USED, C.KEY_SIZE AS KEY_SIZE, COALESCE(G.INI_TRANS, 2) AS "
        "INI_TRANS, COALESCE(G.MAX_TRANS, 255) AS MAX_TRANS, COALESCE(G.INITIAL_EXTENT, 65536) AS "
        "INITIAL_EXTENT, COALESCE(G.NEXT_EXTENT, 1048576) AS NEXT_EXTENT, COALESCE(G.MIN_EXTENTS, 1) AS "
        "MIN_EXTENTS, COALESCE(G.MAX_EXTENTS, 2147483645) AS MAX_EXTENTS, G.PCT_INCREASE AS PCT_INCREASE, "
        "COALESCE(G.FREELISTS, 1) AS FREELISTS, COALESCE(G.FREELIST_GROUPS, 1) AS FREELIST_GROUPS, NULL AS "
        "AVG_BLOCKS_PER_KEY, C.CLUSTER_TYPE AS CLUSTER_TYPE, C.FUNCTION AS FUNCTION, COALESCE(C.HASHKEYS, 0) "
        "AS "
        "HASHKEYS, '         1' AS DEGREE, '         1' AS INSTANCES, '    ' || COALESCE(G.CACHE, 'N') AS "
        "CACHE, COALESCE(G.BUFFER_POOL, 'DEFAULT') AS BUFFER_POOL, C.SINGLE_TABLE AS SINGLE_TABLE, "
        "'DISABLED' AS DEPENDENCIES FROM \"SYS.CLU$\" C LEFT JOIN \"SYS.SEGATTR$\" G ON G.OWNER = C.OWNER "
        "AND "
        "G.NAME = C.CLUSTER_NAME AND G.KIND = 'CLUSTER'";
    const std::string columns = "OWNER, CLUSTER_NAME, CLU_COLUMN_NAME, TABLE_NAME, TAB_COLUMN_NAME FROM "
                                "\"SYS.CLUCOL$\"";
    // The USER view cuts the shared text after its first comma and space, which removes C.OWNER AS
    // OWNER. OWNER must therefore stay the first column of that text. The filter can still use
    // C.OWNER because the alias comes from the FROM clause.
    return {{"DBA_CLUSTERS", "SELECT " + clusters},
            {"ALL_CLUSTERS", "SELECT " + clusters},
            {"USER_CLUSTERS",
             "SELECT " + clusters.substr(clusters.find(", ") + 2) + " WHERE C.OWNER = zv_user()"},
            {"DBA_CLU_COLUMNS", "SELECT " + columns},
            {"ALL_CLU_COLUMNS", "SELECT " + columns},
            {"USER_CLU_COLUMNS", "SELECT CLUSTER_NAME, CLU_COLUMN_NAME, TABLE_NAME, TAB_COLUMN_NAME FROM "
                                 "\"SYS.CLUCOL$\" WHERE OWNER = zv_user()"}};
}

} // namespace zelvar::embedded
