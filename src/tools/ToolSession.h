#pragma once
// What every command-line tool of the embedded server does first: it finds the
// program folder (the tools live in <program folder>/client/bin) so that the pack
// loads the embedded server library from there, and logs on with a logon text of the
// form "user/password@server [AS SYSDBA|SYSOPER]".

#include "components/ConsoleRunner.h"
#include "oci/OCIDatabase.h"

#include <QString>
#include <cstdio>
#include <memory>

namespace zelvar::tools {

// Points the pack at the program folder two levels above this executable's folder
// and makes it load the embedded server whatever ORACLE_HOME says. Call it once,
// after the QCoreApplication exists.
void initToolProcess();

// Lets the heap grow in large steps that the system may back with large pages (2 MB) where it
// gives them on request: the tool's start fills a few megabytes of fresh heap (the server's
// dictionary parsed at the logon), a page fault for every 4 KB otherwise. Call it first in main.
void reserveHeapInLargePages();

// Writes text to the console stream in the console's encoding, at once.
void writeConsole(std::FILE* to, const QString& text, components::ConsoleEncoding encoding);

struct LogonDetails {
    QString user;
    QString password;
    QString server; // connect string; empty = the local database
    TOCIAuthentMode mode = amDefault;
    bool hasPassword = false; // "user" alone or "user@server": the tool asks for it
    bool empty() const { return user.isEmpty(); }
};

// Parses "user/password@server", "user@server", "user" and "/ AS SYSDBA"-like texts.
// The password may be quoted ("pass/word"); the server is everything after the last
// "@" outside quotes. Returns false with a reason for a malformed text.
bool parseLogon(const QString& text, LogonDetails* logon, QString* error);

// Logs on through the pack. On failure returns null and gives the server's message
// ("ORA-01017: ...") in error and its number in code (0 when the pack failed before
// reaching the server).
std::unique_ptr<TOCIDatabase> logOn(const LogonDetails& logon, QString* error, int* code = nullptr);

} // namespace zelvar::tools
