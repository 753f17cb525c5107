// The animation control's AVI reader and player on clips the tests make: plain and RLE8
// frames, 24-bit frames, the refusals, and the play loop.
#include "TestSupport.h"
#include "components/AviFixture.h"

#include "components/AviAnimation.h"
#include "components/BusyClip.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace zelvar::test {
namespace {

const QRgb kRed = qRgb(255, 0, 0), kBlue = qRgb(0, 0, 255), kGreen = qRgb(0, 255, 0);

TEST(AviClip, PlainAndRleFramesDecodeBottomUpAndDeltasKeepThePicture)
{
    std::optional<TAviClip> plain = ReadAviClip(twoFrameClip());
    ASSERT_TRUE(plain.has_value());
    ASSERT_EQ(plain->frames.size(), 2);
    EXPECT_EQ(plain->intervalMs, 100);
    // the first data row is the picture's bottom row
    EXPECT_EQ(plain->frames[0].pixel(0, 0), kRed);
    EXPECT_EQ(plain->frames[0].pixel(1, 1), kBlue);
    EXPECT_EQ(plain->frames[1].pixel(0, 0), kBlue);
    EXPECT_EQ(plain->frames[1].pixel(0, 1), kRed);

    // RLE8: a run, an absolute run, the end of a line; then a frame that moves two pixels
    // on and paints one, keeping the rest; an empty chunk repeats the frame.
    AviSpec rle;
    rle.width = 3;
    rle.compression = 1;
    rle.palette = {kRed, kBlue, kGreen};
    rle.frames = {QByteArray("\x03\x01\x00\x00\x00\x03\x00\x00\x02\x00\x00\x01", 12),
                  QByteArray("\x00\x02\x02\x00\x01\x02\x00\x01", 8), QByteArray()};
    std::optional<TAviClip> clip = ReadAviClip(aviFile(rle));
    ASSERT_TRUE(clip.has_value());
    ASSERT_EQ(clip->frames.size(), 3);
    const QImage& first = clip->frames[0];
    EXPECT_EQ(first.pixel(0, 1), kBlue); // bottom row: three blue
    EXPECT_EQ(first.pixel(2, 1), kBlue);
    EXPECT_EQ(first.pixel(0, 0), kRed); // top row: red, red, green
    EXPECT_EQ(first.pixel(2, 0), kGreen);
    const QImage& second = clip->frames[1];
    EXPECT_EQ(second.pixel(2, 1), kGreen); // the one pixel painted
    EXPECT_EQ(second.pixel(0, 1), kBlue);  // the rest kept
    EXPECT_EQ(second.pixel(2, 0), kGreen);
    EXPECT_EQ(clip->frames[2], second);

    AviSpec rgb;
    rgb.width = 1;
    rgb.height = 1;
    rgb.bits = 24;
    rgb.frames = {QByteArray("\xFF\x00\x00\x00", 4)}; // blue, green, red order
    ASSERT_TRUE(ReadAviClip(aviFile(rgb)).has_value());
    EXPECT_EQ(ReadAviClip(aviFile(rgb))->frames[0].pixel(0, 0), kBlue);
}

TEST(AviClip, ClipsThatCannotBePlayedAreRefused)
{
    AviSpec codec;
    codec.compression = 0x47504A4D; // "MJPG"
    codec.palette = {kRed};
    codec.frames = {QByteArray(8, '\0')};
    AviSpec none;
    none.palette = {kRed};
    const QByteArray whole = twoFrameClip();
    const std::pair<const char*, QByteArray> cases[] = {
        {"no RIFF", QByteArray("RIFF")},        {"a wave file", QByteArray("RIFF\x04\0\0\0WAVE", 12)},
        {"a compressed codec", aviFile(codec)}, {"no frames", aviFile(none)},
        {"cut in its headers", whole.left(60)},
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE(ReadAviClip(bytes).has_value()) << name;
    // cut inside the movie: the whole frames before the cut stay
    const std::optional<TAviClip> cut = ReadAviClip(whole.left(whole.size() - 4));
    ASSERT_TRUE(cut.has_value());
    EXPECT_EQ(cut->frames.size(), 1);
}

TEST(AviClip, TheControlPlaysWhileActiveAndRestsOnTheFirstFrame)
{
    TempFolder tmp;
    const QString file = tmp.file(QStringLiteral("TELO.AVI"));
    ASSERT_TRUE(writeFile(file, twoFrameClip()));
    TAnimate control;
    EXPECT_FALSE(control.Open(tmp.file(QStringLiteral("missing.avi"))));
    EXPECT_FALSE(control.Opened());
    control.SetActive(true);
    EXPECT_FALSE(control.Active());
    ASSERT_TRUE(control.Open(file));
    EXPECT_EQ(control.FrameCount(), 2);
    EXPECT_EQ(control.pixmap().toImage().pixel(0, 0), kRed);
    control.SetActive(true);
    EXPECT_TRUE(control.Active());
    EXPECT_TRUE(QTest::qWaitFor([&] { return control.CurrentFrame() == 1; }, 2000));
    EXPECT_EQ(control.pixmap().toImage().pixel(0, 0), kBlue);
    control.SetActive(false);
    EXPECT_FALSE(control.Active());
    EXPECT_EQ(control.CurrentFrame(), 0);
    EXPECT_EQ(control.pixmap().toImage().pixel(0, 0), kRed);
}

} // namespace
} // namespace zelvar::test

// The busy animation the build writes: its frames come back from the clip as drawn, at
// its rate; the program folder holds it as TELO.AVI, which the control plays.
TEST(AviClip, TheBusyClipRoundTripsAndShipsInTheProgramFolder)
{
    const QList<QImage> drawn = BusyClipFrames();
    ASSERT_GT(drawn.size(), 1);
    EXPECT_NE(drawn[0], drawn[1]);
    const std::optional<TAviClip> clip = ReadAviClip(WriteAviClip(drawn, BusyClipIntervalMs));
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(clip->intervalMs, BusyClipIntervalMs);
    ASSERT_EQ(clip->frames.size(), drawn.size());
    for (qsizetype k = 0; k < drawn.size(); ++k)
        EXPECT_EQ(clip->frames[k].convertToFormat(QImage::Format_RGB32),
                  drawn[k].convertToFormat(QImage::Format_RGB32))
            << k;
    EXPECT_TRUE(WriteAviClip({}, 90).isEmpty());
    EXPECT_TRUE(WriteAviClip({QImage(4, 4, QImage::Format_RGB32), QImage(5, 4, QImage::Format_RGB32)}, 90).isEmpty());

    QFile shipped(zelvar::test::binDir() + QStringLiteral("/TELO.AVI"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_EQ(shipped.readAll(), WriteAviClip(drawn, BusyClipIntervalMs));
    TAnimate control;
    ASSERT_TRUE(control.Open(shipped.fileName()));
    EXPECT_EQ(control.FrameCount(), drawn.size());
}
