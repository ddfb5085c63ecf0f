/*
 * Pins down how text becomes a value and back, where the rule depends on the target type. The
 * tests pass text through castText, which turns a refusal into nullopt, so a refused text cannot
 * be mistaken for a parsed zero. The last test covers the two wrappers that either throw or fall
 * back to a default.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>
#include <string>

#include "stdext/cast.h"

namespace {

template<typename T>
std::optional<T> castText(const std::string& text)
{
    T out{};
    if (!stdext::cast(text, out))
        return std::nullopt;
    return out;
}

} // namespace

TEST(Cast, TextToInt)
{
    // Only an optional minus and digits are accepted, with no blanks and no plus. Empty text and a
    // lone "-" count as 0, and a number outside the range is clamped, so "99999999999" gives
    // INT_MAX instead of failing.
    const struct {
        const char* text;
        std::optional<int> expected;
    } cases[] = {
        {"42", 42},          {"-7", -7},          {"", 0},          {"-", 0},
        {"0", 0},            {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN},
        {"4-2", std::nullopt}, {"1.5", std::nullopt}, {"+1", std::nullopt}, {" 1", std::nullopt},
        {"1 ", std::nullopt},  {"--1", std::nullopt}, {"abc", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(castText<int>(c.text), c.expected) << '"' << c.text << '"';
}

TEST(Cast, TextToDecimal)
{
    // A point needs a digit after it and, without a minus, one before it: "-.5" is read but ".5"
    // and "5." are not. Exponents are refused.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"-0.5", -0.5},       {"3", 3.0},           {"", 0.0},            {"-", 0.0},
        {"-.5", -0.5},        {"12.25", 12.25},
        {".5", std::nullopt}, {"5.", std::nullopt}, {"1.2.3", std::nullopt}, {"1e5", std::nullopt},
        {" 1", std::nullopt}, {"1-", std::nullopt}, {"+1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(castText<double>(c.text), c.expected) << '"' << c.text << '"';
    EXPECT_EQ(castText<float>("0.25"), 0.25f);
    EXPECT_EQ(castText<float>("5."), std::nullopt);
}

TEST(Cast, Booleans)
{
    EXPECT_EQ(castText<bool>("true"), true);
    EXPECT_EQ(castText<bool>("false"), false);
    for (const char* text : {"True", "1", "0", "", "true "})
        EXPECT_EQ(castText<bool>(text), std::nullopt) << text;
    EXPECT_EQ(stdext::unsafe_cast<std::string>(true), "true");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(false), "false");
}

TEST(Cast, GeneralRuleNeedsTheWholeText)
{
    // Unlike int, these types skip leading blanks, but unread characters at the end still make the
    // cast fail. A string target takes the text whole, blanks included.
    EXPECT_EQ(castText<int64_t>("  12"), 12);
    EXPECT_EQ(castText<int64_t>("12 "), std::nullopt);
    EXPECT_EQ(castText<unsigned>("7x"), std::nullopt);
    EXPECT_EQ(castText<std::string>(" a b "), " a b ");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(3.5), "3.5");
    EXPECT_EQ(stdext::unsafe_cast<std::string>(-12), "-12");
}

TEST(Cast, ByteSizedIntegersAreNumbers)
{
    EXPECT_EQ(castText<uint8_t>("200"), uint8_t(200));
    // A value too large for a byte is refused, not clamped as it is for int.
    EXPECT_EQ(castText<uint8_t>("256"), std::nullopt);
    EXPECT_EQ(castText<int8_t>("-5"), int8_t(-5));
    EXPECT_EQ(stdext::unsafe_cast<std::string>(uint8_t(7)), "7");
}

TEST(Cast, UnsafeCastThrowsAndSafeCastFallsBack)
{
    EXPECT_EQ(stdext::unsafe_cast<int>("15"), 15);
    try {
        stdext::unsafe_cast<int>("abc");
        FAIL() << "no exception";
    } catch (const stdext::cast_exception& e) {
        EXPECT_STREQ(e.what(), "failed to cast value");
    }

    // Capture must start before the call that logs, and GetCapturedStderr ends it, so the
    // successful call below needs a capture of its own to show that it writes nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::safe_cast<int>("abc", 5), 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "CAST ERROR: failed to cast value\n");

    testing::internal::CaptureStderr();
    EXPECT_EQ(stdext::safe_cast<int>("9", 5), 9);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
