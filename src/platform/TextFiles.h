#pragma once
// Whole text files of lines in the program's 8-bit code page (Shift-JIS), each line
// ended by CR LF, as the history and plan files keep them.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QFile;

namespace zelvar::platform {

// A file that could not be written or read.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    EInOutError(const QString& message, const QString& why)
        : std::runtime_error(message.toStdString()), reason(why)
    {
    }
    // The system's own words for the failure, when known.
    QString reason;
};

// Replaces the file by the lines, each ended by CR LF. Raises EInOutError when the
// file cannot be written (nothing of it is written then).
void saveSjisLines(const QString& fileName, const QStringList& lines);
// Replaces the file by the bytes, written beside it and renamed into place. Raises
// EInOutError when the file cannot be written (the old file stays as it was).
void saveFileBytes(const QString& fileName, const QByteArray& bytes);
// The two steps of saveFileBytes, for callers that do more in between (a backup of the
// old file): writes the bytes whole to a new file beside the target and returns its
// name, or raises EInOutError and leaves no new file; then moves it over the target
// (raises EInOutError and removes the new file when that fails).
QString writeNewFileBeside(const QString& fileName, const QByteArray& bytes);
void moveFileIntoPlace(const QString& newName, const QString& fileName);
// Opens a file the user named (or that lies in a folder the user can write) for reading,
// as QFile::open(ReadOnly) does, but only a regular file: a folder, a named pipe, a device
// or a socket is refused before anything is read from it, and opening never waits for a
// pipe's writer. False, with the reason in *why when given, when it is refused or cannot
// be opened.
bool openRegularFile(QFile& file, QString* why = nullptr);
// The whole of such a file, when it has at most maxBytes. Raises EInOutError naming the
// file and the reason: not there, not readable, a folder, not a regular file, too large.
QByteArray readUserFile(const QString& fileName, qint64 maxBytes);
// The first lines of such a file, at most maxBytes of it, cut after the last line end
// within them (a first line longer than maxBytes gives its first maxBytes); *complete
// tells whether that was the whole file. Raises EInOutError as readUserFile does.
QByteArray readFileHead(const QString& fileName, qint64 maxBytes, bool* complete);
// Lines of such a file from line `first` (0-based; CR LF, LF and CR end a line) on: at
// most maxLines lines and maxBytes bytes, each with its line end, cut as readFileHead
// cuts. The lines before are read past, not held. *more tells whether lines follow.
// Raises EInOutError as readUserFile does.
QByteArray readFileLines(const QString& fileName, qint64 first, qint64 maxLines, qint64 maxBytes, bool* more);
// The lines of a text file decoded as decodeText does, split at CR LF, LF or CR; a
// last line break gives no empty line. Raises EInOutError when the file cannot be read
// (or is not a regular file, see openRegularFile).
QStringList loadTextLines(const QString& fileName);
// The lines loadTextLines gives, one at a time: the file is read and checked at once
// (raising as loadTextLines does), each line made when it is asked for, into the caller's
// string, whose room serves again where nothing else holds it.
class TextLineReader {
public:
    explicit TextLineReader(const QString& fileName);
    // The next line into line; false when none is left.
    bool next(QString& line);
    // No line is left (after the last line, or in a file without lines).
    bool atEnd() const;

private:
    QByteArray bytes_;  // the file, where it is UTF-8 read line by line
    QStringList lines_; // else its lines, decoded
    qsizetype next_ = 0;
    bool byLine_ = false;
};
// Text bytes as a string, the one detection for every text file the program opens:
// UTF-8 or UTF-16 by their byte-order mark (the mark itself dropped), else UTF-8 when
// the bytes are valid UTF-8, else Shift-JIS.
QString decodeText(const QByteArray& bytes);
// The first bytes of a text file as a string, detected as decodeText does, at most
// maxBytes of them; a character cut off at the end is left out.
QString decodeTextHead(const QByteArray& head, qsizetype maxBytes);
// The lines of a text, split at CR LF, LF or CR; a last line break gives no empty line.
QStringList splitTextLines(const QString& text);

} // namespace zelvar::platform
