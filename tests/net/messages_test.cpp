/*
 * Checks InputMessage and OutputMessage without a framer: little-endian reads and writes, the
 * limits of their buffers, the header fields written in front of the body, and RSA blocks. Tables
 * of small lambdas hold the single reads and writes, and thrown turns an exception into text, so
 * that a result and an error can be compared with the same expected string. Input tests load bytes
 * with setBuffer, which leaves the read position at the end, and skip back before they read.
 * Positions depend on the client version, which the fixture sets before a message is built.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "net/inputmessage.h"
#include "net/outputmessage.h"
#include "settings/crypt.h"
#include "nettest.h"

using nettest::bytes;
using nettest::hex;

namespace {

// The text of what a call throws, nothing when it returns.
std::optional<std::string> thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return std::nullopt;
}

// Version 1098 gives a body start of 8, which the sizes and positions in the tests count on.
class MessagesTest : public ::testing::Test
{
protected:
    void SetUp() override { nettest::setClientVersion(1098); }
};

TEST_F(MessagesTest, TheBodyStartFollowsTheClientVersionAtEachReset)
{
    nettest::setClientVersion(1404);
    InputMessage input;
    OutputMessage output;
    // 8 is the room for a 2-byte size, a 4-byte checksum and a 2-byte inner length. From 1405 a
    // 1-byte padding count takes the place of the length, which makes it 7.
    EXPECT_EQ(input.getBodyStart(), 8);
    EXPECT_EQ(input.getHeaderPos(), 8);
    EXPECT_EQ(input.getReadPos(), 8);
    EXPECT_EQ(output.getBodyStart(), 8);
    EXPECT_EQ(output.getWritePos(), 8);

    nettest::setClientVersion(1405);
    EXPECT_EQ(input.getBodyStart(), 8) << "an existing message keeps its start until reset";
    input.reset();
    output.reset();
    EXPECT_EQ(input.getReadPos(), 7);
    EXPECT_EQ(output.getHeaderPos(), 7);
    EXPECT_EQ(output.getWritePos(), 7);
    // A newly built message takes the current start just as a reset one does.
    EXPECT_EQ(OutputMessage().getWritePos(), 7);
}

// Reads of a message that holds the given bytes.
struct ReadCase
{
    const char* name;
    const char* content;
    std::function<std::string(InputMessage&)> read;
    const char* expected; // the result, or the error text
    int readPosAfter; // read size afterwards
};

// A failed read leaves the position at 0: in the string case a length of 5 stands before 2 bytes,
// and not even the length is used up. A double is a byte with the number of decimals and a 32-bit
// value shifted by 0x7fffffff: 0x80003038 - 0x7fffffff = 12345, which 2 decimals turn into 123.45.
// A raw 0 is therefore -2147483647 / 100.
const ReadCase ReadCases[] = {
    {"U16WithOneByteLeft", "01", [](InputMessage& m) { return std::to_string(m.getU16()); }, "InputMessage eof reached", 0},
    {"U8", "fe", [](InputMessage& m) { return std::to_string(m.getU8()); }, "254", 1},
    {"U16", "34 12", [](InputMessage& m) { return std::to_string(m.getU16()); }, "4660", 2},
    {"U32", "78 56 34 12", [](InputMessage& m) { return std::to_string(m.getU32()); }, "305419896", 4},
    {"U64", "08 07 06 05 04 03 02 01", [](InputMessage& m) { return std::to_string(m.getU64()); }, "72623859790382856", 8},
    {"PeekU32KeepsThePosition", "78 56 34 12", [](InputMessage& m) { return std::to_string(m.peekU32()); }, "305419896", 0},
    {"PeekPastTheEnd", "78 56 34", [](InputMessage& m) { return std::to_string(m.peekU32()); }, "InputMessage eof reached", 0},
    {"String", "02 00 61 62 63", [](InputMessage& m) { return m.getString(); }, "ab", 4},
    {"StringLongerThanTheMessage", "05 00 61 62", [](InputMessage& m) { return m.getString(); }, "InputMessage eof reached", 0},
    {"DoubleWithPrecision2", "02 38 30 00 80", [](InputMessage& m) { return std::to_string(m.getDouble()); }, "123.450000", 5},
    {"DoubleOfRawZero", "02 00 00 00 00", [](InputMessage& m) { return std::to_string(m.getDouble()); }, "-21474836.470000", 5},
};

// MessagesTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class InputReadTest : public MessagesTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(InputReadTest, ReadsLittleEndianWithinTheMessage)
{
    const ReadCase& c = GetParam();
    InputMessage message;
    message.setBuffer(bytes(c.content));
    // Goes back from the end to the first byte, so that the whole content is unread.
    message.skipBytes(-static_cast<int>(bytes(c.content).size()));
    std::string result;
    // When the read throws, result stays empty and the error text is compared in its place.
    const std::optional<std::string> error = thrown([&] { result = c.read(message); });
    EXPECT_EQ(error.value_or(result), c.expected);
    // Holds for the failing cases too: a refused read must not move the position.
    EXPECT_EQ(message.getReadSize(), c.readPosAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, InputReadTest, ::testing::ValuesIn(ReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST_F(MessagesTest, SetBufferLeavesNothingUnreadUntilSkippedBack)
{
    InputMessage message;
    message.setBuffer("\x01\x02\x03");
    EXPECT_EQ(message.getMessageSize(), 3);
    EXPECT_EQ(message.getReadSize(), 3);
    EXPECT_EQ(message.getUnreadSize(), 0);
    EXPECT_TRUE(message.eof());
    EXPECT_EQ(message.getBuffer(), "\x01\x02\x03");
    // A negative skip moves back over bytes already counted as read.
    message.skipBytes(-3);
    EXPECT_EQ(message.getUnreadSize(), 3);
    EXPECT_EQ(message.getU8(), 1);
    EXPECT_FALSE(message.eof());
}

TEST_F(MessagesTest, InputFillsRefuseToPassTheBuffer)
{
    InputMessage message;
    // Behind a body start of 8, BufferSize - 8 bytes reach exactly to the end of the buffer, and
    // one byte more is refused.
    EXPECT_EQ(thrown([&] { message.setBuffer(std::string(InputMessage::BufferSize - 8, 'x')); }), std::nullopt);
    EXPECT_EQ(thrown([&] { message.setBuffer(std::string(InputMessage::BufferSize - 7, 'x')); }),
              "InputMessage max buffer size reached");
    message.reset();
    const std::string chunk(40000, 'y');
    message.fillBuffer(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    // A fill adds to what is there, so 40000 + 30000 is too much although either part would fit
    // alone.
    EXPECT_EQ(thrown([&] { message.fillBuffer(reinterpret_cast<const uint8_t*>(chunk.data()), 30000); }),
              "InputMessage max buffer size reached");
    EXPECT_EQ(message.getMessageSize(), 40000) << "nothing was added";
}

// skipBytes is unchecked, but no read after it leaves the buffer.
TEST_F(MessagesTest, ReadsAfterAnySkipStayInsideTheBuffer)
{
    // Counted from the body start of 8, -9 lands one byte before the buffer and 65528 lands on
    // 65536, just behind it. The other values go further out on either side.
    for (int skip : {-9, -100, 65535, 65528, 70000, -70000}) {
        SCOPED_TRACE(skip);
        InputMessage message;
        message.setBuffer(std::string(16, 'z'));
        message.skipBytes(-16);
        message.skipBytes(skip);
        for (int width : {1, 2, 4, 8}) {
            // canRead may refuse a width; where it agrees, the read has to end within the buffer.
            if (message.canRead(width)) {
                EXPECT_LE(message.getReadPos() + width, InputMessage::BufferSize);
            }
        }
        (void)thrown([&] { message.getU64(); });
        (void)thrown([&] { message.getString(); });
        (void)thrown([&] { message.readChecksum(); });
        (void)thrown([&] { message.addZlibFooter(); });
        // The calls above may throw or return, and the test accepts both. Whatever they did to the
        // sizes, the content handed out must still fit the buffer.
        EXPECT_LE(message.getBuffer().size(), static_cast<size_t>(InputMessage::BufferSize));
    }
}

TEST_F(MessagesTest, ReadChecksumComparesTheAdlerOfTheRest)
{
    InputMessage message;
    // Adler-32 of "abc" is 0x024d0127.
    message.setBuffer(bytes("27 01 4d 02") + "abc");
    message.skipBytes(-7);
    // The checksum stands in little-endian order. Its low half is 1 + 97 + 98 + 99 = 295 = 0x0127,
    // the sum over the three letters.
    EXPECT_TRUE(message.readChecksum());
    // Reading uses up the 4 checksum bytes and leaves the body unread.
    EXPECT_EQ(message.getReadSize(), 4);
    message.setBuffer(bytes("27 01 4d 02") + "abd");
    message.skipBytes(-7);
    EXPECT_FALSE(message.readChecksum());
}

TEST_F(MessagesTest, TheZlibFooterIsAddedOnce)
{
    InputMessage message;
    message.setBuffer("abc");
    message.addZlibFooter();
    EXPECT_EQ(hex(message.getBuffer()), "61 62 63 00 00 ff ff");
    // The message already ends in 00 00 ff ff, the tail of a deflate sync flush, so it stays at 3
    // + 4 = 7 bytes.
    message.addZlibFooter();
    EXPECT_EQ(message.getMessageSize(), 7);
}

// Writes on a fresh message and the bytes getBuffer then gives.
struct WriteCase
{
    const char* name;
    std::function<void(OutputMessage&)> write;
    const char* expected; // hex bytes, or the error text
};

// The last four cases stand at the limits. 65537 characters break the string's own limit, which
// has its own error. 60000 keep to it, but 10000 + 2 + 60000 passes the buffer. A 4-byte value at
// 65533 would end at 65537. A size of 65535 is too much once the 8 bytes before the body are
// counted.
const WriteCase WriteCases[] = {
    {"U16AndString", [](OutputMessage& m) { m.addU16(0x1234); m.addString("ab"); }, "34 12 02 00 61 62"},
    {"AllWidths", [](OutputMessage& m) { m.addU8(1); m.addU32(0x05040302); m.addU64(0x0d0c0b0a09080706); },
     "01 02 03 04 05 06 07 08 09 0a 0b 0c 0d"},
    {"BytesUnprefixed", [](OutputMessage& m) { m.addBytes("xy"); }, "78 79"},
    {"PaddingOfZeroAndNegative", [](OutputMessage& m) { m.addPaddingBytes(0, 9); m.addPaddingBytes(-3, 9); }, ""},
    {"PaddingBytes", [](OutputMessage& m) { m.addPaddingBytes(3, 0xaa); }, "aa aa aa"},
    {"StringOverTheLimit", [](OutputMessage& m) { m.addString(std::string(65537, 's')); }, "string length > 65536"},
    {"StringBehindPosition10000",
     [](OutputMessage& m) { m.setWritePos(10000); m.addString(std::string(60000, 's')); }, "OutputMessage max buffer size reached"},
    {"U32AtTheVeryEnd", [](OutputMessage& m) { m.setWritePos(65533); m.addU32(1); }, "OutputMessage max buffer size reached"},
    {"SizeSetPastTheBuffer", [](OutputMessage& m) { m.setMessageSize(65535); m.getBuffer(); }, "OutputMessage max buffer size reached"},
};

class OutputWriteTest : public MessagesTest, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P(OutputWriteTest, WritesLittleEndianWithinTheBuffer)
{
    const WriteCase& c = GetParam();
    OutputMessage message;
    std::string result;
    // getBuffer belongs inside the guarded call, because a size that is out of range may be
    // refused there and not by the write.
    const std::optional<std::string> error = thrown([&] {
        c.write(message);
        result = hex(message.getBuffer());
    });
    EXPECT_EQ(error.value_or(result), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputWriteTest, ::testing::ValuesIn(WriteCases),
                         [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST_F(MessagesTest, HeaderWritersPrependInFrontOfTheBody)
{
    OutputMessage message;
    message.addPaddingBytes(8, 1);
    // A count byte goes in front and zeros go behind until the whole is a multiple of 8: 1 + 8 + 7
    // = 16.
    message.addXteaPadding();
    EXPECT_EQ(message.getMessageSize(), 16);
    EXPECT_EQ(hex(message.getBuffer()), "07 01 01 01 01 01 01 01 01 00 00 00 00 00 00 00");

    message.reset();
    // 15 bytes and the count byte are 16 already, so no padding follows and the count is 0.
    message.addPaddingBytes(15, 1);
    message.addXteaPadding();
    EXPECT_EQ(message.getMessageSize(), 16);
    EXPECT_EQ(message.getBuffer()[0], '\0');

    message.reset();
    message.addPaddingBytes(20, 1);
    // 20 / 8 is 2 with 4 left over. Rounding down leaves a 4-byte sequence out of the count.
    message.writeBlockCount();
    EXPECT_EQ(hex(message.getBuffer().substr(0, 2)), "02 00");

    message.reset();
    message.addBytes("abc");
    // The size has to be written after the checksum because it counts it: 4 + 3 = 7.
    message.writeChecksum();
    message.writeMessageSize();
    EXPECT_EQ(hex(message.getBuffer()), "07 00 27 01 4d 02 61 62 63");
    // Of the 8 bytes of room, 4 went to the checksum and 2 to the size.
    EXPECT_EQ(message.getHeaderPos(), 2);
}

TEST_F(MessagesTest, HeaderWritersNeverPassTheBufferStart)
{
    OutputMessage message;
    message.addU8(1);
    // Two sequences of 4 bytes use up the 8 bytes of room. The 2-byte size then finds none and
    // must leave the header position where it is.
    message.writeSequence(1);
    message.writeSequence(2);
    EXPECT_EQ(thrown([&] { message.writeMessageSize(); }), "OutputMessage max buffer size reached");
    EXPECT_EQ(message.getHeaderPos(), 0);
}

// Raw RSA of a 2-byte key (61 x 53 = 3233). The key stays once set: the
// only test that reads g_crypt's key.
TEST_F(MessagesTest, RsaBlocksRoundTripThroughBothMessages)
{
    OutputMessage keyless;
    // Has to run before a key is set below, or the call would not fail for want of one.
    keyless.addPaddingBytes(100);
    EXPECT_EQ(thrown([&] { keyless.encryptRsa(); }), "rsa encryption failed") << "no key yet";

    ASSERT_TRUE(g_crypt.rsaSetPublicKey("3233", "17"));
    // 17 x 2753 = 46801 = 15 x (60 x 52) + 1, so the private exponent undoes the public one.
    ASSERT_TRUE(g_crypt.rsaSetPrivateKey("61", "53", "2753"));
    OutputMessage output;
    output.addU8(0x41);
    // One byte is less than the 2-byte block of this key.
    EXPECT_EQ(thrown([&] { output.encryptRsa(); }), "insufficient bytes in buffer to encrypt");
    output.reset();
    // The leading zero keeps the block's value at 0x0041 = 65, below the modulus 3233. decryptRsa
    // uses that byte up, so the next read gives 0x41.
    output.addBytes(bytes("00 41"));
    output.encryptRsa();
    const std::string encrypted = output.getBuffer();
    EXPECT_NE(hex(encrypted), "00 41");

    InputMessage input;
    input.setBuffer(encrypted + "x");
    // Back over the 2 encrypted bytes and the x behind them.
    input.skipBytes(-3);
    EXPECT_TRUE(input.decryptRsa(2));
    EXPECT_EQ(input.getU8(), 0x41);
    // The x is all that is left, one byte short of a block.
    EXPECT_EQ(thrown([&] { input.decryptRsa(2); }), "InputMessage eof reached");
}

} // namespace
