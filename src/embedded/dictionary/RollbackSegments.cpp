// Rollback segments made by the DBA: definition, size, shrinking and dropping.
#include "embedded/dictionary/RollbackSegments.h"

#include "embedded/dictionary/DdlSupport.h"

#include <algorithm>

namespace zelvar::embedded {

using namespace ddl;

namespace {

// SYS.RBS$ keeps what is fixed at creation, SYS.UNDOSEG$ the state and the alterable figures, and
// SYS.RBSSIZE$ gets a row only at a first shrink; the segment name links them.
// createRollbackSegment inserts here without naming columns, so their order must match its six
// values.
const char* madeTable =
    "CREATE TABLE \"SYS.RBS$\"(SEGMENT_NAME VARCHAR2(30) PRIMARY KEY, SEGMENT_ID NUMBER, OWNER VARCHAR2(6), "
    "TABLESPACE_NAME VARCHAR2(30), INITIAL_EXTENT NUMBER, MIN_EXTENTS NUMBER)";
// the size a shrink left a segment at, and how often it shrank
const char* sizeTable =
    "CREATE TABLE \"SYS.RBSSIZE$\"(SEGMENT_NAME VARCHAR2(30) PRIMARY KEY, RSSIZE NUMBER, SHRINKS NUMBER)";

// The server's own segments: SYSTEM and ten of the undo tablespace.
const char* ownSegments = "WITH RECURSIVE N(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM N WHERE X < 10) "
                          "SELECT X, CASE WHEN X = 0 THEN 'SYSTEM' ELSE '_SYSSMU' || X || '$' END AS "
                          "SEGMENT_NAME FROM N";

// Every segment with its definition: the own ones with their fixed figures, the made
// ones as created; next extent, maximum, optimal size and state as altered.
std::string segmentRows()
{
    // Both halves must list the same columns in the same order, as the second takes its names from
    // the first. BASE_SIZE is the size before any shrink: own segment 2 has 245760 + 2 * 65536 =
    // 376832 bytes, a made one with two extents of 65536 has 131072.
    return std::string(
               "SELECT N.X AS X, N.SEGMENT_NAME AS SEGMENT_NAME, CASE WHEN N.X = 0 THEN 'SYS' ELSE "
               "'PUBLIC' END AS OWNER, CASE WHEN N.X = 0 THEN 'SYSTEM' ELSE 'UNDOTBS1' END AS "
               "TABLESPACE_NAME, CASE WHEN N.X = 0 THEN 1 ELSE 2 END AS FILE_ID, 114688 AS INITIAL_EXTENT, "
               "2 AS MIN_EXTENTS, 245760 + N.X * 65536 AS BASE_SIZE FROM (") +
           ownSegments +
           ") N UNION ALL SELECT R.SEGMENT_ID, R.SEGMENT_NAME, R.OWNER, R.TABLESPACE_NAME, (SELECT "
           "MIN(T.FILE_ID) "
           "FROM \"SYS.TS$\" T WHERE T.TABLESPACE_NAME = R.TABLESPACE_NAME), R.INITIAL_EXTENT, "
           "R.MIN_EXTENTS, "
           "R.INITIAL_EXTENT * R.MIN_EXTENTS FROM \"SYS.RBS$\" R";
}

// Anything but a number gives the fallback, which is how a segment without OPTIMAL gets its
// smallest size in a shrink. A real loses its fraction.
int64_t number(const Value& v, int64_t fallback)
{
    if (v.kind == Value::Integer) return v.i;
    if (v.kind == Value::Real) return int64_t(v.d);
    return fallback;
}

} // namespace

// Can be called again on a database that has the tables, since each is looked up first. The dot in
// 'SYS.RBS$' is part of one SQLite table name, not a schema prefix.
void createRollbackSegmentCatalog(SessionCore& s)
{
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.RBS$'").empty()) s.exec(madeTable);
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.RBSSIZE$'").empty()) s.exec(sizeTable);
}

std::string rollbackSegmentNames()
{
    return std::string(ownSegments) + " UNION ALL SELECT SEGMENT_ID, SEGMENT_NAME FROM \"SYS.RBS$\"";
}

// MAX with two arguments is SQLite's greater-of-two, and the division drops the remainder: own
// segment 10 has 901120 / 114688 = 7 extents. The inner MAX keeps the divisor from being zero.
std::string rollbackSegmentSizes()
{
    return "SELECT N.SEGMENT_NAME AS SEGMENT_NAME, COALESCE(Z.RSSIZE, N.BASE_SIZE) AS BYTES, MAX(N.MIN_EXTENTS, "
           "COALESCE(Z.RSSIZE, N.BASE_SIZE) / MAX(N.INITIAL_EXTENT, 1)) AS EXTENTS FROM (" +
           segmentRows() + ") N LEFT JOIN \"SYS.RBSSIZE$\" Z ON Z.SEGMENT_NAME = N.SEGMENT_NAME";
}

ViewList rollbackSegmentViews()
{
    // The left joins keep segments that were never altered or shrunk; their missing values get
    // defaults through COALESCE. Both views below rely on the aliases N, U and Z.
    const std::string rows = "(" + segmentRows() +
                             ") N LEFT JOIN \"SYS.UNDOSEG$\" U ON U.SEGMENT_NAME = "
                             "N.SEGMENT_NAME LEFT JOIN \"SYS.RBSSIZE$\" Z ON Z.SEGMENT_NAME = "
                             "N.SEGMENT_NAME";
    // a made segment is offline until brought online
    const std::string status = "COALESCE(U.STATUS, 'ONLINE')";
    // V_$ROLLSTAT leaves out segments that are not online, and shrinkRollbackSegment relies on
    // that to refuse them.
    return {
        {"DBA_ROLLBACK_SEGS",
         "SELECT N.SEGMENT_NAME AS SEGMENT_NAME, N.OWNER AS OWNER, N.TABLESPACE_NAME AS TABLESPACE_NAME, N.X "
         "AS "
         "SEGMENT_ID, N.FILE_ID AS FILE_ID, 9 + N.X * 16 AS BLOCK_ID, N.INITIAL_EXTENT AS INITIAL_EXTENT, "
         "COALESCE(U.NEXT_EXTENT, 65536) AS NEXT_EXTENT, N.MIN_EXTENTS AS MIN_EXTENTS, "
         "COALESCE(U.MAX_EXTENTS, "
         "32765) AS MAX_EXTENTS, 0 AS PCT_INCREASE, " +
             status + " AS STATUS, NULL AS INSTANCE_NUM, N.FILE_ID AS RELATIVE_FNO FROM " + rows},
        {"V_$ROLLSTAT",
         "SELECT N.X AS USN, N.X % 4 AS LATCH, MAX(N.MIN_EXTENTS, COALESCE(Z.RSSIZE, N.BASE_SIZE) / "
         "MAX(N.INITIAL_EXTENT, 1)) AS EXTENTS, COALESCE(Z.RSSIZE, N.BASE_SIZE) AS RSSIZE, 10000 * N.X AS "
         "WRITES, 0 AS XACTS, 500 + N.X AS GETS, 0 AS WAITS, U.OPTSIZE AS OPTSIZE, MAX(N.BASE_SIZE, "
         "COALESCE(Z.RSSIZE, N.BASE_SIZE)) AS HWMSIZE, COALESCE(Z.SHRINKS, 0) AS SHRINKS, 1 AS WRAPS, 0 AS "
         "EXTENDS, 0 AS AVESHRINK, 0 AS "
         "AVEACTIVE, " +
             status + " AS STATUS FROM " + rows + " WHERE " + status + " = 'ONLINE'"},
    };
}

namespace ddl {

// Every check comes before the first insert, so a refused statement leaves no half-made segment in
// the catalog tables.
void createRollbackSegment(Cmd& c, bool isPublic)
{
    const size_t at = c.i - 1;
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    c.expect("SEGMENT");
    const size_t nameAt = c.i;
    const std::string name = c.name("ORA-02245: invalid ROLLBACK SEGMENT name", 2245);
    SegmentAttrs a;
    while (c.i < c.end) {
        const size_t attrAt = c.i;
        // readSegmentAttr also takes attributes that have no place here, such as PCTFREE; they are
        // refused rather than silently dropped.
        if (!readSegmentAttr(c, a) || a.pctFree || a.pctUsed || a.iniTrans || a.maxTrans ||
            !a.logging.empty() || !a.cache.empty() || !a.duration.empty())
            c.error(922, "ORA-00922: missing or invalid option", attrAt);
    }
    // The names searched include the server's own, so SYSTEM or _SYSSMU1$ cannot be taken either.
    if (!queryRows(c.s, "SELECT 1 FROM (" + rollbackSegmentNames() + ") WHERE SEGMENT_NAME=?1",
                   {Value::text(name)})
             .empty())
        c.error(1535, "ORA-01535: rollback segment '" + name + "' already exists", nameAt);
    std::string tablespace = a.tablespace.empty() ? "SYSTEM" : a.tablespace;
    auto ts = queryRows(c.s, "SELECT CONTENTS, STATUS FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1",
                        {Value::text(tablespace)});
    // Without a TABLESPACE clause there is no such word to point at, so the error is placed at the
    // segment's name.
    const size_t tsAt = a.tablespace.empty() ? nameAt : a.tablespaceAt;
    if (ts.empty()) c.error(959, "ORA-00959: tablespace '" + tablespace + "' does not exist", tsAt);
    if (ts[0].str(0) == "UNDO") c.error(30022, "ORA-30022: Cannot create segments in undo tablespace", tsAt);
    if (ts[0].str(0) == "TEMPORARY")
        c.error(2195, "ORA-02195: Attempt to create PERMANENT object in a TEMPORARY tablespace", tsAt);
    if (ts[0].str(1) == "READ ONLY")
        c.error(1647, "ORA-01647: tablespace '" + tablespace + "' is read-only, cannot allocate space in it",
                tsAt);
    if (ts[0].str(1) == "OFFLINE")
        c.error(1542, "ORA-01542: tablespace '" + tablespace + "' is offline, cannot allocate space in it",
                tsAt);
    // Two blocks of 8192 bytes are the least: INITIAL 8192 becomes 16384, and leaving it out gives
    // 65536.
    const int64_t initial = std::max<int64_t>(a.initial.value_or(65536), 8192 * 2);
    const int64_t minExtents = a.minExtents.value_or(2);
    if (minExtents < 2) c.error(2229, "ORA-02229: invalid SIZE option value", at);
    const int64_t maxExtents = a.maxExtents.value_or(32765);
    if (maxExtents < minExtents)
        c.error(2226, "ORA-02226: invalid MAXEXTENTS value (max allowed: 32765)", at);
    // The same product is the floor of a later shrink. With the defaults it is 65536 * 2 = 131072,
    // so an OPTIMAL of 131071 is refused.
    if (a.optimal && *a.optimal < initial * minExtents)
        c.error(1603, "ORA-01603: OPTIMAL size in storage clause is too small", at);
    // The server's own segments use 0 to 10, so the first made one gets 11. Dropping the segment
    // with the highest number frees that number for the next.
    auto id = queryRows(c.s, "SELECT COALESCE(MAX(SEGMENT_ID), 10) + 1 FROM \"SYS.RBS$\"");
    execArgs(c.s, "INSERT INTO \"SYS.RBS$\" VALUES(?1, ?2, ?3, ?4, ?5, ?6)",
             {Value::text(name), Value::integer(id[0].num(0)), Value::text(isPublic ? "PUBLIC" : "SYS"),
              Value::text(tablespace), Value::integer(initial), Value::integer(minExtents)});
    // OFFLINE has to be written out, because the views take a segment without a row here as
    // online. NEXT falls back to the initial extent's size.
    execArgs(
        c.s,
        "INSERT OR REPLACE INTO \"SYS.UNDOSEG$\"(SEGMENT_NAME, STATUS, NEXT_EXTENT, MAX_EXTENTS, OPTSIZE) "
        "VALUES(?1, 'OFFLINE', ?2, ?3, ?4)",
        {Value::text(name), Value::integer(a.next.value_or(initial)), Value::integer(maxExtents),
         a.optimal ? Value::integer(*a.optimal) : Value()});
}

// False means the name is not a made segment, and nothing has been changed; the caller decides
// what follows.
bool dropMadeRollbackSegment(Cmd& c, const std::string& name, size_t at)
{
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.RBS$\" WHERE SEGMENT_NAME=?1", {Value::text(name)}).empty())
        return false;
    auto state =
        queryRows(c.s, "SELECT STATUS FROM \"SYS.UNDOSEG$\" WHERE SEGMENT_NAME=?1", {Value::text(name)});
    if (!state.empty() && state[0].str(0) == "ONLINE")
        c.error(1545, "ORA-01545: rollback segment '" + name + "' specified not available", at);
    // A row left in SYS.RBSSIZE$ would give a later segment of the same name the old size and
    // shrink count.
    for (const char* table : {"SYS.RBS$", "SYS.UNDOSEG$", "SYS.RBSSIZE$"})
        execArgs(c.s, std::string("DELETE FROM \"") + table + "\" WHERE SEGMENT_NAME=?1",
                 {Value::text(name)});
    return true;
}

void shrinkRollbackSegment(Cmd& c, const std::string& name, size_t at)
{
    std::optional<int64_t> target;
    if (c.accept("TO")) target = sizeWithUnit(c, 2229, "ORA-02229: invalid SIZE option value");
    if (c.i < c.end) c.error(922, "ORA-00922: missing or invalid option", c.i);
    // The online-only view in the join means that an offline segment and an unknown name both find
    // no row and end in the same error.
    auto row = queryRows(
        c.s,
        "SELECT R.RSSIZE, R.OPTSIZE, D.INITIAL_EXTENT, D.MIN_EXTENTS FROM \"SYS.V_$ROLLSTAT\" R JOIN "
        "\"SYS.DBA_ROLLBACK_SEGS\" D ON D.SEGMENT_ID = R.USN WHERE D.SEGMENT_NAME=?1",
        {Value::text(name)});
    if (row.empty()) c.error(1598, "ORA-01598: rollback segment '" + name + "' is not online", at);
    const int64_t current = row[0].num(0);
    // without TO the segment goes to its optimal size, without one to its smallest
    const int64_t floor = row[0].num(2) * row[0].num(3);
    const int64_t wanted = target ? *target : number(row[0].v[1], floor);
    // The result is held between the floor and the current size. Own segment 2, at 376832 with a
    // floor of 2 * 114688 = 229376, goes to 300000 for TO 300000, but only to 229376 for TO
    // 100000.
    const int64_t size = std::max(floor, std::min(current, wanted));
    if (size >= current) return; // already at or below the size asked for
    // The first shrink inserts a count of 1, later ones add to it. The views read RSSIZE from this
    // row, so the next shrink starts from the new size.
    execArgs(c.s,
             "INSERT INTO \"SYS.RBSSIZE$\"(SEGMENT_NAME, RSSIZE, SHRINKS) VALUES(?1, ?2, 1) ON "
             "CONFLICT(SEGMENT_NAME) "
             "DO UPDATE SET RSSIZE = ?2, SHRINKS = SHRINKS + 1",
             {Value::text(name), Value::integer(size)});
}

} // namespace ddl

} // namespace zelvar::embedded
