/*
 * Checks how WebSocket frames are encoded and taken back out of a byte buffer. Client frames come
 * from encodeFrame or appendFrame and are masked, while WebsocketTestPeer::frame supplies unmasked
 * ones, and the take functions have to read both. Taking a frame reports the bytes it used, and
 * the caller moves on by that size, which is how several frames share one buffer. An incomplete
 * frame gives an empty result, so the caller can add more bytes and try again.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "http/websocketframe.h"
#include "common/websockettestserver.h"

namespace {

using websocket::encodeFrame;
using websocket::takeFrame;

// Takes ints so that values above 0x7F need no cast at the call, and keeps zero bytes, which a
// plain string literal would end at.
std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (const int value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

// The bytes run 3, 10, 17 and so on, repeating only after 256, so a payload that is shifted or
// unmasked with the wrong key byte doesn't compare equal by luck.
std::string patterned(size_t length)
{
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(i * 7 + 3);
    return text;
}

// One way of writing the length. For 126 bytes the second byte is 0xFE, the mask bit 0x80 plus the
// marker 126, and 0x00 0x7E is the length itself in big-endian order.
struct LengthForm
{
    const char* name;
    size_t payloadLength;
    std::string lengthBytes; // second byte and the extended length
};

// Keeps the test's listed name stable: no bytes of the object in it.
void PrintTo(const LengthForm& form, std::ostream* out)
{
    *out << form.name;
}

class WebsocketFrameLength : public ::testing::TestWithParam<LengthForm>
{};

TEST_P(WebsocketFrameLength, EncodesTheLengthFormAndDecodesBack)
{
    const LengthForm& form = GetParam();
    const std::string payload = patterned(form.payloadLength);
    const std::string frame = encodeFrame(payload, 0x81);

    // First byte, length bytes, then the four-byte masking key. For Medium126 that is 1 + 3 + 4 =
    // 8.
    const size_t header = 1 + form.lengthBytes.size() + 4;
    ASSERT_EQ(frame.size(), header + payload.size());
    EXPECT_EQ(static_cast<uint8_t>(frame[0]), 0x81);
    EXPECT_EQ(frame.substr(1, form.lengthBytes.size()), form.lengthBytes);
    // The payload is masked with the key in front of it.
    const std::string key = frame.substr(header - 4, 4);
    for (size_t i = 0; i < payload.size(); ++i)
        ASSERT_EQ(static_cast<char>(frame[header + i] ^ key[i % 4]), payload[i]) << i;

    // The extra bytes stand for the start of later data: they may end up neither in the payload
    // nor in the reported size.
    const std::optional<websocket::Frame> taken = takeFrame(frame + "tail");
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->opcode, websocket::OpcodeText);
    EXPECT_EQ(taken->size, frame.size());
    EXPECT_EQ(taken->payload, payload);
}

// The lengths sit on both sides of each switch: 125 is the last to fit the second byte, 126 the
// first to need 16 bits, 65535 the last that fits them and 65536 the first to need 64.
INSTANTIATE_TEST_SUITE_P(
    Forms, WebsocketFrameLength,
    ::testing::Values(LengthForm{"Empty", 0, bytes({0x80})}, LengthForm{"Short125", 125, bytes({0xFD})},
                      LengthForm{"Medium126", 126, bytes({0xFE, 0x00, 0x7E})},
                      LengthForm{"Medium65535", 65535, bytes({0xFE, 0xFF, 0xFF})},
                      LengthForm{"Long65536", 65536, bytes({0xFF, 0, 0, 0, 0, 0, 1, 0, 0})}),
    [](const ::testing::TestParamInfo<LengthForm>& info) { return std::string(info.param.name); });

TEST(WebsocketFrame, EveryFrameDrawsItsOwnMaskingKey)
{
    const std::string payload(64, 'a');
    std::vector<std::string> keys;
    for (int i = 0; i < 8; ++i)
        keys.push_back(encodeFrame(payload, 0x81).substr(2, 4));
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_NE(keys[i], keys[0]);
}

TEST(WebsocketFrame, MaskedAndUnmaskedFramesCarryTheSamePayload)
{
    const std::string payload = patterned(300);
    const std::string unmasked = WebsocketTestPeer::frame(0x82, payload);
    const std::string masked = encodeFrame(payload, 0x82);
    const auto fromUnmasked = takeFrame(unmasked);
    const auto fromMasked = takeFrame(masked);
    ASSERT_TRUE(fromUnmasked && fromMasked);
    EXPECT_EQ(fromUnmasked->payload, payload);
    EXPECT_EQ(fromMasked->payload, payload);
    // A length of 300 needs the 16-bit form, so the header is 2 + 2 = 4 bytes, and the masking key
    // makes it 8.
    EXPECT_EQ(fromUnmasked->size, 4 + payload.size());
    EXPECT_EQ(fromMasked->size, 8 + payload.size());
}

// 0x79 is 0111 1001 in binary. Its low four bits give 9, the ping opcode, and the four above them
// must not change the result.
TEST(WebsocketFrame, OnlyTheOpcodeOfTheFirstByteCounts)
{
    const auto frame = takeFrame(bytes({0x79, 0x00})); // no final bit, reserved bits set, ping
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->opcode, websocket::OpcodePing);
    EXPECT_EQ(frame->size, 2u);
    EXPECT_TRUE(frame->payload.empty());
}

TEST(WebsocketFrame, IncompleteFramesYieldNothing)
{
    // The length is 2^64 - 1, so adding the ten header bytes in 64 bits wraps round to 9, which
    // would seem to fit this ten-byte buffer. The length has to be compared without such a sum.
    const std::string huge64 = bytes({0x81, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // This length stays positive even as a signed 64-bit number and doesn't wrap when the header
    // is added, so it tests the plain comparison with the three bytes present.
    const std::string large64 = bytes({0x82, 0x7F, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0}) + "abc";
    const struct
    {
        const char* name;
        std::string buffer;
    } cases[] = {
        {"nothing", ""},
        {"one byte", bytes({0x81})},
        {"16-bit length cut", bytes({0x81, 0x7E, 0x01})},
        {"64-bit length cut", bytes({0x81, 0x7F, 0, 0, 0, 0, 0, 0, 1})},
        {"masking key cut", bytes({0x81, 0x85, 1, 2, 3})},
        {"payload cut", bytes({0x81, 0x05}) + "abcd"},
        {"largest 64-bit length", huge64},
        {"length far beyond the buffer", large64},
        {"masked largest length", bytes({0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4})},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(takeFrame(c.buffer)) << c.name;
}

TEST(WebsocketFrame, OneAndAHalfFramesGiveTheFirstNowAndTheSecondOnceComplete)
{
    const std::string first = WebsocketTestPeer::frame(0x81, "first");
    const std::string second = encodeFrame("second frame", 0x81);
    // Seven bytes of the second frame are its two header bytes, the four key bytes and one byte of
    // payload, so the length is already known but the payload is short.
    std::string buffer = first + second.substr(0, 7);

    const auto one = takeFrame(buffer);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->payload, "first");
    // Dropping exactly the reported size leaves the second frame's start at the front of the
    // buffer.
    buffer.erase(0, one->size);
    EXPECT_FALSE(takeFrame(buffer));

    buffer += second.substr(7);
    const auto two = takeFrame(buffer);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->payload, "second frame");
    EXPECT_EQ(two->size, buffer.size());
}

// Frames appended back to back, every length of a few words with every tail,
// come out of one buffer in order, taken in place as by copy.
TEST(WebsocketFrame, AppendedFramesTakenInPlaceGiveWhatACopyingTakeGives)
{
    std::string stream;
    for (size_t length = 0; length <= 20; ++length) {
        websocket::appendFrame(stream, patterned(length), 0x82);
        stream += WebsocketTestPeer::frame(0x81, patterned(length));
    }
    size_t at = 0;
    for (size_t length = 0; length <= 20; ++length) {
        // Same order as the frames were appended above: the binary one first, then the peer's text
        // frame.
        for (const uint8_t opcode : {websocket::OpcodeBinary, websocket::OpcodeText}) {
            // The copy is taken first, while the stream's bytes are still as they were appended,
            // because the in-place take works on those very bytes.
            const std::optional<websocket::Frame> copied = takeFrame(std::string_view(stream).substr(at));
            const std::optional<websocket::FrameView> inPlace = websocket::takeFrameInPlace(stream.data() + at, stream.size() - at);
            ASSERT_TRUE(copied && inPlace) << length;
            EXPECT_EQ(inPlace->opcode, opcode) << length;
            EXPECT_EQ(inPlace->payload, patterned(length)) << length;
            EXPECT_EQ(copied->payload, patterned(length)) << length;
            EXPECT_EQ(inPlace->size, copied->size) << length;
            at += inPlace->size;
        }
    }
    // Sizes that add up to the whole stream show that no byte was skipped or left over.
    EXPECT_EQ(at, stream.size());
}

} // namespace
