/*
 * Pins the conversion between QString and Shift-JIS bytes to fixed byte values, so that a change
 * of the conversion tables shows up at once. Expected bytes are written as hex text and compared
 * with what the codec returns, in both directions where a pair is reversible. The other tests
 * cover codes that only decode, bytes that form no character, cuts at a byte limit and the limits
 * of the byte classes. They share no state and can run in any order.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

using namespace zelvar::platform;

namespace {

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(h);
}

} // namespace

TEST(TextCodec, EncodesAndDecodesNecAndIbmExtensionCharacters)
{
    struct Case {
        QString text;
        QByteArray sjis;
    } cases[] = {
        {QStringLiteral("abc"), QByteArray("abc")}, {QStringLiteral("日本語"), hex("93fa967b8cea")},
        {QStringLiteral("①"), hex("8740")},        // NEC row 13
        {QStringLiteral("～"), hex("8160")},       // full-width tilde
        {QStringLiteral("￢"), hex("81ca")},       // full-width not sign
        {QStringLiteral("∵"), hex("81e6")},        // because
        {QStringLiteral("∥"), hex("8161")},        // parallel
        {QStringLiteral("ｱｲｳ"), hex("b1b2b3")},    // half-width katakana
        {QStringLiteral("\u3000"), hex("8140")},   // full-width blank
        {QStringLiteral("髙"), hex("fbfc")},       // IBM extension
        {QStringLiteral("表示"), hex("955c8ea6")}, // trail byte 0x5C ("\")
    };
    // Each row must hold both ways, so only a character's preferred code belongs here. The length
    // is counted in bytes: "日本語" has 3 characters but gives 6.
    for (const Case& c : cases) {
        EXPECT_EQ(toSjis(c.text), c.sjis) << c.text.toStdString();
        EXPECT_EQ(fromSjis(c.sjis), c.text) << c.text.toStdString();
        EXPECT_EQ(sjisLength(c.text), c.sjis.size());
    }
}

// Decoding only: the test above encodes the same two characters as 81ca and 81e6, so a duplicate
// code would not come back as the bytes it was read from.
TEST(TextCodec, DecodesDuplicateCodesOfExtensionRows)
{
    // The IBM rows repeat characters of the NEC rows and of the standard rows.
    EXPECT_EQ(fromSjis(hex("fa54")), QStringLiteral("￢"));
    EXPECT_EQ(fromSjis(hex("eef9")), QStringLiteral("￢"));
    EXPECT_EQ(fromSjis(hex("fa5b")), QStringLiteral("∵"));
    EXPECT_EQ(fromSjis(hex("879a")), QStringLiteral("∵"));
}

TEST(TextCodec, InvalidBytesSurviveARoundTrip)
{
    // The first 0x81 is followed by "x" (0x78), which can be a trail byte; the second by a blank
    // (0x20), which lies below the trail range and leaves the lead byte alone.
    QByteArray garbage = hex("00ff80a0fdfe81") + QByteArray("x") + hex("81") + QByteArray(" \r\n");
    QString s = fromSjis(garbage);
    EXPECT_EQ(toSjis(s), garbage);
    // A character without a CP932 form becomes "?".
    EXPECT_EQ(toSjis(QStringLiteral("a😀b€")), QByteArray("a?b?"));
}

TEST(TextCodec, CutsByBytesWithoutSplittingDoubleByteCharacters)
{
    // 7 bytes in Shift-JIS: 1 + 1 + 2 + 2 + 1. With a limit of 3, only one byte is left for "日",
    // so the cut falls back to "ab".
    const QString text = QStringLiteral("ab日本c");
    struct Case {
        int max;
        QString expected;
    } cases[] = {{0, ""},     {1, "a"},      {2, "ab"},      {3, "ab"},       {4, "ab日"},
                 {5, "ab日"}, {6, "ab日本"}, {7, "ab日本c"}, {100, "ab日本c"}};
    for (const Case& c : cases)
        EXPECT_EQ(cutToSjisBytes(text, c.max), c.expected) << c.max;
    // A kanji whose trail byte is 0x5C is one character.
    EXPECT_EQ(cutSjisBytes(hex("955c41"), 1), QByteArray());
    EXPECT_EQ(cutSjisBytes(hex("955c41"), 2), hex("955c"));
    // A lead byte without a trail byte counts as one byte.
    EXPECT_EQ(cutSjisBytes(hex("4181"), 2), hex("4181"));
}

TEST(TextCodec, ByteClassesAndFullWidthBlank)
{
    // Lead bytes form two ranges, 0x81 to 0x9F and 0xE0 to 0xFC. The gap between them holds the
    // single-byte half-width katakana, such as 0xB1.
    EXPECT_TRUE(isLeadByte(0x81));
    EXPECT_TRUE(isLeadByte(0x9F));
    EXPECT_TRUE(isLeadByte(0xE0));
    EXPECT_TRUE(isLeadByte(0xFC));
    EXPECT_FALSE(isLeadByte(0x80));
    EXPECT_FALSE(isLeadByte(0xA0));
    EXPECT_FALSE(isLeadByte(0xDF));
    EXPECT_FALSE(isLeadByte(0xFD));
    EXPECT_TRUE(isTrailByte(0x40));
    EXPECT_TRUE(isTrailByte(0xFC));
    EXPECT_FALSE(isTrailByte(0x3F));
    EXPECT_FALSE(isTrailByte(0xFD));
    // The position is a byte offset: in 41 81 40 the blank starts at 1. In 41 81 its second byte
    // is missing, which must give false.
    EXPECT_TRUE(isFullWidthBlankAt(hex("418140"), 1));
    EXPECT_FALSE(isFullWidthBlankAt(hex("418140"), 0));
    EXPECT_FALSE(isFullWidthBlankAt(hex("4181"), 1));
    EXPECT_TRUE(isBlankChar(QChar(u' ')));
    EXPECT_TRUE(isBlankChar(QChar(u'\u3000')));
    EXPECT_FALSE(isBlankChar(QChar(u'\t')));
}
