#include "platform/TextFiles.h"

#include "platform/TextCodec.h"
#include "platform/TextEncoding.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryFile>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvar::platform {

void saveSjisLines(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toSjis(line);
        bytes += "\r\n";
    }
    saveFileBytes(fileName, bytes);
}

QString writeNewFileBeside(const QString& fileName, const QByteArray& bytes)
{
    // A short name of its own in the target's folder: the rename stays within one file
    // system, and a target whose name is as long as names may be still gets one.
    QTemporaryFile file(QFileInfo(fileName).absolutePath() + QStringLiteral("/.~zelvar-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw EInOutError(
            QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, file.errorString()),
            file.errorString());
    const QString newName = file.fileName();
    // A short write (a full disk, a size limit) may show only when the buffer is flushed
    // or the file closed, so the file's size on disk is checked as well.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    const QString reason = file.errorString();
    file.close();
    if (!written || file.error() != QFileDevice::NoError || QFileInfo(newName).size() != bytes.size()) {
        QFile::remove(newName);
        throw EInOutError(QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, reason), reason);
    }
    // QTemporaryFile makes the file readable by its owner only: a replaced file keeps its
    // permissions, a new one gets read and write for its owner and read for the others.
    QFile::setPermissions(newName, QFileInfo::exists(fileName)
                                       ? QFile::permissions(fileName)
                                       : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadUser | QFileDevice::WriteUser |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
    return newName;
}

void moveFileIntoPlace(const QString& newName, const QString& fileName)
{
    // rename() replaces an existing target in one step.
    if (std::rename(QFile::encodeName(newName).constData(), QFile::encodeName(fileName).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(newName);
        throw EInOutError(QStringLiteral("ファイル %1 に書き込めません: %2").arg(fileName, reason), reason);
    }
}

void saveFileBytes(const QString& fileName, const QByteArray& bytes)
{
    moveFileIntoPlace(writeNewFileBeside(fileName, bytes), fileName);
}

bool openRegularFile(QFile& file, QString* why)
{
    auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    // The program's own resources are no user's files.
    if (file.fileName().startsWith(u':')) return file.open(QIODevice::ReadOnly) || refuse(file.errorString());
    // Without O_NONBLOCK, opening a named pipe waits until something writes to it.
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM) return refuse(QStringLiteral("読み取りの権限がありません"));
        if (errno == ENOENT) return refuse(QStringLiteral("見つかりません"));
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        return refuse(folder ? QStringLiteral("フォルダです")
                             : QStringLiteral("通常のファイルではありません"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return refuse(file.errorString());
    }
    return true;
}

QByteArray readUserFile(const QString& fileName, qint64 maxBytes)
{
    QFile f(fileName);
    QString why;
    if (!openRegularFile(f, &why))
        throw EInOutError(QStringLiteral("ファイル %1 を開けません: %2").arg(fileName, why), why);
    // Read one byte beyond the limit: a file that grew since it was opened is refused too.
    QByteArray bytes = f.read(maxBytes + 1);
    if (bytes.size() > maxBytes) {
        const QString reason = QStringLiteral("%1 バイトを超えています").arg(maxBytes);
        throw EInOutError(QStringLiteral("ファイル %1 は大きすぎます: %2").arg(fileName, reason), reason);
    }
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("ファイル %1 を読めません: %2").arg(fileName, f.errorString()),
                          f.errorString());
    return bytes;
}

namespace {

QFile& openOrRaise(QFile& f)
{
    QString why;
    if (!openRegularFile(f, &why))
        throw EInOutError(QStringLiteral("ファイル %1 を開けません: %2").arg(f.fileName(), why), why);
    return f;
}

void raiseIfFailed(const QFile& f)
{
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("ファイル %1 を読めません: %2").arg(f.fileName(), f.errorString()),
                          f.errorString());
}

// Where the last line end within the bytes ends (-1: none); a CR last in the bytes
// counts only at the end of the file (an LF may follow it).
qsizetype afterLastLineEnd(const QByteArray& bytes, bool atEnd)
{
    for (qsizetype i = bytes.size() - 1; i >= 0; --i) {
        if (bytes[i] == '\n') return i + 1;
        if (bytes[i] == '\r' && (i + 1 < bytes.size() || atEnd)) return i + 1;
    }
    return -1;
}

// Cuts the bytes to at most maxBytes, after the last line end within them when there is one.
void cutAfterLine(QByteArray& bytes, qint64 maxBytes)
{
    bytes.truncate(maxBytes);
    const qsizetype end = afterLastLineEnd(bytes, false);
    if (end > 0) bytes.truncate(end);
}

// The place of the first CR or LF of d from i on (n: none); sixteen bytes or eight units a
// step where SSE2 is there.
qsizetype nextLineBreak(const char* d, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))))
            return i + std::countr_zero(unsigned(hits));
    }
#endif
    for (; i < n; ++i)
        if (d[i] == '\r' || d[i] == '\n') return i;
    return n;
}

qsizetype nextLineBreak(const char16_t* d, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16('\r'), lf = _mm_set1_epi16('\n');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf))))
            return i + std::countr_zero(unsigned(hits)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (d[i] == u'\r' || d[i] == u'\n') return i;
    return n;
}

// The lines of a text ended by CR LF, LF or CR (a last line without an end too), each made
// into a string by make(start, size).
template <typename Char, typename Make> QStringList splitLines(const Char* d, qsizetype n, Make make)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = nextLineBreak(d, 0, n); i < n; i = nextLineBreak(d, start, n)) {
        lines.emplace_back(make(d + start, i - start));
        if (d[i] == Char('\r') && i + 1 < n && d[i + 1] == Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) lines.emplace_back(make(d + start, n - start));
    return lines;
}

} // namespace

QByteArray readFileHead(const QString& fileName, qint64 maxBytes, bool* complete)
{
    QFile f(fileName);
    openOrRaise(f);
    QByteArray bytes = f.read(maxBytes + 1);
    raiseIfFailed(f);
    if (bytes.size() <= maxBytes) {
        if (complete) *complete = true;
        return bytes;
    }
    if (complete) *complete = false;
    cutAfterLine(bytes, maxBytes);
    return bytes;
}

QByteArray readFileLines(const QString& fileName, qint64 first, qint64 maxLines, qint64 maxBytes, bool* more)
{
    QFile f(fileName);
    openOrRaise(f);
    constexpr qint64 kBlock = 256 * 1024;
    QByteArray out;
    qint64 line = 0, taken = 0;
    bool pendingCr = false; // the last byte looked at was a CR: an LF that follows belongs to it
    if (more) *more = false;
    while (true) {
        const QByteArray block = f.read(kBlock);
        raiseIfFailed(f);
        if (block.isEmpty()) return out;
        qsizetype from = 0;
        if (pendingCr && block[0] == '\n') {
            if (line > first) out += '\n';
            from = 1;
        }
        pendingCr = false;
        qsizetype start = from; // start of the kept part of this block
        for (qsizetype i = from; i < block.size(); ++i) {
            const char c = block[i];
            if (c != '\n' && c != '\r') continue;
            const bool crlf = c == '\r' && i + 1 < block.size() && block[i + 1] == '\n';
            const qsizetype end = i + (crlf ? 2 : 1);
            if (line >= first) {
                out += QByteArrayView(block).sliced(start, end - start);
                ++taken;
            }
            ++line;
            start = end;
            i = end - 1;
            if (c == '\r' && !crlf && end == block.size()) pendingCr = true;
            if (line > first && (taken >= maxLines || out.size() >= maxBytes)) {
                if (out.size() > maxBytes) cutAfterLine(out, maxBytes);
                if (more) *more = end < block.size() || !f.atEnd();
                return out;
            }
        }
        if (line >= first) {
            out += QByteArrayView(block).sliced(start);
            if (out.size() >= maxBytes) {
                cutAfterLine(out, maxBytes);
                if (more) *more = true;
                return out;
            }
        }
    }
}

QStringList loadTextLines(const QString& fileName)
{
    return loadTextLines(fileName, nullptr);
}

namespace {

// The whole of a regular file, for the line readers; EInOutError when it cannot be opened.
QByteArray readTextFile(const QString& fileName)
{
    QFile f(fileName);
    QString why;
    if (!openRegularFile(f, &why))
        throw EInOutError(QStringLiteral("ファイル %1 を開けません: %2").arg(fileName, why), why);
    return f.readAll();
}

// Valid UTF-8 without a byte-order mark (ASCII among it) is read as decodeText reads it,
// each line decoded where it lies: no copy of the whole text in UTF-16 first.
bool decodedByLine(const QByteArray& bytes)
{
    return !QStringConverter::encodingForData(bytes) && bytes.isValidUtf8();
}

} // namespace

QStringList loadTextLines(const QString& fileName, TextEncoding* encoding)
{
    const QByteArray bytes = readTextFile(fileName);
    if (encoding) *encoding = detectTextEncoding(bytes);
    if (decodedByLine(bytes))
        return splitLines(bytes.constData(), bytes.size(),
                          [](const char* line, qsizetype size) { return QString::fromUtf8(line, size); });
    // Without a mark and not UTF-8: Shift-JIS, also decoded line by line where it lies (CR and
    // LF are never the second byte of a Shift-JIS character, so the lines are the same as the
    // whole text's decoded and split).
    if (!QStringConverter::encodingForData(bytes))
        return splitLines(bytes.constData(), bytes.size(),
                          [](const char* line, qsizetype size) {
                              return size ? fromSjis(line, size) : QString::fromLatin1(line, 0); // empty, not null
                          });
    return splitTextLines(decodeText(bytes));
}

namespace {

// The line's bytes into line, as QString::fromUtf8 makes them: an ASCII line goes into the
// string's own room when nothing else holds it. A line without room of its own (one the
// caller took over) is made new, in one pass that also reads the bytes.
void assignUtf8Line(QString& line, const char* d, qsizetype size)
{
    if (size == 0 || !line.isDetached() || !QtPrivate::isAscii(QLatin1StringView(d, size))) {
        line = QString::fromUtf8(d, size);
        return;
    }
    line.resize(size);
    char16_t* out = reinterpret_cast<char16_t*>(line.data());
    const auto* bytes = reinterpret_cast<const unsigned char*>(d);
    for (qsizetype k = 0; k < size; ++k)
        out[k] = bytes[k];
}

} // namespace

TextLineReader::TextLineReader(const QString& fileName)
{
    bytes_ = readTextFile(fileName);
    // As loadTextLines reads them: valid UTF-8 without a mark line by line, anything else
    // decoded whole.
    byLine_ = decodedByLine(bytes_);
    if (!byLine_) lines_ = splitTextLines(decodeText(std::exchange(bytes_, {})));
}

bool TextLineReader::atEnd() const
{
    return next_ >= (byLine_ ? bytes_.size() : lines_.size());
}

bool TextLineReader::next(QString& line)
{
    if (atEnd()) return false;
    if (!byLine_) {
        line = lines_[next_++];
        return true;
    }
    const char* d = bytes_.constData();
    const qsizetype n = bytes_.size();
    const qsizetype end = nextLineBreak(d, next_, n);
    assignUtf8Line(line, d + next_, end - next_);
    next_ = end < n && d[end] == '\r' && end + 1 < n && d[end + 1] == '\n' ? end + 2 : end + 1;
    return true;
}

void saveTextLines(const QString& fileName, const QStringList& lines, const TextEncoding& encoding)
{
    if (encoding.sjis) {
        saveSjisLines(fileName, lines);
        return;
    }
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    saveFileBytes(fileName, encodeText(text, encoding));
}

TextEncoding detectTextEncoding(const QByteArray& bytes)
{
    // Without an expected first character, only a byte-order mark names an encoding.
    if (auto marked = QStringConverter::encodingForData(bytes)) return {false, *marked, true};
    // Without a mark: text that is valid UTF-8 is read as UTF-8 (plain ASCII reads the
    // same either way, and is kept in the program's code page), anything else as Shift-JIS.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) return {};
    for (QChar c : text)
        if (c.unicode() >= 0x80) return {false, QStringConverter::Utf8, false};
    return {};
}

QByteArray encodeText(const QString& text, const TextEncoding& encoding)
{
    if (encoding.sjis) return toSjis(text);
    QStringEncoder encode(encoding.unicode,
                          encoding.bom ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return encode(text);
}

QString decodeText(const QByteArray& bytes)
{
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decode(*encoding);
        QString text = decode(bytes);
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    // Without a mark: text that is valid UTF-8 is read as UTF-8 (plain ASCII reads the
    // same either way), anything else as Shift-JIS.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError()) return text;
    return fromSjis(bytes);
}

QString decodeTextHead(const QByteArray& head, qsizetype maxBytes)
{
    if (QStringConverter::encodingForData(head)) return decodeText(head.left(maxBytes));
    QByteArray utf8 = head.left(maxBytes);
    // The cut may fall inside a UTF-8 character: its unfinished lead bytes go.
    for (qsizetype k = 1; k <= 3 && k <= utf8.size(); ++k) {
        const auto b = static_cast<unsigned char>(utf8[utf8.size() - k]);
        if ((b & 0xC0) == 0x80) continue;
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > k) utf8.chop(k);
        break;
    }
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(utf8);
    if (!decode.hasError()) return text;
    return fromSjis(cutSjisBytes(head, maxBytes));
}

QStringList splitTextLines(const QString& text)
{
    return splitLines(
        reinterpret_cast<const char16_t*>(text.constData()), text.size(),
        [](const char16_t* line, qsizetype size) { return QStringView(line, size).toString(); });
}

} // namespace zelvar::platform
