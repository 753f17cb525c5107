/*
 * Lets C++ code call the Oracle client without its SDK headers. Callers pass handles by pointer
 * through the members of OciFunctions, pick handle kinds, modes and attributes from the constants,
 * and test the sword that comes back. Work runs from an environment handle through error, server,
 * session and service context handles to statements that are prepared, bound, executed and
 * fetched. Values and signatures form a binary contract the compiler cannot check against the
 * library, so a wrong one shows up at run time.
 */
#pragma once
// Our declarations of the Oracle Call Interface: scalar types, opaque handles,
// constants and the function table that the pack calls through. Written from the
// public documentation; the table is filled at run time by OCILoader.

#include <cstddef>
#include <cstdint>

// These types stay incomplete, so code can hold pointers to them but cannot create, copy or delete
// them; their memory belongs to the client library.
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
struct OCISnapshot;

namespace zelvar::oci {

using ub1 = unsigned char;
using sb1 = signed char;
using ub2 = unsigned short;
using sb2 = short;
using ub4 = unsigned int;
using sb4 = int;
using ub8 = uint64_t;
using sb8 = int64_t;
using sword = int;
using OraText = unsigned char;
using dvoid = void;

// The handles are the C library's own types, outside our namespace, so that the
// functions called through the table have exactly the types they were defined with.
using ::OCIBind;
using ::OCIDefine;
using ::OCIEnv;
using ::OCIError;
using ::OCILobLocator;
using ::OCIParam;
using ::OCIServer;
using ::OCISession;
using ::OCISnapshot;
using ::OCIStmt;
using ::OCISvcCtx;

// Return codes
constexpr sword OCI_SUCCESS = 0;
// The call did succeed, with a warning left in the error handle; testing for OCI_SUCCESS alone
// would treat it as a failure.
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_NEED_DATA = 99;
// Positive, so a test for negative codes misses it. An array fetch can return it together with
// rows: asking for 100 when 30 remain gives this code and 30 valid rows, counted by
// OCI_ATTR_ROWS_FETCHED.
constexpr sword OCI_NO_DATA = 100;
constexpr sword OCI_ERROR = -1;
// The error handle may itself be the bad one, so ErrorGet cannot be relied on for a text.
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_STILL_EXECUTING = -3123;

// Handle and descriptor types
constexpr ub4 OCI_HTYPE_ENV = 1;
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
// Descriptors come from DescriptorAlloc or ParamGet and go back through DescriptorFree, not
// HandleFree.
constexpr ub4 OCI_DTYPE_LOB = 50;
constexpr ub4 OCI_DTYPE_PARAM = 53;

// Modes
constexpr ub4 OCI_DEFAULT = 0;
constexpr ub4 OCI_THREADED = 0x1;
// Shares the value 1 with OCI_THREADED and OCI_CRED_RDBMS; this one belongs in the language
// argument of StmtPrepare, so the compiler would not notice a mix-up.
constexpr ub4 OCI_NTV_SYNTAX = 1;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
constexpr ub4 OCI_CRED_RDBMS = 1;
constexpr ub4 OCI_SYSDBA = 0x2;
constexpr ub4 OCI_SYSOPER = 0x4;
constexpr ub2 OCI_FETCH_NEXT = 0x02;
constexpr ub1 OCI_ONE_PIECE = 0;
constexpr ub1 SQLCS_IMPLICIT = 1;
// A character takes up to 4 bytes in this set, so a column of 10 characters can need a 40-byte
// buffer.
constexpr ub2 OCI_CHARSET_AL32UTF8 = 873;

// Attributes (meaning depends on the handle type)
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
// The value 6 means scale on a column parameter and the server handle on a service context, so the
// handle type passed along decides which one is meant.
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_IS_NULL = 7;
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;
constexpr ub4 OCI_ATTR_TRANSACTION_IN_PROGRESS = 484;

// External data types for binds and defines
constexpr ub2 SQLT_CHR = 1;
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
// Null-terminated, so the buffer needs one byte beyond the longest text.
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_LNG = 8;
// Seven bytes: century and year are stored plus 100, and hour, minute and second plus 1. The year
// 2024 is stored as 120, 124.
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
// A 4-byte length precedes the data, so 4000 bytes of text need a buffer of 4004.
constexpr ub2 SQLT_LVC = 94;
constexpr ub2 SQLT_LVB = 95;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_IBFLOAT = 100;
constexpr ub2 SQLT_IBDOUBLE = 101;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILE = 114;
constexpr ub2 SQLT_RSET = 116;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;

// Statement types
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;
constexpr ub2 OCI_STMT_MERGE = 16;

using LobReadCallback = sb4 (*)(dvoid* ctxp, const dvoid* bufp, ub4 len, ub1 piece);
using LobWriteCallback = sb4 (*)(dvoid* ctxp, dvoid* bufp, ub4* len, ub1* piece);

// The function table. Entries that a client library lacks stay null; the pack
// checks the optional ones before use.
struct OciFunctions {
    sword (*EnvNlsCreate)(OCIEnv** envhpp, ub4 mode, dvoid* ctxp, dvoid* (*malocfp)(dvoid*, size_t),
                          dvoid* (*ralocfp)(dvoid*, dvoid*, size_t), void (*mfreefp)(dvoid*, dvoid*),
                          size_t xtramem_sz, dvoid** usrmempp, ub2 charset, ub2 ncharset) = nullptr;
    sword (*HandleAlloc)(const dvoid* parenth, dvoid** hndlpp, ub4 type, size_t xtramem_sz,
                         dvoid** usrmempp) = nullptr;
    sword (*HandleFree)(dvoid* hndlp, ub4 type) = nullptr;
    sword (*DescriptorAlloc)(const dvoid* parenth, dvoid** descpp, ub4 type, size_t xtramem_sz,
                             dvoid** usrmempp) = nullptr;
    sword (*DescriptorFree)(dvoid* descp, ub4 type) = nullptr;
    // Records count from 1; a caller raises recordno until OCI_NO_DATA to collect every message.
    sword (*ErrorGet)(dvoid* hndlp, ub4 recordno, OraText* sqlstate, sb4* errcodep, OraText* bufp, ub4 bufsiz,
                      ub4 type) = nullptr;
    // Writes as many bytes as the attribute's own type has, so attributep must point to a variable
    // of exactly that width.
    sword (*AttrGet)(const dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep, ub4* sizep, ub4 attrtype,
                     OCIError* errhp) = nullptr;
    sword (*AttrSet)(dvoid* trgthndlp, ub4 trghndltyp, dvoid* attributep, ub4 size, ub4 attrtype,
                     OCIError* errhp) = nullptr;
    sword (*ServerAttach)(OCIServer* srvhp, OCIError* errhp, const OraText* dblink, sb4 dblink_len,
                          ub4 mode) = nullptr;
    sword (*ServerDetach)(OCIServer* srvhp, OCIError* errhp, ub4 mode) = nullptr;
    sword (*SessionBegin)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 credt,
                          ub4 mode) = nullptr;
    sword (*SessionEnd)(OCISvcCtx* svchp, OCIError* errhp, OCISession* usrhp, ub4 mode) = nullptr;
    sword (*ServerVersion)(dvoid* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz, ub1 hndltype) = nullptr;
    sword (*StmtPrepare)(OCIStmt* stmtp, OCIError* errhp, const OraText* stmt, ub4 stmt_len, ub4 language,
                         ub4 mode) = nullptr;
    // The library keeps the addresses of value, indicator and length and reads them at execution,
    // so those buffers must neither move nor be freed before then. An indicator of -1 stands for
    // NULL.
    sword (*BindByName)(OCIStmt* stmtp, OCIBind** bindp, OCIError* errhp, const OraText* placeholder,
                        sb4 placeh_len, dvoid* valuep, sb4 value_sz, ub2 dty, dvoid* indp, ub2* alenp,
                        ub2* rcodep, ub4 maxarr_len, ub4* curelep, ub4 mode) = nullptr;
    // Positions count from 1. Each fetch writes to the same buffers, which must outlive the last
    // fetch.
    sword (*DefineByPos)(OCIStmt* stmtp, OCIDefine** defnp, OCIError* errhp, ub4 position, dvoid* valuep,
                         sb4 value_sz, ub2 dty, dvoid* indp, ub2* rlenp, ub2* rcodep, ub4 mode) = nullptr;
    // For a query, iters may be 0 to execute without fetching; other statements need at least 1.
    sword (*StmtExecute)(OCISvcCtx* svchp, OCIStmt* stmtp, OCIError* errhp, ub4 iters, ub4 rowoff,
                         const OCISnapshot* snap_in, OCISnapshot* snap_out, ub4 mode) = nullptr;
    sword (*StmtFetch)(OCIStmt* stmtp, OCIError* errhp, ub4 nrows, ub2 orientation, ub4 mode) = nullptr;
    sword (*ParamGet)(const dvoid* hndlp, ub4 htype, OCIError* errhp, dvoid** parmdpp, ub4 pos) = nullptr;
    sword (*TransCommit)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) = nullptr;
    sword (*TransRollback)(OCISvcCtx* svchp, OCIError* errhp, ub4 flags) = nullptr;
    // Meant to be called from another thread while a call is blocked on the same connection; the
    // blocked call then returns with an error.
    sword (*Break)(dvoid* hndlp, OCIError* errhp) = nullptr;
    sword (*LobGetLength)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* lenp) = nullptr;
    // Offsets count from 1. amtp carries the amount wanted in and the amount read out, in
    // characters for a CLOB and bytes for a BLOB, while bufl is always in bytes.
    sword (*LobRead)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset,
                     dvoid* bufp, ub4 bufl, dvoid* ctxp, LobReadCallback cbfp, ub2 csid, ub1 csfrm) = nullptr;
    // Optional entries
    sword (*Reset)(dvoid* hndlp, OCIError* errhp) = nullptr;
    sword (*Ping)(OCISvcCtx* svchp, OCIError* errhp, ub4 mode) = nullptr;
    sword (*LobWrite)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4* amtp, ub4 offset,
                      dvoid* bufp, ub4 buflen, ub1 piece, dvoid* ctxp, LobWriteCallback cbfp, ub2 csid,
                      ub1 csfrm) = nullptr;
    sword (*LobTrim)(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp, ub4 newlen) = nullptr;
};

} // namespace zelvar::oci
