// TGrep: streaming the file into lines and the character-aware line match.
#include "Grep.h"

#include "platform/TextCodec.h"
#include "platform/TextFiles.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstring>

namespace zelvar::texttools {

namespace {

// The word delimiters of the whole-word test (a line end counts as byte 0).
bool isDelimiter(unsigned char b)
{
    switch (b) {
    case 0:
    case 9:
    case 10:
    case 32:
    case '"':
    case '\'':
    case '(':
    case ')':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '>':
    case '[':
    case ']':
        return true;
    default:
        return false;
    }
}

char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

// Single-byte letters upper-cased into out (reused from line to line); the two bytes of
// a Shift-JIS character are kept.
void foldInto(QByteArrayView text, TextEncoding encoding, QByteArray& out)
{
    const qsizetype n = text.size();
    out.resize(n);
    char* d = out.data();
    const char* src = text.data();
    if (encoding == TextEncoding::Utf8) {
        // every byte of a multi-byte UTF-8 character is 0x80 or above
        for (qsizetype i = 0; i < n; ++i)
            d[i] = upperAscii(src[i]);
        return;
    }
    for (qsizetype i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(src[i]);
        if (platform::isLeadByte(b) && i + 1 < n) {
            d[i] = src[i];
            d[i + 1] = src[i + 1];
            i += 2;
        } else {
            d[i] = upperAscii(src[i]);
            ++i;
        }
    }
}

} // namespace

TextEncoding guessEncoding(const QByteArray& head, bool complete)
{
    QByteArray probe = head;
    if (!complete) {
        // a block may end inside a UTF-8 character: drop an unfinished tail
        qsizetype cut = probe.size();
        for (int k = 1; k <= 3 && cut - k >= 0; ++k) {
            const auto b = static_cast<unsigned char>(probe[cut - k]);
            if ((b & 0xC0) == 0xC0) {
                probe.truncate(cut - k);
                break;
            }
            if ((b & 0xC0) != 0x80) break;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(probe); // the decode runs when converted
    return decoder.hasError() ? TextEncoding::Sjis : TextEncoding::Utf8;
}

qsizetype findInLine(QByteArrayView line, QByteArrayView pattern, TextEncoding encoding, bool fold,
                     bool wholeWord)
{
    if (pattern.isEmpty() || line.size() < pattern.size()) return -1;
    thread_local QByteArray foldedLine;
    thread_local QByteArray foldedPattern;
    QByteArrayView text = line;
    QByteArrayView pat = pattern;
    if (fold) {
        foldInto(line, encoding, foldedLine);
        foldInto(pattern, encoding, foldedPattern);
        text = foldedLine;
        pat = foldedPattern;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const qsizetype n = text.size();
    // Shift-JIS character starts are found by walking from the line start; the walk
    // only moves forward, so a line is walked once however many candidates it has.
    qsizetype walked = 0;
    qsizetype lastStart = -1; // start of the character before `walked`
    auto startsChar = [&](qsizetype p) {
        if (encoding == TextEncoding::Utf8) return (bytes[p] & 0xC0) != 0x80;
        while (walked < p) {
            lastStart = walked;
            walked += (platform::isLeadByte(bytes[walked]) && walked + 1 < n) ? 2 : 1;
        }
        return walked == p;
    };
    qsizetype from = 0;
    while (true) {
        const qsizetype p = text.indexOf(pat, from);
        if (p < 0) return -1;
        if (!startsChar(p)) {
            from = p + 1;
            continue;
        }
        if (!wholeWord) return p;
        const qsizetype end = p + pat.size();
        const unsigned char after = end < n ? bytes[end] : 0;
        if (!isDelimiter(after)) return -1;
        if (p > 0) {
            // the character before must be a single-byte delimiter (a trail byte that
            // equals "[" or "]" is no delimiter)
            const bool singleBefore =
                encoding == TextEncoding::Utf8 ? bytes[p - 1] < 0x80 : lastStart == p - 1;
            if (!singleBefore || !isDelimiter(bytes[p - 1])) return -1;
        }
        return p;
    }
}

} // namespace zelvar::texttools

using zelvar::texttools::TextEncoding;

TGrep::TGrep(QObject* owner) : QObject(owner) {}

void TGrep::GrepFile(const QString& FileName)
{
    if (!OnMatch) return;
    if (FileName.isEmpty() || Match.isEmpty()) throw EGrepError("ファイル名が指定されていません！");
    QFile file(FileName);
    QString why;
    if (!zelvar::platform::openRegularFile(file, &why))
        throw EGrepError((FileName + QStringLiteral(" - ") + why).toStdString());

    constexpr qint64 kBlock = 256 * 1024;
    constexpr qsizetype kMaxLine = 16 * 1024 * 1024;
    QByteArray buffer = file.read(kBlock);
    if (buffer.isNull() && file.error() != QFileDevice::NoError)
        throw EGrepError((FileName + QStringLiteral(" - ") + file.errorString()).toStdString());
    const TextEncoding encoding = zelvar::texttools::guessEncoding(buffer, file.atEnd());
    QByteArray pattern;
    if (encoding == TextEncoding::Utf8) {
        pattern = Match.toUtf8();
    } else {
        pattern = zelvar::platform::toSjis(Match);
        // a text with characters Shift-JIS cannot hold occurs in no such file
        if (zelvar::platform::fromSjis(pattern) != Match) return;
    }
    const bool fold = !UseIgnoreCase;
    auto decode = [encoding](const QByteArray& bytes) {
        return encoding == TextEncoding::Utf8 ? QString::fromUtf8(bytes) : zelvar::platform::fromSjis(bytes);
    };

    int lineNo = 0;
    qsizetype pos = 0;
    bool pendingCr = false; // the last block ended on CR: an LF that follows belongs to it
    qsizetype scanFrom = 0; // bytes after pos known to hold no line end (a long line read on)
    // The string's next occurrence in the buffer (letters of either case when folding),
    // found once for the lines before it, which then need no test of their own (-2: not
    // looked for yet in this buffer, -1: none in it). A candidate found here may still
    // fail the line's own test (a double-byte character, a whole word); a line without
    // one cannot match.
    const bool prefilter = !pattern.isEmpty() && !pattern.contains('\n') && !pattern.contains('\r');
    qsizetype nextHit = -2;
    qsizetype nextFirst = -2, nextOther = -2; // the first letter's next places, either case
    auto asciiLower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
    auto findFrom = [&](const char* data, qsizetype from, qsizetype size) -> qsizetype {
        const qsizetype m = pattern.size();
        if (!fold) {
            const void* hit = memmem(data + from, size_t(size - from), pattern.constData(), size_t(m));
            return hit ? static_cast<const char*>(hit) - data : -1;
        }
        const char first = asciiLower(static_cast<unsigned char>(pattern[0]));
        const char other = first >= 'a' && first <= 'z' ? char(first - 32) : first;
        // the next place of each case of the first letter, each looked for again only once
        // the search has passed it, so a block is read a bounded number of times
        const char* end = data + size;
        auto next = [end](const char* at, char c) {
            return static_cast<const char*>(std::memchr(at, c, size_t(end - at)));
        };
        // kept between calls for the same buffer: a place not yet passed is still the next
        auto resume = [&](qsizetype& kept, char c) -> const char* {
            if (kept == -1) return nullptr;
            if (kept < from) {
                const char* p = next(data + from, c);
                kept = p ? p - data : -1;
            }
            return kept < 0 ? nullptr : data + kept;
        };
        const char* a = resume(nextFirst, first);
        const char* b = other == first ? nullptr : resume(nextOther, other);
        auto keep = [&] {
            nextFirst = a ? a - data : -1;
            nextOther = b ? b - data : -1;
        };
        while (a || b) {
            const char* c = !a ? b : !b ? a : std::min(a, b);
            const qsizetype k = c - data;
            if (k + m > size) {
                keep();
                return -1;
            }
            qsizetype j = 1;
            while (j < m && asciiLower(static_cast<unsigned char>(data[k + j])) ==
                                asciiLower(static_cast<unsigned char>(pattern[j])))
                ++j;
            if (j == m) {
                keep();
                return k;
            }
            if (c == a) a = next(c + 1, first);
            if (c == b) b = next(c + 1, other);
        }
        keep();
        return -1;
    };
    auto emitLine = [&](QByteArrayView line) {
        ++lineNo;
        if (prefilter) {
            const char* data = buffer.constData();
            const qsizetype start = line.data() - data;
            if (nextHit == -2 || (nextHit >= 0 && nextHit < start))
                nextHit = findFrom(data, start, buffer.size());
            if (nextHit < 0 || nextHit + pattern.size() > start + line.size()) return;
        }
        if (zelvar::texttools::findInLine(line, pattern, encoding, fold, WholeWord) >= 0) {
            TLineInfo info;
            info.LineNo = lineNo;
            info.Text = decode(line.toByteArray());
            OnMatch(this, info);
        }
    };
    auto lineEndIn = [](const QByteArray& bytes) {
        for (qsizetype i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n' || bytes[i] == '\r') return i;
        return qsizetype(-1);
    };
    auto skipLineEnd = [&] {
        if (buffer[pos] == '\r' && pos + 1 == buffer.size()) {
            pos += 1;
            pendingCr = true;
        } else {
            pos += buffer[pos] == '\r' && buffer[pos + 1] == '\n' ? 2 : 1;
        }
    };
    while (true) {
        if (pendingCr && pos < buffer.size()) {
            if (buffer[pos] == '\n') ++pos;
            pendingCr = false;
        }
        const char* data = buffer.constData();
        const qsizetype n = buffer.size();
        // the line ends at the first LF or CR: an LF is looked for, then a CR before it
        const qsizetype from = pos + scanFrom;
        scanFrom = 0;
        const auto* lf = static_cast<const char*>(std::memchr(data + from, '\n', size_t(n - from)));
        const qsizetype lfAt = lf ? lf - data : n;
        const auto* cr = static_cast<const char*>(std::memchr(data + from, '\r', size_t(lfAt - from)));
        const qsizetype i = cr ? cr - data : lfAt;
        if (i < n) {
            emitLine(QByteArrayView(data + pos, i - pos));
            if (data[i] == '\r') {
                if (i + 1 < n) {
                    pos = data[i + 1] == '\n' ? i + 2 : i + 1;
                } else {
                    pos = i + 1;
                    pendingCr = true;
                }
            } else {
                pos = i + 1;
            }
            continue;
        }
        // no line end left in the buffer: keep the tail and read on
        const QByteArray more = file.atEnd() ? QByteArray() : file.read(kBlock);
        if (file.error() != QFileDevice::NoError)
            throw EGrepError((FileName + QStringLiteral(" - ") + file.errorString()).toStdString());
        if (more.isEmpty()) {
            if (pos < n) emitLine(QByteArrayView(buffer.constData() + pos, n - pos));
            break;
        }
        if (n - pos >= kMaxLine) {
            // A line longer than any text's: its first part is searched as the line, the
            // rest is read past without being held.
            emitLine(QByteArrayView(buffer.constData() + pos, kMaxLine));
            buffer = more;
            qsizetype end = -1;
            while ((end = lineEndIn(buffer)) < 0) {
                buffer = file.atEnd() ? QByteArray() : file.read(kBlock);
                if (file.error() != QFileDevice::NoError)
                    throw EGrepError((FileName + QStringLiteral(" - ") + file.errorString()).toStdString());
                if (buffer.isEmpty()) return;
            }
            // the line end found ends the long line; the next line follows it
            buffer.remove(0, end);
            pos = 0;
            scanFrom = 0;
            nextHit = nextFirst = nextOther = -2;
            skipLineEnd();
            continue;
        }
        // the tail moves to the front and the block is appended: a line longer than a
        // block is neither copied nor scanned again for every block read
        buffer.remove(0, pos);
        scanFrom = buffer.size();
        buffer.append(more);
        nextHit = nextFirst = nextOther = -2;
        pos = 0;
    }
}
