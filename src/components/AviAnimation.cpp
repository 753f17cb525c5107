/*
 * Decodes a small AVI file into a list of full images and plays them in a label by timer.
 * ReadAviClip checks the file's outer tags and lets Reader walk the nested chunks; stream headers
 * met on the way set the size, palette and timing that later frame chunks are decoded with, so
 * headers must precede the frames. Each frame is drawn over the one before, as a chunk may change
 * only part of the picture. TAnimate keeps the finished clip and steps through it, wrapping at the
 * end.
 */
#include "components/AviAnimation.h"

#include <QFile>
#include <QPixmap>

#include <cctype>
#include <cstring>

namespace {

// Reads a little-endian number: bytes 28 00 00 00 give 40. A position outside the data yields 0
// instead of failing, so callers must treat 0 as a possible "not there".
quint32 u32(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size()) return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}
quint16 u16(const QByteArray& b, qsizetype at)
{
    if (at < 0 || at + 2 > b.size()) return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}
bool tagAt(const QByteArray& b, qsizetype at, const char* tag)
{
    return at >= 0 && at + 4 <= b.size() && std::memcmp(b.constData() + at, tag, 4) == 0;
}

// More frames than an animation control plays are left out.
constexpr qsizetype kMaxFrames = 1000;

// What the reader gathers from the headers, then the frames of the movie list.
struct Reader {
    explicit Reader(const QByteArray& data) : bytes(data) {}

    // Only a reference is held, so the byte array must outlive the reader.
    const QByteArray& bytes;
    quint32 microSecPerFrame = 0;
    quint32 scale = 0, rate = 0;
    bool video = false;
    int width = 0, height = 0, bits = 0;
    quint32 compression = 0;
    QList<QRgb> palette;
    QList<QImage> frames;
    // The picture as decoded so far, carried from one frame chunk to the next.
    QImage current;
    bool bad = false;

    void walk(qsizetype from, qsizetype to, bool inVideoStream);
    void header(const QByteArray& tag, qsizetype at, qsizetype size, bool inVideoStream);
    void frame(qsizetype at, qsizetype size);
    void decodePlain(qsizetype at, qsizetype size);
    void decodeRle8(qsizetype at, qsizetype size);
    // Image row of a bitmap row counted from the data's start.
    int imageRow(int dataRow) const { return height > 0 ? height - 1 - dataRow : dataRow; }
    int rows() const { return height > 0 ? height : -height; }
};

// Steps through the chunks between from and to, descending into lists and passing everything else
// to header. A list cut short is still walked up to the limit, but a cut plain chunk is dropped.
// inVideoStream tells header whether stream headers belong to a video stream.
void Reader::walk(qsizetype from, qsizetype to, bool inVideoStream)
{
    qsizetype at = from;
    while (!bad && at + 8 <= to) {
        const QByteArray tag = bytes.mid(at, 4);
        const qsizetype size = qsizetype(u32(bytes, at + 4));
        const qsizetype body = at + 8;
        // A clip cut short keeps the whole frames before the cut.
        const bool cut = size < 0 || body + size > to;
        if (tag == "LIST" && size >= 4) {
            const QByteArray type = bytes.mid(body, 4);
            const qsizetype listEnd = cut ? to : body + size;
            if (type == "strl") {
                // Each stream list starts with its own header.
                const bool videoList = tagAt(bytes, body + 4, "strh") && tagAt(bytes, body + 12, "vids");
                walk(body + 4, listEnd, videoList);
            } else {
                walk(body + 4, listEnd, inVideoStream);
            }
        } else if (!cut) {
            header(tag, body, size, inVideoStream);
        }
        if (cut) break;
        // Chunks are aligned to even positions: a body of 5 bytes is followed by one pad byte, so
        // the next chunk starts 6 bytes on.
        at = body + size + (size & 1);
    }
}

// Handles header chunks and frame chunks alike. The !video tests make the first video format win:
// once its "strf" is read, headers of further video streams are ignored.
void Reader::header(const QByteArray& tag, qsizetype at, qsizetype size, bool inVideoStream)
{
    if (tag == "avih") {
        microSecPerFrame = u32(bytes, at);
    } else if (tag == "strh" && inVideoStream && !video) {
        scale = u32(bytes, at + 20);
        rate = u32(bytes, at + 24);
    } else if (tag == "strf" && inVideoStream && !video && size >= 40) {
        video = true;
        width = int(qint32(u32(bytes, at + 4)));
        // The sign carries the row order: positive means the bottom row is stored first, negative
        // the top row first. imageRow and rows() both rely on it.
        height = int(qint32(u32(bytes, at + 8)));
        bits = u16(bytes, at + 14);
        compression = u32(bytes, at + 16);
        quint32 colours = u32(bytes, at + 32);
        // Zero means a full palette, so 8 bits give 1 << 8 = 256 entries.
        if (bits <= 8 && colours == 0) colours = 1u << bits;
        const qsizetype paletteAt = at + qsizetype(u32(bytes, at));
        for (quint32 k = 0; k < colours && bits <= 8; ++k) {
            const qsizetype p = paletteAt + 4 * qsizetype(k);
            // A palette shorter than announced ends with the chunk; pixels with an index beyond it
            // are drawn black.
            if (p + 4 > at + size) break;
            const auto* q = reinterpret_cast<const uchar*>(bytes.constData() + p);
            // Entries are stored as blue, green, red and an unused byte, hence the reversed
            // indexes.
            palette << qRgb(q[2], q[1], q[0]);
        }
        const bool plain = compression == 0 && (bits == 8 || bits == 24 || bits == 32);
        const bool rle8 = compression == 1 && bits == 8;
        if (width <= 0 || height == 0 || width > 4096 || rows() > 4096 || !(plain || rle8) ||
            (bits == 8 && palette.isEmpty()))
            bad = true;
    } else if (video && tag.size() == 4 && std::isdigit(uchar(tag[0])) && std::isdigit(uchar(tag[1])) &&
               (tag.endsWith("db") || tag.endsWith("dc"))) {
        // Further frames are skipped without marking the clip bad, so a long clip plays its first
        // 1000.
        if (frames.size() >= kMaxFrames) return;
        frame(at, size);
    }
}

void Reader::frame(qsizetype at, qsizetype size)
{
    // The canvas is created once, at the first frame, and starts in the first palette colour, or
    // black when there is no palette. Pixels that no chunk sets keep that colour.
    if (current.isNull()) {
        current = QImage(width, rows(), QImage::Format_RGB32);
        current.fill(palette.isEmpty() ? qRgb(0, 0, 0) : palette.first());
    }
    // An empty chunk repeats the frame before.
    if (size > 0) {
        if (compression == 1)
            decodeRle8(at, size);
        else
            decodePlain(at, size);
    }
    frames << current.copy();
}

// Copies uncompressed rows onto the canvas. A chunk that is too short fills only the rows it holds
// completely; the others keep the previous frame.
void Reader::decodePlain(qsizetype at, qsizetype size)
{
    const int bytesPerPixel = bits / 8;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are stored
    // in 16.
    const qsizetype stride = (qsizetype(width) * bits / 8 + 3) & ~qsizetype(3);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData() + at);
    for (int r = 0; r < rows() && (r + 1) * stride <= size; ++r) {
        auto* line = reinterpret_cast<QRgb*>(current.scanLine(imageRow(r)));
        const uchar* s = data + r * stride;
        for (int x = 0; x < width; ++x, s += bytesPerPixel)
            line[x] =
                bits == 8 ? (s[0] < palette.size() ? palette[s[0]] : qRgb(0, 0, 0)) : qRgb(s[2], s[1], s[0]);
    }
}

// Decodes byte pairs: a count above 0 repeats the index that follows, so 05 0A draws five pixels
// of index 10, and a count of 0 introduces an escape. Pixels passed over by a move or an early end
// keep the previous frame.
void Reader::decodeRle8(qsizetype at, qsizetype size)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData() + at);
    const uchar* const end = p + size;
    int x = 0, y = 0;
    auto put = [&](uchar index) {
        if (x < width && y < rows())
            reinterpret_cast<QRgb*>(current.scanLine(imageRow(y)))[x] =
                index < palette.size() ? palette[index] : qRgb(0, 0, 0);
        // Advances even outside the picture, so an overlong run is clipped and does not wrap into
        // the next row.
        ++x;
    };
    while (p + 2 <= end) {
        const uchar count = *p++, value = *p++;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                put(value);
        } else if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of bitmap
            break;
        } else if (value == 2) { // a move right and down
            if (p + 2 > end) break;
            x += *p++;
            y += *p++;
        } else { // a run of indexes as they stand, padded to a word
            if (p + value > end) break;
            for (int k = 0; k < value; ++k)
                put(p[k]);
            // Three literal indexes take four bytes, the last being padding.
            p += value + (value & 1);
        }
    }
}

} // namespace

std::optional<TAviClip> ReadAviClip(const QByteArray& bytes)
{
    if (!tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "AVI ")) return std::nullopt;
    Reader reader(bytes);
    // The end is the smaller of the real size and the size the header claims; the 8 accounts for
    // the tag and size field, which that claim leaves out.
    const qsizetype end = std::min<qsizetype>(bytes.size(), 8 + qsizetype(u32(bytes, 4)));
    reader.walk(12, end, false);
    if (reader.bad || !reader.video || reader.frames.isEmpty()) return std::nullopt;
    TAviClip clip;
    clip.frames = reader.frames;
    // The stream's own rate is preferred: scale 1 and rate 10 give 100000 microseconds, or 100 ms.
    // If either is 0, the main header's frame time is used; the clamp then keeps the interval
    // between 10 and 5000 ms.
    qint64 us = reader.rate > 0 && reader.scale > 0 ? qint64(reader.scale) * 1000000 / reader.rate
                                                    : qint64(reader.microSecPerFrame);
    clip.intervalMs = int(std::clamp<qint64>(us / 1000, 10, 5000));
    return clip;
}

TAnimate::TAnimate(QWidget* parent) : QLabel(parent)
{
    // With three frames, frame 2 is followed by (2 + 1) % 3 = 0. The remainder needs at least one
    // frame, which holds because SetActive starts the timer only for an opened clip.
    connect(&timer_, &QTimer::timeout, this, [this] { showFrame((current_ + 1) % FrameCount()); });
}

bool TAnimate::Open(const QString& fileName)
{
    // The timer must stop before the clip is emptied, or a tick would divide by a frame count of
    // 0. Playing does not resume after a successful load; SetActive(true) has to be called again.
    timer_.stop();
    clip_ = TAviClip();
    current_ = 0;
    clear();
    QFile file(fileName);
    // An animation is small; a file of more than 16 MB is no clip for this control.
    if (!file.open(QIODevice::ReadOnly) || file.size() > (qint64(16) << 20)) return false;
    std::optional<TAviClip> clip = ReadAviClip(file.readAll());
    if (!clip) return false;
    clip_ = std::move(*clip);
    timer_.setInterval(clip_.intervalMs);
    showFrame(0);
    return true;
}

void TAnimate::SetActive(bool active)
{
    if (!Opened()) return;
    if (active) {
        // An already running timer is left alone, since starting it again would restart the
        // current interval and delay the next frame.
        if (!timer_.isActive()) timer_.start();
    } else {
        timer_.stop();
        showFrame(0);
    }
}

void TAnimate::showFrame(int index)
{
    if (index < 0 || index >= FrameCount()) return;
    current_ = index;
    setPixmap(QPixmap::fromImage(clip_.frames[index]));
}
