/*
 * Checks hexadecimal conversion and the wrappers around the standard number parsers. Parsing
 * accepts a valid start and ignores what follows it, so only text with no usable start, or a value
 * that does not fit, throws. The wrappers' messages are compared exactly because they have to be
 * the same on every platform.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "stdext/exception.h"
#include "stdext/math.h"

TEST(Math, DecToHex)
{
    const struct {
        uint64_t value;
        const char* hex;
    } cases[] = {
        {0, "0"}, {255, "ff"}, {0x352441c2, "352441c2"}, {0x0FFF, "fff"}, {UINT64_MAX, "ffffffffffffffff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::dec_to_hex(c.value), c.hex);
}

TEST(Math, HexEncodeAndDigits)
{
    EXPECT_EQ(stdext::hex_encode(""), "");
    // Every byte gives two digits, leading zeros included, while dec_to_hex drops them. The length
    // 4 keeps the zero byte.
    EXPECT_EQ(stdext::hex_encode(std::string("\x00\x0f\xa0\xff", 4)), "000fa0ff");
    for (const char c : std::string("0123456789abcdefABCDEF"))
        EXPECT_EQ(stdext::hex_digit_value(c), std::stoi(std::string(1, c), nullptr, 16)) << c;
    // Length 9 takes in the literal's terminating zero as well. Most of the others are direct
    // neighbours of the digit and letter ranges, where an off-by-one comparison would show.
    for (const char c : std::string("gG /:@`\x80", 9))
        EXPECT_EQ(stdext::hex_digit_value(c), -1) << static_cast<int>(c);
}

TEST(Math, HexToDec)
{
    // The limit is on the value, not on the number of digits: seventeen digits are fine when the
    // first is a zero.
    const struct {
        const char* text;
        uint64_t value;
    } cases[] = {
        {"FF", 255}, {"ff", 255}, {"1g", 1}, {"0", 0}, {"ffffffffffffffff", UINT64_MAX}, {"00000000000000001", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stdext::hex_to_dec(c.text), c.value) << c.text;

    for (const char* bad : {"", "g1", "fffffffffffffffff", "10000000000000000", " 1"}) {
        try {
            stdext::hex_to_dec(bad);
            // ADD_FAILURE lets the loop go on to the remaining inputs, where FAIL would leave the
            // test.
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const stdext::string_error& e) {
            EXPECT_STREQ(e.what(), "Invalid hexadecimal input");
        }
    }
}

TEST(Math, StandardConversionsCarryTheExpectedTexts)
{
    EXPECT_EQ(stdext::stoi("12.7"), 12);
    EXPECT_EQ(stdext::stoi(" -5x"), -5);
    EXPECT_DOUBLE_EQ(stdext::stod("50%"), 50.0);

    const struct {
        std::string text;
        bool decimal;
        const char* message;
    } cases[] = {
        {"abc", false, "invalid stoi argument"},
        {"", false, "invalid stoi argument"},
        {"99999999999", false, "stoi argument out of range"},
        {"x", true, "invalid stod argument"},
        {"1e999", true, "stod argument out of range"},
    };
    for (const auto& c : cases) {
        try {
            if (c.decimal)
                stdext::stod(c.text);
            else
                stdext::stoi(c.text);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const std::logic_error& e) {
            // invalid_argument and out_of_range both derive from logic_error, so one handler
            // serves both, and the message tells them apart.
            EXPECT_STREQ(e.what(), c.message) << c.text;
        }
    }
}
