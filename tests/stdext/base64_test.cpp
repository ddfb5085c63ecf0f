/*
 * Checks base64 encoding and decoding against fixed pairs, malformed text and round trips. The
 * decoder reports refused text only by an empty result, which is also the correct answer for empty
 * input.
 */
#include <gtest/gtest.h>

#include <string>

#include "stdext/base64.h"

TEST(Base64, Encode)
{
    // The explicit length 3 keeps the zero byte in the string. FB FF 00 splits into the six-bit
    // values 62, 63, 60 and 0, so both '+' and '/' appear.
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stdext::base64_encode(c.bytes), c.text);
        EXPECT_EQ(stdext::base64_decode(c.text), c.bytes) << c.text;
    }
}

TEST(Base64, DecodeAcceptsOnlyThePaddedForm)
{
    for (const char* bad : {"YWI", "YQ", "YW I=", "YWJj\n", "-_8A", "YQ==YWJj", "Y===", "====", "YWJ", "=YWJ",
                            "YW=j"})
        EXPECT_EQ(stdext::base64_decode(bad), "") << bad;
}

TEST(Base64, RoundTripsEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // The step 37 leaves remainder 1 when divided by 3, so lengths 0, 37, 74 and so on go through
    // all three padding shapes.
    for (size_t length = 0; length <= all.size(); length += 37)
        EXPECT_EQ(stdext::base64_decode(stdext::base64_encode(all.substr(0, length))), all.substr(0, length));
}
