/*
 * The binary contract between Telo32 and the modules it loads at run time: action
 * modules (every shared object in BIN of the program folder) and plug-ins (every
 * shared object in PLUGINS). Plain C: the host, Dumpkit and modules from outside
 * include this header alone.
 *
 * Conventions that hold for every export and every callback:
 * - Functions are extern "C" with the platform's default calling convention.
 * - Ids, numbers, booleans and results are int32_t. A boolean result is -1 for
 *   true and 0 for false; a boolean argument is false when 0, true otherwise.
 * - Texts are zero-terminated UTF-16 (const char16_t*); a null text argument
 *   counts as an empty text. Out-texts are const char16_t**.
 * - Window handles are intptr_t (the address of the host's window object).
 * - A text that a callback returns (or writes to an out-parameter) stays valid
 *   until the next call of the same callback id from the same table (action or
 *   plug-in); copy it at once.
 * - A text that a module returns from QueryStatus, PlugInVersion or
 *   CreateMenuItem is kept by the host as the pointer itself for as long as the
 *   module is loaded: the module keeps it valid that long.
 * - A text that the host passes to an export is valid only during that call.
 * - No C++ exception crosses the boundary in either direction: a module must not
 *   let one escape an export, and no callback throws.
 *
 * Exports are looked up by name at every use; a missing export means that the
 * host skips that step. QueryStatus runs before the callbacks exist, and so does
 * CreateMenuItem of a plug-in: neither may call a callback.
 */
#ifndef ZELVAR_MODULE_INTERFACE_H
#define ZELVAR_MODULE_INTERFACE_H

#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* ---- Exports of an action module ------------------------------------------------
 * "QueryStatus": called once right after loading with a pointer to the action id,
 *   preset to -1; the module stores its action id there and returns its display
 *   name. A library without it is loaded and gets the callbacks, but is never told
 *   anything else.
 * "RegisterCallback": once per callback id, ids ascending, after QueryStatus.
 * "OnCreate": once, after the callbacks are registered.
 * "OnActivate": once, at the main window's first activation (after the start-up
 *   logon). "OnDeactivate": at every deactivation of the main window.
 * "OnConnectionChange": after every connect and disconnect of the session.
 * "OnDestroy": when the main window is destroyed (the library stays loaded).
 * "OnMenuClick": a command number; the result goes back to the caller.
 * "OnObjectCreatorClick": object kind (1 user, 2 role, 3 profile), mode ("N" new,
 *   "C" copy, "E" edit), logon user, object name (empty for "N"), server.
 * "OnGrantPrivClick": kind and privilege name.
 * "DisplayMessage_Export", "DisplayMessage_Exportdp", "DisplayMessage_Import",
 *   "DisplayMessage_Importdp": when a background run of that kind starts. */
typedef const char16_t* (*TActionQueryStatus)(int32_t* actionId);
typedef void (*TModuleNotify)(void); /* OnCreate, OnActivate, OnDeactivate,
                                        OnConnectionChange, OnDestroy, DisplayMessage_* */
typedef int32_t (*TModuleMenuClick)(int32_t command);
typedef void (*TActionObjectCreatorClick)(int32_t kind, const char16_t* mode, const char16_t* user,
                                          const char16_t* name, const char16_t* server);
typedef void (*TActionGrantPrivClick)(int32_t kind, const char16_t* privilege);

/* ---- Exports of a plug-in ----------------------------------------------------------
 * "QueryStatus": called once right after loading with the plug-in's load index (0 for
 *   the first library of PLUGINS that loaded); returns the display name.
 * "PlugInVersion": right after QueryStatus; the version text.
 * "CreateMenuItem": for every item number 1 to 99 in order, before RegisterCallback:
 *   the menu path of that item, or an empty text (or null) for none. A path
 *   "Top/Caption" places Caption at the end of the top-level menu whose caption
 *   (hot-key marks ignored, letter case ignored) is Top, else in the plug-in menu;
 *   further parts are placed side by side under the same menu; a caption "-" or ""
 *   is a separator.
 * "RegisterCallback": once per callback id, ids ascending.
 * "OnCreate": once after loading, only when the plug-in is enabled.
 * "OnActivate", "OnDeactivate", "OnDestroy": as for action modules, enabled or not;
 *   OnDestroy comes before the library is unloaded at shutdown.
 * "OnConnectionChange": after connects, disconnects and menu rebuilds; enabled only.
 * "OnMenuClick": the item number of the chosen menu item; the result is ignored. */
typedef const char16_t* (*TPlugInQueryStatus)(int32_t loadIndex);
typedef const char16_t* (*TPlugInVersion)(void);
typedef const char16_t* (*TPlugInCreateMenuItem)(int32_t itemNumber);

/* "RegisterCallback" of both kinds: the id and the host function, to be cast to the
 * type of that id below. */
typedef void (*THostCallback)(void);
typedef void (*TRegisterCallback)(int32_t id, THostCallback callback);

/* ---- Host callbacks ----------------------------------------------------------------
 * An action module gets ids 1-6, 22-30, 35-40, 61-72, 91-98 and 197-200; a plug-in
 * gets 1-6, 21-30, 35-40, 61-72, 91-98, 199 and 200. */
typedef enum PlugInCallbackId {
    cbGetVersion = 1,              /* TCbGetText: "3.00.010", valid for the process */
    cbGetAppDir = 2,               /* TCbGetText: the program folder, no trailing "/" */
    cbGetDocumentsDir = 3,         /* TCbGetText: the user's documents folder of the program */
    cbGetConfigFile = 4,           /* TCbGetText: full path of TELO.CFG */
    cbIsReadOnlyLogon = 5,         /* TCbGetInt: -1 for a read-only logon */
    cbIsPasswordCaseSensitive = 6, /* TCbGetInt: -1 when passwords are case-sensitive */
    cbEnableMenuItem = 21,         /* TCbEnableMenuItem (plug-ins only) */
    cbIsConnected = 22,            /* TCbGetInt: -1 while the session is connected */
    cbGetLogonInfo = 23,           /* TCbGetLogonInfo */
    cbGetActiveWindowKind = 24,    /* TCbGetInt: kind code of the active child, -1 none */
    cbGetAppHandle = 25,           /* TCbGetHandle: the main window (no application window) */
    cbGetMainWindowHandle = 26,    /* TCbGetHandle */
    cbGetActiveChildHandle = 27,   /* TCbGetHandle: -1 when no child window is open */
    cbOpenWindow = 28,             /* TCbOpenWindow */
    cbShowMessage = 29,            /* TCbShowMessage */
    cbConfirm = 30,                /* TCbConfirm: 6 Yes, 7 No */
    cbGetChildCount = 35,          /* TCbGetInt */
    cbWriteEventLog = 36,          /* TCbWriteEventLog */
    cbPrintPreview = 37,           /* TCbPrintPreview */
    cbAskCompile = 38,             /* TCbAskCompile */
    cbShowScript = 39,             /* TCbShowScript */
    cbShowHelp = 40,               /* TCbShowHelp */
    cbExecuteSql = 61,             /* TCbExecuteSql */
    cbGetFieldCount = 62,          /* TCbGetInt: fields of the shared result, 0 when none */
    cbIsEof = 63,                  /* TCbGetInt: -1 at the end (or with no open result) */
    cbPrior = 64,                  /* TCbGetInt: 0, a server error code, or -1 (no result) */
    cbNext = 65,                   /* TCbGetInt: as cbPrior */
    cbFirst = 66,                  /* TCbGetInt: as cbPrior */
    cbLast = 67,                   /* TCbGetInt: as cbPrior */
    cbGetFieldText = 68,           /* TCbGetFieldText */
    cbGetFieldName = 69,           /* TCbGetFieldText */
    cbGetFieldIndex = 70,          /* TCbGetFieldIndex */
    cbGetFieldType = 71,           /* TCbGetFieldType */
    cbGetFieldTypeName = 72,       /* TCbGetFieldText */
    cbGetServerVersion = 91,       /* TCbGetText */
    cbGetOracleHome = 92,          /* TCbGetText */
    cbIsServerNewerThan8 = 93,     /* TCbGetInt: -1 when the server's major version is above 8 */
    cbIsServerNewerThan9 = 94,     /* TCbGetInt */
    cbIsServerNewerThan10 = 95,    /* TCbGetInt */
    cbIsServerNewerThan11 = 96,    /* TCbGetInt */
    cbGetIndexColumns = 97,        /* TCbGetKeyColumns */
    cbGetConstraintColumns = 98,   /* TCbGetKeyColumns */
    cbRunImport = 197,             /* TCbRunClassic (action modules only) */
    cbRunExport = 198,             /* TCbRunClassic (action modules only) */
    cbRunExportDp = 199,           /* TCbRunDataPump */
    cbRunImportDp = 200            /* TCbRunDataPump */
} PlugInCallbackId;

/* 1-4, 91, 92: a text of the host. Id 91 is read fresh from the server while
 * connected; unconnected it is "" for action modules and null for plug-ins. Id 92
 * is the client home folder ("" for the embedded server); unconnected action modules
 * get "". A database error reading id 91 is written to the event log and answers "". */
typedef const char16_t* (*TCbGetText)(void);
/* 5, 6, 22, 24, 35, 62-67, 93-96. */
typedef int32_t (*TCbGetInt)(void);
/* 25-27: a window handle. */
typedef intptr_t (*TCbGetHandle)(void);
/* 21: enables (enabled != 0) or disables the menu item itemNumber of the plug-in with
 * that load index; nothing when the plug-in is disabled or has no such item. */
typedef void (*TCbEnableMenuItem)(int32_t loadIndex, int32_t itemNumber, int32_t enabled);
/* 23: the logon user, password, server and connect mode ("Normal", "SYSOPER",
 * "SYSDBA"); each out-text stays valid until the next call of id 23. */
typedef void (*TCbGetLogonInfo)(const char16_t** user, const char16_t** password, const char16_t** server,
                                const char16_t** connectMode);
/* 28: opens a window by kind code:
 *   1 object browser; 2 table view of "OWNER/NAME" (flag: fetch all rows);
 *   3 a new SQL editor holding text (flag != 0: runs it at once);
 *   80 database info, 81 NLS parameters, 82 security, 83 tablespaces, 84 sessions,
 *   90 script run, 91 column search, 92 object search, 93 text search,
 *   94 object watch, 95 SQL reference, 96 extents, 97 recycle bin.
 * Any other kind does nothing; so does a kind whose window is not installed.
 * The same codes (and 4, the console) are the answers of id 24. */
typedef void (*TCbOpenWindow)(int32_t kind, const char16_t* text, int32_t flag);
/* 29: kind 0 information, 1 error, 2 warning. */
typedef void (*TCbShowMessage)(const char16_t* text, int32_t kind);
/* 30: a Yes/No question; 6 Yes, 7 No. */
typedef int32_t (*TCbConfirm)(const char16_t* text);
/* 36: writes a line to the program's event log (kind 0 information, 1 warning,
 * 2 error). */
typedef void (*TCbWriteEventLog)(int32_t kind, const char16_t* tag, const char16_t* message);
/* 37: a print preview of the text (colour != 0: SQL tokens coloured). */
typedef void (*TCbPrintPreview)(const char16_t* title, const char16_t* text, int32_t colour);
/* 38: asks whether to compile the changed object: *answer receives 6 Yes, 7 No or
 * 2 Cancel; the result is -1 for Yes, else 0. */
typedef int32_t (*TCbAskCompile)(const char16_t* objectText, int32_t* answer);
/* 39: shows an SQL text in the modal script dialog (type code or -1). */
typedef void (*TCbShowScript)(const char16_t* owner, const char16_t* name, int32_t typeCode,
                              const char16_t* sqlText);
/* 40: a help topic of the program's help file. */
typedef void (*TCbShowHelp)(intptr_t window, int32_t command, int32_t data);
/* 61: runs the SQL text on the result shared by all modules: a query is opened (read
 * it with 62-72), any other statement executed. 0 on success (the out-text is left
 * alone); on a database error the out-text receives the message and the result is
 * the server error code; any other failure gives -1 with its message. */
typedef int32_t (*TCbExecuteSql)(const char16_t* sqlText, const char16_t** message);
/* 68: the value of field index (from 0) in the current row as text;
 * 69: the field's name; 72: the name of the field's data type (table below).
 * A null text when the index is out of range or no result is open. */
typedef const char16_t* (*TCbGetFieldText)(int32_t fieldIndex);
/* 70: the index of the first field whose name equals the name exactly
 * (case-sensitive), -1 when none. */
typedef int32_t (*TCbGetFieldIndex)(const char16_t* fieldName);
/* 71: the ordinal of the field's data type, -1 when the index is out of range:
 *   0 Unknown, 1 String, 2 SmallInt, 3 Integer, 4 Word, 5 Boolean, 6 Float,
 *   7 Currency, 8 BCD, 9 Date, 10 Time, 11 DateTime, 12 Bytes, 13 VarBytes,
 *   14 AutoInc, 15 Blob, 16 Memo, 17 Graphic, 18 FmtMemo, 19 ParadoxOle,
 *   20 dBaseOle, 21 TypedBinary, 22 Cursor, 23 FixedChar, 24 WideString,
 *   25 LargeInt, 26 ADT, 27 Array, 28 Reference, 29 DataSet, 30 HugeBlob,
 *   31 HugeClob, 32 Variant, 33 Interface, 34 Dispatch, 35 Guid,
 *   36 SQLTimeStamp, 37 FMTBcdField, 38 FixedWideChar, 39 WideMemo,
 *   40 SQLTimeStamp, 41 String. */
typedef int32_t (*TCbGetFieldType)(int32_t fieldIndex);
/* 97: the index's columns in position order joined by "," ("" when none);
 * 98: "OWNER.TABLE/COL1,COL2" of the constraint ("" when unknown).
 * Null when the lookup failed (not connected, a database error). */
typedef const char16_t* (*TCbGetKeyColumns)(const char16_t* owner, const char16_t* name);
/* 197, 198: a classic import or export run in the background while connected. */
typedef void (*TCbRunClassic)(int32_t actionId, const char16_t* commandLine, const char16_t* parameterFile,
                              const char16_t* logFile, int32_t keepParameterFile, int32_t keepLogFile);
/* 199, 200: a data-pump export or import run in the background (action modules:
 * only while connected). */
typedef void (*TCbRunDataPump)(int32_t actionId, const char16_t* commandLine, const char16_t* parameterFile,
                               int32_t keepParameterFile);

#ifdef __cplusplus
}
#endif
#endif
