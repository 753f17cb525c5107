#include "tools/DumpFormat.h"

#include "platform/TextCodec.h"

#include <QIODevice>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace zelvar::tools {

namespace {

constexpr char kEscape = 0x1B;
// The first bytes set aside for a value read from a dump; a larger one doubles as it comes.
constexpr size_t kValueStep = size_t(1) << 16;
const char kLead[3] = {0x03, 0x03, 0x69};

// The bytes at p (of n) before the first ESC or line feed, eight at a time where `readable`
// bytes (at least n) may be read.
size_t plainRun(const char* p, size_t n, size_t readable)
{
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    size_t k = 0;
    for (; k < n && readable - k >= 8; k += 8) {
        uint64_t w;
        std::memcpy(&w, p + k, 8);
        const uint64_t esc = w ^ (ones * uint8_t(kEscape)), lf = w ^ (ones * uint8_t('\n'));
        // the lowest byte marked is the first that matches
        if (const uint64_t m = ((esc - ones) & ~esc & highs) | ((lf - ones) & ~lf & highs))
            return std::min(n, k + size_t(__builtin_ctzll(m)) / 8);
    }
    if (k >= n) return n;
    while (k < n && p[k] != kEscape && p[k] != '\n')
        ++k;
    return k;
}

[[noreturn]] void truncated()
{
    throw DumpError("abnormal end of export file");
}

// The statement's bytes: Shift-JIS when it holds the text, else ESC "U" and UTF-8.
QByteArray statementBytes(const QString& statement)
{
    QByteArray sjis = platform::toSjis(statement);
    // a statement that reads as the end record is written in the UTF-8 form, which never ends a dump
    if (platform::fromSjis(sjis) == statement && sjis != kEndRecord) return sjis;
    return QByteArray("\x1BU", 2) + statement.toUtf8();
}

} // namespace

DumpWriter::DumpWriter(QIODevice* out) : out_(out)
{
    buffer_.reserve(kFlushBytes + 16);
}

DumpWriter::~DumpWriter() = default;

void DumpWriter::putRaw(const char* data, size_t size)
{
    buffer_.insert(buffer_.end(), data, data + size);
    if (buffer_.size() >= kFlushBytes) flush();
}

void DumpWriter::flush()
{
    if (buffer_.empty()) return;
    errno = 0;
    if (out_->write(buffer_.data(), qint64(buffer_.size())) != qint64(buffer_.size()))
        // the system's reason (a full disk: "No space left on device"), which the device's
        // own text may not carry
        throw DumpError("write error on export file: " +
                        (errno != 0 ? std::string(std::strerror(errno)) : out_->errorString().toStdString()));
    written_ += qint64(buffer_.size());
    buffer_.clear();
}

void DumpWriter::writeHeader(const DumpHeader& h)
{
    putRaw(kLead, sizeof kLead);
    const QByteArray text = platform::toSjis(h.signature + u':' + h.version + QStringLiteral("\nD") + h.user +
                                             QStringLiteral("\nR") + h.mode + QStringLiteral("\nFORMAT 1\n"));
    putRaw(text.constData(), size_t(text.size()));
}

void DumpWriter::writeEnd()
{
    putRaw(kEndRecord, sizeof kEndRecord - 1);
    buffer_.push_back('\n');
}

void DumpWriter::writeLine(const QString& statement)
{
    const QByteArray bytes = statementBytes(statement);
    // The escape marks the UTF-8 form; inside, every control byte is escaped.
    size_t i = 0;
    if (bytes.startsWith("\x1BU")) {
        putRaw(bytes.constData(), 2);
        i = 2;
    }
    for (; i < size_t(bytes.size()); ++i)
        put(static_cast<unsigned char>(bytes[qsizetype(i)]));
    buffer_.push_back('\n');
}

void DumpWriter::beginRows()
{
    char lead[kRowsLead];
    std::memset(lead, ' ', sizeof lead);
    std::memcpy(lead, "ROWS", 4);
    putRaw(lead, sizeof lead);
}

void DumpWriter::writeValue(const char* data, size_t size)
{
    size_t n = size + 1;
    while (n >= 0x80) {
        put(static_cast<unsigned char>(n | 0x80));
        n >>= 7;
    }
    put(static_cast<unsigned char>(n));
    // Runs without a byte to escape go in one copy.
    const char* p = data;
    const char* const end = data + size;
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '\n' && *q != '\r' && *q != kEscape)
            ++q;
        if (q > p) putRaw(p, size_t(q - p));
        if (q < end) put(static_cast<unsigned char>(*q++));
        p = q;
    }
}

void DumpWriter::endRows()
{
    put('E');
    buffer_.push_back('\n');
}

DumpReader::DumpReader(QIODevice* in) : in_(in), buffer_(1 << 20) {}

bool DumpReader::fill()
{
    consumed_ += qint64(pos_);
    const qint64 n = in_->read(buffer_.data(), qint64(buffer_.size()));
    pos_ = 0;
    size_ = n > 0 ? size_t(n) : 0;
    return size_ > 0;
}

bool DumpReader::readHeader(DumpHeader* header)
{
    char lead[3];
    for (char& c : lead) {
        const int b = raw();
        if (b < 0) return false;
        c = char(b);
    }
    if (std::memcmp(lead, kLead, 3) != 0) return false;
    QString lines[4];
    for (QString& line : lines) {
        QByteArray bytes;
        int b;
        while ((b = raw()) >= 0 && b != '\n' && bytes.size() < 256)
            bytes.append(char(b));
        if (b != '\n') return false;
        line = platform::fromSjis(bytes);
    }
    const qsizetype colon = lines[0].indexOf(u':');
    if (colon < 0 || !lines[1].startsWith(u'D') || !lines[2].startsWith(u'R') ||
        lines[3] != QLatin1String("FORMAT 1"))
        return false;
    header->signature = lines[0].left(colon);
    header->version = lines[0].mid(colon + 1);
    header->user = lines[1].mid(1);
    header->mode = lines[2].mid(1);
    return header->signature == QLatin1String(kClassicSignature) ||
           header->signature == QLatin1String(kDataPumpSignature);
}

bool DumpReader::readLine(QString* line)
{
    if (ended_) return false;
    QByteArray bytes;
    int b = raw();
    if (b < 0) throw DumpError("abnormal end of export file");
    bool utf8 = false;
    bool first = true;
    while (b != '\n') {
        if (b < 0) truncated();
        if (b == kEscape) {
            b = raw();
            if (b < 0) truncated();
            // ESC "U" at the start marks the UTF-8 form; elsewhere ESC escapes a byte.
            if (first && b == 'U') {
                utf8 = true;
                b = raw();
                first = false;
                continue;
            }
            b ^= 0x80;
        }
        first = false;
        bytes.append(char(b));
        b = raw();
    }
    if (!utf8 && bytes == kEndRecord) {
        ended_ = true;
        return false;
    }
    *line = utf8 ? QString::fromUtf8(bytes) : platform::fromSjis(bytes);
    return true;
}

bool DumpReader::atRows()
{
    if (size_ - pos_ < 4) {
        // Keep the unread bytes in front of the next block.
        const size_t left = size_ - pos_;
        std::memmove(buffer_.data(), buffer_.data() + pos_, left);
        consumed_ += qint64(pos_);
        const qint64 n = in_->read(buffer_.data() + left, qint64(buffer_.size() - left));
        pos_ = 0;
        size_ = left + size_t(n > 0 ? n : 0);
    }
    return size_ - pos_ >= 4 && std::memcmp(buffer_.data() + pos_, "ROWS", 4) == 0;
}

void DumpReader::readRowsStart()
{
    for (int i = 0; i < kRowsLead; ++i)
        if (raw() < 0) truncated();
}

int DumpReader::data()
{
    int b = raw();
    if (b < 0) truncated();
    if (b == '\n') throw DumpError("export file damaged: rows end early");
    if (b == kEscape) {
        b = raw();
        if (b < 0) truncated();
        b ^= 0x80;
    }
    return b;
}

bool DumpReader::nextRow()
{
    const int b = data();
    if (b == 'R') return true;
    if (b == 'E') {
        if (raw() != '\n') truncated();
        return false;
    }
    throw DumpError("export file damaged: bad row");
}

template <class Bytes> bool DumpReader::appendValue(Bytes& out)
{
    size_t n = 0;
    if (pos_ < size_ && static_cast<unsigned char>(buffer_[pos_]) < 0x80 && buffer_[pos_] != kEscape &&
        buffer_[pos_] != '\n') {
        n = static_cast<unsigned char>(buffer_[pos_++]); // a length of one byte, as most are
    } else {
        int shift = 0;
        while (true) {
            const int b = data();
            n |= size_t(b & 0x7F) << shift;
            if (!(b & 0x80)) break;
            shift += 7;
            if (shift > 42) throw DumpError("export file damaged: bad length");
        }
    }
    if (n == 0) return false;
    const size_t size = n - 1;
    const size_t base = size_t(out.size());
    // A value whose bytes are all at hand, none of them escaped, goes in one copy.
    if (size <= size_ - pos_) {
        const char* p = buffer_.data() + pos_;
        if (plainRun(p, size, size_ - pos_) == size) {
            out.resize(decltype(out.size())(base + size));
            if (size != 0) std::memcpy(out.data() + base, p, size); // an empty value may have no storage
            pos_ += size;
            return true;
        }
    }
    // The value grows with the bytes that really follow: a damaged length costs no more
    // memory than the file holds.
    out.resize(decltype(out.size())(base + std::min(size, kValueStep)));
    size_t done = 0;
    while (done < size) {
        if (pos_ == size_ && !fill()) truncated();
        if (base + done == size_t(out.size()))
            out.resize(decltype(out.size())(base + std::min(size, done * 2)));
        char* to = out.data() + base;
        const size_t room = size_t(out.size()) - base;
        // Copy the run of plain bytes at hand in one go.
        const char* p = buffer_.data() + pos_;
        const size_t avail = std::min(room - done, size_ - pos_);
        const size_t k = plainRun(p, avail, size_ - pos_);
        std::memcpy(to + done, p, k);
        done += k;
        pos_ += k;
        if (done < room && k < avail) to[done++] = char(data());
    }
    return true;
}

bool DumpReader::readValue(QByteArray* value)
{
    value->resize(0);
    return appendValue(*value);
}

bool DumpReader::readValue(ByteArena* bytes)
{
    return appendValue(*bytes);
}

void DumpReader::skipRows()
{
    int b;
    while ((b = raw()) >= 0 && b != '\n') {
    }
    if (b < 0) truncated();
}

} // namespace zelvar::tools
