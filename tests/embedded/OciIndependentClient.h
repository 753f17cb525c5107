/* Declarations the independent plain-C client writes itself from the public OCI
 * documentation (no project or Oracle header), and the checking helpers its two
 * source files share. */
#ifndef OCI_INDEPENDENT_CLIENT_H
#define OCI_INDEPENDENT_CLIENT_H

#include <stdint.h>
#include <stdio.h>

/* ---- types ---------------------------------------------------------------- */
typedef unsigned char ub1;
typedef signed char sb1;
typedef unsigned short ub2;
typedef short sb2;
/* The plain types below rely on short being 16 bits and int 32 bits. These widths are part of the
   binary interface, since the library writes through pointers to them. */
typedef unsigned int ub4;
typedef int sb4;
typedef unsigned int uword;
typedef int sword;
typedef unsigned char OraText;
typedef uint64_t oraub8;

/* Handles and descriptors stay incomplete types: the client only passes their pointers around, and
   the compiler rejects, say, an OCIStmt* where an OCIError* is expected. That check is lost
   wherever a call takes void*. */
typedef struct OCIEnv OCIEnv;
typedef struct OCIError OCIError;
typedef struct OCIServer OCIServer;
typedef struct OCISvcCtx OCISvcCtx;
typedef struct OCISession OCISession;
typedef struct OCIStmt OCIStmt;
typedef struct OCIBind OCIBind;
typedef struct OCIDefine OCIDefine;
typedef struct OCIParam OCIParam;
typedef struct OCILobLocator OCILobLocator;
typedef struct OCIRowid OCIRowid;
typedef struct OCIDateTime OCIDateTime;
typedef struct OCIThreadKey OCIThreadKey;
typedef struct OCISnapshot OCISnapshot;
/* The 22 bytes are Oracle's own number format, not a C number, so values go in and out through the
   OCINumberFrom and OCINumberTo calls. A bind of this struct uses SQLT_VNU. */
typedef struct {
    ub1 OCINumberPart[22];
} OCINumber;
/* Field order and widths must match the library's struct, because SQLT_ODT binds and the OCIDate
   calls work on this memory directly. It is not the 7-byte form that SQLT_DAT stands for. */
typedef struct {
    sb2 OCIDateYYYY;
    ub1 OCIDateMM;
    ub1 OCIDateDD;
    struct {
        ub1 OCITimeHH, OCITimeMI, OCITimeSS;
    } OCIDateTime;
} OCIDate;

/* ---- constants -------------------------------------------------------------- */
#define OCI_SUCCESS 0
/* This code and OCI_NO_DATA are non-zero without being errors, so a plain test for non-zero would
   take a warning or the end of a fetch for a failure. */
#define OCI_SUCCESS_WITH_INFO 1
#define OCI_NO_DATA 100
#define OCI_ERROR (-1)
#define OCI_DEFAULT 0
#define OCI_THREADED 1
/* OCI_HTYPE values name handles and OCI_DTYPE values name descriptors. Allocation, freeing and
   attribute calls take the object as void*, so this number alone tells the library what the
   pointer refers to; a wrong one compiles without complaint. */
#define OCI_HTYPE_ENV 1
#define OCI_HTYPE_ERROR 2
#define OCI_HTYPE_SVCCTX 3
#define OCI_HTYPE_STMT 4
#define OCI_HTYPE_DEFINE 6
#define OCI_HTYPE_SERVER 8
#define OCI_HTYPE_SESSION 9
#define OCI_DTYPE_LOB 50
#define OCI_DTYPE_FILE 56
#define OCI_DTYPE_PARAM 53
#define OCI_DTYPE_ROWID 54
#define OCI_DTYPE_TIMESTAMP 68
#define OCI_NTV_SYNTAX 1
#define OCI_CRED_RDBMS 1
/* Execute modes are single bits and can be joined: 0x20 | 0x80 gives 0xA0, commit on success
   together with batch errors. */
#define OCI_COMMIT_ON_SUCCESS 0x20
#define OCI_BATCH_ERRORS 0x80
#define OCI_RETURN_ROW_COUNT_ARRAY 0x00100000
/* Fetch orientations share values with other groups; OCI_FETCH_ABSOLUTE equals
   OCI_COMMIT_ON_SUCCESS, for one. A constant has its meaning only in the parameter it was made
   for. */
#define OCI_FETCH_NEXT 2
#define OCI_FETCH_FIRST 0x04
#define OCI_FETCH_LAST 0x08
#define OCI_FETCH_PRIOR 0x10
#define OCI_FETCH_ABSOLUTE 0x20
#define OCI_FETCH_RELATIVE 0x40
#define OCI_STMT_SCROLLABLE_READONLY 0x08
#define OCI_ATTR_CURRENT_POSITION 164
#define OCI_AUTH 0x08
#define OCI_TEMP_BLOB 1
#define OCI_TEMP_CLOB 2
#define OCI_DURATION_SESSION 10
#define OCI_ONE_PIECE 0
#define OCI_NEXT_PIECE 2
#define OCI_CONTINUE (-24200)
/* With this bind mode the value is not read from a buffer at bind time but supplied during
   execution, through callbacks registered with OCIBindDynamic or piece by piece. */
#define OCI_DATA_AT_EXEC 0x02
#define OCI_HTYPE_BIND 5
#define OCI_ATTR_ROWS_RETURNED 42
#define OCI_NUMBER_UNSIGNED 0
#define OCI_NUMBER_SIGNED 2
#define OCI_NLS_CHARSET_MAXBYTESZ 91

/* Attribute numbers go with a void* value, so the caller must supply a variable of exactly the
   attribute's width. OCI_ATTR_DATA_TYPE on a column, for example, fills a ub2; a narrower variable
   would be overrun and a wider one left partly unset. */
#define OCI_ATTR_DATA_TYPE 2
#define OCI_ATTR_NAME 4
#define OCI_ATTR_SERVER 6
#define OCI_ATTR_SESSION 7
#define OCI_ATTR_ROW_COUNT 9
#define OCI_ATTR_PARAM_COUNT 18
#define OCI_ATTR_ROWID 19
#define OCI_ATTR_USERNAME 22
#define OCI_ATTR_PASSWORD 23
#define OCI_ATTR_CHARSET_ID 31
#define OCI_ATTR_NUM_DML_ERRORS 73
#define OCI_ATTR_DML_ROW_COUNT_ARRAY 469
#define OCI_ATTR_DML_ROW_OFFSET 74
#define OCI_ATTR_PARSE_ERROR_OFFSET 129
#define OCI_ATTR_BIND_COUNT 190
#define OCI_ATTR_ROWS_FETCHED 197
#define OCI_ATTR_STMT_IS_RETURNING 218
#define OCI_ATTR_CURRENT_SCHEMA 224
#define OCI_ATTR_CLIENT_IDENTIFIER 278
#define OCI_ATTR_MODULE 366
#define OCI_ATTR_ACTION 367
#define OCI_ATTR_CLIENT_INFO 368
#define OCI_ATTR_DRIVER_NAME 424
#define OCI_ATTR_LOBPREFETCH_LENGTH 440
#define OCI_ATTR_ERROR_IS_RECOVERABLE 472
#define OCI_ATTR_SQL_ID 504
#define OCI_ATTR_JSON_COL 534

/* The type code describes the client's buffer, not the column, and decides how the length is
   found: SQLT_CHR takes it from the call, SQLT_STR stops at a NUL, and SQLT_VCS and SQLT_LVC read
   it from a 2-byte or 4-byte prefix. */
#define SQLT_CHR 1
#define SQLT_NUM 2
#define SQLT_INT 3
#define SQLT_FLT 4
#define SQLT_STR 5
#define SQLT_VNU 6
#define SQLT_VCS 9
#define SQLT_DAT 12
#define SQLT_BIN 23
#define SQLT_UIN 68
#define SQLT_LVC 94
#define SQLT_AFC 96
#define SQLT_BDOUBLE 22
#define SQLT_CLOB 112
#define SQLT_BLOB 113
#define SQLT_BFILE 114
#define SQLT_ODT 156
#define SQLT_TIMESTAMP 187

/* ---- functions -------------------------------------------------------------- */
void OCIClientVersion(sword*, sword*, sword*, sword*, sword*);
/* Without extern "C" around them, these prototypes link to the library only from C sources; a C++
   compiler would look for mangled names. size_t comes in through stdio.h. */
sword OCIEnvNlsCreate(OCIEnv**, ub4, void*, void* (*)(void*, size_t), void* (*)(void*, void*, size_t),
                      void (*)(void*, void*), size_t, void**, ub2, ub2);
sword OCIHandleAlloc(const void*, void**, ub4, size_t, void**);
sword OCIHandleFree(void*, ub4);
sword OCIDescriptorAlloc(const void*, void**, ub4, size_t, void**);
sword OCIDescriptorFree(void*, ub4);
sword OCIArrayDescriptorAlloc(const void*, void**, ub4, ub4, size_t, void**);
sword OCIArrayDescriptorFree(void**, ub4);
/* Records are numbered from 1, and OCI_NO_DATA marks the end of the list. */
sword OCIErrorGet(void*, ub4, OraText*, sb4*, OraText*, ub4, ub4);
sword OCIAttrGet(const void*, ub4, void*, ub4*, ub4, OCIError*);
sword OCIAttrSet(void*, ub4, void*, ub4, ub4, OCIError*);
/* The last argument is the position, counted from 1, so the first column is 1 and not 0. */
sword OCIParamGet(const void*, ub4, OCIError*, void**, ub4);
sword OCIServerAttach(OCIServer*, OCIError*, const OraText*, sb4, ub4);
sword OCIServerDetach(OCIServer*, OCIError*, ub4);
sword OCISessionBegin(OCISvcCtx*, OCIError*, OCISession*, ub4, ub4);
sword OCISessionEnd(OCISvcCtx*, OCIError*, OCISession*, ub4);
sword OCIServerRelease2(void*, OCIError*, OraText*, ub4, ub1, ub4*, ub4);
sword OCITransStart(OCISvcCtx*, OCIError*, uword, ub4);
sword OCITransCommit(OCISvcCtx*, OCIError*, ub4);
/* No service context is passed, so a statement gets its connection only in OCIStmtExecute. */
sword OCIStmtPrepare(OCIStmt*, OCIError*, const OraText*, ub4, ub4, ub4);
/* The first ub4 is the iteration count: for a query the number of rows fetched at once, where 0
   fetches none, and for DML the number of bind array elements to run. The second is the starting
   offset in those arrays. */
sword OCIStmtExecute(OCISvcCtx*, OCIStmt*, OCIError*, ub4, ub4, const OCISnapshot*, OCISnapshot*, ub4);
sword OCIStmtFetch2(OCIStmt*, OCIError*, ub4, ub2, sb4, ub4);
sword OCIStmtGetNextResult(OCIStmt*, OCIError*, void**, ub4*, ub4);
sword OCIStmtGetBindInfo(OCIStmt*, OCIError*, ub4, ub4, sb4*, OraText*[], ub1[], OraText*[], ub1[], ub1[],
                         OCIBind**);
/* The sb4 after the name is its length, or -1 for a NUL-terminated one. Only addresses are stored
   here, so value, indicator and length variables must live until the execution has used them. */
sword OCIBindByName(OCIStmt*, OCIBind**, OCIError*, const OraText*, sb4, void*, sb4, ub2, void*, ub2*, ub2*,
                    ub4, ub4*, ub4);
sword OCIBindByPos(OCIStmt*, OCIBind**, OCIError*, ub4, void*, sb4, ub2, void*, ub2*, ub2*, ub4, ub4*, ub4);
typedef sb4 (*OCICallbackInBind)(void*, OCIBind*, ub4, ub4, void**, ub4*, ub1*, void**);
typedef sb4 (*OCICallbackOutBind)(void*, OCIBind*, ub4, ub4, void**, ub4**, ub1*, void**, ub2**);
sword OCIBindDynamic(OCIBind*, OCIError*, void*, OCICallbackInBind, void*, OCICallbackOutBind);
/* The four numbers are byte strides for value, indicator, length and return code, which lets an
   array of structs be bound without copying it into parallel arrays. */
sword OCIBindArrayOfStruct(OCIBind*, OCIError*, ub4, ub4, ub4, ub4);
sword OCIDefineByPos(OCIStmt*, OCIDefine**, OCIError*, ub4, void*, sb4, ub2, void*, ub2*, ub2*, ub4);
sword OCIRowidToChar(OCIRowid*, OraText*, ub2*, OCIError*);
sword OCILobGetLength(OCISvcCtx*, OCIError*, OCILobLocator*, ub4*);
sword OCILobFileOpen(OCISvcCtx*, OCIError*, OCILobLocator*, ub1);
sword OCILobFileClose(OCISvcCtx*, OCIError*, OCILobLocator*);
sword OCILobFileExists(OCISvcCtx*, OCIError*, OCILobLocator*, int*);
sword OCILobFileGetName(OCIEnv*, OCIError*, const OCILobLocator*, OraText*, ub2*, OraText*, ub2*);
/* The callback parameter is declared void* here, which suits calls passing a null pointer; ISO C
   does not define converting a function pointer to it. */
sword OCILobRead(OCISvcCtx*, OCIError*, OCILobLocator*, ub4*, ub4, void*, ub4, void*, void*, ub2, ub1);
sword OCILobWrite(OCISvcCtx*, OCIError*, OCILobLocator*, ub4*, ub4, void*, ub4, ub1, void*, void*, ub2, ub1);
sword OCILobCreateTemporary(OCISvcCtx*, OCIError*, OCILobLocator*, ub2, ub1, ub1, int, ub2);
sword OCILobFreeTemporary(OCISvcCtx*, OCIError*, OCILobLocator*);
sword OCILobGetChunkSize(OCISvcCtx*, OCIError*, OCILobLocator*, ub4*);
sword OCIPasswordChange(OCISvcCtx*, OCIError*, const OraText*, ub4, const OraText*, ub4, const OraText*, ub4,
                        ub4);
sword OCINumberFromInt(OCIError*, const void*, uword, uword, OCINumber*);
sword OCINumberToInt(OCIError*, const OCINumber*, uword, uword, void*);
sword OCINumberFromReal(OCIError*, const void*, uword, OCINumber*);
sword OCINumberToReal(OCIError*, const OCINumber*, uword, void*);
sword OCINumberToText(OCIError*, const OCINumber*, const OraText*, ub4, const OraText*, ub4, ub4*, OraText*);
sword OCINumberFromText(OCIError*, const OraText*, ub4, const OraText*, ub4, const OraText*, ub4, OCINumber*);
sword OCIDateToText(OCIError*, const OCIDate*, const OraText*, ub1, const OraText*, ub4, ub4*, OraText*);
sword OCIDateFromText(OCIError*, const OraText*, ub4, const OraText*, ub1, const OraText*, ub4, OCIDate*);
sword OCIDateCheck(OCIError*, const OCIDate*, uword*);
sword OCIDateSysDate(OCIError*, OCIDate*);
sword OCIDateAddDays(OCIError*, const OCIDate*, sb4, OCIDate*);
sword OCIDateAddMonths(OCIError*, const OCIDate*, sb4, OCIDate*);
sword OCIDateDaysBetween(OCIError*, const OCIDate*, const OCIDate*, sb4*);
sword OCIDateLastDay(OCIError*, const OCIDate*, OCIDate*);
sword OCIDateNextDay(OCIError*, const OCIDate*, const OraText*, ub4, OCIDate*);
sword OCIDateCompare(OCIError*, const OCIDate*, const OCIDate*, sword*);
sword OCIDateTimeConstruct(void*, OCIError*, OCIDateTime*, sb2, ub1, ub1, ub1, ub1, ub1, ub4, OraText*,
                           size_t);
sword OCIDateTimeGetDate(void*, OCIError*, const OCIDateTime*, sb2*, ub1*, ub1*);
sword OCIDateTimeGetTime(void*, OCIError*, OCIDateTime*, ub1*, ub1*, ub1*, ub4*);
void OCIThreadProcessInit(void);
sword OCIThreadInit(void*, OCIError*);
sword OCIThreadKeyInit(void*, OCIError*, OCIThreadKey**, void (*)(void*));
sword OCIThreadKeySet(void*, OCIError*, OCIThreadKey*, void*);
sword OCIThreadKeyGet(void*, OCIError*, OCIThreadKey*, void**);
sword OCIThreadKeyDestroy(void*, OCIError*, OCIThreadKey**);
sword OCINlsNumericInfoGet(void*, OCIError*, sb4*, ub2);

/* ---- checking (OciIndependentClient.c) --------------------------------------------------- */
extern int failures;
/* Printed in brackets by CHECK, so it has to point to a valid string before the first check runs. */
extern const char* current;
extern OCIEnv* env;
/* One error handle serves both source files, so an error has to be read before a later failing
   call replaces it. */
extern OCIError* err;
/* The size is part of the declaration so that sizeof works in both files; it must match the
   definition. */
extern char lastError[600];

/* A failed check is counted and printed but does not stop the function, so code after it must cope
   with the failed state. The condition is evaluated once, and its text goes through %s, so a
   percent sign in it does no harm. The do/while wrapper makes it a single statement that is usable
   in an unbraced if/else. */
#define CHECK(cond)                                                                                          \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ++failures;                                                                                      \
            fprintf(stderr, "%s:%d: [%s] failed: %s (last error: %s)\n", __FILE__, __LINE__, current, #cond, \
                    lastError);                                                                              \
        }                                                                                                    \
    } while (0)

/* In OCI the service context refers to the server and session handles, and most calls take only
   svc. The other two are kept because detaching and ending the session need them. */
typedef struct {
    OCIServer* srv;
    OCISvcCtx* svc;
    OCISession* ses;
} Connection;

sb4 errorCode(OCIError* e);
sword ok(sword rc);
sword connectAs(Connection* c, const char* user, const char* password);
void disconnect(Connection* c);
OCIStmt* prepare(const char* sql);
sword run(Connection* c, const char* sql);
const char* queryText(Connection* c, const char* sql);

/* ---- the checks of the interface (OciClientInterface.c) ------------------------------------ */
void testExports(void);
void testAttributeTable(Connection* c);
void testSessionPools(void);
void testClientHelpers(Connection* c);
void testCallResults(Connection* c);
void testDescribeAny(Connection* c);

#endif
