/*
 * Declares a set of OCI entry points with C linkage, so that client programs can bind to them by
 * their plain names, together with the value types and constants those calls take. Apart from one
 * void function, the calls return an sword status and deliver results through pointers supplied by
 * the caller. The number and date structures live in the client's memory and cross the library
 * boundary as raw bytes, while datetime descriptors and thread keys are passed only by pointer.
 * Sizes, field order and constant values are therefore a binary contract with compiled clients,
 * and changing one breaks them without a compile error.
 */
#pragma once
// The client-side OCI families that answer without the server: numbers, dates,
// datetime descriptors, thread keys, NLS facts; and the smaller statement,
// transaction and password entry points. Declared here in our own words.

#include "embedded/oci/OciHandles.h"

typedef unsigned int uword;
typedef int boolean;

// Oracle NUMBER as the client holds it: a length byte and up to 21 bytes.
struct OCINumber {
    // One length byte plus 21 value bytes make 22. There is no padding, as the structure consists
    // of single bytes.
    ub1 OCINumberPart[22];
};

// DATE as the client holds it.
struct OCITime {
    ub1 OCITimeHH;
    ub1 OCITimeMI;
    ub1 OCITimeSS;
};
// The members take 2 + 1 + 1 + 3 = 7 bytes, and the alignment of the two-byte year rounds the
// structure up to 8. Comparing or hashing it as raw memory would take in that last, unset byte.
struct OCIDate {
    sb2 OCIDateYYYY;
    ub1 OCIDateMM;
    ub1 OCIDateDD;
    OCITime OCIDateTime;
};

// Declared but not defined here, so clients can hold pointers to these two types without depending
// on their contents.
struct OCIDateTime;
struct OCIThreadKey;
typedef void (*OCIThreadKeyDestFunc)(void* value);

// Signedness flags for the integer conversions. Together with the length argument they tell how
// the untyped integer behind the void pointer is to be read or written.
enum : uword {
    OCI_NUMBER_UNSIGNED = 0,
    OCI_NUMBER_SIGNED = 2,
};

// Values for the item argument of OCINlsNumericInfoGet; the underlying type is the same ub2 as
// that parameter.
enum : ub2 {
    OCI_NLS_CHARSET_MAXBYTESZ = 91,
    OCI_NLS_CHARSET_FIXEDWIDTH = 92,
    OCI_NLS_CHARSET_ID = 93,
    OCI_NLS_NCHARSET_ID = 94,
};

// OCIDateCheck's findings, or-ed.
enum : uword {
    // The bits come in pairs: one for a bad field and the next, twice as large, for the direction
    // of the error. As findings add up, test single bits with & instead of comparing the whole
    // word: a bad month and a bad minute together give 0x4 + 0x100 = 0x104.
    OCI_DATE_INVALID_DAY = 0x1,
    OCI_DATE_DAY_BELOW_VALID = 0x2,
    OCI_DATE_INVALID_MONTH = 0x4,
    OCI_DATE_MONTH_BELOW_VALID = 0x8,
    OCI_DATE_INVALID_YEAR = 0x10,
    OCI_DATE_YEAR_BELOW_VALID = 0x20,
    OCI_DATE_INVALID_HOUR = 0x40,
    OCI_DATE_HOUR_BELOW_VALID = 0x80,
    OCI_DATE_INVALID_MINUTE = 0x100,
    OCI_DATE_MINUTE_BELOW_VALID = 0x200,
    OCI_DATE_INVALID_SECOND = 0x400,
    OCI_DATE_SECOND_BELOW_VALID = 0x800,
    OCI_DATE_YEAR_ZERO = 0x2000,
};

enum : ub4 {
    OCI_AUTH = 0x08, // OCIPasswordChange: log on with the new password as well
};

extern "C" {
// numbers
ZELVAR_OCI_EXPORT sword OCINumberFromInt(OCIError* err, const void* inum, uword inumLength, uword inumSFlag,
                                         OCINumber* number);
// rsl must point to at least rslLength bytes of the kind rslFlag names, since the pointer itself
// carries no type.
ZELVAR_OCI_EXPORT sword OCINumberToInt(OCIError* err, const OCINumber* number, uword rslLength, uword rslFlag,
                                       void* rsl);
// The length is what tells a float from a double: pass sizeof of the variable, 4 or 8 on common
// platforms.
ZELVAR_OCI_EXPORT sword OCINumberFromReal(OCIError* err, const void* rnum, uword rnumLength,
                                          OCINumber* number);
ZELVAR_OCI_EXPORT sword OCINumberToReal(OCIError* err, const OCINumber* number, uword rslLength, void* rsl);
// bufSize works both ways: the caller puts the capacity of buf in it, and gets back the length of
// the text.
ZELVAR_OCI_EXPORT sword OCINumberToText(OCIError* err, const OCINumber* number, const OraText* fmt,
                                        ub4 fmtLength, const OraText* nlsParams, ub4 nlsPLength, ub4* bufSize,
                                        OraText* buf);
ZELVAR_OCI_EXPORT sword OCINumberFromText(OCIError* err, const OraText* str, ub4 strLength,
                                          const OraText* fmt, ub4 fmtLength, const OraText* nlsParams,
                                          ub4 nlsPLength, OCINumber* number);
// dates
ZELVAR_OCI_EXPORT sword OCIDateToText(OCIError* err, const OCIDate* date, const OraText* fmt, ub1 fmtLength,
                                      const OraText* langName, ub4 langLength, ub4* bufSize, OraText* buf);
// The format length is a ub1 here, unlike the ub4 of the number calls, so a date format can have
// at most 255 bytes; a length of 256 would arrive as 0.
ZELVAR_OCI_EXPORT sword OCIDateFromText(OCIError* err, const OraText* dateStr, ub4 dStrLength,
                                        const OraText* fmt, ub1 fmtLength, const OraText* langName,
                                        ub4 langLength, OCIDate* date);
// The findings arrive in valid, where 0 stands for a good date. The return value tells only
// whether the check itself could be made.
ZELVAR_OCI_EXPORT sword OCIDateCheck(OCIError* err, const OCIDate* date, uword* valid);
ZELVAR_OCI_EXPORT sword OCIDateSysDate(OCIError* err, OCIDate* sysDate);
ZELVAR_OCI_EXPORT sword OCIDateAssign(OCIError* err, const OCIDate* from, OCIDate* to);
ZELVAR_OCI_EXPORT sword OCIDateCompare(OCIError* err, const OCIDate* date1, const OCIDate* date2,
                                       sword* result);
ZELVAR_OCI_EXPORT sword OCIDateAddDays(OCIError* err, const OCIDate* date, sb4 numDays, OCIDate* result);
ZELVAR_OCI_EXPORT sword OCIDateAddMonths(OCIError* err, const OCIDate* date, sb4 numMonths, OCIDate* result);
ZELVAR_OCI_EXPORT sword OCIDateDaysBetween(OCIError* err, const OCIDate* date1, const OCIDate* date2,
                                           sb4* numDays);
ZELVAR_OCI_EXPORT sword OCIDateLastDay(OCIError* err, const OCIDate* date, OCIDate* lastDay);
ZELVAR_OCI_EXPORT sword OCIDateNextDay(OCIError* err, const OCIDate* date, const OraText* dayP, ub4 dayLength,
                                       OCIDate* nextDay);
// datetime descriptors
ZELVAR_OCI_EXPORT sword OCIDateTimeConstruct(void* hndl, OCIError* err, OCIDateTime* datetime, sb2 year,
                                             ub1 month, ub1 day, ub1 hour, ub1 min, ub1 sec, ub4 fsec,
                                             OraText* timezone, size_t timezoneLength);
ZELVAR_OCI_EXPORT sword OCIDateTimeGetDate(void* hndl, OCIError* err, const OCIDateTime* datetime, sb2* year,
                                           ub1* month, ub1* day);
// fsec counts nanoseconds, so half a second is 500000000; the largest fraction, 999999999, fits a
// ub4.
ZELVAR_OCI_EXPORT sword OCIDateTimeGetTime(void* hndl, OCIError* err, OCIDateTime* datetime, ub1* hour,
                                           ub1* min, ub1* sec, ub4* fsec);
// descpp is the start of an array with room for arraySize pointers, not the address of a single
// one. The array goes back through OCIArrayDescriptorFree with the same type.
ZELVAR_OCI_EXPORT sword OCIArrayDescriptorAlloc(const void* parenth, void** descpp, ub4 type, ub4 arraySize,
                                                size_t xtramemSz, void** usrmempp);
ZELVAR_OCI_EXPORT sword OCIArrayDescriptorFree(void** descp, ub4 type);
// threads and NLS
ZELVAR_OCI_EXPORT void OCIThreadProcessInit(void);
ZELVAR_OCI_EXPORT sword OCIThreadInit(void* hndl, OCIError* err);
ZELVAR_OCI_EXPORT sword OCIThreadTerm(void* hndl, OCIError* err);
ZELVAR_OCI_EXPORT sword OCIThreadKeyInit(void* hndl, OCIError* err, OCIThreadKey** key,
                                         OCIThreadKeyDestFunc destFn);
// Takes the address of the client's key pointer, as OCIThreadKeyInit does, whereas the get and set
// calls take the key itself.
ZELVAR_OCI_EXPORT sword OCIThreadKeyDestroy(void* hndl, OCIError* err, OCIThreadKey** key);
ZELVAR_OCI_EXPORT sword OCIThreadKeyGet(void* hndl, OCIError* err, OCIThreadKey* key, void** pValue);
ZELVAR_OCI_EXPORT sword OCIThreadKeySet(void* hndl, OCIError* err, OCIThreadKey* key, void* value);
ZELVAR_OCI_EXPORT sword OCINlsNumericInfoGet(void* envhp, OCIError* errhp, sb4* val, ub2 item);
// statements, transactions, server, password
ZELVAR_OCI_EXPORT sword OCITransStart(OCISvcCtx* svchp, OCIError* errhp, uword timeout, ub4 flags);
// hndltype says what kind of handle the untyped hndlp is, so the two must agree.
ZELVAR_OCI_EXPORT sword OCIServerRelease2(void* hndlp, OCIError* errhp, OraText* bufp, ub4 bufsz,
                                          ub1 hndltype, ub4* version, ub4 mode);
ZELVAR_OCI_EXPORT sword OCIStmtGetNextResult(OCIStmt* stmthp, OCIError* errhp, void** result, ub4* rtype,
                                             ub4 mode);
// The arrays run in parallel: index i in each describes the same bind, and each needs room for
// size entries. Name lengths are single bytes, so they end at 255.
ZELVAR_OCI_EXPORT sword OCIStmtGetBindInfo(OCIStmt* stmtp, OCIError* errhp, ub4 size, ub4 startloc,
                                           sb4* found, OraText* bvnp[], ub1 bvnl[], OraText* invp[],
                                           ub1 inpl[], ub1 dupl[], OCIBind** hndl);
ZELVAR_OCI_EXPORT sword OCILobGetChunkSize(OCISvcCtx* svchp, OCIError* errhp, OCILobLocator* locp,
                                           ub4* chunksizep);
// Both passwords and the user name come with explicit lengths, so they need no terminating zero.
// OCI_AUTH is the flag declared above for mode.
ZELVAR_OCI_EXPORT sword OCIPasswordChange(OCISvcCtx* svchp, OCIError* errhp, const OraText* userName,
                                          ub4 usernmLen, const OraText* opasswd, ub4 opasswdLen,
                                          const OraText* npasswd, ub4 npasswdLen, ub4 mode);
}
