/*
 * Compares Adler-32 and CRC-32 results with known values, including those for empty input.
 */
#include <gtest/gtest.h>

#include "stdext/checksum.h"
#include "stdext/math.h"

TEST(Checksum, Adler32)
{
    // The low half is 1+97+98+99 = 295 = 0x127; the high half sums the running totals, 98+196+295
    // = 589 = 0x24D.
    EXPECT_EQ(stdext::adler32("abc"), 0x024D0127u);
    EXPECT_EQ(stdext::adler32(""), 1u);
    EXPECT_EQ(stdext::adler32(nullptr, 0), 1u);
    EXPECT_EQ(stdext::adler32("Wikipedia"), 0x11E60398u);
}

TEST(Checksum, Crc32)
{
    EXPECT_EQ(stdext::crc32("abc"), 0x352441C2u);
    EXPECT_EQ(stdext::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(stdext::crc32(""), 0u);
    EXPECT_EQ(stdext::dec_to_hex(stdext::crc32("abc")), "352441c2");
}
