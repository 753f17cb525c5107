#pragma once
// The classic export dump reader: recognises a dump file by its signature, reads its
// header (tool version, exporting user, export mode) and scans its statements for the
// schema switches ("CONNECT <user>") and table definitions ("CREATE TABLE") that the
// export tool wrote into it. Its names are text in the dump's own character set, whose
// database number stands in the second and third bytes.
//
// The scan reads the file once in large blocks. Of every line it keeps only the bytes
// that its first 80 characters can take, so a line without a line feed costs no more
// memory than a short one, and it decodes a line only when those bytes hold one of the
// words it looks for. Within a block it looks at a line only where "CO" or "CR" stands,
// found many bytes at a time.
#include "platform/ClientCharset.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>

class QIODevice;

namespace zelvar::dumpkit {

struct TDumpFileInfo {
    QString Version, User, Mode;
};

// Whether the first bytes of a file carry the dump signature: "EXPORT" at bytes 5 to
// 10 after "D" and a line feed at bytes 3 and 4, otherwise at bytes 3 to 8.
bool IsDumpSignature(const char* data, size_t size);
// The character set of a dump's text by the number in its second and third bytes
// (big-endian): UTF-8 for the database's UTF-8 sets, else Shift-JIS.
platform::ClientCharset DumpCharset(const char* data, size_t size);
// The header of the first four lines (ended by CR, LF or CR LF) of the text, decoded in
// the dump's character set: false, with info unchanged, when none of them holds "EXPORT".
bool ParseDumpHeader(const QByteArray& head, TDumpFileInfo& info);

// Abort is set by the handler to stop the scan.
using TUserFoundEvent = std::function<void(const QString& userName, int progress, bool& abort)>;
using TTableFoundEvent = std::function<void(const QString& tableName, int progress, bool& abort)>;

// The line scan over bytes fed in pieces of any size: the results do not depend on
// where the pieces are cut.
class DumpLineScanner {
public:
    // The bytes kept of a line: enough for its first 80 characters (two bytes each at
    // most in Shift-JIS, three in UTF-8).
    static constexpr size_t kKeptLineBytes = 240;

    // Lines are decoded in the given character set.
    explicit DumpLineScanner(const QString& startUser,
                             platform::ClientCharset charset = platform::ClientCharset::ShiftJis);
    // Examines the complete lines of the piece; false once a handler has set Abort.
    // The progress is handed to the events of the lines of this piece.
    bool feed(const char* data, size_t size, int progress = 0);

    const QStringList& users() const { return users_; }
    const QStringList& tables() const { return tables_; }
    // The bytes held of the line not yet ended (never more than kKeptLineBytes).
    size_t heldBytes() const { return held_; }
    bool aborted() const { return aborted_; }

    TUserFoundEvent OnUserFound;
    TTableFoundEvent OnTableFound;

private:
    void examineLines(const char* from, const char* lastFeed, int progress);
    void examine(const char* line, size_t size, int progress);

    QString schema_;
    platform::ClientCharset charset_;
    QStringList users_, tables_;
    QSet<QString> userSet_, tableSet_;
    char line_[kKeptLineBytes];
    size_t held_ = 0;
    bool aborted_ = false;
};

class TDumpInfo {
public:
    // The block size of the scan's reads.
    static constexpr qint64 kDefaultBlockSize = qint64(1) << 20;

    QString FileName;
    TTableFoundEvent OnTableFound;
    TUserFoundEvent OnUserFound;
    // Reads of the scan; small blocks only give finer progress steps.
    qint64 BlockSize = kDefaultBlockSize;

    const QString& Version() const { return info_.Version; }
    const QString& User() const { return info_.User; }
    const QString& Mode() const { return info_.Mode; }
    const QStringList& Tables() const { return tables_; }
    const QStringList& Users() const { return users_; }

    // True when FileName is a classic export dump; its header is then read. A file
    // that cannot be opened raises EFOpenError.
    bool GetDumpFileInfo();
    // Scans FileName from the schema ExpUser: fills Users and Tables and raises the
    // events. A file that cannot be opened raises EFOpenError.
    void GetTableList(const QString& ExpUser);
    // The same over an open device at its start (its size for the progress).
    void ScanDevice(QIODevice& device, const QString& ExpUser);

private:
    TDumpFileInfo info_;
    QStringList tables_, users_;
    bool abort_ = false;
};

} // namespace zelvar::dumpkit
