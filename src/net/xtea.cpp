#include "net/xtea.h"

namespace {

constexpr uint32_t Delta = 0x9E3779B9;
constexpr int Cycles = 32;

uint32_t loadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void storeWord(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}

void xtea::encrypt(uint8_t* data, size_t size, const Key& key)
{
    for (uint8_t* block = data; block + 8 <= data + size; block += 8) {
        uint32_t a = loadWord(block);
        uint32_t b = loadWord(block + 4);
        uint32_t sum = 0;
        for (int cycle = 0; cycle < Cycles; ++cycle) {
            a += (((b << 4) ^ (b >> 5)) + b) ^ (sum + key[sum & 3]);
            sum += Delta;
            b += (((a << 4) ^ (a >> 5)) + a) ^ (sum + key[(sum >> 11) & 3]);
        }
        storeWord(block, a);
        storeWord(block + 4, b);
    }
}

void xtea::decrypt(uint8_t* data, size_t size, const Key& key)
{
    for (uint8_t* block = data; block + 8 <= data + size; block += 8) {
        uint32_t a = loadWord(block);
        uint32_t b = loadWord(block + 4);
        uint32_t sum = Delta * Cycles;
        for (int cycle = 0; cycle < Cycles; ++cycle) {
            b -= (((a << 4) ^ (a >> 5)) + a) ^ (sum + key[(sum >> 11) & 3]);
            sum -= Delta;
            a -= (((b << 4) ^ (b >> 5)) + b) ^ (sum + key[sum & 3]);
        }
        storeWord(block, a);
        storeWord(block + 4, b);
    }
}
