// MERGE INTO ... USING ... ON (...) WHEN MATCHED / WHEN NOT MATCHED with DELETE WHERE: the rows
// it writes, the triggers, constraints and rights it meets as UPDATE, INSERT and DELETE do, and
// its errors.

#include "EngineTestSupport.h"

using namespace zelvar::embedded;
using zelvar::test::Rows;

// Merges a small source table, MG_S, into a target, MG_T, and compares the rows, counts, trigger
// log and errors with what single UPDATE, INSERT and DELETE statements would give. SetUp commits
// rows so that ids 2 and 3 are in both tables, 1 is only in the target, and 4 and 5 are only in
// the source. The tests then work in an open transaction, and ROLLBACK brings the committed rows
// back between statements, so expected results are always counted from those rows.
class EngineMerge : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The CHECK and the NUMBER(4) stand on the target only. The source can therefore hold a
        // quantity such as -1 that fails when a MERGE carries it across.
        exec("CREATE TABLE MG_T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(10), QTY NUMBER(4) CHECK (QTY >= 0))");
        exec("CREATE TABLE MG_S (ID NUMBER, NAME VARCHAR2(10), QTY NUMBER)");
        exec("INSERT INTO MG_T VALUES (1, 'one', 10)");
        exec("INSERT INTO MG_T VALUES (2, 'two', 20)");
        exec("INSERT INTO MG_T VALUES (3, 'three', 30)");
        exec("INSERT INTO MG_S VALUES (2, 'TWO', 0)");
        exec("INSERT INTO MG_S VALUES (3, 'THREE', 33)");
        exec("INSERT INTO MG_S VALUES (4, 'FOUR', 40)");
        exec("INSERT INTO MG_S VALUES (5, 'FIVE', 50)");
        // Without this commit the first ROLLBACK in a test would take the starting rows away too.
        exec("COMMIT");
    }
    Rows target() { return query("SELECT ID, NAME, QTY FROM MG_T ORDER BY ID"); }
};

TEST_F(EngineMerge, UpdatesMatchedRowsAndInsertsTheOthers)
{
    // The count adds both branches: ids 2 and 3 updated, 4 and 5 inserted. Id 3 gets 30 + 33 = 63,
    // while id 2 gets 20 + 0 and keeps its 20.
    EXPECT_EQ(exec("MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) "
                   "WHEN MATCHED THEN UPDATE SET T.NAME = S.NAME, QTY = T.QTY + S.QTY "
                   "WHEN NOT MATCHED THEN INSERT (ID, NAME, QTY) VALUES (S.ID, LOWER(S.NAME), S.QTY)"),
              4u);
    EXPECT_EQ(target(), (Rows{{"1", "one", "10"},
                              {"2", "TWO", "20"},
                              {"3", "THREE", "63"},
                              {"4", "four", "40"},
                              {"5", "five", "50"}}));
    exec("ROLLBACK");
    // the clauses in the other order, each with its WHERE; a subquery as the source
    EXPECT_EQ(exec("MERGE INTO MG_T USING (SELECT ID, QTY FROM MG_S) S ON (MG_T.ID = S.ID) "
                   "WHEN NOT MATCHED THEN INSERT VALUES (S.ID, 'new', S.QTY) WHERE S.QTY > 45 "
                   "WHEN MATCHED THEN UPDATE SET QTY = S.QTY WHERE MG_T.QTY < 25"),
              2u);
    // Of the source rows without a match only id 5 has more than 45, and of the matched ones only
    // id 2 held less than 25 before the update. Ids 3 and 4 are passed over and are not in the
    // count of 2.
    EXPECT_EQ(target(),
              (Rows{{"1", "one", "10"}, {"2", "two", "0"}, {"3", "three", "30"}, {"5", "new", "50"}}));
    exec("ROLLBACK");
}

TEST_F(EngineMerge, DeleteWhereTakesOnlyUpdatedRowsAsUpdated)
{
    // 2 is updated to 0 and deleted; 3 is updated to 33 and kept; 4 is inserted with 0 and kept,
    // though the condition would take it: only rows the update wrote are looked at; 1 is no match
    exec("UPDATE MG_S SET QTY = 0 WHERE ID = 4");
    // Id 2 is updated and then deleted but counts once: two matched rows and two inserted ones
    // make 4.
    EXPECT_EQ(exec("MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) "
                   "WHEN MATCHED THEN UPDATE SET T.QTY = S.QTY DELETE WHERE T.QTY = 0 "
                   "WHEN NOT MATCHED THEN INSERT (ID, QTY) VALUES (S.ID, S.QTY)"),
              4u);
    EXPECT_EQ(target(),
              (Rows{{"1", "one", "10"}, {"3", "three", "33"}, {"4", "<null>", "0"}, {"5", "<null>", "50"}}));
    exec("ROLLBACK");
    // a row the update's WHERE passed over is not deleted, whatever it holds
    exec("UPDATE MG_T SET QTY = 0 WHERE ID = 3");
    // The update writes id 2 alone, whose quantity stays 20, so the DELETE condition finds
    // nothing, although id 3 holds 0.
    exec("MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) "
         "WHEN MATCHED THEN UPDATE SET T.NAME = S.NAME WHERE S.ID = 2 DELETE WHERE T.QTY = 0");
    EXPECT_EQ(target(), (Rows{{"1", "one", "10"}, {"2", "TWO", "20"}, {"3", "three", "0"}}));
    exec("ROLLBACK");
}

TEST_F(EngineMerge, UpsertOfOneRowThroughBinds)
{
    // DUAL supplies exactly one source row, so the ON condition alone decides between update and
    // insert. The names are repeated, yet two values serve all four places, in the order in which
    // :ID and :NAME first appear.
    const std::string upsert = "MERGE INTO MG_T T USING DUAL ON (T.ID = :ID) "
                               "WHEN MATCHED THEN UPDATE SET NAME = :NAME "
                               "WHEN NOT MATCHED THEN INSERT (ID, NAME, QTY) VALUES (:ID, :NAME, 0)";
    // Id 1 exists, so this run takes the update branch; id 9 in the next one does not and is
    // inserted.
    EXPECT_EQ(exec(upsert, {Value::integer(1), Value::text("uno")}), 1u);
    EXPECT_EQ(exec(upsert, {Value::integer(9), Value::text("nine")}), 1u);
    EXPECT_EQ(query("SELECT ID, NAME FROM MG_T WHERE ID IN (1, 9) ORDER BY ID"),
              (Rows{{"1", "uno"}, {"9", "nine"}}));
    // in a block, with the block's variables
    EXPECT_EQ(blockResult("DECLARE n NUMBER := 2; BEGIN MERGE INTO MG_T T USING DUAL ON (T.ID = n) "
                          "WHEN MATCHED THEN UPDATE SET QTY = 7; :R := SQL%ROWCOUNT; END;"),
              "1");
    EXPECT_EQ(query("SELECT QTY FROM MG_T WHERE ID = 2"), (Rows{{"7"}}));
}

TEST_F(EngineMerge, FiresTheTriggersOfItsStatements)
{
    exec("CREATE TABLE MG_LOG (SEQ NUMBER, WHAT VARCHAR2(100))");
    // The sequence numbers the log entries, so that the order of firing can be compared and not
    // just the set of entries.
    exec("CREATE SEQUENCE MG_SEQ");
    // :NEW is null in a delete, so NVL falls back to :OLD and the same expression serves all three
    // events.
    exec("CREATE TRIGGER MG_ROW AFTER INSERT OR UPDATE OR DELETE ON MG_T FOR EACH ROW BEGIN "
         "INSERT INTO MG_LOG VALUES (MG_SEQ.NEXTVAL, CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' "
         "ELSE 'D' END || NVL(:NEW.ID, :OLD.ID) || ':' || NVL(:NEW.QTY, :OLD.QTY)); END;");
    // The MERGE below sets only QTY, so the name 'trg' found afterwards can come only from this
    // trigger.
    exec("CREATE TRIGGER MG_BEFORE BEFORE UPDATE ON MG_T FOR EACH ROW BEGIN :NEW.NAME := 'trg'; END;");
    exec("MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) "
         "WHEN MATCHED THEN UPDATE SET QTY = S.QTY DELETE WHERE QTY = 0 "
         "WHEN NOT MATCHED THEN INSERT (ID, NAME, QTY) VALUES (S.ID, S.NAME, S.QTY)");
    // Both updates come first, then the inserts, and the delete last. Id 2 fires twice, and its D
    // entry shows 0 because the delete sees the row as the update left it.
    EXPECT_EQ(query("SELECT WHAT FROM MG_LOG ORDER BY SEQ"),
              (Rows{{"U2:0"}, {"U3:33"}, {"I4:40"}, {"I5:50"}, {"D2:0"}}));
    EXPECT_EQ(query("SELECT NAME FROM MG_T WHERE ID = 3"), (Rows{{"trg"}}));
}

TEST_F(EngineMerge, AFailureUndoesTheWholeStatementOnly)
{
    exec("INSERT INTO MG_T VALUES (7, 'seven', 70)"); // earlier work of the transaction
    // the check constraint fails on the insert, after the update ran
    exec("INSERT INTO MG_S VALUES (6, 'SIX', -1)");
    const OraError e = errorOf("MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) "
                               "WHEN MATCHED THEN UPDATE SET NAME = 'changed' "
                               "WHEN NOT MATCHED THEN INSERT VALUES (S.ID, S.NAME, S.QTY)");
    EXPECT_EQ(e.code, 2290) << e.message;
    // Ids 2 and 3 have lost the name 'changed' again and no source row has come in, while id 7,
    // inserted by an earlier statement of the same transaction, is still there.
    EXPECT_EQ(target(),
              (Rows{{"1", "one", "10"}, {"2", "two", "20"}, {"3", "three", "30"}, {"7", "seven", "70"}}));
    // two source rows for one target row
    exec("INSERT INTO MG_S VALUES (3, 'AGAIN', 1)");
    // Id 3 now has two source rows, with quantities 33 and 1, and nothing says which should win,
    // so the statement is refused.
    EXPECT_EQ(
        errorOf("MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) WHEN MATCHED THEN UPDATE SET QTY = S.QTY")
            .message,
        "ORA-30926: unable to get a stable set of rows in the source tables");
    EXPECT_EQ(target(),
              (Rows{{"1", "one", "10"}, {"2", "two", "20"}, {"3", "three", "30"}, {"7", "seven", "70"}}));
    // The failed statements left the transaction open; this ends it and takes id 7 away as well.
    exec("ROLLBACK");
    EXPECT_EQ(target(), (Rows{{"1", "one", "10"}, {"2", "two", "20"}, {"3", "three", "30"}}));
}

TEST_F(EngineMerge, WrongStatementsAndRightsAreRefused)
{
    struct Case {
        const char* sql;
        int code;
    };
    // Each statement departs from a good one in a single point: a column of the ON condition is
    // assigned, then INTO, ON, the parenthesis, the WHEN clauses, SET and VALUES are left out in
    // turn, and last come an unknown table and an unknown column.
    const Case cases[] = {
        {"MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) WHEN MATCHED THEN UPDATE SET T.ID = S.ID", 38104},
        {"MERGE MG_T T USING MG_S S ON (T.ID = S.ID) WHEN MATCHED THEN UPDATE SET QTY = 1", 925},
        {"MERGE INTO MG_T T USING MG_S S WHEN MATCHED THEN UPDATE SET QTY = 1", 969},
        {"MERGE INTO MG_T T USING MG_S S ON T.ID = S.ID WHEN MATCHED THEN UPDATE SET QTY = 1", 906},
        {"MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID)", 905},
        {"MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) WHEN MATCHED THEN UPDATE QTY = 1", 971},
        {"MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) WHEN NOT MATCHED THEN INSERT (ID)", 926},
        {"MERGE INTO MG_T T USING MG_NONE S ON (T.ID = S.ID) WHEN MATCHED THEN UPDATE SET QTY = 1", 942},
        {"MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) WHEN MATCHED THEN UPDATE SET NOCOL = 1", 904},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.sql).code, c.code) << c.sql;
    // SET TRANSACTION has to be the first statement of a transaction. It can be here, because
    // SetUp committed and the merges above were all refused.
    exec("SET TRANSACTION READ ONLY");
    EXPECT_EQ(
        errorOf("MERGE INTO MG_T T USING MG_S S ON (T.ID = S.ID) WHEN MATCHED THEN UPDATE SET QTY = 1").code,
        1456);
    // Ends the read-only transaction before the grants below.
    exec("ROLLBACK");
    // another user with SELECT on the tables only may not write through a MERGE
    auto dba = logon("SYSTEM", "manager");
    exec(*dba, "CREATE USER MG_READER IDENTIFIED BY reader");
    // Without this right the new user could not log on at all, and the test would fail before
    // reaching the MERGE.
    exec(*dba, "GRANT CREATE SESSION TO MG_READER");
    exec("GRANT SELECT ON MG_T TO MG_READER");
    exec("GRANT SELECT ON MG_S TO MG_READER");
    auto reader = logon("MG_READER", "reader");
    // The reader has no such tables of its own, so the owner's name is needed. As SELECT was
    // granted the tables are visible, and the refusal is 1031 (rights) and not 942 (no such
    // table).
    EXPECT_EQ(errorOf(*reader, "MERGE INTO ZELVAR.MG_T T USING ZELVAR.MG_S S ON (T.ID = S.ID) "
                               "WHEN MATCHED THEN UPDATE SET QTY = 0")
                  .code,
              1031);
    EXPECT_EQ(target(), (Rows{{"1", "one", "10"}, {"2", "two", "20"}, {"3", "three", "30"}}));
}
