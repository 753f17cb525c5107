#include "components/BusyClip.h"

#include <QPainter>


namespace {

constexpr int kDots = 8;
constexpr int kWidth = 96, kHeight = 24;

void putU32(QByteArray& b, quint32 v)
{
    const char bytes[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
    b.append(bytes, 4);
}
void putU16(QByteArray& b, quint16 v)
{
    const char bytes[2] = {char(v & 0xFF), char(v >> 8)};
    b.append(bytes, 2);
}
void setU32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char((v >> (8 * k)) & 0xFF);
}
// A chunk: its tag, its size and its body, padded to an even length.
QByteArray chunk(const char* tag, const QByteArray& body)
{
    QByteArray b(tag, 4);
    putU32(b, quint32(body.size()));
    b += body;
    if (body.size() & 1) b.append('\0');
    return b;
}
QByteArray list(const char* type, const QByteArray& body)
{
    return chunk("LIST", QByteArray(type, 4) + body);
}

} // namespace

QList<QImage> BusyClipFrames()
{
    QList<QImage> frames;
    const QColor track(230, 236, 245), dim(170, 185, 210), lit(30, 90, 200);
    for (int f = 0; f < kDots; ++f) {
        QImage image(kWidth, kHeight, QImage::Format_RGB32);
        image.fill(track);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int d = 0; d < kDots; ++d) {
            // The lit dot and a fading tail of two behind it.
            const int behind = (f - d + kDots) % kDots;
            QColor c = dim;
            double r = 3.0;
            if (behind == 0) {
                c = lit;
                r = 4.5;
            } else if (behind <= 2) {
                const double t = behind / 3.0;
                c = QColor::fromRgbF(lit.redF() + (dim.redF() - lit.redF()) * t,
                                     lit.greenF() + (dim.greenF() - lit.greenF()) * t,
                                     lit.blueF() + (dim.blueF() - lit.blueF()) * t);
                r = 4.0 - behind * 0.4;
            }
            p.setBrush(c);
            p.drawEllipse(QPointF(8 + d * 11.4, kHeight / 2.0), r, r);
        }
        p.end();
        frames << image;
    }
    return frames;
}

QByteArray WriteAviClip(const QList<QImage>& frames, int intervalMs)
{
    if (frames.isEmpty() || intervalMs <= 0) return {};
    const QSize size = frames.first().size();
    for (const QImage& f : frames)
        if (f.size() != size || f.isNull()) return {};
    const int w = size.width(), h = size.height();
    const quint32 stride = (quint32(w) * 3 + 3) & ~3u;
    const quint32 frameBytes = stride * quint32(h);
    const quint32 count = quint32(frames.size());

    QByteArray avih;
    putU32(avih, quint32(intervalMs) * 1000);              // microseconds a frame
    putU32(avih, frameBytes * 1000 / quint32(intervalMs)); // bytes a second
    putU32(avih, 0);                                       // padding granularity
    putU32(avih, 0x10);                                    // AVIF_HASINDEX
    putU32(avih, count);
    putU32(avih, 0); // initial frames
    putU32(avih, 1); // streams
    putU32(avih, frameBytes);
    putU32(avih, quint32(w));
    putU32(avih, quint32(h));
    for (int k = 0; k < 4; ++k)
        putU32(avih, 0);

    QByteArray strh("vids", 4);
    strh += QByteArray("DIB ", 4);
    putU32(strh, 0);                   // flags
    putU16(strh, 0);                   // priority
    putU16(strh, 0);                   // language
    putU32(strh, 0);                   // initial frames
    putU32(strh, quint32(intervalMs)); // scale: a frame each intervalMs ...
    putU32(strh, 1000);                // ... of the rate's 1000 a second
    putU32(strh, 0);                   // start
    putU32(strh, count);               // length
    putU32(strh, frameBytes);
    putU32(strh, 0xFFFFFFFF); // quality
    putU32(strh, 0);          // sample size
    putU16(strh, 0);
    putU16(strh, 0);
    putU16(strh, quint16(w));
    putU16(strh, quint16(h));

    QByteArray strf;
    putU32(strf, 40);
    putU32(strf, quint32(w));
    putU32(strf, quint32(h)); // positive: rows bottom-up
    putU16(strf, 1);
    putU16(strf, 24);
    putU32(strf, 0); // BI_RGB
    putU32(strf, frameBytes);
    for (int k = 0; k < 4; ++k)
        putU32(strf, 0);

    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi;
    QByteArray index;
    for (const QImage& frame : frames) {
        const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
        QByteArray pixels(qsizetype(frameBytes), '\0');
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(h - 1 - y));
            char* out = pixels.data() + qsizetype(y) * stride;
            for (int x = 0; x < w; ++x) {
                out[3 * x] = char(qBlue(line[x]));
                out[3 * x + 1] = char(qGreen(line[x]));
                out[3 * x + 2] = char(qRed(line[x]));
            }
        }
        // Offsets count from the "movi" tag.
        index += QByteArray("00db", 4);
        putU32(index, 0x10); // AVIIF_KEYFRAME
        putU32(index, quint32(4 + movi.size()));
        putU32(index, frameBytes);
        movi += chunk("00db", pixels);
    }
    QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", index);
    QByteArray file("RIFF", 4);
    putU32(file, quint32(body.size()));
    file += body;
    return file;
}
