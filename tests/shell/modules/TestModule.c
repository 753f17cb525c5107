/* A module for the host tests, built from the module interface header alone: as an
 * action module (default) or a plug-in (TEST_PLUGIN), optionally without
 * QueryStatus (NO_QUERY_STATUS), without PlugInVersion (NO_VERSION) or needing a
 * symbol nobody defines (BROKEN).
 *
 * It reads "<library path>.cfg" (UTF-8 lines "key=value": name, action, version,
 * item1 .. item99) and appends one line per call it receives, "<file name> <call>",
 * to the file named by ZELVAR_TEST_MODULE_LOG. The test reaches the registered
 * callbacks through TestCallback and can run code inside OnMenuClick through
 * TestSetMenuHook. */
#define _GNU_SOURCE
#include "platform/ModuleInterface.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))
#define MAX_TEXT 512

static char selfName[256];
static char16_t name16[MAX_TEXT];
static char16_t version16[MAX_TEXT];
static char16_t items16[100][MAX_TEXT];
static int actionId = -1;
static int configured = 0;
static THostCallback callbacks[256];
static void (*menuHook)(int32_t item);

#ifdef BROKEN
extern void zelvar_test_symbol_that_nobody_defines(void);
#endif

/* UTF-8 to UTF-16 for the characters of the basic plane. */
static void toUtf16(const char* in, char16_t* out)
{
    const unsigned char* p = (const unsigned char*)in;
    int n = 0;
    while (*p && n < MAX_TEXT - 1) {
        unsigned c = *p++;
        if (c >= 0xE0 && p[0] && p[1]) {
            c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if (c >= 0xC0 && p[0]) {
            c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
            p += 1;
        }
        out[n++] = (char16_t)c;
    }
    out[n] = 0;
}

static void configure(void)
{
    if (configured) return;
    configured = 1;
    Dl_info info;
    char path[1024] = "";
    if (dladdr((void*)&configure, &info) && info.dli_fname) snprintf(path, sizeof path, "%s", info.dli_fname);
    const char* slash = strrchr(path, '/');
    snprintf(selfName, sizeof selfName, "%s", slash ? slash + 1 : path);
    toUtf16(selfName, name16);
    char cfg[1100];
    snprintf(cfg, sizeof cfg, "%s.cfg", path);
    FILE* f = fopen(cfg, "r");
    if (!f) return;
    char line[MAX_TEXT + 16];
    while (fgets(line, sizeof line, f)) {
        line[strcspn(line, "\r\n")] = 0;
        char* eq = strchr(line, '=');
        if (!eq) continue;
        *eq = 0;
        const char* value = eq + 1;
        if (strcmp(line, "name") == 0)
            toUtf16(value, name16);
        else if (strcmp(line, "version") == 0)
            toUtf16(value, version16);
        else if (strcmp(line, "action") == 0)
            actionId = atoi(value);
        else if (strncmp(line, "item", 4) == 0) {
            int n = atoi(line + 4);
            if (n >= 1 && n <= 99) toUtf16(value, items16[n]);
        }
    }
    fclose(f);
}

static void logCall(const char* format, ...) __attribute__((format(printf, 1, 2)));
#include <stdarg.h>
static void logCall(const char* format, ...)
{
    configure();
    const char* logPath = getenv("ZELVAR_TEST_MODULE_LOG");
    if (!logPath) return;
    FILE* f = fopen(logPath, "a");
    if (!f) return;
    fprintf(f, "%s ", selfName);
    va_list args;
    va_start(args, format);
    vfprintf(f, format, args);
    va_end(args);
    fputc('\n', f);
    fclose(f);
}

#ifndef NO_QUERY_STATUS
#ifdef TEST_PLUGIN
EXPORT const char16_t* QueryStatus(int32_t loadIndex)
{
    logCall("QueryStatus %d", loadIndex);
    return name16;
}
#else
EXPORT const char16_t* QueryStatus(int32_t* id)
{
    logCall("QueryStatus %d", *id);
    *id = actionId;
    return name16;
}
#endif
#endif

#ifdef TEST_PLUGIN
#ifndef NO_VERSION
EXPORT const char16_t* PlugInVersion(void)
{
    logCall("PlugInVersion");
    return version16;
}
#endif
EXPORT const char16_t* CreateMenuItem(int32_t item)
{
    configure();
    if (item < 1 || item > 99) return 0;
    if (items16[item][0]) logCall("CreateMenuItem %d", item);
    return items16[item];
}
#endif

EXPORT void RegisterCallback(int32_t id, THostCallback callback)
{
    logCall("RegisterCallback %d", id);
    if (id > 0 && id < 256) callbacks[id] = callback;
}

EXPORT void OnCreate(void)
{
#ifdef BROKEN
    zelvar_test_symbol_that_nobody_defines();
#endif
    logCall("OnCreate");
}
EXPORT void OnActivate(void)
{
    logCall("OnActivate");
}
EXPORT void OnDeactivate(void)
{
    logCall("OnDeactivate");
}
EXPORT void OnConnectionChange(void)
{
    logCall("OnConnectionChange");
}
EXPORT void OnDestroy(void)
{
    logCall("OnDestroy");
}
EXPORT int32_t OnMenuClick(int32_t command)
{
    logCall("OnMenuClick %d", command);
    if (menuHook) menuHook(command);
    return command * 10;
}

#ifndef TEST_PLUGIN
EXPORT void OnObjectCreatorClick(int32_t kind, const char16_t* mode, const char16_t* user,
                                 const char16_t* name, const char16_t* server)
{
    logCall("OnObjectCreatorClick %d %c %c %c %c", kind, (char)mode[0], (char)user[0],
            name[0] ? (char)name[0] : '-', (char)server[0]);
}
EXPORT void OnGrantPrivClick(int32_t kind, const char16_t* privilege)
{
    logCall("OnGrantPrivClick %d %c", kind, (char)privilege[0]);
}
EXPORT void DisplayMessage_Export(void)
{
    logCall("DisplayMessage_Export");
}
#endif

/* Test-only exports. */
EXPORT THostCallback TestCallback(int32_t id)
{
    return id > 0 && id < 256 ? callbacks[id] : 0;
}
EXPORT void TestSetMenuHook(void (*hook)(int32_t item))
{
    menuHook = hook;
}

/* Runs the query through the host and reads every value of its first `columns`
 * fields as text, row by row, as a module that exports a result would; the number of
 * characters read, or -1 when the statement failed. */
EXPORT int64_t TestReadAll(const char16_t* sql, int32_t columns)
{
    TCbExecuteSql exec = (TCbExecuteSql)callbacks[cbExecuteSql];
    TCbGetInt eof = (TCbGetInt)callbacks[cbIsEof];
    TCbGetInt next = (TCbGetInt)callbacks[cbNext];
    TCbGetFieldText text = (TCbGetFieldText)callbacks[cbGetFieldText];
    if (!exec || !eof || !next || !text) return -1;
    const char16_t* message = 0;
    if (exec(sql, &message) != 0) return -1;
    int64_t chars = 0;
    while (!eof()) {
        for (int32_t c = 0; c < columns; ++c)
            for (const char16_t* t = text(c); t && *t; ++t)
                ++chars;
        if (next() != 0) return -1;
    }
    return chars;
}
