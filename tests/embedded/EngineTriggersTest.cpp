// Database triggers as Oracle fires them: BEFORE/AFTER, row and statement level, the events
// and UPDATE OF, WHEN, :NEW/:OLD (also renamed), INSERTING/UPDATING/DELETING, a failing trigger
// undoing its statement, DML of triggers on other tables, sequences, enabling and disabling,
// invalid triggers, mutating tables and the depth of cascading triggers.

#include "EngineTestSupport.h"

#include <pthread.h>

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kTriggerFrameGrowth = 4;
#else
constexpr size_t kTriggerFrameGrowth = 1;
#endif

using namespace zelvar::embedded;
using zelvar::test::Rows;

class EngineTriggers : public zelvar::test::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        exec("CREATE TABLE TR_ACC (ID NUMBER PRIMARY KEY, NAME VARCHAR2(20), BAL NUMBER(10,2), KIND "
             "VARCHAR2(10))");
        exec("CREATE TABLE TR_LOG (SEQ NUMBER, WHAT VARCHAR2(200))");
        exec("CREATE SEQUENCE TR_LOG_SEQ");
        exec("CREATE SEQUENCE TR_ACC_SEQ START WITH 100");
    }
    // The log the triggers wrote, in order.
    Rows log() { return query("SELECT WHAT FROM TR_LOG ORDER BY SEQ"); }
    void clearLog() { exec("DELETE FROM TR_LOG"); }

public:
    OraError errorOfPublic(const std::string& sql) { return errorOf(sql); }

protected:
    // A trigger that writes its text to the log.
    void logTrigger(const std::string& name, const std::string& header, const std::string& text)
    {
        exec("CREATE OR REPLACE TRIGGER " + name + " " + header +
             "\nBEGIN\n  INSERT INTO TR_LOG VALUES (TR_LOG_SEQ.NEXTVAL, " + text + ");\nEND;");
    }
};

TEST_F(EngineTriggers, FireInOrderWithOldAndNewValues)
{
    logTrigger("TR_BS", "BEFORE INSERT OR UPDATE OR DELETE ON TR_ACC", "'before statement'");
    logTrigger("TR_AS", "AFTER INSERT OR UPDATE OR DELETE ON TR_ACC", "'after statement'");
    logTrigger("TR_BR", "BEFORE INSERT OR UPDATE OR DELETE ON TR_ACC FOR EACH ROW",
               "'before row ' || CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' ELSE 'D' END || ' ' || "
               ":OLD.BAL || '->' || :NEW.BAL");
    logTrigger("TR_AR", "AFTER INSERT OR UPDATE OR DELETE ON TR_ACC FOR EACH ROW",
               "'after row ' || :OLD.ID || '/' || :NEW.ID");

    struct Case {
        const char* sql;
        uint64_t rows;
        Rows log;
    } cases[] = {
        {"INSERT INTO TR_ACC VALUES (1, 'A', 10, 'X')",
         1,
         {{"before statement"}, {"before row I ->10"}, {"after row /1"}, {"after statement"}}},
        {"INSERT INTO TR_ACC (ID, BAL) SELECT 2, 20 FROM DUAL UNION ALL SELECT 3, 30 FROM DUAL",
         2,
         {{"before statement"},
          {"before row I ->20"},
          {"after row /2"},
          {"before row I ->30"},
          {"after row /3"},
          {"after statement"}}},
        {"UPDATE TR_ACC SET BAL = BAL + 1 WHERE ID >= 2",
         2,
         {{"before statement"},
          {"before row U 20->21"},
          {"after row 2/2"},
          {"before row U 30->31"},
          {"after row 3/3"},
          {"after statement"}}},
        // statement triggers fire for no rows too
        {"UPDATE TR_ACC SET BAL = 0 WHERE ID = 99", 0, {{"before statement"}, {"after statement"}}},
        {"DELETE FROM TR_ACC WHERE ID = 1",
         1,
         {{"before statement"}, {"before row D 10->"}, {"after row 1/"}, {"after statement"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        clearLog();
        EXPECT_EQ(exec(c.sql), c.rows);
        EXPECT_EQ(log(), c.log);
    }
    EXPECT_EQ(query("SELECT ID, BAL FROM TR_ACC ORDER BY ID"), (Rows{{"2", "21"}, {"3", "31"}}));
}

TEST_F(EngineTriggers, BeforeRowTriggerChangesTheRowWritten)
{
    exec("CREATE OR REPLACE TRIGGER TR_ACC_BI BEFORE INSERT OR UPDATE ON TR_ACC FOR EACH ROW\n"
         "BEGIN\n"
         "  IF INSERTING AND :NEW.ID IS NULL THEN\n"
         "    :NEW.ID := TR_ACC_SEQ.NEXTVAL;\n"
         "  END IF;\n"
         "  :NEW.NAME := UPPER(:NEW.NAME);\n"
         "  IF UPDATING('BAL') THEN\n"
         "    :NEW.KIND := 'CHANGED';\n"
         "  END IF;\n"
         "END;");
    exec("INSERT INTO TR_ACC (NAME, BAL) VALUES ('ann', 5)");
    exec("INSERT INTO TR_ACC (ID, NAME) VALUES (7, 'bob')");
    EXPECT_EQ(query("SELECT ID, NAME, KIND FROM TR_ACC ORDER BY ID"),
              (Rows{{"7", "BOB", "<null>"}, {"100", "ANN", "<null>"}}));
    exec("UPDATE TR_ACC SET NAME = 'carl' WHERE ID = 7");
    exec("UPDATE TR_ACC SET BAL = 6 WHERE ID = 100");
    EXPECT_EQ(query("SELECT ID, NAME, BAL, KIND FROM TR_ACC ORDER BY ID"),
              (Rows{{"7", "CARL", "<null>", "<null>"}, {"100", "ANN", "6", "CHANGED"}}));

    // SELECT ... INTO :NEW.col, as the demo's order trigger does it
    exec("INSERT INTO ORDERS (CUSTOMER_ID, ORDER_DATE) VALUES (1, SYSDATE)");
    EXPECT_EQ(query("SELECT COUNT(*) FROM ORDERS WHERE ORDER_ID IS NULL"), (Rows{{"0"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM ORDERS WHERE ORDER_ID = ORDER_SEQ.CURRVAL AND STATUS = 'NEW'"),
              (Rows{{"1"}}));
}

TEST_F(EngineTriggers, WhenUpdateOfAndReferencingNames)
{
    exec("INSERT INTO TR_ACC VALUES (1, 'A', 10, 'X')");
    logTrigger("TR_BIG", "AFTER UPDATE ON TR_ACC FOR EACH ROW WHEN (NEW.BAL > 100)", "'big ' || :NEW.BAL");
    logTrigger("TR_OF", "AFTER UPDATE OF NAME, KIND ON TR_ACC", "'names'");
    logTrigger("TR_REF",
               "BEFORE UPDATE ON TR_ACC REFERENCING OLD AS O NEW AS N FOR EACH ROW WHEN (O.BAL <> N.BAL)",
               "'bal ' || :O.BAL || '->' || :N.BAL");
    struct Case {
        const char* sql;
        Rows log;
    } cases[] = {
        {"UPDATE TR_ACC SET BAL = 50", {{"bal 10->50"}}},
        {"UPDATE TR_ACC SET BAL = 500", {{"bal 50->500"}, {"big 500"}}},
        {"UPDATE TR_ACC SET NAME = 'B'", {{"big 500"}, {"names"}}},
        {"UPDATE TR_ACC SET KIND = 'Y', BAL = 5", {{"bal 500->5"}, {"names"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        clearLog();
        exec(c.sql);
        EXPECT_EQ(log(), c.log);
    }
    EXPECT_EQ(query("SELECT NAME, BAL, KIND FROM TR_ACC"), (Rows{{"B", "5", "Y"}}));
}

// A header takes one FOR EACH ROW, after its REFERENCING clause; out of that order the
// statement is refused and no trigger is made.
TEST_F(EngineTriggers, ASecondForEachRowOrALateReferencingIsRefused)
{
    for (const char* header :
         {"BEFORE INSERT ON TR_ACC FOR EACH ROW FOR EACH ROW",
          "BEFORE INSERT ON TR_ACC\nFOR EACH ROW\nREFERENCING OLD AS OLD NEW AS NEW\nFOR EACH ROW WHEN (NEW.ID > 0)",
          "BEFORE INSERT ON TR_ACC FOR EACH ROW REFERENCING NEW AS N"}) {
        SCOPED_TRACE(header);
        const OraError e =
            errorOf(std::string("CREATE OR REPLACE TRIGGER TR_BAD ") + header + "\nBEGIN\n  NULL;\nEND;");
        EXPECT_EQ(e.code, 4079) << e.message;
        EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'TR_BAD'"), (Rows{{"0"}}));
        EXPECT_EQ(query("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'TR_BAD'"), (Rows{{"0"}}));
    }
    logTrigger("TR_GOOD", "BEFORE INSERT ON TR_ACC REFERENCING OLD AS OLD NEW AS NEW FOR EACH ROW WHEN (NEW.ID > 0)",
               "'good'");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'TR_GOOD'"), (Rows{{"VALID"}}));
}

TEST_F(EngineTriggers, FailingTriggerUndoesOnlyItsStatement)
{
    exec("INSERT INTO TR_ACC VALUES (1, 'A', 10, 'X')");
    exec("INSERT INTO TR_ACC VALUES (2, 'B', 20, 'X')");
    exec("INSERT INTO TR_ACC VALUES (3, 'C', 30, 'X')");
    exec("COMMIT");
    exec("CREATE OR REPLACE TRIGGER TR_NEG BEFORE UPDATE ON TR_ACC FOR EACH ROW\n"
         "BEGIN\n"
         "  INSERT INTO TR_LOG VALUES (TR_LOG_SEQ.NEXTVAL, 'row ' || :NEW.ID);\n"
         "  IF :NEW.BAL < 0 THEN\n"
         "    RAISE_APPLICATION_ERROR(-20001, 'no negative balance for ' || :NEW.ID);\n"
         "  END IF;\n"
         "END;");
    exec("UPDATE TR_ACC SET NAME = 'AA' WHERE ID = 1"); // stays: an earlier statement of the transaction
    // the third row fails: the first two rows and the log lines go back with it
    OraError e = errorOf("UPDATE TR_ACC SET BAL = 25 - BAL");
    EXPECT_EQ(e.code, 20001);
    EXPECT_EQ(e.message.substr(0, e.message.find('\n')), "ORA-20001: no negative balance for 3");
    EXPECT_NE(e.message.find("ORA-06512: at \"ZELVAR.TR_NEG\", line 4"), std::string::npos) << e.message;
    EXPECT_NE(e.message.find("ORA-04088: error during execution of trigger 'ZELVAR.TR_NEG'"),
              std::string::npos);
    EXPECT_EQ(query("SELECT ID, NAME, BAL FROM TR_ACC ORDER BY ID"),
              (Rows{{"1", "AA", "10"}, {"2", "B", "20"}, {"3", "C", "30"}}));
    EXPECT_EQ(log(), (Rows{{"row 1"}}));
    // from a PL/SQL block the error reaches the block's handler, and the block can go on
    exec("BEGIN\n  UPDATE TR_ACC SET BAL = -1 WHERE ID = 2;\nEXCEPTION WHEN OTHERS THEN\n"
         "  INSERT INTO TR_LOG VALUES (TR_LOG_SEQ.NEXTVAL, 'caught ' || SQLCODE);\nEND;");
    EXPECT_EQ(log(), (Rows{{"row 1"}, {"caught -20001"}}));
    exec("ROLLBACK");
    EXPECT_EQ(query("SELECT NAME FROM TR_ACC WHERE ID = 1"), (Rows{{"A"}}));
}

TEST_F(EngineTriggers, FireForBlocksAndBindsAlike)
{
    logTrigger("TR_AI", "AFTER INSERT ON TR_ACC FOR EACH ROW", "'ins ' || :NEW.ID || ' ' || :NEW.NAME");
    exec("BEGIN\n  FOR I IN 1 .. 3 LOOP\n    INSERT INTO TR_ACC (ID, NAME) VALUES (I, 'loop');\n  END "
         "LOOP;\nEND;");
    auto st = app->prepare("INSERT INTO TR_ACC (ID, NAME) VALUES (:ID, :NAME)");
    for (int id : {4, 5}) {
        st->bind("ID", Value::integer(id));
        st->bind("NAME", Value::text("bind"));
        st->execute();
        EXPECT_EQ(st->rowCount(), 1u);
    }
    EXPECT_EQ(log(), (Rows{{"ins 1 loop"}, {"ins 2 loop"}, {"ins 3 loop"}, {"ins 4 bind"}, {"ins 5 bind"}}));
    // RETURNING ... INTO gives the rows as written, after the BEFORE row triggers
    exec("CREATE OR REPLACE TRIGGER TR_BI BEFORE INSERT OR UPDATE ON TR_ACC FOR EACH ROW\nBEGIN\n"
         "  :NEW.NAME := UPPER(:NEW.NAME);\nEND;");
    auto ret = app->prepare("INSERT INTO TR_ACC (ID, NAME) VALUES (6, 'ret') RETURNING ID, NAME INTO :I, :N");
    ret->execute();
    ASSERT_EQ(ret->returnedRows().size(), 1u);
    EXPECT_EQ(zelvar::test::cellText(ret->returnedRows()[0][1]), "RET");
    auto upd = app->prepare("UPDATE TR_ACC SET NAME = 'x' || ID WHERE ID > 4 RETURNING NAME INTO :N");
    upd->execute();
    ASSERT_EQ(upd->returnedRows().size(), 2u);
    EXPECT_EQ(zelvar::test::cellText(upd->returnedRows()[1][0]), "X6");
}

TEST_F(EngineTriggers, EnableDisableAndDrop)
{
    logTrigger("TR_A", "AFTER INSERT ON TR_ACC FOR EACH ROW", "'a'");
    logTrigger("TR_B", "AFTER INSERT ON TR_ACC", "'b'");
    int id = 0;
    auto insert = [&] {
        clearLog();
        exec("INSERT INTO TR_ACC (ID) VALUES (" + std::to_string(++id) + ")");
        return log();
    };
    auto status = [&] {
        return query("SELECT TRIGGER_NAME, STATUS FROM USER_TRIGGERS WHERE TABLE_NAME = 'TR_ACC' ORDER BY 1");
    };
    EXPECT_EQ(insert(), (Rows{{"a"}, {"b"}}));
    exec("ALTER TRIGGER TR_A DISABLE");
    EXPECT_EQ(status(), (Rows{{"TR_A", "DISABLED"}, {"TR_B", "ENABLED"}}));
    EXPECT_EQ(insert(), (Rows{{"b"}}));
    exec("ALTER TABLE TR_ACC DISABLE ALL TRIGGERS");
    EXPECT_EQ(status(), (Rows{{"TR_A", "DISABLED"}, {"TR_B", "DISABLED"}}));
    EXPECT_EQ(insert(), Rows{});
    exec("ALTER TABLE TR_ACC ENABLE ALL TRIGGERS");
    EXPECT_EQ(status(), (Rows{{"TR_A", "ENABLED"}, {"TR_B", "ENABLED"}}));
    EXPECT_EQ(insert(), (Rows{{"a"}, {"b"}}));
    exec("DROP TRIGGER TR_A");
    EXPECT_EQ(status(), (Rows{{"TR_B", "ENABLED"}}));
    EXPECT_EQ(insert(), (Rows{{"b"}}));
    EXPECT_EQ(errorOf("DROP TRIGGER TR_A").code, 4080);
}

TEST_F(EngineTriggers, InvalidTriggerStopsTheDmlItFiresOn)
{
    exec("INSERT INTO TR_ACC (ID) VALUES (1)");
    exec("CREATE OR REPLACE TRIGGER TR_BAD BEFORE UPDATE ON TR_ACC FOR EACH ROW\nBEGIN\n"
         "  INSERT INTO NO_SUCH_TABLE VALUES (1);\nEND;");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'TR_BAD'"), (Rows{{"INVALID"}}));
    EXPECT_EQ(errorOf("UPDATE TR_ACC SET BAL = 1").message,
              "ORA-04098: trigger 'ZELVAR.TR_BAD' is invalid and failed re-validation");
    // a column the table lacks, NEW in a statement trigger, a missing table
    exec("CREATE OR REPLACE TRIGGER TR_COL BEFORE INSERT ON TR_ACC FOR EACH ROW\nBEGIN\n"
         "  :NEW.NO_SUCH := 1;\nEND;");
    EXPECT_EQ(query("SELECT O.STATUS, E.LINE, E.POSITION, E.TEXT FROM USER_OBJECTS O JOIN USER_ERRORS E ON "
                    "E.NAME = O.OBJECT_NAME WHERE O.OBJECT_NAME = 'TR_COL'"),
              (Rows{{"INVALID", "2", "3", "PLS-00049: bad bind variable 'NEW.NO_SUCH'"}}));
    EXPECT_EQ(errorOf("INSERT INTO TR_ACC (ID) VALUES (5)").code, 4098);
    exec("DROP TRIGGER TR_COL");
    EXPECT_EQ(errorOf("CREATE TRIGGER TR_STMT BEFORE INSERT ON TR_ACC\nBEGIN\n  :NEW.ID := 1;\nEND;").code,
              4082);
    EXPECT_EQ(errorOf("CREATE TRIGGER TR_NONE BEFORE INSERT ON NO_SUCH_TABLE\nBEGIN\n  NULL;\nEND;").code,
              942);
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_TRIGGERS WHERE TRIGGER_NAME IN ('TR_STMT', 'TR_NONE')"),
              (Rows{{"0"}}));
    // compiled again when the table it uses exists, by DML and by ALTER TRIGGER ... COMPILE
    exec("CREATE OR REPLACE TRIGGER TR_LATE AFTER DELETE ON TR_ACC FOR EACH ROW\nBEGIN\n"
         "  INSERT INTO TR_GONE VALUES (:OLD.ID);\nEND;");
    exec("ALTER TRIGGER TR_LATE COMPILE");
    EXPECT_EQ(errorOf("DELETE FROM TR_ACC WHERE ID = 1").code, 4098);
    exec("CREATE TABLE TR_GONE (ID NUMBER)");
    EXPECT_EQ(errorOf("DELETE FROM TR_ACC WHERE ID = 1").code, 0);
    EXPECT_EQ(query("SELECT ID FROM TR_GONE"), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'TR_LATE'"), (Rows{{"VALID"}}));
    exec("DROP TABLE TR_GONE");
    exec("ALTER TRIGGER TR_LATE COMPILE");
    EXPECT_EQ(query("SELECT STATUS FROM USER_OBJECTS WHERE OBJECT_NAME = 'TR_LATE'"), (Rows{{"INVALID"}}));
    exec("DROP TRIGGER TR_LATE");
    // other events and a disabled invalid trigger do not stop anything
    EXPECT_EQ(errorOf("INSERT INTO TR_ACC (ID) VALUES (2)").code, 0);
    exec("ALTER TRIGGER TR_BAD DISABLE");
    EXPECT_EQ(errorOf("UPDATE TR_ACC SET BAL = 1").code, 0);
}

TEST_F(EngineTriggers, RowTriggersMayNotSeeTheirMutatingTable)
{
    exec("INSERT INTO TR_ACC (ID, BAL) VALUES (1, 10)");
    exec("CREATE OR REPLACE TRIGGER TR_SUM AFTER INSERT OR UPDATE ON TR_ACC FOR EACH ROW\nDECLARE\n  N "
         "NUMBER;\n"
         "BEGIN\n  SELECT COUNT(*) INTO N FROM TR_ACC;\n"
         "  INSERT INTO TR_LOG VALUES (TR_LOG_SEQ.NEXTVAL, 'count ' || N);\nEND;");
    // a single-row INSERT ... VALUES may read the table
    EXPECT_EQ(errorOf("INSERT INTO TR_ACC (ID) VALUES (2)").code, 0);
    EXPECT_EQ(log(), (Rows{{"count 2"}}));
    OraError e = errorOf("UPDATE TR_ACC SET BAL = 1");
    EXPECT_EQ(e.code, 4091);
    EXPECT_EQ(e.message.substr(0, e.message.find('\n')),
              "ORA-04091: table ZELVAR.TR_ACC is mutating, trigger/function may not see it");
    EXPECT_EQ(errorOf("INSERT INTO TR_ACC (ID) SELECT 3 FROM DUAL").code, 4091);
    // a statement trigger may
    exec("DROP TRIGGER TR_SUM");
    exec("CREATE OR REPLACE TRIGGER TR_SUM AFTER UPDATE ON TR_ACC\nDECLARE\n  N NUMBER;\n"
         "BEGIN\n  SELECT SUM(BAL) INTO N FROM TR_ACC;\n"
         "  INSERT INTO TR_LOG VALUES (TR_LOG_SEQ.NEXTVAL, 'sum ' || N);\nEND;");
    exec("UPDATE TR_ACC SET BAL = 4");
    EXPECT_EQ(log(), (Rows{{"count 2"}, {"sum 8"}}));
}

TEST_F(EngineTriggers, CascadingTriggersStopAtTheDepthLimit)
{
    // each insert into the log inserts into the log again
    exec("CREATE OR REPLACE TRIGGER TR_LOOP AFTER INSERT ON TR_LOG FOR EACH ROW\nBEGIN\n"
         "  INSERT INTO TR_LOG VALUES (:NEW.SEQ + 1, 'again');\nEND;");
    OraError e = errorOf("INSERT INTO TR_LOG VALUES (1, 'first')");
    EXPECT_EQ(e.code, 36) << e.message.substr(0, 300);
    // also on a client's worker thread with a small stack
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024 * kTriggerFrameGrowth), 0);
    pthread_t small;
    struct Job {
        EngineTriggers* test;
        OraError error{0, ""};
    } job{this};
    ASSERT_EQ(pthread_create(
                  &small, &attr,
                  [](void* p) -> void* {
                      auto* j = static_cast<Job*>(p);
                      j->error = j->test->errorOfPublic("INSERT INTO TR_LOG VALUES (1, 'first')");
                      return nullptr;
                  },
                  &job),
              0);
    pthread_join(small, nullptr);
    pthread_attr_destroy(&attr);
    e = job.error;
    EXPECT_EQ(e.code, 36) << e.message.substr(0, 300);
    EXPECT_EQ(e.message.substr(0, e.message.find('\n')),
              "ORA-00036: maximum number of recursive SQL levels (50) exceeded");
    EXPECT_EQ(query("SELECT COUNT(*) FROM TR_LOG"), (Rows{{"0"}}));
    // a chain that ends in time works
    exec("CREATE OR REPLACE TRIGGER TR_LOOP AFTER INSERT ON TR_LOG FOR EACH ROW WHEN (NEW.SEQ < 10)\nBEGIN\n"
         "  INSERT INTO TR_LOG VALUES (:NEW.SEQ + 1, 'again');\nEND;");
    exec("INSERT INTO TR_LOG VALUES (1, 'first')");
    EXPECT_EQ(query("SELECT COUNT(*), MAX(SEQ) FROM TR_LOG"), (Rows{{"10", "10"}}));
}

TEST_F(EngineTriggers, CommitInsideATriggerIsRefused)
{
    exec("CREATE OR REPLACE TRIGGER TR_COMMIT AFTER INSERT ON TR_ACC\nBEGIN\n  COMMIT;\nEND;");
    OraError e = errorOf("INSERT INTO TR_ACC (ID) VALUES (1)");
    EXPECT_EQ(e.code, 4092);
    EXPECT_EQ(e.message.substr(0, e.message.find('\n')), "ORA-04092: cannot COMMIT in a trigger");
    EXPECT_EQ(query("SELECT COUNT(*) FROM TR_ACC"), (Rows{{"0"}}));
}

TEST_F(EngineTriggers, InsteadOfTriggersChangeAViewsTables)
{
    exec("INSERT INTO TR_ACC VALUES (1, 'A', 10, 'X')");
    exec("INSERT INTO TR_ACC VALUES (2, 'B', 20, 'Y')");
    exec("CREATE VIEW TR_ACC_V AS SELECT A.ID, A.NAME, A.BAL, L.WHAT FROM TR_ACC A LEFT JOIN TR_LOG L ON "
         "L.SEQ = A.ID");
    // refused: INSTEAD OF on a table, BEFORE/AFTER on a view; DML on a view without its trigger
    EXPECT_EQ(errorOf("CREATE TRIGGER TR_IO_T INSTEAD OF INSERT ON TR_ACC\nBEGIN\n  NULL;\nEND;").code,
              25002);
    EXPECT_EQ(errorOf("CREATE TRIGGER TR_IO_B BEFORE INSERT ON TR_ACC_V\nBEGIN\n  NULL;\nEND;").code, 25001);
    EXPECT_EQ(errorOf("DELETE FROM TR_ACC_V").code, 1732);
    exec(
        "CREATE OR REPLACE TRIGGER TR_IO INSTEAD OF INSERT OR UPDATE OR DELETE ON TR_ACC_V\nBEGIN\n"
        "  IF INSERTING THEN\n    INSERT INTO TR_ACC (ID, NAME, BAL) VALUES (:NEW.ID, :NEW.NAME, :NEW.BAL);\n"
        "    INSERT INTO TR_LOG VALUES (:NEW.ID, :NEW.WHAT);\n"
        "  ELSIF UPDATING THEN\n    UPDATE TR_ACC SET BAL = :NEW.BAL, NAME = :NEW.NAME WHERE ID = :OLD.ID;\n"
        "  ELSE\n    DELETE FROM TR_ACC WHERE ID = :OLD.ID;\n  END IF;\nEND;");
    EXPECT_EQ(
        query(
            "SELECT TRIGGER_TYPE, BASE_OBJECT_TYPE, STATUS FROM USER_TRIGGERS WHERE TRIGGER_NAME = 'TR_IO'"),
        (Rows{{"INSTEAD OF", "VIEW", "ENABLED"}}));
    EXPECT_EQ(exec("INSERT INTO TR_ACC_V (ID, NAME, BAL, WHAT) VALUES (3, 'C', 30, 'three')"), 1u);
    EXPECT_EQ(exec("UPDATE TR_ACC_V SET BAL = BAL * 2 WHERE ID <= 2"), 2u);
    EXPECT_EQ(exec("DELETE FROM TR_ACC_V WHERE NAME = 'A'"), 1u);
    EXPECT_EQ(query("SELECT ID, NAME, BAL, WHAT FROM TR_ACC_V ORDER BY ID"),
              (Rows{{"2", "B", "40", "<null>"}, {"3", "C", "30", "three"}}));
    // the view's triggers go with it
    exec("DROP VIEW TR_ACC_V");
    EXPECT_EQ(query("SELECT COUNT(*) FROM USER_OBJECTS WHERE OBJECT_NAME = 'TR_IO'"), (Rows{{"0"}}));
}
