#pragma once

// Per-thread random draws: every thread owns its engine, so no locking.

#include <random>

namespace stdext {

// The calling thread's engine, seeded from the system's random device on first use.
std::mt19937& randomEngine();

// Uniform in [min(a, b), max(a, b)]; for floats the upper end is reached only by rounding.
template<typename T>
T randomRange(T a, T b)
{
    static_assert(sizeof(T) == 0, "randomRange draws int or float");
    return a < b ? a : b;
}

template<>
int randomRange<int>(int a, int b);
template<>
float randomRange<float>(float a, float b);

// An integer in [min(a, b), max(a, b)] most likely at the middle of the range.
int normalRandom(int a, int b);

// True with probability p; p outside [0, 1] throws std::invalid_argument.
bool randomChance(double p);

} // namespace stdext
