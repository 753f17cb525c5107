/*
 * Builds the text of a view that pairs command numbers with their names. The pairs stand in a
 * constant array, and one function joins them into a single compound SELECT, so the view needs no
 * stored table behind it. Nothing is executed here: the caller receives the view's name and its
 * query as strings. No state is kept between calls, and each call builds the same text again.
 */
#include "SqlCommands.h"

namespace zelvar::embedded {

namespace {

// The number is stored with the name because the sequence has gaps (57 is followed by 59), so an
// array index could not stand for it. The name is put between single quotes in the SQL as it is,
// so it must contain no single quote.
struct Command {
    int type;
    const char* name;
};

// The command types as the server reports them in V$SQLAREA.COMMAND_TYPE.
const Command commands[] = {
    {1, "CREATE TABLE"},
    {2, "INSERT"},
    {3, "SELECT"},
    {4, "CREATE CLUSTER"},
    {5, "ALTER CLUSTER"},
    {6, "UPDATE"},
    {7, "DELETE"},
    {8, "DROP CLUSTER"},
    {9, "CREATE INDEX"},
    {10, "DROP INDEX"},
    {11, "ALTER INDEX"},
    {12, "DROP TABLE"},
    {13, "CREATE SEQUENCE"},
    {14, "ALTER SEQUENCE"},
    {15, "ALTER TABLE"},
    {16, "DROP SEQUENCE"},
    {17, "GRANT OBJECT"},
    {18, "REVOKE OBJECT"},
    {19, "CREATE SYNONYM"},
    {20, "DROP SYNONYM"},
    {21, "CREATE VIEW"},
    {22, "DROP VIEW"},
    {23, "VALIDATE INDEX"},
    {24, "CREATE PROCEDURE"},
    {25, "ALTER PROCEDURE"},
    {26, "LOCK TABLE"},
    {27, "NO-OP"},
    {28, "RENAME"},
    {29, "COMMENT"},
    {30, "AUDIT OBJECT"},
    {31, "NOAUDIT OBJECT"},
    {32, "CREATE DATABASE LINK"},
    {33, "DROP DATABASE LINK"},
    {34, "CREATE DATABASE"},
    {35, "ALTER DATABASE"},
    {36, "CREATE ROLLBACK SEG"},
    {37, "ALTER ROLLBACK SEG"},
    {38, "DROP ROLLBACK SEG"},
    {39, "CREATE TABLESPACE"},
    {40, "ALTER TABLESPACE"},
    {41, "DROP TABLESPACE"},
    {42, "ALTER SESSION"},
    {43, "ALTER USER"},
    {44, "COMMIT"},
    {45, "ROLLBACK"},
    {46, "SAVEPOINT"},
    {47, "PL/SQL EXECUTE"},
    {48, "SET TRANSACTION"},
    {49, "ALTER SYSTEM"},
    {50, "EXPLAIN"},
    {51, "CREATE USER"},
    {52, "CREATE ROLE"},
    {53, "DROP USER"},
    {54, "DROP ROLE"},
    {55, "SET ROLE"},
    {56, "CREATE SCHEMA"},
    {57, "CREATE CONTROL FILE"},
    {59, "CREATE TRIGGER"},
    {60, "ALTER TRIGGER"},
    {61, "DROP TRIGGER"},
    {62, "ANALYZE TABLE"},
    {63, "ANALYZE INDEX"},
    {64, "ANALYZE CLUSTER"},
    {65, "CREATE PROFILE"},
    {66, "DROP PROFILE"},
    {67, "ALTER PROFILE"},
    {68, "DROP PROCEDURE"},
    {70, "ALTER RESOURCE COST"},
    {71, "CREATE MATERIALIZED VIEW LOG"},
    {72, "ALTER MATERIALIZED VIEW LOG"},
    {73, "DROP MATERIALIZED VIEW LOG"},
    {74, "CREATE MATERIALIZED VIEW"},
    {75, "ALTER MATERIALIZED VIEW"},
    {76, "DROP MATERIALIZED VIEW"},
    {77, "CREATE TYPE"},
    {78, "DROP TYPE"},
    {79, "ALTER ROLE"},
    {80, "ALTER TYPE"},
    {81, "CREATE TYPE BODY"},
    {82, "ALTER TYPE BODY"},
    {83, "DROP TYPE BODY"},
    {84, "DROP LIBRARY"},
    {85, "TRUNCATE TABLE"},
    {86, "TRUNCATE CLUSTER"},
    {88, "ALTER VIEW"},
    {91, "CREATE FUNCTION"},
    {92, "ALTER FUNCTION"},
    {93, "DROP FUNCTION"},
    {94, "CREATE PACKAGE"},
    {95, "ALTER PACKAGE"},
    {96, "DROP PACKAGE"},
    {97, "CREATE PACKAGE BODY"},
    {98, "ALTER PACKAGE BODY"},
    {99, "DROP PACKAGE BODY"},
    {157, "CREATE DIRECTORY"},
    {158, "DROP DIRECTORY"},
    {159, "CREATE LIBRARY"},
    {160, "CREATE JAVA"},
    {161, "ALTER JAVA"},
    {162, "DROP JAVA"},
    {170, "CALL METHOD"},
    {189, "UPSERT"},
};

} // namespace

// Returns the view's name first and its SELECT second, without a CREATE VIEW around it.
std::pair<std::string, std::string> sqlCommandView()
{
    std::string rows;
    // Each entry becomes one term of the compound SELECT, and SQLite limits their number (500 by
    // default), which bounds how far the array can grow.
    for (const Command& c : commands) {
        // Empty only before the first entry, whose SELECT must carry the aliases, since a compound
        // SELECT takes its column names from its first term. The text begins "SELECT 1 AS
        // COMMAND_TYPE, 'CREATE TABLE' AS COMMAND_NAME" and goes on with " UNION ALL SELECT 2,
        // 'INSERT'".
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
