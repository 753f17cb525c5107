// Every kind of DDL, ALTER SYSTEM/SESSION/DATABASE, GRANT/REVOKE and AUDIT statement the
// server accepts: each form either changes what the dictionary shows or is refused with an
// error; none succeeds without its effect. The table is checked against the server's own
// list of the kinds it carries out, so that a kind added to the server without a case here
// fails the test.

#include "EngineTestSupport.h"
#include "embedded/sql/SqlCommands.h"
#include "embedded/sql/SqlTokenizer.h"

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <set>

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

// Picks the session a table row runs on. Dba stands for the SYSTEM session that the running test
// logs on itself, App for the fixture's own session. The choice matters beyond privileges: the App
// rows use unqualified names and read USER_ views, which answer for the user of the session that
// asks.
enum Who { Dba, App };

// One step of the script in the table below: a statement, the session, the expected result and a
// way to look at what it did. The first test reads only the type, text and code, without running
// anything; the second one executes the rows. Fields are filled by position, so a new field has to
// go at the end or be added to every row.
struct Case {
    // Compared with what commandTypeOf finds in the tokens of the statement, so a wrong number
    // here fails the first test. It is also the key by which the coverage check finds a case for a
    // kind, and by which commandRuns is asked whether the server carries the kind out.
    int type;          // the command type the statement has
    // The check query runs on this session too. That is what lets a row for ALTER SESSION see its
    // own NLS or schema change, and a row for an App table find it in USER_TABLES.
    Who who;           // the session it runs on
    // Written without a closing semicolon, except where stored code ends in "END;", since there
    // the semicolon belongs to the source itself.
    const char* sql;   // the statement
    // The bare number of the ORA error, so 959 stands for ORA-00959. The value 3001 asks for more
    // than the number: the message must then also begin with the "unimplemented feature" text.
    int code;          // 0: it succeeds; else the error it fails with
    // Runs after a failing statement as well, which is how a refusal is shown to have changed
    // nothing: DROP TABLESPACE SYSAUX must fail with 13501, and the count of SYSAUX must still be
    // 1. With nullptr only the error code is checked.
    const char* check; // a query of the dictionary after it (nullptr: none)
    // Rows of text cells, numbers included, so sizes are spelled out in bytes: 10M is 10 * 1024 *
    // 1024 = "10485760" and 240K is "245760". Error positions count from the word after CREATE: in
    // "PROCEDURE ZELVAR.FX_P2 IS BEGIN NULL END;" the unexpected END starts at character 38. A
    // query that answers several rows needs an ORDER BY to be comparable.
    Rows expected;     // what the query answers
};

// The order of the rows is part of the test, because they run top to bottom on one database and
// later rows build on earlier ones. FX_I is created in USERS, rebuilt into SYSAUX, stays there
// when the rebuild into FX_NO_TS fails, is made UNUSABLE, becomes VALID through a rebuild, and is
// UNUSABLE again once its table moves. FX_T counts 3 columns only because EXTRA was added to ID
// and NAME. Moving, removing or inserting a row can therefore change what the rows after it must
// expect.
const Case cases[] = {
    // tables and indexes
    {1,
     Dba,
     "CREATE TABLE ZELVAR.FX_T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(10)) TABLESPACE USERS",
     0,
     "SELECT TABLESPACE_NAME FROM DBA_TABLES WHERE OWNER = 'ZELVAR' AND TABLE_NAME = 'FX_T'",
     {{"USERS"}}},
    {1,
     Dba,
     "CREATE TABLE ZELVAR.FX_P (ID NUMBER) PARTITION BY RANGE (ID) (PARTITION P1 VALUES LESS THAN (10))",
     0,
     "SELECT PARTITION_NAME, HIGH_VALUE FROM DBA_TAB_PARTITIONS WHERE TABLE_NAME = 'FX_P'",
     {{"P1", "10"}}},
    {9,
     Dba,
     "CREATE INDEX ZELVAR.FX_I ON ZELVAR.FX_T (NAME)",
     0,
     "SELECT STATUS, TABLESPACE_NAME FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_I'",
     {{"VALID", "USERS"}}},
    {9,
     Dba,
     "CREATE INDEX ZELVAR.FX_LI ON ZELVAR.FX_T (ID, NAME) LOCAL",
     3001,
     "SELECT COUNT(*) FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_LI'",
     {{"0"}}},
    {11,
     Dba,
     "ALTER INDEX ZELVAR.FX_I REBUILD TABLESPACE SYSAUX",
     0,
     "SELECT TABLESPACE_NAME FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_I'",
     {{"SYSAUX"}}},
    {11,
     Dba,
     "ALTER INDEX ZELVAR.FX_I REBUILD TABLESPACE FX_NO_TS",
     959,
     "SELECT TABLESPACE_NAME FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_I'",
     {{"SYSAUX"}}},
    {11,
     Dba,
     "ALTER INDEX ZELVAR.FX_I INITRANS 4",
     0,
     "SELECT INI_TRANS FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_I'",
     {{"4"}}},
    {11,
     Dba,
     "ALTER INDEX ZELVAR.FX_I UNUSABLE",
     0,
     "SELECT STATUS FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_I'",
     {{"UNUSABLE"}}},
    {11,
     Dba,
     "ALTER INDEX ZELVAR.FX_I REBUILD ONLINE",
     0,
     "SELECT STATUS FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_I'",
     {{"VALID"}}},
    {11, Dba, "ALTER INDEX ZELVAR.FX_I COALESCE", 3001, nullptr, {}},
    {2, Dba, "INSERT INTO ZELVAR.FX_T (ID, NAME) VALUES (1, 'a')", 0, nullptr, {}},
    {85, Dba, "TRUNCATE TABLE ZELVAR.FX_T", 0, "SELECT COUNT(*) FROM ZELVAR.FX_T", {{"0"}}},
    {15,
     Dba,
     "ALTER TABLE ZELVAR.FX_T MOVE TABLESPACE SYSAUX",
     0,
     "SELECT T.TABLESPACE_NAME, I.STATUS FROM DBA_TABLES T, DBA_INDEXES I WHERE T.TABLE_NAME = 'FX_T' AND "
     "I.INDEX_NAME = 'FX_I'",
     {{"SYSAUX", "UNUSABLE"}}},
    {15,
     Dba,
     "ALTER TABLE ZELVAR.FX_T MOVE TABLESPACE FX_NO_TS",
     959,
     "SELECT TABLESPACE_NAME FROM DBA_TABLES WHERE TABLE_NAME = 'FX_T'",
     {{"SYSAUX"}}},
    {15,
     Dba,
     "ALTER TABLE ZELVAR.FX_T PCTFREE 30 NOLOGGING",
     0,
     "SELECT PCT_FREE, LOGGING FROM DBA_TABLES WHERE TABLE_NAME = 'FX_T'",
     {{"30", "NO"}}},
    {15, Dba, "ALTER TABLE ZELVAR.FX_T SHRINK SPACE", 3001, nullptr, {}},
    {15,
     Dba,
     "ALTER TABLE ZELVAR.FX_T ADD (EXTRA DATE)",
     0,
     "SELECT COUNT(*) FROM DBA_TAB_COLUMNS WHERE TABLE_NAME = 'FX_T'",
     {{"3"}}},
    {62,
     Dba,
     "ANALYZE TABLE ZELVAR.FX_T COMPUTE STATISTICS",
     0,
     "SELECT NUM_ROWS FROM DBA_TABLES WHERE TABLE_NAME = 'FX_T'",
     {{"0"}}},
    {63,
     Dba,
     "ANALYZE INDEX ZELVAR.FX_I COMPUTE STATISTICS",
     0,
     "SELECT COUNT(*) FROM DBA_TABLES WHERE TABLE_NAME = 'FX_T' AND LAST_ANALYZED IS NOT NULL",
     {{"1"}}},
    {29,
     Dba,
     "COMMENT ON TABLE ZELVAR.FX_T IS 'fx'",
     0,
     "SELECT COMMENTS FROM DBA_TAB_COMMENTS WHERE TABLE_NAME = 'FX_T'",
     {{"fx"}}},
    {4,
     Dba,
     "CREATE CLUSTER ZELVAR.FX_C (K NUMBER)",
     0,
     "SELECT COUNT(*) FROM ALL_CLUSTERS WHERE CLUSTER_NAME = 'FX_C'",
     {{"1"}}},
    {8,
     Dba,
     "DROP CLUSTER ZELVAR.FX_C",
     0,
     "SELECT COUNT(*) FROM ALL_CLUSTERS WHERE CLUSTER_NAME = 'FX_C'",
     {{"0"}}},
    {5, Dba, "ALTER CLUSTER ZELVAR.FX_C PCTFREE 20", 3001, nullptr, {}},
    // sequences and synonyms
    {13,
     Dba,
     "CREATE SEQUENCE ZELVAR.FX_S",
     0,
     "SELECT INCREMENT_BY FROM DBA_SEQUENCES WHERE SEQUENCE_NAME = 'FX_S'",
     {{"1"}}},
    {14,
     Dba,
     "ALTER SEQUENCE ZELVAR.FX_S INCREMENT BY 5",
     0,
     "SELECT INCREMENT_BY FROM DBA_SEQUENCES WHERE SEQUENCE_NAME = 'FX_S'",
     {{"5"}}},
    {16,
     Dba,
     "DROP SEQUENCE ZELVAR.FX_S",
     0,
     "SELECT COUNT(*) FROM DBA_SEQUENCES WHERE SEQUENCE_NAME = 'FX_S'",
     {{"0"}}},
    {19,
     Dba,
     "CREATE SYNONYM ZELVAR.FX_SYN FOR ZELVAR.FX_T",
     0,
     "SELECT TABLE_NAME FROM DBA_SYNONYMS WHERE SYNONYM_NAME = 'FX_SYN'",
     {{"FX_T"}}},
    {20,
     Dba,
     "DROP SYNONYM ZELVAR.FX_SYN",
     0,
     "SELECT COUNT(*) FROM DBA_SYNONYMS WHERE SYNONYM_NAME = 'FX_SYN'",
     {{"0"}}},
    {20, Dba, "DROP PUBLIC SYNONYM FX_NO_SYN", 1432, nullptr, {}},
    // views and stored code: a compile checks what the object reads
    {1, Dba, "CREATE TABLE ZELVAR.FX_T2 (A NUMBER)", 0, nullptr, {}},
    {21,
     Dba,
     "CREATE VIEW ZELVAR.FX_V AS SELECT A FROM ZELVAR.FX_T2 WITH READ ONLY",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_V'",
     {{"VALID"}}},
    {24,
     Dba,
     "CREATE PROCEDURE ZELVAR.FX_P1 IS N NUMBER; BEGIN SELECT COUNT(*) INTO N FROM ZELVAR.FX_T2; END;",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_P1'",
     {{"VALID"}}},
    {24,
     Dba,
     "CREATE PROCEDURE ZELVAR.FX_P2 IS BEGIN NULL END;",
     0,
     "SELECT O.STATUS, E.LINE, E.POSITION FROM DBA_OBJECTS O, DBA_ERRORS E WHERE O.OBJECT_NAME = 'FX_P2' AND "
     "E.NAME = O.OBJECT_NAME",
     {{"INVALID", "1", "38"}}},
    {24,
     Dba,
     "CREATE PROCEDURE ZELVAR.FX_P3 IS N NUMBER; BEGIN SELECT COUNT(*) INTO N FROM FX_NO_TABLE; END;",
     0,
     "SELECT O.STATUS, E.TEXT FROM DBA_OBJECTS O, DBA_ERRORS E WHERE O.OBJECT_NAME = 'FX_P3' AND E.NAME = "
     "O.OBJECT_NAME AND E.SEQUENCE = 1",
     {{"INVALID", "PL/SQL: ORA-00942: table or view does not exist"}}},
    {12,
     Dba,
     "DROP TABLE ZELVAR.FX_T2 PURGE",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_V'",
     {{"INVALID"}}},
    {88,
     Dba,
     "ALTER VIEW ZELVAR.FX_V COMPILE",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_V'",
     {{"INVALID"}}},
    {25,
     Dba,
     "ALTER PROCEDURE ZELVAR.FX_P1 COMPILE",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_P1'",
     {{"INVALID"}}},
    {1, Dba, "CREATE TABLE ZELVAR.FX_T2 (A NUMBER)", 0, nullptr, {}},
    {88,
     Dba,
     "ALTER VIEW ZELVAR.FX_V COMPILE",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_V'",
     {{"VALID"}}},
    {25,
     Dba,
     "ALTER PROCEDURE ZELVAR.FX_P1 COMPILE",
     0,
     "SELECT STATUS, (SELECT COUNT(*) FROM DBA_ERRORS WHERE NAME = 'FX_P1') FROM DBA_OBJECTS WHERE "
     "OBJECT_NAME = 'FX_P1'",
     {{"VALID", "0"}}},
    {88, Dba, "ALTER VIEW ZELVAR.FX_NO_VIEW COMPILE", 4043, nullptr, {}},
    {22, Dba, "DROP VIEW ZELVAR.FX_V", 0, "SELECT COUNT(*) FROM DBA_VIEWS WHERE VIEW_NAME = 'FX_V'", {{"0"}}},
    {68,
     Dba,
     "DROP PROCEDURE ZELVAR.FX_P1",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_P1'",
     {{"0"}}},
    {91,
     Dba,
     "CREATE FUNCTION ZELVAR.FX_F RETURN NUMBER IS BEGIN RETURN CASE WHEN 1 = 1 THEN 1 ELSE 2 END; END;",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_F'",
     {{"VALID"}}},
    {92,
     Dba,
     "ALTER FUNCTION ZELVAR.FX_F COMPILE",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_F'",
     {{"VALID"}}},
    {93,
     Dba,
     "DROP FUNCTION ZELVAR.FX_F",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_F'",
     {{"0"}}},
    {94,
     Dba,
     "CREATE PACKAGE ZELVAR.FX_PK IS PROCEDURE P; END;",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_PK'",
     {{"VALID"}}},
    {97,
     Dba,
     "CREATE PACKAGE BODY ZELVAR.FX_PK IS PROCEDURE P IS BEGIN IF 1 = 1 THEN NULL; ELSE NULL; END IF; END; "
     "END;",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_PK' AND OBJECT_TYPE = 'PACKAGE BODY'",
     {{"VALID"}}},
    {95,
     Dba,
     "ALTER PACKAGE ZELVAR.FX_PK COMPILE",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_PK' AND STATUS = 'VALID'",
     {{"2"}}},
    {99,
     Dba,
     "DROP PACKAGE BODY ZELVAR.FX_PK",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_PK'",
     {{"1"}}},
    {96,
     Dba,
     "DROP PACKAGE ZELVAR.FX_PK",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_PK'",
     {{"0"}}},
    {77,
     Dba,
     "CREATE TYPE ZELVAR.FX_TY AS OBJECT (A NUMBER, MEMBER FUNCTION F RETURN NUMBER)",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_TY'",
     {{"VALID"}}},
    {81,
     Dba,
     "CREATE TYPE BODY ZELVAR.FX_TY AS MEMBER FUNCTION F RETURN NUMBER IS BEGIN RETURN A; END; END;",
     0,
     "SELECT STATUS FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_TY' AND OBJECT_TYPE = 'TYPE BODY'",
     {{"VALID"}}},
    {80,
     Dba,
     "ALTER TYPE ZELVAR.FX_TY COMPILE",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_TY' AND STATUS = 'VALID'",
     {{"2"}}},
    {83,
     Dba,
     "DROP TYPE BODY ZELVAR.FX_TY",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_TY'",
     {{"1"}}},
    {78,
     Dba,
     "DROP TYPE ZELVAR.FX_TY",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_TY'",
     {{"0"}}},
    {59,
     Dba,
     "CREATE TRIGGER ZELVAR.FX_TR BEFORE INSERT ON ZELVAR.FX_T FOR EACH ROW BEGIN NULL; END;",
     0,
     "SELECT STATUS FROM DBA_TRIGGERS WHERE TRIGGER_NAME = 'FX_TR'",
     {{"ENABLED"}}},
    {60,
     Dba,
     "ALTER TRIGGER ZELVAR.FX_TR DISABLE",
     0,
     "SELECT STATUS FROM DBA_TRIGGERS WHERE TRIGGER_NAME = 'FX_TR'",
     {{"DISABLED"}}},
    {61,
     Dba,
     "DROP TRIGGER ZELVAR.FX_TR",
     0,
     "SELECT COUNT(*) FROM DBA_TRIGGERS WHERE TRIGGER_NAME = 'FX_TR'",
     {{"0"}}},
    {159,
     Dba,
     "CREATE LIBRARY ZELVAR.FX_L AS '/usr/lib/libfx.so'",
     0,
     "SELECT OBJECT_TYPE FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_L'",
     {{"LIBRARY"}}},
    {84,
     Dba,
     "DROP LIBRARY ZELVAR.FX_L",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_L'",
     {{"0"}}},
    {160,
     Dba,
     "CREATE JAVA SOURCE NAMED ZELVAR.FX_J AS public class FxJ",
     0,
     "SELECT OBJECT_TYPE FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_J'",
     {{"JAVA SOURCE"}}},
    {162,
     Dba,
     "DROP JAVA SOURCE ZELVAR.FX_J",
     0,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_J'",
     {{"0"}}},
    {76, Dba, "DROP MATERIALIZED VIEW ZELVAR.FX_MV", 12003, nullptr, {}},
    {74,
     Dba,
     "CREATE MATERIALIZED VIEW ZELVAR.FX_MV AS SELECT * FROM ZELVAR.FX_T",
     3001,
     "SELECT COUNT(*) FROM DBA_OBJECTS WHERE OBJECT_NAME = 'FX_MV'",
     {{"0"}}},
    // the application user's own statements
    {1, App, "CREATE TABLE FX_R1 (A NUMBER)", 0, nullptr, {}},
    {28,
     App,
     "RENAME FX_R1 TO FX_R2",
     0,
     "SELECT TABLE_NAME FROM USER_TABLES WHERE TABLE_NAME LIKE 'FX_R_'",
     {{"FX_R2"}}},
    {26, App, "LOCK TABLE FX_R2 IN EXCLUSIVE MODE NOWAIT", 0, nullptr, {}},
    {45, App, "ROLLBACK", 0, nullptr, {}},
    {48, App, "SET TRANSACTION READ WRITE", 0, nullptr, {}},
    {48, App, "SET TRANSACTION READ ONLY", 0, nullptr, {}},
    {55, App, "SET ROLE ALL", 3001, nullptr, {}},
    {32,
     App,
     "CREATE DATABASE LINK FX_LINK CONNECT TO A IDENTIFIED BY B USING 'remote'",
     0,
     "SELECT HOST FROM USER_DB_LINKS WHERE DB_LINK = 'FX_LINK'",
     {{"remote"}}},
    {33, App, "DROP DATABASE LINK FX_LINK", 0, "SELECT COUNT(*) FROM USER_DB_LINKS", {{"0"}}},
    {12,
     App,
     "DROP TABLE FX_R2",
     0,
     "SELECT COUNT(*) FROM USER_RECYCLEBIN WHERE ORIGINAL_NAME = 'FX_R2'",
     {{"1"}}},
    {202,
     App,
     "FLASHBACK TABLE FX_R2 TO BEFORE DROP",
     0,
     "SELECT COUNT(*) FROM USER_TABLES WHERE TABLE_NAME = 'FX_R2'",
     {{"1"}}},
    {12, App, "DROP TABLE FX_R2", 0, nullptr, {}},
    {200, App, "PURGE TABLE FX_R2", 0, "SELECT COUNT(*) FROM USER_RECYCLEBIN", {{"0"}}},
    {201, App, "PURGE INDEX FX_NO_INDEX", 38307, nullptr, {}},
    {1, App, "CREATE TABLE FX_R3 (A NUMBER)", 0, nullptr, {}},
    {12, App, "DROP TABLE FX_R3", 0, nullptr, {}},
    {197, App, "PURGE RECYCLEBIN", 0, "SELECT COUNT(*) FROM USER_RECYCLEBIN", {{"0"}}},
    {198, Dba, "PURGE DBA_RECYCLEBIN", 0, "SELECT COUNT(*) FROM DBA_RECYCLEBIN", {{"0"}}},
    // users, roles, profiles and grants
    {51,
     Dba,
     "CREATE USER FX_U IDENTIFIED BY fx_pw PROFILE DEFAULT DEFAULT TABLESPACE USERS",
     0,
     "SELECT PROFILE, DEFAULT_TABLESPACE FROM DBA_USERS WHERE USERNAME = 'FX_U'",
     {{"DEFAULT", "USERS"}}},
    {51,
     Dba,
     "CREATE USER FX_U2 IDENTIFIED BY fx_pw PROFILE FX_NO_PROFILE",
     2380,
     "SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'FX_U2'",
     {{"0"}}},
    {51,
     Dba,
     "CREATE USER FX_U2 IDENTIFIED BY fx_pw QUOTA 10M ON USERS",
     0,
     "SELECT TABLESPACE_NAME, MAX_BYTES, BYTES FROM DBA_TS_QUOTAS WHERE USERNAME = 'FX_U2'",
     {{"USERS", "10485760", "0"}}},
    {53, Dba, "DROP USER FX_U2", 0, "SELECT COUNT(*) FROM DBA_TS_QUOTAS WHERE USERNAME = 'FX_U2'", {{"0"}}},
    {51,
     Dba,
     "CREATE USER FX_U2 IDENTIFIED BY fx_pw DEFAULT TABLESPACE FX_NO_TS",
     959,
     "SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'FX_U2'",
     {{"0"}}},
    {43,
     Dba,
     "ALTER USER FX_U DEFAULT TABLESPACE SYSAUX",
     0,
     "SELECT DEFAULT_TABLESPACE FROM DBA_USERS WHERE USERNAME = 'FX_U'",
     {{"SYSAUX"}}},
    {43,
     Dba,
     "ALTER USER FX_U PROFILE FX_NO_PROFILE",
     2380,
     "SELECT PROFILE FROM DBA_USERS WHERE USERNAME = 'FX_U'",
     {{"DEFAULT"}}},
    {43,
     Dba,
     "ALTER USER FX_U QUOTA UNLIMITED ON USERS",
     0,
     "SELECT MAX_BYTES, MAX_BLOCKS FROM DBA_TS_QUOTAS WHERE USERNAME = 'FX_U'",
     {{"-1", "-1"}}},
    {67, Dba, "ALTER PROFILE FX_NO_PROFILE LIMIT SESSIONS_PER_USER 2", 2380, nullptr, {}},
    {67,
     Dba,
     "ALTER PROFILE DEFAULT LIMIT IDLE_TIME UNLIMITED",
     0,
     "SELECT LIMIT FROM DBA_PROFILES WHERE PROFILE = 'DEFAULT' AND RESOURCE_NAME = 'IDLE_TIME'",
     {{"UNLIMITED"}}},
    {66, Dba, "DROP PROFILE FX_NO_PROFILE", 2380, nullptr, {}},
    {66, Dba, "DROP PROFILE DEFAULT", 2381, nullptr, {}},
    {65,
     Dba,
     "CREATE PROFILE FX_PROFILE LIMIT SESSIONS_PER_USER 2",
     0,
     "SELECT RESOURCE_NAME, LIMIT FROM DBA_PROFILES WHERE PROFILE = 'FX_PROFILE' AND LIMIT <> 'DEFAULT'",
     {{"SESSIONS_PER_USER", "2"}}},
    {43, Dba, "ALTER USER FX_U PROFILE FX_PROFILE", 0, "SELECT PROFILE FROM DBA_USERS WHERE USERNAME = 'FX_U'",
     {{"FX_PROFILE"}}},
    {66, Dba, "DROP PROFILE FX_PROFILE", 2382, "SELECT COUNT(*) FROM DBA_PROFILES WHERE PROFILE = 'FX_PROFILE'",
     {{"16"}}},
    {66, Dba, "DROP PROFILE FX_PROFILE CASCADE", 0, "SELECT PROFILE FROM DBA_USERS WHERE USERNAME = 'FX_U'",
     {{"DEFAULT"}}},
    {52,
     Dba,
     "CREATE ROLE FX_R IDENTIFIED BY fx_pw",
     0,
     "SELECT PASSWORD_REQUIRED FROM DBA_ROLES WHERE ROLE = 'FX_R'",
     {{"YES"}}},
    {79,
     Dba,
     "ALTER ROLE FX_R NOT IDENTIFIED",
     0,
     "SELECT PASSWORD_REQUIRED FROM DBA_ROLES WHERE ROLE = 'FX_R'",
     {{"NO"}}},
    {79, Dba, "ALTER ROLE FX_NO_ROLE NOT IDENTIFIED", 1919, nullptr, {}},
    {17,
     Dba,
     "GRANT FX_R TO FX_U",
     0,
     "SELECT GRANTED_ROLE FROM DBA_ROLE_PRIVS WHERE GRANTEE = 'FX_U'",
     {{"FX_R"}}},
    {17,
     Dba,
     "GRANT CREATE SESSION TO FX_U",
     0,
     "SELECT PRIVILEGE FROM DBA_SYS_PRIVS WHERE GRANTEE = 'FX_U'",
     {{"CREATE SESSION"}}},
    {17,
     Dba,
     "GRANT SELECT ON ZELVAR.FX_T TO FX_U",
     0,
     "SELECT PRIVILEGE FROM DBA_TAB_PRIVS WHERE GRANTEE = 'FX_U'",
     {{"SELECT"}}},
    {18,
     Dba,
     "REVOKE SELECT ON ZELVAR.FX_T FROM FX_U",
     0,
     "SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE GRANTEE = 'FX_U'",
     {{"0"}}},
    {18,
     Dba,
     "REVOKE CREATE SESSION FROM FX_U",
     0,
     "SELECT COUNT(*) FROM DBA_SYS_PRIVS WHERE GRANTEE = 'FX_U'",
     {{"0"}}},
    {17,
     Dba,
     "GRANT READ ON DIRECTORY FX_DIR TO FX_U",
     942,
     "SELECT COUNT(*) FROM DBA_TAB_PRIVS WHERE GRANTEE = 'FX_U'",
     {{"0"}}},
    {157,
     Dba,
     "CREATE DIRECTORY FX_DIR AS '/tmp/fx'",
     0,
     "SELECT OWNER, DIRECTORY_PATH FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'FX_DIR'",
     {{"SYS", "/tmp/fx"}}},
    {157,
     Dba,
     "CREATE OR REPLACE DIRECTORY FX_DIR AS '/tmp/fx2'",
     0,
     "SELECT DIRECTORY_PATH FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'FX_DIR'",
     {{"/tmp/fx2"}}},
    {17,
     Dba,
     "GRANT READ, WRITE ON DIRECTORY FX_DIR TO FX_U",
     0,
     "SELECT OWNER, PRIVILEGE FROM DBA_TAB_PRIVS WHERE GRANTEE = 'FX_U' ORDER BY 2",
     {{"SYS", "READ"}, {"SYS", "WRITE"}}},
    {18,
     Dba,
     "REVOKE WRITE ON DIRECTORY FX_DIR FROM FX_U",
     0,
     "SELECT PRIVILEGE FROM DBA_TAB_PRIVS WHERE GRANTEE = 'FX_U'",
     {{"READ"}}},
    {18, Dba, "REVOKE WRITE ON DIRECTORY FX_DIR FROM FX_U", 1927, nullptr, {}},
    {158,
     Dba,
     "DROP DIRECTORY FX_DIR",
     0,
     "SELECT (SELECT COUNT(*) FROM DBA_DIRECTORIES WHERE DIRECTORY_NAME = 'FX_DIR') + (SELECT COUNT(*) FROM "
     "DBA_TAB_PRIVS WHERE GRANTEE = "
     "'FX_U') FROM DUAL",
     {{"0"}}},
    {158, Dba, "DROP DIRECTORY FX_DIR", 4043, nullptr, {}},
    {54, Dba, "DROP ROLE FX_R", 0, "SELECT COUNT(*) FROM DBA_ROLES WHERE ROLE = 'FX_R'", {{"0"}}},
    {54, Dba, "DROP ROLE FX_R", 1919, nullptr, {}},
    {53, Dba, "DROP USER FX_U CASCADE", 0, "SELECT COUNT(*) FROM DBA_USERS WHERE USERNAME = 'FX_U'", {{"0"}}},
    {30, Dba, "AUDIT SELECT ON ZELVAR.EMP", 3001, nullptr, {}},
    {31, Dba, "NOAUDIT SESSION", 3001, nullptr, {}},
    // tablespaces, files, logs and rollback segments
    {40,
     Dba,
     "ALTER TABLESPACE SYSAUX READ ONLY",
     0,
     "SELECT STATUS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'SYSAUX'",
     {{"READ ONLY"}}},
    {40,
     Dba,
     "ALTER TABLESPACE SYSAUX READ WRITE",
     0,
     "SELECT STATUS FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'SYSAUX'",
     {{"ONLINE"}}},
    {40,
     Dba,
     "ALTER TABLESPACE USERS ADD DATAFILE '/tmp/users09.dbf' SIZE 10M",
     0,
     "SELECT BYTES FROM DBA_DATA_FILES WHERE FILE_NAME = '/tmp/users09.dbf'",
     {{"10485760"}}},
    {40,
     Dba,
     "ALTER TABLESPACE USERS NOLOGGING",
     0,
     "SELECT LOGGING FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'USERS'",
     {{"NOLOGGING"}}},
    {40, Dba, "ALTER TABLESPACE FX_NO_TS OFFLINE", 959, nullptr, {}},
    {39,
     Dba,
     "CREATE TABLESPACE FX_TS DATAFILE '/tmp/fx_ts.dbf' SIZE 10M",
     0,
     "SELECT COUNT(*) FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'FX_TS'",
     {{"1"}}},
    {41,
     Dba,
     "DROP TABLESPACE SYSAUX",
     13501,
     "SELECT COUNT(*) FROM DBA_TABLESPACES WHERE TABLESPACE_NAME = 'SYSAUX'",
     {{"1"}}},
    {41, Dba, "DROP TABLESPACE FX_NO_TS", 959, nullptr, {}},
    {41, Dba, "DROP TABLESPACE SYSTEM INCLUDING CONTENTS", 1550, nullptr, {}},
    {35,
     Dba,
     "ALTER DATABASE DATAFILE '/u01/app/oracle/oradata/zelvar/sysaux01.dbf' RESIZE 400M",
     0,
     "SELECT BYTES FROM DBA_DATA_FILES WHERE TABLESPACE_NAME = 'SYSAUX'",
     {{"419430400"}}},
    {35,
     Dba,
     "ALTER DATABASE ADD LOGFILE GROUP 4 ('/tmp/redo04.log') SIZE 50M",
     0,
     "SELECT COUNT(*) FROM V$LOG",
     {{"4"}}},
    {35,
     Dba,
     "ALTER DATABASE ADD LOGFILE MEMBER '/tmp/redo01b.log' TO GROUP 1",
     0,
     "SELECT COUNT(*) FROM V$LOGFILE",
     {{"5"}}},
    {35,
     Dba,
     "ALTER DATABASE DROP LOGFILE GROUP 3",
     1623,
     "SELECT COUNT(*) FROM V$LOG WHERE STATUS = 'CURRENT'",
     {{"1"}}},
    {35, Dba, "ALTER DATABASE BACKUP CONTROLFILE TO TRACE", 3001, nullptr, {}},
    {37,
     Dba,
     "ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" OFFLINE",
     0,
     "SELECT STATUS FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = '_SYSSMU1$'",
     {{"OFFLINE"}}},
    {37,
     Dba,
     "ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" ONLINE",
     0,
     "SELECT STATUS FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = '_SYSSMU1$'",
     {{"ONLINE"}}},
    {37,
     Dba,
     "ALTER ROLLBACK SEGMENT \"_SYSSMU1$\" SHRINK TO 240K",
     0,
     "SELECT RSSIZE, SHRINKS FROM V$ROLLSTAT WHERE USN = 1",
     {{"245760", "1"}}},
    {38, Dba, "DROP ROLLBACK SEGMENT FX_NO_RBS", 1534, nullptr, {}},
    {38,
     Dba,
     "DROP ROLLBACK SEGMENT \"_SYSSMU1$\"",
     30025,
     "SELECT COUNT(*) FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = '_SYSSMU1$'",
     {{"1"}}},
    {36,
     Dba,
     "CREATE ROLLBACK SEGMENT FX_RBS TABLESPACE USERS",
     0,
     "SELECT STATUS, TABLESPACE_NAME FROM DBA_ROLLBACK_SEGS WHERE SEGMENT_NAME = 'FX_RBS'",
     {{"OFFLINE", "USERS"}}},
    // the instance and the session
    {49,
     Dba,
     "ALTER SYSTEM SET open_cursors = 500",
     0,
     "SELECT VALUE, ISDEFAULT, ISSYS_MODIFIABLE FROM V$PARAMETER WHERE NAME = 'open_cursors'",
     {{"500", "FALSE", "IMMEDIATE"}}},
    {49,
     Dba,
     "ALTER SYSTEM SET open_cursors = 600 SCOPE = MEMORY",
     0,
     "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'open_cursors'",
     {{"600"}}},
    {49, Dba, "ALTER SYSTEM SET fx_no_parameter = 1", 2065, nullptr, {}},
    {49,
     Dba,
     "ALTER SYSTEM SET processes = 300",
     2095,
     "SELECT VALUE, ISSYS_MODIFIABLE FROM V$PARAMETER WHERE NAME = 'processes'",
     {{"150", "FALSE"}}},
    {49, Dba, "ALTER SYSTEM SET processes = 300 SCOPE = SPFILE", 3001, nullptr, {}},
    {49, Dba, "ALTER SYSTEM SWITCH LOGFILE", 0, "SELECT MAX(SEQUENCE#) FROM V$LOG", {{"162"}}},
    {49, Dba, "ALTER SYSTEM CHECKPOINT", 0, "SELECT COUNT(*) FROM V$LOG WHERE STATUS = 'ACTIVE'", {{"0"}}},
    {49, Dba, "ALTER SYSTEM ARCHIVE LOG CURRENT", 3001, nullptr, {}},
    {49,
     Dba,
     "ALTER SYSTEM FLUSH SHARED_POOL",
     0,
     "SELECT COUNT(*) FROM V$SQLAREA WHERE SQL_TEXT LIKE 'ALTER SYSTEM SET open_cursors%'",
     {{"0"}}},
    {49, Dba, "ALTER SYSTEM KILL SESSION '9999,1'", 30, nullptr, {}},
    {42,
     Dba,
     "ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY'",
     0,
     "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_DATE_FORMAT'",
     {{"YYYY"}}},
    {42,
     Dba,
     "ALTER SESSION SET NLS_SORT = 'JAPANESE_M'",
     0,
     "SELECT VALUE FROM NLS_SESSION_PARAMETERS WHERE PARAMETER = 'NLS_SORT'",
     {{"JAPANESE_M"}}},
    {42,
     Dba,
     "ALTER SESSION SET CURRENT_SCHEMA = ZELVAR",
     0,
     "SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL",
     {{"ZELVAR"}}},
    {42,
     Dba,
     "ALTER SESSION SET OPTIMIZER_MODE = RULE",
     0,
     "SELECT VALUE FROM V$PARAMETER WHERE NAME = 'optimizer_mode'",
     {{"RULE"}}},
    {42, Dba, "ALTER SESSION SET open_cursors = 10", 2096, nullptr, {}},
    {42, Dba, "ALTER SESSION SET FX_NO_PARAMETER = 1", 2248, nullptr, {}},
    {42, Dba, "ALTER SESSION ENABLE PARALLEL DML", 3001, nullptr, {}},
    // the last of the tables
    {10,
     Dba,
     "DROP INDEX ZELVAR.FX_I",
     0,
     "SELECT COUNT(*) FROM DBA_INDEXES WHERE INDEX_NAME = 'FX_I'",
     {{"0"}}},
    {12,
     Dba,
     "DROP TABLE ZELVAR.FX_T PURGE",
     0,
     "SELECT COUNT(*) FROM DBA_TABLES WHERE TABLE_NAME = 'FX_T'",
     {{"0"}}},
    {12, Dba, "DROP TABLE ZELVAR.FX_T", 942, nullptr, {}},
};

// The kinds outside DDL and the instance/session commands: queries, DML and transactions.
const std::set<int> notDdl = {2, 3, 6, 7, 44, 45, 46, 47, 48, 50};

// Labels a failed expectation, for example "DROP ROLE FX_R (type 54)". The label need not be
// unique: that very statement is in the table twice, first succeeding and then failing with 1919,
// so the expected code in the failure output tells the two apart.
std::string describe(const Case& c)
{
    return std::string(c.sql) + " (type " + std::to_string(c.type) + ")";
}

} // namespace

// Adds nothing to the shared fixture; it gives these tests a suite name of their own and access to
// its session and helpers. GoogleTest makes a new fixture object for each test, so no test can
// hand members over to the next.
class EngineStatementEffects : public zelvar::test::EngineFixture {};

// Checks the table against the server without executing a statement, in both directions. The first
// loop proves that a row's number matches its text, which the second loop relies on: it looks
// kinds up by number alone, so a mislabelled row could otherwise pass as coverage for a kind
// nobody tests. The third loop holds rows of refused kinds to the refusal code. A kind newly added
// to commandsRun() needs a row in the table, or an entry in notDdl if it is a query, DML or
// transaction command.
TEST_F(EngineStatementEffects, EveryKindTheServerRunsHasCases)
{
    // each case's statement is of the kind it claims
    for (const Case& c : cases)
        EXPECT_EQ(commandTypeOf(tokenize(c.sql)), c.type) << c.sql;
    // each kind the server carries out is in the table (refused kinds may be too)
    for (const auto& [type, name] : commandsRun()) {
        // Being in notDdl only lifts the duty to have a case. Such kinds may still appear in the
        // table as steps between others, as INSERT (2), ROLLBACK (45) and SET TRANSACTION (48) do.
        if (notDdl.count(type)) continue;
        const bool listed = std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) {
            // A row whose statement is empty does not count as a case, so a placeholder row cannot
            // satisfy the check.
            return c.type == type && !std::string(c.sql).empty();
        });
        // An EXPECT rather than an ASSERT, so one run names all the kinds that lack a case instead
        // of stopping at the first.
        EXPECT_TRUE(listed) << name << " (" << type << ") has no case";
    }
    // a kind the server refuses is refused with its name
    for (const Case& c : cases)
        if (!commandRuns(c.type)) {
            // This holds in one direction only. A kind that the server does carry out may have
            // rows with 3001 too, for a single form it refuses: CREATE INDEX succeeds for FX_I but
            // answers 3001 for the LOCAL index FX_LI. For a kind like ALTER CLUSTER (5), whose
            // only row is a refusal, 3001 is the whole story.
            EXPECT_EQ(c.code, 3001) << describe(c);
        }
}

// Plays the table as one script and compares the error and then the dictionary after each row.
// Mismatches do not stop the loop, so one broken statement can bring down later rows that need its
// object; the first failure is the one to look at. Some expected counts include what the database
// starts with: V$LOG shows 4 groups after one is added, so there are 3 at the start, and V$LOGFILE
// shows 5 members after that group's file and one more member, again from 3.
TEST_F(EngineStatementEffects, EachStatementChangesTheDictionaryOrIsRefused)
{
    // One logon serves all the Dba rows, so ALTER SESSION settings stay in force for the rows
    // after them. From the CURRENT_SCHEMA row on, unqualified names on this session resolve in
    // ZELVAR; the rows write the owner out and so do not depend on it.
    auto dba = logon("SYSTEM", "manager");
    for (const Case& c : cases) {
        Session& s = c.who == Dba ? *dba : *app;
        // errorOf hands the failure back as a value, with code 0 when the statement succeeded, so
        // expected errors and successes go through the same comparison below.
        const OraError e = errorOf(s, c.sql);
        EXPECT_EQ(e.code, c.code) << describe(c) << "\n-> " << e.message;
        // rfind with start position 0 can match only at the very beginning, so this is a "starts
        // with" test that gives 0 on a match and npos otherwise. The feature name after the colon
        // differs from row to row and is left open here; ErrorTextsNameWhatIsMissing compares two
        // such messages in full.
        if (c.code == 3001)
            EXPECT_EQ(e.message.rfind("ORA-03001: unimplemented feature: ", 0), 0u) << e.message;
        // Outside any test of the error code on purpose: after a refusal the query proves that the
        // old state is still there. It uses the session of the statement, so that session settings
        // and USER_ views are those the statement worked on.
        if (c.check) EXPECT_EQ(query(s, c.check), c.expected) << describe(c) << "\n   " << c.check;
    }
}

// Compares whole messages where the table compares only codes. Every statement here is meant to
// fail, so none prepares the ground for another and their order is free.
TEST_F(EngineStatementEffects, ErrorTextsNameWhatIsMissing)
{
    auto dba = logon("SYSTEM", "manager");
    EXPECT_EQ(errorOf(*dba, "DROP PUBLIC SYNONYM FX_NO_SYN").message,
              "ORA-01432: public synonym to be dropped does not exist");
    // The same missing object gives two different errors: a synonym dropped with PUBLIC answers
    // 1432, one dropped by owner and name answers 1434.
    EXPECT_EQ(errorOf(*dba, "DROP SYNONYM ZELVAR.FX_NO_SYN").message,
              "ORA-01434: private synonym to be dropped does not exist");
    EXPECT_EQ(errorOf(*dba, "DROP ROLLBACK SEGMENT FX_NO_RBS").message,
              "ORA-01534: rollback segment 'FX_NO_RBS' doesn't exist");
    EXPECT_EQ(errorOf(*dba, "DROP TABLESPACE FX_NO_TS").message,
              "ORA-00959: tablespace 'FX_NO_TS' does not exist");
    // The table drops SYSTEM with INCLUDING CONTENTS, this line without it. Both must end in
    // ORA-01550, so the refusal does not hang on that clause.
    EXPECT_EQ(errorOf(*dba, "DROP TABLESPACE SYSTEM").message, "ORA-01550: cannot drop system tablespace");
    // EMP is a table that exists, which leaves the tablespace as the only thing that can be
    // missing. With an unknown table the error could be about the table instead.
    EXPECT_EQ(errorOf(*dba, "ALTER TABLE ZELVAR.EMP MOVE TABLESPACE FX_NO_TS").message,
              "ORA-00959: tablespace 'FX_NO_TS' does not exist");
    EXPECT_EQ(errorOf(*dba, "ALTER ROLE FX_NO_ROLE NOT IDENTIFIED").message,
              "ORA-01919: role 'FX_NO_ROLE' does not exist");
    // The user name is quoted nowhere and the profile appears without quotes, unlike the
    // tablespace and role names above. The comparison is exact, so such differences between
    // messages matter.
    EXPECT_EQ(errorOf(*dba, "CREATE USER FX_U IDENTIFIED BY x PROFILE FX_NO_PROFILE").message,
              "ORA-02380: profile FX_NO_PROFILE does not exist");
    // The feature named is the form of the command, not the whole statement: the word CURRENT is
    // absent from the expected text.
    EXPECT_EQ(errorOf(*dba, "ALTER SYSTEM ARCHIVE LOG CURRENT").message,
              "ORA-03001: unimplemented feature: ALTER SYSTEM ARCHIVE LOG");
    // The feature name is not copied from the statement either: AUDIT SESSION is answered with
    // "AUDIT OBJECT".
    EXPECT_EQ(errorOf(*dba, "AUDIT SESSION").message, "ORA-03001: unimplemented feature: AUDIT OBJECT");
}

// In the object views TIMESTAMP is a character column that holds a time, while LAST_DDL_TIME is a
// date. The test looks at the layout of the text, at its value and at the column type reported to
// a client, since a date that merely prints alike would satisfy only the first two.
TEST_F(EngineStatementEffects, ObjectTimestampIsText)
{
    const Rows rows =
        query("SELECT TIMESTAMP, TO_CHAR(LAST_DDL_TIME, 'YYYY-MM-DD:HH24:MI:SS') FROM ALL_OBJECTS "
              "WHERE OWNER = 'ZELVAR' AND OBJECT_NAME = 'EMP' AND OBJECT_TYPE = 'TABLE'");
    // Stops the test here if EMP is not found exactly once, because the lines below index the
    // first row.
    ASSERT_EQ(rows.size(), 1u);
    // regex_match must cover the whole text, so nothing may precede or follow the time. Note the
    // colon between day and hour; the usual blank there would fail.
    EXPECT_TRUE(std::regex_match(rows[0][0], std::regex("\\d{4}-\\d\\d-\\d\\d:\\d\\d:\\d\\d:\\d\\d")))
        << rows[0][0];
    // The pattern alone would accept any well-formed time. Formatting LAST_DDL_TIME of the same
    // row with the same mask shows that the value is right as well.
    EXPECT_EQ(rows[0][0], rows[0][1]);
    auto st = app->prepare("SELECT TIMESTAMP FROM USER_OBJECTS");
    // Only the column description is read; no row is fetched, so the result does not depend on
    // which objects the user has.
    EXPECT_EQ(st->columns()[0].dataType, dtVarchar2);
}

// Compiles small sources one after another under the name FX_C1 and reads back the status and the
// first error of each. Faulty code is still stored: the CREATE goes through, the object becomes
// INVALID and the reason is found in USER_ERRORS, which is why the test asks the dictionary and
// not errorOf. The valid sources matter as much as the faulty ones, because they hold constructs
// that a simple check could mistake for errors, such as CASE ... END inside an expression, FROM
// inside EXTRACT and TRIM, or a name defined by WITH.
TEST_F(EngineStatementEffects, StoredCodeChecks)
{
    // statements end with ";": the first place one is missing is reported
    const struct {
        // Starts with the object type and one blank, without CREATE; the loop adds the front part
        // and cuts the type from here.
        const char* source;
        const char* error; // empty: it compiles
    } sources[] = {
        {"PROCEDURE FX_C1 IS BEGIN NULL; END;", ""},
        {"PROCEDURE FX_C1 IS N NUMBER BEGIN NULL; END;", "PLS-00103: Encountered the symbol \"BEGIN\""},
        {"PROCEDURE FX_C1 IS BEGIN IF 1 = 1 THEN NULL ELSE NULL; END IF; END;",
         "PLS-00103: Encountered the symbol \"ELSE\""},
        {"PROCEDURE FX_C1 IS BEGIN NULL; END", "PLS-00103: Encountered the symbol \"end-of-file\""},
        {"PROCEDURE FX_C1 IS X NUMBER; E EXCEPTION; BEGIN X := CASE WHEN 1 = 1 THEN 1 ELSE 2 END; CASE X "
         "WHEN 1 "
         "THEN NULL; ELSE NULL; END CASE; LOOP EXIT; END LOOP; EXCEPTION WHEN OTHERS THEN NULL; END;",
         ""},
        {"PROCEDURE FX_C1 IS N NUMBER; BEGIN SELECT COUNT(*) INTO N FROM EMP E, DEPT D WHERE E.DEPTNO = "
         "D.DEPTNO; INSERT INTO EMP_HISTORY_NONE SELECT * FROM EMP; END;",
         "PL/SQL: ORA-00942: table or view does not exist"},
        {"PROCEDURE FX_C1 IS BEGIN UPDATE EMP SET SAL = SAL WHERE 1 = 0; DELETE FROM DEPT WHERE 1 = 0; "
         "FOR R IN (SELECT * FROM DUAL) LOOP NULL; END LOOP; END;",
         ""},
        {"PROCEDURE FX_C1 IS BEGIN UPDATE FX_NONE SET A = 1; END;",
         "PL/SQL: ORA-00942: table or view does not exist"},
        {"PROCEDURE FX_C1 IS N NUMBER; BEGIN WITH W AS (SELECT 1 A FROM DUAL) SELECT COUNT(*) INTO N FROM W; "
         "END;",
         ""},
        {"TRIGGER FX_C1 AFTER INSERT OR UPDATE OR DELETE ON DEPT FOR EACH ROW BEGIN INSERT INTO FX_NO_LOG "
         "VALUES (:NEW.DEPTNO); END;",
         "PL/SQL: ORA-00942: table or view does not exist"},
        {"PROCEDURE FX_C1 IS Y NUMBER; BEGIN Y := EXTRACT(YEAR FROM SYSDATE); DBMS_OUTPUT.PUT_LINE(TRIM(' ' "
         "FROM "
         "'x')); END;",
         ""},
    };
    for (const auto& c : sources) {
        // OR REPLACE lets the next source take over the name without a DROP in between.
        exec(std::string("CREATE OR REPLACE ") + c.source);
        // Takes the text up to the first blank: "PROCEDURE FX_C1 IS ..." gives "PROCEDURE", and
        // the trigger source gives "TRIGGER". A two-word type such as PACKAGE BODY would be cut to
        // its first word, so a source of that kind needs another way to find its type.
        const std::string type = std::string(c.source).substr(0, std::string(c.source).find(' '));
        // The type is part of the condition because a trigger and a procedure can both be called
        // FX_C1. After the trigger source the invalid trigger is still there when the last
        // procedure is compiled, and without the type its row would turn up as well.
        const Rows status =
            query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'FX_C1' AND OBJECT_TYPE = :1",
                  {Value::text(type)});
        // Sorted by SEQUENCE so that the first row is the first error reported, the one the
        // expectation describes.
        const Rows errors =
            query("SELECT TEXT FROM USER_ERRORS WHERE NAME = 'FX_C1' AND TYPE = :1 ORDER BY SEQUENCE",
                  {Value::text(type)});
        if (*c.error == 0) {
            EXPECT_EQ(status, (Rows{{"VALID"}})) << c.source;
            // The status alone is not enough: errors left over from the previous, faulty source of
            // the same name must be gone too. The condition in the message avoids indexing an
            // empty result.
            EXPECT_TRUE(errors.empty()) << c.source << "\n-> " << (errors.empty() ? "" : errors[0][0]);
        } else {
            EXPECT_EQ(status, (Rows{{"INVALID"}})) << c.source;
            // Ends the whole test, leaving the remaining sources unchecked, because the next line
            // reads the first error.
            ASSERT_FALSE(errors.empty()) << c.source;
            // Compares only the beginning of the text, so an expected entry can stop after the
            // symbol in a PLS-00103 message. With the semicolon missing in "N NUMBER BEGIN", the
            // symbol named is BEGIN, the first token that does not fit, and not the place before
            // it.
            EXPECT_EQ(errors[0][0].rfind(c.error, 0), 0u) << c.source << "\n-> " << errors[0][0];
        }
    }
}

namespace {

// A database of the given server version in a folder of its own.
struct VersionedDatabase {
    // Declared before db on purpose: members are destroyed in reverse order, so this object lets
    // go of the database before the folder goes away.
    zelvar::test::TempFolder folder;
    std::shared_ptr<Database> db;
    // openDatabase takes neither a folder nor a version here, so both are passed through
    // environment variables. These belong to the whole process, which is why they are set just
    // before the open and put back right after it; a version left in place would also be seen by
    // databases opened later.
    explicit VersionedDatabase(const char* version)
    {
        const char* before = std::getenv("ZELVAR_SERVER_DATA");
        // Copied into a string before the first setenv, since the pointer from getenv may become
        // invalid once the variable is changed. The null test is needed because a string must not
        // be built from a null pointer.
        const std::string saved = before ? before : "";
        ::setenv("ZELVAR_SERVER_DATA", folder.path().toUtf8().constData(), 1);
        ::setenv("ZELVAR_SERVER_VERSION", version, 1);
        // Has to stand between the setting and the resetting of the variables: earlier it would
        // miss the folder and version, later it would get the old values.
        db = openDatabase("<LOCAL>");
        ::unsetenv("ZELVAR_SERVER_VERSION");
        ::setenv("ZELVAR_SERVER_DATA", saved.c_str(), 1);
    }
};

} // namespace

// Reads all invalid objects in the database, of any owner and type, and expects none. It needs a
// database in the state it was created in: StoredCodeChecks leaves broken code behind, as do FX_P2
// and FX_P3 of the big table, and these would be listed here. If it fails, the output shows owner,
// name and type of the culprits.
TEST_F(EngineStatementEffects, TheSeededStoredCodeCompiles)
{
    auto dba = logon("SYSTEM", "manager");
    EXPECT_EQ(query(*dba, "SELECT OWNER, OBJECT_NAME, OBJECT_TYPE FROM DBA_OBJECTS WHERE STATUS = 'INVALID'"),
              Rows{});
}

// Runs one list of statements against a fresh database of each of four versions. What a version
// lacks is refused with the error for unknown syntax or a missing column or view, such as 933 for
// PURGE after DROP TABLE or 904 for SQL_ID, and not only with the general 3001.
TEST_F(EngineStatementEffects, EachVersionRefusesWhatItLacks)
{
    // Hides the file's big table of the same name inside this test. Order counts here too, since
    // refusals change what follows: versions 8 and 9 reject DROP TABLE ... PURGE with 933, so FX_V
    // survives and the plain DROP succeeds; in 10 and 11 the purge removes it, the plain DROP
    // answers 942, and FLASHBACK finds nothing to bring back (38305).
    const struct {
        const char* sql;
        int v8, v9, v10, v11; // the error of each version (0: it runs)
    } cases[] = {
        {"CREATE TABLE ZELVAR.FX_V (A NUMBER)", 0, 0, 0, 0},
        {"SELECT SQL_ID FROM V$SQLAREA", 904, 904, 0, 0},
        {"SELECT SQL_TEXT FROM V$SQLAREA WHERE ROWNUM = 1", 0, 0, 0, 0},
        {"SELECT SQL_ID FROM V$OPEN_CURSOR", 904, 904, 0, 0},
        {"SELECT COUNT(*) FROM DBA_RECYCLEBIN", 942, 942, 0, 0},
        {"SELECT COUNT(*) FROM V$OBJECT_USAGE", 942, 0, 0, 0},
        {"ALTER TABLE ZELVAR.FX_V RENAME COLUMN A TO B", 14155, 0, 0, 0},
        {"ALTER SYSTEM SET open_cursors = 400 SCOPE = MEMORY", 933, 0, 0, 0},
        {"ALTER SYSTEM FLUSH BUFFER_CACHE", 3001, 3001, 0, 0},
        {"CREATE DIRECTORY FX_D AS '/tmp'", 0, 0, 0, 0},
        {"GRANT EXECUTE ON DIRECTORY FX_D TO ZELVAR", 22928, 22928, 22928, 0},
        {"DROP TABLE ZELVAR.FX_V PURGE", 933, 933, 0, 0},
        {"DROP TABLE ZELVAR.FX_V", 0, 0, 942, 942},
        {"PURGE RECYCLEBIN", 900, 900, 0, 0},
        {"FLASHBACK TABLE ZELVAR.FX_V TO BEFORE DROP", 900, 900, 38305, 38305},
    };
    // In the same order as the fields v8 to v11; the loop index links the two. A further version
    // needs an entry here, a field, a column in every row, a higher loop limit and a branch in the
    // choice below.
    const char* versions[] = {"8", "9", "10", "11"};
    for (int v = 0; v < 4; ++v) {
        // Built inside the loop, so a version gets its own folder and database and sees no table,
        // directory or parameter left by the one before. It must outlive the logon below, which is
        // declared after it and so is released first.
        VersionedDatabase vdb(versions[v]);
        auto dba = vdb.db->logon("SYSTEM", "manager", 0);
        for (const auto& c : cases) {
            // Maps the index to the field: v == 2 is version "10" and takes v10, and the last
            // branch takes v11 for v == 3.
            const int expected = v == 0 ? c.v8 : v == 1 ? c.v9 : v == 2 ? c.v10 : c.v11;
            const OraError e = errorOf(*dba, c.sql);
            EXPECT_EQ(e.code, expected) << "version " << versions[v] << ": " << c.sql << "\n-> " << e.message;
        }
    }
}

// Guards against a flush that has no lasting effect, where the old statements would show up again
// in the next query of V$SQLAREA. It compares the count before and after and then looks for one
// particular statement.
TEST_F(EngineStatementEffects, FlushedSqlAreaDoesNotGrowBack)
{
    auto dba = logon("SYSTEM", "manager");
    // The number is part of the text, so this makes five different statements, "SELECT 0 FROM
    // DUAL" to "SELECT 4 FROM DUAL", and not one statement run five times. They run without naming
    // the dba session, while the flush is issued on it.
    for (int k = 0; k < 5; ++k)
        query("SELECT " + std::to_string(k) + " FROM DUAL");
    const Rows before = query(*dba, "SELECT COUNT(*) FROM V$SQLAREA");
    exec(*dba, "ALTER SYSTEM FLUSH SHARED_POOL");
    const Rows after = query(*dba, "SELECT COUNT(*) FROM V$SQLAREA");
    ASSERT_EQ(after.size(), 1u);
    // Converted to numbers because the cells are text, and as text "10" would sort before "2".
    EXPECT_LT(std::stoi(after[0][0]), std::stoi(before[0][0]));
    EXPECT_LE(std::stoi(after[0][0]), 2); // the flush itself and the count before it at most
    // The count alone could not tell which statements went. The pattern has no wildcard, so it
    // matches only the exact text of the query with k = 3, and this query, whose own text is
    // longer, does not count itself.
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$SQLAREA WHERE SQL_TEXT LIKE 'SELECT 3 FROM DUAL'"),
              (Rows{{"0"}}));
}
