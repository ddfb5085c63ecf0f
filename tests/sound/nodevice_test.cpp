#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/combinedsoundsource.h"
#include "sound/soundchannel.h"
#include "sound/soundmanager.h"
#include "sound/soundbuffer.h"
#include "sound/soundfile.h"
#include "sound/soundsource.h"
#include "sound/streamsoundsource.h"
#include "soundtest.h"

namespace {

using soundtest::SoundTest;

class NoDeviceTest : public SoundTest
{};

// No device was opened, so OpenAL has no context: every operation does
// nothing, the failures that OpenAL reports are logged readably, and
// nothing hangs or waits forever for a sound to end.
TEST_F(NoDeviceTest, EveryOperationIsALoggedNoOp)
{
    const std::string path = writeOgg("tone.ogg", {1, 22050, 2205});

    SoundBuffer buffer;
    EXPECT_EQ(buffer.getBufferId(), 0u);
    EXPECT_FALSE(buffer.fillBuffer(SoundFile::loadSoundFile(path)));

    auto source = std::make_shared<SoundSource>();
    source->setBuffer(std::make_shared<SoundBuffer>());
    source->setGain(0.5f);
    source->setFading(SoundSource::FadeOut, 1.0f);
    source->play();
    setNow(2000);
    source->update();
    EXPECT_FALSE(source->isPlaying()) << "a source that was never made never plays";

    CombinedSoundSource combined;
    combined.addSound(source);
    combined.play();
    EXPECT_FALSE(combined.isPlaying());

    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile(path));
    stream.play();
    for (int turn = 0; turn < 10 && stream.isPlaying(); ++turn)
        stream.update();
    EXPECT_FALSE(stream.isPlaying()) << "the stream reached the end of its file";

    EXPECT_EQ(takeErrors(), (std::vector<std::string>{
        "ERROR: unable to fill audio buffer data: no current audio context",
        "ERROR: unable to refill audio buffer for '/tone.ogg': no current audio context",
        "ERROR: unable to queue audio buffer for '/tone.ogg': no current audio context"}));
}

// Without a device the manager plays nothing and says nothing about it;
// preload still decodes, but the buffer cannot be filled and is not kept.
TEST_F(NoDeviceTest, TheManagerPlaysNothingSilently)
{
    const std::string path = writeOgg("tone.ogg", {1, 22050, 2205});
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    EXPECT_FALSE(g_sounds.play(path));
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    EXPECT_FALSE(channel->play(path));
    channel->enqueue(path);
    setNow(1000);
    g_sounds.poll();
    EXPECT_FALSE(channel->getCurrent());
    EXPECT_TRUE(g_sounds.getSources().empty());
    EXPECT_TRUE(takeErrors().empty());

    g_sounds.preload(path);
    EXPECT_FALSE(g_sounds.isPreloaded(path));
    EXPECT_EQ(takeErrors(), std::vector<std::string>{"ERROR: unable to fill audio buffer data: no current audio context"});
}

} // namespace
