#include "actionmodule/DumpInfo.h"

#include "core/FileUtils.h"
#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace zelvar::dumpkit {

namespace {

constexpr int kExaminedChars = 80;
// The header lines are read from the start of the file up to here.
constexpr qint64 kHeaderBytes = 64 * 1024;

// Whether the kept bytes of a line hold "CONNECT " at its start or "CREATE TABLE"
// anywhere: the few places of a "C" are found by memchr and compared there.
bool holdsWords(const char* line, size_t kept)
{
    if (kept >= 8 && std::memcmp(line, "CONNECT ", 8) == 0) return true;
    if (kept < 12) return false;
    const char* p = line;
    const char* const last = line + kept - 12;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, 'C', size_t(last - p) + 1));
        if (!p) return false;
        if (std::memcmp(p, "CREATE TABLE", 12) == 0) return true;
        ++p;
    }
    return false;
}

using Bytes16 = char __attribute__((vector_size(16)));
using Bytes32 = char __attribute__((vector_size(32)));

// Whether the 64 bytes from p hold "CO" or "CR" (reads up to p + 64), compared a vector
// of Bytes at a time.
template <class Bytes> [[gnu::always_inline]] inline bool holdsPairs(const char* p)
{
    constexpr int Width = int(sizeof(Bytes));
    decltype(Bytes{} == Bytes{}) pairs{};
#pragma GCC unroll 4
    for (int k = 0; k < 64; k += Width) {
        Bytes a, b;
        std::memcpy(&a, p + k, Width);
        std::memcpy(&b, p + k + 1, Width);
        pairs |= (a == 'C') & ((b == 'O') | (b == 'R'));
    }
    uint64_t words[Width / 8];
    std::memcpy(words, &pairs, Width);
    uint64_t any = 0;
    for (uint64_t w : words)
        any |= w;
    return any != 0;
}

// The first of the 64-byte steps from p (reading up to lastFeed at most) whose bytes
// hold "CO" or "CR" somewhere, else the step where fewer than 64 bytes are left.
const char* skipPlainBytes16(const char* p, const char* lastFeed)
{
    while (lastFeed - p >= 64 && !holdsPairs<Bytes16>(p))
        p += 64;
    return p;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) const char* skipPlainBytes32(const char* p, const char* lastFeed)
{
    while (lastFeed - p >= 64 && !holdsPairs<Bytes32>(p))
        p += 64;
    return p;
}
#endif

const char* skipPlainBytes(const char* p, const char* lastFeed)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return skipPlainBytes32(p, lastFeed);
#endif
    return skipPlainBytes16(p, lastFeed);
}

QString openErrorText(const QString& fileName)
{
    return QStringLiteral("ファイル %1 を開けません。").arg(fileName);
}

} // namespace

bool IsDumpSignature(const char* data, size_t size)
{
    if (size < 5) return false;
    const size_t start = (data[3] == 'D' && data[4] == '\n') ? 5 : 3;
    return size >= start + 6 && std::memcmp(data + start, "EXPORT", 6) == 0;
}

platform::ClientCharset DumpCharset(const char* data, size_t size)
{
    if (size < 3) return platform::ClientCharset::ShiftJis;
    const auto byte = [data](size_t i) { return int(static_cast<unsigned char>(data[i])); };
    return platform::charsetOfOracleId(byte(1) << 8 | byte(2));
}

bool ParseDumpHeader(const QByteArray& head, TDumpFileInfo& info)
{
    const platform::ClientCharset charset = DumpCharset(head.constData(), size_t(head.size()));
    QStringList lines;
    qsizetype pos = 0;
    while (lines.size() < 4 && pos < head.size()) {
        qsizetype end = pos;
        while (end < head.size() && head[end] != '\r' && head[end] != '\n')
            ++end;
        lines << platform::decodeClientText(head.constData() + pos, end - pos, charset);
        if (end < head.size() && head[end] == '\r') ++end;
        if (end < head.size() && head[end] == '\n') ++end;
        pos = end;
    }
    auto lineAt = [&lines](qsizetype i) { return i < lines.size() ? lines[i] : QString(); };
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const qsizetype p = lines[k].indexOf(QLatin1String("EXPORT"));
        if (p < 0) continue;
        info.Version = lines[k].mid(p + 7);
        info.User = lineAt(k + 1).mid(1);
        info.Mode = lineAt(k + 2).mid(1);
        if (info.Mode == QLatin1String("ENTIRE")) info.Mode = QStringLiteral("FULL");
        return true;
    }
    return false;
}

DumpLineScanner::DumpLineScanner(const QString& startUser, platform::ClientCharset charset)
    : schema_(startUser), charset_(charset)
{
    if (!startUser.isEmpty()) {
        users_ << startUser;
        userSet_.insert(startUser);
    }
}

bool DumpLineScanner::feed(const char* data, size_t size, int progress)
{
    const char* p = data;
    const char* const end = data + size;
    if (aborted_ || p == end) return !aborted_;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size));
    if (held_ > 0 || !lf) {
        // The line that earlier pieces began, or one that goes on beyond this piece:
        // keep what its first characters need, and examine it once it is complete.
        const size_t length = size_t((lf ? lf : end) - p);
        const size_t take = std::min(length, kKeptLineBytes - held_);
        std::memcpy(line_ + held_, p, take);
        const size_t whole = held_ + length;
        held_ += take;
        if (!lf) return true;
        examine(line_, whole, progress);
        held_ = 0;
        p = lf + 1;
        if (aborted_) return false;
    }
    // The complete lines of the piece, then the start of a line that goes on.
    const auto* last = static_cast<const char*>(memrchr(p, '\n', size_t(end - p)));
    if (last) {
        examineLines(p, last, progress);
        if (aborted_) return false;
        p = last + 1;
    }
    held_ = std::min(size_t(end - p), kKeptLineBytes);
    std::memcpy(line_, p, held_);
    return true;
}

// The lines from `from` (a line start) to the line feed at `lastFeed`. Only a line whose
// kept bytes hold one of the words needs examining: the places where "CO" or "CR"
// stands are looked for 64 bytes at a time, and only there are the words compared and
// the line's bounds found.
void DumpLineScanner::examineLines(const char* from, const char* lastFeed, int progress)
{
    const char* p = from;
    while (p < lastFeed) {
        p = skipPlainBytes(p, lastFeed);
        const char* word = nullptr;
        for (const char* const stop = p + std::min<std::ptrdiff_t>(64, lastFeed - 1 - p); p < stop; ++p) {
            if (p[0] == 'C' && (p[1] == 'O' || p[1] == 'R')) {
                word = p;
                break;
            }
        }
        if (!word) {
            if (p >= lastFeed - 1) return;
            continue;
        }
        p = word + 1;
        const size_t room = size_t(lastFeed - word);
        const bool connect = room >= 8 && std::memcmp(word, "CONNECT ", 8) == 0;
        if (!connect && !(room >= 12 && std::memcmp(word, "CREATE TABLE", 12) == 0)) continue;
        // The start of the word's line, looked for only as far back as the kept bytes
        // can hold the word.
        const char* limit = word - std::min(size_t(word - from), kKeptLineBytes - 12);
        const auto* feed = static_cast<const char*>(memrchr(limit, '\n', size_t(word - limit)));
        const char* start = feed ? feed + 1 : limit == from ? from : nullptr;
        if (!start || (connect && start != word)) continue;
        const auto* lineEnd = static_cast<const char*>(std::memchr(word, '\n', room + 1));
        examine(start, size_t(lineEnd - start), progress);
        if (aborted_) return;
        p = lineEnd + 1;
    }
}

// `size` is the line's whole length; the bytes beyond kKeptLineBytes are not there.
void DumpLineScanner::examine(const char* line, size_t size, int progress)
{
    size_t kept = std::min(size, kKeptLineBytes);
    // The words are ASCII and a Shift-JIS or UTF-8 text holds an ASCII character only
    // where its bytes hold it: a line without them in its bytes is done without decoding.
    if (!holdsWords(line, kept)) return;
    // The line feed alone ends a line; a carriage return before it is the line end too.
    if (kept == size && kept > 0 && line[kept - 1] == '\r') --kept;
    const QString text = platform::decodeClientText(line, qsizetype(kept), charset_).left(kExaminedChars);

    if (text.startsWith(QLatin1String("CONNECT ")) && !text.contains(QLatin1String("CREATE DATABASE LINK"))) {
        const QString name = text.mid(8);
        // A switch names a schema; "CONNECT" elsewhere (a role grant) is no switch.
        if (!name.trimmed().isEmpty()) {
            schema_ = name;
            if (!userSet_.contains(name)) {
                userSet_.insert(name);
                users_ << name;
                if (OnUserFound) OnUserFound(name, progress, aborted_);
            }
            return;
        }
    }
    if (!text.contains(QLatin1String("CREATE TABLE"))) return;
    QString table;
    const qsizetype open = text.indexOf(QLatin1Char('"'));
    if (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('"'), open + 1);
        table = close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
    }
    const QString entry = schema_ + QLatin1Char('.') + table;
    if (tableSet_.contains(entry)) return;
    tableSet_.insert(entry);
    tables_ << entry;
    if (OnTableFound) OnTableFound(entry, progress, aborted_);
}

bool TDumpInfo::GetDumpFileInfo()
{
    QFile file(FileName);
    if (!zelvar::platform::openRegularFile(file)) throw EFOpenError(openErrorText(FileName).toStdString());
    const QByteArray first = file.read(11);
    if (!IsDumpSignature(first.constData(), size_t(first.size()))) return false;
    file.seek(0);
    ParseDumpHeader(file.read(kHeaderBytes), info_);
    return true;
}

void TDumpInfo::GetTableList(const QString& ExpUser)
{
    tables_.clear();
    users_.clear();
    if (FileName.isEmpty()) return;
    QFile file(FileName);
    if (!zelvar::platform::openRegularFile(file)) throw EFOpenError(openErrorText(FileName).toStdString());
    ScanDevice(file, ExpUser);
}

void TDumpInfo::ScanDevice(QIODevice& device, const QString& ExpUser)
{
    tables_.clear();
    users_.clear();
    abort_ = false;
    const QByteArray head = device.peek(3);
    DumpLineScanner scanner(ExpUser, DumpCharset(head.constData(), size_t(head.size())));
    scanner.OnUserFound = [this](const QString& name, int progress, bool& abort) {
        if (OnUserFound) OnUserFound(name, progress, abort_);
        abort = abort_;
    };
    scanner.OnTableFound = [this](const QString& name, int progress, bool& abort) {
        if (OnTableFound) OnTableFound(name, progress, abort_);
        abort = abort_;
    };
    const qint64 total = device.size();
    std::vector<char> block(size_t(std::max<qint64>(1, BlockSize)));
    qint64 position = 0;
    while (!abort_) {
        const qint64 n = device.read(block.data(), qint64(block.size()));
        if (n <= 0) break;
        position += n;
        const int progress = total > 0 ? int(std::min<qint64>(100, position * 100 / total)) : 100;
        if (!scanner.feed(block.data(), size_t(n), progress)) break;
    }
    users_ = scanner.users();
    tables_ = scanner.tables();
}

} // namespace zelvar::dumpkit
