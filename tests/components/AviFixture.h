#pragma once
// Small AVI files made by the tests: one video stream of paletted (8 bits, plain or RLE8)
// or 24-bit frames.
#include <QByteArray>
#include <QList>
#include <QRgb>

namespace zelvar::test {

inline QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int k = 0; k < 4; ++k)
        b[k] = char((v >> (8 * k)) & 0xFF);
    return b;
}

inline QByteArray riffChunk(const char* tag, const QByteArray& data)
{
    QByteArray b = QByteArray(tag, 4) + le32(quint32(data.size())) + data;
    if (data.size() & 1) b += '\0';
    return b;
}

inline QByteArray riffList(const char* type, const QByteArray& data)
{
    return riffChunk("LIST", QByteArray(type, 4) + data);
}

struct AviSpec {
    int width = 2, height = 2, bits = 8;
    quint32 compression = 0; // 0 plain, 1 RLE8, else a codec's FourCC
    QList<QRgb> palette;
    QList<QByteArray> frames;     // each frame's bytes as the movie list holds them
    quint32 scale = 1, rate = 10; // ten frames a second
};

inline QByteArray aviFile(const AviSpec& s)
{
    QByteArray avih = le32(100000) + QByteArray(52, '\0');
    QByteArray strh =
        QByteArray("vids") + QByteArray(16, '\0') + le32(s.scale) + le32(s.rate) + QByteArray(28, '\0');
    QByteArray strf = le32(40) + le32(quint32(s.width)) + le32(quint32(s.height)) +
                      QByteArray("\x01\x00", 2) + QByteArray(1, char(s.bits)) + QByteArray(1, '\0') +
                      le32(s.compression) + le32(0) + le32(0) + le32(0) + le32(quint32(s.palette.size())) +
                      le32(0);
    for (QRgb c : s.palette)
        strf += QByteArray(1, char(qBlue(c))) + char(qGreen(c)) + char(qRed(c)) + '\0';
    QByteArray movi;
    for (const QByteArray& f : s.frames)
        movi += riffChunk(s.compression == 1 ? "00dc" : "00db", f);
    const QByteArray body =
        QByteArray("AVI ") +
        riffList("hdrl", riffChunk("avih", avih) +
                             riffList("strl", riffChunk("strh", strh) + riffChunk("strf", strf))) +
        riffList("movi", movi);
    return QByteArray("RIFF") + le32(quint32(body.size())) + body;
}

// A 2 x 2 clip of two frames: red over blue, then blue over red (rows of 4 bytes, the
// bottom row first).
inline QByteArray twoFrameClip()
{
    AviSpec s;
    s.palette = {qRgb(255, 0, 0), qRgb(0, 0, 255)};
    s.frames = {QByteArray("\x01\x01\0\0\0\0\0\0", 8), QByteArray("\0\0\0\0\x01\x01\0\0", 8)};
    return aviFile(s);
}

} // namespace zelvar::test
