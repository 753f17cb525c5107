/*
 * Keeps database link definitions as rows of SYS.LINK$ and shows them through three dictionary
 * views. Creating and dropping follow the same path: check the right to touch PUBLIC, read the
 * link name, look up the owner and name pair, then write. A link also has an entry in SYS.OBJ$
 * with type DATABASE LINK, so the two tables have to change together. Both commands start with the
 * cursor on LINK, the word DATABASE having been read already.
 */
#include "embedded/dictionary/DbLinks.h"

#include "embedded/dictionary/DdlSupport.h"

namespace zelvar::embedded {

const char* dbLinkTable =
    "CREATE TABLE \"SYS.LINK$\"(OWNER VARCHAR2(30), DB_LINK VARCHAR2(128), "
    "USERNAME VARCHAR2(30), HOST VARCHAR2(2000), CREATED DATE, PRIMARY KEY(OWNER, DB_LINK))";

std::vector<std::pair<std::string, std::string>> dbLinkViews()
{
    const std::string from = " FROM \"SYS.LINK$\"";
    return {{"DBA_DB_LINKS", "SELECT OWNER, DB_LINK, USERNAME, HOST, CREATED" + from},
            {"ALL_DB_LINKS", "SELECT OWNER, DB_LINK, USERNAME, HOST, CREATED" + from +
                                 " WHERE zv_is_dba() = 1 OR OWNER IN (zv_user(), 'PUBLIC')"},
            // the password column stays empty, as Oracle shows it from 10g R2 on
            {"USER_DB_LINKS", "SELECT DB_LINK, USERNAME, CAST(NULL AS VARCHAR2) AS PASSWORD, HOST, CREATED" +
                                  from + " WHERE OWNER = zv_user()"}};
}

namespace ddl {

namespace {

// name[.domain...]
std::string linkName(Cmd& c)
{
    std::string name = c.name("ORA-02010: missing host connect string", 2010);
    // A dot is taken only when a name follows it, so L1.A.B becomes one string while a trailing
    // dot stays unread. In createDbLink() such a leftover then ends in ORA-00933.
    while (c.is(".") && c.i + 1 < c.end && c.t[c.i + 1].isName()) {
        ++c.i;
        name += "." + c.name();
    }
    return name;
}

} // namespace

void createDbLink(Cmd& c, bool isPublic)
{
    size_t at = c.i;
    c.expect("LINK");
    if (isPublic && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    const std::string owner = isPublic ? "PUBLIC" : c.s.user;
    size_t nameAt = c.i;
    const std::string name = linkName(c);
    // Stays null without a CONNECT clause and also for CONNECT TO CURRENT_USER; only a named user
    // fills it.
    Value user;
    if (c.accept("CONNECT")) {
        c.expect("TO");
        if (c.accept("CURRENT_USER")) {
        } else {
            user = Value::text(c.name("ORA-01935: missing user or role name", 1935));
            c.expect("IDENTIFIED");
            c.expect("BY");
            // the password is checked for presence only: it is not kept anywhere; an export
            // gives it back in its stored form (IDENTIFIED BY VALUES '...')
            if (c.i + 1 < c.end && c.t[c.i].is("VALUES") && c.t[c.i + 1].kind == Token::String) {
                c.i += 2;
            } else {
                if (c.i >= c.end || !c.t[c.i].isName())
                    c.error(988, "ORA-00988: missing or invalid password(s)", c.i);
                ++c.i;
            }
        }
    }
    Value host;
    if (c.accept("USING")) {
        if (c.i >= c.end || c.t[c.i].kind != Token::String)
            c.error(2010, "ORA-02010: missing host connect string", c.i);
        host = Value::text(c.t[c.i++].text);
    }
    // The whole statement has been read by now, so trailing text is refused before any row is
    // written.
    if (c.i < c.end) c.error(933, "ORA-00933: SQL command not properly ended", c.i);
    if (!queryRows(c.s, "SELECT 1 FROM \"SYS.LINK$\" WHERE OWNER=?1 AND DB_LINK=?2",
                   {Value::text(owner), Value::text(name)})
             .empty())
        c.error(2011, "ORA-02011: duplicate database link name", nameAt);
    // The insert names no columns: the five values must follow the column order of dbLinkTable,
    // and a column added there needs a value here.
    execArgs(c.s, "INSERT INTO \"SYS.LINK$\" VALUES(?1, ?2, ?3, ?4, ?5)",
             {Value::text(owner), Value::text(name), user, host, Value::text(nowText())});
    addObject(c.s, owner, name, "DATABASE LINK");
}

void dropDbLink(Cmd& c, bool isPublic)
{
    size_t at = c.i;
    c.expect("LINK");
    if (isPublic && !c.s.isDba) c.error(1031, "ORA-01031: insufficient privileges", at);
    const std::string owner = isPublic ? "PUBLIC" : c.s.user;
    const std::string name = linkName(c);
    if (queryRows(c.s, "SELECT 1 FROM \"SYS.LINK$\" WHERE OWNER=?1 AND DB_LINK=?2",
                  {Value::text(owner), Value::text(name)})
            .empty())
        c.error(2024, "ORA-02024: database link not found", at);
    execArgs(c.s, "DELETE FROM \"SYS.LINK$\" WHERE OWNER=?1 AND DB_LINK=?2",
             {Value::text(owner), Value::text(name)});
    // The type condition matters, because other kinds of object may share the owner and name in
    // SYS.OBJ$.
    execArgs(c.s, "DELETE FROM \"SYS.OBJ$\" WHERE OWNER=?1 AND NAME=?2 AND TYPE='DATABASE LINK'",
             {Value::text(owner), Value::text(name)});
}

} // namespace ddl

} // namespace zelvar::embedded
