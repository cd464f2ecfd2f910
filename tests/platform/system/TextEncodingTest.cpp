/*
 * Checks the text helpers from TextEncoding.h: telling valid UTF-8 from other bytes, GBK to UTF-8
 * conversion, cuts by bytes or by characters that never split a multibyte sequence, display
 * columns where wide characters take two, padding to a column count, and encoding into older code
 * pages. Most tests run a table of inputs against expected results and stream the input or the
 * limit into the failure message, so a failing row names itself.
 */
#include "platform/system/TextEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using platform::CutUtf8;
using platform::GbkToUtf8;
using platform::IsValidUtf8;

// Empty input counts as valid; each invalid row breaks one rule of well-formed UTF-8, so a wrong
// answer points at the rule that is missing.
TEST(TextEncoding, TellsWellFormedUtf8FromOtherBytes)
{
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ASCII", true},
        {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
        {"\xF0\x9F\x98\x80", true},          // outside the basic plane
        {"\xD6\xD0\xCE\xC4", false},         // 中文 in GBK
        {"\xE4\xB8", false},                 // cut sequence
        {"\xC0\xAF", false},                 // overlong "/"
        {"\xED\xA0\x80", false},             // surrogate
        {"\xF4\x90\x80\x80", false},         // above U+10FFFF
        {"\x80", false},                     // lone continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextEncoding, ConvertsGbkToUtf8)
{
    // The ASCII prefix passes through unchanged; only the two-byte GBK pairs turn into three-byte
    // UTF-8 sequences.
    EXPECT_EQ(GbkToUtf8("Name \xD5\xC5\xC8\xFD"), "Name \xE5\xBC\xA0\xE4\xB8\x89"); // 张三
    EXPECT_EQ(GbkToUtf8(""), "");
}

TEST(TextEncoding, GbkConversionRejectsBytesOutsideTheCodePage)
{
    // A lone lead byte at the end must raise EncodingError rather than be dropped or passed
    // through.
    EXPECT_THROW(GbkToUtf8("\xD6"), platform::EncodingError); // lead byte without its trail byte
}

TEST(TextEncoding, CutKeepsWholeCharactersOnly)
{
    const std::string text = "ab\xE4\xB8\xAD\xE6\x96\x87"; // ab中文, 8 bytes
    struct Case {
        std::size_t maxBytes;
        std::string expected;
    };
    // The two characters take bytes 2 to 4 and 5 to 7. A limit of 5 or 6 or 7 keeps "ab" and the
    // first character, since the second ends at byte 8; 3 and 4 fall inside the first, so only
    // "ab" is left; a limit beyond the length returns the whole text.
    const Case cases[] = {
        {8, text},
        {20, text},
        {7, "ab\xE4\xB8\xAD"},
        {5, "ab\xE4\xB8\xAD"},
        {4, "ab"},
        {3, "ab"},
        {2, "ab"},
        {0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutUtf8(text, c.maxBytes), c.expected) << c.maxBytes;
}

TEST(TextEncoding, ColumnsCountWideCharactersTwice)
{
    struct Case {
        std::string text;
        int columns;
    };
    const Case cases[] = {
        {"", 0},
        {"Line", 4},
        {"\xE7\x82\xB9", 2},                      // 点
        {"L1 \xE7\x9B\xB4\xE7\xBA\xBF", 7},        // L1 直线
        {"\xC2\xB0", 1},                           // °, narrow
        {"\xEF\xBC\x88", 2},                       // （, full-width
        {"a\xFF" "b", 3},                         // a malformed byte shows as one character
    };
    // "L1 " is three columns and each wide character adds two, which gives 7.
    for (const Case& c : cases)
        EXPECT_EQ(platform::DisplayColumns(c.text), c.columns) << c.text;
}

TEST(TextEncoding, PaddingFillsColumnsAndKeepsLongerTexts)
{
    EXPECT_EQ(platform::PadToColumns("Line", 6), "Line  ");
    // One wide character fills two of the six columns, so four spaces follow.
    EXPECT_EQ(platform::PadToColumns("\xE7\x82\xB9", 6), "\xE7\x82\xB9    ") << "a wide character fills two";
    // A text wider than the limit comes back whole, not cut.
    EXPECT_EQ(platform::PadToColumns("TwentyOneCharacters!!", 20), "TwentyOneCharacters!!");
}

TEST(TextEncoding, EncodesIntoEachCodePageOfTheOldFiles)
{
    struct Case {
        const char* charset;
        std::string utf8;
        std::optional<std::string> expected;
    };
    // The explicit length 17 keeps the embedded NUL, the "end" after it and the literal's closing
    // NUL in the input; the pointer constructor would stop at the first NUL.
    const std::string ascii("Line 7, \"x\"\t\0end", 17);
    const Case cases[] = {
        {"CP1252", ascii, ascii},
        {"GBK", ascii, ascii},
        {"BIG5", ascii, ascii},
        {"CP1252", "caf\xC3\xA9", std::string("caf\xE9")},
        {"GBK", "\xE9\x95\xBF\xE5\xBA\xA6", std::string("\xB3\xA4\xB6\xC8")},  // 长度
        {"CP1252", "\xE9\x95\xBF", std::nullopt},
        {"GBK", "a\xFFb", std::nullopt},  // not UTF-8
    };
    for (const Case& c : cases) {
        // A fresh encoder for each row, named by its charset.
        platform::CharsetEncoder encoder(c.charset);
        EXPECT_EQ(encoder.Encode(c.utf8), c.expected) << c.charset << " " << c.utf8;
    }
}

TEST(TextEncoding, CutToCharactersKeepsWholeCharacters)
{
    // The limit counts characters, not bytes: two wide characters are six bytes but a limit of 2.
    EXPECT_EQ(platform::CutUtf8Characters("abc", 2), "ab");
    EXPECT_EQ(platform::CutUtf8Characters("中文字", 2), "中文");
    EXPECT_EQ(platform::CutUtf8Characters("a中", 5), "a中");
    // A limit of 0 gives an empty string; a limit above the count gives the whole text.
    EXPECT_EQ(platform::CutUtf8Characters("中", 0), "");
}

TEST(TextEncoding, CountsCharactersAsTheCutDoes)
{
    EXPECT_EQ(platform::CountUtf8Characters(""), 0u);
    EXPECT_EQ(platform::CountUtf8Characters("a中文x"), 4u);
    const std::string name = "显微镜物镜10x";
    // Cutting a text to its own character count must leave it unchanged, so the counter and the
    // cut agree on where characters begin.
    EXPECT_EQ(platform::CutUtf8Characters(name, platform::CountUtf8Characters(name)), name);
}

} // namespace
