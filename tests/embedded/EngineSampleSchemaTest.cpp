// The staff sample schema (data/staff_schema.sql) installed as its script does it, on every
// server version: the tables reference each other, the rows load with the department-manager
// key disabled, and every constraint ends enabled and validated.

#include "EngineTestSupport.h"

#include <fstream>
#include <sstream>

using namespace zelvar::embedded;
using zelvar::test::Rows;

namespace {

// The statements of a script: SQL ends with ";" at a line's end, a program unit with a line
// holding only "/".
std::vector<std::string> scriptStatements(const std::string& path)
{
    // A path that cannot be opened gives an empty list and no error here: the first getline fails,
    // install then runs no statement, and the tests notice only when their queries find no tables.
    std::ifstream in(path);
    std::vector<std::string> out;
    std::string line, current;
    // True while the collected text is a procedure or trigger, whose body has semicolons of its
    // own; until the "/" line comes, a ";" at a line's end does not close the statement.
    bool unit = false;
    while (std::getline(in, line)) {
        std::string trimmed = line;
        // Trailing blanks and the carriage return of a CRLF file would hide the closing ";" or
        // "/". Only this copy is trimmed; the statement keeps the line as it was read.
        while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\r'))
            trimmed.pop_back();
        // Blank and comment lines are dropped only between statements. Were they collected, the
        // text would no longer begin with CREATE OR REPLACE and the test for a unit below would
        // miss it.
        if (current.empty() && (trimmed.empty() || trimmed.rfind("--", 0) == 0)) continue;
        if (unit && trimmed == "/") {
            out.push_back(current);
            current.clear();
            unit = false;
            continue;
        }
        current += line + "\n";
        // The test looks at the collected text from its first character, so the script must write
        // these words in capitals with single spaces. It has to come before the check for ";", or
        // a unit whose first line ends in one would be cut there. Other kinds of unit, such as a
        // function, are not recognized and would be split at their first line ending in ";".
        if (current.rfind("CREATE OR REPLACE PROCEDURE", 0) == 0 ||
            current.rfind("CREATE OR REPLACE TRIGGER", 0) == 0)
            unit = true;
        if (!unit && !trimmed.empty() && trimmed.back() == ';') {
            // Only blanks and the line break can follow the last ";", so erasing from there to the
            // end takes them too: "COMMIT;\n" becomes "COMMIT".
            current.erase(current.rfind(';'));
            out.push_back(current);
            current.clear();
        }
    }
    // Text still being collected when the file ends is not returned, so the last statement needs
    // its ";" or "/" as well.
    return out;
}

} // namespace

class EngineSampleSchema : public zelvar::test::EngineFixture {
protected:
    // Installs the schema on a fresh database of the given server version.
    std::unique_ptr<Session> install(const char* version)
    {
        // Each call gets a folder of its own, so a test may install several times without meeting
        // the STAFF user of an earlier round. The variable must be set before openDatabase.
        folders.push_back(std::make_unique<zelvar::test::TempFolder>());
        ::setenv("ZELVAR_SERVER_DATA", folders.back()->path().toUtf8().constData(), 1);
        ::setenv("ZELVAR_SERVER_VERSION", version, 1);
        // The version variable is set just for this call and removed straight after, so that a
        // database opened later in the same process does not inherit it.
        databases.push_back(openDatabase("<LOCAL>"));
        ::unsetenv("ZELVAR_SERVER_VERSION");
        auto s = databases.back()->logon("SYSTEM", "manager", 0);
        exec(*s, "CREATE USER STAFF IDENTIFIED BY STAFF");
        // as the sample schema's own script grants them: views and synonyms come with no role
        exec(*s, "GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM TO STAFF");
        // From here on the session is STAFF's: the script's unqualified names land in that schema,
        // and the tests' USER_ views show its objects.
        s = databases.back()->logon("STAFF", "STAFF", 0);
        for (const auto& sql : scriptStatements(ZELVAR_EMBEDDED_DATA "/staff_schema.sql")) {
            // A failed statement is reported with its version and text, and the loop goes on, so
            // one run shows the later failures too. Code 0 means no error.
            OraError e = errorOf(*s, sql);
            EXPECT_EQ(e.code, 0) << "version " << version << ": " << sql << " -> " << e.message;
        }
        return s;
    }
    // Members are destroyed in reverse order, so the databases declared below are let go before
    // the folders they were opened on. Keep this order.
    std::vector<std::unique_ptr<zelvar::test::TempFolder>> folders;
    std::vector<std::shared_ptr<Database>> databases;
};

TEST_F(EngineSampleSchema, InstallsOnEveryServerVersion)
{
    for (const char* version : {"8", "9", "10", "11"}) {
        SCOPED_TRACE(version);
        auto s = install(version);
        EXPECT_EQ(
            query(*s,
                  "SELECT (SELECT COUNT(*) FROM REGIONS), (SELECT COUNT(*) FROM COUNTRIES), (SELECT "
                  "COUNT(*) FROM LOCATIONS), (SELECT COUNT(*) FROM DEPARTMENTS), (SELECT COUNT(*) FROM "
                  "JOBS), (SELECT COUNT(*) FROM EMPLOYEES), (SELECT COUNT(*) FROM JOB_HISTORY) FROM DUAL"),
            (Rows{{"4", "10", "8", "12", "16", "40", "10"}}));
        // every constraint ends enabled and validated
        EXPECT_EQ(query(*s,
                        "SELECT CONSTRAINT_TYPE, COUNT(*) FROM USER_CONSTRAINTS WHERE STATUS = 'ENABLED' AND "
                        "VALIDATED = 'VALIDATED' GROUP BY CONSTRAINT_TYPE ORDER BY 1"),
                  (Rows{{"C", "15"}, {"P", "7"}, {"R", "10"}, {"U", "1"}}));
        // The grouped counts above see only constraints in good state, 33 in sum; this query shows
        // that none is left outside them.
        EXPECT_EQ(query(*s, "SELECT COUNT(*) FROM USER_CONSTRAINTS WHERE STATUS <> 'ENABLED' OR VALIDATED <> "
                            "'VALIDATED'"),
                  (Rows{{"0"}}));
        // the stored code compiled; the office-hours trigger is kept disabled as the script leaves it
        EXPECT_EQ(query(*s, "SELECT OBJECT_NAME, OBJECT_TYPE, STATUS FROM USER_OBJECTS WHERE OBJECT_TYPE IN "
                            "('VIEW', 'PROCEDURE', 'TRIGGER') ORDER BY 1"),
                  (Rows{{"ADD_JOB_HISTORY", "PROCEDURE", "VALID"},
                        {"EMP_DETAILS_VIEW", "VIEW", "VALID"},
                        {"SECURE_DML", "PROCEDURE", "VALID"},
                        {"SECURE_EMPLOYEES", "TRIGGER", "VALID"},
                        {"UPDATE_JOB_HISTORY", "TRIGGER", "VALID"}}));
        // STATUS here tells whether a trigger fires, while in USER_OBJECTS it tells whether it
        // compiled, so SECURE_EMPLOYEES is VALID above and DISABLED here.
        EXPECT_EQ(query(*s, "SELECT TRIGGER_NAME, STATUS FROM USER_TRIGGERS ORDER BY 1"),
                  (Rows{{"SECURE_EMPLOYEES", "DISABLED"}, {"UPDATE_JOB_HISTORY", "ENABLED"}}));
    }
}

TEST_F(EngineSampleSchema, ViewProceduresAndKeysWork)
{
    // The whole test runs on this one session and schema, so rows written by one part are there
    // for the next.
    auto s = install("10");
    // the view: employees with a department (one has none)
    EXPECT_EQ(query(*s, "SELECT COUNT(*) FROM EMP_DETAILS_VIEW"), (Rows{{"39"}}));
    EXPECT_EQ(query(*s, "SELECT LAST_NAME, DEPARTMENT_NAME, JOB_TITLE, CITY, COUNTRY_NAME, REGION_NAME FROM "
                        "EMP_DETAILS_VIEW WHERE EMPLOYEE_ID = 103"),
              (Rows{{"Takeda", "IT", "Programmer", "Seattle", "United States of America", "Americas"}}));
    EXPECT_EQ(query(*s, "SELECT DEPARTMENT_NAME, COUNT(*), SUM(SALARY) FROM EMP_DETAILS_VIEW GROUP BY "
                        "DEPARTMENT_NAME HAVING COUNT(*) > 5 ORDER BY 1"),
              (Rows{{"Sales", "9", "84000"}, {"Shipping", "9", "33600"}}));

    // the procedures
    exec(*s, "BEGIN ADD_JOB_HISTORY(104, TO_DATE('2014-01-01', 'YYYY-MM-DD'), TO_DATE('2015-05-20', "
             "'YYYY-MM-DD'), 'ST_CLERK', 50); END;");
    // This row stays for the calls below. The third one repeats employee 104 and the start
    // 2014-01-01 and gets code 1, though its end, job and department differ.
    EXPECT_EQ(query(*s, "SELECT JOB_ID, DEPARTMENT_ID FROM JOB_HISTORY WHERE EMPLOYEE_ID = 104"),
              (Rows{{"ST_CLERK", "50"}}));
    // Codes expected: 2290 a check condition, 2291 a missing parent row, 1 a repeated key, 20205
    // the error of SECURE_DML itself, 0 success.
    struct Call {
        const char* sql;
        int code;
    } calls[] = {
        // ends before it starts
        {"BEGIN ADD_JOB_HISTORY(105, DATE '2016-01-01', DATE '2015-01-01', 'IT_PROG', 60); END;", 2290},
        {"BEGIN ADD_JOB_HISTORY(999, DATE '2014-01-01', DATE '2015-01-01', 'IT_PROG', 60); END;", 2291},
        {"BEGIN ADD_JOB_HISTORY(104, DATE '2014-01-01', DATE '2015-01-01', 'IT_PROG', 60); END;", 1},
        // a Saturday, then a Tuesday morning and evening
        {"BEGIN SECURE_DML(TO_DATE('2024-06-01 10:00', 'YYYY-MM-DD HH24:MI')); END;", 20205},
        {"BEGIN SECURE_DML(TO_DATE('2024-06-04 10:00', 'YYYY-MM-DD HH24:MI')); END;", 0},
        {"BEGIN SECURE_DML(TO_DATE('2024-06-04 19:30', 'YYYY-MM-DD HH24:MI')); END;", 20205},
    };
    for (const Call& c : calls)
        EXPECT_EQ(errorOf(*s, c.sql).code, c.code) << c.sql;

    // the keys between departments and employees hold both ways
    struct Change {
        const char* sql;
        int code;
    } changes[] = {
        {"DELETE FROM EMPLOYEES WHERE EMPLOYEE_ID = 139", 0},       // manages nobody, in no department
        {"DELETE FROM EMPLOYEES WHERE EMPLOYEE_ID = 132", 2292},    // manages Administration
        {"DELETE FROM DEPARTMENTS WHERE DEPARTMENT_ID = 60", 2292}, // has employees
        {"UPDATE DEPARTMENTS SET MANAGER_ID = 999 WHERE DEPARTMENT_ID = 120", 2291},
        {"UPDATE DEPARTMENTS SET MANAGER_ID = 133 WHERE DEPARTMENT_ID = 120", 0},
        {"UPDATE EMPLOYEES SET MANAGER_ID = 998 WHERE EMPLOYEE_ID = 104", 2291},
        {"UPDATE EMPLOYEES SET JOB_ID = 'NO_JOB' WHERE EMPLOYEE_ID = 104", 2291},
        {"UPDATE EMPLOYEES SET JOB_ID = 'ST_CLERK', DEPARTMENT_ID = 50 WHERE EMPLOYEE_ID = 104", 0},
        {"UPDATE EMPLOYEES SET EMAIL = 'YSATO' WHERE EMPLOYEE_ID = 104", 1},
        {"UPDATE EMPLOYEES SET SALARY = 0 WHERE EMPLOYEE_ID = 104", 2290},
        {"INSERT INTO EMPLOYEES (EMPLOYEE_ID, LAST_NAME, EMAIL, HIRE_DATE, JOB_ID, MANAGER_ID, "
         "DEPARTMENT_ID) "
         "VALUES (EMPLOYEES_SEQ.NEXTVAL, 'Noda', 'SNODA', SYSDATE, 'IT_PROG', 103, 60)",
         0},
        {"INSERT INTO EMPLOYEES (EMPLOYEE_ID, LAST_NAME, EMAIL, JOB_ID) VALUES (EMPLOYEES_SEQ.NEXTVAL, "
         "'Ueda', "
         "'KUEDA', 'IT_PROG')",
         1400},
        {"INSERT INTO LOCATIONS (LOCATION_ID, CITY, COUNTRY_ID) VALUES (LOCATIONS_SEQ.NEXTVAL, 'Cairo', "
         "'EG')",
         0},
        {"INSERT INTO DEPARTMENTS VALUES (DEPARTMENTS_SEQ.NEXTVAL, 'Research', 140, LOCATIONS_SEQ.CURRVAL)",
         0},
    };
    // The order counts, as the changes share one transaction and a refused one undoes only itself.
    // Research names manager 140, the number the sequence gave Noda, and takes CURRVAL from the
    // Cairo row inserted just before it.
    for (const Change& c : changes) {
        OraError e = errorOf(*s, c.sql);
        EXPECT_EQ(e.code, c.code) << c.sql << " -> " << e.message;
    }
    exec(*s, "COMMIT");
    // The inner joins return a row only if the department, its manager and its location all went
    // in, and the numbers show what the three sequences gave: 130, 140 through Noda, and 1900.
    EXPECT_EQ(query(*s, "SELECT D.DEPARTMENT_ID, E.LAST_NAME, L.LOCATION_ID, L.CITY FROM DEPARTMENTS D JOIN "
                        "EMPLOYEES E ON E.EMPLOYEE_ID = D.MANAGER_ID JOIN LOCATIONS L ON L.LOCATION_ID = "
                        "D.LOCATION_ID WHERE D.DEPARTMENT_NAME = 'Research'"),
              (Rows{{"130", "Noda", "1900", "Cairo"}}));

    // the department-manager key disabled and enabled again on the loaded rows
    exec(*s, "ALTER TABLE DEPARTMENTS DISABLE CONSTRAINT DEPT_MGR_FK");
    // With the key enabled, a manager who does not exist was refused with 2291 above; now 997 is
    // stored and leaves one orphan for the next step.
    exec(*s, "UPDATE DEPARTMENTS SET MANAGER_ID = 997 WHERE DEPARTMENT_ID = 120");
    exec(*s, "COMMIT");
    // Enabling checks the rows already in the table, so the single orphan in department 120 is
    // enough to refuse it.
    EXPECT_EQ(errorOf(*s, "ALTER TABLE DEPARTMENTS ENABLE CONSTRAINT DEPT_MGR_FK").message,
              "ORA-02298: cannot validate (STAFF.DEPT_MGR_FK) - parent keys not found");
    // A foreign key does not check a null, so this clears the orphan without naming a manager.
    exec(*s, "UPDATE DEPARTMENTS SET MANAGER_ID = NULL WHERE DEPARTMENT_ID = 120");
    exec(*s, "COMMIT");
    EXPECT_EQ(errorOf(*s, "ALTER TABLE DEPARTMENTS ENABLE CONSTRAINT DEPT_MGR_FK").code, 0);
    EXPECT_EQ(
        query(*s, "SELECT STATUS, VALIDATED FROM USER_CONSTRAINTS WHERE CONSTRAINT_NAME = 'DEPT_MGR_FK'"),
        (Rows{{"ENABLED", "VALIDATED"}}));
}

TEST_F(EngineSampleSchema, TriggersRecordJobHistoryAndKeepOfficeHours)
{
    auto s = install("10");
    // a change of job or department adds the employee's former job to the history
    exec(*s, "UPDATE EMPLOYEES SET JOB_ID = 'ST_CLERK', DEPARTMENT_ID = 50 WHERE EMPLOYEE_ID = 104");
    // The script loads 10 rows, and the trigger has added one.
    EXPECT_EQ(query(*s, "SELECT COUNT(*) FROM JOB_HISTORY"), (Rows{{"11"}}));
    // END_DATE is only compared with the time one day ago, so the expected row does not depend on
    // the day of the run.
    EXPECT_EQ(
        query(*s,
              "SELECT TO_CHAR(START_DATE, 'YYYY-MM-DD'), JOB_ID, DEPARTMENT_ID, "
              "CASE WHEN END_DATE > SYSDATE - 1 THEN 'today' END FROM JOB_HISTORY WHERE EMPLOYEE_ID = 104"),
        (Rows{{"2015-05-21", "IT_PROG", "60", "today"}}));
    // a change of the salary is no change of job
    exec(*s, "UPDATE EMPLOYEES SET SALARY = SALARY + 100 WHERE DEPARTMENT_ID = 50");
    EXPECT_EQ(query(*s, "SELECT COUNT(*) FROM JOB_HISTORY"), (Rows{{"11"}}));
    // a second change on the same day repeats the history's key: the update fails whole
    OraError e = errorOf(*s, "UPDATE EMPLOYEES SET DEPARTMENT_ID = 60 WHERE EMPLOYEE_ID = 104");
    EXPECT_EQ(e.code, 1) << e.message;
    // Still 50: the trigger's failed insert took the update with it, while the first change, in
    // the same transaction, stands.
    EXPECT_EQ(query(*s, "SELECT DEPARTMENT_ID FROM EMPLOYEES WHERE EMPLOYEE_ID = 104"), (Rows{{"50"}}));
    exec(*s, "COMMIT");

    // the office-hours trigger, reading its clock from a table instead of the wall clock
    exec(*s, "CREATE TABLE OFFICE_CLOCK (NOW DATE)");
    // The trigger reads the clock with SELECT INTO, which needs exactly one row; the steps below
    // therefore update this row and never add another.
    exec(*s, "INSERT INTO OFFICE_CLOCK VALUES (TO_DATE('2024-06-01 10:00', 'YYYY-MM-DD HH24:MI'))");
    // The script left this trigger disabled, but replacing it creates it enabled. Without FOR EACH
    // ROW it runs once for each statement, before any row changes.
    exec(*s, "CREATE OR REPLACE TRIGGER SECURE_EMPLOYEES\n  BEFORE INSERT OR UPDATE OR DELETE ON EMPLOYEES\n"
             "DECLARE\n  T DATE;\nBEGIN\n  SELECT NOW INTO T FROM OFFICE_CLOCK;\n  SECURE_DML(T);\nEND;");
    struct Step {
        const char* clock;
        const char* sql;
        int code;
    } steps[] = {
        {"2024-06-01 10:00", "UPDATE EMPLOYEES SET SALARY = 1 WHERE EMPLOYEE_ID = 104", 20205}, // Saturday
        {"2024-06-04 19:30", "DELETE FROM EMPLOYEES WHERE EMPLOYEE_ID = 139", 20205}, // Tuesday evening
        {"2024-06-04 10:00", "UPDATE EMPLOYEES SET PHONE_NUMBER = '1' WHERE EMPLOYEE_ID = 104", 0},
        {"2024-06-04 18:01",
         "INSERT INTO EMPLOYEES (EMPLOYEE_ID, LAST_NAME, EMAIL, HIRE_DATE, JOB_ID) VALUES (300, 'Oda', "
         "'OODA', "
         "SYSDATE, 'IT_PROG')",
         20205},
    };
    // Setting the clock does not fire the trigger, which is on EMPLOYEES alone, so the clock can
    // be moved even when it stands outside office hours.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.sql);
        exec(*s,
             std::string("UPDATE OFFICE_CLOCK SET NOW = TO_DATE('") + st.clock + "', 'YYYY-MM-DD HH24:MI')");
        OraError err = errorOf(*s, st.sql);
        EXPECT_EQ(err.code, st.code) << err.message;
        // Only the first line of the message is compared, because lines on where the error was
        // raised may follow it.
        if (st.code)
            EXPECT_EQ(err.message.substr(0, err.message.find('\n')),
                      "ORA-20205: You may only make changes during normal office hours");
    }
    // 6100 is the salary after the raise of 100 above, so the refused SALARY = 1 left no trace;
    // the phone number comes from the one step allowed.
    EXPECT_EQ(query(*s, "SELECT SALARY, PHONE_NUMBER FROM EMPLOYEES WHERE EMPLOYEE_ID = 104"),
              (Rows{{"6100", "1"}}));
    // One row: 139 is still there because its delete was refused, and 300 was not inserted.
    EXPECT_EQ(query(*s, "SELECT COUNT(*) FROM EMPLOYEES WHERE EMPLOYEE_ID IN (139, 300)"), (Rows{{"1"}}));
}
