// Partitioned tables: the forms of PARTITION BY kept in the partitioning views, rows that fit no
// partition refused, each partition's segment in the segment views, and DROP TABLE.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

class EnginePartitions : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        dba = logon("SYSTEM", "manager");
    }
    Rows q(const std::string& sql) { return query(*dba, sql); }
    void run(const std::string& sql) { exec(*dba, sql); }
    std::unique_ptr<Session> dba;
};

struct CreateCase {
    const char* name;
    const char* ddl;
    Rows table;      // PARTITIONING_TYPE, PARTITION_COUNT, PARTITIONING_KEY_COUNT
    Rows partitions; // PARTITION_NAME (SYS_P... as "SYS_P"), HIGH_VALUE, POSITION, TABLESPACE
    Rows keys;       // COLUMN_NAME, COLUMN_POSITION
};

const CreateCase createCases[] = {
    {"Range",
     "CREATE TABLE ZELVAR.PT (ID NUMBER, SOLD DATE, REGION VARCHAR2(10)) PARTITION BY RANGE (SOLD) "
     "(PARTITION P2023 VALUES LESS THAN (TO_DATE('2024-01-01', 'YYYY-MM-DD')) TABLESPACE PART_TS, "
     "PARTITION P2024 VALUES LESS THAN (TO_DATE('2025-01-01', 'YYYY-MM-DD')), "
     "PARTITION PMAX VALUES LESS THAN (MAXVALUE))",
     {{"RANGE", "3", "1"}},
     {{"P2023", "TO_DATE('2024-01-01', 'YYYY-MM-DD')", "1", "PART_TS"},
      {"P2024", "TO_DATE('2025-01-01', 'YYYY-MM-DD')", "2", "USERS"},
      {"PMAX", "MAXVALUE", "3", "USERS"}},
     {{"SOLD", "1"}}},
    {"RangeOfTwoColumns",
     "CREATE TABLE ZELVAR.PT (Y NUMBER, M NUMBER, V VARCHAR2(10)) TABLESPACE PART_TS PARTITION BY RANGE (Y, "
     "M) "
     "(PARTITION H1 VALUES LESS THAN (2024, 7), PARTITION H2 VALUES LESS THAN (2025, 1))",
     {{"RANGE", "2", "2"}},
     {{"H1", "2024, 7", "1", "PART_TS"}, {"H2", "2025, 1", "2", "PART_TS"}},
     {{"Y", "1"}, {"M", "2"}}},
    {"List",
     "CREATE TABLE ZELVAR.PT (ID NUMBER, REGION VARCHAR2(10)) PARTITION BY LIST (REGION) "
     "(PARTITION EAST VALUES ('TOKYO', 'SENDAI'), PARTITION WEST VALUES ('OSAKA', NULL) TABLESPACE PART_TS, "
     "PARTITION OTHERS VALUES (DEFAULT))",
     {{"LIST", "3", "1"}},
     {{"EAST", "'TOKYO', 'SENDAI'", "1", "USERS"},
      {"WEST", "'OSAKA', NULL", "2", "PART_TS"},
      {"OTHERS", "DEFAULT", "3", "USERS"}},
     {{"REGION", "1"}}},
    {"HashByCount",
     "CREATE TABLE ZELVAR.PT (ID NUMBER, TXT VARCHAR2(10)) PARTITION BY HASH (ID) PARTITIONS 2 "
     "STORE IN (PART_TS, USERS)",
     {{"HASH", "2", "1"}},
     {{"SYS_P", "<null>", "1", "PART_TS"}, {"SYS_P", "<null>", "2", "USERS"}},
     {{"ID", "1"}}},
    {"HashNamed",
     "CREATE TABLE ZELVAR.PT (ID NUMBER, TXT VARCHAR2(10)) PARTITION BY HASH (ID, TXT) "
     "(PARTITION HA TABLESPACE PART_TS, PARTITION HB)",
     {{"HASH", "2", "2"}},
     {{"HA", "<null>", "1", "PART_TS"}, {"HB", "<null>", "2", "USERS"}},
     {{"ID", "1"}, {"TXT", "2"}}},
};

class EnginePartitionForms : public EnginePartitions, public ::testing::WithParamInterface<CreateCase> {};

} // namespace

TEST_P(EnginePartitionForms, AreKeptInThePartitioningViews)
{
    const CreateCase& c = GetParam();
    run("CREATE TABLESPACE PART_TS DATAFILE '/data/part01.dbf' SIZE 4M");
    run(c.ddl);
    EXPECT_EQ(
        q("SELECT PARTITIONING_TYPE, PARTITION_COUNT, PARTITIONING_KEY_COUNT FROM DBA_PART_TABLES WHERE "
          "OWNER = 'ZELVAR' AND TABLE_NAME = 'PT'"),
        c.table);
    Rows parts = q("SELECT PARTITION_NAME, HIGH_VALUE, PARTITION_POSITION, TABLESPACE_NAME FROM "
                   "DBA_TAB_PARTITIONS WHERE TABLE_OWNER = 'ZELVAR' AND TABLE_NAME = 'PT' ORDER BY 3");
    for (auto& r : parts)
        if (r[0].rfind("SYS_P", 0) == 0) r[0] = "SYS_P";
    EXPECT_EQ(parts, c.partitions);
    EXPECT_EQ(
        q("SELECT COLUMN_NAME, COLUMN_POSITION FROM DBA_PART_KEY_COLUMNS WHERE OWNER = 'ZELVAR' AND NAME "
          "= 'PT' ORDER BY 2"),
        c.keys);
    EXPECT_EQ(q("SELECT PARTITIONED FROM ALL_TABLES WHERE OWNER = 'ZELVAR' AND TABLE_NAME = 'PT'"),
              (Rows{{"YES"}}));
    // the owner's USER_ forms show the same
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TAB_PARTITIONS WHERE TABLE_NAME = 'PT'"),
              (Rows{{std::to_string(c.partitions.size())}}));
    EXPECT_EQ(query("SELECT PARTITIONING_TYPE FROM USER_PART_TABLES WHERE TABLE_NAME = 'PT'"),
              (Rows{{c.table[0][0]}}));
    // each partition is a segment of its own, in its tablespace; the table is none
    EXPECT_EQ(q("SELECT PARTITION_NAME, TABLESPACE_NAME FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND "
                "SEGMENT_NAME = 'PT' AND SEGMENT_TYPE = 'TABLE PARTITION' ORDER BY 1")
                  .size(),
              c.partitions.size());
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'PT' AND "
                "SEGMENT_TYPE = 'TABLE'"),
              (Rows{{"0"}}));
    EXPECT_EQ(q("SELECT S.TABLESPACE_NAME FROM DBA_SEGMENTS S, DBA_TAB_PARTITIONS P WHERE S.OWNER = 'ZELVAR' "
                "AND S.SEGMENT_NAME = 'PT' AND P.TABLE_OWNER = S.OWNER AND P.TABLE_NAME = S.SEGMENT_NAME AND "
                "P.PARTITION_NAME = S.PARTITION_NAME ORDER BY P.PARTITION_POSITION"),
              [&] {
                  Rows out;
                  for (const auto& r : c.partitions)
                      out.push_back({r[3]});
                  return out;
              }());
}

INSTANTIATE_TEST_SUITE_P(Forms, EnginePartitionForms, ::testing::ValuesIn(createCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnginePartitions, RowsThatFitNoPartitionAreRefused)
{
    run("CREATE TABLE ZELVAR.PR (ID NUMBER, Y NUMBER, M NUMBER) PARTITION BY RANGE (Y, M) "
        "(PARTITION H1 VALUES LESS THAN (2024, 7), PARTITION H2 VALUES LESS THAN (2025, MAXVALUE))");
    run("CREATE TABLE ZELVAR.PD (ID NUMBER, SOLD DATE) PARTITION BY RANGE (SOLD) "
        "(PARTITION P1 VALUES LESS THAN (TO_DATE('2024-01-01', 'YYYY-MM-DD')))");
    run("CREATE TABLE ZELVAR.PL (ID NUMBER, REGION VARCHAR2(10)) PARTITION BY LIST (REGION) "
        "(PARTITION EAST VALUES ('TOKYO'), PARTITION NONE_ VALUES (NULL))");
    run("CREATE TABLE ZELVAR.PH (ID NUMBER) PARTITION BY HASH (ID) PARTITIONS 4");
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"INSERT INTO ZELVAR.PR VALUES (1, 2024, 6)", 0},
        {"INSERT INTO ZELVAR.PR VALUES (2, 2024, 7)", 0},  // the bound itself is the next partition's
        {"INSERT INTO ZELVAR.PR VALUES (3, 2025, 12)", 0}, // under MAXVALUE
        {"INSERT INTO ZELVAR.PR VALUES (4, 2026, 1)", 14400},
        {"INSERT INTO ZELVAR.PR VALUES (5, NULL, 1)", 14400}, // NULL sorts above every value
        {"INSERT INTO ZELVAR.PR VALUES (6, 2025, NULL)", 0},  // but below MAXVALUE
        {"INSERT INTO ZELVAR.PD VALUES (1, TO_DATE('2023-12-31 23:59:59', 'YYYY-MM-DD HH24:MI:SS'))", 0},
        {"INSERT INTO ZELVAR.PD VALUES (2, TO_DATE('2024-01-01', 'YYYY-MM-DD'))", 14400},
        {"INSERT INTO ZELVAR.PL VALUES (1, 'TOKYO')", 0},
        {"INSERT INTO ZELVAR.PL VALUES (2, NULL)", 0},
        {"INSERT INTO ZELVAR.PL VALUES (3, 'OSAKA')", 14400},
        {"UPDATE ZELVAR.PL SET REGION = 'OSAKA' WHERE ID = 1", 14400},
        {"UPDATE ZELVAR.PR SET Y = 2030 WHERE ID = 1", 14400},
        {"INSERT INTO ZELVAR.PH VALUES (123456789012)", 0},
        {"INSERT INTO ZELVAR.PH VALUES (NULL)", 0},
        {"INSERT INTO ZELVAR.PR SELECT 7, 2031, 1 FROM DUAL", 14400},
    };
    for (const Case& c : cases) {
        const OraError e = errorOf(*dba, c.sql);
        EXPECT_EQ(e.code, c.code) << c.sql << ": " << e.message;
        if (c.code == 14400)
            EXPECT_EQ(e.message, "ORA-14400: inserted partition key does not map to any partition") << c.sql;
    }
    // the refused rows are not there, the others are
    EXPECT_EQ(q("SELECT ID FROM ZELVAR.PR ORDER BY ID"), (Rows{{"1"}, {"2"}, {"3"}, {"6"}}));
    EXPECT_EQ(q("SELECT ID, REGION FROM ZELVAR.PL ORDER BY ID"), (Rows{{"1", "TOKYO"}, {"2", "<null>"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM ZELVAR.PH"), (Rows{{"2"}}));
    // a table made from a query checks its rows too
    EXPECT_EQ(errorOf(*dba,
                      "CREATE TABLE ZELVAR.PQ PARTITION BY LIST (REGION) (PARTITION E VALUES ('TOKYO')) AS "
                      "SELECT ID, REGION FROM ZELVAR.PL WHERE REGION IS NOT NULL UNION ALL SELECT 9, "
                      "'NAGOYA' FROM DUAL")
                  .code,
              14400);
    EXPECT_EQ(q("SELECT COUNT(*) FROM ALL_TABLES WHERE OWNER = 'ZELVAR' AND TABLE_NAME = 'PQ'"),
              (Rows{{"0"}}));
    run("CREATE TABLE ZELVAR.PQ PARTITION BY LIST (REGION) (PARTITION E VALUES ('TOKYO')) AS SELECT ID, "
        "REGION "
        "FROM ZELVAR.PL WHERE REGION IS NOT NULL");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TAB_PARTITIONS WHERE TABLE_OWNER = 'ZELVAR' AND TABLE_NAME = 'PQ'"),
              (Rows{{"1"}}));
    // a column added later makes the table anew: the check stays
    run("ALTER TABLE ZELVAR.PL ADD (NOTE VARCHAR2(20))");
    EXPECT_EQ(errorOf(*dba, "INSERT INTO ZELVAR.PL VALUES (4, 'KOBE', 'x')").code, 14400);
    EXPECT_EQ(errorOf(*dba, "ALTER TABLE ZELVAR.PL DROP COLUMN REGION").code, 12984);
}

TEST_F(EnginePartitions, WrongClausesAreRefused)
{
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (B) (PARTITION P1 VALUES LESS THAN (1))",
         14030},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) (PARTITION P1 VALUES LESS THAN (1, 2))",
         14017},
        {"CREATE TABLE ZELVAR.PW (A NUMBER, B NUMBER) PARTITION BY RANGE (A, B) (PARTITION P1 VALUES LESS "
         "THAN "
         "(1))",
         14018},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) (PARTITION P1 VALUES LESS THAN (10), "
         "PARTITION P2 VALUES LESS THAN (5))",
         14037},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) (PARTITION P1 VALUES LESS THAN "
         "(MAXVALUE), "
         "PARTITION P2 VALUES LESS THAN (MAXVALUE))",
         14037},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) (PARTITION P1 VALUES LESS THAN (1), "
         "PARTITION P1 VALUES LESS THAN (2))",
         14012},
        {"CREATE TABLE ZELVAR.PW (A NUMBER, B NUMBER) PARTITION BY LIST (A, B) (PARTITION P1 VALUES (1))",
         14304},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY LIST (A) (PARTITION P1 VALUES (1, 2), PARTITION P2 "
         "VALUES (2))",
         14312},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY LIST (A) (PARTITION P1 VALUES (DEFAULT), PARTITION "
         "P2 "
         "VALUES (2))",
         14318},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY LIST (A) (PARTITION P1 VALUES (1, DEFAULT))", 14319},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) (PARTITION P1 VALUES LESS THAN (1) "
         "TABLESPACE NO_SUCH_TS)",
         959},
        {"CREATE TABLE ZELVAR.PW (A LONG) PARTITION BY HASH (A) PARTITIONS 2", 14031},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) (PARTITION P1 VALUES LESS THAN (:X))",
         14019},
        {"CREATE GLOBAL TEMPORARY TABLE ZELVAR.PW (A NUMBER) PARTITION BY HASH (A) PARTITIONS 2", 14451},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) SUBPARTITION BY HASH (A) (PARTITION P1 "
         "VALUES LESS THAN (1))",
         3001},
        {"CREATE TABLE ZELVAR.PW (A NUMBER) PARTITION BY RANGE (A) (PARTITION P1 VALUES LESS THAN (1) "
         "PCTFREE "
         "5)",
         3001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(*dba, c.sql).code, c.code) << c.sql;
    // nothing of a refused table is left
    EXPECT_EQ(q("SELECT COUNT(*) FROM ALL_OBJECTS WHERE OWNER = 'ZELVAR' AND OBJECT_NAME = 'PW'"),
              (Rows{{"0"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TAB_PARTITIONS WHERE TABLE_NAME = 'PW'"), (Rows{{"0"}}));
}

TEST_F(EnginePartitions, PartitionSegmentsGrowWithTheirRowsAndGoWithTheTable)
{
    run("CREATE TABLE ZELVAR.PS (ID NUMBER, REGION VARCHAR2(10), TXT VARCHAR2(400)) PARTITION BY LIST "
        "(REGION) "
        "(PARTITION EAST VALUES ('TOKYO'), PARTITION WEST VALUES ('OSAKA'))");
    auto blocks = [&](const char* partition) {
        return std::atoll(
            q(std::string("SELECT BLOCKS FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME "
                          "= 'PS' AND PARTITION_NAME = '") +
              partition + "'")[0][0]
                .c_str());
    };
    const long long east = blocks("EAST"), west = blocks("WEST");
    EXPECT_GT(east, 0);
    for (int k = 0; k < 300; ++k)
        run("INSERT INTO ZELVAR.PS VALUES (" + std::to_string(k) + ", 'TOKYO', RPAD('t', 390, 't'))");
    run("COMMIT");
    EXPECT_GT(blocks("EAST"), east);
    EXPECT_GE(blocks("WEST"), west);
    // the extents of a partition add up to its segment and are numbered from 0
    EXPECT_EQ(
        q("SELECT BLOCKS, EXTENTS FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'PS' AND "
          "PARTITION_NAME = 'EAST'"),
        q("SELECT SUM(BLOCKS), COUNT(*) FROM DBA_EXTENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'PS' AND "
          "PARTITION_NAME = 'EAST'"));
    EXPECT_EQ(
        q("SELECT MIN(EXTENT_ID), MAX(EXTENT_ID) + 1 - COUNT(*), MIN(SEGMENT_TYPE) FROM DBA_EXTENTS WHERE "
          "OWNER = 'ZELVAR' AND SEGMENT_NAME = 'PS' AND PARTITION_NAME = 'EAST'"),
        (Rows{{"0", "0", "TABLE PARTITION"}}));
    // the table's pages are its partitions': no extent of it is left under its own name
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_EXTENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'PS' AND PARTITION_NAME "
                "IS NULL"),
              (Rows{{"0"}}));

    // the space package answers for one partition, as the segment views do
    run("CREATE TABLE ZELVAR.PS_OUT (TB NUMBER)");
    const std::string unused =
        "DECLARE tb NUMBER; tby NUMBER; ub NUMBER; uby NUMBER; f NUMBER; b NUMBER; l NUMBER; "
        "BEGIN DBMS_SPACE.UNUSED_SPACE('ZELVAR', 'PS', ";
    run(unused +
        "'TABLE PARTITION', tb, tby, ub, uby, f, b, l, 'EAST'); INSERT INTO ZELVAR.PS_OUT VALUES (tb); END;");
    EXPECT_EQ(
        q("SELECT TB FROM ZELVAR.PS_OUT"),
        q("SELECT BLOCKS FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'PS' AND PARTITION_NAME "
          "= 'EAST'"));
    EXPECT_EQ(errorOf(*dba, unused + "'TABLE', tb, tby, ub, uby, f, b, l); END;").code, 14107);
    EXPECT_EQ(errorOf(*dba, unused + "'TABLE PARTITION', tb, tby, ub, uby, f, b, l, 'NORTH'); END;").code,
              2149);

    // a rename carries the partitions; DROP to the recycle bin, then PURGE, removes them
    run("ALTER TABLE ZELVAR.PS RENAME TO PS2");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_SEGMENTS WHERE OWNER = 'ZELVAR' AND SEGMENT_NAME = 'PS2'"),
              (Rows{{"2"}}));
    EXPECT_EQ(errorOf(*dba, "INSERT INTO ZELVAR.PS2 VALUES (1, 'KOBE', 'x')").code, 14400);
    run("DROP TABLE ZELVAR.PS2");
    EXPECT_EQ(
        q("SELECT COUNT(*) FROM DBA_TAB_PARTITIONS WHERE TABLE_OWNER = 'ZELVAR' AND TABLE_NAME = 'PS2'"),
        (Rows{{"0"}}));
    run("PURGE RECYCLEBIN");
    run("PURGE DBA_RECYCLEBIN");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TAB_PARTITIONS WHERE TABLE_OWNER = 'ZELVAR'"), (Rows{{"0"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_PART_TABLES WHERE OWNER = 'ZELVAR'"), (Rows{{"0"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_PART_KEY_COLUMNS WHERE OWNER = 'ZELVAR'"), (Rows{{"0"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_SEGMENTS WHERE SEGMENT_TYPE = 'TABLE PARTITION'"), (Rows{{"0"}}));
    // the name is free again, for a table of another partitioning
    run("CREATE TABLE ZELVAR.PS (ID NUMBER) PARTITION BY HASH (ID) PARTITIONS 3");
    run("DROP TABLE ZELVAR.PS PURGE");
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_SEGMENTS WHERE SEGMENT_TYPE = 'TABLE PARTITION'"), (Rows{{"0"}}));
}

TEST_F(EnginePartitions, KeyCheckOutlivesChangesOfTheTableAndStaysOutOfTheDictionary)
{
    run("CREATE TABLE ZELVAR.PK (ID NUMBER, REGION VARCHAR2(10), NOTE VARCHAR2(10)) PARTITION BY LIST (REGION) "
        "(PARTITION EAST VALUES ('TOKYO'), PARTITION WEST VALUES ('OSAKA'))");
    // the key column renamed: the check follows it
    run("ALTER TABLE ZELVAR.PK RENAME COLUMN REGION TO AREA");
    EXPECT_EQ(q("SELECT COLUMN_NAME FROM DBA_PART_KEY_COLUMNS WHERE OWNER = 'ZELVAR' AND NAME = 'PK'"),
              (Rows{{"AREA"}}));
    run("INSERT INTO ZELVAR.PK (ID, AREA) VALUES (1, 'TOKYO')");
    EXPECT_EQ(errorOf(*dba, "INSERT INTO ZELVAR.PK (ID, AREA) VALUES (2, 'KOBE')").code, 14400);
    // the key's type or length cannot change; another column's can (the table is made anew)
    const OraError modify = errorOf(*dba, "ALTER TABLE ZELVAR.PK MODIFY (AREA VARCHAR2(20))");
    EXPECT_EQ(modify.message, "ORA-14060: data type or length of a table partitioning column may not be changed");
    run("ALTER TABLE ZELVAR.PK MODIFY (AREA VARCHAR2(10))");
    run("ALTER TABLE ZELVAR.PK MODIFY (NOTE VARCHAR2(30))");
    EXPECT_EQ(errorOf(*dba, "UPDATE ZELVAR.PK SET AREA = 'KOBE'").code, 14400);
    // the check is no trigger or index of the dictionary, and a user's row trigger works beside it
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_TRIGGERS WHERE TABLE_OWNER = 'ZELVAR' AND TABLE_NAME = 'PK'"),
              (Rows{{"0"}}));
    EXPECT_EQ(q("SELECT COUNT(*) FROM DBA_INDEXES WHERE TABLE_OWNER = 'ZELVAR' AND TABLE_NAME = 'PK'"),
              (Rows{{"0"}}));
    run("CREATE TRIGGER ZELVAR.PK_AREA BEFORE INSERT ON ZELVAR.PK FOR EACH ROW BEGIN :NEW.AREA := "
        "UPPER(:NEW.AREA); END;");
    run("INSERT INTO ZELVAR.PK (ID, AREA) VALUES (3, 'osaka')");
    EXPECT_EQ(errorOf(*dba, "INSERT INTO ZELVAR.PK (ID, AREA) VALUES (4, 'kobe')").code, 14400);
    EXPECT_EQ(q("SELECT TRIGGER_NAME FROM DBA_TRIGGERS WHERE TABLE_OWNER = 'ZELVAR' AND TABLE_NAME = 'PK'"), (Rows{{"PK_AREA"}}));
    // back from the recycle bin, the table still refuses rows of no partition
    run("DROP TABLE ZELVAR.PK");
    run("FLASHBACK TABLE ZELVAR.PK TO BEFORE DROP");
    EXPECT_EQ(q("SELECT PARTITION_NAME FROM DBA_TAB_PARTITIONS WHERE TABLE_OWNER = 'ZELVAR' AND TABLE_NAME = 'PK' "
                "ORDER BY PARTITION_POSITION"),
              (Rows{{"EAST"}, {"WEST"}}));
    EXPECT_EQ(errorOf(*dba, "INSERT INTO ZELVAR.PK (ID, AREA) VALUES (5, 'KOBE')").code, 14400);
    EXPECT_EQ(q("SELECT ID, AREA FROM ZELVAR.PK ORDER BY ID"), (Rows{{"1", "TOKYO"}, {"3", "OSAKA"}}));
}
