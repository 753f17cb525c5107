/*
 * Works out the command type of a tokenized statement and answers questions about such types. The
 * leading words lead to a number, either by direct tests on the verb or, for CREATE, ALTER and
 * DROP, through the kindWords table. That number is the key into the commands table, which gives
 * the name, tells whether the server runs such statements and supplies the rows of the view. Both
 * tables are constant, so the functions share no changing state and may be called in any order.
 */
#include "embedded/sql/SqlCommands.h"

#include "embedded/sql/SqlTokenizer.h"

namespace zelvar::embedded {

namespace {

// The lookups stop at the first row with the wanted type, so a number may appear only once in the
// list.
struct Command {
    int type;
    const char* name;
    bool runs; // the server carries statements of this kind out (or refuses one form with its error)
};

// The command types as the server reports them in V$SQLAREA.COMMAND_TYPE.
const Command commands[] = {
    {1, "CREATE TABLE", true},
    {2, "INSERT", true},
    {3, "SELECT", true},
    {4, "CREATE CLUSTER", true},
    {5, "ALTER CLUSTER", false},
    {6, "UPDATE", true},
    {7, "DELETE", true},
    {8, "DROP CLUSTER", true},
    {9, "CREATE INDEX", true},
    {10, "DROP INDEX", true},
    {11, "ALTER INDEX", true},
    {12, "DROP TABLE", true},
    {13, "CREATE SEQUENCE", true},
    {14, "ALTER SEQUENCE", true},
    {15, "ALTER TABLE", true},
    {16, "DROP SEQUENCE", true},
    {17, "GRANT OBJECT", true},
    {18, "REVOKE OBJECT", true},
    {19, "CREATE SYNONYM", true},
    {20, "DROP SYNONYM", true},
    {21, "CREATE VIEW", true},
    {22, "DROP VIEW", true},
    {23, "VALIDATE INDEX", false},
    {24, "CREATE PROCEDURE", true},
    {25, "ALTER PROCEDURE", true},
    {26, "LOCK TABLE", true},
    {27, "NO-OP", false},
    {28, "RENAME", true},
    {29, "COMMENT", true},
    {30, "AUDIT OBJECT", false},
    {31, "NOAUDIT OBJECT", false},
    {32, "CREATE DATABASE LINK", true},
    {33, "DROP DATABASE LINK", true},
    {34, "CREATE DATABASE", false},
    {35, "ALTER DATABASE", true},
    {36, "CREATE ROLLBACK SEG", true},
    {37, "ALTER ROLLBACK SEG", true},
    {38, "DROP ROLLBACK SEG", true},
    {39, "CREATE TABLESPACE", true},
    {40, "ALTER TABLESPACE", true},
    {41, "DROP TABLESPACE", true},
    {42, "ALTER SESSION", true},
    {43, "ALTER USER", true},
    {44, "COMMIT", true},
    {45, "ROLLBACK", true},
    {46, "SAVEPOINT", true},
    {47, "PL/SQL EXECUTE", true},
    {48, "SET TRANSACTION", true},
    {49, "ALTER SYSTEM", true},
    {50, "EXPLAIN", true},
    {51, "CREATE USER", true},
    {52, "CREATE ROLE", true},
    {53, "DROP USER", true},
    {54, "DROP ROLE", true},
    {55, "SET ROLE", false},
    {56, "CREATE SCHEMA", false},
    {57, "CREATE CONTROL FILE", false},
    {59, "CREATE TRIGGER", true},
    {60, "ALTER TRIGGER", true},
    {61, "DROP TRIGGER", true},
    {62, "ANALYZE TABLE", true},
    {63, "ANALYZE INDEX", true},
    {64, "ANALYZE CLUSTER", false},
    {65, "CREATE PROFILE", true},
    {66, "DROP PROFILE", true},
    {67, "ALTER PROFILE", true},
    {68, "DROP PROCEDURE", true},
    {70, "ALTER RESOURCE COST", false},
    {71, "CREATE MATERIALIZED VIEW LOG", false},
    {72, "ALTER MATERIALIZED VIEW LOG", false},
    {73, "DROP MATERIALIZED VIEW LOG", false},
    {74, "CREATE MATERIALIZED VIEW", false},
    {75, "ALTER MATERIALIZED VIEW", false},
    {76, "DROP MATERIALIZED VIEW", true},
    {77, "CREATE TYPE", true},
    {78, "DROP TYPE", true},
    {79, "ALTER ROLE", true},
    {80, "ALTER TYPE", true},
    {81, "CREATE TYPE BODY", true},
    {82, "ALTER TYPE BODY", false},
    {83, "DROP TYPE BODY", true},
    {84, "DROP LIBRARY", true},
    {85, "TRUNCATE TABLE", true},
    {86, "TRUNCATE CLUSTER", false},
    {88, "ALTER VIEW", true},
    {91, "CREATE FUNCTION", true},
    {92, "ALTER FUNCTION", true},
    {93, "DROP FUNCTION", true},
    {94, "CREATE PACKAGE", true},
    {95, "ALTER PACKAGE", true},
    {96, "DROP PACKAGE", true},
    {97, "CREATE PACKAGE BODY", true},
    {98, "ALTER PACKAGE BODY", false},
    {99, "DROP PACKAGE BODY", true},
    {157, "CREATE DIRECTORY", true},
    {158, "DROP DIRECTORY", true},
    {159, "CREATE LIBRARY", true},
    {160, "CREATE JAVA", true},
    {161, "ALTER JAVA", false},
    {162, "DROP JAVA", true},
    {170, "CALL METHOD", false},
    {189, "UPSERT", false},
    {197, "PURGE USER RECYCLEBIN", true},
    {198, "PURGE DBA RECYCLEBIN", true},
    {199, "PURGE TABLESPACE", false},
    {200, "PURGE TABLE", true},
    {201, "PURGE INDEX", true},
    {202, "UNDROP OBJECT", true},
    {204, "FLASHBACK DATABASE", false},
    {205, "FLASHBACK TABLE", false},
};

// The kind word after CREATE / ALTER / DROP and the command it makes.
struct KindWord {
    const char* word;
    // 0 where the verb does not go with the word: DROP SESSION finds {"SESSION", 0, 42, 0} and
    // gives 0, the same as an unknown statement.
    int create, alter, drop;
};
// Kinds that need a look at the words after them, such as DATABASE and MATERIALIZED, have no row
// and are handled in commandTypeOf. PACKAGE and TYPE stand for the specification; their BODY forms
// have numbers of their own.
const KindWord kindWords[] = {
    {"TABLE", 1, 15, 12},      {"CLUSTER", 4, 5, 8},       {"INDEX", 9, 11, 10},
    {"SEQUENCE", 13, 14, 16},  {"SYNONYM", 19, 0, 20},     {"VIEW", 21, 88, 22},
    {"PROCEDURE", 24, 25, 68}, {"TABLESPACE", 39, 40, 41}, {"SESSION", 0, 42, 0},
    {"USER", 51, 43, 53},      {"SYSTEM", 0, 49, 0},       {"ROLE", 52, 79, 54},
    {"SCHEMA", 56, 0, 0},      {"CONTROLFILE", 57, 0, 0},  {"TRIGGER", 59, 60, 61},
    {"PROFILE", 65, 67, 66},   {"RESOURCE", 0, 70, 0},     {"TYPE", 77, 80, 78},
    {"FUNCTION", 91, 92, 93},  {"PACKAGE", 94, 95, 96},    {"DIRECTORY", 157, 0, 158},
    {"LIBRARY", 159, 0, 84},   {"JAVA", 160, 161, 162},
};

} // namespace

// The tokens must hold one that is not an opening parenthesis, because the first loop has no bound
// of its own. Apart from FLASHBACK, only the leading words count, so a statement with errors
// further on still gets a type.
int commandTypeOf(const std::vector<Token>& t)
{
    size_t i = 0;
    while (t[i].is("("))
        ++i;
    const Token& verb = t[i++];
    // Clamps the index to endIndex, so that looking ahead in a short statement such as a bare SET
    // stays within the tokens.
    auto at = [&](size_t k) -> const Token& { return t[std::min(k, endIndex(t))]; };
    if (verb.is("SELECT") || verb.is("WITH")) return 3;
    if (verb.is("INSERT")) return 2;
    if (verb.is("UPDATE")) return 6;
    if (verb.is("DELETE")) return 7;
    // The list names this type UPSERT.
    if (verb.is("MERGE")) return 189;
    if (verb.is("COMMIT")) return 44;
    if (verb.is("ROLLBACK")) return 45;
    if (verb.is("SAVEPOINT")) return 46;
    if (verb.is("BEGIN") || verb.is("DECLARE")) return 47;
    if (verb.is("EXPLAIN")) return 50;
    if (verb.is("GRANT")) return 17;
    if (verb.is("REVOKE")) return 18;
    if (verb.is("AUDIT")) return 30;
    if (verb.is("NOAUDIT")) return 31;
    if (verb.is("RENAME")) return 28;
    if (verb.is("COMMENT")) return 29;
    if (verb.is("LOCK")) return 26;
    if (verb.is("CALL")) return 170;
    if (verb.is("SET")) return at(i).is("TRANSACTION") ? 48 : at(i).is("ROLE") ? 55 : 0;
    if (verb.is("TRUNCATE")) return at(i).is("CLUSTER") ? 86 : 85;
    if (verb.is("ANALYZE")) return at(i).is("INDEX") ? 63 : at(i).is("CLUSTER") ? 64 : 62;
    if (verb.is("PURGE")) {
        if (at(i).is("RECYCLEBIN")) return 197;
        if (at(i).is("DBA_RECYCLEBIN")) return 198;
        if (at(i).is("TABLESPACE")) return 199;
        if (at(i).is("INDEX")) return 201;
        return 200;
    }
    if (verb.is("FLASHBACK")) {
        if (at(i).is("DATABASE")) return 204;
        // TO BEFORE DROP brings a dropped table back
        for (size_t k = i; k < endIndex(t); ++k)
            if (t[k].is("BEFORE") && t[k + 1].is("DROP")) return 202;
        return 205;
    }
    const bool create = verb.is("CREATE"), alter = verb.is("ALTER"), drop = verb.is("DROP");
    if (!create && !alter && !drop) return 0;
    // the words before the kind
    for (bool more = true; more;) {
        // The words may come in another order than the list below, so passes go on until one finds
        // nothing. For CREATE OR REPLACE EDITIONABLE FORCE VIEW the first pass takes OR, REPLACE
        // and EDITIONABLE, the second FORCE, which stands earlier in the list.
        more = false;
        // After CREATE, TEMPORARY is skipped only before TABLE or TABLESPACE. CREATE TEMPORARY
        // VIEW therefore stops on TEMPORARY, matches no kind and gives 0, while CREATE GLOBAL
        // TEMPORARY TABLE gives 1.
        for (const char* w : {"OR", "REPLACE", "FORCE", "NOFORCE", "EDITIONABLE", "NONEDITIONABLE", "GLOBAL",
                              "TEMPORARY", "PUBLIC", "UNIQUE", "BITMAP", "SHARED", "UNDO", "BIGFILE",
                              "SMALLFILE", "AND", "RESOLVE", "COMPILE", "NOCOMPILE"})
            if (at(i).is(w) &&
                !(at(i).is("TEMPORARY") && create && !at(i + 1).is("TABLE") && !at(i + 1).is("TABLESPACE"))) {
                ++i;
                more = true;
            }
    }
    const Token& kind = at(i);
    const Token& next = at(i + 1);
    // The next word decides: CREATE PUBLIC DATABASE LINK has lost PUBLIC above and gives 32,
    // CREATE DATABASE gives 34. ALTER DATABASE LINK and DROP DATABASE give 0.
    if (kind.is("DATABASE")) {
        if (next.is("LINK")) return create ? 32 : drop ? 33 : 0;
        return create ? 34 : alter ? 35 : 0;
    }
    if (kind.is("ROLLBACK")) return create ? 36 : alter ? 37 : 38;
    if (kind.is("MATERIALIZED") || kind.is("SNAPSHOT")) {
        // LOG stands two words after MATERIALIZED (MATERIALIZED VIEW LOG) but one after SNAPSHOT.
        const bool log = at(i + (kind.is("SNAPSHOT") ? 1 : 2)).is("LOG");
        if (log) return create ? 71 : alter ? 72 : 73;
        return create ? 74 : alter ? 75 : 76;
    }
    // Has to come before the table search, which would match PACKAGE or TYPE alone and report a
    // body as its specification: CREATE PACKAGE BODY is 97, not 94.
    if ((kind.is("PACKAGE") || kind.is("TYPE")) && next.is("BODY")) {
        const bool package = kind.is("PACKAGE");
        return create ? (package ? 97 : 81) : alter ? (package ? 98 : 82) : (package ? 99 : 83);
    }
    for (const KindWord& k : kindWords)
        if (kind.is(k.word)) return create ? k.create : alter ? k.alter : k.drop;
    return 0;
}

std::string commandName(int type)
{
    for (const Command& c : commands)
        if (c.type == type) return c.name;
    return {};
}

bool commandRuns(int type)
{
    for (const Command& c : commands)
        if (c.type == type) return c.runs;
    // An unknown type, 0 included, counts as one the server does not run.
    return false;
}

std::vector<std::pair<int, std::string>> commandsRun()
{
    std::vector<std::pair<int, std::string>> out;
    for (const Command& c : commands)
        if (c.runs) out.emplace_back(c.type, c.name);
    return out;
}

// Builds the view as one constant query with a SELECT for each row of the list. The names are put
// between quotes as they stand, so a new name must not contain an apostrophe.
std::pair<std::string, std::string> sqlCommandView()
{
    std::string rows;
    for (const Command& c : commands) {
        // Only the first SELECT names the columns, because a compound query takes its column names
        // from there.
        if (rows.empty())
            rows = "SELECT " + std::to_string(c.type) + " AS COMMAND_TYPE, '" + c.name + "' AS COMMAND_NAME";
        else
            rows += " UNION ALL SELECT " + std::to_string(c.type) + ", '" + c.name + "'";
    }
    // the outer CAST gives the column number affinity, so that a text bind compares as
    // a number, as Oracle converts it
    return {"V_$SQLCOMMAND",
            "SELECT CAST(COMMAND_TYPE AS NUMBER) AS COMMAND_TYPE, COMMAND_NAME FROM (" + rows + ")"};
}

} // namespace zelvar::embedded
