/*
 * Draws random integers, floats and yes-or-no outcomes from one Mersenne Twister engine per
 * thread. The draws share that engine, so each one advances the sequence seen by the next on the
 * same thread.
 */
#include "stdext/random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace stdext {

std::mt19937& randomEngine()
{
    thread_local std::mt19937 engine = [] {
        std::random_device device;
        std::array<uint32_t, 8> seeds;
        for (auto& seed : seeds)
            seed = device();
        std::seed_seq sequence(seeds.begin(), seeds.end());
        return std::mt19937(sequence);
    }();
    return engine;
}

template<>
int randomRange<int>(int a, int b)
{
    auto& engine = randomEngine();
    const int lo = std::min(a, b);
    // Unsigned subtraction avoids signed overflow. The full int range gives UINT32_MAX, where span
    // + 1 would wrap to 0, so it is handled apart.
    const uint32_t span = static_cast<uint32_t>(std::max(a, b)) - static_cast<uint32_t>(lo);
    if (span == UINT32_MAX)
        return static_cast<int>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(engine()));

    // Multiply and reject: unbiased over the whole range.
    const uint32_t n = span + 1;
    // This is 2^32 mod n, the number of low halves to reject. For n = 6 it is 4, so low halves 0
    // to 3 are redrawn; the high half is the result, 0 to 5.
    const uint32_t threshold = (0u - n) % n;
    uint64_t m = uint64_t(n) * static_cast<uint32_t>(engine());
    while (static_cast<uint32_t>(m) < threshold)
        m = uint64_t(n) * static_cast<uint32_t>(engine());
    return static_cast<int>(static_cast<uint32_t>(lo) + static_cast<uint32_t>(m >> 32));
}

template<>
float randomRange<float>(float a, float b)
{
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    // A float holds 24 bits exactly, so u stays below 1.
    const float u = static_cast<float>(static_cast<uint32_t>(randomEngine()()) >> 8) * 0x1p-24f;
    return lo + u * (hi - lo);
}

int normalRandom(int a, int b)
{
    thread_local std::normal_distribution<float> distribution(0.5f, 0.25f);
    auto& engine = randomEngine();
    float d;
    // Redrawing, unlike clamping, piles no extra weight on the two ends.
    do {
        d = distribution(engine);
    } while (d < 0.0f || d > 1.0f);

    const float lo = static_cast<float>(std::min(a, b));
    const float hi = static_cast<float>(std::max(a, b));
    return static_cast<int>(std::lround((hi - lo) * d + lo));
}

bool randomChance(double p)
{
    if (p < 0.0 || p > 1.0)
        throw std::invalid_argument("Probability must be between 0 and 1");
    auto& engine = randomEngine();
    const uint32_t first = static_cast<uint32_t>(engine());
    const uint32_t second = static_cast<uint32_t>(engine());
    // Joins 32 and 21 bits into a 53-bit fraction below 1, so p = 0 never succeeds and p = 1
    // always does.
    const double u = (double(second) * 0x1p21 + double(first >> 11)) * 0x1p-53;
    return p > u;
}

} // namespace stdext
