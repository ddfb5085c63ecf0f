#include "http/websocketframe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include <openssl/rand.h>

namespace websocket {

namespace {

void appendBigEndian(std::string& out, uint64_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint64_t readBigEndian(std::string_view bytes)
{
    uint64_t value = 0;
    for (const char byte : bytes)
        value = (value << 8) | static_cast<uint8_t>(byte);
    return value;
}

// Copies `length` bytes, XORing byte i with key byte i mod 4.
void copyUnmasked(char* out, const char* in, size_t length, const uint8_t key[4])
{
    for (size_t i = 0; i < length; ++i)
        out[i] = static_cast<char>(static_cast<uint8_t>(in[i]) ^ key[i & 3]);
}

} // namespace

void drawRandomBytes(uint8_t* out, size_t size)
{
    // Drawn from the library's generator a few kilobytes at a time: a call
    // for each four-byte key would cost more than the frame it masks.
    struct Pool
    {
        std::array<uint8_t, 4096> bytes;
        size_t used = 4096;
    };
    thread_local Pool pool;
    while (size > 0) {
        if (pool.used == pool.bytes.size()) {
            if (RAND_bytes(pool.bytes.data(), static_cast<int>(pool.bytes.size())) != 1) {
                // The library's generator failed: draw from the system device instead.
                std::random_device device;
                for (uint8_t& byte : pool.bytes)
                    byte = static_cast<uint8_t>(device() >> 24);
            }
            pool.used = 0;
        }
        const size_t taken = std::min(size, pool.bytes.size() - pool.used);
        std::memcpy(out, pool.bytes.data() + pool.used, taken);
        pool.used += taken;
        out += taken;
        size -= taken;
    }
}

std::string encodeFrame(std::string_view payload, uint8_t firstByte)
{
    std::array<uint8_t, 4> key{};
    drawRandomBytes(key.data(), key.size());
    const uint64_t length = payload.size();

    std::string frame;
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<char>(firstByte));
    if (length < 126) {
        frame.push_back(static_cast<char>(0x80 | length));
    } else if (length <= 0xFFFF) {
        frame.push_back(static_cast<char>(0xFE));
        appendBigEndian(frame, length, 2);
    } else {
        frame.push_back(static_cast<char>(0xFF));
        appendBigEndian(frame, length, 8);
    }
    frame.append(reinterpret_cast<const char*>(key.data()), key.size());
    const size_t start = frame.size();
    frame.resize(start + payload.size());
    copyUnmasked(frame.data() + start, payload.data(), payload.size(), key.data());
    return frame;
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

std::optional<Frame> takeFrame(std::string_view buffer)
{
    const std::optional<FrameHeader> header = readFrameHeader(buffer);
    // Compared against what is left behind the header, so no length wraps.
    if (!header || header->payloadLength > buffer.size() - header->headerLength)
        return std::nullopt;

    Frame frame;
    frame.opcode = header->opcode;
    const size_t length = static_cast<size_t>(header->payloadLength);
    frame.size = header->headerLength + length;
    const char* payload = buffer.data() + header->headerLength;
    if (header->masked) {
        uint8_t key[4];
        for (int i = 0; i < 4; ++i)
            key[i] = static_cast<uint8_t>(payload[i - 4]);
        frame.payload.resize(length);
        copyUnmasked(frame.payload.data(), payload, length, key);
    } else {
        frame.payload.assign(payload, length);
    }
    return frame;
}

} // namespace websocket
