/*
 * Runs the string helpers over tables of inputs and expected results, most of them edge cases such
 * as empty text, bytes above 127 and numbers too large for 64 bits. Helpers that edit in place get
 * a fresh copy per case, while the others are compared by return value. The path and date helpers
 * are also tested for the exact text of the exception they throw.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stdext/exception.h"
#include "stdext/string.h"

using Strings = std::vector<std::string>;

TEST(String, Split)
{
    // Each character of the separators counts on its own, and empty pieces are dropped, so
    // ",a,,b," gives two entries and ",,," gives none. Without separators the text stays whole.
    const struct {
        const char* text;
        const char* separators;
        Strings expected;
    } cases[] = {
        {",a,,b,", ",", {"a", "b"}},
        {"", ",", {}},
        {",,,", ",", {}},
        {"a b", "", {"a b"}},
        {"a b\tc", " \t", {"a", "b", "c"}},
        {"one", ",", {"one"}},
        {"x;y,z", ",;", {"x", "y", "z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::split(c.text, c.separators), c.expected) << '"' << c.text << '"';
}

TEST(String, InPlaceTransforms)
{
    using Transform = void (*)(std::string&);
    // The pointer type picks the overload that edits in place, since tolower also has a form that
    // takes a view and returns a copy. The literals around \xA0 are split because a hex escape
    // would otherwise take the following "a" as another digit.
    const struct {
        Transform transform;
        const char* name;
        std::string input;
        std::string expected;
    } cases[] = {
        {stdext::trim, "trim", " \t\nx y \n\t ", "x y"},
        {stdext::trim, "trim", "   ", ""},
        {stdext::trim, "trim", "\v\fa\r", "a"},
        {stdext::trim, "trim", "\xA0" "a" "\xA0", "\xA0" "a" "\xA0"},
        {stdext::ltrim, "ltrim", "  a  ", "a  "},
        {stdext::rtrim, "rtrim", "  a  ", "  a"},
        {stdext::tolower, "tolower", "AbC-\xC3\x89", "abc-\xC3\x89"},
        {stdext::toupper, "toupper", "aBc-\xC3\xA9", "ABC-\xC3\xA9"},
        {stdext::ucwords, "ucwords", "hello  wORLD", "Hello  WORLD"},
        {stdext::ucwords, "ucwords", "a b\tc", "A B\tC"},
        {stdext::ucwords, "ucwords", "1st place", "1st Place"},
        {stdext::remove_whitespace, "remove_whitespace", " a\tb\nc d ", "abcd"},
    };
    for (const auto& c : cases) {
        std::string text = c.input;
        c.transform(text);
        EXPECT_EQ(text, c.expected) << c.name << " of \"" << c.input << '"';
    }
}

TEST(String, TrimmedAndUnquotedCopies)
{
    EXPECT_EQ(stdext::trimmed(" \t\v x y \r\n"), "x y");
    EXPECT_EQ(stdext::trimmed("   "), "");
    EXPECT_EQ(stdext::trimmed("\xA0" "a"), "\xA0" "a");
    // Just one pair of equal quotes around the whole text is removed. A lone quote, mixed quotes
    // or a quote that ends earlier leave the text as it is, and an inner pair survives.
    const struct {
        const char* input;
        const char* expected;
    } quoted[] = {
        {"\"Debian GNU/Linux 12\"", "Debian GNU/Linux 12"}, {"'x'", "x"}, {"\"\"", ""}, {"\"", "\""},
        {"'x\"", "'x\""}, {"plain", "plain"}, {"\"a\" b", "\"a\" b"}, {"\"'a'\"", "'a'"},
    };
    for (const auto& c : quoted)
        EXPECT_EQ(stdext::unquoted(c.input), c.expected) << c.input;
}

TEST(String, LowerCaseCopyLeavesHighBytes)
{
    std::string all;
    // The counter is an int because an 8-bit one could not reach 256 to end the loop.
    for (int b = 128; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(stdext::tolower(std::string_view(all)), all);
    EXPECT_EQ(stdext::tolower(std::string_view("MiXeD")), "mixed");
}

TEST(String, ReplaceAll)
{
    // Inserted text is not searched again: "aaa" with "a" replaced by "ba" becomes "bababa" and
    // ends there, although each replacement holds the search text. An empty search changes
    // nothing.
    const struct {
        std::string text, search, replacement, expected;
    } cases[] = {
        {"aaa", "a", "ba", "bababa"},
        {"ab", "abc", "x", "ab"},
        {"a.b.c", ".", "", "abc"},
        {"xyxy", "xy", "xyxy", "xyxyxyxy"},
        {"abc", "", "z", "abc"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        stdext::replace_all(text, c.search, c.replacement);
        EXPECT_EQ(text, c.expected) << c.text << " / " << c.search;
    }
}

TEST(String, Join)
{
    EXPECT_EQ(stdext::join({}, ","), "");
    EXPECT_EQ(stdext::join({"a"}, ","), "a");
    EXPECT_EQ(stdext::join({"a", "", "c"}, ", "), "a, , c");
}

TEST(String, ToNumber)
{
    // Characters that are not part of the number are skipped, so "7-3" reads as 73 and "1,234" as
    // 1234. The first decimal digit rounds away from zero at 5: 3.5 gives 4, 3.49 gives 3. The
    // twenty nines exceed 64 bits and give the value modulo 2^64.
    const struct {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"3.5", 4}, {"3.49", 3}, {"-2.7", -3}, {"1.05", 1}, {"12px", 12}, {"abc", 0}, {"1,234", 1234},
        {"-", 0},   {"7-3", 73}, {"0.5", 1},   {".4", 0},   {"", 0},      {"1.2.9", 1},
        {"99999999999999999999", 7766279631452241919}, // wraps, no overflow trap
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::to_number(c.text), c.expected) << '"' << c.text << '"';
}

TEST(String, ExtractNumbers)
{
    // A minus is a sign only if no digit stands right before it: "5-3" gives 5 and 3, while in
    // "5--3" the second minus follows another minus and gives -3. A text without digits yields a
    // single 0, not an empty list.
    const struct {
        const char* text;
        std::vector<int64_t> expected;
    } cases[] = {
        {"x=-5, y=12", {-5, 12}}, {"1.2.3", {1, 2, 3}}, {"5-3", {5, 3}}, {"5 -3", {5, -3}},
        {"none", {0}},            {"", {0}},            {"-", {0}},      {"5--3", {5, -3}},
        {"007", {7}},           {"99999999999999999999", {7766279631452241919}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::extract_numbers(c.text), c.expected) << '"' << c.text << '"';
}

TEST(String, ResolvePath)
{
    // A relative path is appended to the source up to and including its last slash; an absolute
    // one ignores the source. Nothing is normalised, so ".." stays in the result.
    EXPECT_EQ(stdext::resolve_path("images/a.png", "/modules/ui/main.kzui"), "/modules/ui/images/a.png");
    EXPECT_EQ(stdext::resolve_path("/abs/b.png", "whatever"), "/abs/b.png");
    EXPECT_EQ(stdext::resolve_path("", "/x/y.kzui"), "/x/");
    EXPECT_EQ(stdext::resolve_path("../c", "/a/b"), "/a/../c");
    try {
        stdext::resolve_path("a.png", "noslash");
        FAIL() << "no exception";
    } catch (const stdext::string_error& e) {
        EXPECT_STREQ(e.what(), "Invalid source path 'noslash' for file 'a.png'");
    }
}

TEST(String, DateTimeString)
{
    EXPECT_EQ(stdext::date_time_string("%Y").size(), 4u);
    EXPECT_EQ(stdext::date_time_string(std::string(127, 'a').c_str()), std::string(127, 'a'));

    std::string years;
    // The limit applies to the expanded text: this format has only 64 characters, but 32
    // four-digit years make 128, one more than the 127 accepted above.
    for (int i = 0; i < 32; ++i)
        years += "%Y";
    for (const std::string& format : {std::string(), std::string(128, 'a'), years}) {
        try {
            stdext::date_time_string(format.c_str());
            ADD_FAILURE() << "no exception for \"" << format << '"';
        } catch (const stdext::string_error& e) {
            EXPECT_STREQ(e.what(), "Failed to format date-time string");
        }
    }
}

TEST(String, TimeAndSleep)
{
    const int64_t before = stdext::time();
    // Zero and negative durations must return rather than wait for a huge unsigned time.
    stdext::millisleep(-5);
    stdext::microsleep(0);
    stdext::millisleep(1);
    EXPECT_GE(stdext::time(), before);
    EXPECT_GT(before, 1600000000);
}
