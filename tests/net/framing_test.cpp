/*
 * Checks the client's MessageFramer against fixed byte strings, against GameTestFramer playing the
 * server, and with frames that must be refused, over several client versions and flag sets.
 * clientFrame and clientUnframe carry one body through the client's side, and configure gives the
 * client the format the server has. The client version has to be set before a message is built or
 * reset, since the room kept for headers is taken at that moment. Framers keep state between
 * frames, namely the sequence number, the inflate mode and the deflate window, so the order of
 * frames within a test matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/gametestserver.h"
#include "common/rawdeflate.h"
#include "common/logcapture.h"
#include "net/inputmessage.h"
#include "net/messageframer.h"
#include "net/outputmessage.h"
#include "nettest.h"

using nettest::bytes;
using nettest::hex;

namespace {

const std::array<uint32_t, 4> Key{1, 2, 3, 4};
const std::string Body = "\x0a\x0b\x0c\x0d\x0e";

// Flags are switched on here and not off, so pass a new framer: one used with another format would
// keep its old flags. The key is handed over even when XTEA is off.
void configure(MessageFramer& framer, const GameFrameFormat& format)
{
    if (format.checksum)
        framer.enableChecksum();
    if (format.sequenced)
        framer.enableSequencedPackets();
    if (format.xtea)
        framer.enableXtea();
    framer.setXteaKey(format.key);
}

// Puts the body in a message, lets the framer write the header in front of it and returns the
// bytes to send. With sequenced packets each call takes the next number, so a comparison of bytes
// depends on how many frames came before.
std::string clientFrame(MessageFramer& framer, const std::string& body)
{
    OutputMessage message;
    message.addBytes(body);
    framer.frame(message);
    // The header pointer and the header position must tell the same distance: with a body start of
    // 8 and a header at 0, both sides are -8.
    EXPECT_EQ(message.getHeaderBuffer() - message.getBodyBuffer(), -message.getBodyStart() + message.getHeaderPos());
    return message.getBuffer();
}

// Receives a whole frame as a protocol does: size field, then the rest.
// The body when the frame was accepted.
std::optional<std::string> clientUnframe(MessageFramer& framer, InputMessage& message, const std::string& frame)
{
    // The reset takes up the current version's body start. The header size is set after it, so
    // that the size field lands in the room before that start.
    message.reset();
    message.setHeaderSize(framer.receiveHeaderSize());
    message.fillBuffer(reinterpret_cast<const uint8_t*>(frame.data()), 2);
    // From 1405 on the size field counts blocks of 8 and leaves out the 4-byte sequence, so a
    // field of 1 gives 8 + 4 = 12 bytes.
    const uint32_t dataSize = MessageFramer::frameDataSize(message.getU16());
    EXPECT_EQ(dataSize, frame.size() - 2);
    message.fillBuffer(reinterpret_cast<const uint8_t*>(frame.data()) + 2, frame.size() - 2);
    if (!framer.unframe(message))
        return std::nullopt;
    // Taken once before the loop, because every getU8 lowers the unread size.
    const int unread = message.getUnreadSize();
    std::string body;
    for (int i = 0; i < unread; ++i)
        body.push_back(static_cast<char>(message.getU8()));
    return body;
}

TEST(FramingTest, BothFramersGiveTheKnownFrames)
{
    struct Case
    {
        uint16_t version;
        GameFrameFormat format;
        const char* frame;
    };
    // In the first frame the size 0x000c is 12: 4 checksum bytes and 8 encrypted ones, which hold
    // a 2-byte length, the 5-byte body and 1 byte of padding. In the second, 1 is the block count
    // and the next 4 bytes are sequence 0; its block holds a 1-byte padding count, the body and 2
    // bytes of padding.
    const Case cases[] = {
        {1098, {1098, true, false, true, Key}, "0c 00 95 03 dd 11 a0 77 50 ce 8b 46 22 6c"},
        {1405, {1405, false, true, true, Key}, "01 00 00 00 00 00 ae c2 a0 ec eb 97 bd 33"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        nettest::setClientVersion(c.version);
        // Client and server are new for each case, so both frames compared below carry the first
        // sequence number.
        MessageFramer client;
    configure(client, c.format);
        GameTestFramer server(c.format);
        EXPECT_EQ(hex(clientFrame(client, Body)), c.frame);
        EXPECT_EQ(hex(server.frame(Body)), c.frame);
        // Both frames start at the buffer's first byte.
        OutputMessage message;
        message.addBytes(Body);
        client.frame(message);
        // The header fills the room before the body exactly: 2 + 4 + 2 = 8 bytes at 1098 and 2 + 4
        // + 1 = 7 at 1405.
        EXPECT_EQ(message.getHeaderPos(), 0);
    }
    // The next frame carries sequence 1.
    nettest::setClientVersion(1405);
    MessageFramer client;
    configure(client, {1405, false, true, true, Key});
    clientFrame(client, Body);
    // Offset 2 skips the size field; the number follows in little-endian order.
    EXPECT_EQ(hex(clientFrame(client, Body).substr(2, 4)), "01 00 00 00");
    // The counter holds the next number to send, so it is 2 after sequences 0 and 1.
    EXPECT_EQ(client.getPacketCounter(), 2u);
}

// Flag sets on both sides of 1405, where the 2-byte inner length gives way to a 1-byte padding
// count.
const GameFrameFormat Formats[] = {
    {1098, false, false, false, {}},
    {1098, true, false, false, {}},
    {1098, false, false, true, {5, 6, 7, 8}},
    {1098, true, false, true, {5, 6, 7, 8}},
    {1200, true, true, true, {9, 9, 9, 9}},
    {1405, true, false, false, {}},
    {1405, true, true, false, {}},
    {1405, true, true, true, {0xdeadbeef, 2, 3, 4}},
    {1511, true, false, true, {1, 1, 1, 1}},
};

// Names a case by version and flags, such as V1098ChecksumXtea, or V1098Plain when no flag is set.
// GoogleTest needs unique names, and the key is not part of the name, so two formats that differ
// in nothing but the key would clash.
std::string formatName(const ::testing::TestParamInfo<GameFrameFormat>& info)
{
    const GameFrameFormat& f = info.param;
    return "V" + std::to_string(f.clientVersion) + (f.checksum ? "Checksum" : "") + (f.sequenced ? "Sequenced" : "")
           + (f.xtea ? "Xtea" : "") + (f.checksum || f.sequenced || f.xtea ? "" : "Plain");
}

// The version is set before the test body runs, so the messages built there already have the right
// body start.
class FramingFormatTest : public ::testing::TestWithParam<GameFrameFormat>
{
protected:
    void SetUp() override { nettest::setClientVersion(GetParam().clientVersion); }
};

TEST_P(FramingFormatTest, EachSideReadsTheOthersFrames)
{
    MessageFramer client;
    configure(client, GetParam());
    GameTestFramer server(GetParam());
    InputMessage input;
    // The sizes lie around the block size: behind a 2-byte length, 1 byte is filled up to 8 and 8
    // bytes grow to 16, while 60000 comes near the end of the buffer. Framers and input message
    // live through the whole loop, so later rounds also cover a running sequence number and a
    // message that is used again.
    for (const std::string& body : {std::string("a"), Body, std::string(8, 'e'), std::string(1000, 'k'), std::string(60000, 'm')}) {
        SCOPED_TRACE(body.size());
        EXPECT_EQ(server.unframe(clientFrame(client, body)), body);
        EXPECT_EQ(clientUnframe(client, input, server.frame(body)), body);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FramingFormatTest, ::testing::ValuesIn(Formats), formatName);

TEST(FramingTest, ReceivedHeaderSizesFollowTheFlags)
{
    struct Case
    {
        uint16_t version;
        bool checksum;
        bool xtea;
        uint16_t size;
    };
    // The size field takes 2 bytes, the checksum flag adds 4, and before 1405 XTEA adds 2 for the
    // inner length: 2 + 4 + 2 = 8. From 1405 the 1-byte padding count is there with or without
    // XTEA, so both give 2 + 4 + 1 = 7.
    const Case cases[] = {
        {1404, true, true, 8}, {1404, true, false, 6}, {1404, false, true, 4}, {1404, false, false, 2},
        {1405, true, true, 7}, {1405, true, false, 7}, {1405, false, true, 3}, {1405, false, false, 3},
    };
    for (const Case& c : cases) {
        nettest::setClientVersion(c.version);
        MessageFramer framer;
        if (c.checksum)
            framer.enableChecksum();
        if (c.xtea)
            framer.enableXtea();
        EXPECT_EQ(framer.receiveHeaderSize(), c.size) << c.version << c.checksum << c.xtea;
    }
    nettest::setClientVersion(1405);
    EXPECT_EQ(MessageFramer::frameDataSize(0), 4u);
    // 8191 x 8 + 4 = 65532. One block more gives 65540, which no longer fits in 16 bits, so the
    // result must be wider than the field it comes from.
    EXPECT_EQ(MessageFramer::frameDataSize(8191), 65532u);
    EXPECT_EQ(MessageFramer::frameDataSize(8192), 65540u);
}

// A frame of the server's that the client must drop, and what it logs.
struct BadFrameCase
{
    const char* name;
    GameFrameFormat format;
    // Called when the test runs, so the client version is already set while the frame is built.
    std::function<std::string(GameTestFramer&)> frame;
    // Searched for within the log and not compared whole, so a part of the message is enough.
    const char* log;
};

// Replaces the encrypted part of a frame with these plain bytes,
// encrypted again with the frame's key.
std::string withInner(GameTestFramer& server, const std::string& inner)
{
    // A body that frames to exactly this many encrypted bytes.
    const size_t lengthField = server.format().clientVersion >= 1405 ? 1 : 2;
    // For 8 inner bytes the body is 6 long behind a 2-byte length, or 7 long behind a 1-byte
    // count. Either way the block is full and the server adds no padding.
    std::string frame = server.frame(std::string(inner.size() - lengthField, 'x'));
    std::string data = inner;
    InputMessage scratch;
    scratch.setBuffer(data);
    // setBuffer leaves the read position behind the data; go back to its start, where the bytes
    // are encrypted in place.
    scratch.skipBytes(-static_cast<int>(data.size()));
    xtea::encrypt(scratch.getReadBuffer(), data.size(), server.format().key);
    data.assign(reinterpret_cast<const char*>(scratch.getReadBuffer()), data.size());
    // The header stays as the server wrote it. This works for formats whose header does not depend
    // on the content; a checksum would no longer match.
    return frame.substr(0, frame.size() - data.size()) + data;
}

// CorruptedByte changes a bit after the checksum was made. EncryptedSizeNotABlock cuts 8 encrypted
// bytes to 7 and sets the size field to match. InnerLengthTooLong announces 7 bytes before 6.
// PaddingCountAboveTheRest has a count of 7, allowed in itself, with 3 bytes behind it; its size
// field of 0 stands for 4 bytes of data. In the last case 2 size bytes and 4 sequence bytes put
// the count at index 6.
const BadFrameCase BadFrameCases[] = {
    {"CorruptedByte", {1098, true, false, false, {}},
     [](GameTestFramer& s) { std::string f = s.frame("hello"); f.back() ^= 1; return f; },
     "got a network message with invalid checksum, header: 09 00 15 02 2C 06 , size: 11"},
    {"EncryptedSizeNotABlock", {1098, false, false, true, Key},
     [](GameTestFramer& s) { std::string f = s.frame("hello"); f.pop_back(); f[0] = 7; return f; },
     "invalid encrypted network message"},
    {"InnerLengthTooLong", {1098, false, false, true, Key},
     [](GameTestFramer& s) { return withInner(s, bytes("07 00 61 62 63 64 65 66")); }, "invalid decrypted network message"},
    {"PaddingCountAbove7", {1405, true, true, true, Key},
     [](GameTestFramer& s) { return withInner(s, bytes("08 61 62 63 64 65 66 67")); }, "invalid decrypted network message"},
    {"PaddingCountAboveTheRest", {1405, false, false, false, {}},
     [](GameTestFramer&) { return bytes("00 00 07 61 62 63"); }, "invalid decrypted network message"},
    {"PlainPaddingCountAbove7", {1405, true, true, false, {}},
     [](GameTestFramer& s) { std::string f = s.frame("abcdefg"); f[6] = 9; return f; }, "invalid decrypted network message"},
};

class BadFrameTest : public ::testing::TestWithParam<BadFrameCase>
{
};

TEST_P(BadFrameTest, IsDroppedWithItsReason)
{
    const BadFrameCase& c = GetParam();
    nettest::setClientVersion(c.format.clientVersion);
    MessageFramer client;
    configure(client, c.format);
    GameTestFramer server(c.format);
    const std::string frame = c.frame(server);
    InputMessage input;
    // Capturing starts once the frame is built, so the log holds what the client says about it.
    LogCapture log;
    EXPECT_EQ(clientUnframe(client, input, frame), std::nullopt);
    EXPECT_NE(log.text().find(c.log), std::string::npos) << log.text();
    // With XTEA the failed decryption is reported in addition to its reason.
    if (c.format.xtea) {
        EXPECT_NE(log.text().find("failed to decrypt message"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFrameTest, ::testing::ValuesIn(BadFrameCases),
                         [](const ::testing::TestParamInfo<BadFrameCase>& info) { return std::string(info.param.name); });

TEST(FramingTest, WithoutXteaTheBasePaddingCountReadCanBeLeftToTheReader)
{
    nettest::setClientVersion(1405);
    const GameFrameFormat format{1405, true, true, false, {}};
    MessageFramer client;
    configure(client, format);
    GameTestFramer server(format);
    InputMessage input;
    client.leaveNextPaddingCount();
    // The count and 3 letters make 4 bytes, so 4 bytes of padding fill the block. Count and
    // padding both reach the reader.
    EXPECT_EQ(hex(clientUnframe(client, input, server.frame("abc")).value()), "04 61 62 63 00 00 00 00");
    EXPECT_EQ(clientUnframe(client, input, server.frame("abc")), "abc") << "only the next message";
}

// One client and one server with the same format, for tests in which a compressed frame depends on
// the frames before it.
class InflateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The members are built before SetUp runs, so m_input may still have the body start of
        // another version; clientUnframe resets it before use.
        nettest::setClientVersion(1405);
        configure(m_client, m_format);
    }

    // Must stay declared before m_server, which is built from it.
    GameFrameFormat m_format{1405, true, true, true, Key};
    MessageFramer m_client;
    GameTestFramer m_server{m_format};
    InputMessage m_input;
};

TEST_F(InflateTest, AWholeFirstStreamFixesMode1)
{
    const std::vector<std::string> texts{std::string(3000, 'w'), "second", std::string(3000, 'w')};
    const std::vector<std::string> compressed = rawDeflate(texts, true);
    // The plain frame after each compressed one must pass through without changing the mode or
    // disturbing the next inflation.
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(clientUnframe(m_client, m_input, m_server.frame(compressed[i], true)), texts[i]);
        EXPECT_EQ(m_client.getInflateMode(), MessageInflater::WholeMessages);
        EXPECT_EQ(clientUnframe(m_client, m_input, m_server.frame("plain")), "plain");
    }
    LogCapture log;
    // The low three bits of 0xff announce a last block of type 3, which deflate reserves, so
    // inflating fails at the first byte.
    EXPECT_EQ(clientUnframe(m_client, m_input, m_server.frame(bytes("ff ff ff ff"), true)), std::nullopt);
    EXPECT_NE(log.text().find("failed to decompress message - invalid block type"), std::string::npos) << log.text();
}

TEST_F(InflateTest, ASyncFlushedFirstFrameFixesMode2WithTheWindowCarriedOver)
{
    const std::string sentence = "a sentence long enough that the second frame only points back at the first one";
    for (bool keepFooter : {true, false}) {
        SCOPED_TRACE(keepFooter);
        // A new client for each round, because the first compressed frame fixes the mode and
        // starts the window.
        MessageFramer client;
    configure(client, m_format);
        const std::vector<std::string> compressed = rawDeflate({sentence, sentence, "tail"}, false, keepFooter);
        // 78 characters in under 16 bytes must lean on the first frame, so the sentence below
        // comes out right only if the client has kept its window.
        EXPECT_LT(compressed[1].size(), 16u) << "the second frame is a back-reference";
        EXPECT_EQ(clientUnframe(client, m_input, m_server.frame(compressed[0], true)), sentence);
        EXPECT_EQ(client.getInflateMode(), MessageInflater::Continuous);
        EXPECT_EQ(clientUnframe(client, m_input, m_server.frame(compressed[1], true)), sentence);
        EXPECT_EQ(clientUnframe(client, m_input, m_server.frame(compressed[2], true)), "tail");
    }
}

TEST_F(InflateTest, APayloadLargerThanTheBufferIsAnErrorNotACut)
{
    const std::vector<std::string> compressed = rawDeflate({"first", std::string(70000, 'a'), std::string(65530, 'b')}, false);
    EXPECT_EQ(clientUnframe(m_client, m_input, m_server.frame(compressed[0], true)), "first");
    {
        LogCapture log;
        EXPECT_EQ(clientUnframe(m_client, m_input, m_server.frame(compressed[1], true)), std::nullopt);
        EXPECT_NE(log.text().find("failed to decompress message - inflated message larger than 65536 bytes"), std::string::npos)
            << log.text();
    }
    // The first client failed in the middle of its stream, so the second limit is tried with a new
    // client and a stream that begins with the large text.
    MessageFramer client;
    configure(client, m_format);
    const std::vector<std::string> fresh = rawDeflate({std::string(65530, 'b')}, false);
    LogCapture log;
    EXPECT_EQ(clientUnframe(client, m_input, m_server.frame(fresh[0], true)), std::nullopt);
    // 65530 bytes are within the 65536 the inflater allows, but behind the 7-byte body start they
    // would end at 65537.
    EXPECT_NE(log.text().find("invalid packet size = 65530"), std::string::npos) << log.text();
}

} // namespace
