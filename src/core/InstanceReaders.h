#pragma once
// Readers of the instance and its sessions: a session's open cursors with their
// shared-pool figures, a cursor's full text, the system statistics and their change
// since the last read, version banners, initialization parameters, the instance name,
// a session's trace file name and the trace folder, and resource-limit descriptions.
#include "core/RecordLists.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class TField;

// One open cursor of a session.
struct TSQLHistory {
    QString SqlText;
    QString SqlId;         // empty before server 10
    QString FirstLoadTime; // "/" replaced by a blank
    int64_t RowsProcessed = 0;
    int64_t Executions = 0;
    QString OptimizerMode;
    int64_t Loads = 0;
    int64_t DiskReads = 0;
    int64_t BufferGets = 0;
    QString HashValue; // decimal
    QString Address;   // hexadecimal, as FormatRawValue writes it
    int32_t CommandType = 0;
};

// Refills Cursors with the open cursors of the session, newest first load first.
bool GetSessionSqlHistory(int Sid, QList<TSQLHistory>& Cursors);
// The lower-case hexadecimal text of a RAW value (at most its first 10 bytes);
// "000000" for a value that reads as one NUL character, empty for a BLOB.
void FormatRawValue(const TField* Field, QString& Text);
// The statement's text joined from its parts (line breaks made CR LF); Text is
// unchanged after a database error.
bool GetSqlTextByHash(const QString& HashValue, const QString& Address, QString& Text);
bool GetSqlTextById(const QString& SqlId, QString& Text);
// With Build, refills SysStatList; without, refreshes its values and deltas.
bool GetSystemStatistics(bool Build);
// Appends the banners of V$VERSION.
bool GetVersionBanners(QStringList& Banners);
// VALUE of the (lower-case) initialization parameter; empty when none or on error.
void GetParameterValue(const QString& Name, QString& Value);
void GetInstanceName(QString& Name);
// The name of the session's server trace file; empty when there is no such session.
// The embedded server's is <instance>_ora_<SPID>.trc, with the SPID as it stands.
// An SPID that is not a number raises zelvar::core::EConvertError.
void GetTraceFileName(int Sid, int Serial, QString& FileName);
// The server's trace folder (user_dump_dest); unchanged after a database error.
bool GetUserDumpDest(QString& Folder);
// The Japanese description of a resource limit name (case ignored), else empty.
void ResourceLimitDescription(const QString& ResourceName, QString& Text);
