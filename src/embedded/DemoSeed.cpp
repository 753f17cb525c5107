// The demo database written at the first start: accounts, roles, the server's
// parameters and the application schema with its data.

#include "EngineInternal.h"
#include "PasswordHash.h"

#include <cstdlib>

namespace zelvar::embedded {

namespace {

std::string setting(const char* env, const char* fallback)
{
    const char* v = std::getenv(env);
    return v && *v ? v : fallback;
}

void user(SessionCore& s, int id, const std::string& name, const std::string& password,
          const char* tablespace)
{
    execArgs(s,
             "INSERT INTO \"SYS.USER$\"(USER_ID, USERNAME, PASSWORD_HASH, DEFAULT_TABLESPACE, CREATED) "
             "VALUES(?1,?2,?3,?4,?5)",
             {Value::integer(id), Value::text(name), Value::text(makePasswordHash(password)),
              Value::text(tablespace), Value::text(nowText())});
}

const char* systemPrivileges[] = {"ALTER ANY INDEX",
                                  "ALTER ANY PROCEDURE",
                                  "ALTER ANY TABLE",
                                  "ALTER ANY TRIGGER",
                                  "ALTER DATABASE",
                                  "ALTER SESSION",
                                  "ALTER SYSTEM",
                                  "ALTER TABLESPACE",
                                  "ALTER USER",
                                  "ANALYZE ANY",
                                  "CREATE ANY INDEX",
                                  "CREATE ANY PROCEDURE",
                                  "CREATE ANY SEQUENCE",
                                  "CREATE ANY SYNONYM",
                                  "CREATE ANY TABLE",
                                  "CREATE ANY TRIGGER",
                                  "CREATE ANY VIEW",
                                  "CREATE CLUSTER",
                                  "CREATE DATABASE LINK",
                                  "CREATE LIBRARY",
                                  "CREATE PROCEDURE",
                                  "CREATE PUBLIC SYNONYM",
                                  "CREATE ROLE",
                                  "CREATE SEQUENCE",
                                  "CREATE SESSION",
                                  "CREATE SYNONYM",
                                  "CREATE TABLE",
                                  "CREATE TABLESPACE",
                                  "CREATE TRIGGER",
                                  "CREATE TYPE",
                                  "CREATE USER",
                                  "CREATE VIEW",
                                  "DELETE ANY TABLE",
                                  "DROP ANY INDEX",
                                  "DROP ANY PROCEDURE",
                                  "DROP ANY SEQUENCE",
                                  "DROP ANY SYNONYM",
                                  "DROP ANY TABLE",
                                  "DROP ANY TRIGGER",
                                  "DROP ANY VIEW",
                                  "DROP PUBLIC SYNONYM",
                                  "DROP TABLESPACE",
                                  "DROP USER",
                                  "EXECUTE ANY PROCEDURE",
                                  "GRANT ANY OBJECT PRIVILEGE",
                                  "GRANT ANY PRIVILEGE",
                                  "GRANT ANY ROLE",
                                  "INSERT ANY TABLE",
                                  "LOCK ANY TABLE",
                                  "SELECT ANY DICTIONARY",
                                  "SELECT ANY SEQUENCE",
                                  "SELECT ANY TABLE",
                                  "UNLIMITED TABLESPACE",
                                  "UPDATE ANY TABLE"};

const char* statNames[] = {"logons cumulative",
                           "logons current",
                           "opened cursors cumulative",
                           "opened cursors current",
                           "user commits",
                           "user rollbacks",
                           "user calls",
                           "recursive calls",
                           "session logical reads",
                           "CPU used by this session",
                           "session pga memory",
                           "session uga memory",
                           "db block gets",
                           "consistent gets",
                           "physical reads",
                           "physical writes",
                           "redo size",
                           "sorts (memory)",
                           "sorts (disk)",
                           "table scans (short tables)",
                           "table scans (long tables)",
                           "parse count (total)",
                           "parse count (hard)",
                           "execute count",
                           "bytes sent via SQL*Net to client",
                           "bytes received via SQL*Net from client"};

struct Param {
    const char* name;
    int type;
    const char* value;
};
const Param params[] = {{"db_block_size", 3, "8192"},
                        {"db_name", 2, "ZELVAR"},
                        {"instance_name", 2, "zelvar"},
                        {"user_dump_dest", 2, "/u01/app/oracle/admin/zelvar/udump"},
                        {"background_dump_dest", 2, "/u01/app/oracle/admin/zelvar/bdump"},
                        {"sga_target", 6, "612368384"},
                        {"sga_max_size", 6, "612368384"},
                        {"pga_aggregate_target", 6, "203423744"},
                        {"shared_pool_size", 6, "0"},
                        {"db_cache_size", 6, "0"},
                        {"processes", 3, "150"},
                        {"sessions", 3, "170"},
                        {"open_cursors", 3, "300"},
                        {"optimizer_mode", 2, "ALL_ROWS"},
                        {"compatible", 2, "10.2.0.1.0"},
                        {"nls_language", 2, "JAPANESE"},
                        {"nls_territory", 2, "JAPAN"},
                        {"undo_management", 2, "AUTO"},
                        {"undo_tablespace", 2, "UNDOTBS1"},
                        {"timed_statistics", 1, "TRUE"},
                        {"sql_trace", 1, "FALSE"},
                        {"log_archive_dest", 2, ""},
                        {"remote_login_passwordfile", 2, "EXCLUSIVE"},
                        {"job_queue_processes", 3, "10"}};

const char* nls[][2] = {{"NLS_LANGUAGE", "JAPANESE"},
                        {"NLS_TERRITORY", "JAPAN"},
                        {"NLS_CURRENCY", "￥"},
                        {"NLS_ISO_CURRENCY", "JAPAN"},
                        {"NLS_NUMERIC_CHARACTERS", ".,"},
                        {"NLS_CALENDAR", "GREGORIAN"},
                        {"NLS_DATE_FORMAT", "RR-MM-DD"},
                        {"NLS_DATE_LANGUAGE", "JAPANESE"},
                        {"NLS_SORT", "BINARY"},
                        {"NLS_TIME_FORMAT", "HH24:MI:SSXFF"},
                        {"NLS_TIMESTAMP_FORMAT", "RR-MM-DD HH24:MI:SSXFF"},
                        {"NLS_TIME_TZ_FORMAT", "HH24:MI:SSXFF TZR"},
                        {"NLS_TIMESTAMP_TZ_FORMAT", "RR-MM-DD HH24:MI:SSXFF TZR"},
                        {"NLS_DUAL_CURRENCY", "￥"},
                        {"NLS_COMP", "BINARY"},
                        {"NLS_LENGTH_SEMANTICS", "BYTE"},
                        {"NLS_NCHAR_CONV_EXCP", "FALSE"}};

} // namespace

void seedDemo(SessionCore& s)
{
    const std::string dbaPassword = setting("ZELVAR_DEMO_DBA_PASSWORD", "manager");
    const std::string sysPassword = setting("ZELVAR_DEMO_SYS_PASSWORD", "change_on_install");
    const std::string appPassword = setting("ZELVAR_DEMO_APP_PASSWORD", "zelvar");
    user(s, 0, "SYS", sysPassword, "SYSTEM");
    user(s, 5, "SYSTEM", dbaPassword, "SYSTEM");
    user(s, 60, "ZELVAR", appPassword, "USERS");
    for (const char* r :
         {"DBA", "CONNECT", "RESOURCE", "SELECT_CATALOG_ROLE", "EXP_FULL_DATABASE", "IMP_FULL_DATABASE"})
        execArgs(s, "INSERT INTO \"SYS.ROLE$\" VALUES(?1, 'NO')", {Value::text(r)});
    for (auto [g, r, a] : {std::tuple{"SYS", "DBA", "YES"},
                           {"SYSTEM", "DBA", "YES"},
                           {"ZELVAR", "CONNECT", "NO"},
                           {"ZELVAR", "RESOURCE", "NO"},
                           {"DBA", "SELECT_CATALOG_ROLE", "NO"}})
        execArgs(s, "INSERT INTO \"SYS.ROLEPRIV$\" VALUES(?1,?2,?3,'YES')",
                 {Value::text(g), Value::text(r), Value::text(a)});
    int n = 0;
    for (const char* p : systemPrivileges) {
        execArgs(s, "INSERT INTO \"SYS.SYSPRIVMAP$\" VALUES(?1,?2,0)",
                 {Value::integer(-(++n)), Value::text(p)});
        execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('DBA', ?1, 'YES')", {Value::text(p)});
    }
    for (const char* p : {"CREATE SESSION", "ALTER SESSION", "CREATE SYNONYM", "CREATE VIEW"})
        execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('CONNECT', ?1, 'NO')", {Value::text(p)});
    for (const char* p :
         {"CREATE TABLE", "CREATE SEQUENCE", "CREATE PROCEDURE", "CREATE TRIGGER", "CREATE TYPE"})
        execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('RESOURCE', ?1, 'NO')", {Value::text(p)});
    execArgs(s, "INSERT INTO \"SYS.SYSPRIV$\" VALUES('ZELVAR', 'UNLIMITED TABLESPACE', 'NO')", {});
    n = 0;
    for (const char* st : statNames) {
        execArgs(s, "INSERT INTO \"SYS.STATNAME$\" VALUES(?1,?2,?3,?4)",
                 {Value::integer(n), Value::text(st), Value::integer(n < 8 ? 1 : 8),
                  Value::integer((n + 3) * 1237)});
        ++n;
    }
    n = 0;
    for (const Param& p : params)
        execArgs(s, "INSERT INTO \"SYS.PARAM$\" VALUES(?1,?2,?3,?4,'TRUE',?5)",
                 {Value::integer(++n), Value::text(p.name), Value::integer(p.type), Value::text(p.value),
                  Value::text(std::string(p.name) + " parameter")});
    for (auto& kv : nls)
        execArgs(s, "INSERT INTO \"SYS.NLS$\" VALUES(?1,?2)", {Value::text(kv[0]), Value::text(kv[1])});

    // the application schema, created as its owner
    std::string savedUser = s.user, savedSchema = s.schema;
    s.user = s.schema = "ZELVAR";
    s.batch = true;
    struct Restore {
        SessionCore& s;
        std::string u, sc;
        ~Restore()
        {
            s.user = u;
            s.schema = sc;
            s.batch = false;
        }
    } restore{s, savedUser, savedSchema};
    const char* ddl[] = {
        "CREATE TABLE DEPT (DEPTNO NUMBER(2) CONSTRAINT PK_DEPT PRIMARY KEY, DNAME VARCHAR2(14), LOC "
        "VARCHAR2(13))",
        "CREATE TABLE EMP (EMPNO NUMBER(4) CONSTRAINT PK_EMP PRIMARY KEY, ENAME VARCHAR2(10), JOB "
        "VARCHAR2(9), "
        "MGR NUMBER(4), HIREDATE DATE, SAL NUMBER(7,2), COMM NUMBER(7,2), DEPTNO NUMBER(2) CONSTRAINT "
        "FK_DEPTNO "
        "REFERENCES DEPT)",
        "COMMENT ON TABLE DEPT IS '部署'",
        "COMMENT ON TABLE EMP IS '社員'",
        "COMMENT ON COLUMN EMP.EMPNO IS '社員番号'",
        "COMMENT ON COLUMN EMP.ENAME IS '社員名'",
        "COMMENT ON COLUMN DEPT.DNAME IS '部署名'",
    };
    for (const char* sql : ddl)
        runOn(s, sql);
    const char* depts[][3] = {{"10", "ACCOUNTING", "NEW YORK"},
                              {"20", "RESEARCH", "DALLAS"},
                              {"30", "SALES", "CHICAGO"},
                              {"40", "OPERATIONS", "BOSTON"}};
    for (auto& d : depts)
        runOn(s, "INSERT INTO DEPT VALUES (:1, :2, :3)",
              {Value::integer(std::atoi(d[0])), Value::text(d[1]), Value::text(d[2])});
    struct E {
        int no;
        const char *name, *job;
        int mgr;
        const char* hired;
        double sal, comm;
        int dept;
    };
    const E emps[] = {{7369, "SMITH", "CLERK", 7902, "1980-12-17", 800, -1, 20},
                      {7499, "ALLEN", "SALESMAN", 7698, "1981-02-20", 1600, 300, 30},
                      {7521, "WARD", "SALESMAN", 7698, "1981-02-22", 1250, 500, 30},
                      {7566, "JONES", "MANAGER", 7839, "1981-04-02", 2975, -1, 20},
                      {7654, "MARTIN", "SALESMAN", 7698, "1981-09-28", 1250, 1400, 30},
                      {7698, "BLAKE", "MANAGER", 7839, "1981-05-01", 2850, -1, 30},
                      {7782, "CLARK", "MANAGER", 7839, "1981-06-09", 2450, -1, 10},
                      {7788, "SCOTT", "ANALYST", 7566, "1987-04-19", 3000, -1, 20},
                      {7839, "KING", "PRESIDENT", 0, "1981-11-17", 5000, -1, 10},
                      {7844, "TURNER", "SALESMAN", 7698, "1981-09-08", 1500, 0, 30},
                      {7876, "ADAMS", "CLERK", 7788, "1987-05-23", 1100, -1, 20},
                      {7900, "JAMES", "CLERK", 7698, "1981-12-03", 950, -1, 30},
                      {7902, "FORD", "ANALYST", 7566, "1981-12-03", 3000, -1, 20},
                      {7934, "MILLER", "CLERK", 7782, "1982-01-23", 1300, -1, 10}};
    for (const E& e : emps)
        runOn(s, "INSERT INTO EMP VALUES (:1, :2, :3, :4, TO_DATE(:5, 'YYYY-MM-DD'), :6, :7, :8)",
              {Value::integer(e.no), Value::text(e.name), Value::text(e.job),
               e.mgr ? Value::integer(e.mgr) : Value(), Value::text(e.hired), Value::real(e.sal),
               e.comm < 0 ? Value() : Value::real(e.comm), Value::integer(e.dept)});
}

} // namespace zelvar::embedded
