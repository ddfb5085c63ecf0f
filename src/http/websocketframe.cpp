/*
 * Writes masked WebSocket frames into caller buffers and reads frames back out of received bytes.
 * Masking keys come from a pool of random bytes kept for each thread, so no lock is needed. The
 * encoding helpers all end in writeFrame, and reading starts with readFrameHeader, whose result
 * tells where the payload lies.
 */
#include "http/websocketframe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <random>

#include <openssl/rand.h>

namespace websocket {

namespace {

// Random bytes drawn from the library's generator a few kilobytes at a
// time: a call for each four-byte key would cost more than the frame it masks.
struct RandomPool
{
    std::array<uint8_t, 4096> bytes;
    // Starts at the array's size, so the first use finds the pool spent and fills it.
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

// Eight bytes a step: the key repeats every four.
void applyMask(char* out, const char* in, size_t length, const uint8_t key[4])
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

// Grows the string to the largest size the frame may need, then cuts it to what was written. The
// payload must not point into out, since the resize can move its buffer.
void appendFrame(std::string& out, std::string_view payload, uint8_t firstByte)
{
    const size_t start = out.size();
    out.resize(start + maxFrameSize(payload.size()));
    out.resize(start + writeFrame(out.data() + start, payload, firstByte));
}

// The caller provides room for maxFrameSize bytes. A payload of 5 bytes gives length byte 0x85 and
// 11 bytes in all; one of 300 gives 0xFE, 0x01, 0x2C and 308 in all. The high bit of the length
// byte marks the frame as masked.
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
    applyMask(out + used, payload.data(), payload.size(), key);
    return used + payload.size();
}


std::optional<FrameView> takeFrameInPlace(char* buffer, size_t size)
{
    const std::optional<FrameHeader> header = readFrameHeader(std::string_view(buffer, size));
    if (!header)
        return std::nullopt;
    return takeFrameInPlace(buffer, size, *header);
}


std::optional<Frame> takeFrame(std::string_view buffer)
{
    const std::optional<FrameHeader> header = readFrameHeader(buffer);
    // Subtracting from the buffer size, rather than adding to the declared length, keeps a huge
    // length from overflowing.
    if (!header || header->payloadLength > buffer.size() - header->headerLength)
        return std::nullopt;
    const size_t length = static_cast<size_t>(header->payloadLength);
    Frame frame{header->opcode, std::string(buffer.substr(header->headerLength, length)), header->headerLength + length};
    if (header->masked) {
        uint8_t key[4];
        // The key is the last four bytes of the header, right before the payload.
        std::memcpy(key, buffer.data() + header->headerLength - 4, 4);
        applyMask(frame.payload.data(), frame.payload.data(), length, key);
    }
    return frame;
}

} // namespace websocket
