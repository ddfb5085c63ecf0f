/*
 * Draws many values from the random helpers and tests what must hold for each one, and looks at
 * the whole sample where only its spread or shape can tell. The loops are long enough that a
 * correct generator is very unlikely to fail by chance. Most tests run on the calling thread; the
 * last one starts two more to compare their engines and draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "stdext/random.h"

TEST(Random, IntegerRange)
{
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(stdext::randomRange(5, 5), 5);

    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        // The bounds come in reversed order and must still mean 1 to 10. A given value stays
        // unseen in 2000 even draws with a chance of 0.9^2000.
        const int v = stdext::randomRange(10, 1);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 10);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 10u); // both ends are reached

    bool negative = false, positive = false;
    for (int i = 0; i < 200; ++i) {
        // This span holds 2^32 values, one more than a 32-bit width can express, so a range
        // computed as max - min + 1 in int would overflow.
        const int v = stdext::randomRange(INT_MIN, INT_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);

    for (int i = 0; i < 200; ++i) {
        const int v = stdext::randomRange(INT_MIN, INT_MIN + 1);
        ASSERT_TRUE(v == INT_MIN || v == INT_MIN + 1);
    }
}

TEST(Random, FloatRange)
{
    for (int i = 0; i < 2000; ++i) {
        const float v = stdext::randomRange(2.0f, 1.0f);
        ASSERT_GE(v, 1.0f);
        ASSERT_LE(v, 2.0f);
    }
    EXPECT_EQ(stdext::randomRange(3.5f, 3.5f), 3.5f);
}

TEST(Random, NormalRandomPeaksInTheMiddle)
{
    EXPECT_EQ(stdext::normalRandom(0, 0), 0);
    std::array<int, 11> counts{};
    long sum = 0;
    constexpr int Draws = 20000;
    for (int i = 0; i < Draws; ++i) {
        const int v = stdext::normalRandom(10, 0);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 10);
        ++counts[v];
        sum += v;
    }
    // The three middle values lie within a few percent of each other, so which
    // of them comes out on top is chance; the peak itself is not.
    const auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
    EXPECT_GE(most, 4);
    EXPECT_LE(most, 6);
    // A flat draw would put about 1818 of the 20000 values in each of the 11 places, so the factor
    // of two tells a peak from an even spread.
    EXPECT_GT(counts[5], 2 * counts[1]);
    EXPECT_GT(counts[5], 2 * counts[9]);
    EXPECT_NEAR(static_cast<double>(sum) / Draws, 5.0, 0.1);
}

TEST(Random, Chance)
{
    for (int i = 0; i < 500; ++i) {
        EXPECT_FALSE(stdext::randomChance(0.0));
        EXPECT_TRUE(stdext::randomChance(1.0));
    }
    for (const double p : {1.5, -0.1}) {
        try {
            stdext::randomChance(p);
            ADD_FAILURE() << "no exception for " << p;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Probability must be between 0 and 1");
        }
    }
}

TEST(Random, EveryThreadHasItsOwnEngine)
{
    std::array<const std::mt19937*, 2> engines{};
    std::array<std::vector<uint32_t>, 2> draws;
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 2; ++t) {
        // t is captured by value because the loop changes it while the threads run. Each thread
        // then touches only its own slots, so no lock is needed.
        threads.emplace_back([&, t] {
            engines[t] = &stdext::randomEngine();
            for (int i = 0; i < 8; ++i)
                draws[t].push_back(static_cast<uint32_t>(stdext::randomEngine()()));
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_NE(engines[0], engines[1]);
    EXPECT_NE(engines[0], &stdext::randomEngine());
    EXPECT_NE(draws[0], draws[1]); // each engine got its own seed
}
