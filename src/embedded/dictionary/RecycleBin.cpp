// The recycle bin of a 10g and later server: DROP TABLE renames the table, its
// constraints and indexes to BIN$ names and keeps them; FLASHBACK TABLE ... TO BEFORE
// DROP gives the table its name back; PURGE and DROP ... PURGE remove it for good.

#include "embedded/dictionary/DdlSupport.h"
#include "embedded/storage/Storage.h"

#include <atomic>
#include <chrono>
#include <unistd.h>

namespace zelvar::embedded::ddl {

namespace {

// "BIN$" + 22 base-64 characters + "==$0", unique in this server
std::string binName()
{
    static std::atomic<uint64_t> counter{0};
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint64_t a = uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
    uint64_t b = ++counter * 0x9E3779B97F4A7C15ull ^ uint64_t(::getpid());
    std::string out = "BIN$";
    for (int k = 0; k < 11; ++k, a >>= 6)
        out += digits[a & 63];
    for (int k = 0; k < 11; ++k, b >>= 6)
        out += digits[b & 63];
    return out + "==$0";
}

std::string dropTime()
{
    std::string t = nowText();
    t[10] = ':';
    return t;
}

int64_t objectId(SessionCore& s, const std::string& owner, const std::string& name, const char* type)
{
    auto rows = queryRows(s, "SELECT \"OBJ#\" FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE=?3",
                          {Value::text(owner), Value::text(name), Value::text(type)});
    return rows.empty() ? 0 : rows[0].num(0);
}

void renameTable(Cmd& c, const std::string& owner, const std::string& from, const std::string& to)
{
    std::string text =
        "ALTER TABLE " + quoteIdent(owner) + "." + quoteIdent(from) + " RENAME TO " + quoteIdent(to);
    Toks tokens = tokenize(text);
    Cmd rename(c.s, text, tokens, nullptr, nullptr);
    rename.i = 2;
    alterTable(rename);
}

// Removes a table of the bin (and its bin rows) for good.
void purgeTable(SessionCore& s, const std::string& owner, const std::string& bin)
{
    int64_t base = objectId(s, owner, bin, "TABLE");
    s.exec("DROP TABLE IF EXISTS main." + quoteIdent(physName(owner, bin)));
    dropTableCatalog(s, owner, bin);
    execArgs(s, "DELETE FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1 AND (BASE_OBJECT=?2 OR OBJECT_NAME=?3)",
             {Value::text(owner), Value::integer(base), Value::text(bin)});
}

// The bin name of a table named by its original or its bin name (the latest dropped).
std::string binTable(Cmd& c, const std::string& owner, const std::string& name, size_t at)
{
    auto rows = queryRows(c.s,
                          "SELECT OBJECT_NAME FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1 AND TYPE='TABLE' AND "
                          "(ORIGINAL_NAME=?2 OR OBJECT_NAME=?2) ORDER BY DROPTIME DESC, ROWID DESC LIMIT 1",
                          {Value::text(owner), Value::text(name)});
    if (rows.empty()) c.error(38305, "ORA-38305: object not in RECYCLE BIN", at);
    return rows[0].str(0);
}

} // namespace

bool keepsRecycleBin(SessionCore& s, const std::string& owner)
{
    return s.database->major >= 10 && owner != "SYS" && owner != "SYSTEM";
}

void moveToRecycleBin(Cmd& c, const std::string& owner, const std::string& name)
{
    SessionCore& s = c.s;
    const std::string created =
        queryRows(s, "SELECT CREATED FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='TABLE'",
                  {Value::text(owner), Value::text(name)})[0]
            .str(0);
    const std::string bin = binName(), when = dropTime();
    // The bin shows the tablespace of a segment without a row of its own as its owner's default
    // tablespace of the moment: a user's table and key indexes made in USERS without attributes
    // of their own (which get no row) keep USERS there.
    if (fallbackTablespace(owner) == "USERS")
        for (const char* sql :
             {"INSERT OR IGNORE INTO \"SYS.SEGATTR$\"(OWNER, NAME, KIND, TABLESPACE_NAME) SELECT OWNER, "
              "NAME, 'TABLE', 'USERS' FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='TABLE' AND "
              "TEMPORARY='N'",
              "INSERT OR IGNORE INTO \"SYS.SEGATTR$\"(OWNER, NAME, KIND, TABLESPACE_NAME) SELECT OWNER, "
              "INDEX_NAME, 'INDEX', TABLESPACE_NAME FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2 "
              "AND TABLESPACE_NAME='USERS'"})
            execArgs(s, sql, {Value::text(owner), Value::text(name)});
    renameTable(c, owner, name, bin);
    const int64_t base = objectId(s, owner, bin, "TABLE");
    auto record = [&](const std::string& object, const std::string& original, const char* type, int64_t id) {
        execArgs(s,
                 "INSERT INTO \"SYS.RECYCLEBIN$\"(OWNER, OBJECT_NAME, ORIGINAL_NAME, TYPE, CREATETIME, "
                 "DROPTIME, BASE_OBJECT, PURGE_OBJECT) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                 {Value::text(owner), Value::text(object), Value::text(original), Value::text(type),
                  Value::text(created), Value::text(when), Value::integer(base), Value::integer(id)});
    };
    record(bin, name, "TABLE", base);
    // its foreign keys are dropped, not kept in the bin: a table of the bin holds no parent back
    for (const char* sql :
         {"DELETE FROM \"SYS.CCOL$\" WHERE OWNER=?1 AND CONSTRAINT_NAME IN (SELECT CONSTRAINT_NAME FROM "
          "\"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND CONSTRAINT_TYPE='R')",
          "DELETE FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2 AND CONSTRAINT_TYPE='R'"})
        execArgs(s, sql, {Value::text(owner), Value::text(bin)});
    // constraints and indexes take bin names too, so that their names are free again
    for (const Row& r :
         queryRows(s, "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2",
                   {Value::text(owner), Value::text(bin)})) {
        const std::string to = binName();
        for (const char* sql :
             {"UPDATE \"SYS.CON$\" SET CONSTRAINT_NAME=?3 WHERE OWNER=?1 AND CONSTRAINT_NAME=?2",
              "UPDATE \"SYS.CCOL$\" SET CONSTRAINT_NAME=?3 WHERE OWNER=?1 AND CONSTRAINT_NAME=?2"})
            execArgs(s, sql, {Value::text(owner), Value::text(r.str(0)), Value::text(to)});
    }
    for (const Row& r :
         queryRows(s, "SELECT OWNER, INDEX_NAME FROM \"SYS.IND$\" WHERE TABLE_OWNER=?1 AND TABLE_NAME=?2",
                   {Value::text(owner), Value::text(bin)})) {
        const std::string to = binName();
        for (const char* sql :
             {"UPDATE \"SYS.IND$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
              "UPDATE \"SYS.ICOL$\" SET INDEX_NAME=?3 WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
              "UPDATE \"SYS.CON$\" SET INDEX_NAME=?3 WHERE OWNER=?1 AND INDEX_NAME=?2",
              "UPDATE \"SYS.OBJ$\" SET NAME=?3 WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'"})
            execArgs(s, sql, {Value::text(r.str(0)), Value::text(r.str(1)), Value::text(to)});
        record(to, r.str(1), "INDEX", objectId(s, r.str(0), to, "INDEX"));
    }
    // the indexes of the table are made anew under their bin names
    rebuildTable(s, owner, bin);
}

// FLASHBACK TABLE name TO BEFORE DROP [RENAME TO other]
void flashbackTable(Cmd& c)
{
    c.i = 1;
    c.expect("TABLE");
    size_t at = c.i;
    auto [owner, name] = c.qualified();
    c.checkOwner(owner, at);
    c.expect("TO");
    c.expect("BEFORE");
    c.expect("DROP");
    const std::string bin = binTable(c, owner, name, at);
    std::string to =
        queryRows(c.s, "SELECT ORIGINAL_NAME FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1 AND OBJECT_NAME=?2",
                  {Value::text(owner), Value::text(bin)})[0]
            .str(0);
    if (c.accept("RENAME")) {
        c.expect("TO");
        to = c.name();
    }
    if (!objectRows(c.s, owner, to).empty())
        c.error(38312, "ORA-38312: original name is used by an existing object", at);
    const int64_t base = objectId(c.s, owner, bin, "TABLE");
    renameTable(c, owner, bin, to);
    execArgs(c.s, "DELETE FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1 AND BASE_OBJECT=?2",
             {Value::text(owner), Value::integer(base)});
}

// PURGE RECYCLEBIN | DBA_RECYCLEBIN | TABLE name | INDEX name
void purge(Cmd& c)
{
    c.i = 1;
    size_t at = c.i;
    if (c.accept("RECYCLEBIN") || c.accept("DBA_RECYCLEBIN")) {
        bool all = c.t[at].is("DBA_RECYCLEBIN");
        if (all && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
        auto rows =
            queryRows(c.s,
                      "SELECT OWNER, OBJECT_NAME FROM \"SYS.RECYCLEBIN$\" WHERE TYPE='TABLE' AND (?1 OR "
                      "OWNER=?2)",
                      {Value::integer(all ? 1 : 0), Value::text(c.s.schema)});
        for (const Row& r : rows)
            purgeTable(c.s, r.str(0), r.str(1));
        return;
    }
    if (c.accept("TABLE")) {
        at = c.i;
        auto [owner, name] = c.qualified();
        c.checkOwner(owner, at);
        purgeTable(c.s, owner, binTable(c, owner, name, at));
        return;
    }
    if (c.accept("INDEX")) {
        at = c.i;
        auto [owner, name] = c.qualified();
        auto rows =
            queryRows(c.s,
                      "SELECT OBJECT_NAME FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1 AND TYPE='INDEX' AND "
                      "(ORIGINAL_NAME=?2 OR OBJECT_NAME=?2)",
                      {Value::text(owner), Value::text(name)});
        if (rows.empty()) c.error(38307, "ORA-38307: object not in RECYCLE BIN", at);
        const std::string bin = rows[0].str(0);
        dropIndexPhysical(c.s, owner, bin);
        for (const char* sql : {"DELETE FROM \"SYS.ICOL$\" WHERE INDEX_OWNER=?1 AND INDEX_NAME=?2",
                                "DELETE FROM \"SYS.IND$\" WHERE OWNER=?1 AND INDEX_NAME=?2",
                                "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='INDEX'",
                                "DELETE FROM \"SYS.RECYCLEBIN$\" WHERE OWNER=?1 AND OBJECT_NAME=?2"})
            execArgs(c.s, sql, {Value::text(owner), Value::text(bin)});
        return;
    }
    // tablespaces and the rest: nothing is kept for them
}

} // namespace zelvar::embedded::ddl
