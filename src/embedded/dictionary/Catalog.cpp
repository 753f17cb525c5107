// The server's own catalog tables and the data dictionary views over them.

#include "embedded/sql/Arguments.h"
#include "embedded/dictionary/DbLinks.h"
#include "embedded/dictionary/Directories.h"
#include "embedded/EngineInternal.h"
#include "embedded/sql/SqlCommands.h"
#include "embedded/storage/Storage.h"
#include "embedded/plsql/SuppliedPackages.h"
#include "embedded/sql/Translator.h"
#include "embedded/dictionary/InstanceAdmin.h"
#include "embedded/dictionary/IndexUsage.h"
#include "embedded/dictionary/SecurityAdmin.h"

namespace zelvar::embedded {

namespace {

// Builds the server's data dictionary inside an SQLite database and brings the dictionary of an
// existing database up to date. The script below makes the base tables, while the view texts come
// from constant arrays and builder functions as pairs of name and query. createCatalog makes the
// tables, gathers the pairs into one list and hands it to createViews, which creates each view
// with its synonym, object and column rows. upgradeCatalog sends absent or changed views through
// replaceViews, which clears the old rows before it calls createViews. Tables must exist before
// the views that read them.
const char* catalogTables = R"SQL(
CREATE TABLE "SYS.OBJ$"("OBJ#" INTEGER PRIMARY KEY, OWNER VARCHAR2(30), NAME VARCHAR2(128), TYPE VARCHAR2(19),
  STATUS VARCHAR2(7) DEFAULT 'VALID', CREATED DATE, LAST_DDL DATE, GENERATED VARCHAR2(1) DEFAULT 'N',
  TEMPORARY VARCHAR2(1) DEFAULT 'N');
CREATE INDEX "SYS.OBJ$_NAME" ON "SYS.OBJ$"(OWNER, NAME);
CREATE TABLE "SYS.COL$"(OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(128), COLUMN_ID NUMBER, COLUMN_NAME VARCHAR2(128),
  DATA_TYPE VARCHAR2(106), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, NULLABLE VARCHAR2(1),
  DATA_DEFAULT LONGTEXT, CHAR_LENGTH NUMBER, CHAR_USED VARCHAR2(1), PRIMARY KEY(OWNER, TABLE_NAME, COLUMN_NAME)) WITHOUT ROWID;
CREATE TABLE "SYS.COM$"(OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(128), COMMENTS VARCHAR2(4000),
  PRIMARY KEY(OWNER, TABLE_NAME, COLUMN_NAME));
CREATE TABLE "SYS.CON$"(OWNER VARCHAR2(30), CONSTRAINT_NAME VARCHAR2(30), CONSTRAINT_TYPE VARCHAR2(1),
  TABLE_NAME VARCHAR2(30), SEARCH_CONDITION LONGTEXT, R_OWNER VARCHAR2(30), R_CONSTRAINT_NAME VARCHAR2(30),
  DELETE_RULE VARCHAR2(9), STATUS VARCHAR2(8) DEFAULT 'ENABLED', GENERATED VARCHAR2(14), INDEX_NAME VARCHAR2(30),
  LAST_CHANGE DATE, VALIDATED VARCHAR2(13), PRIMARY KEY(OWNER, CONSTRAINT_NAME));
CREATE TABLE "SYS.CCOL$"(OWNER VARCHAR2(30), CONSTRAINT_NAME VARCHAR2(30), TABLE_NAME VARCHAR2(30),
  COLUMN_NAME VARCHAR2(4000), POSITION NUMBER);
CREATE TABLE "SYS.IND$"(OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), INDEX_TYPE VARCHAR2(27), TABLE_OWNER VARCHAR2(30),
  TABLE_NAME VARCHAR2(30), UNIQUENESS VARCHAR2(9), STATUS VARCHAR2(8) DEFAULT 'VALID', TABLESPACE_NAME VARCHAR2(30),
  GENERATED VARCHAR2(1) DEFAULT 'N', MONITORING VARCHAR2(3) DEFAULT 'NO', PRIMARY KEY(OWNER, INDEX_NAME)) WITHOUT ROWID;
CREATE TABLE "SYS.ICOL$"(INDEX_OWNER VARCHAR2(30), INDEX_NAME VARCHAR2(30), TABLE_OWNER VARCHAR2(30),
  TABLE_NAME VARCHAR2(30), COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER, DESCEND VARCHAR2(4) DEFAULT 'ASC',
  COLUMN_EXPRESSION LONGTEXT);
CREATE TABLE "SYS.SEQ$"(OWNER VARCHAR2(30), NAME VARCHAR2(30), MIN_VALUE NUMBER, MAX_VALUE VARCHAR2(40),
  INCREMENT_BY NUMBER, CYCLE_FLAG VARCHAR2(1), ORDER_FLAG VARCHAR2(1), CACHE_SIZE NUMBER, LAST_NUMBER NUMBER,
  PRIMARY KEY(OWNER, NAME));
CREATE TABLE "SYS.SYN$"(OWNER VARCHAR2(30), SYNONYM_NAME VARCHAR2(30), TABLE_OWNER VARCHAR2(30),
  TABLE_NAME VARCHAR2(30), DB_LINK VARCHAR2(128), PRIMARY KEY(OWNER, SYNONYM_NAME));
CREATE TABLE "SYS.SOURCE$"(OWNER VARCHAR2(30), NAME VARCHAR2(30), TYPE VARCHAR2(12), LINE NUMBER, TEXT VARCHAR2(4000));
CREATE INDEX "SYS.SOURCE$_NAME" ON "SYS.SOURCE$"(OWNER, NAME, TYPE, LINE);
CREATE TABLE "SYS.ERROR$"(OWNER VARCHAR2(30), NAME VARCHAR2(30), TYPE VARCHAR2(12), SEQUENCE NUMBER, LINE NUMBER,
  POSITION NUMBER, TEXT VARCHAR2(4000), ATTRIBUTE VARCHAR2(9), MESSAGE_NUMBER NUMBER);
CREATE TABLE "SYS.TRIGGER$"(OWNER VARCHAR2(30), TRIGGER_NAME VARCHAR2(30), TRIGGER_TYPE VARCHAR2(16),
  TRIGGERING_EVENT VARCHAR2(227), TABLE_OWNER VARCHAR2(30), BASE_OBJECT_TYPE VARCHAR2(16), TABLE_NAME VARCHAR2(30),
  COLUMN_NAME VARCHAR2(4000), REFERENCING_NAMES VARCHAR2(128), WHEN_CLAUSE VARCHAR2(4000), STATUS VARCHAR2(8),
  DESCRIPTION VARCHAR2(4000), ACTION_TYPE VARCHAR2(11), TRIGGER_BODY LONGTEXT, PRIMARY KEY(OWNER, TRIGGER_NAME));
CREATE TABLE "SYS.VIEW$"(OWNER VARCHAR2(30), VIEW_NAME VARCHAR2(30), TEXT LONGTEXT, PRIMARY KEY(OWNER, VIEW_NAME));
CREATE TABLE "SYS.USER$"(USER_ID INTEGER PRIMARY KEY, USERNAME VARCHAR2(30) UNIQUE, PASSWORD_HASH VARCHAR2(200),
  ACCOUNT_STATUS VARCHAR2(32) DEFAULT 'OPEN', DEFAULT_TABLESPACE VARCHAR2(30) DEFAULT 'USERS',
  TEMPORARY_TABLESPACE VARCHAR2(30) DEFAULT 'TEMP', CREATED DATE, PROFILE VARCHAR2(30) DEFAULT 'DEFAULT',
  LOCK_DATE DATE, EXPIRY_DATE DATE);
CREATE TABLE "SYS.ROLE$"(ROLE VARCHAR2(30) PRIMARY KEY, PASSWORD_REQUIRED VARCHAR2(8) DEFAULT 'NO');
CREATE TABLE "SYS.ROLEPRIV$"(GRANTEE VARCHAR2(30), GRANTED_ROLE VARCHAR2(30), ADMIN_OPTION VARCHAR2(3) DEFAULT 'NO',
  DEFAULT_ROLE VARCHAR2(3) DEFAULT 'YES', PRIMARY KEY(GRANTEE, GRANTED_ROLE));
CREATE TABLE "SYS.SYSPRIV$"(GRANTEE VARCHAR2(30), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3) DEFAULT 'NO',
  PRIMARY KEY(GRANTEE, PRIVILEGE));
CREATE TABLE "SYS.TABPRIV$"(GRANTEE VARCHAR2(30), OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), GRANTOR VARCHAR2(30),
  PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3) DEFAULT 'NO', HIERARCHY VARCHAR2(3) DEFAULT 'NO',
  PRIMARY KEY(GRANTEE, OWNER, TABLE_NAME, PRIVILEGE));
CREATE TABLE "SYS.TABSTAT$"(OWNER VARCHAR2(30), TABLE_NAME VARCHAR2(30), NUM_ROWS NUMBER, BLOCKS NUMBER,
  EMPTY_BLOCKS NUMBER, AVG_SPACE NUMBER, CHAIN_CNT NUMBER, AVG_ROW_LEN NUMBER, LAST_ANALYZED DATE,
  PRIMARY KEY(OWNER, TABLE_NAME));
CREATE TABLE "SYS.PARAM$"(NUM NUMBER, NAME VARCHAR2(80) PRIMARY KEY, TYPE NUMBER, VALUE VARCHAR2(512),
  ISDEFAULT VARCHAR2(9), DESCRIPTION VARCHAR2(255));
CREATE TABLE "SYS.NLS$"(PARAMETER VARCHAR2(30) PRIMARY KEY, VALUE VARCHAR2(40));
CREATE TABLE "SYS.STATNAME$"("STATISTIC#" NUMBER PRIMARY KEY, NAME VARCHAR2(64), CLASS NUMBER, VALUE NUMBER);
CREATE TABLE "SYS.DICT$"(TABLE_NAME VARCHAR2(30) PRIMARY KEY, COMMENTS VARCHAR2(4000));
CREATE TABLE "SYS.SYSPRIVMAP$"(PRIVILEGE NUMBER, NAME VARCHAR2(40), PROPERTY NUMBER);
CREATE TABLE "SYS.TS$"("TS#" NUMBER, TABLESPACE_NAME VARCHAR2(30), BLOCK_SIZE NUMBER, CONTENTS VARCHAR2(9),
  EXTENT_MANAGEMENT VARCHAR2(10), STATUS VARCHAR2(9), FILE_NAME VARCHAR2(513), FILE_ID NUMBER, BYTES NUMBER,
  MAXBYTES NUMBER, AUTOEXTENSIBLE VARCHAR2(3), INCREMENT_BY NUMBER, USED_BYTES NUMBER);
INSERT INTO "SYS.TS$" VALUES(0, 'SYSTEM', 8192, 'PERMANENT', 'LOCAL', 'ONLINE', '/u01/app/oracle/oradata/zelvar/system01.dbf', 1, 524288000, 34359721984, 'YES', 1280, 489684992);
INSERT INTO "SYS.TS$" VALUES(1, 'UNDOTBS1', 8192, 'UNDO', 'LOCAL', 'ONLINE', '/u01/app/oracle/oradata/zelvar/undotbs01.dbf', 2, 209715200, 34359721984, 'YES', 640, 20971520);
INSERT INTO "SYS.TS$" VALUES(2, 'SYSAUX', 8192, 'PERMANENT', 'LOCAL', 'ONLINE', '/u01/app/oracle/oradata/zelvar/sysaux01.dbf', 3, 314572800, 34359721984, 'YES', 1280, 283115520);
INSERT INTO "SYS.TS$" VALUES(4, 'USERS', 8192, 'PERMANENT', 'LOCAL', 'ONLINE', '/u01/app/oracle/oradata/zelvar/users01.dbf', 4, 104857600, 34359721984, 'YES', 160, 5242880);
INSERT INTO "SYS.TS$" VALUES(3, 'TEMP', 8192, 'TEMPORARY', 'LOCAL', 'ONLINE', '/u01/app/oracle/oradata/zelvar/temp01.dbf', 1, 20971520, 34359721984, 'YES', 80, 1048576);
CREATE TABLE "SYS.DUAL"(DUMMY VARCHAR2(1));
INSERT INTO "SYS.DUAL" VALUES('X');
)SQL";

// One query from which familyViews makes the DBA_, ALL_ and USER_ views. hasWhere has to agree
// with the text of from: the USER_ filter is joined with AND when it is true and with WHERE when
// it is false. A wrong value gives SQL that does not parse or, after the ON of a join, a filter
// that no longer limits the rows. A condition in from with an OR at its top level would need
// parentheses, since AND binds tighter.
struct Family {
    const char* name;        // OBJECTS -> DBA_OBJECTS, ALL_OBJECTS, USER_OBJECTS
    // familyViews tests this only for being empty. The column that goes is found by position, as
    // the text of columns before its first comma, so changing the name here does not change which
    // column is dropped.
    const char* ownerColumn; // dropped in USER_ (empty: USER_ keeps all columns)
    // An expression over the aliases in from, not an output name. The two can differ: SEQUENCES
    // shows SEQUENCE_OWNER but filters on S.OWNER, and the USER_ view has no owner column left to
    // filter on.
    const char* ownerExpr;   // compared with the session user in USER_
    const char* columns;     // "expr AS NAME, ..." with the owner column first
    const char* from; // FROM ... [WHERE ...] (no trailing WHERE for USER_ filter: added with AND/WHERE)
    bool hasWhere;
};

// The name of each entry is also its key in the reach map of familyViews, where a family that is
// not listed gets an unfiltered ALL_ view. Storage attributes and statistics come through LEFT
// JOINs, so a table without such rows still appears, with defaults such as PCT_FREE 10 from
// COALESCE and with NULL in NUM_ROWS. CONSTRAINTS derives VALIDATED from STATUS where the stored
// value is NULL, as it is for rows written before upgradeCatalog added that column: an ENABLED
// constraint then reads VALIDATED, any other NOT VALIDATED.
const Family families[] = {
    {"OBJECTS", "OWNER", "O.OWNER",
     "O.OWNER AS OWNER, O.NAME AS OBJECT_NAME, CAST(NULL AS VARCHAR2) AS SUBOBJECT_NAME, O.\"OBJ#\" AS "
     "OBJECT_ID, "
     "O.\"OBJ#\" AS DATA_OBJECT_ID, O.TYPE AS OBJECT_TYPE, O.CREATED AS CREATED, O.LAST_DDL AS "
     "LAST_DDL_TIME, "
     "strftime('%Y-%m-%d:%H:%M:%S', O.LAST_DDL) AS TIMESTAMP, O.STATUS AS STATUS, O.TEMPORARY AS TEMPORARY, "
     "O.GENERATED AS GENERATED, "
     "'N' AS SECONDARY",
     "FROM \"SYS.OBJ$\" O", false},
    {"TABLES", "OWNER", "O.OWNER",
     "O.OWNER AS OWNER, O.NAME AS TABLE_NAME, CASE WHEN O.TEMPORARY='Y' THEN NULL ELSE "
     "COALESCE(G.TABLESPACE_NAME, CASE WHEN O.OWNER IN ('SYS','SYSTEM') THEN 'SYSTEM' ELSE 'USERS' END) END "
     "AS TABLESPACE_NAME, (SELECT K.CLUSTER_NAME FROM \"SYS.CLUCOL$\" K WHERE K.OWNER=O.OWNER AND "
     "K.TABLE_NAME=O.NAME LIMIT 1) AS CLUSTER_NAME, NULL AS IOT_NAME, 'VALID' AS STATUS, "
     "COALESCE(G.PCT_FREE, 10) AS PCT_FREE, COALESCE(G.PCT_USED, 40) AS PCT_USED, COALESCE(G.INI_TRANS, 1) "
     "AS INI_TRANS, COALESCE(G.MAX_TRANS, 255) AS MAX_TRANS, COALESCE(G.INITIAL_EXTENT, 65536) AS "
     "INITIAL_EXTENT, COALESCE(G.NEXT_EXTENT, 1048576) AS NEXT_EXTENT, COALESCE(G.MIN_EXTENTS, 1) AS "
     "MIN_EXTENTS, COALESCE(G.MAX_EXTENTS, 2147483645) AS MAX_EXTENTS, G.PCT_INCREASE AS PCT_INCREASE, "
     "COALESCE(G.FREELISTS, 1) AS FREELISTS, COALESCE(G.FREELIST_GROUPS, 1) AS FREELIST_GROUPS, "
     "CASE WHEN O.TEMPORARY='Y' THEN 'NO' ELSE COALESCE(G.LOGGING, 'YES') END AS LOGGING, 'N' AS BACKED_UP, "
     "S.NUM_ROWS AS NUM_ROWS, S.BLOCKS AS BLOCKS, "
     "S.EMPTY_BLOCKS AS EMPTY_BLOCKS, S.AVG_SPACE AS AVG_SPACE, S.CHAIN_CNT AS CHAIN_CNT, "
     "S.AVG_ROW_LEN AS AVG_ROW_LEN, 0 AS AVG_SPACE_FREELIST_BLOCKS, 0 AS NUM_FREELIST_BLOCKS, "
     "'         1' AS DEGREE, '         1' AS INSTANCES, '    ' || COALESCE(G.CACHE, 'N') AS CACHE, "
     "'ENABLED' AS TABLE_LOCK, "
     "S.NUM_ROWS AS SAMPLE_SIZE, S.LAST_ANALYZED AS LAST_ANALYZED, CASE WHEN EXISTS (SELECT 1 FROM \"SYS.PARTOBJ$\" P WHERE P.OWNER = "
     "O.OWNER AND P.TABLE_NAME = O.NAME) THEN 'YES' ELSE 'NO' END AS PARTITIONED, NULL AS IOT_TYPE, "
     "O.TEMPORARY AS TEMPORARY, 'N' AS SECONDARY, 'NO' AS NESTED, COALESCE(G.BUFFER_POOL, 'DEFAULT') AS "
     "BUFFER_POOL, 'DISABLED' AS ROW_MOVEMENT, 'NO' AS GLOBAL_STATS, 'NO' AS USER_STATS, "
     "CASE WHEN O.TEMPORARY='Y' THEN COALESCE(G.DURATION, 'SYS$TRANSACTION') END AS DURATION, "
     "'DISABLED' AS SKIP_CORRUPT, "
     "'YES' AS MONITORING, 'DISABLED' AS DEPENDENCIES, 'DISABLED' AS COMPRESSION, 'NO' AS DROPPED",
     "FROM \"SYS.OBJ$\" O LEFT JOIN \"SYS.TABSTAT$\" S ON S.OWNER=O.OWNER AND S.TABLE_NAME=O.NAME "
     "LEFT JOIN \"SYS.SEGATTR$\" G ON G.OWNER=O.OWNER AND G.NAME=O.NAME AND G.KIND='TABLE' WHERE "
     "O.TYPE='TABLE'",
     true},
    {"TAB_COLUMNS", "OWNER", "C.OWNER",
     "C.OWNER AS OWNER, C.TABLE_NAME AS TABLE_NAME, C.COLUMN_NAME AS COLUMN_NAME, C.DATA_TYPE AS DATA_TYPE, "
     "NULL AS DATA_TYPE_MOD, NULL AS DATA_TYPE_OWNER, C.DATA_LENGTH AS DATA_LENGTH, "
     "C.DATA_PRECISION AS DATA_PRECISION, C.DATA_SCALE AS DATA_SCALE, C.NULLABLE AS NULLABLE, "
     "C.COLUMN_ID AS COLUMN_ID, length(C.DATA_DEFAULT) AS DEFAULT_LENGTH, C.DATA_DEFAULT AS DATA_DEFAULT, "
     "C.CHAR_LENGTH AS CHAR_LENGTH, CASE WHEN C.CHAR_LENGTH > 0 THEN COALESCE(C.CHAR_USED, 'B') END AS "
     "CHAR_USED, "
     "C.CHAR_LENGTH AS CHAR_COL_DECL_LENGTH",
     "FROM \"SYS.COL$\" C", false},
    {"TAB_COMMENTS", "OWNER", "O.OWNER",
     "O.OWNER AS OWNER, O.NAME AS TABLE_NAME, O.TYPE AS TABLE_TYPE, M.COMMENTS AS COMMENTS",
     "FROM \"SYS.OBJ$\" O LEFT JOIN \"SYS.COM$\" M ON M.OWNER=O.OWNER AND M.TABLE_NAME=O.NAME AND "
     "M.COLUMN_NAME='' WHERE O.TYPE IN ('TABLE','VIEW')",
     true},
    {"COL_COMMENTS", "OWNER", "C.OWNER",
     "C.OWNER AS OWNER, C.TABLE_NAME AS TABLE_NAME, C.COLUMN_NAME AS COLUMN_NAME, M.COMMENTS AS COMMENTS",
     "FROM \"SYS.COL$\" C LEFT JOIN \"SYS.COM$\" M ON M.OWNER=C.OWNER AND M.TABLE_NAME=C.TABLE_NAME AND "
     "M.COLUMN_NAME=C.COLUMN_NAME",
     false},
    {"VIEWS", "OWNER", "V.OWNER",
     "V.OWNER AS OWNER, V.VIEW_NAME AS VIEW_NAME, length(V.TEXT) AS TEXT_LENGTH, V.TEXT AS TEXT, "
     "NULL AS TYPE_TEXT_LENGTH, NULL AS TYPE_TEXT, NULL AS OID_TEXT_LENGTH, NULL AS OID_TEXT, "
     "NULL AS VIEW_TYPE_OWNER, NULL AS VIEW_TYPE, NULL AS SUPERVIEW_NAME",
     "FROM \"SYS.VIEW$\" V", false},
    {"INDEXES", "OWNER", "I.OWNER",
     "I.OWNER AS OWNER, I.INDEX_NAME AS INDEX_NAME, I.INDEX_TYPE AS INDEX_TYPE, I.TABLE_OWNER AS "
     "TABLE_OWNER, "
     "I.TABLE_NAME AS TABLE_NAME, CASE WHEN I.INDEX_TYPE = 'CLUSTER' THEN 'CLUSTER' ELSE 'TABLE' END AS "
     "TABLE_TYPE, I.UNIQUENESS AS UNIQUENESS, 'DISABLED' AS "
     "COMPRESSION, "
     "NULL AS PREFIX_LENGTH, I.TABLESPACE_NAME AS TABLESPACE_NAME, COALESCE(G.INI_TRANS, 2) AS INI_TRANS, "
     "COALESCE(G.MAX_TRANS, 255) AS MAX_TRANS, COALESCE(G.INITIAL_EXTENT, 65536) AS INITIAL_EXTENT, "
     "COALESCE(G.NEXT_EXTENT, 1048576) AS NEXT_EXTENT, COALESCE(G.MIN_EXTENTS, 1) AS MIN_EXTENTS, "
     "COALESCE(G.MAX_EXTENTS, 2147483645) AS MAX_EXTENTS, G.PCT_INCREASE AS PCT_INCREASE, NULL AS "
     "PCT_THRESHOLD, NULL AS INCLUDE_COLUMN, COALESCE(G.FREELISTS, 1) AS FREELISTS, "
     "COALESCE(G.FREELIST_GROUPS, 1) AS FREELIST_GROUPS, COALESCE(G.PCT_FREE, 10) AS PCT_FREE, "
     "COALESCE(G.LOGGING, 'YES') AS LOGGING, 0 AS BLEVEL, 1 AS LEAF_BLOCKS, S.NUM_ROWS AS DISTINCT_KEYS, "
     "S.NUM_ROWS AS NUM_ROWS, I.STATUS AS STATUS, 'NO' AS PARTITIONED, 'N' AS TEMPORARY, "
     "I.GENERATED AS GENERATED, COALESCE(G.BUFFER_POOL, 'DEFAULT') AS BUFFER_POOL, S.LAST_ANALYZED AS "
     "LAST_ANALYZED, '1' AS DEGREE, "
     "'NO' AS JOIN_INDEX, 'NO' AS DROPPED, CASE WHEN I.INDEX_TYPE LIKE 'FUNCTION%' THEN 'ENABLED' END AS "
     "FUNCIDX_STATUS",
     "FROM \"SYS.IND$\" I LEFT JOIN \"SYS.TABSTAT$\" S ON S.OWNER=I.TABLE_OWNER AND "
     "S.TABLE_NAME=I.TABLE_NAME LEFT JOIN \"SYS.SEGATTR$\" G ON G.OWNER=I.OWNER AND G.NAME=I.INDEX_NAME AND "
     "G.KIND='INDEX'",
     false},
    {"IND_COLUMNS", "INDEX_OWNER", "C.INDEX_OWNER",
     "C.INDEX_OWNER AS INDEX_OWNER, C.INDEX_NAME AS INDEX_NAME, C.TABLE_OWNER AS TABLE_OWNER, "
     "C.TABLE_NAME AS TABLE_NAME, C.COLUMN_NAME AS COLUMN_NAME, C.COLUMN_POSITION AS COLUMN_POSITION, "
     "22 AS COLUMN_LENGTH, 0 AS CHAR_LENGTH, C.DESCEND AS DESCEND",
     "FROM \"SYS.ICOL$\" C", false},
    {"IND_EXPRESSIONS", "INDEX_OWNER", "C.INDEX_OWNER",
     "C.INDEX_OWNER AS INDEX_OWNER, C.INDEX_NAME AS INDEX_NAME, C.TABLE_OWNER AS TABLE_OWNER, "
     "C.TABLE_NAME AS TABLE_NAME, C.COLUMN_EXPRESSION AS COLUMN_EXPRESSION, C.COLUMN_POSITION AS "
     "COLUMN_POSITION",
     "FROM \"SYS.ICOL$\" C WHERE C.COLUMN_EXPRESSION IS NOT NULL", true},
    {"CONSTRAINTS", "OWNER", "C.OWNER",
     "C.OWNER AS OWNER, C.CONSTRAINT_NAME AS CONSTRAINT_NAME, C.CONSTRAINT_TYPE AS CONSTRAINT_TYPE, "
     "C.TABLE_NAME AS TABLE_NAME, C.SEARCH_CONDITION AS SEARCH_CONDITION, C.R_OWNER AS R_OWNER, "
     "C.R_CONSTRAINT_NAME AS R_CONSTRAINT_NAME, C.DELETE_RULE AS DELETE_RULE, C.STATUS AS STATUS, "
     "'NOT DEFERRABLE' AS DEFERRABLE, 'IMMEDIATE' AS DEFERRED, "
     "COALESCE(C.VALIDATED, CASE WHEN C.STATUS='ENABLED' THEN 'VALIDATED' ELSE 'NOT VALIDATED' END) AS "
     "VALIDATED, "
     "C.GENERATED AS GENERATED, NULL AS BAD, NULL AS RELY, C.LAST_CHANGE AS LAST_CHANGE, "
     "CASE WHEN C.INDEX_NAME IS NOT NULL THEN C.OWNER END AS INDEX_OWNER, C.INDEX_NAME AS INDEX_NAME, "
     "NULL AS INVALID, NULL AS VIEW_RELATED",
     "FROM \"SYS.CON$\" C", false},
    {"CONS_COLUMNS", "OWNER", "C.OWNER",
     "C.OWNER AS OWNER, C.CONSTRAINT_NAME AS CONSTRAINT_NAME, C.TABLE_NAME AS TABLE_NAME, "
     "C.COLUMN_NAME AS COLUMN_NAME, C.POSITION AS POSITION",
     "FROM \"SYS.CCOL$\" C", false},
    {"SEQUENCES", "SEQUENCE_OWNER", "S.OWNER",
     "S.OWNER AS SEQUENCE_OWNER, S.NAME AS SEQUENCE_NAME, S.MIN_VALUE AS MIN_VALUE, S.MAX_VALUE AS "
     "MAX_VALUE, "
     "S.INCREMENT_BY AS INCREMENT_BY, S.CYCLE_FLAG AS CYCLE_FLAG, S.ORDER_FLAG AS ORDER_FLAG, "
     "S.CACHE_SIZE AS CACHE_SIZE, zv_seq_last(S.OWNER, S.NAME, S.LAST_NUMBER) AS LAST_NUMBER",
     "FROM \"SYS.SEQ$\" S", false},
    {"SYNONYMS", "OWNER", "S.OWNER",
     "S.OWNER AS OWNER, S.SYNONYM_NAME AS SYNONYM_NAME, S.TABLE_OWNER AS TABLE_OWNER, S.TABLE_NAME AS "
     "TABLE_NAME, "
     "S.DB_LINK AS DB_LINK",
     "FROM \"SYS.SYN$\" S", false},
    {"SOURCE", "OWNER", "S.OWNER",
     "S.OWNER AS OWNER, S.NAME AS NAME, S.TYPE AS TYPE, S.LINE AS LINE, S.TEXT AS TEXT",
     "FROM \"SYS.SOURCE$\" S", false},
    {"ERRORS", "OWNER", "E.OWNER",
     "E.OWNER AS OWNER, E.NAME AS NAME, E.TYPE AS TYPE, E.SEQUENCE AS SEQUENCE, E.LINE AS LINE, "
     "E.POSITION AS POSITION, E.TEXT AS TEXT, E.ATTRIBUTE AS ATTRIBUTE, E.MESSAGE_NUMBER AS MESSAGE_NUMBER",
     "FROM \"SYS.ERROR$\" E", false},
    {"TRIGGERS", "OWNER", "T.OWNER",
     "T.OWNER AS OWNER, T.TRIGGER_NAME AS TRIGGER_NAME, T.TRIGGER_TYPE AS TRIGGER_TYPE, "
     "T.TRIGGERING_EVENT AS TRIGGERING_EVENT, T.TABLE_OWNER AS TABLE_OWNER, T.BASE_OBJECT_TYPE AS "
     "BASE_OBJECT_TYPE, "
     "T.TABLE_NAME AS TABLE_NAME, T.COLUMN_NAME AS COLUMN_NAME, T.REFERENCING_NAMES AS REFERENCING_NAMES, "
     "T.WHEN_CLAUSE AS WHEN_CLAUSE, T.STATUS AS STATUS, T.DESCRIPTION AS DESCRIPTION, T.ACTION_TYPE AS "
     "ACTION_TYPE, "
     "T.TRIGGER_BODY AS TRIGGER_BODY",
     "FROM \"SYS.TRIGGER$\" T", false},
};

// A view given by its complete query, for those that are not made from one family text. The name
// carries no schema, since createViews puts it in SYS, and a name beginning with V_$ gets a public
// synonym beginning with V$.
struct Single {
    const char* name;
    const char* sql;
};

// Several views invent addresses, and the formulas must stay alike for joins between them to work.
// A session address is 4096 + SID and a process address 8192 + SID, both as 16 hex digits: for SID
// 10, V_$SESSION gives SADDR 000000000000100A and PADDR 000000000000200A, and V_$PROCESS gives
// that same 200A as ADDR. Statement addresses are formed from HASH_VALUE in the same way in
// V_$SQLAREA, V_$SQLTEXT and V_$OPEN_CURSOR. V_$SESSION shows the asking session as ACTIVE
// whatever status is stored for it.
const Single singles[] = {
    {"ALL_USERS", "SELECT USERNAME, USER_ID, CREATED FROM \"SYS.USER$\""},
    {"DBA_USERS",
     "SELECT USERNAME, USER_ID, PASSWORD_HASH AS PASSWORD, ACCOUNT_STATUS, LOCK_DATE, EXPIRY_DATE, "
     "DEFAULT_TABLESPACE, "
     "TEMPORARY_TABLESPACE, CREATED, PROFILE, 'DEFAULT_CONSUMER_GROUP' AS INITIAL_RSRC_CONSUMER_GROUP, "
     "NULL AS EXTERNAL_NAME FROM \"SYS.USER$\""},
    {"USER_USERS", "SELECT USERNAME, USER_ID, ACCOUNT_STATUS, LOCK_DATE, EXPIRY_DATE, DEFAULT_TABLESPACE, "
                   "TEMPORARY_TABLESPACE, "
                   "CREATED FROM \"SYS.USER$\" WHERE USERNAME = zv_user()"},
    {"DBA_ROLES", "SELECT ROLE, PASSWORD_REQUIRED FROM \"SYS.ROLE$\""},
    {"DBA_ROLE_PRIVS", "SELECT GRANTEE, GRANTED_ROLE, ADMIN_OPTION, DEFAULT_ROLE FROM \"SYS.ROLEPRIV$\""},
    {"USER_ROLE_PRIVS",
     "SELECT GRANTEE AS USERNAME, GRANTED_ROLE, ADMIN_OPTION, DEFAULT_ROLE, 'NO' AS OS_GRANTED FROM "
     "\"SYS.ROLEPRIV$\" WHERE GRANTEE IN (zv_user(), 'PUBLIC')"},
    {"ROLE_ROLE_PRIVS", "SELECT GRANTEE AS ROLE, GRANTED_ROLE, ADMIN_OPTION FROM \"SYS.ROLEPRIV$\" WHERE "
                        "GRANTEE IN (SELECT ROLE FROM "
                        "\"SYS.ROLE$\")"},
    {"SESSION_ROLES", "SELECT GRANTED_ROLE AS ROLE FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE = zv_user()"},
    {"DBA_SYS_PRIVS", "SELECT GRANTEE, PRIVILEGE, ADMIN_OPTION FROM \"SYS.SYSPRIV$\""},
    {"USER_SYS_PRIVS",
     "SELECT GRANTEE AS USERNAME, PRIVILEGE, ADMIN_OPTION FROM \"SYS.SYSPRIV$\" WHERE GRANTEE IN (zv_user(), "
     "'PUBLIC')"},
    {"SESSION_PRIVS", "SELECT DISTINCT PRIVILEGE FROM \"SYS.SYSPRIV$\" WHERE GRANTEE = zv_user() OR GRANTEE "
                      "IN (SELECT GRANTED_ROLE "
                      "FROM \"SYS.ROLEPRIV$\" WHERE GRANTEE = zv_user())"},
    {"DBA_TAB_PRIVS",
     "SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, HIERARCHY FROM \"SYS.TABPRIV$\""},
    {"ALL_TAB_PRIVS",
     "SELECT GRANTOR, GRANTEE, OWNER AS TABLE_SCHEMA, TABLE_NAME, PRIVILEGE, GRANTABLE, HIERARCHY FROM "
     "\"SYS.TABPRIV$\""},
    {"USER_TAB_PRIVS", "SELECT GRANTEE, OWNER, TABLE_NAME, GRANTOR, PRIVILEGE, GRANTABLE, HIERARCHY FROM "
                       "\"SYS.TABPRIV$\" WHERE "
                       "zv_user() IN (GRANTEE, OWNER, GRANTOR)"},
    {"DICTIONARY", "SELECT TABLE_NAME, COMMENTS FROM \"SYS.DICT$\""},
    {"SYSTEM_PRIVILEGE_MAP", "SELECT PRIVILEGE, NAME, PROPERTY FROM \"SYS.SYSPRIVMAP$\""},
    {"PRODUCT_COMPONENT_VERSION",
     "SELECT 'NLSRTL ' AS PRODUCT, zv_version() AS VERSION, 'Production' AS STATUS UNION ALL "
     "SELECT 'Oracle Database ' || zv_version_major() || 'g Enterprise Edition ', zv_version(), 'Production' "
     "UNION ALL SELECT 'PL/SQL ', zv_version(), 'Production' UNION ALL SELECT 'TNS for Linux: ', "
     "zv_version(), "
     "'Production'"},
    {"NLS_SESSION_PARAMETERS", "SELECT PARAMETER, zv_nls(PARAMETER, VALUE) AS VALUE FROM \"SYS.NLS$\""},
    {"NLS_INSTANCE_PARAMETERS", "SELECT PARAMETER, VALUE FROM \"SYS.NLS$\""},
    {"NLS_DATABASE_PARAMETERS",
     "SELECT PARAMETER, VALUE FROM \"SYS.NLS$\" UNION ALL SELECT 'NLS_CHARACTERSET', 'AL32UTF8' UNION ALL "
     "SELECT 'NLS_NCHAR_CHARACTERSET', 'AL16UTF16' UNION ALL SELECT 'NLS_RDBMS_VERSION', zv_version()"},
    {"V_$VERSION",
     "SELECT zv_banner() AS BANNER UNION ALL SELECT 'PL/SQL Release ' || zv_version() || ' - Production' "
     "UNION ALL SELECT 'CORE	' || zv_version() || '	Production' UNION ALL SELECT 'TNS for Linux: Version "
     "' "
     "|| zv_version() || ' - Production' UNION ALL SELECT 'NLSRTL Version ' || zv_version() || ' - "
     "Production'"},
    {"V_$INSTANCE",
     "SELECT 1 AS INSTANCE_NUMBER, 'zelvar' AS INSTANCE_NAME, 'localhost' AS HOST_NAME, zv_version() AS "
     "VERSION, "
     "(SELECT MIN(CREATED) FROM \"SYS.USER$\") AS STARTUP_TIME, 'OPEN' AS STATUS, 'NO' AS PARALLEL, 1 AS "
     "\"THREAD#\", "
     "'STOPPED' AS ARCHIVER, 'ALLOWED' AS LOGINS, 'NO' AS SHUTDOWN_PENDING, 'ACTIVE' AS DATABASE_STATUS, "
     "'PRIMARY_INSTANCE' AS INSTANCE_ROLE, 'NORMAL' AS ACTIVE_STATE"},
    {"V_$DATABASE",
     "SELECT 1234567890 AS DBID, 'ZELVAR' AS NAME, (SELECT MIN(CREATED) FROM \"SYS.USER$\") AS CREATED, "
     "'NOARCHIVELOG' AS LOG_MODE, 'READ WRITE' AS OPEN_MODE, 'PRIMARY' AS DATABASE_ROLE, "
     "'Linux x86 64-bit' AS PLATFORM_NAME"},
    {"V_$SESSION",
     "SELECT printf('%016X', 4096 + SID) AS SADDR, SID, \"SERIAL#\" AS \"SERIAL#\", SID AS AUDSID, "
     "printf('%016X', 8192 + SID) AS PADDR, (SELECT USER_ID FROM \"SYS.USER$\" U WHERE "
     "U.USERNAME=S.USERNAME) AS "
     "USER#, USERNAME, 0 AS COMMAND, 0 AS OWNERID, NULL AS TADDR, NULL AS LOCKWAIT, "
     "CASE WHEN SID = zv_sid() THEN 'ACTIVE' ELSE STATUS END AS STATUS, 'DEDICATED' AS SERVER, "
     "SCHEMANAME, OSUSER, 0 AS PROCESS, MACHINE, 'pts/0' AS TERMINAL, PROGRAM, 'USER' AS TYPE, NULL AS "
     "SQL_ADDRESS, "
     "0 AS SQL_HASH_VALUE, NULL AS SQL_ID, NULL AS PREV_SQL_ADDR, 0 AS PREV_HASH_VALUE, NULL AS PREV_SQL_ID, "
     "MODULE, ACTION, CLIENT_INFO, LOGON_TIME, 0 AS LAST_CALL_ET, 'NO' AS PDML_ENABLED, 'NONE' AS "
     "FAILOVER_TYPE, CLIENT_IDENTIFIER "
     "FROM zv_sessions AS S"},
    {"V_$PROCESS",
     "SELECT printf('%016X', 8192 + SID) AS ADDR, SID AS PID, CAST(10000 + SID AS TEXT) AS SPID, "
     "OSUSER AS USERNAME, 'localhost' AS TERMINAL, PROGRAM FROM zv_sessions"},
    {"V_$MYSTAT", "SELECT zv_sid() AS SID, \"STATISTIC#\", 0 AS VALUE FROM \"SYS.STATNAME$\""},
    {"V_$SYSSTAT", "SELECT \"STATISTIC#\", NAME, CLASS, VALUE, 0 AS STAT_ID FROM \"SYS.STATNAME$\""},
    {"V_$STATNAME", "SELECT \"STATISTIC#\", NAME, CLASS, 0 AS STAT_ID FROM \"SYS.STATNAME$\""},
    {"V_$PARAMETER",
     "SELECT NUM, NAME, TYPE, VALUE, VALUE AS DISPLAY_VALUE, ISDEFAULT, 'TRUE' AS ISSES_MODIFIABLE, "
     "'IMMEDIATE' AS ISSYS_MODIFIABLE, 'FALSE' AS ISMODIFIED, 'FALSE' AS ISADJUSTED, DESCRIPTION FROM "
     "\"SYS.PARAM$\""},
    {"V_$SQLAREA",
     "SELECT SQL_TEXT, SQL_ID, 1 AS SHARABLE_MEM, 0 AS SORTS, 1 AS LOADS, 1 AS VERSION_COUNT, EXECUTIONS, "
     "0 AS DISK_READS, EXECUTIONS * 3 AS BUFFER_GETS, ROWS_PROCESSED, COMMAND_TYPE, 'ALL_ROWS' AS "
     "OPTIMIZER_MODE, "
     "FIRST_LOAD_TIME, printf('%016X', HASH_VALUE) AS ADDRESS, HASH_VALUE, PARSING_USER AS "
     "PARSING_SCHEMA_NAME "
     "FROM zv_sqlarea"},
    {"V_$SQLTEXT",
     "SELECT printf('%016X', HASH_VALUE) AS ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, 0 AS PIECE, SQL_TEXT "
     "FROM zv_sqlarea"},
    {"V_$SQLTEXT_WITH_NEWLINES",
     "SELECT printf('%016X', HASH_VALUE) AS ADDRESS, HASH_VALUE, SQL_ID, COMMAND_TYPE, 0 AS PIECE, SQL_TEXT "
     "FROM zv_sqlarea"},
    {"V_$OPEN_CURSOR",
     "SELECT printf('%016X', 4096 + SID) AS SADDR, SID, PARSING_USER AS USER_NAME, printf('%016X', "
     "HASH_VALUE) AS "
     "ADDRESS, HASH_VALUE, SQL_ID, substr(SQL_TEXT, 1, 60) AS SQL_TEXT FROM zv_sqlarea"},
};

// A view with the given columns and no rows (features the server does not keep).
std::string emptyView(const char* columns)
{
    // The list must hold at least one name, as a SELECT without columns does not parse. "OWNER,
    // NAME" becomes "SELECT NULL AS OWNER, NULL AS NAME WHERE 0". The names are still unquoted
    // here; createViews quotes them later through quoteOutputNames, which recognizes upper-case
    // names only.
    std::string out = "SELECT ";
    std::string cols = columns;
    size_t p = 0;
    bool first = true;
    while (p < cols.size()) {
        size_t c = cols.find(',', p);
        // The last name has no comma after it, so it runs to the end of the text. p then becomes
        // one more than the size, which ends the loop.
        if (c == std::string::npos) c = cols.size();
        std::string name = cols.substr(p, c - p);
        // The lists are written with a space after each comma. Without the trim the text would
        // hold two spaces after AS, and quoteOutputNames, which wants the name right after " AS ",
        // would leave it unquoted.
        while (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        out += (first ? "" : ", ") + std::string("NULL AS ") + name;
        first = false;
        p = c + 1;
    }
    // SQLite accepts WHERE without FROM, and the constant 0 drops the single row the SELECT would
    // give. The view can therefore be queried and described but answers nothing.
    return out + " WHERE 0";
}

// Shared by DBA_SEGMENTS and USER_SEGMENTS. The second SELECT matches the first by position, so a
// column added to one needs its counterpart at the same place in the other; both have 19 now.
// Header blocks are derived from the object number: OBJ# 100 gives 8 + 100 * 8 = 808. Files 1 and
// 4 are those of SYSTEM and USERS in SYS.TS$. The rollback rows report 1048576 bytes, which is 128
// blocks of 8192.
const char* segments =
    "SELECT O.OWNER AS OWNER, O.NAME AS SEGMENT_NAME, NULL AS PARTITION_NAME, O.TYPE AS SEGMENT_TYPE, "
    "CASE WHEN O.OWNER IN ('SYS','SYSTEM') THEN 'SYSTEM' ELSE 'USERS' END AS TABLESPACE_NAME, "
    "CASE WHEN O.OWNER IN ('SYS','SYSTEM') THEN 1 ELSE 4 END AS HEADER_FILE, 8 + O.\"OBJ#\" * 8 AS "
    "HEADER_BLOCK, "
    "zv_segment_bytes(O.OWNER || '.' || O.NAME) AS BYTES, zv_segment_bytes(O.OWNER || '.' || O.NAME) / 8192 "
    "AS "
    "BLOCKS, 1 AS EXTENTS, "
    "65536 AS INITIAL_EXTENT, 1048576 AS NEXT_EXTENT, 1 AS MIN_EXTENTS, 2147483645 AS MAX_EXTENTS, "
    "NULL AS PCT_INCREASE, 1 AS FREELISTS, 1 AS FREELIST_GROUPS, "
    "CASE WHEN O.OWNER IN ('SYS','SYSTEM') THEN 1 ELSE 4 END AS RELATIVE_FNO, 'DEFAULT' AS BUFFER_POOL "
    "FROM \"SYS.OBJ$\" O WHERE O.TYPE IN ('TABLE','INDEX') AND O.TEMPORARY = 'N' UNION ALL "
    "SELECT OWNER, SEGMENT_NAME, NULL, 'ROLLBACK', TABLESPACE_NAME, FILE_ID, BLOCK_ID, 1048576, 128, 2, "
    "114688, "
    "65536, 2, 32765, NULL, 1, 1, RELATIVE_FNO, 'DEFAULT' FROM \"SYS.DBA_ROLLBACK_SEGS\"";

// Names of the public synonyms that differ from their views (V$X -> SYS.V_$X).
std::string synonymFor(const std::string& view)
{
    // rfind with position 0 can match only at the start, so this is a prefix test. V_$SESSION
    // loses its first three characters and becomes V$SESSION, while DBA_USERS comes back unchanged
    // and its synonym has the name of the view.
    if (view.rfind("V_$", 0) == 0) return "V$" + view.substr(3);
    return view;
}

// Kept apart from catalogTables because upgradeCatalog runs it alone on a database that has no
// such table. Both paths then make the same table.
const char* recycleBinTable = "CREATE TABLE \"SYS.RECYCLEBIN$\"(OWNER VARCHAR2(30), OBJECT_NAME "
                              "VARCHAR2(30), ORIGINAL_NAME VARCHAR2(32), "
                              "TYPE VARCHAR2(25), CREATETIME VARCHAR2(19), DROPTIME VARCHAR2(19), "
                              "BASE_OBJECT NUMBER, PURGE_OBJECT NUMBER)";

// The recycle bin over the server's bin table.
std::vector<std::pair<std::string, std::string>> recycleBinViews()
{
    // Despite its name the text runs on to the end of the FROM clause, so the views below add only
    // SELECT in front and, for USER_, a WHERE behind. TS_NAME takes the first value found among
    // the stored segment attributes, under either the bin name or the former name, then the
    // owner's default tablespace, then USERS. DROPSCN is built from the object number, so
    // PURGE_OBJECT 57 gives 1000057.
    const std::string columns =
        "OBJECT_NAME, ORIGINAL_NAME, 'DROP' AS OPERATION, TYPE, COALESCE((SELECT A.TABLESPACE_NAME FROM "
        "\"SYS.SEGATTR$\" A WHERE A.OWNER = \"SYS.RECYCLEBIN$\".OWNER AND A.KIND = \"SYS.RECYCLEBIN$\".TYPE "
        "AND "
        "A.NAME IN (\"SYS.RECYCLEBIN$\".OBJECT_NAME, \"SYS.RECYCLEBIN$\".ORIGINAL_NAME) AND "
        "A.TABLESPACE_NAME "
        "IS NOT NULL), (SELECT U.DEFAULT_TABLESPACE FROM \"SYS.USER$\" U WHERE U.USERNAME = "
        "\"SYS.RECYCLEBIN$\".OWNER), 'USERS') AS TS_NAME, CREATETIME, DROPTIME, "
        "1000000 + PURGE_OBJECT AS DROPSCN, NULL AS PARTITION_NAME, CASE WHEN TYPE = 'TABLE' THEN 'YES' ELSE "
        "'NO' END AS CAN_UNDROP, 'YES' AS CAN_PURGE, BASE_OBJECT AS RELATED, BASE_OBJECT, PURGE_OBJECT, 8 AS "
        "SPACE FROM \"SYS.RECYCLEBIN$\"";
    // USER_RECYCLEBIN leaves OWNER out of its output but can still filter on it, because WHERE
    // sees the columns of the table and not just those selected.
    return {{"DBA_RECYCLEBIN", "SELECT OWNER, " + columns},
            {"USER_RECYCLEBIN", "SELECT " + columns + " WHERE OWNER = zv_user()"}};
}

// Materialized views, their logs and refresh groups: the server keeps none, so the
// views have Oracle's columns and no rows.
std::vector<std::pair<std::string, std::string>> snapshotViews()
{
    // upgradeCatalog walks this same list to find the views a database lacks, so a view added here
    // also reaches existing databases.
    std::vector<std::pair<std::string, std::string>> views;
    // These lists may hold plain names only. emptyView cuts at every comma and puts NULL AS before
    // each piece, so an expression or an alias here would break the query.
    const char* mviews =
        "OWNER, MVIEW_NAME, CONTAINER_NAME, QUERY, QUERY_LEN, UPDATABLE, UPDATE_LOG, MASTER_ROLLBACK_SEG, "
        "MASTER_LINK, REWRITE_ENABLED, REWRITE_CAPABILITY, REFRESH_MODE, REFRESH_METHOD, BUILD_MODE, "
        "FAST_REFRESHABLE, LAST_REFRESH_TYPE, LAST_REFRESH_DATE, STALENESS, AFTER_FAST_REFRESH, "
        "UNKNOWN_PREBUILT, UNKNOWN_PLSQL_FUNC, UNKNOWN_EXTERNAL_TABLE, UNKNOWN_CONSIDER_FRESH, "
        "UNKNOWN_IMPORT, "
        "UNKNOWN_TRUSTED_FK, COMPILE_STATE, USE_NO_INDEX, STALE_SINCE";
    const char* logs = "LOG_OWNER, MASTER, LOG_TABLE, LOG_TRIGGER, ROWIDS, PRIMARY_KEY, OBJECT_ID, "
                       "FILTER_COLUMNS, SEQUENCE, INCLUDE_NEW_VALUES";
    // The same columns as logs with CURRENT_SNAPSHOTS and SNAPSHOT_ID added at the end. A change
    // to the common part has to be made in both lists.
    const char* snapshotLogs = "LOG_OWNER, MASTER, LOG_TABLE, LOG_TRIGGER, ROWIDS, PRIMARY_KEY, OBJECT_ID, "
                               "FILTER_COLUMNS, SEQUENCE, INCLUDE_NEW_VALUES, CURRENT_SNAPSHOTS, SNAPSHOT_ID";
    const char* snapshots =
        "OWNER, NAME, TABLE_NAME, MASTER_VIEW, MASTER_OWNER, MASTER, MASTER_LINK, CAN_USE_LOG, UPDATABLE, "
        "REFRESH_METHOD, LAST_REFRESH, ERROR, FR_OPERATIONS, CR_OPERATIONS, TYPE, NEXT, START_WITH, "
        "REFRESH_GROUP, UPDATE_TRIG, UPDATE_LOG, QUERY, MASTER_ROLLBACK_SEG, STATUS, REFRESH_MODE, PREBUILT";
    const char* refresh =
        "ROWNER, RNAME, REFGROUP, IMPLICIT_DESTROY, PUSH_DEFERRED_RPC, REFRESH_AFTER_ERRORS, "
        "ROLLBACK_SEG, JOB, NEXT_DATE, INTERVAL, BROKEN, PURGE_OPTION, PARALLELISM, HEAP_SIZE";
    // Three prefixes and five lists give 15 views. The USER_ views keep their owner column here,
    // unlike those of familyViews, because one list serves all three prefixes.
    for (const char* prefix : {"DBA_", "ALL_", "USER_"}) {
        std::string p = prefix;
        views.push_back({p + "MVIEWS", emptyView(mviews)});
        views.push_back({p + "MVIEW_LOGS", emptyView(logs)});
        views.push_back({p + "SNAPSHOTS", emptyView(snapshots)});
        views.push_back({p + "SNAPSHOT_LOGS", emptyView(snapshotLogs)});
        views.push_back({p + "REFRESH", emptyView(refresh)});
    }
    return views;
}

// The view's text with each output name (" AS NAME" before a comma, a space or the end)
// quoted, so that none is read as an SQLite keyword. A scan of its own rather than a regular
// expression: every database made runs it over the text of some hundreds of views.
std::string quoteOutputNames(const std::string& sql)
{
    // A name must begin with a capital or an underscore. That leaves alone names that are quoted
    // already, where a double quote follows AS, and "N(X) AS (SELECT", where a parenthesis does.
    // It also makes a second pass over the same text change nothing.
    auto first = [](char c) { return (c >= 'A' && c <= 'Z') || c == '_'; };
    // Inside a name # and $ count too, so that USER# is taken whole and becomes "USER#". SQLite
    // does not accept # in a name without quotes.
    auto next = [&first](char c) { return first(c) || (c >= '0' && c <= '9') || c == '#' || c == '$'; };
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::string out;
    // Each quoted name adds two characters, so 64 spare bytes cover 32 names. A text with more of
    // them only makes the string grow again.
    out.reserve(sql.size() + 64);
    const size_t n = sql.size();
    size_t i = 0;
    while (i < n) {
        // Near the end of the text compare sees fewer than four characters and reports a
        // difference, so it does not read past the end. String literals are not tracked: a literal
        // holding " AS " and a capitalized word would get quotes inside it, so view texts must not
        // contain one.
        if (sql.compare(i, 4, " AS ") == 0 && i + 4 < n && first(sql[i + 4])) {
            size_t end = i + 5;
            while (end < n && next(sql[end]))
                ++end;
            // The character after the name tells an output name from a type. In CAST(NULL AS
            // VARCHAR2) a closing parenthesis follows, so VARCHAR2 stays as it is, while in
            // "O.NAME AS OBJECT_NAME, " the comma marks a name to quote. Table aliases such as "AS
            // X WHERE" are quoted as well, which does not change their meaning.
            if (end == n || sql[end] == ',' || space(sql[end])) {
                out += " AS \"";
                out.append(sql, i + 4, end - i - 4);
                out += '"';
                // Goes on at the character that ended the name rather than after it. A space there
                // is still copied, and it may itself begin the next " AS ".
                i = end;
                continue;
            }
        }
        out += sql[i++];
    }
    return out;
}

// Whether a view's text may be a compound query: it holds UNION, INTERSECT or EXCEPT anywhere.
bool compoundQuery(const std::string& sql)
{
    // The search needs one letter case, and it works on a copy because the caller goes on using
    // the text. The cast to unsigned char keeps toupper defined for bytes above 127.
    std::string upper = sql;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Words inside a CTE, a literal or a longer name count too. DBA_ROLLBACK_SEGS, which has UNION
    // only in its recursive WITH, is therefore treated as compound. That costs one prepared
    // statement in createViews and gives the same kind of column list.
    for (const char* word : {"UNION", "INTERSECT", "EXCEPT"})
        if (upper.find(word) != std::string::npos) return true;
    return false;
}

// Creates dictionary views in the SYS schema with their public synonyms, their
// DICTIONARY entries and their columns.
void createViews(SessionCore& s, std::vector<std::pair<std::string, std::string>>& views)
{
    // Taken once, so that all the views and synonyms made by this call carry the same creation and
    // DDL time.
    std::string now = nowText();
    for (auto& [name, sql] : views) {
        // Changes the caller's list in place. The second loop below reads the quoted text again,
        // which is why the parameter is not const.
        sql = quoteOutputNames(sql);
        // There is no IF NOT EXISTS, so a name that is repeated in the list or already in the
        // database makes the statement fail. replaceViews drops the old view first for that
        // reason. SQLite does not resolve the tables and views named in the query at this point,
        // so a view may come before another one that it reads.
        s.exec("CREATE VIEW " + quoteIdent(physName("SYS", name)) + " AS " + sql);
        // OBJ# is left out, and as the INTEGER PRIMARY KEY of the table it gets its number from
        // SQLite.
        execArgs(s,
                 "INSERT INTO \"SYS.OBJ$\"(OWNER, NAME, TYPE, CREATED, LAST_DDL) VALUES('SYS', ?1, 'VIEW', "
                 "?2, ?2)",
                 {Value::text(name), Value::text(now)});
        std::string syn = synonymFor(name);
        // SYS.SYN$ is keyed by owner and synonym name, so a leftover synonym of the same name
        // would stop the insert. The public synonym is also an object of its own, with the row in
        // SYS.OBJ$ that follows.
        execArgs(s,
                 "INSERT INTO \"SYS.SYN$\"(OWNER, SYNONYM_NAME, TABLE_OWNER, TABLE_NAME) VALUES('PUBLIC', "
                 "?1, 'SYS', ?2)",
                 {Value::text(syn), Value::text(name)});
        execArgs(s,
                 "INSERT INTO \"SYS.OBJ$\"(OWNER, NAME, TYPE, CREATED, LAST_DDL) VALUES('PUBLIC', ?1, "
                 "'SYNONYM', ?2, ?2)",
                 {Value::text(syn), Value::text(now)});
        // OR IGNORE is needed because replaceViews does not delete from SYS.DICT$. When a view is
        // made anew its entry is still there and simply stays.
        execArgs(s, "INSERT OR IGNORE INTO \"SYS.DICT$\"(TABLE_NAME, COMMENTS) VALUES(?1, ?2)",
                 {Value::text(syn), Value::text("Dictionary view " + syn)});
    }
    // the views' columns, for the column lists of completion and the browser: their names and
    // declared types as the schema gives them, which resolves each view's query but plans none.
    // A compound query's columns declare no type in a statement of it, so such a view's come
    // from one.
    for (auto& [name, sql] : views) {
        // The columns are read in a second loop, after every view of the list exists, because
        // reading them resolves the query of the view. DBA_SEGMENTS stands before
        // DBA_ROLLBACK_SEGS, which it reads, and would fail to resolve if this were done right
        // after its own CREATE VIEW.
        std::vector<Row> columns;
        if (compoundQuery(sql)) {
            // The statement is prepared but not stepped, so the names and types of its columns are
            // known without a row being read.
            auto st = s.prepareRaw("SELECT * FROM " + quoteIdent(physName("SYS", name)));
            for (int k = 0; k < sqlite3_column_count(st->stmt); ++k) {
                // SQLite gives a null pointer for a column that is an expression and not a plain
                // table column. It becomes empty text here, which the code below takes as having
                // no declared type.
                const char* decl = sqlite3_column_decltype(st->stmt, k);
                Row r;
                r.v = {Value::text(sqlite3_column_name(st->stmt, k)), Value::text(decl ? decl : "")};
                columns.push_back(std::move(r));
            }
        } else
            columns = queryRows(s, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid",
                                {Value::text(physName("SYS", name))});
        for (size_t k = 0; k < columns.size(); ++k) {
            const std::string decl = columns[k].str(1);
            // A column without a declared type, such as a literal or a computed value, is
            // described as VARCHAR2(4000).
            ColumnInfo c = describeDeclType(decl.empty() ? "VARCHAR2(4000)" : decl);
            // Only numbers, dates and LONG keep a type of their own. Whatever else
            // describeDeclType returns is recorded as VARCHAR2 with its declared size.
            const char* type = c.dataType == dtNumber ? "NUMBER"
                               : c.dataType == dtDate ? "DATE"
                               : c.dataType == dtLong ? "LONG"
                                                      : "VARCHAR2";
            // For a number and a date these are the fixed lengths that Oracle shows in
            // DATA_LENGTH, whatever precision was declared. A LONG has 0, and a text column its
            // size, so a column without a type ends up with 4000.
            int64_t length = c.dataType == dtNumber ? 22
                             : c.dataType == dtDate ? 7
                             : c.dataType == dtLong ? 0
                                                    : c.dataSize;
            // COLUMN_ID counts from 1 while k counts from 0. The key of SYS.COL$ is owner, table
            // and column name, so rows left from an earlier creation of the view would collide;
            // replaceViews deletes them beforehand. Precision, scale, default and the character
            // columns are not given and stay NULL.
            execArgs(
                s,
                "INSERT INTO \"SYS.COL$\"(OWNER, TABLE_NAME, COLUMN_ID, COLUMN_NAME, DATA_TYPE, DATA_LENGTH, "
                "NULLABLE) VALUES('SYS', ?1, ?2, ?3, ?4, ?5, 'Y')",
                {Value::text(name), Value::integer(int64_t(k) + 1), Value::text(columns[k].str(0)),
                 Value::text(type), Value::integer(length)});
        }
    }
}

// The DBA_, ALL_ and USER_ views of each family.
std::vector<std::pair<std::string, std::string>> familyViews()
{
    // createCatalog starts its list with these, and upgradeCatalog passes them to
    // upgradeStorageCatalog, so a change to a family text affects both paths.
    std::vector<std::pair<std::string, std::string>> views;
    for (const Family& f : families) {
        if (!f.columns) continue;
        std::string base = f.name;
        // This text is the DBA_ view itself and also the ALL_ view of a family without an entry in
        // reach. The USER_ view is assembled separately from the same columns and from.
        std::string dba = "SELECT " + std::string(f.columns) + " " + f.from;
        views.push_back({"DBA_" + base, dba});
        // ALL_ shows what the user may reach: own objects, the dictionary's, granted ones (all for a DBA)
        static const std::map<std::string, std::pair<const char*, const char*>> reach = {
            {"OBJECTS", {"OWNER", "OBJECT_NAME"}},
            {"TABLES", {"OWNER", "TABLE_NAME"}},
            {"TAB_COLUMNS", {"OWNER", "TABLE_NAME"}},
            {"TAB_COMMENTS", {"OWNER", "TABLE_NAME"}},
            {"COL_COMMENTS", {"OWNER", "TABLE_NAME"}},
            {"VIEWS", {"OWNER", "VIEW_NAME"}},
            {"INDEXES", {"TABLE_OWNER", "TABLE_NAME"}},
            {"IND_COLUMNS", {"TABLE_OWNER", "TABLE_NAME"}},
            {"IND_EXPRESSIONS", {"TABLE_OWNER", "TABLE_NAME"}},
            {"CONSTRAINTS", {"OWNER", "TABLE_NAME"}},
            {"CONS_COLUMNS", {"OWNER", "TABLE_NAME"}},
            {"SEQUENCES", {"SEQUENCE_OWNER", "SEQUENCE_NAME"}},
            {"SOURCE", {"OWNER", "NAME"}},
            {"ERRORS", {"OWNER", "NAME"}},
            {"TRIGGERS", {"TABLE_OWNER", "TABLE_NAME"}}};
        // The map names output columns of the DBA_ view, not expressions over the base tables,
        // because the ALL_ view selects from that view. For indexes, index columns and triggers it
        // gives the owner and name of the table, so a grant on a table also reveals what is
        // defined on it.
        auto r = reach.find(base);
        // SYNONYMS is the one family without an entry, so ALL_SYNONYMS has the same query as
        // DBA_SYNONYMS and shows every synonym to every user.
        if (r == reach.end())
            views.push_back({"ALL_" + base, dba});
        else {
            // The X. prefix is needed inside the EXISTS subquery. SYS.TABPRIV$ has its own OWNER
            // and TABLE_NAME, and a bare name there would mean the column of the grant, making the
            // comparison true for any row.
            std::string o = std::string("X.") + r->second.first, n = std::string("X.") + r->second.second;
            // One of three conditions is enough: the user is a DBA, the owner is the user, SYS or
            // PUBLIC, or there is a grant on the object to the user or to PUBLIC. For ALL_INDEXES
            // with user SCOTT, an index on HR.EMP appears once SYS.TABPRIV$ has a row with owner
            // HR, table EMP and grantee SCOTT. Grants made to a role are not looked at here.
            views.push_back({"ALL_" + base, "SELECT * FROM \"SYS.DBA_" + base +
                                                "\" AS X WHERE zv_is_dba() = 1 OR " + o +
                                                " IN (zv_user(), 'SYS', 'PUBLIC') OR EXISTS (SELECT 1 FROM "
                                                "\"SYS.TABPRIV$\" P WHERE P.OWNER = " +
                                                o + " AND P.TABLE_NAME = " + n +
                                                " AND P.GRANTEE IN (zv_user(), 'PUBLIC'))"});
        }
        if (*f.ownerColumn) {
            // USER_ drops the owner column and keeps the session user's rows
            std::string cols = f.columns;
            // Cuts at the first comma and space, so the owner column must come first and its
            // expression must not contain that pair, as a COALESCE with two arguments would. For
            // OBJECTS the text "O.OWNER AS OWNER, O.NAME AS OBJECT_NAME" keeps "O.NAME AS
            // OBJECT_NAME".
            size_t comma = cols.find(", ");
            std::string userCols = cols.substr(comma + 2);
            // USER_SYNONYMS ends in WHERE S.OWNER = zv_user(), while USER_TABLES, whose from
            // already has a condition, ends in WHERE O.TYPE='TABLE' AND O.OWNER = zv_user().
            // zv_user is called when the view is queried, so one view serves all sessions.
            std::string user = "SELECT " + userCols + " " + f.from + (f.hasWhere ? " AND " : " WHERE ") +
                               f.ownerExpr + " = zv_user()";
            views.push_back({"USER_" + base, user});
        } else {
            views.push_back({"USER_" + base, dba + " WHERE zv_user() IN (P.GRANTEE, P.OWNER)"});
        }
    }
    return views;
}

} // namespace

// Meant for a database without a catalog: the CREATE TABLE statements in this file have no IF NOT
// EXISTS and fail on one that has them. The tables come first, then the whole list of views is
// gathered, and a single call of createViews turns it into views. A change to the layout made here
// needs a matching step in upgradeCatalog, or databases that already exist will not get it.
void createCatalog(SessionCore& s)
{
    s.exec(catalogTables);
    // This table and the one for database links have texts of their own, since upgradeCatalog runs
    // each by itself where the table is absent.
    s.exec(recycleBinTable);
    s.exec(dbLinkTable);
    createStorageCatalog(s);
    createDirectoryCatalog(s);
    createArgumentCatalog(s);
    createSuppliedPackages(s);
    createSecurityCatalog(s);
    createIndexUsageCatalog(s);
    // From here on the order of the list does not matter for views that read each other, as
    // createViews creates all of them before it resolves any.
    std::vector<std::pair<std::string, std::string>> views = familyViews();
    views.push_back({"DBA_ALL_TABLES", "SELECT * FROM \"SYS.DBA_TABLES\""});
    views.push_back({"ALL_ALL_TABLES", "SELECT * FROM \"SYS.DBA_TABLES\""});
    views.push_back({"USER_ALL_TABLES", "SELECT * FROM \"SYS.USER_TABLES\""});
    for (const Single& v : singles)
        views.push_back({v.name, v.sql});
    views.push_back(
        {"DBA_TABLESPACES",
         "SELECT TABLESPACE_NAME, BLOCK_SIZE, 65536 AS INITIAL_EXTENT, NULL AS NEXT_EXTENT, 1 AS "
         "MIN_EXTENTS, "
         "2147483645 AS MAX_EXTENTS, NULL AS PCT_INCREASE, 65536 AS MIN_EXTLEN, STATUS, CONTENTS, "
         "CASE WHEN CONTENTS = 'TEMPORARY' THEN 'NOLOGGING' ELSE 'LOGGING' END AS LOGGING, 'NO' AS "
         "FORCE_LOGGING, EXTENT_MANAGEMENT, 'SYSTEM' AS ALLOCATION_TYPE, 'NO' AS PLUGGED_IN, 'AUTO' AS "
         "SEGMENT_SPACE_MANAGEMENT, 'DISABLED' AS DEF_TAB_COMPRESSION, 'NOT APPLY' AS RETENTION, 'NO' AS "
         "BIGFILE FROM \"SYS.TS$\""});
    views.push_back({"USER_TABLESPACES", "SELECT * FROM \"SYS.DBA_TABLESPACES\""});
    // Ends just after CONTENTS so that each of the two views can add its own comparison. Sizes in
    // blocks are worked out from bytes: the USERS file of 104857600 bytes has 104857600 / 8192 =
    // 12800 blocks. 65536 bytes are set aside from the usable part, which leaves 104792064 bytes
    // or 12792 blocks.
    const char* files =
        "SELECT FILE_NAME, FILE_ID, TABLESPACE_NAME, BYTES, BYTES / BLOCK_SIZE AS BLOCKS, 'AVAILABLE' AS "
        "STATUS, FILE_ID AS RELATIVE_FNO, AUTOEXTENSIBLE, MAXBYTES, MAXBYTES / BLOCK_SIZE AS MAXBLOCKS, "
        "INCREMENT_BY, BYTES - 65536 AS USER_BYTES, (BYTES - 65536) / BLOCK_SIZE AS USER_BLOCKS "
        "FROM \"SYS.TS$\" WHERE CONTENTS ";
    views.push_back({"DBA_DATA_FILES", std::string(files) + "<> 'TEMPORARY'"});
    // Temporary files are numbered on their own in SYS.TS$: TEMP has FILE_ID 1, as SYSTEM does.
    // The file number alone therefore does not identify a row, and the views over SYS.TS$ that
    // list files have to select on CONTENTS.
    views.push_back({"DBA_TEMP_FILES", std::string(files) + "= 'TEMPORARY'"});
    // Gives one free piece for each data file. For USERS that is 104857600 - 5242880 = 99614720
    // bytes, or 12160 blocks, shown at block 1000 + 4 * 8 = 1032.
    views.push_back(
        {"DBA_FREE_SPACE",
         "SELECT TABLESPACE_NAME, FILE_ID, 1000 + FILE_ID * 8 AS BLOCK_ID, BYTES - USED_BYTES AS BYTES, "
         "(BYTES - USED_BYTES) / BLOCK_SIZE AS BLOCKS, FILE_ID AS RELATIVE_FNO FROM \"SYS.TS$\" WHERE "
         "CONTENTS <> 'TEMPORARY'"});
    views.push_back({"DBA_SEGMENTS", segments});
    // The segments text is a UNION ALL. A WHERE added straight to its end would belong to the last
    // SELECT only and leave the tables and indexes of other users in view, so the whole is wrapped
    // in a subquery and filtered outside.
    views.push_back(
        {"USER_SEGMENTS", std::string("SELECT * FROM (") + segments + ") WHERE OWNER = zv_user()"});
    // Each segment is shown as a single extent numbered 0 that starts at the header block and
    // covers all its bytes.
    views.push_back(
        {"DBA_EXTENTS",
         "SELECT OWNER, SEGMENT_NAME, PARTITION_NAME, SEGMENT_TYPE, TABLESPACE_NAME, 0 AS EXTENT_ID, "
         "HEADER_FILE AS FILE_ID, HEADER_BLOCK AS BLOCK_ID, BYTES, BLOCKS, RELATIVE_FNO FROM "
         "\"SYS.DBA_SEGMENTS\""});
    views.push_back(
        {"V_$DATAFILE",
         "SELECT FILE_ID AS \"FILE#\", 9 AS \"CREATION_CHANGE#\", NULL AS CREATION_TIME, \"TS#\", FILE_ID AS "
         "\"RFILE#\", CASE WHEN FILE_ID = 1 THEN 'SYSTEM' ELSE 'ONLINE' END AS STATUS, 'READ WRITE' AS "
         "ENABLED, 1000000 AS \"CHECKPOINT_CHANGE#\", BYTES, BYTES / BLOCK_SIZE AS BLOCKS, BYTES AS "
         "CREATE_BYTES, BLOCK_SIZE, FILE_NAME AS NAME FROM \"SYS.TS$\" WHERE CONTENTS <> 'TEMPORARY'"});
    views.push_back(
        {"V_$TEMPFILE",
         "SELECT FILE_ID AS \"FILE#\", 9 AS \"CREATION_CHANGE#\", \"TS#\", FILE_ID AS \"RFILE#\", 'ONLINE' "
         "AS "
         "STATUS, 'READ WRITE' AS ENABLED, BYTES, BYTES / BLOCK_SIZE AS BLOCKS, BYTES AS CREATE_BYTES, "
         "BLOCK_SIZE, FILE_NAME AS NAME FROM \"SYS.TS$\" WHERE CONTENTS = 'TEMPORARY'"});
    views.push_back(
        {"V_$TEMP_EXTENT_POOL",
         "SELECT TABLESPACE_NAME, FILE_ID, 1 AS EXTENTS_CACHED, 0 AS EXTENTS_USED, 128 AS BLOCKS_CACHED, 0 "
         "AS "
         "BLOCKS_USED, 1048576 AS BYTES_CACHED, 0 AS BYTES_USED, FILE_ID AS RELATIVE_FNO FROM \"SYS.TS$\" "
         "WHERE CONTENTS = 'TEMPORARY'"});
    // The recursion yields X from 0 to 10, eleven segments. X = 0 is the SYSTEM segment in file 1,
    // the others lie in UNDOTBS1 in file 2, as in SYS.TS$. For X = 3 the row is _SYSSMU3$ at block
    // 9 + 3 * 16 = 57. The segments text takes its rollback rows from this view, by column name.
    views.push_back(
        {"DBA_ROLLBACK_SEGS",
         "WITH RECURSIVE N(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM N WHERE X < 10) SELECT CASE WHEN X = "
         "0 THEN 'SYSTEM' ELSE '_SYSSMU' || X || '$' END AS SEGMENT_NAME, CASE WHEN X = 0 THEN 'SYS' ELSE "
         "'PUBLIC' END AS OWNER, CASE WHEN X = 0 THEN 'SYSTEM' ELSE 'UNDOTBS1' END AS TABLESPACE_NAME, X AS "
         "SEGMENT_ID, CASE WHEN X = 0 THEN 1 ELSE 2 END AS FILE_ID, 9 + X * 16 AS BLOCK_ID, 114688 AS "
         "INITIAL_EXTENT, 65536 AS NEXT_EXTENT, 2 AS MIN_EXTENTS, 32765 AS MAX_EXTENTS, 0 AS PCT_INCREASE, "
         "'ONLINE' AS STATUS, NULL AS INSTANCE_NUM, CASE WHEN X = 0 THEN 1 ELSE 2 END AS RELATIVE_FNO FROM "
         "N"});
    // Counts from 0 to 10 as DBA_ROLLBACK_SEGS does, so that USN can be joined with SEGMENT_ID
    // there. A change to one limit needs the same in the other. The figures are computed from X:
    // segment 3 has latch 3 and a size of 245760 + 3 * 65536 = 442368.
    views.push_back(
        {"V_$ROLLSTAT",
         "WITH RECURSIVE N(X) AS (SELECT 0 UNION ALL SELECT X + 1 FROM N WHERE X < 10) SELECT X AS USN, X % "
         "4 AS LATCH, 3 AS EXTENTS, 245760 + X * 65536 AS RSSIZE, 10000 * X AS WRITES, 0 AS XACTS, 500 + X "
         "AS "
         "GETS, 0 AS WAITS, NULL AS OPTSIZE, 245760 + X * 65536 AS HWMSIZE, 0 AS SHRINKS, 1 AS WRAPS, 0 AS "
         "EXTENDS, 0 AS AVESHRINK, 0 AS AVEACTIVE, 'ONLINE' AS STATUS FROM N"});
    // Three groups, of which the last is the current one. Group 3 has sequence 118 + 3 = 121 and
    // begins at the present time; group 1 has sequence 119 and begins (3 - 1) * 0.25 = 0.5 days
    // earlier.
    views.push_back(
        {"V_$LOG",
         "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 3) SELECT X AS "
         "\"GROUP#\", "
         "1 AS \"THREAD#\", 118 + X AS \"SEQUENCE#\", 52428800 AS BYTES, 1 AS MEMBERS, 'NO' AS ARCHIVED, "
         "CASE WHEN X = 3 THEN 'CURRENT' ELSE 'INACTIVE' END AS STATUS, 1000000 + X * 5000 AS "
         "\"FIRST_CHANGE#\", zv_sub(zv_sysdate(), (3 - X) * 0.25) AS FIRST_TIME FROM N"});
    views.push_back(
        {"V_$LOGFILE",
         "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 3) SELECT X AS "
         "\"GROUP#\", "
         "NULL AS STATUS, 'ONLINE' AS TYPE, '/u01/app/oracle/oradata/zelvar/redo0' || X || '.log' AS MEMBER, "
         "'NO' AS IS_RECOVERY_DEST_FILE FROM N"});
    // Makes 120 past switches, newest first, with change ranges that meet without a gap. X = 1 is
    // sequence 120 with changes 995000 to 999999, X = 2 is sequence 119 with 990000 to 994999. The
    // times lie about six hours apart, and the X % 3 term shifts them by up to 0.02 days.
    views.push_back(
        {"V_$LOGHIST",
         "WITH RECURSIVE N(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM N WHERE X < 120) SELECT 1 AS "
         "\"THREAD#\", 121 - X AS \"SEQUENCE#\", 1000000 - X * 5000 AS \"FIRST_CHANGE#\", "
         "zv_sub(zv_sysdate(), X * 0.25 + (X % 3) * 0.01) AS FIRST_TIME, 1000000 - X * 5000 + 4999 AS "
         "\"SWITCH_CHANGE#\" FROM N"});
    // upgradeCatalog compares the stored view with this same pair, so the list of commands has one
    // source for new and existing databases.
    views.push_back(sqlCommandView());
    views.push_back(
        {"V_$TYPE_SIZE",
         "SELECT 'K' AS COMPONENT, 'KCBH' AS TYPE, 'BLOCK COMMON HEADER' AS DESCRIPTION, 20 AS TYPE_SIZE "
         "UNION ALL SELECT 'S', 'UB1', 'UNSIGNED BYTE 1', 1 UNION ALL SELECT 'S', 'UB2', 'UNSIGNED BYTE 2', "
         "2 "
         "UNION ALL SELECT 'S', 'UB4', 'UNSIGNED BYTE 4', 4 UNION ALL SELECT 'K', 'KTBBH', 'TRANSACTION "
         "FIXED HEADER', 48 UNION ALL SELECT 'K', 'KTBIT', 'TRANSACTION VARIABLE HEADER', 24 UNION ALL "
         "SELECT "
         "'K', 'KDBH', 'DATA HEADER', 14 UNION ALL SELECT 'K', 'KDBT', 'TABLE DIRECTORY ENTRY', 4"});
    // Only the current use of processes and sessions follows the server: two sessions give 2 + 15
    // = 17 processes and 2 + 19 = 21 sessions. The limits are text padded on the left with spaces,
    // so comparing them as numbers needs a conversion.
    views.push_back(
        {"V_$RESOURCE_LIMIT",
         "SELECT 'processes' AS RESOURCE_NAME, (SELECT COUNT(*) FROM zv_sessions) + 15 AS "
         "CURRENT_UTILIZATION, 30 AS MAX_UTILIZATION, '       150' AS INITIAL_ALLOCATION, '       150' AS "
         "LIMIT_VALUE UNION ALL SELECT 'sessions', (SELECT COUNT(*) FROM zv_sessions) + 19, 35, '       "
         "170', "
         "'       170' UNION ALL SELECT 'enqueue_locks', 12, 20, '      2380', '      2380' UNION ALL SELECT "
         "'max_rollback_segments', 11, 11, '       170', '     65535' UNION ALL SELECT "
         "'parallel_max_servers', "
         "0, 0, '        40', '      3600' UNION ALL SELECT '_lm_procs', 0, 0, '         0', ' UNLIMITED' "
         "UNION "
         "ALL SELECT 'sort_segment_locks', 0, 1, ' UNLIMITED', ' UNLIMITED'"});
    views.push_back(
        {"V_$SGASTAT",
         "SELECT NULL AS POOL, 'fixed_sga' AS NAME, 1261612 AS BYTES UNION ALL SELECT NULL, 'buffer_cache', "
         "411041792 UNION ALL SELECT NULL, 'log_buffer', 2928640 UNION ALL SELECT 'shared pool', "
         "'sql area', 50331648 UNION ALL SELECT 'shared pool', 'library cache', 25165824 UNION ALL SELECT "
         "'shared pool', 'free memory', 31457280 UNION ALL SELECT 'large pool', 'free memory', 4194304 "
         "UNION ALL SELECT 'java pool', 'free memory', 4194304"});
    // the database's properties that install scripts read: its default tablespaces, edition
    // and time zone, and its NLS parameters
    views.push_back(
        {"DATABASE_PROPERTIES",
         "SELECT 'DICT.BASE' AS PROPERTY_NAME, '2' AS PROPERTY_VALUE, 'dictionary base tables version #' AS "
         "DESCRIPTION UNION ALL SELECT 'DEFAULT_TEMP_TABLESPACE', 'TEMP', 'Name of default temporary "
         "tablespace' UNION ALL SELECT 'DEFAULT_PERMANENT_TABLESPACE', 'USERS', 'Name of default permanent "
         "tablespace' UNION ALL SELECT 'DEFAULT_EDITION', 'ORA$BASE', 'Name of the database default edition' "
         "UNION ALL SELECT 'DEFAULT_TBS_TYPE', 'SMALLFILE', 'Default tablespace type' UNION ALL SELECT "
         "'DBTIMEZONE', '+00:00', 'DB time zone' UNION ALL SELECT 'GLOBAL_DB_NAME', 'ZELVAR', 'Global "
         "database name' UNION ALL SELECT PARAMETER, VALUE, NULL FROM \"SYS.NLS$\" UNION ALL SELECT "
         "'NLS_CHARACTERSET', 'AL32UTF8', 'Character set' UNION ALL SELECT 'NLS_NCHAR_CHARACTERSET', "
         "'AL16UTF16', 'NCHAR Character set' UNION ALL SELECT 'NLS_RDBMS_VERSION', zv_version(), 'RDBMS "
         "version for NLS parameters'"});
    views.push_back(
        {"DBA_TAB_PARTITIONS",
         emptyView("TABLE_OWNER, TABLE_NAME, COMPOSITE, PARTITION_NAME, SUBPARTITION_COUNT, HIGH_VALUE, "
                   "HIGH_VALUE_LENGTH, PARTITION_POSITION, TABLESPACE_NAME, PCT_FREE, PCT_USED, INI_TRANS, "
                   "MAX_TRANS, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENT, MAX_EXTENT, PCT_INCREASE, FREELISTS, "
                   "FREELIST_GROUPS, LOGGING, COMPRESSION, NUM_ROWS, BLOCKS, EMPTY_BLOCKS, AVG_SPACE, "
                   "CHAIN_CNT, AVG_ROW_LEN, SAMPLE_SIZE, LAST_ANALYZED, BUFFER_POOL, GLOBAL_STATS, "
                   "USER_STATS")});
    views.push_back(
        {"DBA_PART_TABLES",
         emptyView("OWNER, TABLE_NAME, PARTITIONING_TYPE, SUBPARTITIONING_TYPE, PARTITION_COUNT, "
                   "DEF_SUBPARTITION_COUNT, PARTITIONING_KEY_COUNT, SUBPARTITIONING_KEY_COUNT, STATUS, "
                   "DEF_TABLESPACE_NAME")});
    // The builder returns its list by value and the loop keeps that temporary alive to its end, so
    // the pairs can be moved out instead of copied.
    for (auto& v : recycleBinViews())
        views.push_back(std::move(v));
    for (auto& v : dbLinkViews())
        views.push_back(std::move(v));
    for (auto& v : directoryViews())
        views.push_back(std::move(v));
    for (auto& v : argumentViews())
        views.push_back(std::move(v));
    const char* clusterColumns =
        "OWNER, CLUSTER_NAME, TABLESPACE_NAME, PCT_FREE, PCT_USED, KEY_SIZE, INI_TRANS, "
        "MAX_TRANS, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS, PCT_INCREASE, "
        "FREELISTS, FREELIST_GROUPS, AVG_BLOCKS_PER_KEY, CLUSTER_TYPE, FUNCTION, HASHKEYS, "
        "DEGREE, INSTANCES, CACHE, BUFFER_POOL, SINGLE_TABLE, DEPENDENCIES";
    for (const char* v : {"DBA_CLUSTERS", "ALL_CLUSTERS", "USER_CLUSTERS"})
        views.push_back({v, emptyView(clusterColumns)});
    // T is the whole source of the library, its lines joined in order by a space. FILE_SPEC lies
    // between the first quote and the last character left after trailing blanks and semicolons are
    // trimmed, which is taken to be the closing quote. For "library L as '/lib/x.so';" the first
    // quote is at 14 and the trimmed length is 24, so 24 - 14 - 1 = 9 characters from position 15
    // give /lib/x.so. Doubled quotes inside then become single ones.
    for (const char* v : {"DBA_LIBRARIES", "ALL_LIBRARIES"})
        views.push_back(
            {v,
             // The literal after AS may sit on a later line and hold doubled quotes.
             "SELECT OWNER, LIBRARY_NAME, replace(substr(T, instr(T, '''') + 1, "
             "length(rtrim(T, ' ;' || char(9) || char(10) || char(13))) - instr(T, '''') - 1), "
             "'''''', '''') AS FILE_SPEC, 'Y' AS DYNAMIC, STATUS FROM (SELECT OWNER, NAME AS "
             "LIBRARY_NAME, STATUS, (SELECT group_concat(TEXT, ' ') FROM (SELECT TEXT FROM "
             "\"SYS.SOURCE$\" S WHERE S.OWNER = O.OWNER AND S.NAME = O.NAME AND S.TYPE = 'LIBRARY' "
             "ORDER BY S.LINE)) AS T FROM \"SYS.OBJ$\" O WHERE TYPE = 'LIBRARY')"});

    for (auto& v : snapshotViews())
        views.push_back(std::move(v));
    mergeViews(views, storageViews());
    mergeViews(views, grantViews());
    mergeAdminViews(views);
    createInstanceCatalog(s);
    // Works on the finished list. A pair pushed after this call would not become a view, and the
    // tables that the views read have to exist by now because their columns are resolved here.
    createViews(s, views);
    // DUAL is a table and DICT a second synonym for a view, so createViews covers neither, and
    // their catalog rows are written by hand below.
    std::string now = nowText();
    // DUAL
    execArgs(s,
             "INSERT INTO \"SYS.OBJ$\"(OWNER, NAME, TYPE, CREATED, LAST_DDL) VALUES('SYS', 'DUAL', 'TABLE', "
             "?1, ?1)",
             {Value::text(now)});
    // The values are given by position without a column list, so they must match the twelve
    // columns of SYS.COL$ in number and order. Adding a column to that table means adding a value
    // here. The same holds for the five columns of SYS.SYN$ in the two inserts below.
    s.exec("INSERT INTO \"SYS.COL$\" VALUES('SYS', 'DUAL', 1, 'DUMMY', 'VARCHAR2', 1, NULL, NULL, 'Y', NULL, "
           "1, 'B')");
    execArgs(s,
             "INSERT INTO \"SYS.OBJ$\"(OWNER, NAME, TYPE, CREATED, LAST_DDL) VALUES('PUBLIC', 'DUAL', "
             "'SYNONYM', ?1, ?1)",
             {Value::text(now)});
    s.exec("INSERT INTO \"SYS.SYN$\" VALUES('PUBLIC', 'DUAL', 'SYS', 'DUAL', NULL)");
    // createViews has already made the public synonym DICTIONARY for this view; DICT is one more
    // name for the same target.
    s.exec("INSERT INTO \"SYS.SYN$\" VALUES('PUBLIC', 'DICT', 'SYS', 'DICTIONARY', NULL)");
    createCatalogIndexes(s);
    execArgs(s,
             "INSERT INTO \"SYS.OBJ$\"(OWNER, NAME, TYPE, CREATED, LAST_DDL) VALUES('PUBLIC', 'DICT', "
             "'SYNONYM', ?1, ?1)",
             {Value::text(now)});
}

namespace {

// The definition of a catalog table as createCatalog makes it.
std::string catalogTable(const char* name)
{
    // Cuts one statement out of the creation script, so that a table rebuilt by upgradeCatalog has
    // the same definition as in a new database.
    const std::string all = catalogTables;
    // The opening parenthesis after the quoted name makes sure the whole name matches. The name
    // must occur in the script: otherwise from is npos and substr throws std::out_of_range.
    const size_t from = all.find(std::string("CREATE TABLE ") + quoteIdent(name) + "(");
    // The statement ends at the first semicolon followed by a line break, and the semicolon is not
    // returned. A definition in the script therefore must not have a line that ends in a semicolon
    // before its own end.
    return all.substr(from, all.find(";\n", from) - from);
}

// Creates views anew, with their catalog rows, whatever an older server left of them.
void replaceViews(SessionCore& s, std::vector<std::pair<std::string, std::string>>& views)
{
    // All the old views and rows are removed before createViews runs, because its plain INSERT and
    // CREATE VIEW statements fail on what is already there. The name in the list finds the view,
    // its object and its columns; the synonym name finds the PUBLIC rows.
    for (const auto& [name, sql] : views) {
        // IF EXISTS lets the same function serve for a view that the database has not had before.
        // Other views that read the dropped one are left as they are: SQLite looks names up when a
        // view is used, and it finds the new one then.
        s.exec("DROP VIEW IF EXISTS " + quoteIdent(physName("SYS", name)));
        // the public synonym of a V_$ view is named V$
        for (const char* del : {"DELETE FROM \"SYS.OBJ$\" WHERE OWNER='SYS' AND NAME=?1",
                                "DELETE FROM \"SYS.OBJ$\" WHERE OWNER='PUBLIC' AND NAME=?2",
                                "DELETE FROM \"SYS.SYN$\" WHERE OWNER='PUBLIC' AND SYNONYM_NAME=?2",
                                "DELETE FROM \"SYS.COL$\" WHERE OWNER='SYS' AND TABLE_NAME=?1"})
            execArgs(s, del, {Value::text(name), Value::text(synonymFor(name))});
    }
    createViews(s, views);
}

} // namespace

// Runs on a database that already has a catalog. The guarded steps look for the column, table or
// view they would add and skip what is present, while the create calls without a guard run at each
// upgrade. Within a step the table comes before its views, since replaceViews resolves their
// columns at once.
void upgradeCatalog(SessionCore& s, int fromVersion)
{
    // constraints enabled without validation came later (before the views that read them)
    if (queryRows(s, "SELECT 1 FROM pragma_table_info('SYS.CON$') WHERE name='VALIDATED'").empty())
        s.exec("ALTER TABLE \"SYS.CON$\" ADD COLUMN VALIDATED VARCHAR2(13)");
    // Passes the current family texts and gets back the views to be made anew. The list is kept in
    // a variable because replaceViews takes a reference it can change.
    if (auto changed = upgradeStorageCatalog(s, familyViews()); !changed.empty()) replaceViews(s, changed);
    // Has to come before the test below, as the argument views can only be described once the
    // tables they read exist.
    createArgumentCatalog(s);
    // The presence of ALL_ARGUMENTS stands for the whole group: if it is absent, all the views
    // from argumentViews are made anew. The name is looked up as physName gives it, since
    // sqlite_master holds the schema as part of the name.
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name=?1", {Value::text(physName("SYS", "ALL_ARGUMENTS"))})
            .empty()) {
        auto arguments = argumentViews();
        replaceViews(s, arguments);
    }
    std::vector<std::pair<std::string, std::string>> missing;
    for (auto& v : snapshotViews()) {
        // before format 1 the sequence views read the high-water mark from SYS.SEQ$
        const bool sequences = fromVersion < 1 && v.first.size() >= 9 &&
                               v.first.compare(v.first.size() - 9, 9, "SEQUENCES") == 0;
        if (sequences ||
            queryRows(s, "SELECT 1 FROM sqlite_master WHERE name=?1", {Value::text(physName("SYS", v.first))})
                .empty())
            missing.push_back(std::move(v));
    }
    // One call for all the collected views, so they share one creation time and are all in place
    // before their columns are read.
    if (!missing.empty()) replaceViews(s, missing);
    // length semantics of text columns (byte or character) came later
    if (queryRows(s, "SELECT 1 FROM pragma_table_info('SYS.COL$') WHERE name='CHAR_USED'").empty())
        s.exec("ALTER TABLE \"SYS.COL$\" ADD COLUMN CHAR_USED VARCHAR2(1)");
    // the recycle bin views of older servers answered no rows
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.RECYCLEBIN$'").empty()) {
        // The table is the mark for this step. Once it exists the block is skipped, so its views
        // are replaced only on the upgrade that adds the table.
        s.exec(recycleBinTable);
        auto bin = recycleBinViews();
        replaceViews(s, bin);
    }
    createInstanceCatalog(s); // redo logs and memory parameters were not kept before
    createSecurityCatalog(s); // profiles and quotas were not kept before
    createIndexUsageCatalog(s);
    // An empty answer means there is nothing to replace. Otherwise the list goes through
    // replaceViews, so the object, synonym and column rows are written again along with the views.
    if (auto admin = staleAdminViews(s); !admin.empty()) replaceViews(s, admin);
    // database links were not kept before: their views answered no rows
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.LINK$'").empty()) {
        // Creates the table first, then replaces the views that read it. The order matters because
        // createViews reads the columns of each view and that fails without the table.
        s.exec(dbLinkTable);
        auto links = dbLinkViews();
        replaceViews(s, links);
    }
    // DBA_USERS once showed no password's stored form (a full export takes it)
    for (const Single& v : singles)
        if (std::string(v.name) == "DBA_USERS")
            if (auto users = staleViews(s, {{v.name, v.sql}}); !users.empty()) replaceViews(s, users);
    // the command names were once a short list
    if (auto commands = staleViews(s, {sqlCommandView()}); !commands.empty()) replaceViews(s, commands);
    // directories were not kept before
    if (queryRows(s, "SELECT 1 FROM sqlite_master WHERE name='SYS.DIR$'").empty()) {
        // As with the links above, the tables precede their views, and the absence of SYS.DIR$
        // decides whether the step runs at all.
        createDirectoryCatalog(s);
        auto directories = directoryViews();
        replaceViews(s, directories);
    }
    createSuppliedPackages(s); // the supplied packages were not objects before
    // columns and indexes were kept beside a rowid before format 3 (a B-tree more for each new row)
    for (const char* table : {"SYS.COL$", "SYS.IND$"})
        rebuildCatalogTable(s, table, catalogTable(table));
    // Comes after the rebuilds of SYS.COL$ and SYS.IND$, since in SQLite an index goes when its
    // table is dropped. createCatalog also calls it late, after the views have been recorded.
    createCatalogIndexes(s);
}

} // namespace zelvar::embedded
