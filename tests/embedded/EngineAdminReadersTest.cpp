// The readers of the administration windows, run unchanged: each statement must run
// on the demo database as a DBA, binding every placeholder.

#include "EngineTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Runs the catalog and V$ queries of the administration windows against the embedded engine and
// checks some of the figures they rest on. One test walks a table of statement texts, binds a
// value to each placeholder, executes the statement and reads its rows to the end. The other two
// compare results: space usage worked out in two independent ways, and the command codes recorded
// for DDL. Each test opens its own SYSTEM session beside the fixture's default session, which exec
// uses when it is given no session. Order matters inside a test, because V$SESSION and V$SQLAREA
// reflect the logons and statements that came before.
class EngineAdminReaders : public zelvar::test::EngineFixture {};

// Passes on the absence of errors alone. The rows are read but not compared, so a reader that
// finds nothing still passes; the figures themselves are checked in UsageFiguresAddUp.
TEST_F(EngineAdminReaders, StatementsRunUnchanged)
{
    // The \r\n breaks, inner SQL comments and quoted mixed-case aliases are part of what the
    // engine has to parse, so don't tidy them. The least obvious reader is the one on DBA_EXTENTS:
    // LAG takes the previous extent's start block plus its length as the block where the next one
    // should begin. After an extent at block 100 with 8 blocks, the next is contiguous at 108 and
    // reported as a gap anywhere else. Extent 0 has no predecessor, so the CASE tests for it
    // first, and a change of file is tested before the block comparison, which means nothing
    // across files.
    const char* statements[] = {
        "/* Zelvar */ SELECT "
        "I.OWNER,I.CONSTRAINT_NAME,\r\nI.CONSTRAINT_TYPE,I.TABLE_NAME,C.COLUMN_NAME,\r\nI.SEARCH_CONDITION,I."
        "DELETE_RULE,I.R_OWNER,\r\nI.R_CONSTRAINT_NAME,I.STATUS,C.POSITION,I.GENERATED\r\nFROM "
        "SYS.ALL_CONSTRAINTS I,SYS.ALL_CONS_COLUMNS C\r\nWHERE I.OWNER=:OWNER AND I.TABLE_NAME=:OBJECT "
        "AND\r\nI.OWNER=C.OWNER AND I.TABLE_NAME=C.TABLE_NAME "
        "AND\r\nI.CONSTRAINT_NAME=C.CONSTRAINT_NAME\r\nORDER BY\r\nDECODE(CONSTRAINT_TYPE, 'P', 0, 'U', 1, "
        "'R', 2, 3),\r\nCONSTRAINT_NAME,C.POSITION",
        "/* Zelvar */ SELECT "
        "I.OWNER,I.CONSTRAINT_NAME,\r\nI.CONSTRAINT_TYPE,I.TABLE_NAME,C.COLUMN_NAME,\r\nI.SEARCH_CONDITION,I."
        "DELETE_RULE,I.R_OWNER,\r\nI.R_CONSTRAINT_NAME,I.STATUS,C.POSITION\r\nFROM SYS.ALL_CONSTRAINTS "
        "I,SYS.ALL_CONS_COLUMNS C\r\nWHERE I.OWNER=:OWNER AND I.TABLE_NAME=:OBJECT AND\r\nI.OWNER=C.OWNER "
        "AND I.TABLE_NAME=C.TABLE_NAME AND\r\nI.CONSTRAINT_NAME=C.CONSTRAINT_NAME\r\nORDER "
        "BY\r\nDECODE(CONSTRAINT_TYPE, 'P', 0, 'U', 1, 'R', 2, 3),\r\nCONSTRAINT_NAME,C.POSITION",
        "/* Zelvar */ SELECT OWNER,TABLE_NAME,COLUMN_NAME,POSITION\r\nFROM SYS.ALL_CONS_COLUMNS\r\nWHERE "
        "OWNER=:OWNER AND CONSTRAINT_NAME=:CONSTRAINT\r\nORDER BY POSITION",
        "/* Zelvar */ SELECT CONSTRAINT_NAME FROM SYS.ALL_CONSTRAINTS\r\nWHERE OWNER=:OWNER AND "
        "TABLE_NAME=:TABLE_NAME AND CONSTRAINT_TYPE='P'",
        "/* Zelvar */ SELECT "
        "TABLESPACE_NAME,NUM_ROWS,BLOCKS,EMPTY_BLOCKS,AVG_SPACE,\r\nAVG_ROW_LEN,CHAIN_CNT,AVG_SPACE_FREELIST_"
        "BLOCKS,NUM_FREELIST_BLOCKS,PCT_FREE,PCT_USED,INI_TRANS,MAX_TRANS,\r\nINITIAL_EXTENT,NEXT_EXTENT,MIN_"
        "EXTENTS,MAX_EXTENTS,PCT_INCREASE,\r\nFREELISTS,FREELIST_GROUPS,LOGGING,CACHE,BUFFER_POOL,"
        "DURATION\r\nFROM SYS.ALL_TABLES WHERE OWNER=:OWNER AND TABLE_NAME=:OBJECT",
        "/* Zelvar */ SELECT "
        "TABLESPACE_NAME,NUM_ROWS,BLOCKS,EMPTY_BLOCKS,AVG_SPACE,\r\nAVG_ROW_LEN,CHAIN_CNT,PCT_FREE,PCT_USED,"
        "INI_TRANS,MAX_TRANS,\r\nINITIAL_EXTENT,NEXT_EXTENT,MIN_EXTENTS,MAX_EXTENTS,PCT_INCREASE,"
        "\r\nFREELISTS,FREELIST_GROUPS,LOGGING,CACHE,BUFFER_POOL,DURATION\r\nFROM SYS.ALL_TABLES WHERE "
        "OWNER=:OWNER AND TABLE_NAME=:OBJECT",
        "/* Zelvar */ SELECT NUM_ROWS \"ROWS\"\r\nFROM SYS.DBA_ALL_TABLES\r\nWHERE OWNER=:OWNER AND "
        "TABLE_NAME=:TABLE_NAME",
        "/* Zelvar */ SELECT\r\n       d.TABLESPACE_NAME \"Tablespace\",\r\n       d.CONTENTS \"Type\",\r\n  "
        "     d.EXTENT_MANAGEMENT \"Extent Management\",\r\n       NVL(a.BYTES,0) \"Size\",\r\n       "
        "NVL(a.BYTES - NVL(f.BYTES,0),0) \"Used Size\",\r\n       TRIM(TO_CHAR(NVL((a.BYTES - "
        "NVL(f.BYTES,0)) / a.BYTES * 100,\r\n                        0),'990')) \"Used(%)\",\r\n       "
        "d.STATUS \"Status\"\r\nFROM   SYS.DBA_TABLESPACES d,\r\n       (SELECT   TABLESPACE_NAME,\r\n       "
        "          SUM(BYTES) BYTES\r\n        FROM     SYS.DBA_DATA_FILES\r\n        GROUP BY "
        "TABLESPACE_NAME) a,\r\n       (SELECT   TABLESPACE_NAME,\r\n                 SUM(BYTES) BYTES\r\n   "
        "     FROM     SYS.DBA_FREE_SPACE\r\n        GROUP BY TABLESPACE_NAME) f\r\nWHERE  d.TABLESPACE_NAME "
        "= a.TABLESPACE_NAME (+)\r\n       AND d.TABLESPACE_NAME = f.TABLESPACE_NAME (+)\r\n       AND NOT "
        "(d.EXTENT_MANAGEMENT LIKE 'LOCAL'\r\n                AND d.CONTENTS LIKE 'TEMPORARY')\r\nUNION "
        "ALL\r\nSELECT d.TABLESPACE_NAME \"Tablespace\",\r\n       d.CONTENTS \"Type\",\r\n       "
        "d.EXTENT_MANAGEMENT \"Extent Management\",\r\n       NVL(a.BYTES,0) \"Size\",\r\n       "
        "NVL(t.BYTES,0) \"Used Size\",\r\n       TRIM(TO_CHAR(NVL(t.BYTES / a.BYTES * 100,0),'990')) "
        "\"Used(%)\",\r\n       d.STATUS \"STATUS\"\r\nFROM   SYS.DBA_TABLESPACES d,\r\n       (SELECT   "
        "TABLESPACE_NAME,\r\n                 SUM(BYTES) BYTES\r\n        FROM     SYS.DBA_TEMP_FILES\r\n    "
        "    GROUP BY TABLESPACE_NAME) a,\r\n       (SELECT   TABLESPACE_NAME,\r\n                 "
        "SUM(BYTES_CACHED) BYTES\r\n        FROM     V$TEMP_EXTENT_POOL\r\n        GROUP BY tablespace_name) "
        "t\r\nWHERE  d.TABLESPACE_NAME = a.TABLESPACE_NAME (+)\r\n       AND d.TABLESPACE_NAME = "
        "t.TABLESPACE_NAME (+)\r\n       AND d.EXTENT_MANAGEMENT LIKE 'LOCAL'\r\n       AND d.CONTENTS LIKE "
        "'TEMPORARY'",
        "/* Zelvar */ SELECT\r\n  a.SEGMENT_NAME \"Segment Name\",\r\n  a.OWNER \"Owner\",\r\n  "
        "a.TABLESPACE_NAME \"Tablespace Name\",\r\n  b.BYTES \"Bytes\",\r\n  NVL(c.HWMSIZE, 0) \"Used "
        "Size\",\r\n  TRIM(TO_CHAR(NVL(NVL(c.HWMSIZE, 0) / b.BYTES * 100,0),'990')) \"Used(%)\",\r\n  "
        "a.STATUS \"Status\"\r\nFROM\r\n  SYS.DBA_ROLLBACK_SEGS a, SYS.DBA_SEGMENTS b, V$ROLLSTAT "
        "c\r\nWHERE\r\n  a.SEGMENT_NAME = b.SEGMENT_NAME AND\r\n  b.SEGMENT_TYPE = 'ROLLBACK' AND\r\n  "
        "a.SEGMENT_ID = c.USN(+)\r\nORDER\r\n  BY 1",
        "/* Zelvar */ SELECT\r\n  TABLESPACE_NAME \"Tablespace\"\r\nFROM\r\n  SYS.DBA_TABLESPACES\r\nORDER "
        "BY\r\n  TABLESPACE_NAME",
        "/* Zelvar */ SELECT FILE_NAME FROM SYS.DBA_DATA_FILES WHERE TABLESPACE_NAME LIKE 'SYSTEM'",
        "/* Zelvar */ SELECT\r\n       FILE_NAME       \"File Name\",\r\n       FILE_ID         \"File "
        "ID\",\r\n       TABLESPACE_NAME \"Tablespace\",\r\n       BYTES           \"Size\",\r\n       "
        "BLOCKS          \"Blocks\",\r\n       STATUS          \"Status\",\r\n       RELATIVE_FNO    "
        "\"Relative FNo\",\r\n       AUTOEXTENSIBLE  \"AutoExtend\",\r\n       MAXBYTES        \"Max "
        "Size\",\r\n       MAXBLOCKS       \"Max Blocks\",\r\n       INCREMENT_BY    \"Increment By\",\r\n   "
        "    USER_BYTES      \"User Size\",\r\n       USER_BLOCKS     \"User Blocks\"\r\nFROM   (SELECT "
        "FILE_NAME,\r\n               FILE_ID,\r\n               TABLESPACE_NAME,\r\n               "
        "BYTES,\r\n               BLOCKS,\r\n               STATUS,\r\n               RELATIVE_FNO,\r\n      "
        "         AUTOEXTENSIBLE,\r\n               MAXBYTES,\r\n               MAXBLOCKS,\r\n               "
        "INCREMENT_BY,\r\n               USER_BYTES,\r\n               USER_BLOCKS\r\n        FROM   "
        "SYS.DBA_DATA_FILES\r\n        UNION \r\n        SELECT FILE_NAME,\r\n               FILE_ID,\r\n    "
        "           TABLESPACE_NAME,\r\n               BYTES,\r\n               BLOCKS,\r\n               "
        "STATUS,\r\n               RELATIVE_FNO,\r\n               AUTOEXTENSIBLE,\r\n               "
        "MAXBYTES,\r\n               MAXBLOCKS,\r\n               INCREMENT_BY,\r\n               "
        "USER_BYTES,\r\n               USER_BLOCKS\r\n        FROM   SYS.DBA_TEMP_FILES)\r\nWHERE  FILE_NAME "
        "= :FILE_NAME",
        "/* Zelvar */ SELECT\r\n  EXT2.TABLESPACE_NAME TABNAME,     -- 表領域名\r\n  EXT2.EXTENT_ID "
        "EXTENT_ID, -- エクステントID\r\n  EXT2.FILE_ID FILE_ID,     -- ファイルID\r\n  EXT2.BLOCK_ID "
        "BLOCK_ID,   -- 開始ブロックID\r\n  EXT2.BLOCKS BLOCKS,       -- ブロック数\r\n  CASE\r\n    WHEN "
        "EXT2.EXTENT_ID = 0 THEN '先頭のエクステント'\r\n    WHEN EXT2.OLD_FID <> EXT2.FILE_ID THEN "
        "'データファイルが異なる'\r\n    WHEN EXT2.OLD_BLK_ID <> EXT2.BLOCK_ID THEN "
        "'不連続のエクステント'\r\n    ELSE '連続するエクステント'\r\n  END SITUATION -- 断片化状況\r\n  "
        "FROM\r\n    (\r\n     SELECT\r\n       EXT1.TABLESPACE_NAME,\r\n       EXT1.EXTENT_ID,\r\n       "
        "EXT1.FILE_ID,\r\n       EXT1.BLOCK_ID,\r\n       EXT1.BLOCKS,\r\n       LAG(EXT1.FILE_ID, 1) OVER "
        "(ORDER BY EXT1.EXTENT_ID) OLD_FID,\r\n       LAG(EXT1.BLOCK_ID, 1) OVER (ORDER BY EXT1.EXTENT_ID) + "
        "LAG(EXT1.BLOCKS, 1) OVER (ORDER BY EXT1.EXTENT_ID) OLD_BLK_ID\r\n       FROM\r\n         "
        "SYS.DBA_EXTENTS EXT1\r\n      WHERE\r\n        EXT1.OWNER=:OWNER AND "
        "EXT1.SEGMENT_NAME=:SEGMENT_NAME\r\n    ) EXT2",
        "/* Zelvar */ SELECT\r\n  GROUP# \"Group#\",\r\n  STATUS \"Status\",\r\n  MEMBERS \"Members\",\r\n  "
        "ARCHIVED \"ArchIVED\",\r\n  BYTES \"Size\",\r\n  SEQUENCE# \"Sequence#\",\r\n  FIRST_CHANGE# "
        "\"First CHANGE#\",\r\n  FIRST_TIME \"First Time\"\r\nFROM\r\n  V$LOG\r\nORDER BY\r\n  GROUP#",
        "/* Zelvar */ SELECT\r\n  a.GROUP# \"Group#\",\r\n  a.STATUS \"Status\",\r\n  b.BYTES \"Size\",\r\n  "
        "a.MEMBER \"Member\"\r\nFROM\r\n  V$LOGFILE a,\r\n  V$LOG b\r\nWHERE\r\n  a.GROUP# = b.GROUP#(+) "
        "AND\r\n  a.GROUP# = :GROUP#",
        "/* Zelvar */ SELECT\r\n  THREAD#,\r\n  TO_CHAR(FIRST_TIME,'yyyy/mm/dd') \"Date\",\r\n  COUNT(*) "
        "\"Count\"\r\nFROM\r\n  V$LOGHIST\r\nWHERE\r\n  FIRST_TIME >= SYSDATE -:P_DATE\r\nGROUP BY\r\n  "
        "THREAD#,\r\n  TO_CHAR(FIRST_TIME,'yyyy/mm/dd')\r\nORDER BY\r\n  \"Date\"",
        "/* Zelvar */ SELECT\r\n  THREAD#,\r\n  TO_CHAR(FIRST_TIME,'yyyy/mm/dd') \"Date\",\r\n  "
        "TO_CHAR(FIRST_TIME,'hh24') \"Time\",\r\n  COUNT(*) \"Count\"\r\nFROM\r\n  V$LOGHIST\r\nWHERE\r\n  "
        "THREAD# = :THREAD_NO AND\r\n  TO_CHAR(FIRST_TIME,'yyyy/mm/dd')= :P_DATE\r\nGROUP BY\r\n  "
        "THREAD#,\r\n  TO_CHAR(FIRST_TIME,'yyyy/mm/dd'),\r\n  TO_CHAR(FIRST_TIME,'hh24')\r\nORDER BY\r\n  "
        "\"Time\"",
        "/* Zelvar */ SELECT A.SQL_TEXT,A.SQL_ID,A.FIRST_LOAD_TIME LOADFIRST,\r\nA.ROWS_PROCESSED "
        "NUMROWS,A.EXECUTIONS NUMEXE,A.OPTIMIZER_MODE OPT, "
        "A.LOADS,\r\nA.DISK_READS,A.BUFFER_GETS,C.ADDRESS,C.HASH_VALUE,A.COMMAND_TYPE\r\nFROM V$SQLAREA A, "
        "V$OPEN_CURSOR C\r\nWHERE A.ADDRESS=C.ADDRESS AND A.HASH_VALUE=C.HASH_VALUE AND C.SID=:SID\r\nORDER "
        "BY A.FIRST_LOAD_TIME DESC",
        "/* Zelvar */ SELECT A.SQL_TEXT,A.FIRST_LOAD_TIME LOADFIRST,\r\nA.ROWS_PROCESSED "
        "NUMROWS,A.EXECUTIONS NUMEXE,A.OPTIMIZER_MODE OPT, "
        "A.LOADS,\r\nA.DISK_READS,A.BUFFER_GETS,C.ADDRESS,C.HASH_VALUE,A.COMMAND_TYPE\r\nFROM V$SQLAREA A, "
        "V$OPEN_CURSOR C\r\nWHERE A.ADDRESS=C.ADDRESS AND A.HASH_VALUE=C.HASH_VALUE AND C.SID=:SID\r\nORDER "
        "BY A.FIRST_LOAD_TIME DESC",
        "/* Zelvar */ SELECT SQL_TEXT FROM V$SQLTEXT_WITH_NEWLINES\r\nWHERE HASH_VALUE=:1 AND ADDRESS=:2 "
        "ORDER BY PIECE",
        "/* Zelvar */ SELECT SQL_TEXT FROM V$SQLTEXT\r\nWHERE SQL_ID = :1 ORDER BY PIECE",
        "/* Zelvar */ SELECT MAX(SID) FROM V$MYSTAT",
        "/* Zelvar */ SELECT STATISTIC#,CLASS,NAME,VALUE FROM V$SYSSTAT",
        "/* Zelvar */ SELECT BANNER FROM V$VERSION",
        "/* Zelvar */ SELECT VALUE \"Value\" FROM V$PARAMETER WHERE NAME=:parameter",
        "/* Zelvar */ SELECT INSTANCE_NAME FROM V$INSTANCE",
        "/* Zelvar */ SELECT SPID FROM V$PROCESS WHERE ADDR=\r\n(SELECT PADDR FROM V$SESSION WHERE SID=:SID "
        "AND SERIAL#=:SERIAL)",
        "/* Zelvar */ SELECT VALUE FROM V$PARAMETER WHERE NAME='user_dump_dest'",
        "/* Zelvar */ SELECT GRANTEE,RPAD(PRIVILEGE, 10) PRIVILEGE,TABLE_SCHEMA,TABLE_NAME,GRANTABLE\r\nFROM "
        "SYS.ALL_TAB_PRIVS WHERE GRANTEE=:GRANTEE AND TABLE_SCHEMA=:SCHEMA AND TABLE_NAME=:OBJECT",
        "/* Zelvar */ SELECT COUNT(*) COUNT\r\nFROM SYS.DBA_TAB_PRIVS\r\nWHERE GRANTEE=:OWNER AND "
        "TABLE_NAME=:OBJCTNAME",
        "/* Zelvar */ SELECT NAME FROM SYS.SYSTEM_PRIVILEGE_MAP ORDER BY NAME ASC",
        "/* Zelvar */ SELECT DISTINCT USERNAME FROM SYS.ALL_USERS ORDER BY USERNAME",
        "/* Zelvar */ SELECT ROLE FROM SYS.DBA_ROLES ORDER BY ROLE",
        "/* Zelvar */ SELECT\r\n  *\r\nFROM\r\n  (SELECT\r\n     d.FILE_ID \"File ID\", \r\n     d.FILE_NAME "
        "\"File Name\", \r\n     d.TABLESPACE_NAME \"Tablespace\", \r\n     d.BYTES \"Size\", \r\n     "
        "NVL(d.BYTES - s.BYTES,d.BYTES) \"Used Size\", \r\n     ROUND(NVL(((d.BYTES - s.BYTES) / d.BYTES) * "
        "100,0)) \"Used(%)\", \r\n     s.BYTES \"Free Size\", \r\n     d.MAXBLOCKS \"Max Blocks\", \r\n     "
        "d.AUTOEXTENSIBLE \"AutoExtend\", \r\n     v.STATUS \"Status\", \r\n     d.INCREMENT_BY \"Increment "
        "By\"\r\n   FROM\r\n     SYS.DBA_DATA_FILES d,\r\n     V$DATAFILE v,\r\n     (SELECT\r\n        "
        "FILE_ID,\r\n        SUM(BYTES) bytes\r\n      FROM\r\n        SYS.DBA_FREE_SPACE\r\n      GROUP "
        "BY\r\n        FILE_ID) s\r\n   WHERE\r\n     (s.FILE_ID (+) = d.FILE_ID) AND\r\n     (d.FILE_NAME = "
        "v.NAME)\r\n   UNION \r\n   SELECT\r\n     d.FILE_ID \"File ID\", \r\n     d.FILE_NAME \"File "
        "Name\", \r\n     d.TABLESPACE_NAME \"Tablespace\", \r\n     d.BYTES \"Size\", \r\n     "
        "NVL(t.BYTES_CACHED,0) \"Used Size\", \r\n     ROUND(NVL((NVL(t.BYTES_CACHED,0) / d.BYTES) * 100,0)) "
        "\"Used(%)\", \r\n     d.BYTES - NVL(t.BYTES_CACHED,0) \"Free Size\", \r\n     d.MAXBLOCKS \"Max "
        "Blocks\", \r\n     d.AUTOEXTENSIBLE \"AutoExtend\", \r\n     v.STATUS \"Status\", \r\n     "
        "d.INCREMENT_BY \"Increment By\" \r\n   FROM\r\n     SYS.DBA_TEMP_FILES d, \r\n     "
        "V$TEMP_EXTENT_POOL t, \r\n     V$TEMPFILE v \r\n   WHERE\r\n     (t.FILE_ID (+) = d.FILE_ID) AND "
        "\r\n     (d.FILE_ID = v.FILE#))",
    };
    // The readers select from SYS.DBA_ and V$ views, which an ordinary schema user can't normally
    // see, so this session logs on as SYSTEM.
    auto dba = logon("SYSTEM", "manager");
    exec(*dba, "SELECT * FROM DUAL");
    // Three readers come in pairs that differ only in their select list: constraints with and
    // without I.GENERATED, table storage with and without the two freelist block columns, and open
    // cursors with and without A.SQL_ID. Both texts of a pair must run, so they aren't duplicates
    // to be merged.
    for (const char* sql : statements) {
        // The try block sits inside the loop, so an error in one statement doesn't keep the later
        // ones from being run.
        try {
            // Preparing inside the try means that a text rejected at this point is reported in the
            // same way as one that fails on execution or fetch.
            auto st = dba->prepare(sql);
            // The names come from the prepared statement, without the colon, so the table needs no
            // list of parameters beside each text. Numbered placeholders such as :1 arrive here as
            // the name "1".
            for (const auto& name : st->bindNames()) {
                // Fallback for every name not matched below, among them OBJECT, TABLE_NAME,
                // SEGMENT_NAME and FILE_NAME. A value that matches no row is good enough, since an
                // empty result counts as success. A new statement whose placeholder needs a number
                // or a date needs its own branch.
                Value v = Value::text("EMP");
                // The comparisons are exact and in upper case. SID, SERIAL, GROUP# and THREAD_NO
                // are compared with numeric columns and get the integer 1. P_DATE means two
                // things, so the statement text decides: in "SYSDATE -:P_DATE" it is a number of
                // days, and 7 asks for the last week, while the hourly log count compares it with
                // TO_CHAR output and needs text in yyyy/mm/dd form. The search is for that exact
                // spelling, so a blank added after the minus sign in the statement would switch it
                // to the text value.
                if (name == "OWNER" || name == "1")
                    v = Value::text("ZELVAR");
                else if (name == "SID" || name == "SERIAL" || name == "GROUP#" || name == "THREAD_NO")
                    v = Value::integer(1);
                else if (name == "P_DATE")
                    v = std::string(sql).find("SYSDATE -:P_DATE") != std::string::npos
                            ? Value::integer(7)
                            : Value::text("2024/05/01");
                // Binding is by name and has to be finished for all names before execute.
                st->bind(name, v);
            }
            auto c = st->execute();
            std::vector<Value> row;
            // The empty body is intended: reading to the end makes the engine compute every row,
            // so an error that arises only during a fetch reaches the catch as well. The test on c
            // covers an execute that hands back no cursor.
            while (c && c->next(row)) {
            }
        } catch (const OraError& e) {
            // ADD_FAILURE records the failure without leaving the test, so a single run lists all
            // failing statements, each with its full text and the engine's message.
            ADD_FAILURE() << sql << "\n-> " << e.message;
        }
    }
}

// Checks that the free space view and the segment view agree: file size minus free space must give
// the same percentage as the sum of the segments.
TEST_F(EngineAdminReaders, UsageFiguresAddUp)
{
    auto dba = logon("SYSTEM", "manager");
    // Same formula as the permanent half of the tablespace reader above. With 8 MB of files and 6
    // MB free, (8 - 6) / 8 * 100 gives 25. The outer joins keep a tablespace that has no free
    // space row, and NVL then counts its free space as 0, which makes it 100 percent used. The
    // '990' mask rounds to a whole number and pads it with blanks; TRIM removes them so that the
    // text can equal std::to_string below.
    Rows usage = query(
        *dba,
        "SELECT d.TABLESPACE_NAME, TRIM(TO_CHAR(NVL((a.BYTES - NVL(f.BYTES,0)) / a.BYTES * 100,0),'990')) "
        "\"Used(%)\" FROM SYS.DBA_TABLESPACES d, (SELECT TABLESPACE_NAME, SUM(BYTES) BYTES FROM "
        "SYS.DBA_DATA_FILES GROUP BY TABLESPACE_NAME) a, (SELECT TABLESPACE_NAME, SUM(BYTES) BYTES "
        "FROM SYS.DBA_FREE_SPACE GROUP BY TABLESPACE_NAME) f WHERE d.TABLESPACE_NAME = "
        "a.TABLESPACE_NAME (+) AND d.TABLESPACE_NAME = f.TABLESPACE_NAME (+) AND d.CONTENTS = "
        "'PERMANENT' ORDER BY 1");
    // used = the segments of the tablespace's files
    Rows files =
        query(*dba, "SELECT TABLESPACE_NAME, SUM(BYTES) FROM SYS.DBA_DATA_FILES GROUP BY TABLESPACE_NAME");
    // This sum doesn't touch DBA_FREE_SPACE, which makes it an independent source for the used
    // bytes.
    Rows segments =
        query(*dba, "SELECT TABLESPACE_NAME, SUM(BYTES) FROM SYS.DBA_SEGMENTS GROUP BY TABLESPACE_NAME");
    Rows expected;
    for (const auto& f : files) {
        // The undo tablespace has data files, but the usage query keeps only CONTENTS =
        // 'PERMANENT', so its row must be left out here too. Another undo tablespace in the demo
        // database would need the same exception.
        if (f[0] == "UNDOTBS1") continue;
        // Starting from 0 gives a tablespace without segments an expected "0" instead of dropping
        // its row, which the usage query does return.
        double used = 0;
        for (const auto& g : segments)
            if (g[0] == f[0]) used = std::stod(g[1]);
        // Query cells are text, so stod converts them first. lround takes halves away from zero,
        // as Oracle's TO_CHAR does for these positive values: 3 MB used of 8 MB is 37.5 and
        // becomes "38" on both sides.
        expected.push_back({f[0], std::to_string(std::lround(used / std::stod(f[1]) * 100))});
    }
    // The files query has no ORDER BY, while the usage query sorts by name. Names are unique after
    // GROUP BY, so sorting whole rows puts them in name order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(usage, expected);
    // Relies on the sort above: the last row is USERS only as long as no tablespace name sorts
    // after it. A nonzero figure shows that the comparison wasn't merely between zeros.
    EXPECT_NE(expected.back()[1], "0"); // the demo schema takes part of USERS
    // An aggregate without GROUP BY returns one row, so only the row count is checked and not the
    // SID. The statement also leaves its text for the V$SQLAREA check at the end of this test.
    EXPECT_EQ(query(*dba, "SELECT MAX(SID) FROM V$MYSTAT").size(), 1u);
    // The two sessions are the SYSTEM one opened in this test and the fixture's own. A further
    // logon under either name before this line would change the count.
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$SESSION WHERE USERNAME IN ('ZELVAR', 'SYSTEM')"),
              (Rows{{"2"}}));
    // V_$PARAMETER is the SYS view behind the V$PARAMETER synonym, here with its owner and in
    // lower case. Parameter names are stored in lower case, so the literal must be too.
    EXPECT_EQ(query(*dba, "SELECT name, value FROM sys.v_$parameter WHERE name = 'db_block_size'"),
              (Rows{{"db_block_size", "8192"}}));
    // Must come after the MAX(SID) query, whose text it looks for. The pattern also occurs in this
    // query's own text, so the expected 1 leaves no room for counting both.
    EXPECT_EQ(query(*dba, "SELECT COUNT(*) FROM V$SQLAREA WHERE SQL_TEXT LIKE '%V$MYSTAT%'"), (Rows{{"1"}}));
}

// Each statement keeps its own command code, whatever ran before it in the process.
TEST_F(EngineAdminReaders, SqlAreaCommandTypes)
{
    auto dba = logon("SYSTEM", "manager");
    // The DDL runs in the fixture's default session while the codes are read through the SYSTEM
    // session, so the test also needs V$SQLAREA to show statements of other sessions.
    exec("CREATE TABLE AREA_T (A NUMBER)");
    exec("ALTER TABLE AREA_T ADD (B NUMBER)");
    exec("DROP TABLE AREA_T");
    // Rows come back by command code, not in the order of execution: 1 for CREATE TABLE, 12 for
    // DROP TABLE, 15 for ALTER TABLE. That is why DROP precedes ALTER although it ran last.
    // Cutting to five characters leaves a trailing blank in "DROP ".
    EXPECT_EQ(query(*dba, "SELECT SUBSTR(SQL_TEXT, 1, 5), COMMAND_TYPE FROM V$SQLAREA WHERE SQL_TEXT LIKE "
                          "'% TABLE AREA_T%' ORDER BY 2"),
              (Rows{{"CREAT", "1"}, {"DROP ", "12"}, {"ALTER", "15"}}));
}
