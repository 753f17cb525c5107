#pragma once
// The files the tools write (dumps, logs, reports, bad and discard files, spool and saved
// files) are their user's alone: a file a tool makes is created owner-only (0600), whatever
// the umask and the folder, as a dump or a log may hold password hashes and table data.
#include <QFile>
#include <QSaveFile>

namespace zelvar::tools {

// QFile::open for writing; a file it creates is owner-only (an existing one keeps its mode).
bool openOwnerOnly(QFile& file, QIODevice::OpenMode mode);
// QSaveFile::open for writing: the file that takes the old one's place is owner-only.
bool openOwnerOnly(QSaveFile& file);

} // namespace zelvar::tools
