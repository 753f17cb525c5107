// TGrep: streaming the file into lines and the character-aware line match.
#include "Grep.h"

#include "platform/TextCodec.h"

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

// Single-byte letters upper-cased; the two bytes of a Shift-JIS character are kept.
QByteArray foldLine(const QByteArray& text, TextEncoding encoding)
{
    QByteArray out = text;
    char* d = out.data();
    const qsizetype n = out.size();
    if (encoding == TextEncoding::Utf8) {
        // every byte of a multi-byte UTF-8 character is 0x80 or above
        for (qsizetype i = 0; i < n; ++i)
            d[i] = upperAscii(d[i]);
        return out;
    }
    for (qsizetype i = 0; i < n;) {
        const auto b = static_cast<unsigned char>(d[i]);
        if (platform::isLeadByte(b) && i + 1 < n) {
            i += 2;
        } else {
            d[i] = upperAscii(d[i]);
            ++i;
        }
    }
    return out;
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

qsizetype findInLine(const QByteArray& line, const QByteArray& pattern, TextEncoding encoding, bool fold,
                     bool wholeWord)
{
    if (pattern.isEmpty() || line.size() < pattern.size()) return -1;
    const QByteArray text = fold ? foldLine(line, encoding) : line;
    const QByteArray pat = fold ? foldLine(pattern, encoding) : pattern;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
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
    if (!file.open(QIODevice::ReadOnly))
        throw EGrepError((FileName + QStringLiteral(" - ") + file.errorString()).toStdString());

    constexpr qint64 kBlock = 256 * 1024;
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
    auto emitLine = [&](const QByteArray& line) {
        ++lineNo;
        if (zelvar::texttools::findInLine(line, pattern, encoding, fold, WholeWord) >= 0) {
            TLineInfo info;
            info.LineNo = lineNo;
            info.Text = decode(line);
            OnMatch(this, info);
        }
    };
    while (true) {
        if (pendingCr && pos < buffer.size()) {
            if (buffer[pos] == '\n') ++pos;
            pendingCr = false;
        }
        const char* data = buffer.constData();
        qsizetype i = pos;
        const qsizetype n = buffer.size();
        bool found = false;
        for (; i < n; ++i) {
            if (data[i] == '\n' || data[i] == '\r') {
                found = true;
                break;
            }
        }
        if (found) {
            emitLine(buffer.mid(pos, i - pos));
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
            if (pos < n) emitLine(buffer.mid(pos));
            break;
        }
        buffer = buffer.mid(pos) + more;
        pos = 0;
    }
}
