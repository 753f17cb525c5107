/* An independent OCI client in plain C, written from the public OCI
 * documentation: it declares the functions, types and constants it uses itself
 * and shares nothing with the database pack or the server's sources. It drives
 * the embedded server library the way any client program would: allocate, use
 * and free in the order the documentation allows.
 *
 * Run without arguments it makes a data folder of its own and runs every check;
 * "hold <folder>" is the child that leaves an open transaction behind when its
 * process ends. */

#define _GNU_SOURCE
#include "OciIndependentClient.h"

#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* ---- checking ----------------------------------------------------------------- */
int failures = 0;
/* Label of the area under test. Each test function here sets it before its first check, and
   testBindsAndArrayFetch changes it twice more on the way ("array fetch", "systimestamp"), so a
   new test has to set its own or it runs under the label of the one before. */
const char* current = "";

/* Created once in main before any connection and freed there last. The helpers take both from here
   instead of as parameters, so env and err have to exist before connectAs, prepare or run is
   called. */
OCIEnv* env;
/* The one error handle that nearly all calls report into. A later failing call replaces its
   record, so a test reads the code straight after the call it is about. Two threads must not use
   it at the same moment, which is why the lock check allocates a second one. */
OCIError* err;
/* Text belonging to the last errorCode call. It is emptied at the start of that call, so after
   reading a handle without a record it is "" and not the text of an older failure. */
char lastError[600];

/* Reads record 1 of the handle and leaves its message in lastError. The code comes back as a
   positive number, for example 942 for ORA-00942, and 0 means that no record could be read.
   Reading does not use the record up: ok() may have read it already and a test can still ask for
   the code afterwards. */
sb4 errorCode(OCIError* e)
{
    sb4 code = 0;
    lastError[0] = '\0';
    if (OCIErrorGet(e, 1, NULL, &code, (OraText*)lastError, sizeof lastError, OCI_HTYPE_ERROR) != OCI_SUCCESS)
        return 0;
    return code;
}

/* Runs a call; on failure keeps the error text for the report. */
sword ok(sword rc)
{
    /* OCI_SUCCESS_WITH_INFO and OCI_NO_DATA count as normal outcomes here, so they leave lastError
       as it was. The record is read from the global err, so only calls that were given err belong
       inside ok(); with another handle the text would come from the wrong place. */
    if (rc != OCI_SUCCESS && rc != OCI_SUCCESS_WITH_INFO && rc != OCI_NO_DATA) errorCode(err);
    return rc;
}

/* Builds the three handles of a connection and logs on: attach the server, hang server and session
   on the service context, then begin the session. On failure the handles are not released.
   testPasswordChange relies on that, since it goes on with the service context of a refused logon.
   Calling it again on the same Connection without disconnect would lose the earlier handles. */
sword connectAs(Connection* c, const char* user, const char* password)
{
    OCIHandleAlloc(env, (void**)&c->srv, OCI_HTYPE_SERVER, 0, NULL);
    OCIHandleAlloc(env, (void**)&c->svc, OCI_HTYPE_SVCCTX, 0, NULL);
    OCIHandleAlloc(env, (void**)&c->ses, OCI_HTYPE_SESSION, 0, NULL);
    /* The attach has to succeed before anything else is set; when it fails the function returns
       with the handles allocated but neither server nor session tied to the service context. */
    sword rc = ok(OCIServerAttach(c->srv, err, (const OraText*)"", 0, OCI_DEFAULT));
    if (rc != OCI_SUCCESS) return rc;
    OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, c->srv, 0, OCI_ATTR_SERVER, err);
    /* User name and password are read from the session handle by OCISessionBegin with
       OCI_CRED_RDBMS, so both have to be in place before that call. Lengths are passed explicitly
       and leave out the terminating zero. */
    OCIAttrSet(c->ses, OCI_HTYPE_SESSION, (void*)user, (ub4)strlen(user), OCI_ATTR_USERNAME, err);
    OCIAttrSet(c->ses, OCI_HTYPE_SESSION, (void*)password, (ub4)strlen(password), OCI_ATTR_PASSWORD, err);
    OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, c->ses, 0, OCI_ATTR_SESSION, err);
    return ok(OCISessionBegin(c->svc, err, c->ses, OCI_CRED_RDBMS, OCI_DEFAULT));
}

/* Undoes connectAs in reverse: end the session while the server is still attached, detach, then
   free the handles. Return codes are ignored on purpose of use, because it is also called for a
   Connection whose logon was refused and which has no session to end. The pointers in the struct
   are not cleared, so the Connection needs a new connectAs before it is used again. */
void disconnect(Connection* c)
{
    OCISessionEnd(c->svc, err, c->ses, OCI_DEFAULT);
    OCIServerDetach(c->srv, err, OCI_DEFAULT);
    OCIHandleFree(c->ses, OCI_HTYPE_SESSION);
    OCIHandleFree(c->svc, OCI_HTYPE_SVCCTX);
    OCIHandleFree(c->srv, OCI_HTYPE_SERVER);
}

/* Returns a statement handle that the caller has to free with OCIHandleFree. A failed prepare is
   noted through ok() but the handle is returned all the same, so the failure shows up in the
   caller's next call on it. */
OCIStmt* prepare(const char* sql)
{
    OCIStmt* st = NULL;
    OCIHandleAlloc(env, (void**)&st, OCI_HTYPE_STMT, 0, NULL);
    ok(OCIStmtPrepare(st, err, (const OraText*)sql, (ub4)strlen(sql), OCI_NTV_SYNTAX, OCI_DEFAULT));
    return st;
}

/* Runs a statement without binds; the OCI return code. */
sword run(Connection* c, const char* sql)
{
    OCIStmt* st = prepare(sql);
    /* One iteration, which is what DML, DDL and PL/SQL blocks need. Freeing the statement below
       does not go through err, so a caller can still read the failure, as testCurrentSchema does
       with errorCode(err) after run() returns OCI_ERROR. */
    sword rc = ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT));
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return rc;
}

/* The first column of the first row as text ("" for NULL). */
const char* queryText(Connection* c, const char* sql)
{
    /* One static buffer serves all calls, so a result is valid only until the next queryText.
       Callers that need two results, or need one inside the next SQL text, copy it first. For the
       same reason two threads must not call this at once. */
    static char buf[4096];
    sb2 ind = 0;
    OCIDefine* def = NULL;
    buf[0] = '\0';
    OCIStmt* st = prepare(sql);
    /* Executing with 0 iterations opens the query without fetching, so the define can follow and
       the fetch after it delivers the row. A statement that fails here yields "<error>", which
       keeps a failure apart from an empty result. */
    if (ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS) {
        OCIDefineByPos(st, &def, err, 1, buf, sizeof buf, SQLT_STR, &ind, NULL, NULL, OCI_DEFAULT);
        /* Anything but a plain OCI_SUCCESS from the fetch gives "", and so does the NULL indicator
           -1. No row, a NULL and a failed fetch therefore look the same to the caller. */
        if (ok(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT)) != OCI_SUCCESS || ind == -1)
            buf[0] = '\0';
    } else {
        strcpy(buf, "<error>");
    }
    OCIHandleFree(st, OCI_HTYPE_STMT);
    return buf;
}

/* ---- connect, identity, attributes ----------------------------------------------------- */
static void testIdentity(Connection* c)
{
    current = "identity";
    sword major = 0, minor = 0, update = 0, patch = 0, port = 0;
    OCIClientVersion(&major, &minor, &update, &patch, &port);
    CHECK(major >= 19);
    char text[200];
    ub4 version = 0;
    CHECK(ok(OCIServerRelease2(c->svc, err, (OraText*)text, sizeof text, OCI_HTYPE_SVCCTX, &version, 0)) ==
          OCI_SUCCESS);
    CHECK(strstr(text, "Oracle") != NULL);
    /* The major release sits in the top byte of the packed version: 0x0B200000 >> 24 is 11, the
       highest value accepted here. */
    CHECK((version >> 24) >= 8 && (version >> 24) <= 11); /* the server keeps its configured release */
    ub2 charset = 0;
    CHECK(ok(OCIAttrGet(c->srv, OCI_HTYPE_SERVER, &charset, NULL, OCI_ATTR_CHARSET_ID, err)) == OCI_SUCCESS);
    /* The same character set number that main hands to OCIEnvNlsCreate for both of its character
       set arguments. */
    CHECK(charset == 873);
    const char* driver = "indep-c : 1.0";
    CHECK(ok(OCIAttrSet(c->ses, OCI_HTYPE_SESSION, (void*)driver, (ub4)strlen(driver), OCI_ATTR_DRIVER_NAME,
                        err)) == OCI_SUCCESS);
    sb4 maxBytes = 0;
    CHECK(ok(OCINlsNumericInfoGet(env, err, &maxBytes, OCI_NLS_CHARSET_MAXBYTESZ)) == OCI_SUCCESS);
    CHECK(maxBytes == 4);
    CHECK(ok(OCITransStart(c->svc, err, 60, 1)) == OCI_SUCCESS);

    OCIThreadProcessInit();
    CHECK(OCIThreadInit(env, err) == OCI_SUCCESS);
    OCIThreadKey* key = NULL;
    /* Starts out non-null so that the first OCIThreadKeyGet proves something: a key that was never
       set has to overwrite it with NULL. The address of failures only serves as a recognisable
       pointer and is never written through. */
    void* value = &failures;
    CHECK(OCIThreadKeyInit(env, err, &key, NULL) == OCI_SUCCESS);
    CHECK(OCIThreadKeyGet(env, err, key, &value) == OCI_SUCCESS && value == NULL);
    CHECK(OCIThreadKeySet(env, err, key, &failures) == OCI_SUCCESS);
    CHECK(OCIThreadKeyGet(env, err, key, &value) == OCI_SUCCESS && value == &failures);
    CHECK(OCIThreadKeyDestroy(env, err, &key) == OCI_SUCCESS && key == NULL);
}

/* Sets four attributes on the session handle and looks at each from two sides: the session itself
   through SYS_CONTEXT, and the other connection through V$SESSION. The session's own query comes
   first; attributes set on the handle travel to the server with its next call, so the second
   connection could not see them before that. */
static void testSessionAttributes(Connection* c, Connection* dba)
{
    current = "session attributes";
    struct {
        ub4 attr;
        const char* value;
        const char* context;
        const char* column;
    } cases[] = {
        {OCI_ATTR_MODULE, "payroll", "MODULE", "MODULE"},
        {OCI_ATTR_ACTION, "month end", "ACTION", "ACTION"},
        {OCI_ATTR_CLIENT_INFO, "desk 12", "CLIENT_INFO", "CLIENT_INFO"},
        {OCI_ATTR_CLIENT_IDENTIFIER, "hanako", "CLIENT_IDENTIFIER", "CLIENT_IDENTIFIER"},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        CHECK(ok(OCIAttrSet(c->ses, OCI_HTYPE_SESSION, (void*)cases[k].value, (ub4)strlen(cases[k].value),
                            cases[k].attr, err)) == OCI_SUCCESS);
        char sql[300];
        snprintf(sql, sizeof sql, "SELECT SYS_CONTEXT('USERENV', '%s') FROM DUAL", cases[k].context);
        CHECK(strcmp(queryText(c, sql), cases[k].value) == 0);
        /* Copied out of queryText's static buffer, because the following query through dba writes
           into the same buffer. */
        char sid[40];
        snprintf(sid, sizeof sid, "%s", queryText(c, "SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL"));
        snprintf(sql, sizeof sql, "SELECT %s FROM V$SESSION WHERE SID = %s", cases[k].column, sid);
        CHECK(strcmp(queryText(dba, sql), cases[k].value) == 0);
    }
}

static void testCurrentSchema(void)
{
    current = "current schema";
    /* A session of its own, so that the changed schema, and the unknown one set at the end, cannot
       affect the dba connection that main passes to the other tests. */
    Connection dba;
    if (connectAs(&dba, "SYSTEM", "manager") != OCI_SUCCESS) {
        /* A string literal is never null, so the negation is always 0 and the check always fails;
           the words merely say what went wrong. */
        CHECK(!"SYSTEM logs on");
        return;
    }
    OraText* name = NULL;
    /* 99 is a value the call has to replace: the following check for 0 would prove nothing had len
       started at 0. */
    ub4 len = 99;
    /* none set yet: empty */
    CHECK(ok(OCIAttrGet(dba.ses, OCI_HTYPE_SESSION, &name, &len, OCI_ATTR_CURRENT_SCHEMA, err)) ==
          OCI_SUCCESS);
    CHECK(len == 0);
    const char* schema = "ZELVAR";
    CHECK(ok(OCIAttrSet(dba.ses, OCI_HTYPE_SESSION, (void*)schema, (ub4)strlen(schema),
                        OCI_ATTR_CURRENT_SCHEMA, err)) == OCI_SUCCESS);
    CHECK(ok(OCIAttrGet(dba.ses, OCI_HTYPE_SESSION, &name, &len, OCI_ATTR_CURRENT_SCHEMA, err)) ==
          OCI_SUCCESS);
    CHECK(name && len == 6 && memcmp(name, "ZELVAR", 6) == 0);
    /* unqualified names now resolve in ZELVAR */
    CHECK(atoi(queryText(&dba, "SELECT COUNT(*) FROM DEPT")) > 0);
    CHECK(strcmp(queryText(&dba, "SELECT SYS_CONTEXT('USERENV', 'CURRENT_SCHEMA') FROM DUAL"), "ZELVAR") ==
          0);
    /* an unknown schema is taken when set and refused by the next statement */
    const char* missing = "NO_SUCH_USER";
    /* Setting the attribute only stores it on the client side and succeeds for any name. The name
       is looked up with the next statement, which is why even a harmless SELECT from DUAL then
       fails with 1435. */
    CHECK(OCIAttrSet(dba.ses, OCI_HTYPE_SESSION, (void*)missing, (ub4)strlen(missing),
                     OCI_ATTR_CURRENT_SCHEMA, err) == OCI_SUCCESS);
    CHECK(run(&dba, "SELECT 1 FROM DUAL") == OCI_ERROR);
    CHECK(errorCode(err) == 1435);
    disconnect(&dba);
}

/* ---- describe ------------------------------------------------------------------------ */
static void testDescribe(Connection* c, Connection* dba)
{
    current = "describe";
    OCIStmt* st =
        prepare("SELECT DEPTNO AS FIRST_COLUMN, DNAME AS SECOND_ONE, LOC AS THIRD, SYSDATE AS WHEN_NOW "
                "FROM DEPT");
    /* With 0 iterations the select list is described without any define being needed; the column
       count and the parameters can be read from the statement right afterwards. */
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    ub4 count = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &count, NULL, OCI_ATTR_PARAM_COUNT, err);
    CHECK(count == 4);
    /* These keep pointers into memory owned by the statement, not copies. They are compared only
       after the parameter descriptors have been freed and again after a second execute, but before
       the statement handle goes. The names come with a length and are compared by it, not as
       terminated strings. */
    const OraText* names[4] = {0};
    ub4 lengths[4] = {0};
    /* Parameters are numbered from 1 while the arrays start at 0, hence i - 1. The second bound
       keeps a wrong count from writing past the four entries. */
    for (ub4 i = 1; i <= count && i <= 4; ++i) {
        OCIParam* p = NULL;
        CHECK(ok(OCIParamGet(st, OCI_HTYPE_STMT, err, (void**)&p, i)) == OCI_SUCCESS);
        CHECK(ok(OCIAttrGet(p, OCI_DTYPE_PARAM, &names[i - 1], &lengths[i - 1], OCI_ATTR_NAME, err)) ==
              OCI_SUCCESS);
        /* Starts at 9, neither of the flag's two values, so that a call which succeeds without
           writing anything is noticed. returning below does the same. */
        ub1 isJson = 9;
        CHECK(ok(OCIAttrGet(p, OCI_DTYPE_PARAM, &isJson, NULL, OCI_ATTR_JSON_COL, err)) == OCI_SUCCESS);
        CHECK(isJson == 0);
        /* freed right after reading: the name stays readable until the statement goes */
        CHECK(OCIDescriptorFree(p, OCI_DTYPE_PARAM) == OCI_SUCCESS);
    }
    const char* expected[4] = {"FIRST_COLUMN", "SECOND_ONE", "THIRD", "WHEN_NOW"};
    for (int i = 0; i < 4; ++i)
        CHECK(names[i] && lengths[i] == strlen(expected[i]) &&
              memcmp(names[i], expected[i], lengths[i]) == 0);
    /* executing again keeps them too */
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(names[0] && memcmp(names[0], "FIRST_COLUMN", 12) == 0);
    ub1 returning = 9;
    CHECK(ok(OCIAttrGet(st, OCI_HTYPE_STMT, &returning, NULL, OCI_ATTR_STMT_IS_RETURNING, err)) ==
          OCI_SUCCESS);
    CHECK(returning == 0);
    OraText* sqlId = NULL;
    ub4 sqlIdLen = 0;
    CHECK(ok(OCIAttrGet(st, OCI_HTYPE_STMT, &sqlId, &sqlIdLen, OCI_ATTR_SQL_ID, err)) == OCI_SUCCESS);
    CHECK(sqlId && sqlIdLen == 13);
    /* The id has 13 characters without a terminator, so it is copied and closed before it goes
       into the SQL text. The check is repeated as a condition to keep memcpy from reading a
       missing or shorter id. V$SQLAREA is then read through dba and must list that statement
       exactly once. */
    if (sqlId && sqlIdLen == 13) {
        char sql[120], id[14];
        memcpy(id, sqlId, 13);
        id[13] = '\0';
        snprintf(sql, sizeof sql, "SELECT COUNT(*) FROM V$SQLAREA WHERE SQL_ID = '%s'", id);
        CHECK(strcmp(queryText(dba, sql), "1") == 0);
    }
    void* next = NULL;
    ub4 rtype = 0;
    /* A plain query has no implicit result sets, so asking for the next one reports the end at
       once instead of an error. */
    CHECK(OCIStmtGetNextResult(st, err, &next, &rtype, OCI_DEFAULT) == OCI_NO_DATA);
    OCIHandleFree(st, OCI_HTYPE_STMT);
}

/* ---- errors ------------------------------------------------------------------------------ */
static void testErrors(Connection* c)
{
    current = "errors";
    OCIStmt* st = prepare("SELECT * FROM NO_SUCH_TABLE");
    CHECK(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT) == OCI_ERROR);
    /* the offset first, then the error: the attribute call must not wipe the record */
    ub2 offset = 0;
    CHECK(OCIAttrGet(st, OCI_HTYPE_STMT, &offset, NULL, OCI_ATTR_PARSE_ERROR_OFFSET, err) == OCI_SUCCESS);
    /* The offset counts from 0: "SELECT * FROM " is 14 characters long, so 14 points at the N of
       NO_SUCH_TABLE. */
    CHECK(offset == 14);
    int recoverable = 7;
    CHECK(OCIAttrGet(err, OCI_HTYPE_ERROR, &recoverable, NULL, OCI_ATTR_ERROR_IS_RECOVERABLE, err) ==
          OCI_SUCCESS);
    CHECK(recoverable == 0);
    CHECK(errorCode(err) == 942);
    CHECK(strncmp(lastError, "ORA-00942", 9) == 0);
    OCIHandleFree(st, OCI_HTYPE_STMT);

    /* bind positions are known right after prepare */
    struct {
        const char* sql;
        ub4 count;
    } binds[] = {
        {"SELECT :a, :b, :a FROM DUAL", 3},
        {"BEGIN :x := :y; :x := :x + 1; END;", 2},
        {"SELECT ':no' FROM DUAL -- :none", 0},
    };
    for (size_t k = 0; k < sizeof binds / sizeof binds[0]; ++k) {
        st = prepare(binds[k].sql);
        ub4 n = 99;
        CHECK(ok(OCIAttrGet(st, OCI_HTYPE_STMT, &n, NULL, OCI_ATTR_BIND_COUNT, err)) == OCI_SUCCESS);
        CHECK(n == binds[k].count);
        OCIHandleFree(st, OCI_HTYPE_STMT);
    }
    /* Asks for the bind names with arrays of two and then of three entries against a statement
       holding three binds. The array size is the third argument, so it must not exceed the length
       of the arrays passed. */
    st = prepare("SELECT :a, :b, :a FROM DUAL");
    OraText* names[2];
    ub1 nameLens[2], dup[2];
    OraText* indNames[2];
    ub1 indLens[2];
    OCIBind* handles[2];
    sb4 found = 0;
    CHECK(OCIStmtGetBindInfo(st, err, 2, 1, &found, names, nameLens, indNames, indLens, dup, handles) ==
          OCI_SUCCESS);
    /* The sign carries the message: the size is the total of three, and the minus says that the
       arrays of two could not take them all. Only the first two entries are filled then. */
    CHECK(found == -3); /* more than the two asked for */
    CHECK(nameLens[0] == 1 && names[0][0] == 'A' && dup[0] == 0);
    OraText* names3[3];
    ub1 nameLens3[3], dup3[3], indLens3[3];
    OraText* indNames3[3];
    OCIBind* handles3[3];
    CHECK(OCIStmtGetBindInfo(st, err, 3, 1, &found, names3, nameLens3, indNames3, indLens3, dup3, handles3) ==
          OCI_SUCCESS);
    /* When the arrays are just large enough either sign is accepted; what matters is the total of
       three. Names come back in upper case, and the third entry is the second :a, so it is flagged
       as a duplicate. */
    CHECK(found == -3 || found == 3);
    CHECK(names3[2][0] == 'A' && dup3[2] == 1);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    st = prepare("SELECT 1 FROM DUAL");
    /* A statement without binds answers OCI_NO_DATA, so callers have to treat that code as "none"
       and not as a failure. */
    CHECK(OCIStmtGetBindInfo(st, err, 2, 1, &found, names, nameLens, indNames, indLens, dup, handles) ==
          OCI_NO_DATA);
    OCIHandleFree(st, OCI_HTYPE_STMT);
}

/* Array insert in which some rows fail while the others stay. Row 2 exists beforehand and the ids
   are 1, 2, 3, 3, 5, so iteration 1 hits the existing key and iteration 3 repeats iteration 2.
   Three rows go in, two fail, and the table ends with four. */
static void testBatchErrors(Connection* c)
{
    current = "batch errors";
    run(c, "CREATE TABLE BATCH_T (ID NUMBER PRIMARY KEY, NAME VARCHAR2(10))");
    run(c, "INSERT INTO BATCH_T VALUES (2, 'two')");
    OCIStmt* st = prepare("INSERT INTO BATCH_T VALUES (:1, :2)");
    int ids[5] = {1, 2, 3, 3, 5};
    char names[5][11] = {"one", "dup", "three", "again", "0123456789"};
    OCIBind* b1 = NULL;
    OCIBind* b2 = NULL;
    /* The value size is also the distance from one row to the next in the array, so it has to be
       the size of one element and not of the whole array. names has 11 bytes per row to hold ten
       characters and the terminating zero. */
    OCIBindByPos(st, &b1, err, 1, ids, sizeof ids[0], SQLT_INT, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByPos(st, &b2, err, 2, names, sizeof names[0], SQLT_STR, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    CHECK(OCIStmtExecute(c->svc, st, err, 5, 0, NULL, NULL, OCI_BATCH_ERRORS | OCI_RETURN_ROW_COUNT_ARRAY) ==
          OCI_SUCCESS_WITH_INFO);
    /* 24381 only says that some rows failed. The error of each failed row is held separately and
       is fetched in the loop below. */
    CHECK(errorCode(err) == 24381);
    ub4 rows = 0, errors = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &rows, NULL, OCI_ATTR_ROW_COUNT, err);
    OCIAttrGet(st, OCI_HTYPE_STMT, &errors, NULL, OCI_ATTR_NUM_DML_ERRORS, err);
    CHECK(rows == 3);
    CHECK(errors == 2);
    /* the rows of each iteration, the failed ones with none */
    oraub8* rowCounts = NULL;
    ub4 iterations = 0;
    CHECK(ok(OCIAttrGet(st, OCI_HTYPE_STMT, &rowCounts, &iterations, OCI_ATTR_DML_ROW_COUNT_ARRAY, err)) ==
          OCI_SUCCESS);
    CHECK(iterations == 5 && rowCounts && rowCounts[0] == 1 && rowCounts[1] == 0 && rowCounts[2] == 1 &&
          rowCounts[3] == 0 && rowCounts[4] == 1);
    const ub4 expectedRows[2] = {1, 3};
    for (ub4 i = 0; i < errors && i < 2; ++i) {
        OCIError* rowErr = NULL;
        OCIHandleAlloc(env, (void**)&rowErr, OCI_HTYPE_ERROR, 0, NULL);
        /* Here the index starts at 0, unlike the column parameters in testDescribe, which start at
           1. Each row error has its iteration, also counted from 0, and its own code: 1 for the
           violated unique key at iterations 1 and 3. */
        CHECK(OCIParamGet(err, OCI_HTYPE_ERROR, err, (void**)&rowErr, i) == OCI_SUCCESS);
        ub4 rowOffset = 99;
        CHECK(OCIAttrGet(rowErr, OCI_HTYPE_ERROR, &rowOffset, NULL, OCI_ATTR_DML_ROW_OFFSET, err) ==
              OCI_SUCCESS);
        CHECK(rowOffset == expectedRows[i]);
        CHECK(errorCode(rowErr) == 1);
        OCIHandleFree(rowErr, OCI_HTYPE_ERROR);
    }
    CHECK(atoi(queryText(c, "SELECT COUNT(*) FROM BATCH_T")) == 4);
    /* without the mode the first failing row fails the call */
    ids[0] = 10;
    /* Both rows now carry 10, so the second one violates the key the first has just taken. No new
       bind is needed: the binds hold the address of ids, and the values are read at each execute. */
    ids[1] = 10;
    CHECK(OCIStmtExecute(c->svc, st, err, 2, 0, NULL, NULL, OCI_DEFAULT) == OCI_ERROR);
    CHECK(errorCode(err) == 1);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    /* The table itself stays, since DDL commits on its own; only the inserted rows are undone. */
    run(c, "ROLLBACK");
}

/* ---- binds of every type and array fetch ----------------------------------------------------- */
static void testBindsAndArrayFetch(Connection* c)
{
    current = "binds";
    CHECK(run(c, "CREATE TABLE ALL_TYPES (N_INT NUMBER, N_DEC NUMBER, N_FLT NUMBER, V VARCHAR2(40), "
                 "C CHAR(6), D DATE, R RAW(16), T TIMESTAMP, CL CLOB, BL BLOB)") == OCI_SUCCESS);
    OCIStmt* st = prepare("INSERT INTO ALL_TYPES VALUES (:nint, :ndec, :nflt, :v, :c, :d, :r, :t, :cl, :bl)");
    OCIBind* b[12] = {0};
    /* Has to stay at 26 or less, because i + 1 is used as a day of the month and several checks
       assume rows 10 and up have two digits. It must also not be a multiple of BATCH, or the last
       fetch would be an empty one and the count of batches further down would be off by one. */
    enum { ROWS = 20 };
    int ints[ROWS];
    OCINumber decs[ROWS];
    double dbls[ROWS];
    char texts[ROWS][41];
    char chars[ROWS][6];
    ub2 charLens[ROWS];
    ub1 dates[ROWS][7];
    ub1 raws[ROWS][4];
    ub2 rawLens[ROWS];
    OCIDateTime* stamps[ROWS];
    OCILobLocator* clobs[ROWS];
    OCILobLocator* blobs[ROWS];
    sb2 textInd[ROWS];
    /* Allocates all timestamp descriptors in one call; they are released the same way at the end,
       by OCIArrayDescriptorFree on the array, and not one by one. */
    CHECK(OCIArrayDescriptorAlloc(env, (void**)stamps, OCI_DTYPE_TIMESTAMP, ROWS, 0, NULL) == OCI_SUCCESS);
    for (int i = 0; i < ROWS; ++i) {
        ints[i] = i - 5;
        char num[64];
        snprintf(num, sizeof num, "1234567890.%03d", i);
        CHECK(ok(OCINumberFromText(err, (const OraText*)num, (ub4)strlen(num), (const OraText*)"TM9", 3, NULL,
                                   0, &decs[i])) == OCI_SUCCESS);
        dbls[i] = i + 0.25;
        snprintf(texts[i], sizeof texts[i], "row %02d 日本語", i);
        /* Row 7 becomes NULL through its indicator although its buffer holds text. The fetch loop
           expects exactly this row to come back with indicator -1. */
        textInd[i] = (i == 7) ? -1 : 0;
        /* Two bytes without a terminator; the length array tells how much is valid. The CHAR(6)
           column pads the value, so it comes back as "ab" followed by four blanks. */
        memcpy(chars[i], "ab", 2);
        charLens[i] = 2;
        /* The seven-byte DATE form: century and year are stored plus 100, hour, minute and second
           plus 1. Row 0 is therefore 2024-03-01 10:30:00, and the day grows with the row. */
        dates[i][0] = 120;
        dates[i][1] = 124;
        dates[i][2] = 3;
        dates[i][3] = (ub1)(i + 1);
        dates[i][4] = 11;
        dates[i][5] = 31;
        dates[i][6] = 1;
        raws[i][0] = 0xDE;
        raws[i][1] = 0xAD;
        raws[i][2] = (ub1)i;
        /* Three of the four bytes are valid. The last one is never set, and this length keeps it
           from being sent. */
        rawLens[i] = 3;
        CHECK(OCIDateTimeConstruct(env, err, stamps[i], 2024, 5, (ub1)(i + 1), 8, 9, 10, 123456000u, NULL,
                                   0) == OCI_SUCCESS);
        OCIDescriptorAlloc(env, (void**)&clobs[i], OCI_DTYPE_LOB, 0, NULL);
        OCIDescriptorAlloc(env, (void**)&blobs[i], OCI_DTYPE_LOB, 0, NULL);
        CHECK(ok(OCILobCreateTemporary(c->svc, err, clobs[i], 0, 1, OCI_TEMP_CLOB, 0,
                                       OCI_DURATION_SESSION)) == OCI_SUCCESS);
        CHECK(ok(OCILobCreateTemporary(c->svc, err, blobs[i], 0, 1, OCI_TEMP_BLOB, 0,
                                       OCI_DURATION_SESSION)) == OCI_SUCCESS);
        char lobText[32];
        snprintf(lobText, sizeof lobText, "clob %d", i);
        /* amount is both input and output of OCILobWrite: it goes in as the bytes to write and
           comes back as what was written, so it is set anew before each write. The offset of 1 is
           the first position of the LOB. */
        ub4 amount = (ub4)strlen(lobText);
        CHECK(ok(OCILobWrite(c->svc, err, clobs[i], &amount, 1, lobText, amount, OCI_ONE_PIECE, NULL, NULL, 0,
                             1)) == OCI_SUCCESS);
        amount = 2;
        CHECK(ok(OCILobWrite(c->svc, err, blobs[i], &amount, 1, raws[i], 2, OCI_ONE_PIECE, NULL, NULL, 0,
                             1)) == OCI_SUCCESS);
    }
    OCIBindByName(st, &b[0], err, (const OraText*)":nint", -1, ints, sizeof ints[0], SQLT_INT, NULL, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[1], err, (const OraText*)":ndec", -1, decs, sizeof decs[0], SQLT_VNU, NULL, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[2], err, (const OraText*)":nflt", -1, dbls, sizeof dbls[0], SQLT_BDOUBLE, NULL, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    /* Carries an indicator per row, and :c and :r carry a length per row; the other binds take
       neither. A text bound as SQLT_STR needs no length because it ends at its zero byte. */
    OCIBindByName(st, &b[3], err, (const OraText*)":v", -1, texts, sizeof texts[0], SQLT_STR, textInd, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[4], err, (const OraText*)":c", -1, chars, sizeof chars[0], SQLT_AFC, NULL, charLens,
                  NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[5], err, (const OraText*)":d", -1, dates, 7, SQLT_DAT, NULL, NULL, NULL, 0, NULL,
                  OCI_DEFAULT);
    OCIBindByName(st, &b[6], err, (const OraText*)":r", -1, raws, sizeof raws[0], SQLT_BIN, NULL, rawLens,
                  NULL, 0, NULL, OCI_DEFAULT);
    /* For timestamps and LOBs the array holds descriptor pointers, so the element size is that of
       a pointer and not of the value behind it. */
    OCIBindByName(st, &b[7], err, (const OraText*)":t", -1, stamps, sizeof stamps[0], SQLT_TIMESTAMP, NULL,
                  NULL, NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[8], err, (const OraText*)":cl", -1, clobs, sizeof clobs[0], SQLT_CLOB, NULL, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[9], err, (const OraText*)":bl", -1, blobs, sizeof blobs[0], SQLT_BLOB, NULL, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    /* the NUMBER bind is a VNU: each element is the length byte and the digits */
    CHECK(ok(OCIStmtExecute(c->svc, st, err, ROWS, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    ub4 rowCount = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &rowCount, NULL, OCI_ATTR_ROW_COUNT, err);
    CHECK(rowCount == ROWS);
    /* the ROWID of the last row written */
    OCIRowid* rowid = NULL;
    OCIDescriptorAlloc(env, (void**)&rowid, OCI_DTYPE_ROWID, 0, NULL);
    ub4 rowidSize = 0; /* clients take a size of 0 for no row */
    CHECK(ok(OCIAttrGet(st, OCI_HTYPE_STMT, rowid, &rowidSize, OCI_ATTR_ROWID, err)) == OCI_SUCCESS);
    CHECK(rowidSize > 0);
    char rowidText[40];
    ub2 rowidLen = sizeof rowidText;
    CHECK(ok(OCIRowidToChar(rowid, (OraText*)rowidText, &rowidLen, err)) == OCI_SUCCESS);
    /* The call reports the length, so the text is closed here before it goes into SQL. The
       comparison keeps the index inside the array should the length fill all 40 bytes. */
    rowidText[rowidLen < sizeof rowidText ? rowidLen : sizeof rowidText - 1] = '\0';
    OCIDescriptorFree(rowid, OCI_DTYPE_ROWID);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    char sql[200];
    snprintf(sql, sizeof sql, "SELECT N_INT FROM ALL_TYPES WHERE ROWID = '%s'", rowidText);
    /* The last iteration has i = 19, and N_INT is i - 5, which gives 14. */
    CHECK(strcmp(queryText(c, sql), "14") == 0);
    /* and of the row an UPDATE wrote */
    st = prepare("UPDATE ALL_TYPES SET V = 'updated' WHERE N_INT = 3");
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIDescriptorAlloc(env, (void**)&rowid, OCI_DTYPE_ROWID, 0, NULL);
    CHECK(ok(OCIAttrGet(st, OCI_HTYPE_STMT, rowid, NULL, OCI_ATTR_ROWID, err)) == OCI_SUCCESS);
    rowidLen = sizeof rowidText;
    CHECK(ok(OCIRowidToChar(rowid, (OraText*)rowidText, &rowidLen, err)) == OCI_SUCCESS);
    rowidText[rowidLen < sizeof rowidText ? rowidLen : sizeof rowidText - 1] = '\0';
    OCIDescriptorFree(rowid, OCI_DTYPE_ROWID);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    snprintf(sql, sizeof sql, "SELECT V FROM ALL_TYPES WHERE ROWID = '%s'", rowidText);
    CHECK(strcmp(queryText(c, sql), "updated") == 0);
    /* Puts back what the UPDATE changed: N_INT 3 belongs to i = 8. Without this the array fetch
       below would find "updated" where it expects the generated text. */
    run(c, "UPDATE ALL_TYPES SET V = 'row 08 日本語' WHERE N_INT = 3");
    /* The temporary LOBs may go only after the execute that read them. For each one the LOB is
       freed first, because that call still needs the locator that the descriptor holds. */
    for (int i = 0; i < ROWS; ++i) {
        OCILobFreeTemporary(c->svc, err, clobs[i]);
        OCILobFreeTemporary(c->svc, err, blobs[i]);
        OCIDescriptorFree(clobs[i], OCI_DTYPE_LOB);
        OCIDescriptorFree(blobs[i], OCI_DTYPE_LOB);
    }

    /* the other bind forms, one row */
    st = prepare("INSERT INTO ALL_TYPES (N_INT, N_DEC, N_FLT, V, D) VALUES (:1, :2, :3, :4, :5)");
    /* Above the largest signed 32-bit value, so it would come out negative if the type were taken
       as signed. It also serves as the key of this row: the checks find it by this number, and the
       array fetch leaves it out with N_INT < 100. */
    unsigned int uin = 4000000000u;
    OCINumber num;
    CHECK(ok(OCINumberFromText(err, (const OraText*)"-0.000123", 9, (const OraText*)"TM9", 3, NULL, 0,
                               &num)) == OCI_SUCCESS);
    float flt = 1.5f;
    /* A text with its length in front: two bytes of length, then the characters. Only the first
       five of the 20 bytes count, with no terminator needed. */
    struct {
        ub2 len;
        char text[20];
    } vcs = {5, "hello"};
    OCIDate odt = {2023, 12, 31, {23, 59, 58}};
    OCIBindByPos(st, &b[0], err, 1, &uin, sizeof uin, SQLT_UIN, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    /* SQLT_NUM is the number without its leading length byte, so the pointer skips that byte and
       its value is passed as the size. The VNU binds above send the length byte along. */
    OCIBindByPos(st, &b[1], err, 2, &num.OCINumberPart[1], num.OCINumberPart[0], SQLT_NUM, NULL, NULL, NULL,
                 0, NULL, OCI_DEFAULT);
    OCIBindByPos(st, &b[2], err, 3, &flt, sizeof flt, SQLT_FLT, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByPos(st, &b[3], err, 4, &vcs, sizeof vcs, SQLT_VCS, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByPos(st, &b[4], err, 5, &odt, sizeof odt, SQLT_ODT, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    CHECK(strcmp(queryText(c, "SELECT TO_CHAR(N_DEC) FROM ALL_TYPES WHERE N_INT = 4000000000"), "-.000123") ==
          0);
    CHECK(strcmp(queryText(c, "SELECT V FROM ALL_TYPES WHERE N_INT = 4000000000"), "hello") == 0);
    CHECK(strcmp(queryText(
                     c, "SELECT TO_CHAR(D, 'YYYY-MM-DD HH24:MI:SS') FROM ALL_TYPES WHERE N_INT = 4000000000"),
                 "2023-12-31 23:59:58") == 0);

    /* array fetch: batches of 7, the last one partial with OCI_NO_DATA */
    current = "array fetch";
    /* The order by N_INT makes row i of the result the row inserted as i, with N_INT running from
       -5 to 14, so the loop can compute each expected value from its own counter. */
    st = prepare(
        "SELECT N_INT, N_DEC, N_FLT, V, C, D, R, T, CL FROM ALL_TYPES WHERE N_INT < 100 ORDER BY N_INT");
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    enum { BATCH = 7 };
    /* Eight bytes per element, while the rows were inserted from four-byte ints; the define's size
       decides which width SQLT_INT writes. */
    long long outInt[BATCH];
    OCINumber outDec[BATCH];
    double outFlt[BATCH];
    char outText[BATCH][60];
    sb2 outTextInd[BATCH];
    ub2 outTextLen[BATCH];
    char outChar[BATCH][7];
    ub1 outDate[BATCH][7];
    ub1 outRaw[BATCH][16];
    ub2 outRawLen[BATCH];
    OCIDateTime* outStamp[BATCH];
    OCILobLocator* outClob[BATCH];
    CHECK(OCIArrayDescriptorAlloc(env, (void**)outStamp, OCI_DTYPE_TIMESTAMP, BATCH, 0, NULL) == OCI_SUCCESS);
    CHECK(OCIArrayDescriptorAlloc(env, (void**)outClob, OCI_DTYPE_LOB, BATCH, 0, NULL) == OCI_SUCCESS);
    OCIDefine* d[9] = {0};
    OCIDefineByPos(st, &d[0], err, 1, outInt, sizeof outInt[0], SQLT_INT, NULL, NULL, NULL, OCI_DEFAULT);
    OCIDefineByPos(st, &d[1], err, 2, outDec, sizeof outDec[0], SQLT_VNU, NULL, NULL, NULL, OCI_DEFAULT);
    OCIDefineByPos(st, &d[2], err, 3, outFlt, sizeof outFlt[0], SQLT_BDOUBLE, NULL, NULL, NULL, OCI_DEFAULT);
    /* SQLT_CHR writes no terminating zero, so the length array is the only way to know where a
       text ends. The indicator array is needed because row 7 is NULL. */
    OCIDefineByPos(st, &d[3], err, 4, outText, sizeof outText[0], SQLT_CHR, outTextInd, outTextLen, NULL,
                   OCI_DEFAULT);
    OCIDefineByPos(st, &d[4], err, 5, outChar, sizeof outChar[0], SQLT_STR, NULL, NULL, NULL, OCI_DEFAULT);
    OCIDefineByPos(st, &d[5], err, 6, outDate, 7, SQLT_DAT, NULL, NULL, NULL, OCI_DEFAULT);
    OCIDefineByPos(st, &d[6], err, 7, outRaw, sizeof outRaw[0], SQLT_BIN, NULL, outRawLen, NULL, OCI_DEFAULT);
    OCIDefineByPos(st, &d[7], err, 8, outStamp, sizeof outStamp[0], SQLT_TIMESTAMP, NULL, NULL, NULL,
                   OCI_DEFAULT);
    OCIDefineByPos(st, &d[8], err, 9, outClob, sizeof outClob[0], SQLT_CLOB, NULL, NULL, NULL, OCI_DEFAULT);
    /* Set on the define of the CLOB column before the first fetch, so that it applies to all
       batches. The lengths are still asked for with OCILobGetLength below. */
    ub4 prefetch = 4096;
    CHECK(ok(OCIAttrSet(d[8], OCI_HTYPE_DEFINE, &prefetch, sizeof prefetch, OCI_ATTR_LOBPREFETCH_LENGTH,
                        err)) == OCI_SUCCESS);
    int seen = 0, batches = 0;
    for (;;) {
        /* Twenty rows in batches of 7 come as 7, 7 and 6. The last fetch returns OCI_NO_DATA and
           still delivers its 6 rows, so the loop takes the rows first and looks at the code
           afterwards; leaving at OCI_NO_DATA straight away would lose them. */
        sword rc = ok(OCIStmtFetch2(st, err, BATCH, OCI_FETCH_NEXT, 0, OCI_DEFAULT));
        ub4 got = 0;
        OCIAttrGet(st, OCI_HTYPE_STMT, &got, NULL, OCI_ATTR_ROWS_FETCHED, err);
        ++batches;
        for (ub4 r = 0; r < got; ++r, ++seen) {
            const int i = seen; /* rows come in the order inserted: N_INT = i - 5 */
            CHECK(outInt[r] == i - 5);
            char text[64];
            ub4 size = sizeof text;
            OCINumber n;
            memcpy(n.OCINumberPart, outDec[r].OCINumberPart, sizeof n.OCINumberPart);
            CHECK(OCINumberToText(err, &n, (const OraText*)"TM9", 3, NULL, 0, &size, (OraText*)text) ==
                  OCI_SUCCESS);
            char expected[64];
            snprintf(expected, sizeof expected, "1234567890.%03d", i);
            /* TM9 gives the shortest form, so the expected text loses its trailing zeros:
               "1234567890.010" becomes "1234567890.01". For i = 0 only "1234567890." remains, and
               the next line takes off the point. The loop stops at the point at the latest, so
               zeros of the whole part are not touched. */
            while (expected[strlen(expected) - 1] == '0')
                expected[strlen(expected) - 1] = '\0';
            if (expected[strlen(expected) - 1] == '.') expected[strlen(expected) - 1] = '\0';
            CHECK(strcmp(text, expected) == 0);
            CHECK(outFlt[r] == i + 0.25);
            if (i == 7) {
                CHECK(outTextInd[r] == -1);
            } else {
                char want[41];
                snprintf(want, sizeof want, "row %02d 日本語", i);
                CHECK(outTextInd[r] == 0 && outTextLen[r] == strlen(want) &&
                      memcmp(outText[r], want, outTextLen[r]) == 0);
            }
            CHECK(strcmp(outChar[r], "ab    ") == 0);
            CHECK(outDate[r][0] == 120 && outDate[r][1] == 124 && outDate[r][2] == 3 &&
                  outDate[r][3] == i + 1 && outDate[r][4] == 11);
            CHECK(outRawLen[r] == 3 && outRaw[r][0] == 0xDE && outRaw[r][2] == (ub1)i);
            sb2 year = 0;
            ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
            ub4 fsec = 0;
            CHECK(OCIDateTimeGetDate(env, err, outStamp[r], &year, &month, &day) == OCI_SUCCESS);
            CHECK(OCIDateTimeGetTime(env, err, outStamp[r], &hour, &minute, &second, &fsec) == OCI_SUCCESS);
            CHECK(year == 2024 && month == 5 && day == i + 1 && hour == 8 && minute == 9 && second == 10 &&
                  fsec == 123456000u);
            ub4 length = 0;
            CHECK(ok(OCILobGetLength(c->svc, err, outClob[r], &length)) == OCI_SUCCESS);
            /* "clob 9" has six characters and "clob 10" has seven. */
            CHECK(length == (i < 10 ? 6u : 7u));
        }
        if (rc != OCI_SUCCESS) {
            CHECK(rc == OCI_NO_DATA);
            CHECK(got == ROWS % BATCH);
            break;
        }
    }
    CHECK(seen == ROWS);
    /* Rounds the division up: (20 + 7 - 1) / 7 is 3. */
    CHECK(batches == (ROWS + BATCH - 1) / BATCH);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    CHECK(OCIArrayDescriptorFree((void**)outStamp, OCI_DTYPE_TIMESTAMP) == OCI_SUCCESS);
    CHECK(OCIArrayDescriptorFree((void**)outClob, OCI_DTYPE_LOB) == OCI_SUCCESS);
    CHECK(OCIArrayDescriptorFree((void**)stamps, OCI_DTYPE_TIMESTAMP) == OCI_SUCCESS);

    /* SYSTIMESTAMP into a TIMESTAMP descriptor */
    current = "systimestamp";
    OCIDateTime* now = NULL;
    OCIDescriptorAlloc(env, (void**)&now, OCI_DTYPE_TIMESTAMP, 0, NULL);
    st = prepare("SELECT SYSTIMESTAMP FROM DUAL");
    OCIDefine* nd = NULL;
    /* The define takes the address of the descriptor pointer and comes before the execute, because
       one iteration on a query fetches the first row within the execute itself. */
    OCIDefineByPos(st, &nd, err, 1, &now, sizeof now, SQLT_TIMESTAMP, NULL, NULL, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    sb2 year = 0;
    ub1 month = 0, day = 0;
    CHECK(OCIDateTimeGetDate(env, err, now, &year, &month, &day) == OCI_SUCCESS);
    OCIDate today;
    OCIDateSysDate(err, &today);
    /* Compares only year and month of the server's time with the client's system date. */
    CHECK(year == today.OCIDateYYYY && month == today.OCIDateMM);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    OCIDescriptorFree(now, OCI_DTYPE_TIMESTAMP);
    run(c, "COMMIT");
}

/* ---- LOBs ------------------------------------------------------------------------------------ */
/* Values of dynamic binds: an IN value from a context, the rows a RETURNING clause gives kept
   as texts of up to 39 bytes, taken in pieces of at most 4 bytes. */
typedef struct {
    /* How many rows the clause returned, read from the bind on the callback's first call. It stays
       untouched when no row is returned, which the last check of testScrollAndReturning makes use
       of. */
    ub4 rows;
    char text[8][40];
    /* OCI gets the address of this field: it goes out as the room on offer and holds the length of
       the piece by the time of the next call. */
    ub4 pieceLength;
    /* Bytes already filled per row, which is also where the row's next piece starts. */
    ub4 used[8];
    sb2 ind;
    ub2 rcode;
} Returned;

/* IN callback that hands out the int behind ctx in one piece. It gives the address and not a copy,
   so a changed variable is picked up by the next execute without binding again. */
static sb4 giveInt(void* ctx, OCIBind* bind, ub4 iter, ub4 index, void** buf, ub4* len, ub1* piece,
                   void** ind)
{
    (void)bind, (void)iter, (void)index, (void)ind;
    *buf = ctx;
    *len = sizeof(int);
    *piece = OCI_ONE_PIECE;
    return OCI_CONTINUE;
}

static sb4 giveNull(void* ctx, OCIBind* bind, ub4 iter, ub4 index, void** buf, ub4* len, ub1* piece,
                    void** ind)
{
    /* Static because OCI reads the indicator through the pointer after this function has returned. */
    static sb2 null = -1;
    (void)ctx, (void)bind, (void)iter, (void)index;
    *buf = NULL;
    *len = 0;
    *piece = OCI_ONE_PIECE;
    *ind = &null;
    /* The binds of a RETURNING clause have no input, but a dynamic bind is asked for one all the
       same, so this answers with an empty buffer and a NULL indicator. */
    return OCI_CONTINUE;
}

/* OUT callback that offers room for the next piece of returned row number index. For "CLARK" the
   first call offers bytes 0 to 3 and takes "CLAR"; the second adds that 4 to used and offers bytes
   4 to 7, into which "K" goes. The same function serves integers, which fit in one piece. */
static sb4 takeReturned(void* ctx, OCIBind* bind, ub4 iter, ub4 index, void** buf, ub4** len, ub1* piece,
                        void** ind, ub2** rcode)
{
    Returned* r = (Returned*)ctx;
    (void)iter;
    /* The row count is known once the first row is delivered, so it is read once per execute.
       OCI_ONE_PIECE on entry marks the first call for a row, and index 0 the first row. */
    if (index == 0 && *piece == OCI_ONE_PIECE)
        OCIAttrGet(bind, OCI_HTYPE_BIND, &r->rows, NULL, OCI_ATTR_ROWS_RETURNED, err);
    /* There is room for eight rows. Any value other than OCI_CONTINUE ends the delivery, so a
       ninth row fails the execute instead of writing past the arrays. */
    if (index >= 8) return OCI_CONTINUE - 1;
    if (*piece == OCI_ONE_PIECE)
        r->used[index] = 0;
    else
        r->used[index] += r->pieceLength; /* the length the last piece took */
    /* Refuses a piece that would reach the last of the 40 bytes. That byte keeps the zero it was
       initialised with, so strcmp on the text always finds an end. */
    if (r->used[index] + 4 >= sizeof r->text[index]) return OCI_CONTINUE - 1;
    *buf = r->text[index] + r->used[index];
    r->pieceLength = 4;
    *len = &r->pieceLength;
    *ind = &r->ind;
    *rcode = &r->rcode;
    return OCI_CONTINUE;
}

/* A scrollable cursor in every direction, and DML that returns values into binds. */
static void testScrollAndReturning(Connection* c)
{
    current = "scroll and returning";
    OCIStmt* st = prepare("SELECT EMPNO FROM EMP ORDER BY EMPNO");
    /* The mode has to be given at execute; fetching in directions other than forward depends on
       it. */
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_STMT_SCROLLABLE_READONLY)) == OCI_SUCCESS);
    int empno = 0;
    ub4 position = 0;
    OCIDefine* def = NULL;
    OCIDefineByPos(st, &def, err, 1, &empno, sizeof empno, SQLT_INT, NULL, NULL, NULL, OCI_DEFAULT);
    static const struct {
        ub2 orientation;
        sb4 offset;
        int empno;
        /* The steps build on each other and cannot be reordered: from the absolute row 4, relative
           2 leads to row 6 and the next fetch to row 7. The first step fixes the number of rows at
           14, so the absolute 15 after the loop finds nothing. */
        ub4 position;
    } steps[] = {{OCI_FETCH_LAST, 0, 7934, 14},    {OCI_FETCH_PRIOR, 0, 7902, 13},
                 {OCI_FETCH_FIRST, 0, 7369, 1},    {OCI_FETCH_ABSOLUTE, 4, 7566, 4},
                 {OCI_FETCH_RELATIVE, 2, 7698, 6}, {OCI_FETCH_NEXT, 0, 7782, 7}};
    for (size_t k = 0; k < sizeof steps / sizeof steps[0]; ++k) {
        CHECK(ok(OCIStmtFetch2(st, err, 1, steps[k].orientation, steps[k].offset, OCI_DEFAULT)) ==
              OCI_SUCCESS);
        CHECK(empno == steps[k].empno);
        OCIAttrGet(st, OCI_HTYPE_STMT, &position, NULL, OCI_ATTR_CURRENT_POSITION, err);
        CHECK(position == steps[k].position);
    }
    CHECK(OCIStmtFetch2(st, err, 1, OCI_FETCH_ABSOLUTE, 15, OCI_DEFAULT) == OCI_NO_DATA);
    OCIHandleFree(st, OCI_HTYPE_STMT);

    st = prepare("UPDATE EMP SET SAL = SAL + 1 WHERE EMPNO = :e RETURNING SAL, ENAME INTO :s, :n");
    int target = 7839, sal = 0;
    char name[11] = "";
    OCIBind* b[3] = {NULL, NULL, NULL};
    OCIBindByName(st, &b[0], err, (const OraText*)":e", -1, &target, sizeof target, SQLT_INT, NULL, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[1], err, (const OraText*)":s", -1, &sal, sizeof sal, SQLT_INT, NULL, NULL, NULL, 0,
                  NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[2], err, (const OraText*)":n", -1, name, sizeof name, SQLT_STR, NULL, NULL, NULL, 0,
                  NULL, OCI_DEFAULT);
    ub1 returning = 0;
    /* Asked for before the execute: whether a statement returns values is known from its text,
       right after prepare. */
    OCIAttrGet(st, OCI_HTYPE_STMT, &returning, NULL, OCI_ATTR_STMT_IS_RETURNING, err);
    CHECK(returning == 1);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    /* The raise is 1, so the value returned is the one after the update of a salary of 5000. The
       ROLLBACK below restores it for later runs of the statement. */
    CHECK(sal == 5001);
    CHECK(strcmp(name, "KING") == 0);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    run(c, "ROLLBACK");

    /* as client libraries do it: every bind dynamic, the returned rows through the out callback
       in buffers of 4 bytes, so that a name comes in pieces */
    st = prepare("UPDATE EMP SET SAL = SAL WHERE DEPTNO = :d RETURNING ENAME, EMPNO INTO :n, :e");
    OCIAttrGet(st, OCI_HTYPE_STMT, &returning, NULL, OCI_ATTR_STMT_IS_RETURNING, err);
    CHECK(returning == 1);
    /* Zeroed because takeReturned does not write terminators: the zero bytes left in text are what
       ends each name. */
    Returned names = {0}, numbers = {0};
    int dept = 10;
    /* OCI_DATA_AT_EXEC with a NULL buffer only declares type and largest size. The call also fills
       in the bind handle that OCIBindDynamic needs to attach the callbacks, so the two have to
       come in this order. */
    CHECK(ok(OCIBindByName(st, &b[0], err, (const OraText*)":d", -1, NULL, sizeof dept, SQLT_INT, NULL, NULL,
                           NULL, 0, NULL, OCI_DATA_AT_EXEC)) == OCI_SUCCESS);
    CHECK(ok(OCIBindDynamic(b[0], err, &dept, giveInt, NULL, NULL)) == OCI_SUCCESS);
    OCIBindByName(st, &b[1], err, (const OraText*)":n", -1, NULL, 40, SQLT_CHR, NULL, NULL, NULL, 0, NULL,
                  OCI_DATA_AT_EXEC);
    CHECK(ok(OCIBindDynamic(b[1], err, NULL, giveNull, &names, takeReturned)) == OCI_SUCCESS);
    OCIBindByName(st, &b[2], err, (const OraText*)":e", -1, NULL, 4, SQLT_INT, NULL, NULL, NULL, 0, NULL,
                  OCI_DATA_AT_EXEC);
    CHECK(ok(OCIBindDynamic(b[2], err, NULL, giveNull, &numbers, takeReturned)) == OCI_SUCCESS);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(names.rows == 3 && numbers.rows == 3);
    CHECK(strcmp(names.text[0], "CLARK") == 0 && strcmp(names.text[1], "KING") == 0 &&
          strcmp(names.text[2], "MILLER") == 0);
    int first = 0;
    /* The text buffer holds the raw bytes of an int here. Copying them avoids reading a char array
       through an int pointer. 7782 belongs to the first row, the same one as "CLARK". */
    memcpy(&first, numbers.text[0], sizeof first);
    CHECK(first == 7782);
    /* no row: the callback is not called */
    dept = 99;
    /* 7 is a mark that the callback would overwrite. Department 99 has no employees, so it has to
       survive the execute. giveInt reads dept anew, which makes the changed value count without
       another bind. */
    names.rows = 7;
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(names.rows == 7);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    run(c, "ROLLBACK");
}

static void testLobs(Connection* c)
{
    current = "lobs";
    run(c, "CREATE TABLE LOB_T (ID NUMBER, CL CLOB, BL BLOB)");
    CHECK(run(c, "INSERT INTO LOB_T VALUES (1, EMPTY_CLOB(), EMPTY_BLOB())") == OCI_SUCCESS);
    OCIStmt* st = prepare("SELECT CL, BL FROM LOB_T WHERE ID = 1");
    OCILobLocator* cl = NULL;
    OCILobLocator* bl = NULL;
    OCIDescriptorAlloc(env, (void**)&cl, OCI_DTYPE_LOB, 0, NULL);
    OCIDescriptorAlloc(env, (void**)&bl, OCI_DTYPE_LOB, 0, NULL);
    OCIDefine* d1 = NULL;
    OCIDefine* d2 = NULL;
    /* 5 is no value an indicator takes here, so the check for 0 shows that both were written. An
       empty LOB is not NULL: it has a locator, indicator 0 and length 0. */
    sb2 ind1 = 5, ind2 = 5;
    OCIDefineByPos(st, &d1, err, 1, &cl, sizeof cl, SQLT_CLOB, &ind1, NULL, NULL, OCI_DEFAULT);
    OCIDefineByPos(st, &d2, err, 2, &bl, sizeof bl, SQLT_BLOB, &ind2, NULL, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(ind1 == 0 && ind2 == 0);
    ub4 len = 99;
    CHECK(ok(OCILobGetLength(c->svc, err, cl, &len)) == OCI_SUCCESS && len == 0);
    len = 99;
    CHECK(ok(OCILobGetLength(c->svc, err, bl, &len)) == OCI_SUCCESS && len == 0);
    ub4 chunk = 0;
    CHECK(ok(OCILobGetChunkSize(c->svc, err, cl, &chunk)) == OCI_SUCCESS && chunk > 0);
    OCIHandleFree(st, OCI_HTYPE_STMT);

    /* a temporary CLOB bound by value */
    OCILobLocator* tmp = NULL;
    OCIDescriptorAlloc(env, (void**)&tmp, OCI_DTYPE_LOB, 0, NULL);
    CHECK(ok(OCILobCreateTemporary(c->svc, err, tmp, 0, 1, OCI_TEMP_CLOB, 0, OCI_DURATION_SESSION)) ==
          OCI_SUCCESS);
    const char* text = "temporary 値";
    /* Counts bytes, not characters: ten ASCII characters and one of three bytes make 13. */
    ub4 amount = (ub4)strlen(text);
    CHECK(ok(OCILobWrite(c->svc, err, tmp, &amount, 1, (void*)text, amount, OCI_ONE_PIECE, NULL, NULL, 0,
                         1)) == OCI_SUCCESS);
    st = prepare("INSERT INTO LOB_T (ID, CL) VALUES (2, :c)");
    OCIBind* b = NULL;
    OCIBindByName(st, &b, err, (const OraText*)":c", -1, &tmp, sizeof tmp, SQLT_CLOB, NULL, NULL, NULL, 0,
                  NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    /* The temporary LOB is gone before the row is read, so the query after it shows that the
       INSERT stored the contents and not a reference to the temporary. */
    OCILobFreeTemporary(c->svc, err, tmp);
    OCIDescriptorFree(tmp, OCI_DTYPE_LOB);
    CHECK(strcmp(queryText(c, "SELECT CL FROM LOB_T WHERE ID = 2"), text) == 0);
    OCIDescriptorFree(cl, OCI_DTYPE_LOB);
    OCIDescriptorFree(bl, OCI_DTYPE_LOB);
    run(c, "COMMIT");
}

/* ---- BFILEs through a directory object --------------------------------------------------- */
static void testBfiles(Connection* c, Connection* dba, const char* folder)
{
    current = "bfiles";
    char path[300], sql[400];
    snprintf(path, sizeof path, "%s/notes.txt", folder);
    FILE* f = fopen(path, "w");
    CHECK(f != NULL);
    if (!f) return;
    fputs("BFILE contents", f);
    fclose(f);
    snprintf(sql, sizeof sql, "CREATE OR REPLACE DIRECTORY C_FILES AS '%s'", folder);
    /* The directory is created and granted through dba, while the table, the BFILE value and the
       reading belong to the application user, who needs the READ grant for them. */
    CHECK(run(dba, sql) == OCI_SUCCESS);
    CHECK(run(dba, "GRANT READ ON DIRECTORY C_FILES TO ZELVAR") == OCI_SUCCESS);
    run(c, "CREATE TABLE BF_T (ID NUMBER, F BFILE)");
    CHECK(run(c, "INSERT INTO BF_T VALUES (1, BFILENAME('C_FILES', 'notes.txt'))") == OCI_SUCCESS);
    run(c, "COMMIT");
    OCIStmt* st = prepare("SELECT F FROM BF_T");
    OCILobLocator* file = NULL;
    OCIDescriptorAlloc(env, (void**)&file, OCI_DTYPE_FILE, 0, NULL);
    OCIDefine* d = NULL;
    OCIDefineByPos(st, &d, err, 1, &file, sizeof file, SQLT_BFILE, NULL, NULL, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    char dir[30], name[255];
    /* Both go in as the room available and come back as the lengths written. The names are
       compared by length because no terminator is relied on. */
    ub2 dl = sizeof dir, nl = sizeof name;
    CHECK(ok(OCILobFileGetName(env, err, file, (OraText*)dir, &dl, (OraText*)name, &nl)) == OCI_SUCCESS);
    CHECK(dl == 7 && memcmp(dir, "C_FILES", 7) == 0 && nl == 9 && memcmp(name, "notes.txt", 9) == 0);
    int exists = 0;
    CHECK(ok(OCILobFileExists(c->svc, err, file, &exists)) == OCI_SUCCESS && exists);
    CHECK(ok(OCILobFileOpen(c->svc, err, file, 1)) == OCI_SUCCESS);
    char buf[64] = {0};
    /* An amount of 0 asks for everything up to the end of the file, limited by the buffer. One
       byte less than the buffer is offered and buf starts zeroed, so the text is terminated for
       strcmp. amount comes back as 14, the length of the contents. */
    ub4 amount = 0;
    CHECK(ok(OCILobRead(c->svc, err, file, &amount, 1, buf, sizeof buf - 1, NULL, NULL, 0, 0)) ==
          OCI_SUCCESS);
    CHECK(amount == 14 && strcmp(buf, "BFILE contents") == 0);
    CHECK(ok(OCILobFileClose(c->svc, err, file)) == OCI_SUCCESS);
    OCIDescriptorFree(file, OCI_DTYPE_FILE);
    /* The row in BF_T stays and still names the directory, so the BFILE can no longer be opened
       after this. */
    run(dba, "DROP DIRECTORY C_FILES");
}

/* ---- PL/SQL with OUT binds --------------------------------------------------------------- */
static void testPlsql(Connection* c)
{
    current = "plsql";
    OCIStmt* st = prepare("BEGIN :n := :a * 6; :s := RPAD('x', 32767, 'y'); :d := TO_DATE('2024-01-02', "
                          "'YYYY-MM-DD'); :z := NULL; END;");
    int a = 7, n = 0;
    /* Room for the 32767 bytes that a PL/SQL VARCHAR2 can hold at most. SQLT_CHR adds no
       terminator, so the check goes by sLen and looks at both ends of the value. */
    static char s[32768];
    ub2 sLen = 0;
    sb2 sInd = 9, zInd = 9;
    OCIDate dt;
    char z[10];
    OCIBind* b[5] = {0};
    OCIBindByName(st, &b[0], err, (const OraText*)":n", -1, &n, sizeof n, SQLT_INT, NULL, NULL, NULL, 0, NULL,
                  OCI_DEFAULT);
    OCIBindByName(st, &b[1], err, (const OraText*)":a", -1, &a, sizeof a, SQLT_INT, NULL, NULL, NULL, 0, NULL,
                  OCI_DEFAULT);
    OCIBindByName(st, &b[2], err, (const OraText*)":s", -1, s, sizeof s, SQLT_CHR, &sInd, &sLen, NULL, 0,
                  NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[3], err, (const OraText*)":d", -1, &dt, sizeof dt, SQLT_ODT, NULL, NULL, NULL, 0,
                  NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[4], err, (const OraText*)":z", -1, z, sizeof z, SQLT_STR, &zInd, NULL, NULL, 0, NULL,
                  OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(n == 42);
    CHECK(sInd == 0 && sLen == 32767 && s[0] == 'x' && s[1] == 'y' && s[32766] == 'y');
    CHECK(dt.OCIDateYYYY == 2024 && dt.OCIDateMM == 1 && dt.OCIDateDD == 2);
    CHECK(zInd == -1);
    OCIHandleFree(st, OCI_HTYPE_STMT);

    /* CLOB and BLOB OUT binds: the block's values come into the locators */
    st = prepare("BEGIN :c := RPAD('c', 32767, 'd'); :b := HEXTORAW('0102'); END;");
    OCILobLocator* lobs[2] = {NULL, NULL};
    /* Starting at -1 the locators go in as NULL, so nothing is read from descriptors that have no
       LOB yet. After the block both have to be 0. */
    sb2 lobInds[2] = {-1, -1};
    OCIDescriptorAlloc(env, (void**)&lobs[0], OCI_DTYPE_LOB, 0, NULL);
    OCIDescriptorAlloc(env, (void**)&lobs[1], OCI_DTYPE_LOB, 0, NULL);
    OCIBindByName(st, &b[0], err, (const OraText*)":c", -1, &lobs[0], sizeof lobs[0], SQLT_CLOB, &lobInds[0],
                  NULL, NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[1], err, (const OraText*)":b", -1, &lobs[1], sizeof lobs[1], SQLT_BLOB, &lobInds[1],
                  NULL, NULL, 0, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    ub4 lobLength = 0;
    CHECK(lobInds[0] == 0 && ok(OCILobGetLength(c->svc, err, lobs[0], &lobLength)) == OCI_SUCCESS &&
          lobLength == 32767);
    CHECK(lobInds[1] == 0 && ok(OCILobGetLength(c->svc, err, lobs[1], &lobLength)) == OCI_SUCCESS &&
          lobLength == 2);
    /* read from past its end: nothing, and no error */
    char piece[8];
    ub4 amount = 0;
    /* Starts at position 3 of a BLOB of two bytes. amount was 0 going in, meaning read to the end,
       and has to be 0 coming out as well. */
    CHECK(ok(OCILobRead(c->svc, err, lobs[1], &amount, 3, piece, sizeof piece, NULL, NULL, 0, 1)) ==
              OCI_SUCCESS &&
          amount == 0);
    OCIDescriptorFree(lobs[0], OCI_DTYPE_LOB);
    OCIDescriptorFree(lobs[1], OCI_DTYPE_LOB);
    OCIHandleFree(st, OCI_HTYPE_STMT);

    /* DBMS_OUTPUT: the array form beside the single-line form */
    run(c, "BEGIN DBMS_OUTPUT.ENABLE(NULL); DBMS_OUTPUT.PUT_LINE('first'); DBMS_OUTPUT.PUT_LINE('second'); "
           "DBMS_OUTPUT.PUT_LINE('third'); END;");
    st = prepare("BEGIN DBMS_OUTPUT.GET_LINES(:lines, :numlines); END;");
    char lines[5][100];
    ub2 lineLens[5];
    sb2 lineInds[5];
    ub4 elements = 0;
    /* In and out at once: it asks for at most two lines and returns how many came. The third line
       stays in the buffer on purpose, for the GET_LINE form further down. */
    int numlines = 2;
    /* Binds a PL/SQL array: 5 is the most elements it may hold, and elements is the current count,
       0 going in and 2 after the call. Without these two arguments the bind would be a single
       value. */
    OCIBindByName(st, &b[0], err, (const OraText*)":lines", -1, lines, sizeof lines[0], SQLT_CHR, lineInds,
                  lineLens, NULL, 5, &elements, OCI_DEFAULT);
    OCIBindByName(st, &b[1], err, (const OraText*)":numlines", -1, &numlines, sizeof numlines, SQLT_INT, NULL,
                  NULL, NULL, 0, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(numlines == 2 && elements == 2);
    CHECK(lineLens[0] == 5 && memcmp(lines[0], "first", 5) == 0);
    CHECK(lineLens[1] == 6 && memcmp(lines[1], "second", 6) == 0);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    st = prepare("BEGIN DBMS_OUTPUT.GET_LINE(:line, :status); END;");
    char line[100];
    sb2 lineInd = 0;
    int status = 9;
    OCIBindByName(st, &b[0], err, (const OraText*)":line", -1, line, sizeof line, SQLT_STR, &lineInd, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    OCIBindByName(st, &b[1], err, (const OraText*)":status", -1, &status, sizeof status, SQLT_INT, NULL, NULL,
                  NULL, 0, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(status == 0 && strcmp(line, "third") == 0);
    /* The same block again with the buffer now empty: status 1 reports that there was no line, and
       the call itself still succeeds. */
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(status == 1);
    OCIHandleFree(st, OCI_HTYPE_STMT);

    /* a failing block: the error and its text */
    st = prepare("BEGIN RAISE_APPLICATION_ERROR(-20001, 'stop here'); END;");
    CHECK(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT) == OCI_ERROR);
    CHECK(errorCode(err) == 20001 && strstr(lastError, "stop here") != NULL);
    OCIHandleFree(st, OCI_HTYPE_STMT);
}

/* ---- client-side numbers and dates ------------------------------------------------------------ */
static void testNumbers(void)
{
    current = "numbers";
    struct {
        const char* in;
        const char* text; /* TM9 */
        ub1 bytes[22];    /* the Oracle form; length first; [0] == 0: not checked */
    } cases[] = {
        {"0", "0", {1, 0x80}},
        {"1", "1", {2, 0xC1, 0x02}},
        {"-1", "-1", {3, 0x3E, 0x64, 0x66}},
        {"100", "100", {2, 0xC2, 0x02}},
        {"0.1", ".1", {2, 0xC0, 0x0B}},
        {"-0.5", "-.5", {0}},
        {"123456789012345678901234567890", "123456789012345678901234567890", {0}},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678", {0}},
        {"-98765432109876543210.9876543210987654", "-98765432109876543210.9876543210987654", {0}},
        {".000000000000000000000000000000000001", ".000000000000000000000000000000000001", {0}},
        {"1E+38", "100000000000000000000000000000000000000", {0}},
        {"-1.25E+100", "-1.25E+100", {0}},
        {"1.5e-70", "1.5E-70", {0}},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        OCINumber n;
        /* Filled with a pattern so that bytes the conversion fails to write cannot match the
           expected ones by chance. */
        memset(&n, 0xAA, sizeof n);
        CHECK(OCINumberFromText(err, (const OraText*)cases[k].in, (ub4)strlen(cases[k].in),
                                (const OraText*)"TM9", 3, NULL, 0, &n) == OCI_SUCCESS);
        /* The first byte is the length of the rest, so length + 1 bytes are compared. What follows
           them in the 22 bytes has no meaning and is left out. */
        if (cases[k].bytes[0]) CHECK(memcmp(n.OCINumberPart, cases[k].bytes, cases[k].bytes[0] + 1u) == 0);
        char text[80];
        /* Goes in as the room and comes back as the length written, so it is set to the full size
           again for each case. */
        ub4 size = sizeof text;
        CHECK(OCINumberToText(err, &n, (const OraText*)"TM9", 3, NULL, 0, &size, (OraText*)text) ==
              OCI_SUCCESS);
        CHECK(strcmp(text, cases[k].text) == 0 && size == strlen(cases[k].text));
    }
    /* integers at their limits, exact */
    long long big = INT64_MAX, small = INT64_MIN, back = 0;
    unsigned long long ubig = UINT64_MAX, uback = 0;
    OCINumber n;
    CHECK(OCINumberFromInt(err, &big, sizeof big, OCI_NUMBER_SIGNED, &n) == OCI_SUCCESS);
    CHECK(OCINumberToInt(err, &n, sizeof back, OCI_NUMBER_SIGNED, &back) == OCI_SUCCESS && back == big);
    CHECK(OCINumberFromInt(err, &small, sizeof small, OCI_NUMBER_SIGNED, &n) == OCI_SUCCESS);
    CHECK(OCINumberToInt(err, &n, sizeof back, OCI_NUMBER_SIGNED, &back) == OCI_SUCCESS && back == small);
    CHECK(OCINumberFromInt(err, &ubig, sizeof ubig, OCI_NUMBER_UNSIGNED, &n) == OCI_SUCCESS);
    CHECK(OCINumberToInt(err, &n, sizeof uback, OCI_NUMBER_UNSIGNED, &uback) == OCI_SUCCESS && uback == ubig);
    int i32 = 0;
    /* n still holds the largest unsigned 64-bit value, which does not fit in four bytes: the
       conversion has to fail with 22053 and must not cut the value off. */
    CHECK(OCINumberToInt(err, &n, sizeof i32, OCI_NUMBER_SIGNED, &i32) == OCI_ERROR);
    CHECK(errorCode(err) == 22053);
    double half = 2.5, d = 0;
    CHECK(OCINumberFromReal(err, &half, sizeof half, &n) == OCI_SUCCESS);
    /* Rounds to the nearest integer and does not truncate: 2.5 becomes 3. */
    CHECK(OCINumberToInt(err, &n, sizeof i32, OCI_NUMBER_SIGNED, &i32) == OCI_SUCCESS && i32 == 3);
    double tenth = 0.1;
    CHECK(OCINumberFromReal(err, &tenth, sizeof tenth, &n) == OCI_SUCCESS);
    /* 0.1 has no exact binary form, yet it must give the same bytes as the text "0.1" in the table
       above, without the digits of the binary error. */
    CHECK(n.OCINumberPart[0] == 2 && n.OCINumberPart[1] == 0xC0 && n.OCINumberPart[2] == 0x0B);
    CHECK(OCINumberToReal(err, &n, sizeof d, &d) == OCI_SUCCESS && d == 0.1);
    /* a format model */
    char text[40];
    ub4 size = sizeof text;
    CHECK(OCINumberFromText(err, (const OraText*)"1234.5", 6, (const OraText*)"9999.99", 7, NULL, 0, &n) ==
          OCI_SUCCESS);
    /* The format for output differs from the one for input: 1234.5 gains its second decimal from
       the 00, and FM takes away the leading blanks. */
    CHECK(OCINumberToText(err, &n, (const OraText*)"FM99990.00", 10, NULL, 0, &size, (OraText*)text) ==
          OCI_SUCCESS);
    CHECK(strcmp(text, "1234.50") == 0);
    CHECK(OCINumberFromText(err, (const OraText*)"12a", 3, (const OraText*)"TM9", 3, NULL, 0, &n) ==
          OCI_ERROR);
}

static void testDates(void)
{
    current = "dates";
    OCIDate dt, other;
    const char* fmt = "YYYY-MM-DD HH24:MI:SS";
    CHECK(OCIDateFromText(err, (const OraText*)"2024-02-29 13:45:10", 19, (const OraText*)fmt,
                          (ub1)strlen(fmt), NULL, 0, &dt) == OCI_SUCCESS);
    CHECK(dt.OCIDateYYYY == 2024 && dt.OCIDateMM == 2 && dt.OCIDateDD == 29 &&
          dt.OCIDateTime.OCITimeHH == 13 && dt.OCIDateTime.OCITimeMI == 45 && dt.OCIDateTime.OCITimeSS == 10);
    char text[64];
    ub4 size = sizeof text;
    CHECK(OCIDateToText(err, &dt, (const OraText*)"YYYY/MM/DD", 10, NULL, 0, &size, (OraText*)text) ==
          OCI_SUCCESS);
    CHECK(strcmp(text, "2024/02/29") == 0 && size == 10);
    /* 2025 has no 29 February, so the result falls back to the 28th instead of running over into
       March. */
    CHECK(OCIDateAddMonths(err, &dt, 12, &other) == OCI_SUCCESS);
    CHECK(other.OCIDateYYYY == 2025 && other.OCIDateMM == 2 && other.OCIDateDD == 28);
    CHECK(OCIDateAddDays(err, &dt, 1, &other) == OCI_SUCCESS);
    CHECK(other.OCIDateMM == 3 && other.OCIDateDD == 1 && other.OCIDateTime.OCITimeHH == 13);
    sb4 days = 0;
    /* The first date minus the second, so the later one comes first to get +1. */
    CHECK(OCIDateDaysBetween(err, &other, &dt, &days) == OCI_SUCCESS && days == 1);
    sword cmp = 0;
    CHECK(OCIDateCompare(err, &dt, &other, &cmp) == OCI_SUCCESS && cmp < 0);
    /* Input and result are the same variable. other is 2024-03-01 at this point, so the last day
       is the 31st. */
    CHECK(OCIDateLastDay(err, &other, &other) == OCI_SUCCESS && other.OCIDateDD == 31);
    CHECK(OCIDateNextDay(err, &dt, (const OraText*)"MONDAY", 6, &other) == OCI_SUCCESS);
    CHECK(other.OCIDateMM == 3 && other.OCIDateDD == 4); /* 2024-02-29 was a Thursday */
    /* Reads the other way round from its name: 0 means the date is good, any other value is a set
       of bits telling what is wrong with it. 30 February therefore has to give something other
       than 0. */
    uword valid = 0;
    CHECK(OCIDateCheck(err, &dt, &valid) == OCI_SUCCESS && valid == 0);
    dt.OCIDateDD = 30;
    CHECK(OCIDateCheck(err, &dt, &valid) == OCI_SUCCESS && valid != 0);
    CHECK(OCIDateFromText(err, (const OraText*)"2024-13-01", 10, (const OraText*)"YYYY-MM-DD", 10, NULL, 0,
                          &dt) == OCI_ERROR);
    OCIDate now;
    CHECK(OCIDateSysDate(err, &now) == OCI_SUCCESS && now.OCIDateYYYY >= 2024);
}

/* ---- passwords ------------------------------------------------------------------------------ */
/* ---- a fresh thread ---------------------------------------------------------------------- */
/* A thread that has run nothing yet sums and averages numbers of different scales. */
static void* sumOnFreshThread(void* arg)
{
    Connection* c = (Connection*)arg;
    /* Static so that the results outlive the thread that returns them. Copying is needed because
       both queries answer in queryText's one buffer. The caller joins each worker before starting
       the next, so no two threads write here. */
    static char results[2][64];
    snprintf(results[0], sizeof results[0], "%s",
             queryText(c, "select sum(x) from (select 1 x from dual union all select 0.25 from dual)"));
    snprintf(results[1], sizeof results[1], "%s",
             queryText(c, "select avg(x) from (select 1 x from dual union all select 0.25 from dual)"));
    return results;
}

/* main calls this before the other tests. Each round starts a new thread, so the second shows that
   what the first thread left behind does no harm. The main thread only waits in pthread_join,
   which lets the worker use the connection, err and the buffer of queryText alone. 1 and 0.25 give
   the sum 1.25 and the average .625. */
static void testFreshThread(Connection* c)
{
    current = "fresh thread";
    for (int round = 0; round < 2; ++round) {
        pthread_t worker;
        void* out = NULL;
        CHECK(pthread_create(&worker, NULL, sumOnFreshThread, c) == 0);
        CHECK(pthread_join(worker, &out) == 0);
        char(*results)[64] = (char(*)[64])out;
        CHECK(results && strcmp(results[0], "1.25") == 0);
        CHECK(results && strcmp(results[1], ".625") == 0);
    }
}

static void testPasswordChange(Connection* dba)
{
    current = "password change";
    run(dba, "CREATE USER PWUSER IDENTIFIED BY first");
    run(dba, "GRANT CREATE SESSION TO PWUSER");
    run(dba, "ALTER USER PWUSER PASSWORD EXPIRE");
    Connection u;
    /* The refused logon still leaves an attached server and a service context in u, and the calls
       with OCI_AUTH below need just these. That is why there is no disconnect in between. */
    CHECK(connectAs(&u, "PWUSER", "first") == OCI_ERROR);
    CHECK(errorCode(err) == 28001);
    /* the documented way out: change the password while logging on */
    CHECK(OCIPasswordChange(u.svc, err, (const OraText*)"PWUSER", 6, (const OraText*)"wrong", 5,
                            (const OraText*)"second", 6, OCI_AUTH) == OCI_ERROR);
    CHECK(errorCode(err) == 1017);
    /* OCI_AUTH logs the user on while changing the password, so u is a working session afterwards,
       as the query shows. With OCI_DEFAULT, as used next, a session has to exist already. */
    CHECK(ok(OCIPasswordChange(u.svc, err, (const OraText*)"PWUSER", 6, (const OraText*)"first", 5,
                               (const OraText*)"second", 6, OCI_AUTH)) == OCI_SUCCESS);
    CHECK(strcmp(queryText(&u, "SELECT USER FROM DUAL"), "PWUSER") == 0);
    /* a logged-on session changes its own password */
    CHECK(ok(OCIPasswordChange(u.svc, err, (const OraText*)"PWUSER", 6, (const OraText*)"second", 6,
                               (const OraText*)"third", 5, OCI_DEFAULT)) == OCI_SUCCESS);
    disconnect(&u);
    CHECK(connectAs(&u, "PWUSER", "third") == OCI_SUCCESS);
    disconnect(&u);
    run(dba, "ALTER USER PWUSER ACCOUNT LOCK");
    CHECK(connectAs(&u, "PWUSER", "third") == OCI_ERROR);
    CHECK(errorCode(err) == 28000);
    /* Even with the right old password the way round through OCI_AUTH stays closed for a locked
       account, and the code is the lock's 28000, not the 1017 of a wrong password. */
    CHECK(OCIPasswordChange(u.svc, err, (const OraText*)"PWUSER", 6, (const OraText*)"third", 5,
                            (const OraText*)"fourth", 6, OCI_AUTH) == OCI_ERROR);
    CHECK(errorCode(err) == 28000);
    disconnect(&u);
}

/* ---- locks ------------------------------------------------------------------------------------- */
/* The waiting writer of the lock check: its insert's connection when the insert ran. */
static void* insertTwo(void* arg)
{
    Connection* c = (Connection*)arg;
    /* Gives back its argument as a sign of success and NULL otherwise, so the result of
       pthread_join can be compared with the address of the connection. */
    return run(c, "INSERT INTO LOCK_T VALUES (2)") == OCI_SUCCESS ? arg : NULL;
}

static void testLocksEndWithTheSession(const char* folder)
{
    current = "locks";
    Connection a, b;
    CHECK(connectAs(&a, "ZELVAR", "zelvar") == OCI_SUCCESS);
    CHECK(connectAs(&b, "ZELVAR", "zelvar") == OCI_SUCCESS);
    run(&a, "CREATE TABLE LOCK_T (ID NUMBER PRIMARY KEY)");
    /* a writes, then a call of a fails: the transaction stays open */
    OCIStmt* held = prepare("INSERT INTO LOCK_T VALUES (1)");
    CHECK(ok(OCIStmtExecute(a.svc, held, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    /* Repeats the same key and fails. Only this statement is undone; the first insert and its
       transaction stay, which is the state the rest of the check needs. */
    CHECK(ok(OCIStmtExecute(a.svc, held, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_ERROR);
    /* b's write waits for a's transaction; ending a's session releases its locks even while its
       statement handle lives on, and b's write goes on */
    pthread_t writer;
    void* written = NULL;
    CHECK(pthread_create(&writer, NULL, insertTwo, &b) == 0);
    /* Gives the writer time to reach its insert before the session ends. Nothing checks that it
       was really waiting by then; on a slow machine the insert may simply come later, and the
       checks hold either way. */
    usleep(200000);
    /* The writer thread reports into the global err during this time, so this call needs a handle
       of its own. */
    OCIError* mainErr = NULL;
    OCIHandleAlloc(env, (void**)&mainErr, OCI_HTYPE_ERROR, 0, NULL);
    CHECK(OCISessionEnd(a.svc, mainErr, a.ses, OCI_DEFAULT) == OCI_SUCCESS);
    OCIHandleFree(mainErr, OCI_HTYPE_ERROR);
    CHECK(pthread_join(writer, &written) == 0);
    CHECK(written == (void*)&b);
    /* b must have no transaction open before the child starts. The child's insert would wait for
       it while this process sits in waitpid, and neither would go on. */
    CHECK(run(&b, "COMMIT") == OCI_SUCCESS);
    CHECK(OCIStmtExecute(a.svc, held, err, 1, 0, NULL, NULL, OCI_DEFAULT) == OCI_ERROR);
    OCIHandleFree(held, OCI_HTYPE_STMT);
    OCIServerDetach(a.srv, err, OCI_DEFAULT);

    /* a process that ends with a transaction open leaves no lock behind */
    pid_t child = fork();
    if (child == 0) {
        /* Starts this same program anew, so the child gets a library state of its own and not a
           forked copy of this one's. If exec fails, _exit leaves without running the exit handlers
           inherited from the parent. Status 3 means no exec, 1 no logon and 2 a failed insert or
           setup. */
        execl("/proc/self/exe", "oci-client", "hold", folder, (char*)NULL);
        _exit(3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    CHECK(run(&b, "INSERT INTO LOCK_T VALUES (3)") == OCI_SUCCESS);
    /* Only 2 and 3 remain: row 1 went with a's session and row 99 with the child, neither having
       been committed. */
    CHECK(strcmp(queryText(&b, "SELECT COUNT(*) FROM LOCK_T"), "2") == 0);
    run(&b, "COMMIT");
    disconnect(&b);
}

/* The child of the lock check: writes and ends without commit, logoff or freeing anything. */
static int holdAndExit(void)
{
    Connection c;
    if (connectAs(&c, "ZELVAR", "zelvar") != OCI_SUCCESS) return 1;
    if (run(&c, "INSERT INTO LOCK_T VALUES (99)") != OCI_SUCCESS) return 2;
    /* _exit skips the exit handlers, so no library code gets to end the session in an orderly way;
       returning from here would run them. */
    _exit(0);
}

int main(int argc, char** argv)
{
    /* mkdtemp replaces the X characters in place, so this has to be a writable array and not a
       pointer to a literal. */
    char folder[] = "/tmp/oci-client-XXXXXX";
    const char* data = NULL;
    if (argc == 3 && strcmp(argv[1], "hold") == 0) {
        data = argv[2];
    } else {
        data = mkdtemp(folder);
        if (!data) return 2;
    }
    /* Set before the first OCI call, so the folder is known by the time the environment is
       created. The child does the same with the folder from its argument and so reaches the same
       data. */
    setenv("ZELVAR_SERVER_DATA", data, 1);
    if (OCIEnvNlsCreate(&env, OCI_THREADED, NULL, NULL, NULL, NULL, 0, NULL, 873, 873) != OCI_SUCCESS)
        return 2;
    OCIHandleAlloc(env, (void**)&err, OCI_HTYPE_ERROR, 0, NULL);
    /* Compares pointers: mkdtemp returns folder itself, so data differs only when it came from the
       command line, which means this is the child. */
    if (data != folder) return holdAndExit();

    Connection app, dba;
    if (connectAs(&app, "ZELVAR", "zelvar") != OCI_SUCCESS ||
        connectAs(&dba, "SYSTEM", "manager") != OCI_SUCCESS) {
        fprintf(stderr, "logon failed: %s\n", lastError);
        return 1;
    }
    /* The tests share one database and two sessions and run one after another. Most create tables
       with fixed names, so none of them can run twice on the same folder. */
    testFreshThread(&app);
    testExports();
    testAttributeTable(&app);
    testSessionPools();
    testClientHelpers(&app);
    testCallResults(&app);
    testDescribeAny(&app);
    testIdentity(&app);
    testSessionAttributes(&app, &dba);
    testCurrentSchema();
    testDescribe(&app, &dba);
    testErrors(&app);
    testBatchErrors(&app);
    testBindsAndArrayFetch(&app);
    testLobs(&app);
    testBfiles(&app, &dba, folder);
    testScrollAndReturning(&app);
    testPlsql(&app);
    testNumbers();
    testDates();
    testPasswordChange(&dba);
    testLocksEndWithTheSession(folder);
    disconnect(&app);
    disconnect(&dba);
    OCIHandleFree(err, OCI_HTYPE_ERROR);
    OCIHandleFree(env, OCI_HTYPE_ENV);
    char cleanup[200];
    snprintf(cleanup, sizeof cleanup, "rm -rf '%s'", folder);
    /* Removes the folder only after both connections are closed and the environment is freed, so
       nothing is still working in it. */
    if (system(cleanup) != 0) fprintf(stderr, "could not remove %s\n", folder);
    if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
    /* Returns 1 and not the count, because an exit status keeps only its low eight bits: 256
       failures would look like success. */
    return failures ? 1 : 0;
}
