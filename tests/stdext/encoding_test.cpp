/*
 * Checks conversions between UTF-8, UTF-16 and Latin-1 in both directions. Malformed input makes
 * the whole result empty, while a valid character that Latin-1 output cannot take is merely
 * dropped. As an empty result is also right for empty input, is_valid_utf8 is what tells the two
 * apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "stdext/encoding.h"

TEST(Encoding, EmptyInputGivesEmptyResult)
{
    EXPECT_EQ(stdext::utf8_to_utf16(""), u"");
    EXPECT_EQ(stdext::utf16_to_utf8(u""), "");
    EXPECT_EQ(stdext::latin1_to_utf8(""), "");
    EXPECT_EQ(stdext::latin1_to_utf16(""), u"");
    EXPECT_EQ(stdext::utf8_to_latin1(""), "");
    EXPECT_EQ(stdext::utf16_to_latin1(u""), "");
    EXPECT_TRUE(stdext::is_valid_utf8(""));
}

TEST(Encoding, Utf8ToUtf16)
{
    // U+1F600 minus 0x10000 is 0xF600; its upper ten bits 0x3D and lower ten 0x200 give the pair
    // D83D DE00. An empty expected value marks invalid input, which works because no case here has
    // empty input.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"abc", u"abc"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", std::u16string{char16_t(0xD83D), char16_t(0xDE00)}},
        {"ok\xC3", u""},             // truncated two-byte sequence
        {"\xC0\x80", u""},           // overlong zero
        {"\xED\xA0\x80", u""},       // surrogate code point
        {"\xF4\x90\x80\x80", u""},   // above U+10FFFF
        {"a\x80", u""},              // stray continuation byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stdext::utf8_to_utf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(stdext::is_valid_utf8(c.utf8), !c.utf16.empty()) << c.utf8;
    }
}

TEST(Encoding, Utf16ToUtf8)
{
    // A surrogate is valid only as a high one followed by a low one, so a lone, leading low or
    // unfollowed high unit empties the result, even with good characters around it.
    const struct {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {std::u16string{char16_t(0xD83D), char16_t(0xDE00)}, "\xF0\x9F\x98\x80"},
        {std::u16string{char16_t(0xD800)}, ""},
        {std::u16string{char16_t(0xDE00), u'a'}, ""},
        {std::u16string{char16_t(0xD83D), u'a'}, ""},
        {u"\u00E9x", "\xC3\xA9x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::utf16_to_utf8(c.utf16), c.utf8);
}

TEST(Encoding, Latin1)
{
    EXPECT_EQ(stdext::latin1_to_utf8("\xE9"), "\xC3\xA9");
    EXPECT_EQ(stdext::latin1_to_utf16("a\xFF"), u"a\u00FF");

    std::string allBytes;
    for (int b = 1; b < 256; ++b)
        allBytes += static_cast<char>(b);
    EXPECT_TRUE(stdext::is_valid_utf8(stdext::latin1_to_utf8(allBytes)));

    // Tab, line feed and carriage return are kept, while the other control characters tested, from
    // both the low and the 0x80 range, are dropped. 0xA0 is the first character above that range
    // and stays.
    const struct {
        std::string utf8;
        std::string latin1;
    } cases[] = {
        {"\xC3\xA9", "\xE9"},
        {"A\xC3\xA9\n", "A\xE9\n"},
        {"\xE2\x82\xAC", ""},             // euro sign: above 255
        {"a\tb\rc", "a\tb\rc"},
        {"\x1B" "x", "x"},                // escape dropped
        {"\xC2\x85" "y", "y"},            // C1 control dropped
        {"\xC2\xA0", "\xA0"},
        {"ok\xC3", ""},                   // invalid input
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::utf8_to_latin1(c.utf8), c.latin1) << c.utf8;
    EXPECT_EQ(stdext::utf16_to_latin1(u"\u00E9\u20AC!"), "\xE9!");
}
