// Constraint states: enabling and disabling keys, foreign keys (circular and self-referencing),
// checks and NOT NULL constraints against the rows a table holds, with and without validation;
// keys of several columns whose non-null parts repeat.

#include "EngineTestSupport.h"

#include <sqlite3.h>

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EngineConstraints : public zelvar::test::EngineFixture {
protected:
    // STATUS and VALIDATED of a constraint as ALL_CONSTRAINTS shows them.
    Rows state(const std::string& name)
    {
        return query("SELECT STATUS, VALIDATED FROM ALL_CONSTRAINTS WHERE OWNER = 'ZELVAR' AND "
                     "CONSTRAINT_NAME = '" +
                     name + "'");
    }
    void run(const std::vector<std::string>& statements)
    {
        for (const auto& sql : statements)
            exec(sql);
    }
    static Rows on() { return {{"ENABLED", "VALIDATED"}}; }
    static Rows unchecked() { return {{"ENABLED", "NOT VALIDATED"}}; }
    static Rows off() { return {{"DISABLED", "NOT VALIDATED"}}; }
};

// Two tables that reference each other, loaded while one of the keys is disabled.
TEST_F(EngineConstraints, CircularForeignKeyEnablesOnceEveryParentExists)
{
    run({"CREATE TABLE D1 (ID NUMBER(4) PRIMARY KEY, MGR NUMBER(6))",
         "CREATE TABLE E1 (ID NUMBER(6) CONSTRAINT E1_PK PRIMARY KEY, D NUMBER(4) REFERENCES D1)",
         "ALTER TABLE D1 ADD CONSTRAINT D1_MGR_FK FOREIGN KEY (MGR) REFERENCES E1 (ID)",
         "ALTER TABLE D1 DISABLE CONSTRAINT D1_MGR_FK", "INSERT INTO D1 VALUES (10, 100)",
         "INSERT INTO E1 VALUES (100, 10)", "COMMIT"});
    EXPECT_EQ(state("D1_MGR_FK"), off());
    EXPECT_EQ(errorOf("ALTER TABLE D1 ENABLE CONSTRAINT D1_MGR_FK").code, 0);
    EXPECT_EQ(state("D1_MGR_FK"), on());
    EXPECT_EQ(errorOf("ALTER TABLE D1 DISABLE CONSTRAINT D1_MGR_FK").code, 0);
    EXPECT_EQ(state("D1_MGR_FK"), off());

    // a department whose manager does not exist: only validation refuses it
    run({"INSERT INTO D1 VALUES (20, 999)", "COMMIT"});
    OraError e = errorOf("ALTER TABLE D1 ENABLE CONSTRAINT D1_MGR_FK");
    EXPECT_EQ(e.message, "ORA-02298: cannot validate (ZELVAR.D1_MGR_FK) - parent keys not found");
    EXPECT_EQ(state("D1_MGR_FK"), off());
    EXPECT_EQ(errorOf("ALTER TABLE D1 ENABLE NOVALIDATE CONSTRAINT D1_MGR_FK").code, 0);
    EXPECT_EQ(state("D1_MGR_FK"), unchecked());
    // new rows are checked, the old ones stay and can still be changed
    EXPECT_EQ(errorOf("INSERT INTO D1 VALUES (30, 998)").code, 2291);
    EXPECT_EQ(exec("UPDATE D1 SET ID = 21 WHERE ID = 20"), 1u);
    EXPECT_EQ(errorOf("ALTER TABLE D1 MODIFY CONSTRAINT D1_MGR_FK VALIDATE").code, 2298);
    run({"UPDATE D1 SET MGR = 100 WHERE ID = 21", "COMMIT"});
    EXPECT_EQ(errorOf("ALTER TABLE D1 MODIFY CONSTRAINT D1_MGR_FK VALIDATE").code, 0);
    EXPECT_EQ(state("D1_MGR_FK"), on());
    // both directions keep working on the rebuilt tables
    EXPECT_EQ(errorOf("DELETE FROM E1 WHERE ID = 100").code, 2292);
    EXPECT_EQ(errorOf("INSERT INTO E1 VALUES (101, 99)").code, 2291);
    EXPECT_EQ(query("SELECT COUNT(*) FROM D1 JOIN E1 ON E1.ID = D1.MGR"), (Rows{{"2"}}));
}

TEST_F(EngineConstraints, SelfReferencingKeyValidatesRowsInAnyOrder)
{
    run({"CREATE TABLE STAFF (ID NUMBER PRIMARY KEY, BOSS NUMBER CONSTRAINT STAFF_BOSS_FK REFERENCES STAFF)",
         "ALTER TABLE STAFF DISABLE CONSTRAINT STAFF_BOSS_FK",
         // the subordinates come before their boss
         "INSERT INTO STAFF VALUES (2, 1)", "INSERT INTO STAFF VALUES (3, 2)",
         "INSERT INTO STAFF VALUES (1, NULL)", "COMMIT"});
    EXPECT_EQ(errorOf("ALTER TABLE STAFF ENABLE CONSTRAINT STAFF_BOSS_FK").code, 0);
    EXPECT_EQ(state("STAFF_BOSS_FK"), on());
    EXPECT_EQ(errorOf("DELETE FROM STAFF WHERE ID = 1").code, 2292);
    run({"ALTER TABLE STAFF DISABLE CONSTRAINT STAFF_BOSS_FK", "INSERT INTO STAFF VALUES (4, 7)", "COMMIT"});
    EXPECT_EQ(errorOf("ALTER TABLE STAFF ENABLE VALIDATE CONSTRAINT STAFF_BOSS_FK").code, 2298);
    run({"INSERT INTO STAFF VALUES (7, 1)", "COMMIT"});
    EXPECT_EQ(errorOf("ALTER TABLE STAFF ENABLE CONSTRAINT STAFF_BOSS_FK").code, 0);
}

// Each kind of constraint: rows that break it, then ENABLE (VALIDATE), ENABLE NOVALIDATE and
// the state ALL_CONSTRAINTS shows after each.
TEST_F(EngineConstraints, EnableChecksTheRowsOfEachKind)
{
    struct Case {
        const char* name;
        const char* table;
        std::vector<const char*> rows; // inserted while the constraint is disabled
        const char* message;           // ENABLE VALIDATE
        bool novalidateRefused;        // keys build their unique index on the rows
        const char* fits;              // a new row that keeps to it
        const char* breaking;          // a new row that breaks it once enabled
        int breakingCode;
    } cases[] = {
        {"K_PK",
         "CREATE TABLE K (A NUMBER, B NUMBER, CONSTRAINT K_PK PRIMARY KEY (A) DISABLE)",
         {"INSERT INTO K VALUES (1, 1)", "INSERT INTO K VALUES (1, 2)"},
         "ORA-02437: cannot validate (ZELVAR.K_PK) - primary key violated",
         true,
         "INSERT INTO K VALUES (2, 0)",
         "INSERT INTO K VALUES (2, 1)",
         1},
        {"K_PK",
         "CREATE TABLE K (A NUMBER, B NUMBER, CONSTRAINT K_PK PRIMARY KEY (A) DISABLE)",
         {"INSERT INTO K VALUES (NULL, 1)"},
         "ORA-02437: cannot validate (ZELVAR.K_PK) - primary key violated",
         true,
         "INSERT INTO K VALUES (3, 0)",
         "INSERT INTO K VALUES (NULL, 0)",
         1400},
        {"K_UK",
         "CREATE TABLE K (A NUMBER, B NUMBER, CONSTRAINT K_UK UNIQUE (A, B) DISABLE)",
         {"INSERT INTO K VALUES (1, NULL)", "INSERT INTO K VALUES (1, NULL)",
          "INSERT INTO K VALUES (NULL, NULL)"},
         "ORA-02299: cannot validate (ZELVAR.K_UK) - duplicate keys found",
         true,
         "INSERT INTO K VALUES (5, NULL)",
         "INSERT INTO K VALUES (5, NULL)",
         1},
        {"K_CK",
         "CREATE TABLE K (A NUMBER, B NUMBER, CONSTRAINT K_CK CHECK (A > 0) DISABLE)",
         {"INSERT INTO K VALUES (-1, 0)", "INSERT INTO K VALUES (NULL, 0)"},
         "ORA-02293: cannot validate (ZELVAR.K_CK) - check constraint violated",
         false,
         "INSERT INTO K VALUES (1, 0)",
         "INSERT INTO K VALUES (-2, 0)",
         2290},
        {"K_NN",
         "CREATE TABLE K (A NUMBER CONSTRAINT K_NN NOT NULL DISABLE, B NUMBER)",
         {"INSERT INTO K VALUES (NULL, 0)"},
         "ORA-02296: cannot enable (ZELVAR.K_NN) - null values found",
         false,
         "INSERT INTO K VALUES (1, 1)",
         "INSERT INTO K VALUES (NULL, 1)",
         1400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        exec(c.table);
        EXPECT_EQ(state(c.name), off());
        for (const char* sql : c.rows)
            exec(sql);
        exec("COMMIT");
        OraError e = errorOf(std::string("ALTER TABLE K ENABLE CONSTRAINT ") + c.name);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(state(c.name), off());
        e = errorOf(std::string("ALTER TABLE K ENABLE NOVALIDATE CONSTRAINT ") + c.name);
        if (c.novalidateRefused) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(state(c.name), off());
            exec("DELETE FROM K");
            exec("ALTER TABLE K ENABLE NOVALIDATE CONSTRAINT " + std::string(c.name));
        } else {
            EXPECT_EQ(e.code, 0) << e.message;
        }
        EXPECT_EQ(state(c.name), unchecked());
        EXPECT_EQ(errorOf(c.fits).code, 0);
        EXPECT_EQ(errorOf(c.breaking).code, c.breakingCode);
        // validating later looks at the rows again
        exec("DELETE FROM K");
        exec("COMMIT");
        EXPECT_EQ(errorOf(std::string("ALTER TABLE K MODIFY CONSTRAINT ") + c.name + " VALIDATE").code, 0);
        EXPECT_EQ(state(c.name), on());
        exec("DROP TABLE K PURGE");
    }
}

TEST_F(EngineConstraints, AddingAConstraintChecksTheRowsUnlessNovalidate)
{
    run({"CREATE TABLE P (ID NUMBER PRIMARY KEY)", "INSERT INTO P VALUES (1)",
         "CREATE TABLE C (ID NUMBER, P_ID NUMBER, V NUMBER, W NUMBER)",
         "INSERT INTO C VALUES (1, 1, -5, NULL)", "INSERT INTO C VALUES (1, 2, 5, NULL)", "COMMIT"});
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"ALTER TABLE P ADD PRIMARY KEY (ID)", 2260},
        {"CREATE TABLE C2 (A NUMBER PRIMARY KEY, B NUMBER PRIMARY KEY)", 2260},
        {"ALTER TABLE C ADD CONSTRAINT C_PK PRIMARY KEY (ID)", 2437},
        {"ALTER TABLE C ADD CONSTRAINT C_UK UNIQUE (ID)", 2299},
        {"ALTER TABLE C ADD CONSTRAINT C_FK FOREIGN KEY (P_ID) REFERENCES P", 2298},
        {"ALTER TABLE C ADD CONSTRAINT C_CK CHECK (V > 0)", 2293},
        {"ALTER TABLE C MODIFY W NOT NULL", 2296},
        {"ALTER TABLE C ADD CONSTRAINT C_FK FOREIGN KEY (P_ID) REFERENCES P ENABLE NOVALIDATE", 0},
        {"ALTER TABLE C ADD CONSTRAINT C_CK CHECK (V > 0) ENABLE NOVALIDATE", 0},
        {"ALTER TABLE C ADD CONSTRAINT C_UK UNIQUE (ID) ENABLE NOVALIDATE", 2299},
        {"ALTER TABLE C MODIFY W CONSTRAINT C_NN NOT NULL ENABLE NOVALIDATE", 0},
        {"ALTER TABLE C ADD CONSTRAINT C_K2 UNIQUE (ID, P_ID) DISABLE", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.sql).code, c.code) << c.sql;
    EXPECT_EQ(
        query("SELECT CONSTRAINT_NAME, STATUS, VALIDATED FROM ALL_CONSTRAINTS WHERE TABLE_NAME = 'C' ORDER "
              "BY 1"),
        (Rows{{"C_CK", "ENABLED", "NOT VALIDATED"},
              {"C_FK", "ENABLED", "NOT VALIDATED"},
              {"C_K2", "DISABLED", "NOT VALIDATED"},
              {"C_NN", "ENABLED", "NOT VALIDATED"}}));
    // a NOT NULL constraint not validated leaves the column nullable in the dictionary, yet
    // refuses a new null with the usual error
    EXPECT_EQ(query("SELECT NULLABLE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'C' AND COLUMN_NAME = 'W'"),
              (Rows{{"Y"}}));
    EXPECT_EQ(errorOf("INSERT INTO C VALUES (3, 1, 1, NULL)").message,
              "ORA-01400: cannot insert NULL into (\"ZELVAR\".\"C\".\"W\")");
    EXPECT_EQ(errorOf("ALTER TABLE C DISABLE VALIDATE CONSTRAINT C_CK").code, 3001);
    EXPECT_EQ(errorOf("ALTER TABLE C ENABLE CONSTRAINT NOPE").message,
              "ORA-02430: cannot enable constraint (NOPE) - no such constraint");
    EXPECT_EQ(errorOf("ALTER TABLE C DISABLE CONSTRAINT NOPE").message,
              "ORA-02431: cannot disable constraint (NOPE) - no such constraint");
}

TEST_F(EngineConstraints, DisablingAReferencedKeyNeedsCascade)
{
    run({"CREATE TABLE P (ID NUMBER CONSTRAINT P_PK PRIMARY KEY)",
         "CREATE TABLE C (ID NUMBER, P_ID NUMBER CONSTRAINT C_FK REFERENCES P)", "INSERT INTO P VALUES (1)",
         "INSERT INTO C VALUES (1, 1)", "COMMIT"});
    EXPECT_EQ(errorOf("ALTER TABLE P DISABLE PRIMARY KEY").message,
              "ORA-02297: cannot disable constraint (ZELVAR.P_PK) - dependencies exist");
    EXPECT_EQ(errorOf("ALTER TABLE P DISABLE PRIMARY KEY CASCADE").code, 0);
    EXPECT_EQ(state("P_PK"), off());
    EXPECT_EQ(state("C_FK"), off());
    // the key's index went with it, and its column takes nulls and repeats
    EXPECT_EQ(query("SELECT COUNT(*) FROM ALL_INDEXES WHERE INDEX_NAME = 'P_PK'"), (Rows{{"0"}}));
    EXPECT_EQ(query("SELECT INDEX_NAME FROM ALL_CONSTRAINTS WHERE CONSTRAINT_NAME = 'P_PK'"),
              (Rows{{"<null>"}}));
    EXPECT_EQ(query("SELECT NULLABLE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'P'"), (Rows{{"Y"}}));
    EXPECT_EQ(errorOf("INSERT INTO P VALUES (1)").code, 0);
    EXPECT_EQ(errorOf("ALTER TABLE C ENABLE CONSTRAINT C_FK").code, 2270);
    EXPECT_EQ(errorOf("ALTER TABLE P ENABLE PRIMARY KEY").code, 2437);
    run({"DELETE FROM P WHERE ROWNUM = 1", "COMMIT"});
    EXPECT_EQ(errorOf("ALTER TABLE P ENABLE PRIMARY KEY").code, 0);
    EXPECT_EQ(query("SELECT UNIQUENESS FROM ALL_INDEXES WHERE INDEX_NAME = 'P_PK'"), (Rows{{"UNIQUE"}}));
    EXPECT_EQ(query("SELECT NULLABLE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'P'"), (Rows{{"N"}}));
    EXPECT_EQ(state("C_FK"), off());
    EXPECT_EQ(errorOf("ALTER TABLE C MODIFY CONSTRAINT C_FK ENABLE").code, 0);
    EXPECT_EQ(state("C_FK"), on());
    EXPECT_EQ(errorOf("DELETE FROM P").code, 2292);
}

// Only rows whose key columns are all null never conflict: the others compare their nulls as
// equal, in a key constraint and in a unique index alike.
TEST_F(EngineConstraints, KeysOfSeveralColumnsCompareTheirNullParts)
{
    run({"CREATE TABLE U (A NUMBER, B VARCHAR2(5), C CHAR(3), CONSTRAINT U_AB UNIQUE (A, B))"});
    struct Case {
        const char* sql;
        int code;
    } cases[] = {
        {"INSERT INTO U VALUES (1, NULL, NULL)", 0},          {"INSERT INTO U VALUES (1, NULL, NULL)", 1},
        {"INSERT INTO U VALUES (NULL, 'x', NULL)", 0},        {"INSERT INTO U VALUES (NULL, 'x', NULL)", 1},
        {"INSERT INTO U VALUES (NULL, NULL, NULL)", 0},       {"INSERT INTO U VALUES (NULL, NULL, NULL)", 0},
        {"INSERT INTO U VALUES (1, 'x', NULL)", 0},           {"INSERT INTO U VALUES (1, 'x', NULL)", 1},
        {"UPDATE U SET B = NULL WHERE B = 'x' AND A = 1", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.sql).code, c.code) << c.sql;
    EXPECT_EQ(errorOf("INSERT INTO U VALUES (1, NULL, 'z')").message,
              "ORA-00001: unique constraint (ZELVAR.U_AB) violated");
    EXPECT_EQ(query("SELECT COUNT(*) FROM U"), (Rows{{"5"}}));

    // a unique index: refused on repeated rows, then refuses them
    run({"DELETE FROM U", "INSERT INTO U VALUES (2, NULL, 'k')", "INSERT INTO U VALUES (3, NULL, 'k')",
         "COMMIT"});
    EXPECT_EQ(errorOf("CREATE UNIQUE INDEX U_BC ON U (B, C)").message,
              "ORA-01452: cannot CREATE UNIQUE INDEX; duplicate keys found");
    run({"DELETE FROM U WHERE A = 3", "COMMIT"});
    EXPECT_EQ(errorOf("CREATE UNIQUE INDEX U_BC ON U (B, C)").code, 0);
    EXPECT_EQ(errorOf("INSERT INTO U VALUES (9, NULL, 'k')").message,
              "ORA-00001: unique constraint (ZELVAR.U_BC) violated");
    // the index's part goes with it
    run({"DROP INDEX U_BC"});
    EXPECT_EQ(errorOf("INSERT INTO U VALUES (9, NULL, 'k')").code, 0);
}

// A new table's columns are mandatory for an enabled key or a validated NOT NULL, whatever order
// the constraints come in; a copy made by a query keeps the NOT NULL of the columns it copies.
TEST_F(EngineConstraints, NewTableColumnsAreMandatoryByTheirConstraints)
{
    run({"CREATE TABLE N (P NUMBER, A NUMBER NOT NULL, B NUMBER CONSTRAINT N_B NOT NULL DISABLE, "
         "C NUMBER NOT NULL ENABLE NOVALIDATE, D NUMBER, E NUMBER, F NUMBER, "
         "CONSTRAINT N_D CHECK (\"D\" IS NOT NULL), CONSTRAINT N_U UNIQUE (E), "
         "CONSTRAINT N_PK PRIMARY KEY (P))",
         "CREATE TABLE N2 AS SELECT P, A, B FROM N"});
    EXPECT_EQ(query("SELECT TABLE_NAME, COLUMN_NAME, NULLABLE FROM USER_TAB_COLUMNS WHERE TABLE_NAME IN "
                    "('N', 'N2') ORDER BY TABLE_NAME, COLUMN_ID"),
              (Rows{{"N", "P", "N"},
                    {"N", "A", "N"},
                    {"N", "B", "Y"},
                    {"N", "C", "Y"},
                    {"N", "D", "N"},
                    {"N", "E", "Y"},
                    {"N", "F", "Y"},
                    {"N2", "P", "N"},
                    {"N2", "A", "N"},
                    {"N2", "B", "Y"}}));
    EXPECT_EQ(errorOf("INSERT INTO N (P, A, C, D) VALUES (1, NULL, 1, 1)").code, 1400);
    EXPECT_EQ(errorOf("INSERT INTO N (P, A, C, D) VALUES (1, 1, 1, 1)").code, 0);
}

// CREATE TABLE makes its SQLite table from the definition it stores, not from the catalog rows:
// the table is the same one that the catalog gives when a change rebuilds it from there (here
// dropping a disabled constraint, which the SQLite table does not hold), for columns of every
// kind, defaults, keys, checks, NOT NULL in each state and foreign keys to itself and to others.
TEST_F(EngineConstraints, NewTableIsTheOneItsCatalogRowsMake)
{
    exec("CREATE TABLE R_P (K NUMBER(4) PRIMARY KEY, U VARCHAR2(10) UNIQUE)");
    struct Case {
        const char* table;
        const char* columns;
    } cases[] = {
        {"R_A", "ID NUMBER PRIMARY KEY, NAME VARCHAR2(30)"},
        {"R_B", "ID NUMBER(6,2) CONSTRAINT R_B_PK PRIMARY KEY, C CHAR(3) DEFAULT 'x' NOT NULL, "
                "D DATE DEFAULT SYSDATE, T TIMESTAMP(3) WITH TIME ZONE, I INTERVAL DAY(2) TO SECOND(4), "
                "F FLOAT(10), R RAW(8), N NVARCHAR2(5) NOT NULL DISABLE, L LONG, "
                "M NUMBER NOT NULL ENABLE NOVALIDATE, CHECK (\"ID\" IS NOT NULL), "
                "CONSTRAINT R_B_CK CHECK (ID > 0 AND C <> 'z'), CONSTRAINT R_B_U UNIQUE (C, D)"},
        {"R_C", "ID NUMBER CONSTRAINT R_C_PK PRIMARY KEY, PARENT NUMBER REFERENCES R_C ON DELETE CASCADE, "
                "K NUMBER(4) REFERENCES R_P, U VARCHAR2(10), "
                "CONSTRAINT R_C_FK FOREIGN KEY (U) REFERENCES R_P (U) ON DELETE SET NULL, "
                "CONSTRAINT R_C_UQ UNIQUE (PARENT, K) USING INDEX PCTFREE 5"},
        {"\"r_d\"", "\"a\" NUMBER CONSTRAINT \"r_d_nn\" NOT NULL, \"B\" VARCHAR2(4 CHAR), "
                    "CONSTRAINT \"r_d_pk\" PRIMARY KEY (\"a\", \"B\")"},
    };
    const std::string file = folder->path().toStdString() + "/LOCAL.zdb";
    auto sqliteTable = [&](const std::string& table) {
        sqlite3* raw = nullptr;
        std::string sql;
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw, "SELECT sql FROM sqlite_master WHERE type='table' AND name=?1", -1, &st,
                           nullptr);
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(st) == SQLITE_ROW) sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return sql;
    };
    for (const Case& c : cases) {
        const std::string table = c.table;
        exec("CREATE TABLE " + table + " (" + c.columns + ", CONSTRAINT OFF_CK CHECK (1 = 1) DISABLE)");
        const std::string phys = table[0] == '"' ? "ZELVAR.^r_^d" : "ZELVAR." + table;
        const std::string made = sqliteTable(phys);
        ASSERT_FALSE(made.empty()) << table;
        exec("ALTER TABLE " + table + " DROP CONSTRAINT OFF_CK");
        EXPECT_EQ(sqliteTable(phys), made) << table;
    }
    EXPECT_EQ(errorOf("INSERT INTO R_B (ID, C, M) VALUES (1, NULL, 1)").code, 1400);
    EXPECT_EQ(errorOf("INSERT INTO R_B (ID, M) VALUES (1, 1)").code, 0);
    EXPECT_EQ(errorOf("INSERT INTO R_C (ID, K) VALUES (1, 7)").code, 2291);
}

// A generated constraint name passes over the names already taken, whoever gave them.
TEST_F(EngineConstraints, GeneratedNameSkipsNamesTaken)
{
    exec("CREATE TABLE GP (ID NUMBER PRIMARY KEY)");
    const Rows first = query("SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'GP'");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0][0].rfind("SYS_C", 0), 0u);
    const long long n = std::stoll(first[0][0].substr(5));
    auto name = [](long long k) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "SYS_C%07lld", k);
        return std::string(buf);
    };
    // ten checks named as the next names would be, then a key without a name: its name is the
    // first one after them
    std::string sql = "CREATE TABLE GW (A NUMBER, B NUMBER";
    for (long long k = n + 11; k <= n + 20; ++k)
        sql += ", CONSTRAINT " + name(k) + " CHECK (A > 0)";
    exec(sql + ", PRIMARY KEY (B))");
    EXPECT_EQ(query("SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'GW' AND "
                    "CONSTRAINT_TYPE = 'P'"),
              (Rows{{name(n + 21)}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'GW'"), (Rows{{"11"}}));
}

// A bare "*" stands alone in a select list; a qualified one takes other items.
TEST_F(EngineConstraints, BareStarTakesNoOtherSelectItems)
{
    struct Case {
        const char* sql;
        int code;
        int offset;
    } cases[] = {
        {"SELECT *, ROWID FROM (SELECT * FROM DEPT WHERE ROWNUM <= 2)", 923, 8},
        {"SELECT ROWID, * FROM DEPT", 936, 14},
        {"SELECT D.*, ROWID FROM DEPT D", 0, 0},
        {"SELECT ROWID, DEPT.* FROM DEPT", 0, 0},
        {"SELECT * FROM DEPT", 0, 0},
    };
    for (const Case& c : cases) {
        OraError e = errorOf(c.sql);
        EXPECT_EQ(e.code, c.code) << c.sql;
        EXPECT_EQ(e.offset, c.offset) << c.sql;
    }
}

TEST_F(EngineConstraints, GeneratedNameStepsAroundANameOfItsFormGivenEarlierInTheStatement)
{
    // the next generated name lies two past the last (its table and its constraint were counted)
    exec("CREATE TABLE GEN_A (A NUMBER NOT NULL)");
    const std::string last =
        query("SELECT CONSTRAINT_NAME FROM USER_CONSTRAINTS WHERE TABLE_NAME = 'GEN_A'").at(0).at(0);
    char next[32];
    std::snprintf(next, sizeof next, "SYS_C%07lld", std::atoll(last.c_str() + 5) + 2);
    // a user's constraint takes that name before the statement generates one
    exec(std::string("CREATE TABLE GEN_B (A NUMBER CONSTRAINT ") + next + " NOT NULL, B NUMBER PRIMARY KEY)");
    const Rows names = query("SELECT CONSTRAINT_NAME, CONSTRAINT_TYPE FROM USER_CONSTRAINTS WHERE TABLE_NAME "
                             "= 'GEN_B' ORDER BY 2");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].at(0), next);
    EXPECT_NE(names[1].at(0), next);
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_INDEXES WHERE TABLE_NAME = 'GEN_B'"), (Rows{{"1"}}));
}
