/*
 * Encrypts and decrypts buffers in place, one 8-byte block at a time and independently of the
 * others. Of 20 bytes, the first 16 are processed and the last 4 stay as they were.
 */
#include "net/xtea.h"

#include "net/messagebuffer.h"

namespace {

constexpr uint32_t Delta = 0x9E3779B9;
constexpr int Cycles = 32;

}

void xtea::encrypt(uint8_t* data, size_t size, const Key& key)
{
    for (uint8_t* block = data; block + 8 <= data + size; block += 8) {
        uint32_t a = messagebuffer::load<uint32_t>(block);
        uint32_t b = messagebuffer::load<uint32_t>(block + 4);
        uint32_t sum = 0;
        for (int cycle = 0; cycle < Cycles; ++cycle) {
            // Each half is changed using only the other half and the key, which is what lets
            // decrypt recompute the same term and subtract it.
            a += (((b << 4) ^ (b >> 5)) + b) ^ (sum + key[sum & 3]);
            sum += Delta;
            b += (((a << 4) ^ (a >> 5)) + a) ^ (sum + key[(sum >> 11) & 3]);
        }
        messagebuffer::store<uint32_t>(block, a);
        messagebuffer::store<uint32_t>(block + 4, b);
    }
}

void xtea::decrypt(uint8_t* data, size_t size, const Key& key)
{
    for (uint8_t* block = data; block + 8 <= data + size; block += 8) {
        uint32_t a = messagebuffer::load<uint32_t>(block);
        uint32_t b = messagebuffer::load<uint32_t>(block + 4);
        // The sum encrypt ends with, wrapped to 32 bits (0xC6EF3720). From there the steps are
        // undone in reverse order.
        uint32_t sum = Delta * Cycles;
        for (int cycle = 0; cycle < Cycles; ++cycle) {
            b -= (((a << 4) ^ (a >> 5)) + a) ^ (sum + key[(sum >> 11) & 3]);
            sum -= Delta;
            a -= (((b << 4) ^ (b >> 5)) + b) ^ (sum + key[sum & 3]);
        }
        messagebuffer::store<uint32_t>(block, a);
        messagebuffer::store<uint32_t>(block + 4, b);
    }
}
