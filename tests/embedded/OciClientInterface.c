/* The independent client's checks of the interface as a whole: every name clients
 * resolve is exported, the attributes of each handle kind by OCI's numbers, session
 * pools, the client-side helper families, the results of calls clients rely on, and
 * OCIDescribeAny. Declarations are our own (OciIndependentClient.h). */

#define _GNU_SOURCE
#include "OciIndependentClient.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

/* The numbers in these defines are sent to the library as they stand, so each must match its
   binary interface. The compiler cannot catch a wrong one: the call would simply ask for another
   attribute or kind. */
#define OCI_INVALID_HANDLE (-2)
#define OCI_DESCRIBE_ONLY 0x10
#define OCI_HTYPE_BIND 5
#define OCI_HTYPE_DESCRIBE 7
#define OCI_HTYPE_TRANS 10
#define OCI_HTYPE_AUTHINFO 9
#define OCI_HTYPE_SPOOL 27
#define OCI_DTYPE_INTERVAL_DS 63
#define OCI_DTYPE_INTERVAL_YM 62
#define OCI_DTYPE_TIMESTAMP_TZ 69
#define OCI_SPC_REINITIALIZE 0x1
#define OCI_SPC_HOMOGENEOUS 0x2
#define OCI_ATTR_DESC_PUBLIC 250
#define OCI_SESSGET_SPOOL 0x1
#define OCI_SPOOL_ATTRVAL_NOWAIT 1
#define OCI_OTYPE_NAME 1
#define OCI_PTYPE_UNK 0
#define OCI_PTYPE_TABLE 1
#define OCI_PTYPE_VIEW 2
#define OCI_PTYPE_PROC 3
#define OCI_PTYPE_FUNC 4
#define OCI_PTYPE_PKG 5
#define OCI_PTYPE_TYPE 6
#define OCI_PTYPE_SYN 7
#define OCI_PTYPE_SEQ 8

#define OCI_ATTR_DATA_SIZE 1
/* Attribute numbers are read together with the handle or parameter they are asked of, so one
   number may serve twice: 5 is the environment here and the precision of a column on the next
   line. */
#define OCI_ATTR_ENV 5
#define OCI_ATTR_PRECISION 5
#define OCI_ATTR_SCALE 6
#define OCI_ATTR_IS_NULL 7
#define OCI_ATTR_TRANS 8
#define OCI_ATTR_SCHEMA_NAME 9
#define OCI_ATTR_POSITION 11
#define OCI_ATTR_FSPRECISION 16
#define OCI_ATTR_LFPRECISION 17
#define OCI_ATTR_STMT_TYPE 24
#define OCI_ATTR_INTERNAL_NAME 25
#define OCI_ATTR_EXTERNAL_NAME 26
#define OCI_ATTR_XID 27
#define OCI_ATTR_TRANS_NAME 29
#define OCI_ATTR_NUM_COLS 102
#define OCI_ATTR_LIST_COLUMNS 103
#define OCI_ATTR_LIST_ARGUMENTS 108
#define OCI_ATTR_LIST_SUBPROGRAMS 109
#define OCI_ATTR_MIN 112
#define OCI_ATTR_INCR 114
#define OCI_ATTR_NUM_PARAMS 121
#define OCI_ATTR_PTYPE 123
#define OCI_ATTR_PARAM 124
#define OCI_ATTR_SERVER_STATUS 143
#define OCI_ATTR_STATEMENT 144
#define OCI_ATTR_STMTCACHESIZE 176
#define OCI_ATTR_IOMODE 213
#define OCI_ATTR_NCHARSET_ID 262
#define OCI_ATTR_APPCTX_SIZE 273
#define OCI_ATTR_CHAR_SIZE 286
#define OCI_ATTR_EDITION 288
#define OCI_ATTR_SPOOL_GETMODE 309
#define OCI_ATTR_SPOOL_BUSY_COUNT 310
#define OCI_ATTR_SPOOL_OPEN_COUNT 311
#define OCI_ATTR_DBNAME 391
#define OCI_ATTR_IMPLICIT_RESULT_COUNT 463
#define OCI_ATTR_TRANSACTION_IN_PROGRESS 484
#define OCI_ATTR_CALL_TIMEOUT 531

/* These types stay incomplete on purpose. The tests hold only pointers to them, and the library
   allocates what they point to, so their size and layout never matter here. */
typedef struct OCISPool OCISPool;
typedef struct OCIAuthInfo OCIAuthInfo;
typedef struct OCIDescribe OCIDescribe;
typedef struct OCIInterval OCIInterval;
typedef struct OCIThreadMutex OCIThreadMutex;

/* In C the linker compares names, not parameter types. A prototype that differs from the
   library's, such as ub4 where it takes size_t, still links and then passes wrong arguments, so
   change these only together with the library. */
sword OCISessionPoolCreate(OCIEnv*, OCIError*, OCISPool*, OraText**, ub4*, const OraText*, ub4, ub4, ub4, ub4,
                           OraText*, ub4, OraText*, ub4, ub4);
sword OCISessionPoolDestroy(OCISPool*, OCIError*, ub4);
sword OCISessionGet(OCIEnv*, OCIError*, OCISvcCtx**, OCIAuthInfo*, OraText*, ub4, const OraText*, ub4,
                    OraText**, ub4*, int*, ub4);
sword OCISessionRelease(OCISvcCtx*, OCIError*, OraText*, ub4, ub4);
sword OCIDescribeAny(OCISvcCtx*, OCIError*, void*, ub4, ub1, ub1, ub1, OCIDescribe*);
sword OCIDateTimeFromText(void*, OCIError*, const OraText*, size_t, const OraText*, ub1, const OraText*,
                          size_t, OCIDateTime*);
/* The ub4 pointer goes both ways: the buffer's capacity goes in and the length of the text comes
   out. OCIIntervalToText below differs, with the capacity as a size_t by value and the length
   through a pointer of its own. */
sword OCIDateTimeToText(void*, OCIError*, const OCIDateTime*, const OraText*, ub1, ub1, const OraText*,
                        size_t, ub4*, OraText*);
sword OCIDateTimeCompare(void*, OCIError*, const OCIDateTime*, const OCIDateTime*, sword*);
sword OCIDateTimeAssign(void*, OCIError*, const OCIDateTime*, OCIDateTime*);
sword OCIDateTimeSysTimeStamp(void*, OCIError*, OCIDateTime*);
sword OCIDateTimeSubtract(void*, OCIError*, OCIDateTime*, OCIDateTime*, OCIInterval*);
sword OCIDateTimeGetTimeZoneOffset(void*, OCIError*, const OCIDateTime*, sb1*, sb1*);
sword OCIIntervalFromText(void*, OCIError*, const OraText*, size_t, OCIInterval*);
sword OCIIntervalToText(void*, OCIError*, const OCIInterval*, ub1, ub1, OraText*, size_t, size_t*);
sword OCIIntervalGetDaySecond(void*, OCIError*, sb4*, sb4*, sb4*, sb4*, sb4*, const OCIInterval*);
sword OCIIntervalSetYearMonth(void*, OCIError*, sb4, sb4, OCIInterval*);
sword OCIIntervalGetYearMonth(void*, OCIError*, sb4*, sb4*, const OCIInterval*);
sword OCIIntervalAdd(void*, OCIError*, OCIInterval*, OCIInterval*, OCIInterval*);
sword OCIIntervalCompare(void*, OCIError*, OCIInterval*, OCIInterval*, sword*);
sword OCINumberAdd(OCIError*, const OCINumber*, const OCINumber*, OCINumber*);
sword OCINumberMul(OCIError*, const OCINumber*, const OCINumber*, OCINumber*);
sword OCINumberDiv(OCIError*, const OCINumber*, const OCINumber*, OCINumber*);
sword OCINumberSub(OCIError*, const OCINumber*, const OCINumber*, OCINumber*);
sword OCINumberCmp(OCIError*, const OCINumber*, const OCINumber*, sword*);
sword OCINumberAssign(OCIError*, const OCINumber*, OCINumber*);
sword OCILobAssign(OCIEnv*, OCIError*, const OCILobLocator*, OCILobLocator**);
sword OCILobIsEqual(OCIEnv*, const OCILobLocator*, const OCILobLocator*, int*);
/* The destination locator comes before the source, and after the amount the destination offset
   comes before the source offset. Swapping either pair still compiles. */
sword OCILobCopy2(OCISvcCtx*, OCIError*, OCILobLocator*, OCILobLocator*, oraub8, oraub8, oraub8);
sword OCILobTrim2(OCISvcCtx*, OCIError*, OCILobLocator*, oraub8);
sword OCIThreadMutexInit(void*, OCIError*, OCIThreadMutex**);
sword OCIThreadMutexAcquire(void*, OCIError*, OCIThreadMutex*);
sword OCIThreadMutexRelease(void*, OCIError*, OCIThreadMutex*);
/* Destroy takes the address of the mutex pointer, unlike acquire and release, so that it can reset
   the caller's pointer to NULL. */
sword OCIThreadMutexDestroy(void*, OCIError*, OCIThreadMutex**);
ub2 OCINlsCharSetNameToId(void*, const OraText*);
sword OCINlsCharSetIdToName(void*, OraText*, size_t, ub2);
sword OCIAQEnq(OCISvcCtx*, OCIError*, const OraText*, void*, void*, void*, void**, void**, void*, ub4);

/* ---- exports ----------------------------------------------------------------------------- */
/* Every function the common open client libraries resolve when they load the library. */
static const char* const clientNames =
    "OCIAQDeq OCIAQDeqArray OCIAQEnq OCIAQEnqArray OCIAQListen OCIAppCtxClearAll OCIAppCtxSet "
    "OCIArrayDescriptorAlloc OCIArrayDescriptorFree OCIAttrGet OCIAttrSet OCIBindByName OCIBindByName2 "
    "OCIBindByPos OCIBindByPos2 OCIBindDynamic OCIBindObject OCIBreak OCICacheFree OCIClientVersion "
    "OCICollAppend OCICollAssign OCICollAssignElem OCICollGetElem OCICollMax OCICollSize OCICollTrim "
    "OCIConnectionPoolCreate OCIConnectionPoolDestroy OCIContextGetValue OCIContextSetValue OCIDBShutdown "
    "OCIDBStartup OCIDateAddDays OCIDateAddMonths OCIDateAssign OCIDateCheck OCIDateCompare "
    "OCIDateDaysBetween "
    "OCIDateFromText OCIDateLastDay OCIDateNextDay OCIDateSysDate OCIDateTimeAssign OCIDateTimeCheck "
    "OCIDateTimeCompare OCIDateTimeConstruct OCIDateTimeConvert OCIDateTimeFromArray OCIDateTimeFromText "
    "OCIDateTimeGetDate OCIDateTimeGetTime OCIDateTimeGetTimeZoneName OCIDateTimeGetTimeZoneOffset "
    "OCIDateTimeIntervalAdd OCIDateTimeIntervalSub OCIDateTimeSubtract OCIDateTimeSysTimeStamp "
    "OCIDateTimeToArray OCIDateTimeToText OCIDateToText OCIDateZoneToZone OCIDefineByPos OCIDefineByPos2 "
    "OCIDefineDynamic OCIDefineObject OCIDescribeAny OCIDescriptorAlloc OCIDescriptorFree OCIDirPathAbort "
    "OCIDirPathColArrayEntrySet OCIDirPathColArrayReset OCIDirPathColArrayToStream OCIDirPathDataSave "
    "OCIDirPathFinish OCIDirPathFlushRow OCIDirPathLoadStream OCIDirPathPrepare OCIDirPathStreamReset "
    "OCIEnvCreate OCIEnvInit OCIEnvNlsCreate OCIErrorGet OCIHandleAlloc OCIHandleFree OCIInitialize "
    "OCIIntervalAdd OCIIntervalAssign OCIIntervalCheck OCIIntervalCompare OCIIntervalFromTZ "
    "OCIIntervalFromText OCIIntervalGetDaySecond OCIIntervalGetYearMonth OCIIntervalSetDaySecond "
    "OCIIntervalSetYearMonth OCIIntervalSubtract OCIIntervalToText OCIIterCreate OCIIterDelete OCIIterInit "
    "OCIIterNext OCIIterPrev OCIJsonDomDocGet OCIJsonTextBufferParse OCILobAppend OCILobAssign OCILobClose "
    "OCILobCopy OCILobCopy2 OCILobCreateTemporary OCILobDisableBuffering OCILobEnableBuffering OCILobErase "
    "OCILobErase2 OCILobFileClose OCILobFileCloseAll OCILobFileExists OCILobFileGetName OCILobFileIsOpen "
    "OCILobFileOpen OCILobFileSetName OCILobFlushBuffer OCILobFreeTemporary OCILobGetChunkSize "
    "OCILobGetContentType OCILobGetLength OCILobGetLength2 OCILobGetStorageLimit OCILobIsEqual OCILobIsOpen "
    "OCILobIsTemporary OCILobLoadFromFile OCILobLoadFromFile2 OCILobLocatorAssign OCILobOpen OCILobRead "
    "OCILobRead2 OCILobTrim OCILobTrim2 OCILobWrite OCILobWrite2 OCILobWriteAppend OCILobWriteAppend2 "
    "OCIMemoryAlloc OCIMemoryFree OCINlsCharSetConvert OCINlsCharSetIdToName OCINlsCharSetNameToId "
    "OCINlsEnvironmentVariableGet OCINlsGetInfo OCINlsNameMap OCINlsNumericInfoGet OCINumberAdd "
    "OCINumberAssign OCINumberCmp OCINumberDiv OCINumberFromInt OCINumberFromReal OCINumberFromText "
    "OCINumberMul OCINumberSub OCINumberToInt OCINumberToReal OCINumberToText OCIObjectCopy OCIObjectFree "
    "OCIObjectGetAttr OCIObjectGetInd OCIObjectGetObjectRef OCIObjectGetProperty OCIObjectGetTypeRef "
    "OCIObjectNew OCIObjectPin OCIObjectSetAttr OCIObjectUnpin OCIParamGet OCIParamSet OCIPasswordChange "
    "OCIPing OCIRawAllocSize OCIRawAssignBytes OCIRawPtr OCIRawResize OCIRawSize OCIRefAssign OCIRefClear "
    "OCIRefHexSize OCIRefIsNull OCIRefToHex OCIRowidToChar OCIServerAttach OCIServerDataLengthGet "
    "OCIServerDetach OCIServerRelease OCIServerRelease2 OCIServerVersion OCISessionBegin OCISessionEnd "
    "OCISessionGet OCISessionPoolCreate OCISessionPoolDestroy OCISessionRelease OCIShardingKeyColumnAdd "
    "OCISodaBulkInsert OCISodaBulkInsertAndGet OCISodaBulkInsertAndGetWithOpts OCISodaCollCreateWithMetadata "
    "OCISodaCollDrop OCISodaCollGetNext OCISodaCollList OCISodaCollOpen OCISodaCollTruncate "
    "OCISodaDataGuideGet OCISodaDocCount OCISodaDocGetNext OCISodaFind OCISodaFindOne OCISodaIndexCreate "
    "OCISodaIndexDrop OCISodaIndexList OCISodaInsert OCISodaInsertAndGet OCISodaInsertAndGetWithOpts "
    "OCISodaOperKeysSet OCISodaRemove OCISodaReplOne OCISodaReplOneAndGet OCISodaSave OCISodaSaveAndGet "
    "OCISodaSaveAndGetWithOpts OCIStmtExecute OCIStmtFetch OCIStmtFetch2 OCIStmtGetBindInfo "
    "OCIStmtGetNextResult OCIStmtGetPieceInfo OCIStmtPrepare OCIStmtPrepare2 OCIStmtRelease "
    "OCIStmtSetPieceInfo OCIStringAssignText OCIStringPtr OCIStringResize OCIStringSize "
    "OCISubscriptionRegister OCISubscriptionUnRegister OCITableDelete OCITableExists OCITableFirst "
    "OCITableLast OCITableNext OCITablePrev OCITableSize OCIThreadClose OCIThreadCreate OCIThreadHndDestroy "
    "OCIThreadHndInit OCIThreadIdDestroy OCIThreadIdInit OCIThreadInit OCIThreadJoin OCIThreadKeyDestroy "
    "OCIThreadKeyGet OCIThreadKeyInit OCIThreadKeySet OCIThreadMutexAcquire OCIThreadMutexDestroy "
    "OCIThreadMutexInit OCIThreadMutexRelease OCIThreadProcessInit OCIThreadTerm OCITransCommit "
    "OCITransDetach OCITransForget OCITransPrepare OCITransRollback OCITransStart OCITypeByFullName "
    "OCITypeByName OCITypeByRef OCIVectorFromArray OCIVectorFromSparseArray OCIVectorFromText "
    "OCIVectorToArray OCIVectorToSparseArray OCIVectorToText";

/* Walks clientNames one blank-separated name at a time and asks the loaded library for each. A
   missing name is counted and printed and the walk goes on, so one run reports all the gaps. */
void testExports(void)
{
    current = "exports";
    /* the library this program runs against, opened by its path as a client opens it */
    Dl_info info;
    /* dladdr turns the address of a linked function into the path of the object that holds it. It
       returns 0 on failure, hence the comparison with nonzero. */
    CHECK(dladdr((void*)OCIEnvNlsCreate, &info) != 0 && info.dli_fname != NULL);
    /* Opening a library that is already loaded gives a handle to the same object and raises its
       reference count. The dlclose at the end drops that reference and leaves the library in place
       for the tests' direct calls. */
    void* lib = dlopen(info.dli_fname, RTLD_NOW | RTLD_LOCAL);
    CHECK(lib != NULL);
    /* A null handle must not reach dlsym. With glibc it means the default search scope, so a name
       could be found in some other library and pass. */
    if (!lib) return;
    int count = 0;
    const char* p = clientNames;
    while (*p) {
        /* Holds one name of up to 63 characters. snprintf would cut a longer one, and the lookup
           would then be for the shortened name. */
        char name[64];
        /* strcspn stops at a blank or at the terminator, so the last name, which has no blank
           after it, needs no special case. */
        size_t n = strcspn(p, " ");
        snprintf(name, sizeof name, "%.*s", (int)n, p);
        if (!dlsym(lib, name)) {
            ++failures;
            fprintf(stderr, "[exports] %s is not exported\n", name);
        }
        ++count;
        /* Step over the name and then over the blanks after it. When the terminator follows
           directly, the inner loop does nothing and the outer one ends. */
        p += n;
        while (*p == ' ')
            ++p;
    }
    /* Guards the list itself. If a string literal loses its trailing blank, its last name joins
       the first one of the next literal and the total drops by one. Adding or removing a name
       means changing this number too. */
    CHECK(count == 287);
    dlclose(lib);
}

/* ---- attributes by handle kind -------------------------------------------------------------- */
typedef struct {
    /* Used only in the failure message; the call itself goes by htype. */
    const char* kind;
    void* handle;
    ub4 htype;
    ub4 attr;
    ub4 size;         /* the value's size in bytes; 0: a text or pointer (size as returned) */
    long long expect; /* checked when >= 0 (integers) */
} AttrCase;

/* Widens a value of 1, 2 or 4 bytes, or 8 for any other size, to one comparable type. memcpy
   avoids alignment trouble in the byte buffer. The small sizes are read as unsigned, so a one-byte
   -127 would come out as 129. */
static long long readInteger(const unsigned char* buf, ub4 size)
{
    switch (size) {
    case 1:
        return buf[0];
    case 2: {
        ub2 v;
        memcpy(&v, buf, 2);
        return v;
    }
    case 4: {
        ub4 v;
        memcpy(&v, buf, 4);
        return v;
    }
    /* Every other size lands here, 0 included, and reads eight bytes. The caller's buffer must
       hold that many, whatever size the library reported. */
    default: {
        oraub8 v;
        memcpy(&v, buf, 8);
        return (long long)v;
    }
    }
}

/* Prepares one live handle of each kind, reads a table of attributes from them, then checks values
   that were set and requests that must be refused. The service context and the server belong to
   the caller, so what is attached to them has to be detached again before the end. */
void testAttributeTable(Connection* c)
{
    current = "attribute table";
    /* The two columns give the parameter count of 2 expected below, and the timestamp in the first
       supplies the type, fractional precision and leading precision of the "param" rows. */
    OCIStmt* st = prepare("SELECT SYSTIMESTAMP AS T, CAST(1.5 AS NUMBER(5,1)) AS N FROM DUAL");
    /* Zero iterations execute and describe the query without fetching, which is why both the row
       count and the rows fetched are expected to be 0. */
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    void* param = NULL;
    CHECK(ok(OCIParamGet(st, OCI_HTYPE_STMT, err, &param, 1)) == OCI_SUCCESS);
    void* trans = NULL;
    OCIHandleAlloc(env, &trans, OCI_HTYPE_TRANS, 0, NULL);
    /* The first 12 + 5 = 17 bytes are given and the initializer sets the rest to zero. The
       comparison after the table covers just those 17. */
    unsigned char xid[140] = {1, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 'c', 'x', 'y'};
    CHECK(ok(OCIAttrSet(trans, OCI_HTYPE_TRANS, xid, sizeof xid, OCI_ATTR_XID, err)) == OCI_SUCCESS);
    /* Attaching the handle gives the service context a transaction to return in the table. The
       context refers to it from here until it is set to NULL at the end. */
    CHECK(ok(OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, trans, 0, OCI_ATTR_TRANS, err)) == OCI_SUCCESS);
    const char* external = "zelvar-test";
    CHECK(ok(OCIAttrSet(c->srv, OCI_HTYPE_SERVER, (void*)external, (ub4)strlen(external),
                        OCI_ATTR_EXTERNAL_NAME, err)) == OCI_SUCCESS);
    CHECK(ok(OCIAttrSet(c->srv, OCI_HTYPE_SERVER, (void*)external, (ub4)strlen(external),
                        OCI_ATTR_INTERNAL_NAME, err)) == OCI_SUCCESS);
    /* Built at run time, after the handles exist, since each row copies a handle's current value.
       A row with -1 still checks the call, and the size where one is given: the
       transaction-in-progress row accepts any value but insists on 4 bytes. The parameter is also
       read under the describe handle's type code and must give the same 187. */
    const AttrCase cases[] = {
        {"env", env, OCI_HTYPE_ENV, OCI_ATTR_CHARSET_ID, 2, 873},
        {"env", env, OCI_HTYPE_ENV, OCI_ATTR_NCHARSET_ID, 2, 873},
        {"svcctx", c->svc, OCI_HTYPE_SVCCTX, OCI_ATTR_SERVER, 0, -1},
        {"svcctx", c->svc, OCI_HTYPE_SVCCTX, OCI_ATTR_SESSION, 0, -1},
        {"svcctx", c->svc, OCI_HTYPE_SVCCTX, OCI_ATTR_TRANS, 0, -1},
        {"svcctx", c->svc, OCI_HTYPE_SVCCTX, OCI_ATTR_STMTCACHESIZE, 4, 0},
        {"svcctx", c->svc, OCI_HTYPE_SVCCTX, OCI_ATTR_CALL_TIMEOUT, 4, 0},
        {"server", c->srv, OCI_HTYPE_SERVER, OCI_ATTR_SERVER_STATUS, 4, 1},
        {"server", c->srv, OCI_HTYPE_SERVER, OCI_ATTR_CHARSET_ID, 2, 873},
        {"server", c->srv, OCI_HTYPE_SERVER, OCI_ATTR_EXTERNAL_NAME, 0, -1},
        {"server", c->srv, OCI_HTYPE_SERVER, OCI_ATTR_INTERNAL_NAME, 0, -1},
        {"server", c->srv, OCI_HTYPE_SERVER, OCI_ATTR_DBNAME, 0, -1},
        {"session", c->ses, OCI_HTYPE_SESSION, OCI_ATTR_USERNAME, 0, -1},
        {"session", c->ses, OCI_HTYPE_SESSION, OCI_ATTR_EDITION, 0, -1},
        {"session", c->ses, OCI_HTYPE_SESSION, OCI_ATTR_APPCTX_SIZE, 4, 0},
        {"session", c->ses, OCI_HTYPE_SESSION, OCI_ATTR_TRANSACTION_IN_PROGRESS, 4, -1},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_STMT_TYPE, 2, 1},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_PARAM_COUNT, 4, 2},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_IMPLICIT_RESULT_COUNT, 4, 0},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_ROW_COUNT, 4, 0},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_ROWS_FETCHED, 4, 0},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_BIND_COUNT, 4, 0},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_STATEMENT, 0, -1},
        {"stmt", st, OCI_HTYPE_STMT, OCI_ATTR_SQL_ID, 0, -1},
        {"param", param, OCI_DTYPE_PARAM, OCI_ATTR_DATA_TYPE, 2, 187},
        {"param", param, OCI_DTYPE_PARAM, OCI_ATTR_FSPRECISION, 1, 6},
        {"param", param, OCI_DTYPE_PARAM, OCI_ATTR_LFPRECISION, 1, 0},
        {"param", param, OCI_DTYPE_PARAM, OCI_ATTR_JSON_COL, 1, 0},
        {"param", param, OCI_DTYPE_PARAM, OCI_ATTR_CHAR_SIZE, 2, 0},
        {"param", param, OCI_HTYPE_DESCRIBE, OCI_ATTR_DATA_TYPE, 2, 187},
        {"trans", trans, OCI_HTYPE_TRANS, OCI_ATTR_TRANS_NAME, 0, -1},
        {"trans", trans, OCI_HTYPE_TRANS, OCI_ATTR_XID, 0, -1},
        {"error", err, OCI_HTYPE_ERROR, OCI_ATTR_DML_ROW_OFFSET, 4, -1},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        const AttrCase* a = &cases[k];
        /* Sixteen zeroed bytes take a pointer as well as the widest integer readInteger may load,
           so a row of size 0 can share the buffer with the integer rows. */
        unsigned char buf[16] = {0};
        ub4 size = 0;
        sword rc = OCIAttrGet(a->handle, a->htype, buf, &size, a->attr, err);
        /* Called for its effect and not for its result, since the message below prints lastError.
           When the call succeeds but the size or value is wrong, the number after "rc" is 0 and
           the text says nothing about this row. */
        if (rc != OCI_SUCCESS) errorCode(err);
        /* The tests run from left to right: a failed call is never decoded, and readInteger runs
           only for rows that expect a number, each of which also gives a nonzero size. */
        if (rc != OCI_SUCCESS || (a->size && size != a->size) ||
            (a->expect >= 0 && readInteger(buf, a->size) != a->expect)) {
            ++failures;
            fprintf(stderr, "[attribute table] %s attribute %u: rc %d, size %u, value %lld (%s)\n", a->kind,
                    a->attr, rc, size, a->size ? readInteger(buf, a->size) : 0, lastError);
        }
    }
    /* what the client set comes back */
    OraText* text = NULL;
    /* The text is compared by its returned length and not as a C string, so no terminator is
       required. The pointer comes from the library and is not freed here. */
    ub4 len = 0;
    CHECK(ok(OCIAttrGet(c->srv, OCI_HTYPE_SERVER, &text, &len, OCI_ATTR_EXTERNAL_NAME, err)) == OCI_SUCCESS &&
          len == strlen(external) && memcmp(text, external, len) == 0);
    void* xidBack = NULL;
    CHECK(ok(OCIAttrGet(trans, OCI_HTYPE_TRANS, &xidBack, NULL, OCI_ATTR_XID, err)) == OCI_SUCCESS &&
          xidBack != NULL && memcmp(xidBack, xid, 17) == 0);
    /* an attribute OCI does not know on the handle: ORA-24315 */
    ub4 any = 0;
    CHECK(OCIAttrGet(st, OCI_HTYPE_STMT, &any, NULL, 9999, err) == OCI_ERROR && errorCode(err) == 24315);
    /* The server handle answers this same attribute in the table. Refusing it on the environment
       shows that the kind of handle is checked, not just whether the number is known. */
    CHECK(OCIAttrGet(env, OCI_HTYPE_ENV, &any, NULL, OCI_ATTR_SERVER_STATUS, err) == OCI_ERROR &&
          errorCode(err) == 24315);
    /* an edition the server does not have */
    const char* edition = "NO_SUCH_EDITION";
    /* The refusal is expected from the set itself, on a session already logged on, and not from
       some later statement. */
    CHECK(OCIAttrSet(c->ses, OCI_HTYPE_SESSION, (void*)edition, (ub4)strlen(edition), OCI_ATTR_EDITION,
                     err) == OCI_ERROR &&
          errorCode(err) == 38802);
    /* Detach before freeing. Otherwise the caller's service context would keep pointing at a freed
       transaction handle in whatever runs on it next. */
    OCIAttrSet(c->svc, OCI_HTYPE_SVCCTX, NULL, 0, OCI_ATTR_TRANS, err);
    OCIHandleFree(trans, OCI_HTYPE_TRANS);
    OCIHandleFree(st, OCI_HTYPE_STMT);
}

/* ---- session pools -------------------------------------------------------------------------- */
static ub4 poolCount(OCISPool* pool, ub4 attr)
{
    /* The result of the call below is ignored. If it fails, 999 remains, which equals none of the
       counts the callers expect, so their check fails. */
    ub4 n = 999;
    OCIAttrGet(pool, OCI_HTYPE_SPOOL, &n, NULL, attr, err);
    return n;
}

/* Takes three pools in turn through create, get, release and destroy, then logs on without a pool.
   Each create fills name and nameLen anew, and sessions are requested by that name and not by the
   pool handle, so a get must follow the create it belongs to. */
void testSessionPools(void)
{
    current = "session pools";
    OCISPool* pool = NULL;
    CHECK(OCIHandleAlloc(env, (void**)&pool, OCI_HTYPE_SPOOL, 0, NULL) == OCI_SUCCESS);
    OraText* name = NULL;
    ub4 nameLen = 0;
    /* a wrong password fails at creation */
    CHECK(OCISessionPoolCreate(env, err, pool, &name, &nameLen, (const OraText*)"", 0, 1, 2, 1,
                               (OraText*)"ZELVAR", 6, (OraText*)"wrong", 5,
                               OCI_SPC_HOMOGENEOUS) == OCI_ERROR &&
          errorCode(err) == 1017);
    /* The same handle is used again, so the failed attempt must have left it fit for a new create. */
    CHECK(ok(OCISessionPoolCreate(env, err, pool, &name, &nameLen, (const OraText*)"", 0, 1, 2, 1,
                                  (OraText*)"ZELVAR", 6, (OraText*)"zelvar", 6, OCI_SPC_HOMOGENEOUS)) ==
          OCI_SUCCESS);
    CHECK(name != NULL && nameLen > 0);
    /* The minimum of one session is open and none has been handed out. */
    CHECK(poolCount(pool, OCI_ATTR_SPOOL_OPEN_COUNT) == 1 && poolCount(pool, OCI_ATTR_SPOOL_BUSY_COUNT) == 0);
    /* In a mode that waits, the third get below could block for good: this one thread holds both
       sessions and would never reach the release. */
    ub1 nowait = OCI_SPOOL_ATTRVAL_NOWAIT;
    CHECK(ok(OCIAttrSet(pool, OCI_HTYPE_SPOOL, &nowait, sizeof nowait, OCI_ATTR_SPOOL_GETMODE, err)) ==
          OCI_SUCCESS);
    OCISvcCtx* a = NULL;
    OCISvcCtx* b = NULL;
    OCISvcCtx* extra = NULL;
    /* Starts at 1 so that the 0 expected after the call proves it was written. No tag is
       requested, so no tagged session can be reported as found. */
    int found = 1;
    CHECK(ok(OCISessionGet(env, err, &a, NULL, name, nameLen, NULL, 0, NULL, NULL, &found,
                           OCI_SESSGET_SPOOL)) == OCI_SUCCESS);
    CHECK(found == 0);
    /* The one open session is in use, so the pool grows by its increment: 1 + 1 = 2, which is also
       its maximum. The found argument may be NULL when the caller does not care. */
    CHECK(ok(OCISessionGet(env, err, &b, NULL, name, nameLen, NULL, 0, NULL, NULL, NULL,
                           OCI_SESSGET_SPOOL)) == OCI_SUCCESS);
    CHECK(poolCount(pool, OCI_ATTR_SPOOL_OPEN_COUNT) == 2 && poolCount(pool, OCI_ATTR_SPOOL_BUSY_COUNT) == 2);
    /* the pool is full and does not wait */
    CHECK(OCISessionGet(env, err, &extra, NULL, name, nameLen, NULL, 0, NULL, NULL, NULL,
                        OCI_SESSGET_SPOOL) == OCI_ERROR &&
          errorCode(err) == 24418);
    /* a pooled session works; what it leaves uncommitted goes with its release */
    Connection pa = {NULL, a, NULL};
    OCIAttrGet(a, OCI_HTYPE_SVCCTX, &pa.ses, NULL, OCI_ATTR_SESSION, err);
    CHECK(pa.ses != NULL);
    CHECK(strcmp(queryText(&pa, "SELECT USER FROM DUAL"), "ZELVAR") == 0);
    /* Counted in the same session before the insert, as the figure to return to. Comparing with it
       avoids fixing the number of sample rows in the test. */
    const int before = atoi(queryText(&pa, "SELECT COUNT(*) FROM DEPT"));
    CHECK(run(&pa, "INSERT INTO DEPT (DEPTNO, DNAME) VALUES (77, 'POOL')") == OCI_SUCCESS);
    CHECK(ok(OCISessionRelease(a, err, NULL, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    /* A release returns the session without closing it: the open count stays at 2 while the busy
       count falls to 1. */
    CHECK(poolCount(pool, OCI_ATTR_SPOOL_OPEN_COUNT) == 2 && poolCount(pool, OCI_ATTR_SPOOL_BUSY_COUNT) == 1);
    /* The second session is still out and the pool is at its maximum, so this get takes the place
       just given back. Had the release left the transaction open in that session, the count would
       now include department 77. */
    CHECK(ok(OCISessionGet(env, err, &a, NULL, name, nameLen, NULL, 0, NULL, NULL, NULL,
                           OCI_SESSGET_SPOOL)) == OCI_SUCCESS);
    pa.svc = a;
    CHECK(atoi(queryText(&pa, "SELECT COUNT(*) FROM DEPT")) == before);
    CHECK(ok(OCISessionRelease(a, err, NULL, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    /* Both sessions are returned first, so the pool is idle when it is destroyed in the default
       mode. */
    CHECK(ok(OCISessionRelease(b, err, NULL, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(poolCount(pool, OCI_ATTR_SPOOL_BUSY_COUNT) == 0);
    CHECK(ok(OCISessionPoolDestroy(pool, err, OCI_DEFAULT)) == OCI_SUCCESS);
    /* The old name is tried once more, to see that it no longer leads to a pool. The handle is
       freed only after this call. */
    CHECK(OCISessionGet(env, err, &extra, NULL, name, nameLen, NULL, 0, NULL, NULL, NULL,
                        OCI_SESSGET_SPOOL) == OCI_ERROR &&
          errorCode(err) == 24416);
    OCIHandleFree(pool, OCI_HTYPE_SPOOL);

    /* a pool grows by its increment, takes new limits while in use, and a pool made without
       credentials opens its sessions with those given at the get */
    CHECK(OCIHandleAlloc(env, (void**)&pool, OCI_HTYPE_SPOOL, 0, NULL) == OCI_SUCCESS);
    /* With a minimum of 0, a maximum of 4 and an increment of 2, nothing is opened at creation.
       The first get then opens 0 + 2 = 2 sessions and hands out one, which gives the open and busy
       counts checked below. */
    CHECK(ok(OCISessionPoolCreate(env, err, pool, &name, &nameLen, (const OraText*)"", 0, 0, 4, 2,
                                  (OraText*)"ZELVAR", 6, (OraText*)"zelvar", 6, OCI_SPC_HOMOGENEOUS)) ==
          OCI_SUCCESS);
    CHECK(poolCount(pool, OCI_ATTR_SPOOL_OPEN_COUNT) == 0);
    CHECK(ok(OCISessionGet(env, err, &a, NULL, name, nameLen, NULL, 0, NULL, NULL, NULL,
                           OCI_SESSGET_SPOOL)) == OCI_SUCCESS);
    CHECK(poolCount(pool, OCI_ATTR_SPOOL_OPEN_COUNT) == 2 && poolCount(pool, OCI_ATTR_SPOOL_BUSY_COUNT) == 1);
    /* Lowers the maximum to 1 while one session is in use and one is idle. The open count must
       fall from 2 to 1: the idle one is closed, and the one in use stays valid and is released
       normally afterwards. The credentials are NULL because the pool already has its own. */
    CHECK(ok(OCISessionPoolCreate(env, err, pool, &name, &nameLen, (const OraText*)"", 0, 0, 1, 1, NULL, 0,
                                  NULL, 0, OCI_SPC_REINITIALIZE)) == OCI_SUCCESS);
    CHECK(poolCount(pool, OCI_ATTR_SPOOL_OPEN_COUNT) == 1);
    CHECK(ok(OCISessionRelease(a, err, NULL, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(ok(OCISessionPoolDestroy(pool, err, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIHandleFree(pool, OCI_HTYPE_SPOOL);
    CHECK(OCIHandleAlloc(env, (void**)&pool, OCI_HTYPE_SPOOL, 0, NULL) == OCI_SUCCESS);
    /* The minimum is 1 although there are no credentials to open a session with. Creation must
       succeed all the same and leave the logon to the get. */
    CHECK(ok(OCISessionPoolCreate(env, err, pool, &name, &nameLen, (const OraText*)"", 0, 1, 2, 1, NULL, 0,
                                  NULL, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIAuthInfo* given = NULL;
    OCIHandleAlloc(env, (void**)&given, OCI_HTYPE_AUTHINFO, 0, NULL);
    OCIAttrSet(given, OCI_HTYPE_AUTHINFO, (void*)"ZELVAR", 6, OCI_ATTR_USERNAME, err);
    OCIAttrSet(given, OCI_HTYPE_AUTHINFO, (void*)"zelvar", 6, OCI_ATTR_PASSWORD, err);
    /* The fourth argument now carries the credentials; the gets on the pools above pass NULL there
       because those pools have their own. */
    CHECK(ok(OCISessionGet(env, err, &a, given, name, nameLen, NULL, 0, NULL, NULL, NULL,
                           OCI_SESSGET_SPOOL)) == OCI_SUCCESS);
    /* Both members are renewed, since the earlier session went with its pool. */
    pa.svc = a;
    OCIAttrGet(a, OCI_HTYPE_SVCCTX, &pa.ses, NULL, OCI_ATTR_SESSION, err);
    CHECK(strcmp(queryText(&pa, "SELECT USER FROM DUAL"), "ZELVAR") == 0);
    CHECK(ok(OCISessionRelease(a, err, NULL, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(ok(OCISessionPoolDestroy(pool, err, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIHandleFree(pool, OCI_HTYPE_SPOOL);
    OCIHandleFree(given, OCI_HTYPE_AUTHINFO);

    /* without a pool: the credentials of an authentication handle */
    OCIAuthInfo* auth = NULL;
    CHECK(OCIHandleAlloc(env, (void**)&auth, OCI_HTYPE_AUTHINFO, 0, NULL) == OCI_SUCCESS);
    OCIAttrSet(auth, OCI_HTYPE_AUTHINFO, (void*)"ZELVAR", 6, OCI_ATTR_USERNAME, err);
    OCIAttrSet(auth, OCI_HTYPE_AUTHINFO, (void*)"zelvar", 6, OCI_ATTR_PASSWORD, err);
    OCISvcCtx* plain = NULL;
    /* The default mode without a pool name makes this an ordinary logon with what the
       authentication handle holds. It is still ended with OCISessionRelease, the counterpart of
       the get in either case. */
    CHECK(ok(OCISessionGet(env, err, &plain, auth, (OraText*)"", 0, NULL, 0, NULL, NULL, NULL,
                           OCI_DEFAULT)) == OCI_SUCCESS);
    Connection pc = {NULL, plain, NULL};
    CHECK(strcmp(queryText(&pc, "SELECT USER FROM DUAL"), "ZELVAR") == 0);
    CHECK(ok(OCISessionRelease(plain, err, NULL, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    /* Only the password changes and the user name stays on the handle. The failure below shows
       that the credentials are read afresh at each get and that the logon that worked is not
       reused. */
    OCIAttrSet(auth, OCI_HTYPE_AUTHINFO, (void*)"nope", 4, OCI_ATTR_PASSWORD, err);
    CHECK(OCISessionGet(env, err, &plain, auth, (OraText*)"", 0, NULL, 0, NULL, NULL, NULL, OCI_DEFAULT) ==
              OCI_ERROR &&
          errorCode(err) == 1017);
    OCIHandleFree(auth, OCI_HTYPE_AUTHINFO);
}

/* ---- client-side helpers -------------------------------------------------------------------- */
static void numberOf(const char* text, OCINumber* n)
{
    /* A text that does not convert is counted by CHECK, and the caller carries on with whatever
       the number then holds. */
    CHECK(ok(OCINumberFromText(err, (const OraText*)text, (ub4)strlen(text), (const OraText*)"TM9", 3, NULL,
                               0, n)) == OCI_SUCCESS);
}

static const char* numberText(const OCINumber* n)
{
    /* One static buffer serves all calls, so a result lasts only until the next one. Compare or
       copy it first, and never pass two results to the same call. */
    static char buf[64];
    /* Goes in as the buffer's capacity and comes back as the length of the text, which is where
       the terminator is then placed. If the conversion fails the buffer stays empty and matches no
       expected number. */
    ub4 size = sizeof buf;
    buf[0] = '\0';
    if (ok(OCINumberToText(err, n, (const OraText*)"TM9", 3, NULL, 0, &size, (OraText*)buf)) == OCI_SUCCESS)
        buf[size] = '\0';
    return buf;
}

/* Checks the helper families one after another. The first part also prepares the second: t1, ds
   and ym keep their computed values and are bound to queries later, so a step added in between
   must not overwrite them. The variables cmp, text and amount are shared as well. */
void testClientHelpers(Connection* c)
{
    current = "client helpers";
    /* datetimes and intervals */
    OCIDateTime* t1 = NULL;
    OCIDateTime* t2 = NULL;
    OCIInterval* ds = NULL;
    OCIInterval* ds2 = NULL;
    OCIInterval* ym = NULL;
    OCIDescriptorAlloc(env, (void**)&t1, OCI_DTYPE_TIMESTAMP_TZ, 0, NULL);
    OCIDescriptorAlloc(env, (void**)&t2, OCI_DTYPE_TIMESTAMP_TZ, 0, NULL);
    CHECK(OCIDescriptorAlloc(env, (void**)&ds, OCI_DTYPE_INTERVAL_DS, 0, NULL) == OCI_SUCCESS);
    OCIDescriptorAlloc(env, (void**)&ds2, OCI_DTYPE_INTERVAL_DS, 0, NULL);
    CHECK(OCIDescriptorAlloc(env, (void**)&ym, OCI_DTYPE_INTERVAL_YM, 0, NULL) == OCI_SUCCESS);
    /* Chosen to fail easily: a leap day, a fraction and an offset other than zero. No format is
       passed, so the default one must read this layout and, with three fractional digits, write
       the same text back. */
    const char* when = "2024-02-29 23:30:00.250 +09:00";
    CHECK(ok(OCIDateTimeFromText(env, err, (const OraText*)when, strlen(when), NULL, 0, NULL, 0, t1)) ==
          OCI_SUCCESS);
    char text[100];
    ub4 size = sizeof text;
    CHECK(ok(OCIDateTimeToText(env, err, t1, NULL, 0, 3, NULL, 0, &size, (OraText*)text)) == OCI_SUCCESS);
    CHECK(strcmp(text, "2024-02-29 23:30:00.250 +09:00") == 0);
    sb1 tzh = 0, tzm = 0;
    CHECK(ok(OCIDateTimeGetTimeZoneOffset(env, err, t1, &tzh, &tzm)) == OCI_SUCCESS && tzh == 9 && tzm == 0);
    CHECK(ok(OCIDateTimeAssign(env, err, t1, t2)) == OCI_SUCCESS);
    /* Starts at a value no comparison returns, so a call that reports success without writing its
       result is noticed. */
    sword cmp = 9;
    CHECK(ok(OCIDateTimeCompare(env, err, t1, t2, &cmp)) == OCI_SUCCESS && cmp == 0);
    /* the same instant in another zone is equal; an hour later is later */
    const char* utc = "2024-02-29 14:30:00.250 +00:00";
    /* 23:30 at +09:00 is 23:30 - 9:00 = 14:30 at +00:00. The fields differ and the instant does
       not, so a comparison field by field would fail here. */
    OCIDateTimeFromText(env, err, (const OraText*)utc, strlen(utc), NULL, 0, NULL, 0, t2);
    CHECK(ok(OCIDateTimeCompare(env, err, t1, t2, &cmp)) == OCI_SUCCESS && cmp == 0);
    /* The current time lies after February 2024, so t1 must compare as earlier. This relies on a
       clock that is set sensibly. */
    CHECK(ok(OCIDateTimeSysTimeStamp(env, err, t2)) == OCI_SUCCESS);
    CHECK(ok(OCIDateTimeCompare(env, err, t1, t2, &cmp)) == OCI_SUCCESS && cmp == -1);
    const char* earlier = "2024-02-28 12:00:00 +09:00";
    OCIDateTimeFromText(env, err, (const OraText*)earlier, strlen(earlier), NULL, 0, NULL, 0, t2);
    /* The first operand minus the second: from the 28th at 12:00 to the 29th at 23:30:00.250 is 1
       day, 11 hours, 30 minutes and 0.25 seconds. The result is kept in ds for the bind below. */
    CHECK(ok(OCIDateTimeSubtract(env, err, t1, t2, ds)) == OCI_SUCCESS);
    size_t used = 0;
    CHECK(ok(OCIIntervalToText(env, err, ds, 2, 3, (OraText*)text, sizeof text, &used)) == OCI_SUCCESS);
    CHECK(strcmp(text, "+01 11:30:00.250") == 0);
    /* The sign applies to the whole interval, so every field comes back negative. The fraction is
       in nanoseconds: half a second gives -500000000. */
    const char* span = "-3 04:05:06.5";
    CHECK(ok(OCIIntervalFromText(env, err, (const OraText*)span, strlen(span), ds2)) == OCI_SUCCESS);
    sb4 d = 0, h = 0, mi = 0, s = 0, fs = 0;
    CHECK(ok(OCIIntervalGetDaySecond(env, err, &d, &h, &mi, &s, &fs, ds2)) == OCI_SUCCESS);
    CHECK(d == -3 && h == -4 && mi == -5 && s == -6 && fs == -500000000);
    /* The result goes into the second operand, so the inputs must be read before it is written,
       and ds stays intact. In hours, 35:30:00.25 - 76:05:06.5 = -40:35:06.25, which is -1 day
       16:35:06.25. */
    CHECK(ok(OCIIntervalAdd(env, err, ds, ds2, ds2)) == OCI_SUCCESS);
    CHECK(ok(OCIIntervalToText(env, err, ds2, 2, 2, (OraText*)text, sizeof text, &used)) == OCI_SUCCESS);
    CHECK(strcmp(text, "-01 16:35:06.25") == 0);
    CHECK(ok(OCIIntervalCompare(env, err, ds, ds2, &cmp)) == OCI_SUCCESS && cmp == 1);
    CHECK(ok(OCIIntervalSetYearMonth(env, err, 2, 11, ym)) == OCI_SUCCESS);
    sb4 y = 0, m = 0;
    CHECK(ok(OCIIntervalGetYearMonth(env, err, &y, &m, ym)) == OCI_SUCCESS && y == 2 && m == 11);
    /* A day-to-second interval and a year-to-month interval have no common measure, as months
       differ in length. The comparison must be refused and not give an order. */
    CHECK(OCIIntervalCompare(env, err, ds, ym, &cmp) == OCI_ERROR && errorCode(err) == 1870);

    /* the descriptors as binds: a zoned timestamp arrives as its local time, a DATE equals the
       timestamp of its instant, a datetime plus an interval */
    const struct {
        const char* sql;
        /* The address of the descriptor pointer, not the descriptor, which is why the bind gives
           sizeof(void*) as the value's size. The fourth row can therefore name t2 before its final
           value is set: the value is read when the statement runs. */
        void* desc;
        ub2 dty;
        /* Derived from the values above: 1 January plus 1 day 11:30:00.250 is 2 January
           11:30:00.250, and 31 January 2024 plus 2 years 11 months is 31 December 2026. The last
           row counts the employees in the sample table with that hire date. */
        const char* expected;
    } binds[] = {
        {"SELECT TO_CHAR(:v, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM DUAL", &t1, 188, "2024-02-29 23:30:00.250"},
        {"SELECT TO_CHAR(TIMESTAMP '2024-01-01 00:00:00' + :v, 'YYYY-MM-DD HH24:MI:SS.FF3') FROM DUAL", &ds,
         190, "2024-01-02 11:30:00.250"},
        {"SELECT TO_CHAR(DATE '2024-01-31' + :v, 'YYYY-MM-DD') FROM DUAL", &ym, 189, "2026-12-31"},
        {"SELECT COUNT(*) FROM EMP WHERE HIREDATE = :v", &t2, 188, "2"},
    };
    const char* hired = "1981-12-03 00:00:00 +09:00";
    /* t2 still holds the 28 February of the subtraction. It must be set again before the loop,
       where the last row binds it. */
    OCIDateTimeFromText(env, err, (const OraText*)hired, strlen(hired), NULL, 0, NULL, 0, t2);
    for (size_t k = 0; k < sizeof binds / sizeof binds[0]; ++k) {
        OCIStmt* st = prepare(binds[k].sql);
        OCIBind* b = NULL;
        OCIDefine* def = NULL;
        char out[100] = {0};
        sb2 ind = 0;
        /* The length -1 marks the placeholder as a null-terminated string. */
        CHECK(ok(OCIBindByName(st, &b, err, (const OraText*)":v", -1, binds[k].desc, sizeof(void*),
                               binds[k].dty, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
        CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
        /* Defining after the execute works because that execute ran with zero iterations: no row
           is delivered until the fetch below. */
        OCIDefineByPos(st, &def, err, 1, out, sizeof out, SQLT_STR, &ind, NULL, NULL, OCI_DEFAULT);
        CHECK(ok(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT)) == OCI_SUCCESS &&
              strcmp(out, binds[k].expected) == 0);
        OCIHandleFree(st, OCI_HTYPE_STMT);
    }
    /* Freed only after the loop, since its statements reach the descriptors through the bound
       addresses. */
    OCIDescriptorFree(t1, OCI_DTYPE_TIMESTAMP_TZ);
    OCIDescriptorFree(t2, OCI_DTYPE_TIMESTAMP_TZ);
    OCIDescriptorFree(ds, OCI_DTYPE_INTERVAL_DS);
    OCIDescriptorFree(ds2, OCI_DTYPE_INTERVAL_DS);
    OCIDescriptorFree(ym, OCI_DTYPE_INTERVAL_YM);

    /* NUMBER arithmetic is exact */
    OCINumber a, b, r;
    /* Neither 0.1 nor 0.2 has an exact binary fraction, and a double would give
       0.30000000000000004 for their sum. The decimal result must be exactly .3; this format writes
       no zero before the point. */
    numberOf("0.1", &a);
    numberOf("0.2", &b);
    CHECK(ok(OCINumberAdd(err, &a, &b, &r)) == OCI_SUCCESS && strcmp(numberText(&r), ".3") == 0);
    CHECK(ok(OCINumberSub(err, &a, &b, &r)) == OCI_SUCCESS && strcmp(numberText(&r), "-.1") == 0);
    CHECK(ok(OCINumberMul(err, &a, &b, &r)) == OCI_SUCCESS && strcmp(numberText(&r), ".02") == 0);
    CHECK(ok(OCINumberDiv(err, &a, &b, &r)) == OCI_SUCCESS && strcmp(numberText(&r), ".5") == 0);
    /* b is now zero for two checks: the division must fail, and .1 must compare as greater. The
       failed division's r is not read before the assignment below replaces it. */
    numberOf("0", &b);
    CHECK(OCINumberDiv(err, &a, &b, &r) == OCI_ERROR && errorCode(err) == 1476);
    CHECK(ok(OCINumberCmp(err, &a, &b, &cmp)) == OCI_SUCCESS && cmp > 0);
    CHECK(ok(OCINumberAssign(err, &a, &r)) == OCI_SUCCESS && strcmp(numberText(&r), ".1") == 0);

    /* LOB locators */
    OCILobLocator* l1 = NULL;
    OCILobLocator* l2 = NULL;
    OCILobLocator* copy = NULL;
    OCIDescriptorAlloc(env, (void**)&l1, OCI_DTYPE_LOB, 0, NULL);
    OCIDescriptorAlloc(env, (void**)&l2, OCI_DTYPE_LOB, 0, NULL);
    /* Both LOBs are temporary and last for the session unless freed, so they are freed explicitly
       at the end of this part. */
    CHECK(ok(OCILobCreateTemporary(c->svc, err, l1, 0, 1, OCI_TEMP_CLOB, 0, OCI_DURATION_SESSION)) ==
          OCI_SUCCESS);
    CHECK(ok(OCILobCreateTemporary(c->svc, err, l2, 0, 1, OCI_TEMP_CLOB, 0, OCI_DURATION_SESSION)) ==
          OCI_SUCCESS);
    /* Three characters of three UTF-8 bytes each, so amount and buffer length are both 9. This
       holds only while the source file is stored as UTF-8. */
    ub4 amount = 9;
    CHECK(ok(OCILobWrite(c->svc, err, l1, &amount, 1, (void*)"あいう", 9, OCI_ONE_PIECE, NULL, NULL, 0, 1)) ==
          OCI_SUCCESS);
    /* copy starts as NULL and the call supplies the locator, so it needs no allocation of its own
       but does need freeing below. */
    CHECK(ok(OCILobAssign(env, err, l1, &copy)) == OCI_SUCCESS && copy != NULL);
    int equal = 0;
    CHECK(OCILobIsEqual(env, l1, l1, &equal) == OCI_SUCCESS && equal);
    CHECK(OCILobIsEqual(env, l1, l2, &equal) == OCI_SUCCESS && !equal);
    /* Two characters are copied from offset 2 of the source to offset 1 of l2. Offsets start at 1
       and count characters, so the second and third arrive; counted in bytes, the copy would begin
       inside the first one. Reading through the assigned locator also shows that it leads to what
       was written through l1. */
    CHECK(ok(OCILobCopy2(c->svc, err, l2, copy, 2, 1, 2)) == OCI_SUCCESS);
    char buf[32] = {0};
    /* An amount of 0 asks for everything up to the end. The result takes 2 x 3 = 6 bytes, and the
       zeroed buffer terminates it for strcmp. */
    amount = 0;
    CHECK(ok(OCILobRead(c->svc, err, l2, &amount, 1, buf, sizeof buf, NULL, NULL, 0, 1)) == OCI_SUCCESS);
    CHECK(strcmp(buf, "いう") == 0);
    /* The temporary LOB goes before its descriptor, because the call that frees it needs the
       locator. */
    OCILobFreeTemporary(c->svc, err, l1);
    OCILobFreeTemporary(c->svc, err, l2);
    OCIDescriptorFree(l1, OCI_DTYPE_LOB);
    OCIDescriptorFree(l2, OCI_DTYPE_LOB);
    OCIDescriptorFree(copy, OCI_DTYPE_LOB);

    /* mutexes and character set names */
    OCIThreadMutex* mutex = NULL;
    CHECK(OCIThreadMutexInit(env, err, &mutex) == OCI_SUCCESS && mutex != NULL);
    CHECK(OCIThreadMutexAcquire(env, err, mutex) == OCI_SUCCESS);
    CHECK(OCIThreadMutexRelease(env, err, mutex) == OCI_SUCCESS);
    /* The pointer must come back as NULL, so that no destroyed mutex is left to be used. */
    CHECK(OCIThreadMutexDestroy(env, err, &mutex) == OCI_SUCCESS && mutex == NULL);
    CHECK(OCINlsCharSetNameToId(env, (const OraText*)"AL32UTF8") == 873);
    /* The function returns the number itself and no status, so 0 is its only way of saying that
       the name is unknown. */
    CHECK(OCINlsCharSetNameToId(env, (const OraText*)"no such set") == 0);
    CHECK(OCINlsCharSetIdToName(env, (OraText*)text, sizeof text, 873) == OCI_SUCCESS &&
          strcmp(text, "AL32UTF8") == 0);

    /* a function the server does not serve names itself */
    CHECK(OCIAQEnq(c->svc, err, (const OraText*)"Q", NULL, NULL, NULL, NULL, NULL, NULL, 0) == OCI_ERROR);
    /* errorCode comes first in the condition and lastError is read after it. Keep that order, so
       that the text belongs to this error. */
    CHECK(errorCode(err) == 3001 && strstr(lastError, "OCIAQEnq") != NULL);
}

/* ---- results of calls ------------------------------------------------------------------------ */
void testCallResults(Connection* c)
{
    current = "call results";
    run(c, "CREATE TABLE CALLS_T (ID NUMBER, N NUMBER)");
    CHECK(run(c, "INSERT INTO CALLS_T VALUES (1, 1)") == OCI_SUCCESS);
    /* a DELETE of every row records no ROWID: reading it is no error */
    OCIStmt* st = prepare("DELETE FROM CALLS_T");
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIRowid* rowid = NULL;
    OCIDescriptorAlloc(env, (void**)&rowid, OCI_DTYPE_ROWID, 0, NULL);
    /* For this attribute the descriptor itself is passed, not the address of its pointer, and the
       call fills it in place. Success is all that is checked, since there is no ROWID to compare
       with. */
    CHECK(ok(OCIAttrGet(st, OCI_HTYPE_STMT, rowid, NULL, OCI_ATTR_ROWID, err)) == OCI_SUCCESS);
    OCIDescriptorFree(rowid, OCI_DTYPE_ROWID);
    OCIHandleFree(st, OCI_HTYPE_STMT);

    /* a locator that holds no LOB yet */
    OCILobLocator* fresh = NULL;
    OCIDescriptorAlloc(env, (void**)&fresh, OCI_DTYPE_LOB, 0, NULL);
    /* The result code itself says what is wrong and is not OCI_ERROR, so no error number is read
       from err here. */
    CHECK(OCILobTrim2(c->svc, err, fresh, 0) == OCI_INVALID_HANDLE);
    OCIDescriptorFree(fresh, OCI_DTYPE_LOB);

    /* the smallest positive numbers and the largest unsigned 64-bit values */
    CHECK(strcmp(queryText(c, "SELECT TO_CHAR(1.5E-129) FROM DUAL"), "1.5E-129") == 0);
    OCINumber tiny;
    sb2 ind = 0;
    OCIDefine* def = NULL;
    st = prepare("SELECT 1.5E-129 FROM DUAL");
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIDefineByPos(st, &def, err, 1, &tiny, sizeof tiny, SQLT_VNU, &ind, NULL, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    /* Both spellings stand for the same value and either will do. The shared buffer of numberText
       is no problem, as each comparison finishes before the next call. */
    CHECK(strcmp(numberText(&tiny), "1.5E-129") == 0 ||
          strcmp(numberText(&tiny), "1.50000000000000E-129") == 0);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    /* 2^64 - 1 has all bits set. Taken as signed it would become -1, and passed through a double
       it would round up to 18446744073709551616. Starting back at 0 shows that the fetch wrote it. */
    uint64_t big = 18446744073709551615ull, back = 0;
    OCIBind* bind = NULL;
    st = prepare("INSERT INTO CALLS_T VALUES (2, :1)");
    OCIBindByPos(st, &bind, err, 1, &big, sizeof big, SQLT_UIN, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 1, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    /* Read as text first, which checks the bind on its own. The fetch into an integer then checks
       the way back, so two errors that cancel out cannot hide. */
    CHECK(strcmp(queryText(c, "SELECT N FROM CALLS_T WHERE ID = 2"), "18446744073709551615") == 0);
    st = prepare("SELECT N FROM CALLS_T WHERE ID = 2");
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    OCIDefineByPos(st, &def, err, 1, &back, sizeof back, SQLT_UIN, &ind, NULL, NULL, OCI_DEFAULT);
    CHECK(ok(OCIStmtFetch2(st, err, 1, OCI_FETCH_NEXT, 0, OCI_DEFAULT)) == OCI_SUCCESS);
    CHECK(back == big);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    CHECK(strcmp(queryText(c, "SELECT TO_CHAR(N - 1) FROM CALLS_T WHERE ID = 2"), "18446744073709551614") ==
          0);

    /* an unconstrained NUMBER: precision 0, scale -127 */
    st = prepare("SELECT N, ID + 1 FROM CALLS_T");
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 0, 0, NULL, NULL, OCI_DESCRIBE_ONLY)) == OCI_SUCCESS);
    for (ub4 pos = 1; pos <= 2; ++pos) {
        void* p = NULL;
        /* For a select list the precision is written as two bytes, while OCIDescribeAny writes
           one; testDescribeAny therefore uses a narrower variable. The scale must be signed to
           hold -127. */
        sb2 precision = 9;
        sb1 scale = 9;
        CHECK(ok(OCIParamGet(st, OCI_HTYPE_STMT, err, &p, pos)) == OCI_SUCCESS);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &precision, NULL, OCI_ATTR_PRECISION, err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &scale, NULL, OCI_ATTR_SCALE, err);
        CHECK(precision == 0 && scale == -127);
    }
    OCIHandleFree(st, OCI_HTYPE_STMT);

    /* an array execute of a PL/SQL block counts its runs */
    int values[3] = {10, 20, 30};
    st = prepare("BEGIN INSERT INTO CALLS_T VALUES (3, :1); END;");
    OCIBindByPos(st, &bind, err, 1, values, sizeof values[0], SQLT_INT, NULL, NULL, NULL, 0, NULL,
                 OCI_DEFAULT);
    /* The block runs once for each of the three elements, and the row count then reports runs. The
       sum 10 + 20 + 30 = 60 shows that each run took its own element; the first one three times
       would give 30. */
    CHECK(ok(OCIStmtExecute(c->svc, st, err, 3, 0, NULL, NULL, OCI_DEFAULT)) == OCI_SUCCESS);
    ub4 rows = 0;
    OCIAttrGet(st, OCI_HTYPE_STMT, &rows, NULL, OCI_ATTR_ROW_COUNT, err);
    CHECK(rows == 3);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    CHECK(atoi(queryText(c, "SELECT SUM(N) FROM CALLS_T WHERE ID = 3")) == 60);

    /* the row offset of a batch error counts the rows of this execute */
    run(c, "CREATE TABLE CALLS_U (ID NUMBER PRIMARY KEY)");
    int ids[4] = {1, 2, 2, 3};
    st = prepare("INSERT INTO CALLS_U VALUES (:1)");
    OCIBindByPos(st, &bind, err, 1, ids, sizeof ids[0], SQLT_INT, NULL, NULL, NULL, 0, NULL, OCI_DEFAULT);
    /* Iterations 3 and row offset 1 run 3 - 1 = 2 rows, ids[1] and ids[2], both with the value 2.
       The first goes in and the second breaks the primary key. In batch mode this gives success
       with information and not an error. Counted from the start of the array, the offset would be
       2. */
    CHECK(OCIStmtExecute(c->svc, st, err, 3, 1, NULL, NULL, OCI_BATCH_ERRORS) == OCI_SUCCESS_WITH_INFO);
    OCIError* rowErr = NULL;
    /* The handle must exist before OCIParamGet, which puts the first row error, number 0, into it.
       err serves twice in that call: as the handle holding the errors and as the place to report a
       failure. */
    OCIHandleAlloc(env, (void**)&rowErr, OCI_HTYPE_ERROR, 0, NULL);
    CHECK(ok(OCIParamGet(err, OCI_HTYPE_ERROR, err, (void**)&rowErr, 0)) == OCI_SUCCESS);
    ub4 offset = 99;
    OCIAttrGet(rowErr, OCI_HTYPE_ERROR, &offset, NULL, OCI_ATTR_DML_ROW_OFFSET, err);
    CHECK(offset == 1); /* the second row of this execute: ids[2] */
    OCIHandleFree(rowErr, OCI_HTYPE_ERROR);
    OCIHandleFree(st, OCI_HTYPE_STMT);
    /* The rollback discards rows but not the tables, which are dropped separately so that the next
       run can create them again. */
    run(c, "ROLLBACK");
    run(c, "DROP TABLE CALLS_T PURGE");
    run(c, "DROP TABLE CALLS_U PURGE");
}

/* ---- OCIDescribeAny ------------------------------------------------------------------------ */
static void* describeParam(Connection* c, OCIDescribe* dh, const char* name, ub1 type)
{
    /* Describes an object by name into dh and returns its top parameter. NULL means that the
       describe or the reading of the parameter failed, with the error left in err. The result
       hangs on dh, so callers finish with it and its lists before they describe the next object. */
    void* top = NULL;
    if (ok(OCIDescribeAny(c->svc, err, (void*)name, (ub4)strlen(name), OCI_OTYPE_NAME, 0, type, dh)) !=
        OCI_SUCCESS)
        return NULL;
    OCIAttrGet(dh, OCI_HTYPE_DESCRIBE, &top, NULL, OCI_ATTR_PARAM, err);
    return top;
}

static ub1 ptypeOf(void* p)
{
    /* No kind defined above has the number 99, so a failed read matches none of them. */
    ub1 t = 99;
    OCIAttrGet(p, OCI_DTYPE_PARAM, &t, NULL, OCI_ATTR_PTYPE, err);
    return t;
}

static int nameIs(void* p, const char* expected)
{
    /* The name comes with a length and need not be terminated. Comparing lengths first keeps a
       mere prefix from matching, and a failed read counts as a mismatch. */
    OraText* name = NULL;
    ub4 len = 0;
    if (OCIAttrGet(p, OCI_DTYPE_PARAM, &name, &len, OCI_ATTR_NAME, err) != OCI_SUCCESS) return 0;
    return len == strlen(expected) && memcmp(name, expected, len) == 0;
}

/* Creates one object of each kind, describes them in turn with a single describe handle, and drops
   them at the end. A failed describe is counted, and the null checks on p and list skip what
   depends on it, so the later kinds are still tested and the drops still run. */
void testDescribeAny(Connection* c)
{
    current = "describe any";
    run(c, "CREATE TABLE DESC_T (ID NUMBER(6) NOT NULL, NAME VARCHAR2(20 CHAR), AT DATE)");
    run(c, "CREATE VIEW DESC_V AS SELECT ID, NAME FROM DESC_T");
    run(c, "CREATE SYNONYM DESC_S FOR DESC_T");
    run(c, "CREATE SEQUENCE DESC_Q START WITH 5 INCREMENT BY 3");
    run(c,
        "CREATE OR REPLACE PROCEDURE DESC_P (A IN NUMBER, B OUT VARCHAR2, C IN OUT DATE) IS BEGIN B := 'x'; "
        "END;");
    run(c,
        "CREATE OR REPLACE FUNCTION DESC_F (X NUMBER DEFAULT 1) RETURN VARCHAR2 IS BEGIN RETURN 'y'; END;");
    /* Only the specification is created; a describe of the subprograms needs no body. */
    run(c, "CREATE OR REPLACE PACKAGE DESC_K AS PROCEDURE ONE (A NUMBER); FUNCTION TWO RETURN NUMBER; END;");
    OCIDescribe* dh = NULL;
    CHECK(OCIHandleAlloc(env, (void**)&dh, OCI_HTYPE_DESCRIBE, 0, NULL) == OCI_SUCCESS);
    /* a library asks for public synonyms too before each describe */
    ub4 publicToo = 1, readBack = 0;
    CHECK(ok(OCIAttrSet(dh, OCI_HTYPE_DESCRIBE, &publicToo, 0, OCI_ATTR_DESC_PUBLIC, err)) == OCI_SUCCESS);
    CHECK(ok(OCIAttrGet(dh, OCI_HTYPE_DESCRIBE, &readBack, NULL, OCI_ATTR_DESC_PUBLIC, err)) == OCI_SUCCESS &&
          readBack == 1);

    /* Written in lower case and without a kind: the name must be folded to upper case and the kind
       found by the server. The view below is instead given with its schema and its kind. */
    void* p = describeParam(c, dh, "desc_t", OCI_PTYPE_UNK);
    CHECK(p && ptypeOf(p) == OCI_PTYPE_TABLE);
    ub2 cols = 0;
    void* list = NULL;
    if (p) {
        OCIAttrGet(p, OCI_DTYPE_PARAM, &cols, NULL, OCI_ATTR_NUM_COLS, err);
        OCIAttrGet(p, OCI_DTYPE_PARAM, &list, NULL, OCI_ATTR_LIST_COLUMNS, err);
    }
    CHECK(cols == 3 && list != NULL);
    void* col = NULL;
    if (list && ok(OCIParamGet(list, OCI_DTYPE_PARAM, err, &col, 1)) == OCI_SUCCESS) {
        ub2 type = 0;
        /* One byte for the precision here, unlike the select list in testCallResults. The variable
           must have the size the library writes. isNull starts at 9 so that the 0 expected for a
           NOT NULL column is known to have been written. */
        ub1 precision = 0, isNull = 9;
        sb1 scale = 9;
        OCIAttrGet(col, OCI_DTYPE_PARAM, &type, NULL, OCI_ATTR_DATA_TYPE, err);
        OCIAttrGet(col, OCI_DTYPE_PARAM, &precision, NULL, OCI_ATTR_PRECISION, err);
        OCIAttrGet(col, OCI_DTYPE_PARAM, &scale, NULL, OCI_ATTR_SCALE, err);
        OCIAttrGet(col, OCI_DTYPE_PARAM, &isNull, NULL, OCI_ATTR_IS_NULL, err);
        CHECK(nameIs(col, "ID") && type == 2 && precision == 6 && scale == 0 && isNull == 0);
    }
    if (list && ok(OCIParamGet(list, OCI_DTYPE_PARAM, err, &col, 2)) == OCI_SUCCESS) {
        ub2 chars = 0;
        OCIAttrGet(col, OCI_DTYPE_PARAM, &chars, NULL, OCI_ATTR_CHAR_SIZE, err);
        /* The column is declared as 20 characters, so the size in characters must be 20 whatever
           its size in bytes. */
        CHECK(nameIs(col, "NAME") && chars == 20);
    }
    /* The table has three columns numbered from 1, so position 4 must fail. A missing list passes
       here because it has already been counted above. */
    CHECK(list == NULL || OCIParamGet(list, OCI_DTYPE_PARAM, err, &col, 4) == OCI_ERROR);

    p = describeParam(c, dh, "ZELVAR.DESC_V", OCI_PTYPE_VIEW);
    CHECK(p && ptypeOf(p) == OCI_PTYPE_VIEW);
    p = describeParam(c, dh, "DESC_S", OCI_PTYPE_UNK);
    /* An open request stops at the synonym and does not go on to the table. The name it reports is
       that of the object it stands for, not its own. */
    CHECK(p && ptypeOf(p) == OCI_PTYPE_SYN && nameIs(p, "DESC_T"));
    p = describeParam(c, dh, "DESC_Q", OCI_PTYPE_SEQ);
    CHECK(p && ptypeOf(p) == OCI_PTYPE_SEQ);
    if (p) {
        /* The value comes back as a pointer to a number in the library's internal form, not as an
           integer, hence the conversion to text before comparing. */
        OCINumber* incr = NULL;
        OCIAttrGet(p, OCI_DTYPE_PARAM, &incr, NULL, OCI_ATTR_INCR, err);
        CHECK(incr && strcmp(numberText(incr), "3") == 0);
    }

    p = describeParam(c, dh, "DESC_P", OCI_PTYPE_PROC);
    CHECK(p && ptypeOf(p) == OCI_PTYPE_PROC);
    /* Cleared before each new describe, so that a list from the previous object cannot be taken
       for this one's. */
    list = NULL;
    if (p) OCIAttrGet(p, OCI_DTYPE_PARAM, &list, NULL, OCI_ATTR_LIST_ARGUMENTS, err);
    ub2 count = 0;
    if (list) OCIAttrGet(list, OCI_DTYPE_PARAM, &count, NULL, OCI_ATTR_NUM_PARAMS, err);
    CHECK(count == 3);
    /* In the order of the declaration: 0 is IN, 1 is OUT and 2 is IN OUT, and the types 2, 1 and
       12 go with NUMBER, VARCHAR2 and DATE. The three arrays must stay in step with the procedure
       created above. */
    const ub4 modes[3] = {0, 1, 2};
    const ub2 types[3] = {2, 1, 12};
    const char* names[3] = {"A", "B", "C"};
    for (ub4 k = 0; list && k < 3; ++k) {
        void* arg = NULL;
        ub4 mode = 9;
        ub2 type = 0;
        /* A procedure has no return value, so its arguments take positions 1 to 3, hence k + 1. */
        CHECK(ok(OCIParamGet(list, OCI_DTYPE_PARAM, err, &arg, k + 1)) == OCI_SUCCESS);
        OCIAttrGet(arg, OCI_DTYPE_PARAM, &mode, NULL, OCI_ATTR_IOMODE, err);
        OCIAttrGet(arg, OCI_DTYPE_PARAM, &type, NULL, OCI_ATTR_DATA_TYPE, err);
        CHECK(nameIs(arg, names[k]) && mode == modes[k] && type == types[k]);
    }

    /* a function's list starts with its return value at position 0 */
    p = describeParam(c, dh, "DESC_F", OCI_PTYPE_UNK);
    CHECK(p && ptypeOf(p) == OCI_PTYPE_FUNC);
    list = NULL;
    if (p) OCIAttrGet(p, OCI_DTYPE_PARAM, &list, NULL, OCI_ATTR_LIST_ARGUMENTS, err);
    void* ret = NULL;
    CHECK(list && ok(OCIParamGet(list, OCI_DTYPE_PARAM, err, &ret, 0)) == OCI_SUCCESS);
    ub2 retType = 0;
    if (ret) OCIAttrGet(ret, OCI_DTYPE_PARAM, &retType, NULL, OCI_ATTR_DATA_TYPE, err);
    /* The same type number as the VARCHAR2 argument of the procedure. Had position 0 given the
       NUMBER argument instead, it would be 2. */
    CHECK(retType == 1);

    p = describeParam(c, dh, "DESC_K", OCI_PTYPE_PKG);
    CHECK(p && ptypeOf(p) == OCI_PTYPE_PKG);
    list = NULL;
    if (p) OCIAttrGet(p, OCI_DTYPE_PARAM, &list, NULL, OCI_ATTR_LIST_SUBPROGRAMS, err);
    void* sub = NULL;
    /* Subprograms are numbered from 1 in the order of the package, so 2 is the function. Each is a
       parameter of its own and tells its kind and name as a standalone one does. */
    CHECK(list && ok(OCIParamGet(list, OCI_DTYPE_PARAM, err, &sub, 2)) == OCI_SUCCESS && sub &&
          ptypeOf(sub) == OCI_PTYPE_FUNC && nameIs(sub, "TWO"));

    /* what does not exist, or is of another kind */
    CHECK(describeParam(c, dh, "NO_SUCH_THING", OCI_PTYPE_UNK) == NULL && errorCode(err) == 4043);
    /* The table exists, but not as a procedure. The requested kind must limit the search, and the
       error is the same as for a name that does not exist. */
    CHECK(describeParam(c, dh, "DESC_T", OCI_PTYPE_PROC) == NULL && errorCode(err) == 4043);
    OCIHandleFree(dh, OCI_HTYPE_DESCRIBE);
    /* Dropped in the reverse order of creation, so the view and the synonym go before the table
       they refer to. */
    run(c, "DROP PACKAGE DESC_K");
    run(c, "DROP FUNCTION DESC_F");
    run(c, "DROP PROCEDURE DESC_P");
    run(c, "DROP SEQUENCE DESC_Q");
    run(c, "DROP SYNONYM DESC_S");
    run(c, "DROP VIEW DESC_V");
    run(c, "DROP TABLE DESC_T PURGE");
}
