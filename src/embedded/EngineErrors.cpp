// The Oracle errors SQLite's failures map to.

#include "embedded/EngineInternal.h"
#include "embedded/sql/Translator.h"
#include "embedded/storage/Storage.h"

#include <cstring>

namespace zelvar::embedded {

namespace {

// Turns an SQLite failure into the Oracle error a client expects. mapSqliteError tests the result
// code and then the message text against an ordered chain of patterns, where the first match
// decides. Constraint failures query the dictionary tables through queryRows to recover constraint
// names and owners, with keyConstraintOn matching a column list to a key. Where the message names
// a token, findTokenOffset looks it up in the parsed statement to give an error position. Space
// and I/O failures end in diskError, which words them with the table, tablespace and file block.
std::string lastPart(const std::string& s)
{
    size_t p = s.rfind('.');
    return p == std::string::npos ? s : s.substr(p + 1);
}

// Gives the position of the first token that carries this name. An Ident token is compared with
// the uppercased name, a Quoted one with the exact spelling, so emp finds the identifier EMP but
// not the quoted "EMP". The result is 0 when there is no token list, no SQL text or no match, so 0
// can also mean that the position is unknown.
int findTokenOffset(const std::vector<Token>* tokens, const std::string* sql, const std::string& name)
{
    if (!tokens || !sql) return 0;
    std::string up = upperAscii(name);
    for (const Token& t : *tokens)
        if ((t.kind == Token::Ident && t.text == up) || (t.kind == Token::Quoted && t.text == name))
            return charOffset(*sql, t.pos);
    return 0;
}

} // namespace

// A killed session's calls: the first learns of the kill (ORA-00028), the later ones that the
// session is gone (ORA-01012).
[[noreturn]] void throwKilled(SessionCore& s)
{
    // exchange sets the flag and hands back its old value in one step, so when several calls of
    // the session arrive together just one of them gets ORA-00028.
    if (!s.killReported.exchange(true)) throw OraError(28, "ORA-00028: your session has been killed");
    throw OraError(1012, "ORA-01012: not logged on");
}

// Returns the error and leaves the throwing to the caller. tokens, sql and target may be null:
// positions then stay 0 and names fall back to what SQLite's message holds. stmtType 2 selects the
// wording for an update and 3 the wording for a parent row that still has children. Place a new
// pattern with care, since the first match wins.
OraError mapSqliteError(SessionCore& s, int rc, const std::string& msg, const std::vector<Token>* tokens,
                        const std::string* sql, int stmtType, const ObjectRef* target)
{
    // Extended result codes keep the primary code in their low byte: SQLITE_IOERR_READ is 266, and
    // 266 & 0xff gives 10, which is SQLITE_IOERR. The full rc is still needed further down to tell
    // reads from writes.
    int primary = rc & 0xff;
    // A cancel can surface as some other failure, so a set interrupted flag counts as one too. On
    // that path the exchange clears the flag, and a later error is not taken for the same cancel.
    if (primary == SQLITE_INTERRUPT || s.interrupted.exchange(false))
        return OraError(1013, "ORA-01013: user requested cancel of current operation");
    // A message that already carries an Oracle error passes through unchanged; the number is read
    // after the four characters of the prefix, so "ORA-01400: ..." gives 1400. This stands before
    // the text patterns because such a message may contain words that they look for.
    if (msg.rfind("ORA-", 0) == 0) {
        int code = std::atoi(msg.c_str() + 4);
        return OraError(code, msg);
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return OraError(54, "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    // Gives the text behind the first occurrence of the prefix, or an empty string when the prefix
    // does not occur.
    auto after = [&](const char* prefix) -> std::string {
        size_t p = msg.find(prefix);
        return p == std::string::npos ? std::string() : msg.substr(p + std::strlen(prefix));
    };
    if (msg.rfind("no such column: ", 0) == 0) {
        std::string col = after("no such column: ");
        std::string shown = upperAscii(col);
        // quoted as Oracle does: "A"."B"
        std::string text;
        // Each dotted part is quoted by itself: for "E.NAME" the first pass takes E and moves p to
        // 2, the second takes NAME and moves p to 7, past the size of 6, which ends the loop. The
        // <= lets an empty last part come out as a pair of quotes.
        size_t p = 0;
        while (p <= col.size()) {
            size_t d = col.find('.', p);
            if (d == std::string::npos) d = col.size();
            text += (text.empty() ? "" : ".") + ("\"" + col.substr(p, d - p) + "\"");
            p = d + 1;
        }
        return OraError(904, "ORA-00904: " + text + ": invalid identifier",
                        findTokenOffset(tokens, sql, lastPart(col)));
    }
    // An unknown function is reported under the same ORA-00904 as an unknown column. The
    // uppercased name serves both the message and the token search.
    if (msg.rfind("no such function: ", 0) == 0) {
        std::string fn = upperAscii(after("no such function: "));
        return OraError(904, "ORA-00904: \"" + fn + "\": invalid identifier",
                        findTokenOffset(tokens, sql, fn));
    }
    if (msg.rfind("wrong number of arguments to function ", 0) == 0) {
        std::string fn = after("wrong number of arguments to function ");
        // SQLite writes the name with parentheses, as in SUBSTR(), so the text is cut at the first
        // one. Without a parenthesis find gives npos and the whole name stays.
        fn = upperAscii(fn.substr(0, fn.find('(')));
        return OraError(909, "ORA-00909: invalid number of arguments", findTokenOffset(tokens, sql, fn));
    }
    if (msg.rfind("no such table: ", 0) == 0) return OraError(942, "ORA-00942: table or view does not exist");
    // The name is sought in steps: from the index SQLite names, then from a key over the listed
    // columns, then from a unique index over them, and at last SQLite's own list is shown as it
    // is.
    if (msg.find("UNIQUE constraint failed: ") != std::string::npos) {
        std::string cols = after("UNIQUE constraint failed: ");
        std::string name;
        // the index that compares the null parts of a key of several columns is named after the
        // key with a double quote and KEY appended
        if (cols.rfind("index '", 0) == 0 && cols.size() > 12 &&
            cols.compare(cols.size() - 5, 5, "\"KEY'") == 0) {
            // The 12 characters taken off are the 7 of the opening "index '" and the 5 of the
            // closing "KEY' with its double quote. For index 'HR.PK"KEY' the size is 17, so 5
            // characters from position 7 remain: HR.PK.
            std::string phys = cols.substr(7, cols.size() - 12);
            size_t dot = phys.find('.');
            if (dot != std::string::npos) {
                std::string owner = phys.substr(0, dot), index = phys.substr(dot + 1);
                name = plainNamePart(owner) + "." + plainNamePart(index);
            }
        }
        if (name.empty() && target) {
            std::vector<std::string> list;
            size_t p = 0;
            // SQLite lists the columns as table-qualified names parted by a comma and a blank.
            // "HR.EMP.ID, HR.EMP.NO" becomes ID and NO, since lastPart drops all up to the last
            // dot. After the last name p lies past the end and the loop stops.
            while (p < cols.size()) {
                size_t c = cols.find(", ", p);
                if (c == std::string::npos) c = cols.size();
                list.push_back(lastPart(cols.substr(p, c - p)));
                p = c + 2;
            }
            // Primary and unique keys are tried first, because a violation is reported under its
            // constraint's name when there is one. An index name is looked up just for columns
            // that no such key covers.
            std::string key = keyConstraintOn(s, target->owner, target->name, list, "PU");
            if (!key.empty())
                name = target->owner + "." + key;
            else {
                // the unique index over exactly these columns, under its own owner's name
                std::string want;
                for (const auto& c : list)
                    want += (want.empty() ? "" : ",") + c;
                // The columns must match in number and order: the subquery joins them by position
                // with commas, and the result is compared with want, for example "ID,NO". The
                // index owner is selected as well, since it can differ from the owner of the
                // table.
                auto idx = queryRows(
                    s,
                    "SELECT I.OWNER, I.INDEX_NAME FROM \"SYS.IND$\" I WHERE I.TABLE_OWNER=?1 AND "
                    "I.TABLE_NAME=?2 "
                    "AND I.UNIQUENESS='UNIQUE' AND (SELECT group_concat(COLUMN_NAME, ',') FROM (SELECT "
                    "COLUMN_NAME "
                    "FROM \"SYS.ICOL$\" K WHERE K.INDEX_OWNER=I.OWNER AND K.INDEX_NAME=I.INDEX_NAME ORDER BY "
                    "COLUMN_POSITION)) = ?3",
                    {Value::text(target->owner), Value::text(target->name), Value::text(want)});
                if (!idx.empty()) name = idx[0].str(0) + "." + idx[0].str(1);
            }
        }
        if (name.empty()) name = cols;
        return OraError(1, "ORA-00001: unique constraint (" + name + ") violated");
    }
    if (msg.find("NOT NULL constraint failed: ") != std::string::npos) {
        std::string col = after("NOT NULL constraint failed: ");
        std::string c = lastPart(col);
        // Cuts the column and the dot before it from the end. For "HR.EMP.NAME" it keeps 11 - 4 -
        // 1 = 6 characters, "HR.EMP", which then splits at its first dot into HR and EMP. The
        // inner condition avoids taking off a dot that is not there, which would make the length
        // wrap below zero.
        std::string tbl = col.substr(0, col.size() - c.size() - (col.size() > c.size() ? 1 : 0));
        std::string owner = tbl.substr(0, tbl.find('.'));
        std::string table = tbl.find('.') == std::string::npos ? tbl : tbl.substr(tbl.find('.') + 1);
        std::string q = "(\"" + owner + "\".\"" + table + "\".\"" + c + "\")";
        if (stmtType == 2) return OraError(1407, "ORA-01407: cannot update " + q + " to NULL");
        return OraError(1400, "ORA-01400: cannot insert NULL into " + q);
    }
    if (msg.find("CHECK constraint failed: ") != std::string::npos) {
        std::string name = after("CHECK constraint failed: ");
        // a NOT NULL constraint enabled without validation is enforced as a check: its error
        // is still the one of a missing value
        if (size_t dot = name.find('.'); dot != std::string::npos) {
            // Looks for a check constraint of this name whose stored condition is exactly the
            // quoted column followed by IS NOT NULL. The comparison is textual, so a condition
            // with another spelling or a further term finds no row and is reported as an ordinary
            // check below.
            auto nn =
                queryRows(s,
                          "SELECT C.TABLE_NAME, K.COLUMN_NAME FROM \"SYS.CON$\" C JOIN \"SYS.CCOL$\" K ON "
                          "K.OWNER=C.OWNER AND K.CONSTRAINT_NAME=C.CONSTRAINT_NAME WHERE C.OWNER=?1 AND "
                          "C.CONSTRAINT_NAME=?2 AND C.CONSTRAINT_TYPE='C' AND C.SEARCH_CONDITION='\"' || "
                          "K.COLUMN_NAME || '\" IS NOT NULL'",
                          {Value::text(name.substr(0, dot)), Value::text(name.substr(dot + 1))});
            if (!nn.empty()) {
                std::string q =
                    "(\"" + name.substr(0, dot) + "\".\"" + nn[0].str(0) + "\".\"" + nn[0].str(1) + "\")";
                if (stmtType == 2) return OraError(1407, "ORA-01407: cannot update " + q + " to NULL");
                return OraError(1400, "ORA-01400: cannot insert NULL into " + q);
            }
        }
        return OraError(2290, "ORA-02290: check constraint (" + name + ") violated");
    }
    // SQLite does not say which foreign key failed, so the constraint is picked from the
    // dictionary by the target table and the kind of statement. Where several keys qualify, the
    // first row returned supplies the name.
    if (msg.find("FOREIGN KEY constraint failed") != std::string::npos) {
        // Stays in the message when there is no target or the dictionary has no matching
        // constraint.
        std::string name = "?";
        if (target) {
            // Here the target is the parent, so the search runs backwards: foreign keys of
            // whatever table whose referenced constraint belongs to the target.
            if (stmtType == 3) {
                auto rows =
                    queryRows(s,
                              "SELECT OWNER, CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE CONSTRAINT_TYPE='R' AND "
                              "(R_OWNER, R_CONSTRAINT_NAME) IN (SELECT OWNER, CONSTRAINT_NAME FROM "
                              "\"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2)",
                              {Value::text(target->owner), Value::text(target->name)});
                if (!rows.empty()) name = rows[0].str(0) + "." + rows[0].str(1);
            } else {
                // Otherwise the target is taken as the child first, and its own foreign keys are
                // searched.
                auto rows =
                    queryRows(s,
                              "SELECT CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE CONSTRAINT_TYPE='R' AND "
                              "OWNER=?1 AND TABLE_NAME=?2",
                              {Value::text(target->owner), Value::text(target->name)});
                if (!rows.empty()) name = target->owner + "." + rows[0].str(0);
                // An updated table without foreign keys of its own cannot lack a parent, so the
                // failure must come from a referenced key that was changed while child rows still
                // point at it. The error is then ORA-02292 and not ORA-02291.
                if (rows.empty() && stmtType == 2) {
                    rows = queryRows(
                        s,
                        "SELECT OWNER, CONSTRAINT_NAME FROM \"SYS.CON$\" WHERE CONSTRAINT_TYPE='R' AND "
                        "(R_OWNER, R_CONSTRAINT_NAME) IN (SELECT OWNER, CONSTRAINT_NAME FROM "
                        "\"SYS.CON$\" WHERE OWNER=?1 AND TABLE_NAME=?2)",
                        {Value::text(target->owner), Value::text(target->name)});
                    if (!rows.empty())
                        return OraError(2292, "ORA-02292: integrity constraint (" + rows[0].str(0) + "." +
                                                  rows[0].str(1) + ") violated - child record found");
                }
            }
        }
        if (stmtType == 3)
            return OraError(2292,
                            "ORA-02292: integrity constraint (" + name + ") violated - child record found");
        return OraError(2291,
                        "ORA-02291: integrity constraint (" + name + ") violated - parent key not found");
    }
    if (msg.find(" values for ") != std::string::npos && msg.find(" columns") != std::string::npos) {
        // Finds the blank before the first number, if there is one. For "3 values for 4 columns"
        // none exists, so have is read from the start as 3; want is read 12 characters behind the
        // start of " values for " as 4, and 3 < 4 gives ORA-00947.
        size_t hp = msg.rfind(' ', msg.find(" values for ") - 1);
        int have = std::atoi(msg.c_str() + (hp == std::string::npos ? 0 : hp + 1)),
            want = std::atoi(msg.c_str() + msg.find(" values for ") + 12);
        if (have < want) return OraError(947, "ORA-00947: not enough values");
        return OraError(913, "ORA-00913: too many values");
    }
    if (msg.find(" has no column named ") != std::string::npos) {
        std::string col = after(" has no column named ");
        return OraError(904, "ORA-00904: \"" + col + "\": invalid identifier",
                        findTokenOffset(tokens, sql, col));
    }
    if (msg.find("cannot modify ") != std::string::npos &&
        msg.find("because it is a view") != std::string::npos)
        return OraError(1732, "ORA-01732: data manipulation operation not legal on this view");
    // The message quotes the offending text, which is cut out between the double quotes. It is
    // searched in the SQL itself and not among the tokens, so the position is that of its first
    // occurrence.
    if (msg.rfind("unrecognized token: ", 0) == 0) {
        std::string tok = after("unrecognized token: \"");
        tok = tok.substr(0, tok.find('"'));
        int off = 0;
        if (sql) {
            size_t p = sql->find(tok);
            if (p != std::string::npos) off = charOffset(*sql, p);
        }
        return OraError(911, "ORA-00911: invalid character", off);
    }
    if (msg.find("parser stack overflow") != std::string::npos) return nestingTooDeep();
    // the limits of SQLite that a statement can still reach, named in Oracle's words
    if (msg.find("Expression tree is too large") != std::string::npos)
        return OraError(3001,
                        "ORA-03001: unimplemented feature: an expression more than 1000 operators deep");
    if (msg.find("too many terms in compound SELECT") != std::string::npos)
        return OraError(3001, "ORA-03001: unimplemented feature: more than 500 branches of a compound query");
    if (msg.find("too many arguments on function") != std::string::npos)
        return OraError(939, "ORA-00939: too many arguments for function");
    if (msg.find("row value misused") != std::string::npos)
        return OraError(920, "ORA-00920: invalid relational operator");
    if (msg.find(" columns but ") != std::string::npos &&
        msg.find(" values were supplied") != std::string::npos) {
        // For "table T has 3 columns but 2 values were supplied" want becomes 3 and have 2, which
        // gives ORA-00947. The order of the two numbers is the reverse of the " values for "
        // message above. The added 5 and 13 are the lengths of the searched texts.
        int want = std::atoi(msg.c_str() + msg.find(" has ") + 5);
        int have = std::atoi(msg.c_str() + msg.find(" columns but ") + 13);
        if (have < want) return OraError(947, "ORA-00947: not enough values");
        return OraError(913, "ORA-00913: too many values");
    }
    if (msg.find("GROUP BY term out of range") != std::string::npos)
        return OraError(979, "ORA-00979: not a GROUP BY expression");
    if (msg.find("sub-select returns") != std::string::npos)
        return OraError(913, "ORA-00913: too many values");
    if (msg.find("ORDER BY term out of range") != std::string::npos)
        return OraError(1785, "ORA-01785: ORDER BY item must be the number of a SELECT-list expression");
    if (msg.find("HAVING clause on a non-aggregate query") != std::string::npos)
        return OraError(979, "ORA-00979: not a GROUP BY expression");
    if (msg.find("parameters are not allowed in views") != std::string::npos)
        return OraError(1027, "ORA-01027: bind variables not allowed for data definition operations");
    if (msg.find("aggregate functions are not allowed in the GROUP BY clause") != std::string::npos)
        return OraError(934, "ORA-00934: group function is not allowed here");
    if (msg.find("is circularly defined") != std::string::npos)
        return OraError(1731, "ORA-01731: circular view definition encountered");
    if (msg.find("misuse of aliased window function") != std::string::npos ||
        msg.find("misuse of window function") != std::string::npos)
        return OraError(30483, "ORA-30483: window  functions are not allowed here");
    if (msg.find("circular reference") != std::string::npos)
        return OraError(32031, "ORA-32031: illegal reference of a query name in WITH clause");
    if (msg.find("misuse of aggregate") != std::string::npos ||
        msg.find("misuse of aliased aggregate") != std::string::npos)
        return OraError(934, "ORA-00934: group function is not allowed here");
    if (msg.find("syntax error") != std::string::npos || msg.find("incomplete input") != std::string::npos) {
        int off = 0;
        // The word behind near is looked up as a token; for near "FROM" the position of the first
        // FROM token is reported. A message without that part, or a word that is neither an
        // identifier nor a quoted name, leaves the offset at 0.
        size_t q = msg.find("near \"");
        if (q != std::string::npos) {
            std::string w = msg.substr(q + 6);
            w = w.substr(0, w.find('"'));
            off = findTokenOffset(tokens, sql, w);
        }
        return OraError(933, "ORA-00933: SQL command not properly ended", off);
    }
    if (msg.find("ambiguous column name: ") != std::string::npos) {
        std::string col = after("ambiguous column name: ");
        // Only the column part is searched, as a qualified name is spread over several tokens.
        return OraError(918, "ORA-00918: column ambiguously defined",
                        findTokenOffset(tokens, sql, lastPart(col)));
    }
    if (msg.find("SELECTs to the left and right of") != std::string::npos)
        return OraError(1789, "ORA-01789: query block has incorrect number of result columns");
    if (msg.find("datatype mismatch") != std::string::npos)
        return OraError(932, "ORA-00932: inconsistent datatypes");
    if (primary == SQLITE_TOOBIG)
        return OraError(1489, "ORA-01489: result of string concatenation is too long");
    if (primary == SQLITE_FULL || primary == SQLITE_IOERR) {
        // the table the statement writes (else one the transaction changed, else the dictionary
        // that DDL writes) and its tablespace
        std::string owner = "SYS", table = "OBJ$", tablespace = "SYSTEM";
        // A target that is not a table, such as a view, holds no storage to name, so it takes the
        // other branch.
        if (target && target->type == "TABLE") {
            owner = target->owner;
            table = target->name;
        } else {
            // The set of changed tables is read under its mutex. The first entry with a dot and
            // without a dollar sign wins, which passes over dictionary tables such as SYS.CON$; if
            // none fits, SYS.OBJ$ in SYSTEM stays.
            std::lock_guard<std::mutex> lock(s.changedMutex);
            for (const std::string& phys : s.changedTables)
                if (const size_t dot = phys.find('.');
                    dot != std::string::npos && phys.find('$') == std::string::npos) {
                    owner = plainNamePart(phys.substr(0, dot));
                    table = plainNamePart(phys.substr(dot + 1));
                    break;
                }
        }
        if (owner != "SYS") {
            tablespace = "USERS";
            // The lookup queries a database that has just failed. An OraError from it is dropped
            // and USERS kept, so that the disk error reaches the caller and not the failure of the
            // lookup.
            try {
                tablespace = tablespaceOf(s, owner, table);
            } catch (const OraError&) {
            }
        }
        // a write the system refused for want of space may come back as an I/O error
        const int full =
            primary == SQLITE_IOERR && s.db && sqlite3_system_errno(s.db) == ENOSPC ? SQLITE_FULL : rc;
        // The full result code is handed on, not the primary one, because diskError tells reads
        // from writes by the extended part. File 1 goes with SYSTEM and file 4 with other
        // tablespaces.
        return diskError(full, owner, table, tablespace, tablespace == "SYSTEM" ? 1 : 4);
    }
    if (primary == SQLITE_READONLY) return OraError(16000, "ORA-16000: database open for read-only access");
    // The last resort keeps SQLite's text in the arguments, so an unmapped failure can still be
    // diagnosed from the error.
    return OraError(600, "ORA-00600: internal error code, arguments: [sqlite], [" + msg + "]");
}

// Needs the extended result code: with a bare SQLITE_IOERR a failed read would be worded as a
// write. The table and tablespace appear only in the message for a full disk, the file only in the
// I/O ones.
OraError diskError(int rc, const std::string& owner, const std::string& table, const std::string& tablespace,
                   int file)
{
    const int primary = rc & 0xff;
    if (primary == SQLITE_FULL) // the file grows by 128 blocks
        return OraError(1653, "ORA-01653: unable to extend table " + owner + "." + table +
                                  " by 128 in tablespace " + tablespace);
    // A code that is neither a full disk nor an I/O error yields code 0 and an empty text, which a
    // caller can test to learn that nothing was mapped.
    if (primary != SQLITE_IOERR) return OraError(0, "");
    const bool reading = rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ;
    // the block of a failed write to the database file: the USERS files are its first 10 MB
    // (file 4) and the rest (file 5)
    int64_t block = 0;
    if (const int64_t at = lastFailedDatabaseWrite(); !reading && at >= 0 && file == 4) {
        // The failed write's byte offset is divided into blocks of 8192 bytes, and 1280 of them
        // make 10 MB. Offset 12000000 is block 1464, so it is shown as file 5, block 184. Reads,
        // an unknown offset and other file numbers keep block 0.
        block = at / 8192;
        if (block >= 1280) {
            file = 5;
            block -= 1280;
        }
    }
    const std::string where = std::to_string(file) + " (block # " + std::to_string(block) + ")";
    if (reading)
        return OraError(1115, "ORA-01115: IO error reading block from file " + where +
                                  "\nORA-27072: File I/O error");
    return OraError(1114,
                    "ORA-01114: IO error writing block to file " + where + "\nORA-27072: File I/O error");
}

// Finds a constraint over exactly these columns in this order, by comparing both lists joined with
// commas. types is a set of letters: instr accepts a constraint whose type letter occurs in it, so
// "PU" admits both P and U. The result is the name without its owner, or an empty string when
// nothing matches.
std::string keyConstraintOn(SessionCore& s, const std::string& owner, const std::string& table,
                            const std::vector<std::string>& columns, const std::string& types)
{
    std::string want;
    for (const auto& c : columns)
        want += (want.empty() ? "" : ",") + c;
    auto rows =
        queryRows(s,
                  "SELECT C.CONSTRAINT_NAME FROM \"SYS.CON$\" C WHERE C.OWNER=?1 AND C.TABLE_NAME=?2 AND "
                  "instr(?4, C.CONSTRAINT_TYPE) > 0 AND (SELECT group_concat(COLUMN_NAME, ',') FROM (SELECT "
                  "COLUMN_NAME FROM \"SYS.CCOL$\" K WHERE K.OWNER=C.OWNER AND K.CONSTRAINT_NAME="
                  "C.CONSTRAINT_NAME ORDER BY POSITION)) = ?3",
                  {Value::text(owner), Value::text(table), Value::text(want), Value::text(types)});
    return rows.empty() ? std::string() : rows[0].str(0);
}

} // namespace zelvar::embedded
