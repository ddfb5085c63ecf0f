#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sound/soundchannel.h"
#include "soundtest.h"

namespace {

using soundtest::SoundTest;

class SoundChannelTest : public SoundTest
{};

// enqueue keeps the resolved path, takes gain 0 as 1 and keeps fade time and
// pitch as given; nothing plays without a device.
TEST_F(SoundChannelTest, EnqueueResolvesNowAndPlaysNothingWithoutAudio)
{
    SoundChannel channel(2);
    channel.enqueue("music/theme", 1.5f, 0.0f, 0.0f);
    ASSERT_EQ(channel.getQueue().size(), 1u);
    const SoundChannel::QueuedSound& entry = channel.getQueue().front();
    EXPECT_EQ(entry.path, "/music/theme.ogg");
    EXPECT_FLOAT_EQ(entry.fadeTime, 1.5f);
    EXPECT_FLOAT_EQ(entry.gain, 1.0f);
    EXPECT_FLOAT_EQ(entry.pitch, 0.0f);

    channel.update();
    EXPECT_FALSE(channel.getCurrent());
    EXPECT_FALSE(channel.play("/music/theme"));
    EXPECT_EQ(channel.getQueue().size(), 1u) << "the queue waits for audio";
}

// Each enqueue shuffles the whole queue with a fresh random seed: over many
// channels every order of three entries turns up.
TEST_F(SoundChannelTest, ShufflesTheWholeQueueAfresh)
{
    std::set<std::vector<std::string>> orders;
    for (int trial = 0; trial < 200; ++trial) {
        SoundChannel channel(1);
        for (const char* name : {"/a", "/b", "/c"})
            channel.enqueue(name);
        std::vector<std::string> order;
        for (const SoundChannel::QueuedSound& entry : channel.getQueue())
            order.push_back(entry.path);
        orders.insert(order);
    }
    EXPECT_EQ(orders.size(), 6u);
}

} // namespace
