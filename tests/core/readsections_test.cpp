/*
 * Checks when an object handed to g_readSections.retire is freed: at once when no section is open,
 * otherwise when the last section open at its retirement is left. The tests keep only a weak_ptr,
 * so expired() tells whether the object is still held. They share one g_readSections, so a test
 * must leave each section it entered or the next one starts inside it.
 */
#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <thread>

#include "core/readsections.h"

namespace {

std::weak_ptr<const int> retireNew(int value)
{
    auto object = std::make_shared<const int>(value);
    std::weak_ptr<const int> watch = object;
    // The move gives away the only strong reference, so nothing here delays the free.
    g_readSections.retire(std::move(object));
    return watch;
}

} // namespace

TEST(ReadSections, RetiredObjectWithNoSectionOpenIsFreedAtOnce)
{
    EXPECT_FALSE(ReadSections::isInside());
    EXPECT_TRUE(retireNew(1).expired());
    EXPECT_EQ(g_readSections.retiredCount(), 0u);
}

TEST(ReadSections, RetiredObjectWaitsForTheSectionsOpenAtItsRetirement)
{
    std::latch entered(1);
    std::latch retired(1);
    std::weak_ptr<const int> watch;
    std::thread reader([&] {
        g_readSections.enter();
        entered.count_down();
        retired.wait();
        // Still open: what it read before the retirement is there.
        EXPECT_FALSE(watch.expired());
        g_readSections.leave();
        EXPECT_TRUE(watch.expired()) << "the last section to leave frees it";
    });
    entered.wait();
    // Written before retired counts down and read by the reader only after its wait, so the latch
    // orders the two threads' use of watch.
    watch = retireNew(2);
    EXPECT_FALSE(watch.expired());
    {
        // A section begun after the retirement does not hold it.
        const ReadSections::Scope later(g_readSections);
        EXPECT_TRUE(ReadSections::isInside());
    }
    EXPECT_FALSE(watch.expired()) << "the reader's section is still open";
    retired.count_down();
    reader.join();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(g_readSections.retiredCount(), 0u);
}

TEST(ReadSections, NestedSectionsEndWithTheOutermost)
{
    g_readSections.enter();
    g_readSections.enter();
    g_readSections.leave();
    EXPECT_TRUE(ReadSections::isInside());
    const auto watch = retireNew(3);
    EXPECT_FALSE(watch.expired()) << "the outer section is open";
    g_readSections.leave();
    EXPECT_TRUE(watch.expired());
    // An unmatched leave is ignored.
    g_readSections.leave();
    EXPECT_FALSE(ReadSections::isInside());
}
