#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/logger.h"
#include "core/stats.h"
#include "events/eventdispatcher.h"
#include "sound/soundchannel.h"
#include "sound/soundfile.h"
#include "sound/soundmanager.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"
#include "soundtest.h"
#include "stdext/string.h"

namespace {

using soundtest::SoundTest;

// The wave writer without a file to write cannot open, on every machine:
// the one way to be sure there is no device.
TEST(SoundManager, RunsOnWithoutADevice)
{
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    g_dispatcher.init();
    std::vector<std::string> errors;
    g_logger.setOnLog([&](Fw::LogLevel level, const std::string& text, int64_t) {
        if (level == Fw::LogError)
            errors.push_back(text);
    });

    SoundManager sounds;
    sounds.init();
    sounds.poll();
    EXPECT_FALSE(sounds.isAudioEnabled());
    sounds.terminate();
    sounds.terminate();

    g_dispatcher.poll();
    g_logger.setOnLog(nullptr);
    EXPECT_EQ(errors, std::vector<std::string>{"ERROR: unable to open audio device"});
}

class SoundManagerTest : public SoundTest
{
protected:
    // A looping sound kept whole, so that only a stop ends it.
    SoundSourcePtr playKept()
    {
        const std::string path = writeOgg("kept.ogg", {1, 22050, 2205});
        g_sounds.preload(path);
        SoundSourcePtr source = g_sounds.play(path);
        source->setLooping(true);
        return source;
    }

    // Polls until every file opened for a stream has been handed over.
    void pollUntilArrived()
    {
        for (int turn = 0; turn < 10000 && g_sounds.getPendingStreamCount() > 0; ++turn) {
            setNow(s_now += SoundManager::PollInterval);
            g_sounds.poll();
            stdext::millisleep(1);
        }
        ASSERT_EQ(g_sounds.getPendingStreamCount(), 0u);
    }

    static inline int64_t s_now = 0;
};

// The poll does its work at most once per 100 ms of the frame clock, and
// every call is timed.
TEST_F(SoundManagerTest, PollsAtMostEveryHundredMilliseconds)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    g_stats.clear(1);
    const SoundSourcePtr source = playKept();
    source->stop();

    g_sounds.poll();
    EXPECT_EQ(g_sounds.getSources().size(), 1u) << "within 100 ms of the clock's start";
    setNow(100);
    g_sounds.poll();
    EXPECT_TRUE(g_sounds.getSources().empty()) << "the stopped sound is dropped";

    playKept()->stop();
    setNow(199);
    g_sounds.poll();
    EXPECT_EQ(g_sounds.getSources().size(), 1u) << "99 ms after the last full poll";
    setNow(200);
    g_sounds.poll();
    EXPECT_TRUE(g_sounds.getSources().empty());

    EXPECT_NE(g_stats.get(1, 100, false).find("\nPollSounds|4|"), std::string::npos) << g_stats.get(1, 100, false);
}

// A preloaded file plays from its buffer at once; any other is opened on a
// worker and streamed once a poll takes the file. Sounds that finish, and
// only those, leave the list, the others keeping their order.
TEST_F(SoundManagerTest, PlaysKeptFilesAtOnceAndStreamsTheRest)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundSourcePtr kept = playKept();
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 0u) << "no task for a kept file";
    EXPECT_FALSE(std::dynamic_pointer_cast<StreamSoundSource>(kept));

    const std::string path = writeOgg("streamed.ogg", {2, 44100, 441000});
    const auto first = std::dynamic_pointer_cast<StreamSoundSource>(g_sounds.play("/streamed", 0.0f, 0.5f, 0.0f));
    const auto second = std::dynamic_pointer_cast<StreamSoundSource>(g_sounds.play(path));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->getName(), "/streamed.ogg");
    EXPECT_FLOAT_EQ(first->getGain(), 0.5f);
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 2u);
    EXPECT_TRUE(first->isWaitingFile());

    pollUntilArrived();
    EXPECT_TRUE(first->getSoundFile() && second->getSoundFile());
    EXPECT_TRUE(first->isPlaying());

    first->stop();
    setNow(s_now += SoundManager::PollInterval);
    g_sounds.poll();
    EXPECT_EQ(g_sounds.getSources(), (std::vector<SoundSourcePtr>{kept, second}));
    EXPECT_TRUE(takeErrors().empty());
}

// Shutdown waits for the files still being opened and lets go of every
// sound, buffer and channel; audio is off afterwards.
TEST_F(SoundManagerTest, TerminateDropsEverything)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const std::string path = writeOgg("streamed.ogg", {1, 22050, 22050});
    for (int i = 0; i < 4; ++i)
        g_sounds.play(path);
    const SoundSourcePtr kept = playKept();
    const std::weak_ptr<SoundChannel> channel = g_sounds.getChannel(1);
    g_sounds.getChannel(1)->enqueue(path);

    g_sounds.terminate();
    EXPECT_EQ(g_sounds.getPendingStreamCount(), 0u);
    EXPECT_TRUE(g_sounds.getSources().empty());
    EXPECT_FALSE(g_sounds.isPreloaded("/kept.ogg"));
    EXPECT_TRUE(channel.expired());
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    EXPECT_FALSE(g_sounds.play(path));
}

} // namespace
