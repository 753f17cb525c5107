#include "actionmodule/DumpInfo.h"

#include "core/FileUtils.h"
#include "platform/TextCodec.h"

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

bool ParseDumpHeader(const QByteArray& head, TDumpFileInfo& info)
{
    QStringList lines;
    qsizetype pos = 0;
    while (lines.size() < 4 && pos < head.size()) {
        qsizetype end = pos;
        while (end < head.size() && head[end] != '\r' && head[end] != '\n')
            ++end;
        lines << platform::fromSjis(head.constData() + pos, end - pos);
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

DumpLineScanner::DumpLineScanner(const QString& startUser) : schema_(startUser)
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
    while (p < end && !aborted_) {
        const auto* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const size_t length = size_t((lf ? lf : end) - p);
        if (!lf) {
            // The line goes on in the next piece: keep what its first characters need.
            const size_t take = std::min(length, kKeptLineBytes - held_);
            std::memcpy(line_ + held_, p, take);
            held_ += take;
            break;
        }
        if (held_ == 0) {
            examine(p, length, progress);
        } else {
            const size_t take = std::min(length, kKeptLineBytes - held_);
            std::memcpy(line_ + held_, p, take);
            const size_t whole = held_ + length;
            held_ += take;
            examine(line_, whole, progress);
            held_ = 0;
        }
        p = lf + 1;
    }
    return !aborted_;
}

// `size` is the line's whole length; the bytes beyond kKeptLineBytes are not there.
void DumpLineScanner::examine(const char* line, size_t size, int progress)
{
    size_t kept = std::min(size, kKeptLineBytes);
    // The words are ASCII and a Shift-JIS text holds an ASCII character only where its
    // bytes hold it: a line without them in its bytes is done without decoding.
    if (!holdsWords(line, kept)) return;
    // The line feed alone ends a line; a carriage return before it is the line end too.
    if (kept == size && kept > 0 && line[kept - 1] == '\r') --kept;
    const QString text = platform::fromSjis(line, qsizetype(kept)).left(kExaminedChars);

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
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(openErrorText(FileName).toStdString());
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
    if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(openErrorText(FileName).toStdString());
    ScanDevice(file, ExpUser);
}

void TDumpInfo::ScanDevice(QIODevice& device, const QString& ExpUser)
{
    tables_.clear();
    users_.clear();
    abort_ = false;
    DumpLineScanner scanner(ExpUser);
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
