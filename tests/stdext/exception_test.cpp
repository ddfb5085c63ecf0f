/*
 * Checks the message carried by the exception base class and its subclasses, whether it is empty,
 * formatted, given directly or copied.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "stdext/exception.h"

TEST(Exception, DefaultHasEmptyMessage)
{
    EXPECT_STREQ(stdext::exception().what(), "");
}

TEST(Exception, FormattedMessageWritesBytesAsNumbers)
{
    // uint8_t is a character type, so a plain stream would write byte 7 as a control character;
    // the formatted message must show the digit.
    const uint8_t mode = 7;
    stdext::exception e("ProtocolGame::parseTalk: unknown message mode {}", mode);
    EXPECT_STREQ(e.what(), "ProtocolGame::parseTalk: unknown message mode 7");
}

TEST(Exception, SubclassesAreCaughtByTheBase)
{
    auto caught = [](auto&& thrown) {
        try {
            // The thrown object is a copy with the argument's own type, so the handler really
            // receives a subclass.
            throw thrown;
        } catch (const stdext::exception& e) {
            return std::string(e.what());
        }
    };
    EXPECT_EQ(caught(stdext::cast_exception()), "failed to cast value");
    EXPECT_EQ(caught(stdext::string_error("Invalid hexadecimal input")), "Invalid hexadecimal input");
}

TEST(Exception, CopyKeepsTheMessage)
{
    const stdext::exception original(std::string_view("dependency 'x' was not found"));
    const stdext::exception copy(original);
    EXPECT_STREQ(copy.what(), original.what());
}
