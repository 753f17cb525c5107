// Tablespaces made, changed and dropped, with the files they consist of. Every data or
// temporary file is one row of SYS.TS$ (the tablespace's state repeated on each); the
// attributes of a tablespace as a whole (logging, default storage, minimum extent, hot
// backup) are kept in SYS.TSATTR$. No file is written: the sizes are kept as given.

#include "embedded/dictionary/TablespaceAdmin.h"

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/sql/SqlTokenizer.h"

#include <optional>

namespace zelvar::embedded {

using namespace ddl;

namespace {

// One row per tablespace, keyed by name. The dot belongs to the quoted table name, so SYS is no
// schema here. A column left NULL means the value was not given, and DBA_TABLESPACES then shows
// its own default where it has one.
const char* attrTable =
    "CREATE TABLE \"SYS.TSATTR$\"(TABLESPACE_NAME VARCHAR2(30) PRIMARY KEY, LOGGING VARCHAR2(9), "
    "INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, "
    "MIN_EXTLEN NUMBER, BACKUP VARCHAR2(10))";

// Every size in blocks is counted with this one block size, which is why createTablespace refuses
// a BLOCKSIZE that differs from it.
constexpr int64_t kBlock = 8192;
constexpr int64_t kUnlimited = 34359721984; // 4194302 blocks of 8 KB

// Reads the number at the cursor for file sizes, NEXT, MAXSIZE, extent lengths and BLOCKSIZE
// alike, so all of them fail with the same ORA-02017. The result is taken as bytes.
int64_t sizeAt(Cmd& c)
{
    return sizeWithUnit(c, 2017, "ORA-02017: integer value required");
}

// As with the other checks here, the code after it counts on c.error not returning.
void denyNonDba(Cmd& c, size_t at)
{
    if (!c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
}

// One parsed file clause. Sizes are in bytes, and at is the token index of the file name, kept so
// that an error found later, while the rows are inserted, can still point at the right file.
struct FileSpec {
    std::string name;
    size_t at = 0;
    std::optional<int64_t> size;
    bool reuse = false;
    bool autoextend = false;
    int64_t next = kBlock;
    int64_t max = 0;
};

// 'name' [SIZE n] [REUSE] [AUTOEXTEND OFF | ON [NEXT n] [MAXSIZE UNLIMITED | n]]
FileSpec fileSpecAt(Cmd& c)
{
    // The options are looked for once and in this order. A word out of order stays unread and is
    // left for the caller to accept or refuse.
    FileSpec f;
    f.at = c.i;
    if (c.i >= c.end || c.t[c.i].kind != Token::String) c.error(2236, "ORA-02236: invalid file name", c.i);
    f.name = c.t[c.i++].text;
    if (f.name.empty()) c.error(2236, "ORA-02236: invalid file name", f.at);
    if (c.accept("SIZE")) f.size = sizeAt(c);
    if (c.accept("REUSE")) f.reuse = true;
    if (c.accept("AUTOEXTEND")) {
        if (!c.accept("OFF")) {
            c.expect("ON");
            f.autoextend = true;
            // ON alone means growth by one block without a limit; NEXT and MAXSIZE then replace
            // these two values. With OFF, or without the clause, max stays 0.
            f.max = kUnlimited;
            if (c.accept("NEXT")) f.next = sizeAt(c);
            if (c.accept("MAXSIZE")) f.max = c.accept("UNLIMITED") ? kUnlimited : sizeAt(c);
        }
    }
    // Tested after the whole clause is read, and REUSE does not excuse a missing size. Past this
    // point size is set, which addFiles relies on when it dereferences it unchecked.
    if (!f.size)
        c.error(1119,
                "ORA-01119: error in creating database file '" + f.name + "'\nORA-17610: file '" + f.name +
                    "' does not exist and no size specified",
                f.at);
    return f;
}

// The result holds at least one file, so an empty list in createTablespace can only mean that no
// file clause was written.
std::vector<FileSpec> fileSpecs(Cmd& c)
{
    std::vector<FileSpec> files{fileSpecAt(c)};
    while (c.accept(","))
        files.push_back(fileSpecAt(c));
    return files;
}

// The next free file number among the data files (5 is the second USERS file, the tail
// of the database file) or among the temporary files.
int64_t nextFileId(SessionCore& s, bool temporary)
{
    // Data files and temporary files are numbered apart, so the same number can occur once in each
    // group. The group follows from CONTENTS, which is repeated on the file's row.
    auto rows = queryRows(s, std::string("SELECT MAX(FILE_ID) FROM \"SYS.TS$\" WHERE CONTENTS ") +
                                 (temporary ? "= 'TEMPORARY'" : "<> 'TEMPORARY'"));
    int64_t id = rows.empty() ? 0 : rows[0].num(0);
    // Data files start at 6 at the lowest: a highest number of 4 gives 5, raised to 6, while 7
    // gives 8. Temporary files simply take the next number.
    return temporary ? id + 1 : std::max<int64_t>(id + 1, 6);
}

// Looks in the file rows and in the data file view, since a name may be listed in just one of
// them. The single bound value serves both halves of the UNION.
bool fileKnown(SessionCore& s, const std::string& name)
{
    return !queryRows(s,
                      "SELECT 1 FROM \"SYS.TS$\" WHERE FILE_NAME=?1 UNION ALL SELECT 1 FROM "
                      "\"SYS.DBA_DATA_FILES\" WHERE FILE_NAME=?1",
                      {Value::text(name)})
                .empty();
}

// The part of a tablespace's state that addFiles copies onto the row of each file. The copies must
// stay equal, because readers take a single row, or the MIN over the rows, as the state of the
// whole.
struct TablespaceRow {
    int64_t number = 0;
    std::string contents, management, status;
};

void addFiles(Cmd& c, const std::string& tablespace, const TablespaceRow& ts,
              const std::vector<FileSpec>& files)
{
    const bool temporary = ts.contents == "TEMPORARY";
    // Each row is inserted before the next file is looked at. So a name given twice in one
    // statement is caught by fileKnown the second time, and nextFileId, asked again for each file,
    // hands out consecutive numbers.
    for (const FileSpec& f : files) {
        if (fileKnown(c.s, f.name))
            c.error(1537, "ORA-01537: cannot add file '" + f.name + "' - file already part of database",
                    f.at);
        // Rounds up to whole blocks: 10000 bytes become (10000 + 8191) / 8192 = 2 blocks, stored
        // as 16384. The maximum size is stored as given, and INCREMENT_BY is kept in blocks,
        // rounded down but at least 1: NEXT of 1048576 bytes is stored as 128, and 10000 as 1.
        const int64_t bytes = (*f.size + kBlock - 1) / kBlock * kBlock;
        execArgs(c.s,
                 "INSERT INTO \"SYS.TS$\"(\"TS#\", TABLESPACE_NAME, BLOCK_SIZE, CONTENTS, EXTENT_MANAGEMENT, "
                 "STATUS, FILE_NAME, FILE_ID, BYTES, MAXBYTES, AUTOEXTENSIBLE, INCREMENT_BY, USED_BYTES, "
                 "ONLINE_STATUS) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, 'ONLINE')",
                 {Value::integer(ts.number), Value::text(tablespace), Value::integer(kBlock),
                  Value::text(ts.contents), Value::text(ts.management), Value::text(ts.status),
                  Value::text(f.name), Value::integer(nextFileId(c.s, temporary)), Value::integer(bytes),
                  Value::integer(f.autoextend ? f.max : 0), Value::text(f.autoextend ? "YES" : "NO"),
                  Value::integer(f.autoextend ? std::max<int64_t>(1, f.next / kBlock) : 0)});
    }
}

// Makes sure there is a row to update, since a tablespace may be in SYS.TS$ without one and an
// UPDATE would then change nothing. The primary key makes the insert a no-op when the row exists,
// so its values and backup state are kept.
void ensureAttrs(SessionCore& s, const std::string& tablespace)
{
    execArgs(s, "INSERT OR IGNORE INTO \"SYS.TSATTR$\"(TABLESPACE_NAME, BACKUP) VALUES(?1, 'NOT ACTIVE')",
             {Value::text(tablespace)});
}

// A column name cannot be bound as a parameter, so it is pasted into the statement. Pass fixed
// column names only, as the callers here do; the value itself is bound.
void setAttr(SessionCore& s, const std::string& tablespace, const std::string& column, const Value& v)
{
    ensureAttrs(s, tablespace);
    execArgs(s, "UPDATE \"SYS.TSATTR$\" SET " + column + "=?2 WHERE TABLESPACE_NAME=?1",
             {Value::text(tablespace), v});
}

// DEFAULT [COMPRESS | NOCOMPRESS] STORAGE (...) with DEFAULT read.
void defaultStorage(Cmd& c, const std::string& tablespace)
{
    // The compression word is read and dropped; DBA_TABLESPACES reports DISABLED in any case.
    if (!c.accept("COMPRESS")) c.accept("NOCOMPRESS");
    if (!c.is("STORAGE")) c.error(922, "ORA-00922: missing or invalid option", c.i);
    SegmentAttrs a;
    readSegmentAttr(c, a);
    // A value that was not given is bound as NULL, and COALESCE then keeps the stored one. If just
    // next is set, only NEXT_EXTENT changes. createTablespace differs: it writes the NULLs.
    auto opt = [](const std::optional<int64_t>& v) { return v ? Value::integer(*v) : Value(); };
    ensureAttrs(c.s, tablespace);
    execArgs(
        c.s,
        "UPDATE \"SYS.TSATTR$\" SET INITIAL_EXTENT=COALESCE(?2, INITIAL_EXTENT), NEXT_EXTENT=COALESCE(?3, "
        "NEXT_EXTENT), MIN_EXTENTS=COALESCE(?4, MIN_EXTENTS), MAX_EXTENTS=COALESCE(?5, MAX_EXTENTS), "
        "PCT_INCREASE=COALESCE(?6, PCT_INCREASE) WHERE TABLESPACE_NAME=?1",
        {Value::text(tablespace), opt(a.initial), opt(a.next), opt(a.minExtents), opt(a.maxExtents),
         opt(a.pctIncrease)});
}

// The tables, indexes and clusters kept in the tablespace, as (owner, name, kind). A user's
// table without a segment row is in USERS (its key indexes go with it).
std::vector<Row> contentsOf(SessionCore& s, const std::string& tablespace)
{
    // A segment row decides the place when there is one. Without it, a permanent table of an owner
    // other than SYS or SYSTEM counts as USERS, and anything else gets NULL, which matches no
    // tablespace. The second half adds indexes by their own tablespace, and UNION removes those
    // found twice. Sorting by kind in descending order puts TABLE before INDEX, which
    // dropTablespace depends on.
    return queryRows(s,
                     "SELECT O.OWNER, O.NAME, O.TYPE FROM \"SYS.OBJ$\" O LEFT JOIN \"SYS.SEGATTR$\" G ON "
                     "G.OWNER=O.OWNER AND G.NAME=O.NAME AND G.KIND=O.TYPE WHERE O.TYPE IN ('TABLE','INDEX') "
                     "AND CASE WHEN G.OWNER IS NOT NULL THEN G.TABLESPACE_NAME WHEN O.TYPE='TABLE' AND "
                     "O.TEMPORARY='N' AND O.OWNER NOT IN ('SYS','SYSTEM') THEN 'USERS' END=?1 UNION SELECT "
                     "OWNER, INDEX_NAME, 'INDEX' FROM \"SYS.IND$\" "
                     "WHERE TABLESPACE_NAME=?1 AND ?1 NOT IN ('USERS','SYSTEM') ORDER BY 3 DESC",
                     {Value::text(tablespace)});
}

// Runs one more statement inside the running DDL (no commit of its own).
void runInside(SessionCore& s, const std::string& sql)
{
    // The earlier value is put back on both ways out, rather than false, so a session that was
    // already in batch mode stays in it. Without the catch, a failing statement would leave the
    // flag set for whatever the session runs next.
    const bool batch = s.batch;
    s.batch = true;
    try {
        executeCommand(s, sql, tokenize(sql), nullptr, nullptr);
    } catch (...) {
        s.batch = batch;
        throw;
    }
    s.batch = batch;
}

// Keeps the stored spelling of a name when it goes into statement text. An inner quote is doubled
// so that it does not end the identifier: a"b becomes "a""b".
std::string quoted(const std::string& name)
{
    std::string out = "\"";
    for (char ch : name)
        out += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return out + "\"";
}

} // namespace

// Can be called again on a database that has the table. It has to run before the other functions
// here, which read and write the table without testing for it.
void createTablespaceCatalog(SessionCore& s)
{
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.TSATTR$'").empty()) s.exec(attrTable);
}

// Parses the whole statement before the first insert, so a syntax error leaves no rows behind. The
// file clause has to follow the name directly; the remaining options may come in any order, and a
// repeated one overrides the earlier.
void createTablespace(Cmd& c)
{
    const size_t at = c.i;
    denyNonDba(c, at);
    if (!c.accept("BIGFILE")) c.accept("SMALLFILE");
    std::string contents = "PERMANENT";
    if (c.accept("UNDO"))
        contents = "UNDO";
    else if (c.accept("TEMPORARY"))
        contents = "TEMPORARY";
    c.expect("TABLESPACE");
    const size_t nameAt = c.i;
    const std::string name = c.name("ORA-02216: tablespace name expected", 2216);
    if (!queryRows(c.s, "SELECT 1 FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1", {Value::text(name)}).empty())
        c.error(1543, "ORA-01543: tablespace '" + name + "' already exists", nameAt);
    std::vector<FileSpec> files;
    // The file word must match the kind of tablespace. The other word is refused below as an
    // invalid option, instead of surfacing later as a missing file clause.
    const char* fileWord = contents == "TEMPORARY" ? "TEMPFILE" : "DATAFILE";
    if (c.accept(fileWord))
        files = fileSpecs(c);
    else if (c.is("DATAFILE") || c.is("TEMPFILE"))
        c.error(922, "ORA-00922: missing or invalid option", c.i);
    // The number 0 is a placeholder until the statement has been read to its end.
    TablespaceRow ts{0, contents, "LOCAL", "ONLINE"};
    std::string logging = contents == "TEMPORARY" ? "NOLOGGING" : "LOGGING";
    std::optional<int64_t> minExtlen;
    SegmentAttrs storage;
    bool hasStorage = false;
    while (c.i < c.end) {
        const size_t clauseAt = c.i;
        // The keyword just accepted is itself the value to store, so one branch serves both words.
        // The same is done for the status and the contents below.
        if (c.accept("LOGGING") || c.accept("NOLOGGING"))
            logging = c.t[c.i - 1].text;
        else if (c.accept("FORCE"))
            c.expect("LOGGING");
        else if (c.accept("ONLINE") || c.accept("OFFLINE"))
            ts.status = c.t[c.i - 1].text;
        else if (c.accept("PERMANENT") || c.accept("TEMPORARY")) {
            // Stops an undo tablespace from being turned into another kind by a trailing word.
            if (contents != "PERMANENT" && contents != "TEMPORARY")
                c.error(922, "ORA-00922: missing or invalid option", clauseAt);
            ts.contents = c.t[c.i - 1].text;
        } else if (c.accept("MINIMUM")) {
            c.expect("EXTENT");
            minExtlen = sizeAt(c);
        } else if (c.accept("BLOCKSIZE")) {
            if (sizeAt(c) != kBlock)
                c.error(29339, "ORA-29339: tablespace block size does not match configured block sizes",
                        clauseAt);
        } else if (c.accept("DEFAULT")) {
            if (!c.accept("COMPRESS")) c.accept("NOCOMPRESS");
            if (!c.is("STORAGE")) c.error(922, "ORA-00922: missing or invalid option", c.i);
            readSegmentAttr(c, storage);
            hasStorage = true;
        } else if (c.accept("EXTENT")) {
            // Of this clause only DICTIONARY or LOCAL is stored. The uniform size, the segment
            // space management, the retention and FORCE LOGGING are checked for syntax and
            // dropped; the view shows fixed values for them.
            c.expect("MANAGEMENT");
            if (c.accept("DICTIONARY"))
                ts.management = "DICTIONARY";
            else {
                c.expect("LOCAL");
                if (c.accept("UNIFORM")) {
                    if (c.accept("SIZE")) sizeAt(c);
                } else
                    c.accept("AUTOALLOCATE");
            }
        } else if (c.accept("SEGMENT")) {
            c.expect("SPACE");
            c.expect("MANAGEMENT");
            if (!c.accept("AUTO")) c.expect("MANUAL");
        } else if (c.accept("RETENTION")) {
            if (!c.accept("GUARANTEE")) c.expect("NOGUARANTEE");
        } else
            c.error(922, "ORA-00922: missing or invalid option", clauseAt);
    }
    // Tested after the options, so a wrong option is reported first. The error points at the last
    // token read.
    if (files.empty())
        c.error(2199, std::string("ORA-02199: missing DATAFILE/TEMPFILE clause"), c.i > 0 ? c.i - 1 : 0);
    // Must be read before addFiles, whose first row would already raise the maximum. MAX without
    // grouping returns one row even for an empty table, which gives 1.
    auto number = queryRows(c.s, "SELECT COALESCE(MAX(\"TS#\"), 0) + 1 FROM \"SYS.TS$\"");
    ts.number = number.empty() ? 5 : number[0].num(0);
    addFiles(c, name, ts, files);
    // The row must exist before the UPDATE. Options that were not given are written as NULL, so
    // the view falls back to its defaults.
    ensureAttrs(c.s, name);
    auto opt = [](const std::optional<int64_t>& v) { return v ? Value::integer(*v) : Value(); };
    execArgs(c.s,
             "UPDATE \"SYS.TSATTR$\" SET LOGGING=?2, MIN_EXTLEN=?3, INITIAL_EXTENT=?4, NEXT_EXTENT=?5, "
             "MIN_EXTENTS=?6, MAX_EXTENTS=?7, PCT_INCREASE=?8 WHERE TABLESPACE_NAME=?1",
             {Value::text(name), Value::text(logging), opt(minExtlen),
              opt(hasStorage ? storage.initial : std::nullopt), opt(storage.next), opt(storage.minExtents),
              opt(storage.maxExtents), opt(storage.pctIncrease)});
}

// Handles one clause and returns false, with nothing consumed, when the next word starts none of
// those known here, so the caller can try its own. status and contents must be the current state
// of the tablespace, and name must have a row in SYS.TS$, as ADD reads the first row unchecked.
bool alterTablespaceClause(Cmd& c, const std::string& name, const std::string& status,
                           const std::string& contents)
{
    const size_t clauseAt = c.i;
    if (c.accept("ADD")) {
        const bool temp = contents == "TEMPORARY";
        if (!c.accept(temp ? "TEMPFILE" : "DATAFILE")) {
            if (c.is("DATAFILE") || c.is("TEMPFILE"))
                c.error(3217, "ORA-03217: invalid option for alter of TEMPORARY TABLESPACE", c.i);
            c.error(905, "ORA-00905: missing keyword", c.i);
        }
        // Any row will do, because number and extent management are the same on all files of the
        // tablespace.
        auto rows = queryRows(c.s,
                              "SELECT \"TS#\", EXTENT_MANAGEMENT FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1 "
                              "LIMIT 1",
                              {Value::text(name)});
        const TablespaceRow ts{rows[0].num(0), contents, rows[0].str(1), status};
        // The file list is parsed in full before addFiles starts, so a syntax error in the second
        // file comes before the insert of the first.
        addFiles(c, name, ts, fileSpecs(c));
    } else if (c.accept("LOGGING") || c.accept("NOLOGGING")) {
        if (contents == "TEMPORARY")
            c.error(3217, "ORA-03217: invalid option for alter of TEMPORARY TABLESPACE", clauseAt);
        setAttr(c.s, name, "LOGGING", Value::text(c.t[c.i - 1].text));
    } else if (c.accept("PERMANENT") || c.accept("TEMPORARY")) {
        const std::string to = c.t[c.i - 1].text;
        if (contents == "UNDO")
            c.error(30021, "ORA-30021: Operation not allowed on undo tablespace", clauseAt);
        if (name == "SYSTEM" && to == "TEMPORARY")
            c.error(3217, "ORA-03217: invalid option for alter of TEMPORARY TABLESPACE", clauseAt);
        // Temporary contents are allowed only while no table or index is placed here, by the same
        // rule that dropTablespace uses to find what it must drop.
        if (to == "TEMPORARY" && !contentsOf(c.s, name).empty())
            c.error(1662, "ORA-01662: tablespace '" + name + "' is non-empty and cannot be made temporary",
                    clauseAt);
        // Changes all file rows at once, since the contents are repeated on each. The files then
        // also count in the other group when nextFileId looks for a number.
        execArgs(c.s, "UPDATE \"SYS.TS$\" SET CONTENTS=?2 WHERE TABLESPACE_NAME=?1",
                 {Value::text(name), Value::text(to)});
    } else if (c.accept("BEGIN") || c.accept("END")) {
        const bool begin = c.t[c.i - 1].is("BEGIN");
        c.expect("BACKUP");
        if (contents == "TEMPORARY")
            c.error(3217, "ORA-03217: invalid option for alter of TEMPORARY TABLESPACE", clauseAt);
        // The file with the lowest number stands for the tablespace in the messages below, though
        // the backup state is held for the tablespace as a whole.
        auto file = queryRows(c.s,
                              "SELECT FILE_ID, FILE_NAME FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1 ORDER BY "
                              "FILE_ID LIMIT 1",
                              {Value::text(name)});
        const std::string id = file.empty() ? "0" : std::to_string(file[0].num(0));
        const std::string detail =
            file.empty() ? std::string() : "\nORA-01110: data file " + id + ": '" + file[0].str(1) + "'";
        auto state = queryRows(c.s, "SELECT BACKUP FROM \"SYS.TSATTR$\" WHERE TABLESPACE_NAME=?1",
                               {Value::text(name)});
        // A tablespace without an attribute row counts as not in backup; setAttr creates the row
        // when the first backup begins.
        const bool active = !state.empty() && state[0].str(0) == "ACTIVE";
        if (begin) {
            if (status == "READ ONLY")
                c.error(1642, "ORA-01642: begin backup not needed for read only tablespace '" + name + "'",
                        clauseAt);
            if (status == "OFFLINE")
                c.error(1128, "ORA-01128: cannot start online backup - file " + id + " is offline" + detail,
                        clauseAt);
            if (active)
                c.error(1146,
                        "ORA-01146: cannot start online backup - file " + id + " is already in backup" +
                            detail,
                        clauseAt);
        } else if (!active)
            c.error(1142, "ORA-01142: cannot end online backup - none of the files are in backup", clauseAt);
        setAttr(c.s, name, "BACKUP", Value::text(begin ? "ACTIVE" : "NOT ACTIVE"));
    } else if (c.accept("DEFAULT")) {
        defaultStorage(c, name);
    } else if (c.accept("MINIMUM")) {
        c.expect("EXTENT");
        setAttr(c.s, name, "MIN_EXTLEN", Value::integer(sizeAt(c)));
    } else
        return false;
    if (c.i < c.end) c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    return true;
}

// Refusals that depend on the statement, the tablespace's name or its being non-empty come before
// the first drop. The foreign key test is made later, table by table.
void dropTablespace(Cmd& c, const std::string& name, size_t nameAt)
{
    bool including = false, cascade = false;
    if (c.accept("INCLUDING")) {
        c.expect("CONTENTS");
        including = true;
        // AND DATAFILES and KEEP DATAFILES have the same effect, as there are no files to delete
        // or keep.
        if (c.accept("AND") || c.accept("KEEP")) c.expect("DATAFILES");
        if (c.accept("CASCADE")) {
            c.expect("CONSTRAINTS");
            cascade = true;
        }
    }
    if (c.i < c.end) c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    auto rows = queryRows(c.s, "SELECT CONTENTS FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1 LIMIT 1",
                          {Value::text(name)});
    const std::string contents = rows.empty() ? std::string() : rows[0].str(0);
    if (contents == "UNDO" && name == "UNDOTBS1")
        c.error(30013, "ORA-30013: undo tablespace '" + name + "' is currently in use", nameAt);
    if (name == "TEMP") c.error(12906, "ORA-12906: cannot drop default temporary tablespace", nameAt);
    if (name == "SYSAUX") c.error(13501, "ORA-13501: Cannot drop SYSAUX tablespace", nameAt);
    if (name == "USERS") c.error(12919, "ORA-12919: Can not drop the default permanent tablespace", nameAt);
    const std::vector<Row> objects = contentsOf(c.s, name);
    if (!objects.empty() && !including)
        c.error(1549, "ORA-01549: tablespace not empty, use INCLUDING CONTENTS option", nameAt);
    // the tables go (their indexes with them), then the indexes of tables kept elsewhere
    for (const Row& r : objects) {
        // The names come from the dictionary in their exact spelling, so they must be quoted to be
        // found again.
        const std::string target = quoted(r.str(0)) + "." + quoted(r.str(1));
        if (r.str(2) == "TABLE") {
            // Without CASCADE CONSTRAINTS, a foreign key from another table to a key of this one
            // stops the drop. Keys by which the table refers to itself are left out by the test on
            // the table name.
            if (!cascade &&
                !queryRows(c.s,
                           "SELECT 1 FROM \"SYS.CON$\" C WHERE C.CONSTRAINT_TYPE='R' AND C.R_OWNER=?1 AND "
                           "C.TABLE_NAME <> ?2 AND C.R_CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM "
                           "\"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2)",
                           {Value::text(r.str(0)), Value::text(r.str(1))})
                     .empty())
                c.error(2449, "ORA-02449: unique/primary keys in table referenced by foreign keys", nameAt);
            // CASCADE CONSTRAINTS can be given in both cases: either the user asked for it, or the
            // test above found no foreign key from another table.
            runInside(c.s, "DROP TABLE " + target + " CASCADE CONSTRAINTS PURGE");
        } else if (!queryRows(c.s, "SELECT 1 FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                              {Value::text(r.str(0)), Value::text(r.str(1))})
                        .empty())
            runInside(c.s, "DROP INDEX " + target);
    }
    // The attribute row must go too. ensureAttrs would otherwise keep it for a new tablespace of
    // the same name, and createTablespace does not reset BACKUP, so an old ACTIVE state would
    // carry over.
    execArgs(c.s, "DELETE FROM \"SYS.TS$\" WHERE TABLESPACE_NAME=?1", {Value::text(name)});
    execArgs(c.s, "DELETE FROM \"SYS.TSATTR$\" WHERE TABLESPACE_NAME=?1", {Value::text(name)});
}

// Returns view names with their query text; nothing is run here. Views that build on others refer
// to them with the SYS prefix, which the names in this list leave out.
ViewList tablespaceViews()
{
    ViewList views;
    // Grouping folds the file rows into one row per tablespace, and MIN just picks the repeated
    // value. The LEFT JOIN keeps tablespaces without an attribute row, whose NULLs COALESCE turns
    // into defaults; NEXT_EXTENT and PCT_INCREASE have no default and stay NULL.
    views.push_back(
        {"DBA_TABLESPACES",
         "SELECT T.TABLESPACE_NAME AS TABLESPACE_NAME, T.BLOCK_SIZE AS BLOCK_SIZE, "
         "COALESCE(A.INITIAL_EXTENT, "
         "65536) AS INITIAL_EXTENT, A.NEXT_EXTENT AS NEXT_EXTENT, COALESCE(A.MIN_EXTENTS, 1) AS MIN_EXTENTS, "
         "COALESCE(A.MAX_EXTENTS, 2147483645) AS MAX_EXTENTS, A.PCT_INCREASE AS PCT_INCREASE, "
         "COALESCE(A.MIN_EXTLEN, 65536) AS MIN_EXTLEN, T.STATUS AS STATUS, T.CONTENTS AS CONTENTS, "
         "COALESCE(A.LOGGING, CASE WHEN T.CONTENTS = 'TEMPORARY' THEN 'NOLOGGING' ELSE 'LOGGING' END) AS "
         "LOGGING, 'NO' AS FORCE_LOGGING, T.EXTENT_MANAGEMENT AS EXTENT_MANAGEMENT, 'SYSTEM' AS "
         "ALLOCATION_TYPE, 'NO' AS PLUGGED_IN, 'AUTO' AS SEGMENT_SPACE_MANAGEMENT, 'DISABLED' AS "
         "DEF_TAB_COMPRESSION, CASE WHEN T.CONTENTS = 'UNDO' THEN 'NOGUARANTEE' ELSE 'NOT APPLY' END AS "
         "RETENTION, 'NO' AS BIGFILE FROM (SELECT TABLESPACE_NAME, MIN(BLOCK_SIZE) AS BLOCK_SIZE, "
         "MIN(STATUS) AS STATUS, MIN(CONTENTS) AS CONTENTS, MIN(EXTENT_MANAGEMENT) AS EXTENT_MANAGEMENT, "
         "MIN(\"TS#\") AS NUM FROM \"SYS.TS$\" GROUP BY TABLESPACE_NAME) T LEFT JOIN \"SYS.TSATTR$\" A ON "
         "A.TABLESPACE_NAME = T.TABLESPACE_NAME ORDER BY T.NUM"});
    views.push_back({"USER_TABLESPACES", "SELECT * FROM \"SYS.DBA_TABLESPACES\""});
    // reads and writes: the dictionary's files count a base, the USERS files the queries and
    // the other statements the server answered
    const std::string queries = "(SELECT VALUE FROM zv_call_stats WHERE NAME = 'opened cursors cumulative')";
    // SQL text rather than a number, so the counters are read whenever the view is queried. max
    // keeps the difference from going below zero when more cursors than executions were counted.
    const std::string others =
        "max(0, (SELECT VALUE FROM zv_call_stats WHERE NAME = 'execute count') - " + queries + ")";
    // With 40 cursors opened and 100 executions, others is 60. File 1 then shows 1540 reads and
    // 120 writes, file 4 shows 40 and 60, and file 5 half of that, 20 and 30. Files from 6 on show
    // 0, so their AVGIOTIM is 0 as well.
    views.push_back(
        {"V_$FILESTAT",
         "SELECT FILE_ID AS \"FILE#\", PHYRDS, PHYWRTS, PHYRDS AS PHYBLKRD, PHYWRTS AS PHYBLKWRT, PHYRDS AS "
         "SINGLEBLKRDS, PHYRDS / 10 AS READTIM, PHYWRTS / 10 AS WRITETIM, PHYRDS / 10 AS SINGLEBLKRDTIM, "
         "CASE "
         "WHEN PHYRDS + PHYWRTS > 0 THEN 1 ELSE 0 END AS AVGIOTIM, 0 AS LSTIOTIM, 0 AS MINIOTIM, 2 AS "
         "MAXIORTM, "
         "3 AS MAXIOWTM FROM (SELECT FILE_ID, CASE FILE_ID WHEN 1 THEN 1500 + " +
             queries + " WHEN 2 THEN 12 WHEN 3 THEN 320 WHEN 4 THEN " + queries + " WHEN 5 THEN " + queries +
             " / 2 ELSE 0 END AS PHYRDS, CASE FILE_ID WHEN 1 THEN 60 + " + others + " WHEN 2 THEN 40 + " +
             others + " WHEN 3 THEN 25 WHEN 4 THEN " + others + " WHEN 5 THEN " + others +
             " / 2 ELSE 0 END AS PHYWRTS FROM \"SYS.DBA_DATA_FILES\")"});
    // The one backup state of a tablespace appears on each of its data files, and a missing
    // attribute row reads as NOT ACTIVE, just as alterTablespaceClause treats it.
    views.push_back({"V_$BACKUP",
                     "SELECT F.FILE_ID AS \"FILE#\", COALESCE(A.BACKUP, 'NOT ACTIVE') AS STATUS, 0 AS "
                     "\"CHANGE#\", NULL AS TIME FROM \"SYS.DBA_DATA_FILES\" F LEFT JOIN \"SYS.TSATTR$\" A ON "
                     "A.TABLESPACE_NAME = F.TABLESPACE_NAME"});
    // the autoextension of the files that grow, in blocks
    views.push_back({"FILEXT$",
                     "SELECT FILE_ID AS \"FILE#\", MAXBLOCKS AS MAXEXTEND, INCREMENT_BY AS INC FROM "
                     "\"SYS.DBA_DATA_FILES\" WHERE AUTOEXTENSIBLE = 'YES'"});
    return views;
}

} // namespace zelvar::embedded
