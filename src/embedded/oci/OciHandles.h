#pragma once
// The OCI front of the embedded server: the C function set the database pack
// calls (declared here in our own words), and the handles behind it.
//
// Every handle the library gives out is registered; each exported function looks
// its arguments up in the registry before touching them, so a stale, freed or
// wrong-typed handle gives OCI_INVALID_HANDLE instead of a crash.

#include "embedded/Engine.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- C types -------------------------------------------------------------------
typedef unsigned char ub1;
typedef signed char sb1;
typedef unsigned short ub2;
typedef short sb2;
typedef unsigned int ub4;
typedef int sb4;
typedef uint64_t oraub8;
typedef int64_t orasb8;
typedef int sword;
typedef unsigned char OraText;

struct OCIEnv;
struct OCIError;
struct OCIServer;
struct OCISvcCtx;
struct OCISession;
struct OCIStmt;
struct OCIBind;
struct OCIDefine;
struct OCIParam;
struct OCILobLocator;
struct OCIRowid;
struct OCISnapshot;

typedef sb4 (*OCICallbackLobRead)(void* ctxp, const void* bufp, ub4 len, ub1 piece);
typedef sb4 (*OCICallbackLobRead2)(void* ctxp, const void* bufp, oraub8 len, ub1 piece, void** changedbufpp,
                                   oraub8* changedlenp);
typedef sb4 (*OCICallbackInBind)(void* ictxp, OCIBind* bindp, ub4 iter, ub4 index, void** bufpp, ub4* alenp,
                                 ub1* piecep, void** indp);
typedef sb4 (*OCICallbackOutBind)(void* octxp, OCIBind* bindp, ub4 iter, ub4 index, void** bufpp, ub4** alenp,
                                  ub1* piecep, void** indpp, ub2** rcodepp);
typedef sb4 (*OCICallbackDefine)(void* octxp, OCIDefine* defnp, ub4 iter, void** bufpp, ub4** alenp,
                                 ub1* piecep, void** indp, ub2** rcodep);
typedef sb4 (*OCICallbackLobWrite)(void* ctxp, void* bufp, ub4* lenp, ub1* piece);
typedef sb4 (*OCICallbackLobWrite2)(void* ctxp, void* bufp, oraub8* lenp, ub1* piece, void** changedbufpp,
                                    oraub8* changedlenp);

// ---- constants -----------------------------------------------------------------
enum : sword {
    OCI_SUCCESS = 0,
    OCI_SUCCESS_WITH_INFO = 1,
    OCI_NEED_DATA = 99,
    OCI_NO_DATA = 100,
    OCI_ERROR = -1,
    OCI_INVALID_HANDLE = -2,
    OCI_CONTINUE = -24200,
};

enum : ub4 {
    OCI_HTYPE_ENV = 1,
    OCI_HTYPE_ERROR = 2,
    OCI_HTYPE_SVCCTX = 3,
    OCI_HTYPE_STMT = 4,
    OCI_HTYPE_BIND = 5,
    OCI_HTYPE_DEFINE = 6,
    OCI_HTYPE_DESCRIBE = 7,
    OCI_HTYPE_SERVER = 8,
    OCI_HTYPE_SESSION = 9,
    OCI_HTYPE_TRANS = 10,
    OCI_HTYPE_AUTHINFO = 9,
    OCI_HTYPE_SPOOL = 27,
    OCI_DTYPE_LOB = 50,
    OCI_DTYPE_PARAM = 53,
    OCI_DTYPE_ROWID = 54,
    OCI_DTYPE_FILE = 56,
    OCI_DTYPE_INTERVAL_YM = 62,
    OCI_DTYPE_INTERVAL_DS = 63,
    OCI_DTYPE_TIMESTAMP = 68,
    OCI_DTYPE_TIMESTAMP_TZ = 69,
    OCI_DTYPE_TIMESTAMP_LTZ = 70,
};

enum : ub4 {
    OCI_DEFAULT = 0,
    OCI_THREADED = 0x1,
    OCI_NTV_SYNTAX = 1,
    OCI_DESCRIBE_ONLY = 0x10,
    OCI_PARSE_ONLY = 0x100,
    OCI_COMMIT_ON_SUCCESS = 0x20,
    OCI_BATCH_ERRORS = 0x80,
    OCI_RETURN_ROW_COUNT_ARRAY = 0x00100000,
    OCI_STMT_SCROLLABLE_READONLY = 0x08,
    OCI_FETCH_CURRENT = 0x01,
    OCI_FETCH_NEXT = 0x02,
    OCI_FETCH_FIRST = 0x04,
    OCI_FETCH_LAST = 0x08,
    OCI_FETCH_PRIOR = 0x10,
    OCI_FETCH_ABSOLUTE = 0x20,
    OCI_FETCH_RELATIVE = 0x40,
    OCI_CRED_RDBMS = 1,
    OCI_CRED_EXT = 2,
    OCI_SYSDBA = 0x2,
    OCI_SYSOPER = 0x4,
    OCI_DATA_AT_EXEC = 0x2,
    OCI_DYNAMIC_FETCH = 0x2,
};

enum : ub1 {
    OCI_ONE_PIECE = 0,
    OCI_FIRST_PIECE = 1,
    OCI_NEXT_PIECE = 2,
    OCI_LAST_PIECE = 3,
    OCI_LOB_READONLY = 1,
    OCI_LOB_READWRITE = 2,
    OCI_TEMP_BLOB = 1,
    OCI_TEMP_CLOB = 2,
};

enum : ub4 {
    OCI_ATTR_DATA_SIZE = 1,
    OCI_ATTR_DATA_TYPE = 2,
    OCI_ATTR_DISP_SIZE = 3,
    OCI_ATTR_NAME = 4,
    OCI_ATTR_PRECISION = 5,
    OCI_ATTR_ENV = 5,
    OCI_ATTR_SCALE = 6,
    OCI_ATTR_SERVER = 6,
    OCI_ATTR_IS_NULL = 7,
    OCI_ATTR_SESSION = 7,
    OCI_ATTR_TYPE_NAME = 8,
    OCI_ATTR_TRANS = 8,
    OCI_ATTR_SCHEMA_NAME = 9,
    OCI_ATTR_ROW_COUNT = 9,
    OCI_ATTR_SQLFNCODE = 10,
    OCI_ATTR_PREFETCH_ROWS = 11,
    OCI_ATTR_POSITION = 11,
    OCI_ATTR_PACKAGE_NAME = 12,
    OCI_ATTR_PREFETCH_MEMORY = 13,
    OCI_ATTR_FSPRECISION = 16,
    OCI_ATTR_LFPRECISION = 17,
    OCI_ATTR_PARAM_COUNT = 18,
    OCI_ATTR_ROWID = 19,
    OCI_ATTR_USERNAME = 22,
    OCI_ATTR_PASSWORD = 23,
    OCI_ATTR_STMT_TYPE = 24,
    OCI_ATTR_INTERNAL_NAME = 25,
    OCI_ATTR_EXTERNAL_NAME = 26,
    OCI_ATTR_XID = 27,
    OCI_ATTR_TRANS_NAME = 29,
    OCI_ATTR_CHARSET_ID = 31,
    OCI_ATTR_CHARSET_FORM = 32,
    OCI_ATTR_MAXDATA_SIZE = 33,
    OCI_ATTR_ROWS_RETURNED = 42,
    OCI_ATTR_LOBEMPTY = 45,
    OCI_ATTR_NUM_DML_ERRORS = 73,
    OCI_ATTR_DML_ROW_OFFSET = 74,
    OCI_ATTR_NUM_COLS = 102,
    OCI_ATTR_LIST_COLUMNS = 103,
    OCI_ATTR_COL_PROPERTIES = 104,
    OCI_ATTR_LIST_ARGUMENTS = 108,
    OCI_ATTR_LIST_SUBPROGRAMS = 109,
    OCI_ATTR_LINK = 111,
    OCI_ATTR_MIN = 112,
    OCI_ATTR_MAX = 113,
    OCI_ATTR_INCR = 114,
    OCI_ATTR_CACHE = 115,
    OCI_ATTR_ORDER = 116,
    OCI_ATTR_HW_MARK = 117,
    OCI_ATTR_NUM_PARAMS = 121,
    OCI_ATTR_OBJID = 122,
    OCI_ATTR_PTYPE = 123,
    OCI_ATTR_PARAM = 124,
    OCI_ATTR_OVERLOAD_ID = 125,
    OCI_ATTR_LTYPE = 128,
    OCI_ATTR_PARSE_ERROR_OFFSET = 129,
    OCI_ATTR_IS_TEMPORARY = 130,
    OCI_ATTR_IS_INVOKER_RIGHTS = 133,
    OCI_ATTR_OBJ_NAME = 134,
    OCI_ATTR_OBJ_SCHEMA = 135,
    OCI_ATTR_SERVER_STATUS = 143,
    OCI_ATTR_STATEMENT = 144,
    OCI_ATTR_CURRENT_POSITION = 164,
    OCI_ATTR_STMTCACHESIZE = 176,
    OCI_ATTR_SPOOL_STMTCACHESIZE = 208,
    OCI_ATTR_LEVEL = 211,
    OCI_ATTR_HAS_DEFAULT = 212,
    OCI_ATTR_IOMODE = 213,
    OCI_ATTR_TYPECODE = 216,
    OCI_ATTR_STMT_IS_RETURNING = 218,
    OCI_ATTR_CURRENT_SCHEMA = 224,
    OCI_ATTR_BIND_COUNT = 190,
    OCI_ATTR_ROWS_FETCHED = 197,
    OCI_ATTR_NCHARSET_ID = 262,
    OCI_ATTR_APPCTX_SIZE = 273,
    OCI_ATTR_APPCTX_LIST = 274,
    OCI_ATTR_APPCTX_NAME = 275,
    OCI_ATTR_APPCTX_ATTR = 276,
    OCI_ATTR_APPCTX_VALUE = 277,
    OCI_ATTR_CLIENT_IDENTIFIER = 278,
    OCI_ATTR_CHAR_USED = 285,
    OCI_ATTR_CHAR_SIZE = 286,
    OCI_ATTR_EDITION = 288,
    OCI_ATTR_SPOOL_TIMEOUT = 308,
    OCI_ATTR_SPOOL_GETMODE = 309,
    OCI_ATTR_SPOOL_BUSY_COUNT = 310,
    OCI_ATTR_SPOOL_OPEN_COUNT = 311,
    OCI_ATTR_SPOOL_MIN = 312,
    OCI_ATTR_SPOOL_MAX = 313,
    OCI_ATTR_SPOOL_INCR = 314,
    OCI_ATTR_MODULE = 366,
    OCI_ATTR_ACTION = 367,
    OCI_ATTR_CLIENT_INFO = 368,
    OCI_ATTR_ECONTEXT_ID = 371,
    OCI_ATTR_DBNAME = 391,
    OCI_ATTR_INSTNAME = 392,
    OCI_ATTR_SERVICENAME = 393,
    OCI_ATTR_DBDOMAIN = 399,
    OCI_ATTR_DRIVER_NAME = 424,
    OCI_ATTR_CONNECTION_CLASS = 425,
    OCI_ATTR_PURITY = 426,
    OCI_ATTR_RECEIVE_TIMEOUT = 436,
    OCI_ATTR_DEFAULT_LOBPREFETCH_SIZE = 438,
    OCI_ATTR_LOBPREFETCH_SIZE = 439,
    OCI_ATTR_LOBPREFETCH_LENGTH = 440,
    OCI_ATTR_UB8_ROW_COUNT = 457,
    OCI_ATTR_SPOOL_AUTH = 460,
    OCI_ATTR_LTXID = 462,
    OCI_ATTR_IMPLICIT_RESULT_COUNT = 463,
    OCI_ATTR_DML_ROW_COUNT_ARRAY = 469,
    OCI_ATTR_DESC_PUBLIC = 250,
    OCI_ATTR_MAX_OPEN_CURSORS = 471,
    OCI_ATTR_ERROR_IS_RECOVERABLE = 472,
    OCI_ATTR_TRANSACTION_IN_PROGRESS = 484,
    OCI_ATTR_DBOP = 485,
    OCI_ATTR_SPOOL_MAX_LIFETIME_SESSION = 490,
    OCI_ATTR_BREAK_ON_NET_TIMEOUT = 495,
    OCI_ATTR_SHARDING_KEY = 496,
    OCI_ATTR_SUPER_SHARDING_KEY = 497,
    OCI_ATTR_MAX_IDENTIFIER_LEN = 500,
    OCI_ATTR_FIXUP_CALLBACK = 501,
    OCI_ATTR_SQL_ID = 504,
    OCI_ATTR_SPOOL_WAIT_TIMEOUT = 506,
    OCI_ATTR_PDBNAME = 524,
    OCI_ATTR_CALL_TIMEOUT = 531,
    OCI_ATTR_JSON_COL = 534,
    OCI_ATTR_SPOOL_MAX_PER_SHARD = 602,
    OCI_ATTR_OSON_COL = 623,
    OCI_ATTR_PING_INTERVAL = 655,
    OCI_ATTR_DOMAIN_SCHEMA = 659,
    OCI_ATTR_DOMAIN_NAME = 660,
    OCI_ATTR_NUM_ANNOTATIONS = 687,
    OCI_ATTR_VECTOR_DIMENSION = 695,
    OCI_ATTR_VECTOR_DATA_FORMAT = 696,
    OCI_ATTR_VECTOR_PROPERTY = 697,
};

// What OCI_ATTR_PTYPE gives for a described object or one of its parts.
enum : ub1 {
    OCI_PTYPE_UNK = 0,
    OCI_PTYPE_TABLE = 1,
    OCI_PTYPE_VIEW = 2,
    OCI_PTYPE_PROC = 3,
    OCI_PTYPE_FUNC = 4,
    OCI_PTYPE_PKG = 5,
    OCI_PTYPE_TYPE = 6,
    OCI_PTYPE_SYN = 7,
    OCI_PTYPE_SEQ = 8,
    OCI_PTYPE_COL = 9,
    OCI_PTYPE_ARG = 10,
    OCI_PTYPE_LIST = 11,
};

// External data types of binds and defines.
enum : ub2 {
    SQLT_CHR = 1,
    SQLT_NUM = 2,
    SQLT_INT = 3,
    SQLT_FLT = 4,
    SQLT_STR = 5,
    SQLT_VNU = 6,
    SQLT_LNG = 8,
    SQLT_VCS = 9,
    SQLT_RID = 11,
    SQLT_DAT = 12,
    SQLT_VBI = 15,
    SQLT_BFLOAT = 21,
    SQLT_BDOUBLE = 22,
    SQLT_BIN = 23,
    SQLT_LBI = 24,
    SQLT_UIN = 68,
    SQLT_LVC = 94,
    SQLT_LVB = 95,
    SQLT_AFC = 96,
    SQLT_AVC = 97,
    SQLT_IBFLOAT = 100,
    SQLT_IBDOUBLE = 101,
    SQLT_RDD = 104,
    SQLT_CLOB = 112,
    SQLT_BLOB = 113,
    SQLT_BFILE = 114,
    SQLT_ODT = 156,
    SQLT_TIMESTAMP = 187,
    SQLT_TIMESTAMP_TZ = 188,
    SQLT_INTERVAL_YM = 189,
    SQLT_INTERVAL_DS = 190,
    SQLT_TIMESTAMP_LTZ = 232,
};

// ---- the exported functions ------------------------------------------------------
#define ZELVAR_OCI_EXPORT __attribute__((visibility("default")))

extern "C" {
ZELVAR_OCI_EXPORT void OCIClientVersion(sword* major, sword* minor, sword* update, sword* patch,
                                        sword* portUpdate);
ZELVAR_OCI_EXPORT sword OCIEnvCreate(OCIEnv** envhpp, ub4 mode, void* ctxp, void* (*malocfp)(void*, size_t),
                                     void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*),
                                     size_t xtramemSz, void** usrmempp);
ZELVAR_OCI_EXPORT sword OCIEnvNlsCreate(OCIEnv** envhpp, ub4 mode, void* ctxp,
                                        void* (*malocfp)(void*, size_t),
                                        void* (*ralocfp)(void*, void*, size_t), void (*mfreefp)(void*, void*),
                                        size_t xtramemSz, void** usrmempp, ub2 charset, ub2 ncharset);
ZELVAR_OCI_EXPORT sword OCIHandleAlloc(const void* parenth, void** hndlpp, ub4 type, size_t xtramemSz,
                                       void** usrmempp);
ZELVAR_OCI_EXPORT sword OCIHandleFree(void* hndlp, ub4 type);
ZELVAR_OCI_EXPORT sword OCIDescriptorAlloc(const void* parenth, void** descpp, ub4 type, size_t xtramemSz,
                                           void** usrmempp);
ZELVAR_OCI_EXPORT sword OCIDescriptorFree(void* descp, ub4 type);
ZELVAR_OCI_EXPORT sword OCIErrorGet(void* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep,
                                    OraText* bufp, ub4 bufsiz, ub4 type);
ZELVAR_OCI_EXPORT sword OCIAttrGet(const void* trgthndlp, ub4 trghndltyp, void* attributep, ub4* sizep,
                                   ub4 attrtype, OCIError* errhp);
ZELVAR_OCI_EXPORT sword OCIAttrSet(void* trgthndlp, ub4 trghndltyp, void* attributep, ub4 size, ub4 attrtype,
                                   OCIError* errhp);
ZELVAR_OCI_EXPORT sword OCIParamGet(const void* hndlp, ub4 htype, OCIError* errhp, void** parmdpp, ub4 pos);

ZELVAR_OCI_EXPORT sword OCIServerAttach(OCIServer* srvhp, OCIError* errhp, const OraText* dblink,
                                        sb4 dblinkLen, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIServerDetach(OCIServer* srvhp, OCIError* errhp, ub4 mode);
ZELVAR_OCI_EXPORT sword OCISessionBegin(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt,
                                        ub4 mode);
ZELVAR_OCI_EXPORT sword OCISessionEnd(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode);
ZELVAR_OCI_EXPORT sword OCILogon(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username,
                                 ub4 unameLen, const OraText* password, ub4 passwdLen, const OraText* dbname,
                                 ub4 dbnameLen);
ZELVAR_OCI_EXPORT sword OCILogon2(OCIEnv* envhp, OCIError* errhp, OCISvcCtx** svchp, const OraText* username,
                                  ub4 unameLen, const OraText* password, ub4 passwdLen, const OraText* dbname,
                                  ub4 dbnameLen, ub4 mode);
ZELVAR_OCI_EXPORT sword OCILogoff(OCISvcCtx* svchp, OCIError* errhp);
ZELVAR_OCI_EXPORT sword OCIServerVersion(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz,
                                         ub1 hndltype);
ZELVAR_OCI_EXPORT sword OCIServerRelease(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype,
                                         ub4* version);
ZELVAR_OCI_EXPORT sword OCIPing(OCISvcCtx* svchp, OCIError* errhp, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIBreak(void* hndlp, OCIError* errhp);
ZELVAR_OCI_EXPORT sword OCIReset(void* hndlp, OCIError* errhp);
ZELVAR_OCI_EXPORT sword OCITransCommit(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);
ZELVAR_OCI_EXPORT sword OCITransRollback(OCISvcCtx* svchp, OCIError* errhp, ub4 flags);

ZELVAR_OCI_EXPORT sword OCIStmtPrepare(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmtLen,
                                       ub4 language, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIStmtPrepare2(OCISvcCtx* svchp, OCIStmt** stmtp, OCIError* errhp,
                                        const OraText* stmt, ub4 stmtLen, const OraText* key, ub4 keyLen,
                                        ub4 language, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIStmtRelease(OCIStmt* stmtp, OCIError* errhp, const OraText* key, ub4 keyLen,
                                       ub4 mode);
ZELVAR_OCI_EXPORT sword OCIBindByName(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp,
                                      const OraText* placeholder, sb4 placehLen, void* valuep, sb4 valueSz,
                                      ub2 dty, void* indp, ub2* alenp, ub2* rcodep, ub4 maxarrLen,
                                      ub4* curelep, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIBindByPos(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position,
                                     void* valuep, sb4 valueSz, ub2 dty, void* indp, ub2* alenp, ub2* rcodep,
                                     ub4 maxarrLen, ub4* curelep, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIBindByName2(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp,
                                       const OraText* placeholder, sb4 placehLen, void* valuep,
                                       orasb8 valueSz, ub2 dty, void* indp, ub4* alenp, ub2* rcodep,
                                       ub4 maxarrLen, ub4* curelep, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIBindByPos2(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, ub4 position,
                                      void* valuep, orasb8 valueSz, ub2 dty, void* indp, ub4* alenp,
                                      ub2* rcodep, ub4 maxarrLen, ub4* curelep, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIBindArrayOfStruct(OCIBind* bindp, OCIError* errhp, ub4 pvskip, ub4 indskip,
                                             ub4 alskip, ub4 rcskip);
ZELVAR_OCI_EXPORT sword OCIDefineByPos(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position,
                                       void* valuep, sb4 valueSz, ub2 dty, void* indp, ub2* rlenp,
                                       ub2* rcodep, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIDefineByPos2(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position,
                                        void* valuep, orasb8 valueSz, ub2 dty, void* indp, ub4* rlenp,
                                        ub2* rcodep, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIDefineArrayOfStruct(OCIDefine* defnp, OCIError* errhp, ub4 pvskip, ub4 indskip,
                                               ub4 rlskip, ub4 rcskip);
ZELVAR_OCI_EXPORT sword OCIStmtExecute(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters,
                                       ub4 rowoff, const OCISnapshot* snapIn, OCISnapshot* snapOut, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIStmtFetch(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIStmtFetch2(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation,
                                      sb4 fetchOffset, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIRowidToChar(OCIRowid* rowidDesc, OraText* outbfp, ub2* outbflp, OCIError* errhp);

ZELVAR_OCI_EXPORT sword OCILobGetLength(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp);
ZELVAR_OCI_EXPORT sword OCILobGetLength2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                                         oraub8* lenp);
ZELVAR_OCI_EXPORT sword OCILobRead(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp,
                                   ub4 offset, void* bufp, ub4 bufl, void* ctxp, OCICallbackLobRead cbfp,
                                   ub2 csid, ub1 csfrm);
ZELVAR_OCI_EXPORT sword OCILobRead2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp,
                                    oraub8* charAmtp, oraub8 offset, void* bufp, oraub8 bufl, ub1 piece,
                                    void* ctxp, OCICallbackLobRead2 cbfp, ub2 csid, ub1 csfrm);
ZELVAR_OCI_EXPORT sword OCILobWrite(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp,
                                    ub4 offset, void* bufp, ub4 buflen, ub1 piece, void* ctxp,
                                    OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm);
ZELVAR_OCI_EXPORT sword OCILobWrite2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8* byteAmtp,
                                     oraub8* charAmtp, oraub8 offset, void* bufp, oraub8 buflen, ub1 piece,
                                     void* ctxp, OCICallbackLobWrite2 cbfp, ub2 csid, ub1 csfrm);
ZELVAR_OCI_EXPORT sword OCILobWriteAppend(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp,
                                          void* bufp, ub4 bufl, ub1 piece, void* ctxp,
                                          OCICallbackLobWrite cbfp, ub2 csid, ub1 csfrm);
ZELVAR_OCI_EXPORT sword OCILobWriteAppend2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                                           oraub8* byteAmtp, oraub8* charAmtp, void* bufp, oraub8 bufl,
                                           ub1 piece, void* ctxp, OCICallbackLobWrite2 cbfp, ub2 csid,
                                           ub1 csfrm);
ZELVAR_OCI_EXPORT sword OCILobAppend(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* dstLocp,
                                     OCILobLocator* srcLocp);
ZELVAR_OCI_EXPORT sword OCILobTrim(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen);
ZELVAR_OCI_EXPORT sword OCILobTrim2(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, oraub8 newlen);
ZELVAR_OCI_EXPORT sword OCILobOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub1 mode);
ZELVAR_OCI_EXPORT sword OCILobClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp);
ZELVAR_OCI_EXPORT sword OCILobIsOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, int* flag);
ZELVAR_OCI_EXPORT sword OCILobCreateTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                                              ub2 csid, ub1 csfrm, ub1 lobtype, int cache, ub2 duration);
ZELVAR_OCI_EXPORT sword OCILobFreeTemporary(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp);
ZELVAR_OCI_EXPORT sword OCILobIsTemporary(OCIEnv* envhp, OCIError* errhp, OCILobLocator* locp,
                                          int* isTemporary);
ZELVAR_OCI_EXPORT sword OCILobFileOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, ub1 mode);
ZELVAR_OCI_EXPORT sword OCILobFileClose(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep);
ZELVAR_OCI_EXPORT sword OCILobFileCloseAll(OCISvcCtx* svchp, OCIError* errhp);
ZELVAR_OCI_EXPORT sword OCILobFileIsOpen(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, int* flag);
ZELVAR_OCI_EXPORT sword OCILobFileExists(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* filep, int* flag);
ZELVAR_OCI_EXPORT sword OCILobFileGetName(OCIEnv* envhp, OCIError* errhp, const OCILobLocator* filep,
                                          OraText* dirAlias, ub2* dLength, OraText* filename, ub2* fLength);
ZELVAR_OCI_EXPORT sword OCILobFileSetName(OCIEnv* envhp, OCIError* errhp, OCILobLocator** filepp,
                                          const OraText* dirAlias, ub2 dLength, const OraText* filename,
                                          ub2 fLength);
}

namespace zelvar::embedded {

struct EnvHandle;

// Base of every handle and descriptor: its type and the environment that owns it.
struct Handle {
    Handle(ub4 type, EnvHandle* env) : type(type), env(env) {}
    virtual ~Handle();
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    ub4 type;
    EnvHandle* env;
    std::vector<char> userMemory; // the xtramem_sz block of OCIHandleAlloc
};

// An error the front reports itself (the engine reports through OraError).
struct CallError {
    CallError(int code, std::string message) : code(code), message(std::move(message)) {}
    int code;
    std::string message; // "ORA-nnnnn: text"
};

// Makes a handle that a statement owns (bind, define, parameter) known to the registry.
void registerOwned(const Handle* h);

// Looks a pointer up among the live handles; null unless it is one of the given type.
Handle* findHandle(const void* p, ub4 type);
template <class T> T* findAs(const void* p, ub4 type)
{
    return static_cast<T*>(findHandle(p, type));
}

struct ErrorRecord {
    int code = 0;
    std::string text;
};

// Error records of one call; both the error and the environment handle hold them.
// A record stays until a later error replaces it, or until a call that reports
// nothing itself runs after OCIErrorGet has read it.
struct ErrorSink {
    void set(int code, const std::string& text);
    void clear();
    void clearIfRead();
    bool get(ub4 recordNo, ErrorRecord& out) const; // marks the records read
    bool peek(ErrorRecord& out) const;              // the first record, left unread

private:
    mutable std::mutex mutex_;
    std::vector<ErrorRecord> records_;
    // Changed under the lock; read without it by clearIfRead, which most calls make with
    // nothing read to clear.
    mutable std::atomic<bool> read_ = false;
};

struct EnvHandle : Handle {
    EnvHandle() : Handle(OCI_HTYPE_ENV, nullptr) {}
    ~EnvHandle() override;
    template <class T, class... A> T* create(A&&... args)
    {
        auto h = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = h.get();
        adopt(std::move(h));
        return raw;
    }
    void adopt(std::unique_ptr<Handle> child);
    void release(Handle* child); // destroys the child

    ub4 mode = 0;
    ub2 charset = 873;
    ub2 ncharset = 873;
    ErrorSink errors;

private:
    std::mutex mutex_;
    std::unordered_map<Handle*, std::unique_ptr<Handle>> children_;
};

// One row that failed in an array DML run with OCI_BATCH_ERRORS.
struct RowError {
    ErrorRecord error;
    ub4 rowOffset = 0; // index of the row in the bound arrays
};

struct ErrorHandle : Handle {
    explicit ErrorHandle(EnvHandle* env) : Handle(OCI_HTYPE_ERROR, env) {}
    ErrorSink errors;
    std::vector<RowError> rowErrors; // of the last batch-errors execute on this handle
    ub4 rowOffset = 0;               // OCI_ATTR_DML_ROW_OFFSET of a row error handle
};

struct ServerHandle : Handle {
    explicit ServerHandle(EnvHandle* env) : Handle(OCI_HTYPE_SERVER, env) {}
    std::shared_ptr<Database> db;
    std::string name;
    std::string internalName, externalName; // as the client set them
};

struct SessionHandle : Handle {
    explicit SessionHandle(EnvHandle* env) : Handle(OCI_HTYPE_SESSION, env) {}
    ~SessionHandle() override;
    std::string user;
    std::string password;
    std::string module, action, clientInfo, clientIdentifier, driverName;
    std::string currentSchema;  // as last set through OCI_ATTR_CURRENT_SCHEMA
    bool schemaPending = false; // set but not yet applied: checked at the next statement
    std::string edition, connectionClass, econtextId, dbop;
    ub4 appContextSize = 0;
    ub4 purity = 0;
    std::unique_ptr<Handle> appContext; // the list of OCI_ATTR_APPCTX_LIST (a DescribeParam)
    std::shared_ptr<Database> db;
    std::shared_ptr<Session> session;
};

struct SvcHandle : Handle {
    explicit SvcHandle(EnvHandle* env) : Handle(OCI_HTYPE_SVCCTX, env) {}
    void* server = nullptr;  // OCIServer* as set through OCI_ATTR_SERVER
    void* session = nullptr; // OCISession* as set through OCI_ATTR_SESSION
    bool fromLogon = false;  // server and session were made by OCILogon and go with OCILogoff
    ub4 stmtCacheSize = 0;
    ub4 callTimeout = 0;
    void* trans = nullptr;              // OCITrans* as set through OCI_ATTR_TRANS
    struct SpoolHandle* pool = nullptr; // the session pool OCISessionGet took the session from
    bool fromSessionGet = false;        // server and session were made by OCISessionGet
    // The LOB locators OCILobOpen opened in the transaction (each checked in the registry before
    // use): a commit closes them and reports ORA-22297.
    std::vector<const void*> openLobs;
};

// Where the values of a bind or define live in the caller's memory.
struct UserBuffer {
    char* value = nullptr;
    int64_t valueSize = 0;
    ub2 dty = 0;
    sb2* ind = nullptr;
    ub2* len2 = nullptr;
    ub4* len4 = nullptr;
    ub2* rcode = nullptr;
    ub4 valueSkip = 0;
    ub4 indSkip = sizeof(sb2);
    ub4 lenSkip = 0;
    ub4 rcodeSkip = sizeof(ub2);

    void setLayout(); // default skips for the dty and length width
    char* valueAt(ub4 i) const { return value + static_cast<size_t>(i) * valueSkip; }
    sb2* indAt(ub4 i) const
    {
        return ind ? reinterpret_cast<sb2*>(reinterpret_cast<char*>(ind) + i * indSkip) : nullptr;
    }
    ub2* rcodeAt(ub4 i) const
    {
        return rcode ? reinterpret_cast<ub2*>(reinterpret_cast<char*>(rcode) + i * rcodeSkip) : nullptr;
    }
    bool hasLength() const { return len2 || len4; }
    uint32_t lengthAt(ub4 i) const;
    void setLengthAt(ub4 i, uint32_t n) const;
};

struct StmtHandle;

struct BindHandle : Handle {
    BindHandle(EnvHandle* env, StmtHandle* stmt) : Handle(OCI_HTYPE_BIND, env), stmt(stmt) {}
    StmtHandle* stmt;
    std::string name; // upper case without ':'; empty when bound by position
    ub4 position = 0;
    UserBuffer buf;
    ub4 maxArray = 0;
    ub4* curElements = nullptr;
    ub4 mode = 0;
    // OCI_DATA_AT_EXEC: the value comes from the callback of OCIBindDynamic, else in pieces the
    // client gives through OCIStmtSetPieceInfo between executes
    OCICallbackInBind inCallback = nullptr;
    void* inContext = nullptr;
    // values coming back (RETURNING ... INTO, PL/SQL OUT) go to this callback of OCIBindDynamic
    OCICallbackOutBind outCallback = nullptr;
    void* outContext = nullptr;
    ub4 rowsReturned = 0; // OCI_ATTR_ROWS_RETURNED while the out callback runs
    std::string pieces;
    bool piecesNull = false;
    bool piecesDone = false;
};

struct DefineHandle : Handle {
    DefineHandle(EnvHandle* env, StmtHandle* stmt) : Handle(OCI_HTYPE_DEFINE, env), stmt(stmt) {}
    StmtHandle* stmt;
    ub4 position = 0;
    UserBuffer buf;
    ub4 mode = 0;
    // OCI_DYNAMIC_FETCH: the value goes out through the callback of OCIDefineDynamic, else in
    // pieces into the buffers the client gives through OCIStmtSetPieceInfo between fetches
    OCICallbackDefine outCallback = nullptr;
    void* outContext = nullptr;
};

// A select-list parameter. Its column lives in the statement's describe data, so
// the texts it hands out stay valid after the parameter itself is freed, until
// the statement is freed or prepared again.
struct ParamHandle : Handle {
    ParamHandle(EnvHandle* env, StmtHandle* stmt, const ColumnInfo* column)
        : Handle(OCI_DTYPE_PARAM, env), stmt(stmt), column(*column)
    {
    }
    StmtHandle* stmt;
    const ColumnInfo& column;
};

struct StmtHandle : Handle {
    explicit StmtHandle(EnvHandle* env) : Handle(OCI_HTYPE_STMT, env) {}
    ~StmtHandle() override;
    void reset(); // forget the prepared text and everything hanging on it

    std::mutex mutex; // one call at a time on this statement
    std::string sql;
    ub2 stmtType = 0;
    std::shared_ptr<Session> session; // the session `prepared` belongs to
    std::unique_ptr<Statement> prepared;
    std::unique_ptr<Cursor> cursor;
    std::vector<ColumnInfo> columns;
    bool described = false;
    bool describedOnly = false; // executed with OCI_DESCRIBE_ONLY / OCI_PARSE_ONLY: nothing to fetch
    bool endOfFetch = false;
    std::vector<std::unique_ptr<BindHandle>> binds;
    std::vector<std::unique_ptr<DefineHandle>> defines;
    std::vector<std::unique_ptr<ParamHandle>> params;
    // Every distinct select-list description handed out through OCIParamGet since
    // the last prepare (the parameters point into them).
    std::vector<std::unique_ptr<const std::vector<ColumnInfo>>> describeSets;
    std::vector<std::string> placeholders;  // bind positions of the text (upper case, in order)
    std::vector<std::string> returningInto; // RETURNING ... INTO placeholders of DML (from the text)
    std::string lastRowid;                  // ROWID of the last row a DML statement touched
    std::optional<int64_t> lastRowidNumber; // the same as a number (lastRowid is then empty)
    std::string sqlId;
    ub4 dmlErrors = 0;                // rows that failed in the last batch-errors execute
    std::vector<oraub8> dmlRowCounts; // rows of each iteration of the last DML execute
    std::vector<Value> row;
    // A scrollable cursor (OCI_STMT_SCROLLABLE_READONLY) keeps the rows read so far; position
    // is the last row fetched (from 1; 0 before the first).
    bool scrollable = false;
    std::vector<std::vector<Value>> scrollRows;
    uint64_t position = 0;
    uint64_t rowCount = 0;
    ub4 rowsFetched = 0;
    ub4 prefetchRows = 1;
    ub4 prefetchMemory = 0;
    ub2 parseErrorOffset = 0;
    bool fromPrepare2 = false;
    // A piecewise exchange under way: the bind or define it is for, the piece OCIStmtGetPieceInfo
    // reports next, and the client's buffer for it from OCIStmtSetPieceInfo. A fetch keeps the
    // define's index, its value's bytes and how many of them went out.
    Handle* pieceHandle = nullptr;
    ub1 pieceNext = 0;
    bool pieceGiven = false;
    void* pieceBuf = nullptr;
    ub4* pieceLen = nullptr;
    ub1 piecePiece = 0;
    void* pieceInd = nullptr;
    ub2* pieceRcode = nullptr;
    size_t pieceDefine = 0;
    std::string pieceData;
    size_t pieceSent = 0;
    bool pieceNull = false;
};

struct LobHandle : Handle {
    // OCI_DTYPE_LOB, or OCI_DTYPE_FILE for a BFILE locator
    explicit LobHandle(EnvHandle* env, ub4 type = OCI_DTYPE_LOB) : Handle(type, env)
    {
        isFile = type == OCI_DTYPE_FILE;
        if (isFile) isClob = false;
    }
    // An empty LOB of no table (OCI_ATTR_LOBEMPTY, a new temporary).
    void makeEmpty()
    {
        initialized = true;
        temporary = false;
        ref.reset();
        data.clear();
        reading = writing = false;
        pendingTail.clear();
    }
    bool initialized = false;
    bool isClob = true;
    bool temporary = false;
    bool open = false;
    std::optional<LobRef> ref; // set for a LOB stored in a table
    std::string data;          // content (UTF-8 for a CLOB)
    // a read or write in pieces
    bool reading = false;
    size_t readPos = 0, readEnd = 0;
    bool writing = false;
    uint64_t writeOffset = 0; // next 1-based character/byte position of a piecewise write
    std::string pendingTail;  // incomplete UTF-8 sequence carried to the next piece
    // a BFILE: the directory object and the file name; while open, data holds the file
    bool isFile = false;
    std::string dirAlias, fileName;
};

// A LOB or BFILE locator, or nullptr.
LobHandle* findLob(const void* p);

// A TIMESTAMP (WITH [LOCAL] TIME ZONE) descriptor.
struct DateTimeHandle : Handle {
    DateTimeHandle(ub4 type, EnvHandle* env) : Handle(type, env) {}
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    ub4 fsec = 0;         // nanoseconds
    std::string timeZone; // "+hh:mm" for WITH TIME ZONE
    bool initialized = false;
};

struct RowidHandle : Handle {
    explicit RowidHandle(EnvHandle* env) : Handle(OCI_DTYPE_ROWID, env) {}
    std::string text;
};

// A handle of a type we accept but keep nothing for.
struct PlainHandle : Handle {
    PlainHandle(ub4 type, EnvHandle* env) : Handle(type, env) {}
};

// A transaction handle: the XID and name a client sets are kept and read back.
struct TransHandle : Handle {
    explicit TransHandle(EnvHandle* env) : Handle(OCI_HTYPE_TRANS, env) {}
    std::vector<char> xid; // the caller's XID structure as set
    std::string name;
};

// A session pool: sessions of one user on one database, handed out by OCISessionGet.
struct SpoolHandle : Handle {
    explicit SpoolHandle(EnvHandle* env) : Handle(OCI_HTYPE_SPOOL, env) {}
    ~SpoolHandle() override;
    std::mutex mutex;
    std::condition_variable freed;
    std::shared_ptr<Database> db;
    std::string name; // the pool name OCISessionGet is given
    std::string user, password;
    bool created = false;
    ub4 min = 0, max = 1, incr = 1;
    ub4 open = 0, busy = 0;
    std::vector<std::shared_ptr<Session>> idle;
    ub1 getMode = 0;     // OCI_SPOOL_ATTRVAL_WAIT, NOWAIT, FORCEGET, TIMEDWAIT
    ub4 timeout = 0;     // seconds an idle session may stay (kept, sessions stay)
    ub4 waitTimeout = 0; // ms for TIMEDWAIT
    ub4 maxLifetime = 0; // seconds (kept)
    ub4 stmtCacheSize = 0;
    ub4 pingInterval = 60;
    ub4 maxPerShard = 0;
    void* auth = nullptr; // OCI_ATTR_SPOOL_AUTH
};

// One described object, or one part of it (a column, an argument, a list of them), with
// its attributes as OCI reads them. Parts are owned by their parent.
struct DescribeParam : Handle {
    explicit DescribeParam(EnvHandle* env) : Handle(OCI_DTYPE_PARAM, env) {}
    struct Attr {
        enum Kind { U1, S1, U2, S2, U4, S4, U8, Text, Pointer } kind = U4;
        int64_t n = 0;
        std::string text;
        void* pointer = nullptr;
    };
    std::unordered_map<ub4, Attr> attrs;
    std::vector<std::unique_ptr<DescribeParam>> parts; // list elements, in order (OCIParamGet from 1)
    DescribeParam* add();                              // a new registered part
    void set(ub4 id, Attr::Kind kind, int64_t n) { attrs[id] = Attr{kind, n, {}, nullptr}; }
    void setText(ub4 id, std::string text) { attrs[id] = Attr{Attr::Text, 0, std::move(text), nullptr}; }
    void setPointer(ub4 id, void* p) { attrs[id] = Attr{Attr::Pointer, 0, {}, p}; }
};

// A describe handle of OCIDescribeAny: the object it described last.
struct DescribeHandle : Handle {
    explicit DescribeHandle(EnvHandle* env) : Handle(OCI_HTYPE_DESCRIBE, env) {}
    std::unique_ptr<DescribeParam> top;
    ub4 descPublic = 0; // OCI_ATTR_DESC_PUBLIC: public synonyms are looked up anyway
};

// An INTERVAL YEAR TO MONTH or DAY TO SECOND descriptor.
struct IntervalHandle : Handle {
    IntervalHandle(ub4 type, EnvHandle* env) : Handle(type, env) {}
    bool yearMonth() const { return type == OCI_DTYPE_INTERVAL_YM; }
    int64_t months = 0; // YEAR TO MONTH: signed total months
    int64_t days = 0;   // DAY TO SECOND: signed days
    int64_t nanos = 0;  // and signed nanoseconds within the day (same sign as days)
};

// Data at execution and piecewise fetch (OciLongData.cpp). gatherBindPieces runs before an
// execute: OCI_NEED_DATA while a bind polled piece by piece waits for its next piece.
// pieceBindValue is the value of an OCI_DATA_AT_EXEC bind for iteration iter; endBindPieces
// forgets the pieces after the execute. writeDefinePieces hands a value to an OCI_DYNAMIC_FETCH
// define: through its callback at once (true), or it starts a polled exchange (false).
// resumeFetchPieces writes the next polled piece: false while more pieces wait.
sword gatherBindPieces(StmtHandle& s, ub4 iters);
Value pieceBindValue(BindHandle& b, ub4 iter);
void endBindPieces(StmtHandle& s);
bool writeDefinePieces(StmtHandle& s, size_t defineIndex, const Value& v, uint16_t describeType, ub4 iter);
bool resumeFetchPieces(StmtHandle& s);

// An interval descriptor's value as the engine's text ("+000000001-02", "+000000001 02:03:04.5"),
// and back (CallError ORA-01867 for a text that is no interval of the descriptor's kind).
std::string intervalValueText(const IntervalHandle& i);
void setIntervalText(IntervalHandle& i, const std::string& text);

// Attributes beyond the ones OciApi.cpp answers itself: new handle kinds and the attributes
// clients read after each call. Throw CallError 24315 where OCI does.
sword attrGetMore(Handle& h, void* attr, ub4* sizep, ub4 id);
sword attrSetMore(Handle& h, void* attr, ub4 size, ub4 id);
CallError badAttribute();
// Records "ORA-03001: unimplemented feature: <what>" on an error handle; OCI_ERROR.
sword unsupportedCall(void* errhp, const char* what);
// Applies a current schema set through OCI_ATTR_CURRENT_SCHEMA before the next statement.
void applyPendingSchema(SessionHandle& ses); // throws OraError 1435
// OCIParamGet on a described part (a list of columns or arguments) or a describe handle.
sword describePartGet(const void* hndlp, OCIError* errhp, void** parmdpp, ub4 pos);

// ---- error reporting shared by the exported functions ---------------------------------------
// Records an error on the sink; gives OCI_ERROR.
inline sword fail(ErrorSink* sink, int code, const std::string& text)
{
    if (sink) sink->set(code, text);
    return OCI_ERROR;
}

// Runs f; every exception becomes an error record and OCI_ERROR.
template <class F> sword guarded(ErrorSink* sink, F&& f) noexcept
{
    try {
        return f();
    } catch (const OraError& e) {
        return fail(sink, e.code, e.message);
    } catch (const CallError& e) {
        return fail(sink, e.code, e.message);
    } catch (const std::bad_alloc&) {
        return fail(sink, 4030, "ORA-04030: out of process memory");
    } catch (const std::exception& e) {
        return fail(sink, 600, std::string("ORA-00600: internal error code, arguments: [") + e.what() + "]");
    } catch (...) {
        return fail(sink, 600, "ORA-00600: internal error code, arguments: []");
    }
}

// The error handle of a call, cleared; null when errhp is no error handle.
inline ErrorHandle* errorOf(OCIError* errhp)
{
    auto* eh = findAs<ErrorHandle>(errhp, OCI_HTYPE_ERROR);
    if (eh) eh->errors.clearIfRead();
    return eh;
}

inline CallError notConnected()
{
    return CallError(3114, "ORA-03114: not connected to ORACLE");
}

inline CallError notExecuted()
{
    return CallError(24338, "ORA-24338: statement handle not executed");
}

// A text argument of a call: len bytes, or up to its NUL when len is negative.
inline std::string ociApiTextArg(const OraText* p, int64_t len)
{
    if (!p) return {};
    if (len < 0) return std::string(reinterpret_cast<const char*>(p));
    return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
}

// The engine session of a service context; ORA-03114 without one.
inline std::shared_ptr<Session> sessionOf(const SvcHandle* svc)
{
    auto* sh = svc ? findAs<SessionHandle>(svc->session, OCI_HTYPE_SESSION) : nullptr;
    if (!sh || !sh->session) throw notConnected();
    return sh->session;
}

// ---- conversions between caller buffers and engine values --------------------------
// Reads element i of a bind into a value. Throws OraError.
Value readBind(const BindHandle& bind, ub4 i, Session* session);
// The same into a value that keeps its text's room (a statement's bind slot).
void readBind(const BindHandle& bind, ub4 i, Session* session, Value& into);
// Element i of a text bind when it is a non-empty text ending in a NUL inside its element, with
// no NUL before that: the text readBind would give, where it lies. Else nullptr.
const char* terminatedBindText(const BindHandle& bind, ub4 i);
// Writes a value into element i; returns the column return code (0, 1405, 1406). Throws OraError.
ub2 writeValue(const UserBuffer& buf, ub4 i, const Value& v, uint16_t describeType, Session* session);

// Oracle NUMBER (the 21-byte internal form without length byte) to and from decimal text.
std::string numberToText(const unsigned char* p, size_t len);
size_t textToNumber(const std::string& decimal,
                    unsigned char* out21); // returns bytes used; throws OraError 1722

// UTF-8 helpers: characters in a text, byte index of a 0-based character index.
size_t utf8Length(std::string_view s);
size_t utf8ByteIndex(const std::string& s, uint64_t charIndex, size_t from = 0);
// The longest prefix of s[from, from+maxBytes) that ends on a character boundary.
size_t utf8Fit(const std::string& s, size_t from, size_t maxBytes);

// The statement type as the first keyword gives it (known before the server sees it).
ub2 scanStatementType(const std::string& sql);
// A value coming back into a bind through its OCIBindDynamic out callback (element index of
// iteration iter); throws CallError 24343 when the callback fails.
void returnThroughCallback(BindHandle& b, ub4 iter, ub4 index, const Value& v, uint16_t describeType,
                           Session* session);
// The placeholders of a statement in order of appearance (upper case, without ':'),
// every occurrence; empty when the text does not scan.
std::vector<std::string> scanPlaceholders(const std::string& sql);
// The INTO placeholders of a DML statement's RETURNING clause; empty for any other statement.
std::vector<std::string> scanReturningInto(const std::string& sql);

// TIMESTAMP descriptors and the value text "YYYY-MM-DD HH:MM:SS.FFFFFFFFF".
std::string dateTimeText(const DateTimeHandle& t);
void setDateTime(DateTimeHandle& t, const Value& v); // throws CallError 1861

// Attribute values in and out of the caller's memory (OCIAttrGet/OCIAttrSet and alike).
namespace attr {
template <class T> sword put(void* attr, ub4* sizep, T v)
{
    if (!attr) return OCI_ERROR;
    std::memcpy(attr, &v, sizeof v);
    if (sizep) *sizep = sizeof v;
    return OCI_SUCCESS;
}

// Hands out the text's own characters: the string must outlive the caller's use.
inline sword putText(void* attr, ub4* sizep, const std::string& s)
{
    if (!attr) return OCI_ERROR;
    *static_cast<const OraText**>(attr) = reinterpret_cast<const OraText*>(s.c_str());
    if (sizep) *sizep = static_cast<ub4>(s.size());
    return OCI_SUCCESS;
}

template <class T> T get(const void* attr)
{
    T v{};
    if (attr) std::memcpy(&v, attr, sizeof v);
    return v;
}
} // namespace attr

} // namespace zelvar::embedded
