#include "http/websocketframe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include <openssl/rand.h>

namespace websocket {

namespace {

uint64_t readBigEndian(std::string_view bytes)
{
    uint64_t value = 0;
    for (const char byte : bytes)
        value = (value << 8) | static_cast<uint8_t>(byte);
    return value;
}

// Copies `length` bytes, XORing byte i with key byte i mod 4; `out` may be
// `in`. Eight bytes a step: the key repeats every four.
void copyUnmasked(char* out, const char* in, size_t length, const uint8_t key[4])
{
    uint32_t key4;
    std::memcpy(&key4, key, 4);
    const uint64_t key8 = (static_cast<uint64_t>(key4) << 32) | key4;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t word;
        std::memcpy(&word, in + i, 8);
        word ^= key8;
        std::memcpy(out + i, &word, 8);
    }
    for (; i < length; ++i)
        out[i] = static_cast<char>(static_cast<uint8_t>(in[i]) ^ key[i & 3]);
}

} // namespace

namespace {

// Random bytes drawn from the library's generator a few kilobytes at a
// time: a call for each four-byte key would cost more than the frame it masks.
struct RandomPool
{
    std::array<uint8_t, 4096> bytes;
    size_t used = 4096;

    void refill()
    {
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
            // The library's generator failed: draw from the system device instead.
            std::random_device device;
            for (uint8_t& byte : bytes)
                byte = static_cast<uint8_t>(device() >> 24);
        }
        used = 0;
    }
};

thread_local RandomPool t_pool;

} // namespace

void drawRandomBytes(uint8_t* out, size_t size)
{
    RandomPool& pool = t_pool;
    while (size > 0) {
        if (pool.used == pool.bytes.size())
            pool.refill();
        const size_t taken = std::min(size, pool.bytes.size() - pool.used);
        std::memcpy(out, pool.bytes.data() + pool.used, taken);
        pool.used += taken;
        out += taken;
        size -= taken;
    }
}

std::string encodeFrame(std::string_view payload, uint8_t firstByte)
{
    std::string frame;
    appendFrame(frame, payload, firstByte);
    return frame;
}

void appendFrame(std::string& out, std::string_view payload, uint8_t firstByte)
{
    const size_t start = out.size();
    out.resize(start + maxFrameSize(payload.size()));
    out.resize(start + writeFrame(out.data() + start, payload, firstByte));
}

size_t writeFrame(char* out, std::string_view payload, uint8_t firstByte)
{
    // The key's four bytes come whole from the pool, a refill's last few skipped.
    RandomPool& pool = t_pool;
    if (pool.used + 4 > pool.bytes.size())
        pool.refill();
    uint8_t key[4];
    std::memcpy(key, pool.bytes.data() + pool.used, 4);
    pool.used += 4;

    const uint64_t length = payload.size();
    size_t used = 0;
    out[used++] = static_cast<char>(firstByte);
    if (length < 126) {
        out[used++] = static_cast<char>(0x80 | length);
    } else if (length <= 0xFFFF) {
        out[used++] = static_cast<char>(0xFE);
        for (int shift = 8; shift >= 0; shift -= 8)
            out[used++] = static_cast<char>((length >> shift) & 0xFF);
    } else {
        out[used++] = static_cast<char>(0xFF);
        for (int shift = 56; shift >= 0; shift -= 8)
            out[used++] = static_cast<char>((length >> shift) & 0xFF);
    }
    std::memcpy(out + used, key, 4);
    used += 4;
    copyUnmasked(out + used, payload.data(), payload.size(), key);
    return used + payload.size();
}

std::optional<FrameHeader> readFrameHeader(std::string_view buffer)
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
    header.payloadLength = extended ? readBigEndian(buffer.substr(2, extended)) : code;
    return header;
}

std::optional<FrameView> takeFrameInPlace(char* buffer, size_t size)
{
    const std::optional<FrameHeader> header = readFrameHeader(std::string_view(buffer, size));
    if (!header)
        return std::nullopt;
    return takeFrameInPlace(buffer, size, *header);
}

std::optional<FrameView> takeFrameInPlace(char* buffer, size_t size, const FrameHeader& header)
{
    // Compared against what is left behind the header, so no length wraps.
    if (header.payloadLength > size - header.headerLength)
        return std::nullopt;
    const size_t length = static_cast<size_t>(header.payloadLength);
    char* payload = buffer + header.headerLength;
    if (header.masked) {
        uint8_t key[4];
        std::memcpy(key, payload - 4, 4);
        copyUnmasked(payload, payload, length, key);
    }
    return FrameView{header.opcode, std::string_view(payload, length), header.headerLength + length};
}

std::optional<Frame> takeFrame(std::string_view buffer)
{
    const std::optional<FrameHeader> header = readFrameHeader(buffer);
    if (!header || header->payloadLength > buffer.size() - header->headerLength)
        return std::nullopt;
    const size_t length = static_cast<size_t>(header->payloadLength);
    Frame frame{header->opcode, std::string(buffer.substr(header->headerLength, length)), header->headerLength + length};
    if (header->masked) {
        uint8_t key[4];
        std::memcpy(key, buffer.data() + header->headerLength - 4, 4);
        copyUnmasked(frame.payload.data(), frame.payload.data(), length, key);
    }
    return frame;
}

} // namespace websocket
