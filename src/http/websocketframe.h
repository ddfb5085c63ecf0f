#pragma once

// The base framing of the WebSocket protocol (no extensions): the client
// writes every frame masked and reads masked and unmasked frames alike.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace websocket {

enum Opcode : uint8_t
{
    OpcodeContinuation = 0,
    OpcodeText = 1,
    OpcodeBinary = 2,
    OpcodeClose = 8,
    OpcodePing = 9,
    OpcodePong = 10,
};

// First bytes of the frames the client writes: final fragment plus opcode.
constexpr uint8_t FinalText = 0x81;
constexpr uint8_t FinalClose = 0x88;
constexpr uint8_t FinalPong = 0x8A;

// Unpredictable bytes for masking keys and upgrade nonces.
void drawRandomBytes(uint8_t* out, size_t size);

// One frame: the first byte as given, a fresh masking key and the masked payload.
std::string encodeFrame(std::string_view payload, uint8_t firstByte);
// The same frame appended to `out`.
void appendFrame(std::string& out, std::string_view payload, uint8_t firstByte);
// The most bytes a frame of `payloadLength` bytes takes.
constexpr size_t maxFrameSize(size_t payloadLength) { return payloadLength + 14; }
// The same frame written at `out`, which has maxFrameSize bytes of room;
// returns the bytes written.
size_t writeFrame(char* out, std::string_view payload, uint8_t firstByte);

struct FrameHeader
{
    uint8_t opcode{0};
    bool masked{false};
    size_t headerLength{0};
    uint64_t payloadLength{0};
};

// `length` bytes as an unsigned big-endian number.
inline uint64_t readBigEndian(const char* bytes, size_t length)
{
    uint64_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = (value << 8) | static_cast<uint8_t>(bytes[i]);
    return value;
}

// The header at the front of `buffer`, once all its bytes have arrived.
// Inline with the in-place take below: a stream of small frames reads one
// header a frame.
inline std::optional<FrameHeader> readFrameHeader(std::string_view buffer)
{
    if (buffer.size() < 2)
        return std::nullopt;
    FrameHeader header;
    header.opcode = static_cast<uint8_t>(buffer[0]) & 0x0F;
    header.masked = (static_cast<uint8_t>(buffer[1]) & 0x80) != 0;
    const uint8_t code = static_cast<uint8_t>(buffer[1]) & 0x7F;
    size_t extended = 0;
    if (code == 126)
        extended = 2;
    else if (code == 127)
        extended = 8;
    header.headerLength = 2 + extended + (header.masked ? 4 : 0);
    if (buffer.size() < header.headerLength)
        return std::nullopt;
    header.payloadLength = extended ? readBigEndian(buffer.data() + 2, extended) : code;
    return header;
}

struct Frame
{
    uint8_t opcode{0};
    std::string payload; // unmasked
    size_t size{0};      // header and payload bytes the frame occupies
};

// The frame at the front of `buffer` once its last byte has arrived; the
// caller removes `size` bytes. A frame still arriving gives nothing, whatever
// length it declares.
std::optional<Frame> takeFrame(std::string_view buffer);

struct FrameView
{
    uint8_t opcode{0};
    std::string_view payload; // unmasked, inside the buffer
    size_t size{0};
};

// takeFrame without a copy: a masked payload is unmasked where it lies, so
// the buffer's bytes change and the frame can be taken once only.
std::optional<FrameView> takeFrameInPlace(char* buffer, size_t size);
// Copies `length` bytes, XORing byte i with key byte i mod 4; `out` may be `in`.
void applyMask(char* out, const char* in, size_t length, const uint8_t key[4]);

// The same, with the header that readFrameHeader gave for `buffer`.
inline std::optional<FrameView> takeFrameInPlace(char* buffer, size_t size, const FrameHeader& header)
{
    // Compared against what is left behind the header, so no length wraps.
    if (header.payloadLength > size - header.headerLength)
        return std::nullopt;
    const size_t length = static_cast<size_t>(header.payloadLength);
    char* payload = buffer + header.headerLength;
    if (header.masked) {
        uint8_t key[4];
        std::memcpy(key, payload - 4, 4);
        applyMask(payload, payload, length, key);
    }
    return FrameView{header.opcode, std::string_view(payload, length), header.headerLength + length};
}

} // namespace websocket
