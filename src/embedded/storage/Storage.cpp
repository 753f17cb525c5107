// Segment attributes of tables and indexes, and the states of tablespaces, data files
// and rollback segments with their effect on writes.

#include "embedded/storage/Storage.h"

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/dictionary/IndexUsage.h"
#include "embedded/dictionary/InstanceAdmin.h"
#include "embedded/dictionary/Partitions.h"
#include "embedded/dictionary/RollbackSegments.h"
#include "embedded/dictionary/TablespaceAdmin.h"

#include <regex>

namespace zelvar::embedded {

using namespace ddl;

namespace {

// One row holds the attributes of one segment, and KIND in the key lets a table and an index of
// the same name have a row apiece. NULL in a column means the attribute was not given, which is
// different from zero. storeSegmentAttrs inserts its 19 values by position, so a change in the
// order or number of columns here must be made there too. WITHOUT ROWID keeps the row in the
// primary key's own B-tree.
const char* segmentTable =
    "CREATE TABLE \"SYS.SEGATTR$\"(OWNER VARCHAR2(30), NAME VARCHAR2(128), KIND VARCHAR2(7), "
    "TABLESPACE_NAME VARCHAR2(30), PCT_FREE NUMBER, PCT_USED NUMBER, INI_TRANS NUMBER, MAX_TRANS NUMBER, "
    "INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, "
    "FREELISTS NUMBER, FREELIST_GROUPS NUMBER, BUFFER_POOL VARCHAR2(7), LOGGING VARCHAR2(3), CACHE "
    "VARCHAR2(1), DURATION VARCHAR2(15), PRIMARY KEY(OWNER, NAME, KIND)) WITHOUT ROWID";

// A segment gets its row here at its first ALTER ROLLBACK SEGMENT. The columns beside the name
// stay NULL until a clause sets them.
const char* undoTable = "CREATE TABLE \"SYS.UNDOSEG$\"(SEGMENT_NAME VARCHAR2(30) PRIMARY KEY, STATUS "
                        "VARCHAR2(16), NEXT_EXTENT NUMBER, MAX_EXTENTS NUMBER, OPTSIZE NUMBER)";

// The tablespace a table without a kept one lives in.
const char* defaultTablespace = "CASE WHEN O.OWNER IN ('SYS','SYSTEM') THEN 'SYSTEM' ELSE 'USERS' END";

// The rollback segments: SYSTEM, ten of the undo tablespace and the ones made by the DBA.
const std::string rollbackSegments = rollbackSegmentNames();

// Only the presence of a row counts, so callers select the constant 1.
bool hasRows(SessionCore& s, const std::string& sql, const std::vector<Value>& args = {})
{
    return !queryRows(s, sql, args).empty();
}

// Code after a call of c.error relies on it not returning: here the rest of the command runs for a
// DBA alone. at is the token the error points to.
void storageDenyNonDba(Cmd& c, size_t at)
{
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
}

// The STORAGE sizes, RESIZE, NEXT and MAXSIZE are all read through here, so a missing number gives
// ORA-02494 in each of these places.
int64_t storageSizeValue(Cmd& c)
{
    return sizeWithUnit(c, 2494, "ORA-02494: invalid or missing maximum file size in MAXSIZE clause");
}

// Reads one number token and steps past it. The bound is tested first because the cursor may stand
// at the end of the command, and on an error it stays on the offending token.
int64_t integerValue(Cmd& c)
{
    if (c.i >= c.end || c.t[c.i].kind != Token::Number)
        c.error(2017, "ORA-02017: integer value required", c.i);
    return std::atoll(c.t[c.i++].text.c_str());
}

// Reads a parenthesised STORAGE list into a. Options may come in any order, a repeated one
// overwrites the earlier value, and the ones left out keep what a held before, so an empty pair of
// parentheses changes nothing. MAXEXTENTS UNLIMITED is kept as the plain number 2147483645, so
// later code needs no special case for it.
void storageClause(Cmd& c, SegmentAttrs& a)
{
    if (!c.is("(")) c.error(906, "ORA-00906: missing left parenthesis", c.i);
    // The position of the closing parenthesis is taken before the loop and bounds it, so options
    // are read up to there and the clauses after the list are left to the caller.
    const size_t close = c.tr.matching(c.i);
    ++c.i;
    while (c.i < close) {
        if (c.accept("INITIAL"))
            a.initial = storageSizeValue(c);
        else if (c.accept("NEXT"))
            a.next = storageSizeValue(c);
        else if (c.accept("MINEXTENTS"))
            a.minExtents = integerValue(c);
        else if (c.accept("MAXEXTENTS"))
            a.maxExtents = c.accept("UNLIMITED") ? 2147483645 : integerValue(c);
        else if (c.accept("PCTINCREASE"))
            a.pctIncrease = integerValue(c);
        else if (c.accept("FREELISTS"))
            a.freelists = integerValue(c);
        else if (c.accept("FREELIST")) {
            // FREELISTS is one word with its own value, while FREELIST must be followed by GROUPS
            // and fills a different field.
            c.expect("GROUPS");
            a.freelistGroups = integerValue(c);
        } else if (c.accept("BUFFER_POOL")) {
            // The word is tested before the cursor moves, so the error points at it. The token's
            // own text is then stored, and the longest of the three words just fits the seven
            // characters of the BUFFER_POOL column.
            if (!c.is("DEFAULT") && !c.is("KEEP") && !c.is("RECYCLE"))
                c.error(2143, "ORA-02143: invalid STORAGE option", c.i);
            a.bufferPool = c.t[c.i++].text;
        } else if (c.accept("OPTIMAL")) {
            if (!c.accept("NULL")) a.optimal = storageSizeValue(c);
        } else
            c.error(2143, "ORA-02143: invalid STORAGE option", c.i);
    }
    // The cursor goes past the closing parenthesis, where readSegmentAttr or its caller looks for
    // the next clause.
    c.i = close + 1;
}

struct FileRow {
    int64_t id = 0;
    std::string name, tablespace;
};

// The data or temporary file named by its quoted name or its number.
FileRow fileAt(Cmd& c, bool temporary)
{
    // Kept for the errors below, which point at the file's token.
    const size_t at = c.i;
    const Token& t = c.t[c.i];
    if (t.kind != Token::String && t.kind != Token::Number) c.error(2236, "ORA-02236: invalid file name", at);
    // A quoted name is compared with FILE_NAME as written, and a number with FILE_ID: DATAFILE 4
    // looks for FILE_ID=4. The view depends on temporary, so a data file's name after TEMPFILE is
    // looked for among the temporary files and gives ORA-01516 when it is not there.
    auto rows = queryRows(
        c.s,
        std::string("SELECT FILE_ID, FILE_NAME, TABLESPACE_NAME FROM ") +
            (temporary ? "\"SYS.DBA_TEMP_FILES\"" : "\"SYS.DBA_DATA_FILES\"") +
            (t.kind == Token::String ? " WHERE FILE_NAME=?1" : " WHERE FILE_ID=?1"),
        {t.kind == Token::String ? Value::text(t.text) : Value::integer(std::atoll(t.text.c_str()))});
    if (rows.empty())
        c.error(1516, "ORA-01516: nonexistent log file, data file, or temporary file \"" + t.text + "\"", at);
    // Moves on only once the file is known, so the caller finds the cursor on the clause after the
    // name.
    ++c.i;
    return {rows[0].num(0), rows[0].str(1), rows[0].str(2)};
}

// Removes the write guards of one table and leaves its other triggers alone, going by the name
// prefix that guardTable gives. GLOB is used because the underscore is an ordinary character to
// it, while LIKE would take it as a wildcard. The names are collected before the first DROP, as
// dropping a trigger changes sqlite_master, the table being read.
void dropGuards(SessionCore& s, const std::string& phys)
{
    for (const Row& r :
         queryRows(s,
                   "SELECT name FROM sqlite_master WHERE type='trigger' AND tbl_name=?1 AND name "
                   "GLOB 'zv_guard*'",
                   {Value::text(phys)}))
        s.exec("DROP TRIGGER IF EXISTS " + quoteIdent(r.str(0)));
}

// The error a write to the tablespace gives, empty while it takes writes; exists: whether the
// tablespace has data files.
std::string writeError(SessionCore& s, const std::string& tablespace, bool* exists = nullptr)
{
    // SYS.TS$ has a row per file. STATUS is the state of the tablespace, while ONLINE_STATUS
    // belongs to the file and counts as ONLINE when NULL. The order by FILE_ID makes the reported
    // file the lowest numbered one that refuses writes.
    auto rows =
        queryRows(s,
                  "SELECT STATUS, COALESCE(ONLINE_STATUS, 'ONLINE'), FILE_ID, FILE_NAME FROM \"SYS.TS$\" "
                  "WHERE TABLESPACE_NAME=?1 ORDER BY FILE_ID",
                  {Value::text(tablespace)});
    // An unknown tablespace has no rows and so gives an empty error, the same as a writable one. A
    // caller that must tell the two apart passes exists.
    if (exists) *exists = !rows.empty();
    // One file that refuses is enough. With file 4 online and file 5 offline in an ONLINE
    // tablespace, the first pass returns nothing and the second returns ORA-00376 for file 5.
    for (const Row& r : rows) {
        const std::string file = std::to_string(r.num(2));
        const std::string detail = "\nORA-01110: data file " + file + ": '" + r.str(3) + "'";
        if (r.str(0) == "OFFLINE" || r.str(1) == "OFFLINE")
            return "ORA-00376: file " + file + " cannot be read at this time" + detail;
        // Tested after the offline states, so a file that is offline in a read-only tablespace is
        // reported as unreadable and not as unmodifiable.
        if (r.str(0) == "READ ONLY")
            return "ORA-00372: file " + file + " cannot be modified at this time" + detail;
    }
    // Reached when no file refuses writes; callers take the empty string as leave to write.
    return {};
}

// Makes SQLite itself refuse writes to a table: a BEFORE trigger for each kind of change raises
// the given error, and RAISE(ABORT) undoes what the statement had done so far. An empty error
// leaves the table without guards.
void guardTable(SessionCore& s, const std::string& phys, const std::string& error)
{
    // The old guards go first in both cases. CREATE TRIGGER would fail on a name that exists, and
    // the message may have changed, for instance from read only to offline.
    dropGuards(s, phys);
    if (error.empty()) return;
    // The table's name is part of the trigger's name because trigger names are shared by the whole
    // database. The message carries quote marks around the file name, so it must be quoted as a
    // literal.
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        s.exec("CREATE TRIGGER " + quoteIdent(std::string("zv_guard_") + op + ":" + phys) + " BEFORE " + op +
               " ON " + quoteIdent(phys) + " BEGIN SELECT RAISE(ABORT, " + quoteLiteral(error) + "); END");
}

// Sets the guards of every table kept in the tablespace after its state changed.
void guardTablespace(SessionCore& s, const std::string& tablespace)
{
    // The error is worked out once and given to each table. Tables without a stored tablespace are
    // found through the COALESCE, and when the tablespace takes writes again the empty error
    // removes their guards.
    const std::string error = writeError(s, tablespace);
    for (const Row& r :
         queryRows(s,
                   std::string("SELECT O.OWNER, O.NAME FROM \"SYS.OBJ$\" O LEFT JOIN \"SYS.SEGATTR$\" G "
                               "ON G.OWNER=O.OWNER AND G.NAME=O.NAME AND G.KIND='TABLE' WHERE "
                               "O.TYPE='TABLE' AND O.TEMPORARY='N' AND COALESCE(G.TABLESPACE_NAME, ") +
                       defaultTablespace + ")=?1",
                   {Value::text(tablespace)}))
        guardTable(s, physName(r.str(0), r.str(1)), error);
}

} // namespace

// The same rule as the SQL text in defaultTablespace. The two must change together, or
// guardTablespace and tablespaceOf would place a table without a stored row in different
// tablespaces.
std::string fallbackTablespace(const std::string& owner)
{
    return owner == "SYS" || owner == "SYSTEM" ? "SYSTEM" : "USERS";
}

// A missing row is an ordinary case and not an error: storeSegmentAttrs writes none for a plain
// new table in USERS, and the fallback then gives the answer.
std::string tablespaceOf(SessionCore& s, const std::string& owner, const std::string& table)
{
    auto rows = queryRows(s,
                          "SELECT TABLESPACE_NAME FROM \"SYS.SEGATTR$\" WHERE OWNER=?1 AND NAME=?2 AND "
                          "KIND='TABLE'",
                          {Value::text(owner), Value::text(table)});
    if (!rows.empty()) return rows[0].str(0);
    return fallbackTablespace(owner);
}

// Reads one attribute at the cursor and returns true, or returns false with the cursor unmoved
// when none starts there, so callers can loop over it and then look at what is left. For pairs
// such as LOGGING and NOLOGGING, the token just passed tells which word was met.
bool readSegmentAttr(Cmd& c, SegmentAttrs& a)
{
    if (c.i >= c.end) return false;
    if (c.accept("PCTFREE"))
        a.pctFree = integerValue(c);
    else if (c.accept("PCTUSED"))
        a.pctUsed = integerValue(c);
    else if (c.accept("INITRANS"))
        a.iniTrans = integerValue(c);
    else if (c.accept("MAXTRANS"))
        a.maxTrans = integerValue(c);
    else if (c.accept("TABLESPACE")) {
        // Noted before the name is read, so that checks made later, after the whole clause is
        // parsed, can still point at it.
        a.tablespaceAt = c.i;
        a.tablespace = c.name("ORA-02216: tablespace name expected", 2216);
    } else if (c.accept("STORAGE"))
        storageClause(c, a);
    else if (c.accept("LOGGING") || c.accept("NOLOGGING"))
        a.logging = c.t[c.i - 1].is("LOGGING") ? "YES" : "NO";
    else if (c.accept("CACHE") || c.accept("NOCACHE"))
        a.cache = c.t[c.i - 1].is("CACHE") ? "Y" : "N";
    else if (c.is("ON") && c.t[c.i + 1].is("COMMIT")) {
        // Both words were tested before the cursor moved, so an ON that begins some other clause
        // is left for the caller.
        c.i += 2;
        // PRESERVE ROWS keeps rows to the end of the session and DELETE ROWS to the end of the
        // transaction. A duration that is set also marks the segment as temporary for
        // segmentTablespace.
        if (c.accept("PRESERVE"))
            a.duration = "SYS$SESSION";
        else {
            c.expect("DELETE");
            a.duration = "SYS$TRANSACTION";
        }
        c.expect("ROWS");
    } else
        return false;
    return true;
}

// Decides where a new segment goes and whether it may go there. A tablespace named in the
// statement must exist and take writes; without one, a permanent segment goes to its owner's
// default. A temporary segment without a named tablespace gets the empty string, and the quota
// check is left out for temporary segments.
std::string segmentTablespace(Cmd& c, const std::string& owner, const SegmentAttrs& a)
{
    std::string tablespace = a.tablespace;
    if (!tablespace.empty()) {
        // The first row is enough for STATUS, since alterTablespace writes that column to the rows
        // of all files of the tablespace at once.
        auto ts = queryRows(c.s, "SELECT STATUS, CONTENTS FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1",
                            {Value::text(tablespace)});
        if (ts.empty())
            c.error(959, "ORA-00959: tablespace '" + tablespace + "' does not exist", a.tablespaceAt);
        if (ts[0].str(0) == "READ ONLY")
            c.error(1647,
                    "ORA-01647: tablespace '" + tablespace + "' is read-only, cannot allocate space in it",
                    a.tablespaceAt);
        if (ts[0].str(0) == "OFFLINE")
            c.error(1542,
                    "ORA-01542: tablespace '" + tablespace + "' is offline, cannot allocate space in it",
                    a.tablespaceAt);
    } else if (a.duration.empty()) {
        // the owner's default tablespace
        if (auto known = c.defaultTablespaces.find(owner); known != c.defaultTablespaces.end())
            return known->second;
        // Asked when the owner is not yet in c.defaultTablespaces; a script that makes many
        // objects for one owner is spared the repeated queries.
        auto rows = queryRows(c.s, "SELECT DEFAULT_TABLESPACE FROM \"SYS.USER$\" WHERE USERNAME=?1",
                              {Value::text(owner)});
        // SYS and SYSTEM go to SYSTEM whatever their user row says, and an owner without a user
        // row goes to USERS.
        tablespace = owner == "SYS" || owner == "SYSTEM" ? "SYSTEM" : rows.empty() ? "USERS" : rows[0].str(0);
        // a default tablespace that is gone gives way to USERS (its data files tell both)
        bool exists = false;
        // exists is needed beside the error because a tablespace that is gone gives no error text.
        std::string error = writeError(c.s, tablespace, &exists);
        if (!exists) {
            tablespace = "USERS";
            // Asked again, because the first answer was about the missing tablespace and says
            // nothing of the state of USERS.
            error = writeError(c.s, tablespace);
        }
        if (!error.empty())
            c.error(1647,
                    "ORA-01647: tablespace '" + tablespace + "' is read-only, cannot allocate space in it",
                    0);
        // Kept only after the state check has passed, so a tablespace that refuses writes does not
        // enter the map. The lookup above then returns it without asking again.
        c.defaultTablespaces[owner] = tablespace;
    }
    // a permanent segment takes space the owner must be allowed
    if (a.duration.empty() && !tablespace.empty()) {
        // Errors point at the tablespace's name when the statement gave one, and at the start of
        // the statement when the default was used.
        const size_t at = a.tablespace.empty() ? 0 : a.tablespaceAt;
        // The result is an error number, and 1950 and 1536 are turned into errors here. This comes
        // last so that a missing or closed tablespace is reported before a question of quota.
        const int refused = tablespaceQuotaError(c.s, owner, tablespace);
        if (refused == 1950) c.error(1950, "ORA-01950: no privileges on tablespace '" + tablespace + "'", at);
        if (refused == 1536)
            c.error(1536, "ORA-01536: space quota exceeded for tablespace '" + tablespace + "'", at);
    }
    return tablespace;
}

// Records a new segment's attributes after settling its tablespace. The checks in
// segmentTablespace come before the first write, so a refused tablespace leaves no row behind.
void storeSegmentAttrs(Cmd& c, const std::string& owner, const std::string& name, const std::string& kind,
                       const SegmentAttrs& a, const std::string* indexTablespace)
{
    // A tablespace given through indexTablespace is taken as it stands: the state and quota checks
    // do not run for it, and SYS.IND$ is not updated below.
    const std::string tablespace = indexTablespace ? *indexTablespace : segmentTablespace(c, owner, a);
    // SYS.IND$ has its own copy of an index's tablespace, which changeSegmentAttrs reads later, so
    // it must agree with the row stored here.
    if (kind == "INDEX" && !indexTablespace)
        execArgs(
            c.s, "UPDATE \"SYS.IND$\" SET TABLESPACE_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
            {Value::text(owner), Value::text(name), tablespace.empty() ? Value() : Value::text(tablespace)});
    // A new table or key index in its owner's fallback tablespace without attributes of its own
    // needs no row: every reader takes a missing row for exactly that (and each row more is a
    // B-tree page more for the commit of a CREATE TABLE to write).
    if (c.freshSegments && (kind == "TABLE" || kind == "INDEX") && tablespace == "USERS" &&
        fallbackTablespace(owner) == "USERS" && !a.pctFree && !a.pctUsed && !a.iniTrans && !a.maxTrans &&
        !a.initial && !a.next && !a.minExtents && !a.maxExtents && !a.pctIncrease && !a.freelists &&
        !a.freelistGroups && a.bufferPool.empty() && a.logging.empty() && a.cache.empty() &&
        a.duration.empty())
        return;
    // A value that was not given becomes NULL, while a given zero stays zero: PCTFREE 0 is stored
    // as 0.
    auto opt = [](const std::optional<int64_t>& v) { return v ? Value::integer(*v) : Value(); };
    auto text = [](const std::string& v) { return v.empty() ? Value() : Value::text(v); };
    // OR REPLACE swaps the whole row, so attributes left over from an earlier segment with the
    // same key do not survive. That suits a new segment; changeSegmentAttrs instead merges into
    // the row that is there.
    execArgs(
        c.s,
        "INSERT OR REPLACE INTO \"SYS.SEGATTR$\" VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "?13, ?14, ?15, ?16, ?17, ?18, ?19)",
        {Value::text(owner), Value::text(name), Value::text(kind), text(tablespace), opt(a.pctFree),
         opt(a.pctUsed), opt(a.iniTrans), opt(a.maxTrans), opt(a.initial), opt(a.next), opt(a.minExtents),
         opt(a.maxExtents), opt(a.pctIncrease), opt(a.freelists), opt(a.freelistGroups), text(a.bufferPool),
         text(a.logging), text(a.cache), text(a.duration)});
}

// Handles an ALTER that consists of nothing but physical attributes. The command is read to its
// end before anything is stored, so one unsupported word refuses it as a whole.
void alterPhysicalAttrs(Cmd& c, const std::string& owner, const std::string& name, const std::string& kind)
{
    SegmentAttrs attrs;
    bool any = false;
    while (c.i < c.end && readSegmentAttr(c, attrs))
        any = true;
    // Refused when no attribute was found, when something is left after the last one, or when
    // TABLESPACE or ON COMMIT was among them. The message names the word where reading stopped, if
    // there is one.
    if (!any || c.i < c.end || !attrs.tablespace.empty() || !attrs.duration.empty())
        c.unimplemented("ALTER " + kind + " " + (c.i < c.end ? c.t[c.i].text : std::string()), c.i);
    changeSegmentAttrs(c, owner, name, kind, attrs);
}

// Changes the given attributes of an existing segment and keeps the others. It makes sure that a
// row exists, merges the new values into it, and then brings the index catalog or the table's
// write guards into line.
void changeSegmentAttrs(Cmd& c, const std::string& owner, const std::string& name, const std::string& kind,
                        const SegmentAttrs& a)
{
    if (!a.tablespace.empty()) {
        // the same checks as when the segment is made
        auto ts = queryRows(c.s, "SELECT STATUS FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1",
                            {Value::text(a.tablespace)});
        if (ts.empty())
            c.error(959, "ORA-00959: tablespace '" + a.tablespace + "' does not exist", a.tablespaceAt);
        // writeError also looks at the state of each file, so a single offline file is enough to
        // refuse the tablespace.
        if (!writeError(c.s, a.tablespace).empty())
            c.error(1647,
                    "ORA-01647: tablespace '" + a.tablespace + "' is read-only, cannot allocate space in it",
                    a.tablespaceAt);
    }
    // The tablespace the segment is in now, needed in case its row must be made below. The index
    // lookup is a lambda called on the spot, so only the query for the given kind runs; an index
    // with no tablespace recorded counts as being in USERS.
    const std::string current = kind == "TABLE" ? tablespaceOf(c.s, owner, name) : [&] {
        auto rows = queryRows(c.s,
                              "SELECT TABLESPACE_NAME FROM \"SYS.IND$\" WHERE OWNER=?1 "
                              "AND INDEX_NAME=?2",
                              {Value::text(owner), Value::text(name)});
        return rows.empty() || rows[0].str(0).empty() ? std::string("USERS") : rows[0].str(0);
    }();
    // A segment may have no row, and the UPDATE below would then match nothing and lose the new
    // values. OR IGNORE leaves an existing row as it is.
    execArgs(
        c.s,
        "INSERT OR IGNORE INTO \"SYS.SEGATTR$\"(OWNER, NAME, KIND, TABLESPACE_NAME) VALUES(?1, ?2, ?3, ?4)",
        {Value::text(owner), Value::text(name), Value::text(kind), Value::text(current)});
    // NULL stands for not given here too, which the COALESCE calls below depend on.
    auto opt = [](const std::optional<int64_t>& v) { return v ? Value::integer(*v) : Value(); };
    auto text = [](const std::string& v) { return v.empty() ? Value() : Value::text(v); };
    // COALESCE takes the new value when there is one and the stored value otherwise. With PCT_FREE
    // 10 and INI_TRANS 2 stored, a change that gives only PCTFREE 20 leaves 20 and 2. As a
    // consequence no attribute can be set back to NULL through this statement. DURATION is not
    // changed here.
    execArgs(c.s,
             "UPDATE \"SYS.SEGATTR$\" SET TABLESPACE_NAME=COALESCE(?4, TABLESPACE_NAME), "
             "PCT_FREE=COALESCE(?5, PCT_FREE), PCT_USED=COALESCE(?6, PCT_USED), INI_TRANS=COALESCE(?7, "
             "INI_TRANS), MAX_TRANS=COALESCE(?8, MAX_TRANS), INITIAL_EXTENT=COALESCE(?9, INITIAL_EXTENT), "
             "NEXT_EXTENT=COALESCE(?10, NEXT_EXTENT), MIN_EXTENTS=COALESCE(?11, MIN_EXTENTS), "
             "MAX_EXTENTS=COALESCE(?12, MAX_EXTENTS), PCT_INCREASE=COALESCE(?13, PCT_INCREASE), "
             "FREELISTS=COALESCE(?14, FREELISTS), FREELIST_GROUPS=COALESCE(?15, FREELIST_GROUPS), "
             "BUFFER_POOL=COALESCE(?16, BUFFER_POOL), LOGGING=COALESCE(?17, LOGGING), CACHE=COALESCE(?18, "
             "CACHE) WHERE OWNER=?1 AND NAME=?2 AND KIND=?3",
             {Value::text(owner), Value::text(name), Value::text(kind), text(a.tablespace), opt(a.pctFree),
              opt(a.pctUsed), opt(a.iniTrans), opt(a.maxTrans), opt(a.initial), opt(a.next),
              opt(a.minExtents), opt(a.maxExtents), opt(a.pctIncrease), opt(a.freelists),
              opt(a.freelistGroups), text(a.bufferPool), text(a.logging), text(a.cache)});
    // Keeps the copy in SYS.IND$ equal to the row just written.
    if (kind == "INDEX" && !a.tablespace.empty())
        execArgs(c.s, "UPDATE \"SYS.IND$\" SET TABLESPACE_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
                 {Value::text(owner), Value::text(name), Value::text(a.tablespace)});
    // Must follow the UPDATE, since the guards are derived from the stored tablespace. A table
    // that moves out of a read-only tablespace loses its guards here.
    if (kind == "TABLE") guardTableWrites(c.s, owner, name);
}

// KIND is part of the match, so dropping an index leaves the row of a table with the same name. A
// segment that was stored without a row simply matches nothing.
void dropSegmentAttrs(SessionCore& s, const std::string& owner, const std::string& name,
                      const std::string& kind)
{
    execArgs(s, "DELETE FROM \"SYS.SEGATTR$\" WHERE OWNER=?1 AND NAME=?2 AND KIND=?3",
             {Value::text(owner), Value::text(name), Value::text(kind)});
}

// The new name must not yet have a row of this owner and kind, or the primary key would refuse the
// update.
void renameSegmentAttrs(SessionCore& s, const std::string& owner, const std::string& from,
                        const std::string& to, const std::string& kind)
{
    execArgs(s, "UPDATE \"SYS.SEGATTR$\" SET NAME=?3 WHERE OWNER=?1 AND NAME=?2 AND KIND=?4",
             {Value::text(owner), Value::text(from), Value::text(to), Value::text(kind)});
}

// Sets or clears the guards of a single table from the present state of its tablespace, for a
// table that is new or has moved. A change of the tablespace itself goes through guardTablespace.
void guardTableWrites(SessionCore& s, const std::string& owner, const std::string& table)
{
    guardTable(s, physName(owner, table), writeError(s, tablespaceOf(s, owner, table)));
}

// Works out the state that follows from the clause, then writes it and resets the guards in one
// place at the end. The branches that do not change the state return before that, and a refused
// change leaves through c.error with nothing written.
void alterTablespace(Cmd& c)
{
    const size_t at = c.i;
    storageDenyNonDba(c, at - 1);
    const std::string name = c.name("ORA-02216: tablespace name expected", 2216);
    auto rows = queryRows(c.s, "SELECT STATUS, CONTENTS FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1",
                          {Value::text(name)});
    if (rows.empty()) c.error(959, "ORA-00959: tablespace '" + name + "' does not exist", at);
    const std::string status = rows[0].str(0), contents = rows[0].str(1);
    // Errors about the clause point here, while the one for an unknown tablespace points at its
    // name.
    const size_t clauseAt = c.i;
    std::string next;
    if (c.accept("READ")) {
        if (c.accept("ONLY")) {
            // What the tablespace is gets tested before its present state, so SYSTEM gives
            // ORA-01643 whatever its state.
            if (name == "SYSTEM")
                c.error(1643, "ORA-01643: system tablespace can not be made read only", clauseAt);
            if (contents == "UNDO")
                c.error(30021, "ORA-30021: Operation not allowed on undo tablespace", clauseAt);
            if (contents == "TEMPORARY")
                c.error(3217, "ORA-03217: invalid option for alter of TEMPORARY TABLESPACE", clauseAt);
            if (status == "READ ONLY")
                c.error(1644, "ORA-01644: tablespace '" + name + "' is already read only", clauseAt);
            // An offline tablespace cannot go straight to read only; it must be brought online
            // first.
            if (status == "OFFLINE")
                c.error(1539, "ORA-01539: tablespace '" + name + "' is not online", clauseAt);
            next = "READ ONLY";
        } else {
            c.expect("WRITE");
            // Leaving read only is the one change READ WRITE makes. An offline tablespace is
            // refused here too and needs ONLINE instead.
            if (status != "READ ONLY")
                c.error(1646,
                        "ORA-01646: tablespace '" + name + "' is not read only - cannot make read write",
                        clauseAt);
            next = "ONLINE";
        }
    } else if (c.accept("OFFLINE")) {
        if (name == "SYSTEM")
            c.error(1541, "ORA-01541: system tablespace cannot be brought offline; shut down if necessary",
                    clauseAt);
        if (contents == "TEMPORARY")
            c.error(3217, "ORA-03217: invalid option for alter of TEMPORARY TABLESPACE", clauseAt);
        if (status == "OFFLINE")
            c.error(1539, "ORA-01539: tablespace '" + name + "' is not online", clauseAt);
        // One of the three words may follow. It is read past and has no effect on the result.
        if (!c.accept("NORMAL") && !c.accept("TEMPORARY")) c.accept("IMMEDIATE");
        next = "OFFLINE";
    } else if (c.accept("ONLINE")) {
        // a read-only tablespace brought online stays read only
        next = status == "OFFLINE" ? "ONLINE" : status;
    } else if (c.accept("COALESCE")) {
        // merges free extents: a locally managed tablespace (all of them here) has none to merge
        return;
    } else if (alterTablespaceClause(c, name, status, contents)) {
        // The clause was dealt with by the call, so the state is left alone.
        return;
    } else {
        // DROP DATAFILE, RENAME DATAFILE, SHRINK ...: not kept
        std::string clause = c.i < c.end ? c.t[c.i].text : std::string();
        // These words say little alone, so the message adds the next one, as in ADD followed by
        // what is to be added.
        if (c.i + 1 < c.end &&
            (c.is("ADD") || c.is("DROP") || c.is("BEGIN") || c.is("END") || c.is("DEFAULT")))
            clause += " " + c.t[c.i + 1].text;
        c.unimplemented("ALTER TABLESPACE " + clause, clauseAt);
    }
    // Changes the rows of all files of the tablespace. ONLINE_STATUS is left alone, so a file
    // taken offline by itself keeps refusing writes after the tablespace is brought online.
    execArgs(c.s, "UPDATE \"SYS.TS$\" SET STATUS=?2 WHERE TABLESPACE_NAME=?1",
             {Value::text(name), Value::text(next)});
    // Comes after the UPDATE because the guards are worked out from the stored state.
    guardTablespace(c.s, name);
}

// Changes one data or temporary file: its online state, its size or its automatic growth. The log
// file clauses are offered to alterDatabaseLogfile first.
void alterDatabase(Cmd& c)
{
    const size_t at = c.i - 1;
    storageDenyNonDba(c, at);
    // Looked at before the word is consumed below, as it decides which view names the file and
    // which rows are changed.
    const bool temp = c.is("TEMPFILE");
    if (alterDatabaseLogfile(c)) return;
    if (!c.accept("DATAFILE") && !c.accept("TEMPFILE")) {
        // ADD LOGFILE, DROP LOGFILE, OPEN, BACKUP CONTROLFILE, RENAME FILE ...: the server keeps
        // no redo logs, control files or database states to change
        std::string clause = c.i < c.end ? c.t[c.i].text : std::string();
        if (c.i + 1 < c.end && (c.is("ADD") || c.is("DROP") || c.is("BACKUP") || c.is("RENAME")))
            clause += " " + c.t[c.i + 1].text;
        c.unimplemented("ALTER DATABASE " + clause, c.i);
    }
    const FileRow f = fileAt(c, temp);
    // the second USERS file is the tail of the same database file: it shares the first one's row
    const std::string where = temp ? " WHERE TABLESPACE_NAME=?1 AND CONTENTS='TEMPORARY'"
                                   : " WHERE TABLESPACE_NAME=?1 AND CONTENTS <> 'TEMPORARY' AND (FILE_ID=?2 "
                                     "OR (?2=5 AND FILE_ID=4))";
    // The tablespace and the file number are put in front as ?1 and ?2 for the WHERE text, so
    // values used in set are numbered from ?3.
    auto update = [&](const std::string& set, std::vector<Value> args) {
        args.insert(args.begin(), {Value::text(f.tablespace), Value::integer(f.id)});
        execArgs(c.s, "UPDATE \"SYS.TS$\" SET " + set + where, args);
    };
    const size_t clauseAt = c.i;
    if (c.accept("ONLINE")) {
        update("ONLINE_STATUS='ONLINE'", {});
    } else if (c.accept("OFFLINE")) {
        if (f.tablespace == "SYSTEM")
            c.error(1541, "ORA-01541: system tablespace cannot be brought offline; shut down if necessary",
                    clauseAt);
        // FOR and DROP are optional and change nothing in what is stored.
        c.accept("FOR");
        c.accept("DROP");
        update("ONLINE_STATUS='OFFLINE'", {});
    } else if (c.accept("RESIZE")) {
        update("BYTES=?3", {Value::integer(storageSizeValue(c))});
    } else if (c.accept("AUTOEXTEND")) {
        if (c.accept("OFF"))
            update("AUTOEXTENSIBLE='NO', MAXBYTES=0, INCREMENT_BY=0", {});
        else {
            c.expect("ON");
            // NEXT is looked for before MAXSIZE, so they are accepted in that order, and either
            // may be left out.
            std::optional<int64_t> next, max;
            if (c.accept("NEXT")) next = storageSizeValue(c);
            if (c.accept("MAXSIZE")) max = c.accept("UNLIMITED") ? 34359721984 : storageSizeValue(c);
            // NEXT is given in bytes but stored in blocks: 8M with a BLOCK_SIZE of 8192 gives
            // 8388608 / 8192 = 1024. Without NEXT the division yields NULL and COALESCE keeps the
            // old increment. MAXSIZE stays in bytes.
            update("AUTOEXTENSIBLE='YES', INCREMENT_BY=COALESCE(?3 / BLOCK_SIZE, INCREMENT_BY), "
                   "MAXBYTES=COALESCE(?4, MAXBYTES)",
                   {next ? Value::integer(*next) : Value(), max ? Value::integer(*max) : Value()});
        }
    } else {
        // END BACKUP, RENAME ...: not kept
        c.unimplemented("ALTER DATABASE " + std::string(temp ? "TEMPFILE " : "DATAFILE ") +
                            (c.i < c.end ? c.t[c.i].text : std::string()),
                        clauseAt);
    }
    // Guards belong to tables and not to files, so taking one file offline closes all tables kept
    // in its tablespace, and bringing it back opens them if no other file refuses.
    guardTablespace(c.s, f.tablespace);
}

void alterRollbackSegment(Cmd& c)
{
    const size_t at = c.i - 1;
    storageDenyNonDba(c, at);
    c.expect("SEGMENT");
    const size_t nameAt = c.i;
    const std::string name = c.name("ORA-02245: invalid ROLLBACK SEGMENT name", 2245);
    // The list includes the built-in segments, which may have no row in SYS.UNDOSEG$ yet, so the
    // name is checked against the list and not against that table.
    if (!hasRows(c.s, "SELECT 1 FROM (" + rollbackSegments + ") WHERE SEGMENT_NAME=?1",
                 {Value::text(name)}))
        c.error(1534, "ORA-01534: rollback segment '" + name + "' doesn't exist", nameAt);
    // Makes the row that the updates below need; one that exists keeps its values.
    execArgs(c.s, "INSERT OR IGNORE INTO \"SYS.UNDOSEG$\"(SEGMENT_NAME) VALUES(?1)", {Value::text(name)});
    const size_t clauseAt = c.i;
    if (c.accept("ONLINE") || c.accept("OFFLINE")) {
        // The cursor is already past the word, so the token before it tells which of the two was
        // given.
        const bool online = c.t[c.i - 1].is("ONLINE");
        if (!online && name == "SYSTEM")
            c.error(1541, "ORA-01541: system tablespace cannot be brought offline; shut down if necessary",
                    clauseAt);
        execArgs(c.s, "UPDATE \"SYS.UNDOSEG$\" SET STATUS=?2 WHERE SEGMENT_NAME=?1",
                 {Value::text(name), Value::text(online ? "ONLINE" : "OFFLINE")});
    } else if (c.accept("STORAGE")) {
        // Uses the same parser as tables and indexes, so the same options are accepted. NEXT,
        // MAXEXTENTS and OPTIMAL have a column here and are stored, and a missing one keeps its
        // old value.
        SegmentAttrs a;
        storageClause(c, a);
        const std::optional<int64_t> optimal = a.optimal;
        execArgs(
            c.s,
            "UPDATE \"SYS.UNDOSEG$\" SET NEXT_EXTENT=COALESCE(?2, NEXT_EXTENT), MAX_EXTENTS=COALESCE(?3, "
            "MAX_EXTENTS), OPTSIZE=COALESCE(?4, OPTSIZE) WHERE SEGMENT_NAME=?1",
            {Value::text(name), a.next ? Value::integer(*a.next) : Value(),
             a.maxExtents ? Value::integer(*a.maxExtents) : Value(),
             optimal ? Value::integer(*optimal) : Value()});
    } else if (c.accept("SHRINK")) {
        shrinkRollbackSegment(c, name, nameAt);
    } else {
        c.unimplemented("ALTER ROLLBACK SEGMENT " + (c.i < c.end ? c.t[c.i].text : std::string()), clauseAt);
    }
}

// ----------------------------------------------------------------- catalog

void createStorageCatalog(SessionCore& s)
{
    // Every step here can run again on a database that already has it: tables are made when they
    // are missing, and the column at the end is added when it is not there.
    if (!hasRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.SEGATTR$'")) {
        s.exec(segmentTable);
        // the plan table of an older file keeps its rows to the session's end, as made
        s.exec("INSERT INTO \"SYS.SEGATTR$\"(OWNER, NAME, KIND, DURATION) SELECT OWNER, NAME, 'TABLE', "
               "'SYS$SESSION' FROM \"SYS.OBJ$\" WHERE OWNER='SYS' AND NAME='PLAN_TABLE$' AND TYPE='TABLE'");
    }
    rebuildCatalogTable(s, "SYS.SEGATTR$", segmentTable); // kept beside a rowid before format 3
    if (!hasRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.UNDOSEG$'")) s.exec(undoTable);
    createRollbackSegmentCatalog(s);
    createTablespaceCatalog(s);
    createClusterCatalog(s);
    createPartitionCatalog(s);
    // SQLite has no IF NOT EXISTS for a column, so the table's columns are asked first. Rows that
    // are already there get NULL, which writeError reads as ONLINE. SYS.TS$ itself must exist by
    // now.
    if (!hasRows(s, "SELECT 1 FROM pragma_table_info('SYS.TS$') WHERE name='ONLINE_STATUS'"))
        s.exec("ALTER TABLE \"SYS.TS$\" ADD COLUMN ONLINE_STATUS VARCHAR2(7)");
}

// The catalog tables come first, since the views select from them. In the merge a later list wins:
// storage views replace those of the same name in others, and grant views replace both.
ViewList upgradeStorageCatalog(SessionCore& s, const ViewList& others)
{
    createStorageCatalog(s);
    ViewList wanted = others;
    mergeViews(wanted, storageViews());
    mergeViews(wanted, grantViews());
    return staleViews(s, wanted);
}

ViewList grantViews()
{
    // The four views share this source and differ in the side they look from: the MADE views go by
    // owner or grantor, the RECD views by grantee. The USER views leave out the column that would
    // hold the current user in each row.
    const char* privs = "FROM \"SYS.TABPRIV$\"";
    return {
        {"USER_TAB_PRIVS_MADE",
         std::string("SELECT GRANTEE, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, HIERARCHY ") + privs +
             " WHERE OWNER = zv_user()"},
        {"ALL_TAB_PRIVS_MADE",
         std::string("SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, HIERARCHY ") + privs +
             " WHERE zv_user() IN (OWNER, GRANTOR)"},
        {"USER_TAB_PRIVS_RECD",
         std::string("SELECT OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, HIERARCHY ") + privs +
             " WHERE GRANTEE = zv_user()"},
        {"ALL_TAB_PRIVS_RECD",
         std::string("SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, HIERARCHY ") + privs +
             " WHERE GRANTEE IN (zv_user(), 'PUBLIC') OR GRANTEE IN (SELECT GRANTED_ROLE FROM "
             "\"SYS.ROLEPRIV$\" WHERE GRANTEE = zv_user())"},
    };
}

// A view in extra replaces the one of the same name at its old place, and a new name goes to the
// end, so the order of views is kept. When extra has a name twice, the last one stands.
void mergeViews(ViewList& views, ViewList extra)
{
    for (auto& v : extra) {
        auto it = std::find_if(views.begin(), views.end(), [&](const auto& x) { return x.first == v.first; });
        if (it != views.end())
            it->second = std::move(v.second);
        else
            views.push_back(std::move(v));
    }
}

ViewList storageViews()
{
    ViewList views;
    for (auto& v : rollbackSegmentViews())
        views.push_back(std::move(v));
    for (auto& v : clusterViews())
        views.push_back(std::move(v));
    // the indexes of the user with their usage monitoring
    for (auto& v : indexUsageViews())
        views.push_back(std::move(v));
    // The lists above are appended without a look at names. These two are merged, so their
    // definitions replace an earlier one of the same name instead of standing beside it.
    mergeViews(views, tablespaceViews());
    mergeViews(views, partitionViews());
    return views;
}

namespace ddl {

// Reads a size such as 10M and gives it in bytes. The caller supplies the error for a missing
// number, as clauses differ in it.
int64_t sizeWithUnit(Cmd& c, int code, const char* what)
{
    if (c.i >= c.end || c.t[c.i].kind != Token::Number) c.error(code, what, c.i);
    const Token& number = c.t[c.i++];
    double v = std::atof(number.text.c_str());
    std::string unit;
    // The tokenizer may have taken the unit into the number: with raw 10M and text 10, what is
    // left over is M.
    if (number.raw.size() > number.text.size()) unit = upperAscii(number.raw.substr(number.text.size()));
    // Otherwise the unit may be a one-letter word of its own, but only directly after the number.
    // In 10 M the space leaves M to the caller and the size is 10 bytes.
    if (unit.empty() && c.i < c.end && c.t[c.i].kind == Token::Ident && !c.t[c.i].spaceBefore &&
        c.t[c.i].text.size() == 1) {
        unit = c.t[c.i].text;
        // A letter that is not a unit stays unread, so the caller meets it as the next token.
        if (unit == "K" || unit == "M" || unit == "G" || unit == "T") ++c.i;
    }
    const double scale = unit == "K"   ? 1024.0
                         : unit == "M" ? 1048576.0
                         : unit == "G" ? 1073741824.0
                         : unit == "T" ? 1099511627776.0
                                       : 1.0;
    // The fraction is cut off after scaling, not before: 1.5K gives 1536, where cutting first
    // would give 1024.
    return int64_t(v * scale);
}

} // namespace ddl

} // namespace zelvar::embedded
