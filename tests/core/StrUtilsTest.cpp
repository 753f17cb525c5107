/*
 * Checks the string helpers on literal inputs, with no fixture and no state shared between the
 * tests. Splitting and searching work on whole characters, while padding and fitting measure width
 * in Shift-JIS bytes, where a kanji takes two and half-width katakana one. The mapping tests
 * convert between widths, cases and kana in both directions. Empty input is tried for several
 * helpers and gives an empty result.
 */
#include "core/StrUtils.h"

#include <gtest/gtest.h>

TEST(StrUtils, Splitting)
{
    // Empty pieces are kept, also after a final delimiter, yet empty text gives no items at all
    // rather than one empty item.
    EXPECT_EQ(SplitByDelimiters("a,,b", ","), QStringList({"a", "", "b"}));
    EXPECT_EQ(SplitByDelimiters("a,", ","), QStringList({"a", ""}));
    EXPECT_TRUE(SplitByDelimiters("", ",").isEmpty());
    // Each character of the second argument is a delimiter by itself.
    EXPECT_EQ(SplitByDelimiters("a;b,c", ",;"), QStringList({"a", "b", "c"}));
    // Items count from 0; an index outside the list gives an empty string.
    EXPECT_EQ(GetDelimitedItem("a#b#c", "#", 2), "c");
    EXPECT_EQ(GetDelimitedItem("a#b#c", "#", 3), "");
    EXPECT_EQ(GetDelimitedItem("a#b#c", "#", -1), "");
    // The old entry must vanish: the list is replaced, and the result is its new size.
    QStringList list{"old"};
    EXPECT_EQ(SplitToStrings("x/y", "/", list), 2);
    EXPECT_EQ(list, QStringList({"x", "y"}));
    // A kanji whose second byte is "\" (0x5C) is one character, never a delimiter.
    EXPECT_EQ(SplitByDelimiters(QStringLiteral("表\\示"), "\\"),
              QStringList({QStringLiteral("表"), QStringLiteral("示")}));
    // Positions count characters from 1 and 0 means not found. Starting at 3 in "a,b,c" skips the
    // comma at 2 and finds the one at 4.
    EXPECT_EQ(FindDelimiter("\\", QStringLiteral("表示\\"), 1), 3);
    EXPECT_EQ(FindDelimiter(",", "a,b,c", 3), 4);
    EXPECT_EQ(FindDelimiter(",", "abc", 1), 0);

    // Neighbouring separators give no empty word here. The full-width blank separates, the
    // full-width semicolon does not.
    SplitWords(QStringLiteral("a, b；c"), list);
    EXPECT_EQ(list, QStringList({"a", QStringLiteral("b；c")}));
    SplitWords(QStringLiteral("a　b;;c"), list);
    EXPECT_EQ(list, QStringList({"a", "b", "c"}));
}

TEST(StrUtils, TrimmingAndCleaning)
{
    EXPECT_EQ(TrimSpaces(QStringLiteral("　 x 　")), "x");
    EXPECT_EQ(TrimRightSpaces("   "), "");
    EXPECT_EQ(TrimLeftSpaces(QStringLiteral("　a b ")), "a b ");
    EXPECT_EQ(TrimSpaces("\tx\t"), "\tx\t"); // only blanks are trimmed
    EXPECT_EQ(RemoveLineBreaks("a\r\nb\nc\rd"), "abcd");
    EXPECT_EQ(RemoveLineBreaks("\r\n"), "");
    EXPECT_EQ(RemoveLineBreaks("ab"), "ab");
    // Leading blanks go, inner runs shrink to one blank, and the single trailing blank stays.
    EXPECT_EQ(CollapseSpaces("  create   or replace ", 1), "create or replace ");
    EXPECT_EQ(CollapseSpaces("   ", 1), "");
}

TEST(StrUtils, DoubleByteTests)
{
    EXPECT_TRUE(HasDoubleByteChar(QStringLiteral("aあ")));
    EXPECT_FALSE(HasDoubleByteChar(QStringLiteral("abcｱｲ"))); // half-width katakana are single bytes
    EXPECT_TRUE(HasLowerCase("aBC"));
    EXPECT_FALSE(HasLowerCase(QStringLiteral("ABC漢字")));
    EXPECT_TRUE(HasWordBreak("a b"));
    EXPECT_TRUE(HasWordBreak(QStringLiteral("a　b"))); // full-width blank
    EXPECT_TRUE(HasWordBreak(QStringLiteral("a、b"))); // first-row symbol (0x81 lead)
    EXPECT_FALSE(HasWordBreak(QStringLiteral("漢字abc")));

    EXPECT_EQ(GetCharClassFlags(""), 0u);
    EXPECT_EQ(GetCharClassFlags(QStringLiteral("漢あア")),
              charClassBit(ccKanji) | charClassBit(ccHiragana) | charClassBit(ccFullKatakana));
    // Seven characters of seven classes, so seven bits; digits fall in the plain classes.
    EXPECT_EQ(GetCharClassFlags(QStringLiteral("Ａ１＋ｱa1+")),
              charClassBit(ccFullLetter) | charClassBit(ccFullPlain) | charClassBit(ccFullSymbol) |
                  charClassBit(ccHalfKatakana) | charClassBit(ccHalfLetter) | charClassBit(ccHalfPlain) |
                  charClassBit(ccHalfSymbol));
}

TEST(StrUtils, WidthsCountShiftJisBytes)
{
    EXPECT_EQ(PadLeftSpaces("12", 5), "   12");
    // Text wider than asked is returned uncut, whereas FitToWidth cuts it.
    EXPECT_EQ(PadLeftSpaces("123456", 5), "123456");
    EXPECT_EQ(PadLeftSpaces(QStringLiteral("漢"), 5), QStringLiteral("   漢"));
    EXPECT_EQ(FitToWidth("abc", 5, '*'), "abc**");
    EXPECT_EQ(FitToWidth("abcdef", 4, '*'), "abcd");
    // "a" and the first kanji fill 3 of 4 bytes. The next kanji would need two, so the odd byte
    // becomes a blank, not the fill character.
    EXPECT_EQ(FitToWidth(QStringLiteral("a漢字"), 4, '*'), QStringLiteral("a漢 "));
    // メ is 0x83 0x81: its second byte lies in the lead-byte range, yet it is whole.
    EXPECT_EQ(FitToWidth(QStringLiteral("メモ"), 2, '*'), QStringLiteral("メ"));
    EXPECT_EQ(FitToWidth(QStringLiteral("漢"), 4, '*'), QStringLiteral("漢**"));
}

TEST(StrUtils, MappingQuotingTabs)
{
    EXPECT_EQ(MapCharacters("abC", LCMAP_UPPERCASE), "ABC");
    EXPECT_EQ(MapCharacters(QStringLiteral("ＡＢ　１"), LCMAP_HALFWIDTH), "AB 1");
    EXPECT_EQ(MapCharacters("AB 1", LCMAP_FULLWIDTH), QStringLiteral("ＡＢ　１"));
    // A half-width kana and its voicing mark are two characters that merge into one: nine become
    // five, and the next line splits them again.
    EXPECT_EQ(MapCharacters(QStringLiteral("ｶﾞｷﾞﾊﾟｳﾞｰ"), LCMAP_FULLWIDTH), QStringLiteral("ガギパヴー"));
    EXPECT_EQ(MapCharacters(QStringLiteral("ガギパヴー"), LCMAP_HALFWIDTH), QStringLiteral("ｶﾞｷﾞﾊﾟｳﾞｰ"));
    EXPECT_EQ(MapCharacters(QStringLiteral("ひらがな"), LCMAP_KATAKANA), QStringLiteral("ヒラガナ"));
    EXPECT_EQ(MapCharacters(QStringLiteral("カタカナ"), LCMAP_HIRAGANA), QStringLiteral("かたかな"));
    EXPECT_EQ(MapCharacters("", LCMAP_UPPERCASE), "");

    EXPECT_EQ(ToProperCase("hello WORLD"), "Hello World");
    EXPECT_EQ(ToProperCase("emp_name,dept-no"), "Emp_Name,Dept-No");
    EXPECT_EQ(DoubleQuoteStr("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(SpacesToTab("     ", 4), "\t ");
    // A tab becomes a fixed number of blanks, whatever its column: two here, although "a" already
    // fills the first.
    EXPECT_EQ(TabToSpaces("a\tb", 2), "a  b");
}
