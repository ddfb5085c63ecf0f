#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <AL/al.h>

#include "sound/soundbuffer.h"
#include "sound/soundfile.h"
#include "sound/streamsoundsource.h"
#include "soundtest.h"
#include "stdext/exception.h"
#include "stdext/string.h"

namespace {

using soundtest::SoundTest;

class StreamTest : public SoundTest
{
protected:
    static ALint sourceInt(const StreamSoundSource& stream, ALenum what)
    {
        ALint value = -1;
        alGetSourcei(stream.getSourceId(), what, &value);
        return value;
    }

    static ALint bufferInt(const SoundBuffer& buffer, ALenum what)
    {
        ALint value = -1;
        alGetBufferi(buffer.getBufferId(), what, &value);
        return value;
    }

    // Runs the stream's updates as a poll would, until it stops playing.
    static bool playToTheEnd(StreamSoundSource& stream, int timeoutMillis = 10000)
    {
        for (int waited = 0; stream.isPlaying() && waited < timeoutMillis; waited += 5) {
            stdext::millisleep(5);
            stream.update();
        }
        return !stream.isPlaying();
    }
};

TEST_F(StreamTest, PlayedBeforeItsFileStartsWhenTheFileComes)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundFilePtr file = SoundFile::loadSoundFile(writeOgg("tone.ogg", {2, 44100, 44100 * 3}));

    StreamSoundSource stream;
    stream.play();
    EXPECT_TRUE(stream.isPlaying());
    EXPECT_TRUE(stream.isWaitingFile());
    stream.update(); // nothing to do while waiting
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 0);

    stream.setSoundFile(file);
    EXPECT_FALSE(stream.isWaitingFile());
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), StreamSoundSource::FragmentCount);
    EXPECT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(takeErrors().empty());
}

// A stream that its channel, a stop of all sounds or audio turned off
// stopped while its file was still loading must not start on its own.
TEST_F(StreamTest, StoppedBeforeItsFileStaysStopped)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundFilePtr file = SoundFile::loadSoundFile(writeOgg("tone.ogg", {1, 22050, 22050}));

    StreamSoundSource stream;
    stream.play();
    stream.stop();
    EXPECT_FALSE(stream.isPlaying());

    stream.setSoundFile(file);
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_FALSE(stream.isWaitingFile());
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_INITIAL);

    stream.update();
    EXPECT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_INITIAL) << "an update does not start it either";

    stream.play(); // asked again, it plays
    EXPECT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(StreamTest, AShortFilePlaysToTheEndAndStops)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile(writeOgg("short.ogg", {1, 22050, 2205})));
    stream.play();
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 1) << "all of it fits one fragment";

    ASSERT_TRUE(playToTheEnd(stream));
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_STOPPED);

    // Played again after its end, it starts from the beginning.
    stream.play();
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 1);
    EXPECT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_TRUE(takeErrors().empty());
}

// More than four fragments: the stream lives on refills of played ones.
TEST_F(StreamTest, ALongFileIsRefilledUntilItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    StreamSoundSource stream;
    const long frames = 48000 * 5 / 2; // 2.5 s of stereo: 4.7 fragments
    stream.setSoundFile(SoundFile::loadSoundFile(writeOgg("long.ogg", {2, 48000, frames})));
    stream.setPitch(4.0f); // played four times as fast
    stream.play();
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), StreamSoundSource::FragmentCount);

    ASSERT_TRUE(playToTheEnd(stream));
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 0);
    EXPECT_TRUE(stream.getSoundFile()->eof());
    EXPECT_TRUE(takeErrors().empty()) << "no underrun, no refused buffer";
}

// A poll that comes later than the whole queue lasts (a stalled logic
// thread) finds the source run dry with its fragments played: it refills
// them and plays on, looping or not, instead of decoding the rest unheard.
TEST_F(StreamTest, AStreamThatRanDryPlaysOn)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const std::string path = writeOgg("long.ogg", {2, 48000, 48000 * 5}); // 9.4 fragments
    for (const bool looping : {false, true}) {
        SCOPED_TRACE(looping ? "looping" : "not looping");
        StreamSoundSource stream;
        stream.setSoundFile(SoundFile::loadSoundFile(path));
        stream.setLooping(looping);
        stream.setPitch(8.0f); // the queue of 2.1 s lasts a quarter of a second
        stream.play();
        for (int waited = 0; sourceInt(stream, AL_SOURCE_STATE) == AL_PLAYING && waited < 5000; waited += 5)
            stdext::millisleep(5);
        ASSERT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_STOPPED);

        stream.update();
        EXPECT_TRUE(stream.isPlaying());
        EXPECT_EQ(sourceInt(stream, AL_SOURCE_STATE), AL_PLAYING);
        EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), StreamSoundSource::FragmentCount);
        if (!looping) {
            EXPECT_FALSE(stream.getSoundFile()->eof());
            ASSERT_TRUE(playToTheEnd(stream));
            EXPECT_TRUE(stream.getSoundFile()->eof());
        }
        stream.stop();
    }
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(StreamTest, ALoopingShortFileFillsWholeFragments)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    SoundBuffer fragment; // outlives the stream that queues it
    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile(writeOgg("short.ogg", {1, 22050, 2205})));
    stream.setLooping(true);
    EXPECT_TRUE(stream.fillBufferAndQueue(fragment.getBufferId())) << "one refill rewinds as often as needed";
    EXPECT_EQ(bufferInt(fragment, AL_SIZE), StreamSoundSource::FragmentSize);

    stream.play();
    EXPECT_EQ(sourceInt(stream, AL_LOOPING), AL_FALSE) << "the stream loops, not OpenAL's queue";
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), StreamSoundSource::FragmentCount);
    EXPECT_TRUE(stream.isPlaying());
}

// Fragments queued on a source that never played are not "played": they
// must still come off, or the stream could not delete them.
TEST_F(StreamTest, AStopTakesBackFragmentsThatNeverPlayed)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile(writeOgg("tone.ogg", {2, 44100, 44100 * 3})));
    stream.queueBuffers();
    ASSERT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), StreamSoundSource::FragmentCount);
    stream.stop();
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 0);
    EXPECT_EQ(alGetError(), AL_NO_ERROR);
}

// A looping file with nothing in it would be rewound without end.
TEST_F(StreamTest, ALoopingEmptyFileEnds)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile(writeOgg("empty.ogg", {1, 22050, 0})));
    stream.setLooping(true);
    stream.play();
    EXPECT_EQ(sourceInt(stream, AL_BUFFERS_QUEUED), 0);
    stream.update();
    EXPECT_FALSE(stream.isPlaying());
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(StreamTest, SetFileLoadsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    writeOgg("named.ogg", {1, 22050, 100});
    StreamSoundSource stream;
    stream.setFile("/named");
    ASSERT_TRUE(stream.getSoundFile());
    EXPECT_EQ(stream.getSoundFile()->getName(), "/named.ogg");
    EXPECT_THROW(stream.setFile("/missing"), stdext::exception);
}

struct DownMixCase
{
    const char* name;
    StreamSoundSource::DownMixMode mode;
    std::vector<int16_t> kept;
};
void PrintTo(const DownMixCase& c, std::ostream* out) { *out << c.name; }

class StreamDownMix : public ::testing::TestWithParam<DownMixCase>
{};

TEST_P(StreamDownMix, KeepsOneChannel)
{
    // Frames (left, right): (1, -1), (2, -2), (3, -3).
    std::vector<int16_t> samples{1, -1, 2, -2, 3, -3};
    const int bytes = StreamSoundSource::downMix(reinterpret_cast<char*>(samples.data()), 12, GetParam().mode);
    ASSERT_EQ(bytes, 6);
    EXPECT_EQ(std::vector<int16_t>(samples.begin(), samples.begin() + 3), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Modes, StreamDownMix,
    ::testing::Values(DownMixCase{"KeepLeft", StreamSoundSource::DownMixKeepLeft, {1, 2, 3}},
                      DownMixCase{"KeepRight", StreamSoundSource::DownMixKeepRight, {-1, -2, -3}}),
    [](const ::testing::TestParamInfo<DownMixCase>& info) { return std::string(info.param.name); });

TEST_F(StreamTest, ADownMixedStereoStreamQueuesMonoFragments)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    SoundBuffer fragment;
    StreamSoundSource stream;
    stream.setSoundFile(SoundFile::loadSoundFile(writeOgg("stereo.ogg", {2, 44100, 44100 * 3})));
    stream.setDownMixMode(StreamSoundSource::DownMixKeepLeft);
    EXPECT_TRUE(stream.fillBufferAndQueue(fragment.getBufferId()));
    EXPECT_EQ(bufferInt(fragment, AL_CHANNELS), 1);
    EXPECT_EQ(bufferInt(fragment, AL_SIZE), StreamSoundSource::FragmentSize);
    EXPECT_TRUE(takeErrors().empty());
}

// Reads a 16-bit stereo WAV that the wave writer made: the left samples.
std::vector<int16_t> leftSamples(const std::string& wav)
{
    std::vector<int16_t> left;
    const size_t data = wav.find("data");
    if (data == std::string::npos)
        return left;
    for (size_t at = data + 8; at + 4 <= wav.size(); at += 4) {
        int16_t sample = 0;
        std::memcpy(&sample, wav.data() + at, 2);
        left.push_back(sample);
    }
    return left;
}

// Heard on the wave writer: the whole file comes out, without a gap.
TEST_F(StreamTest, TheStreamIsHeardWholeAndWithoutGaps)
{
    const std::string wavFile = m_dir.file("out.wav");
    ASSERT_NO_FATAL_FAILURE(openWaveDevice(wavFile));
    {
        StreamSoundSource stream;
        const long frames = 44100 * 5 / 2;
        stream.setSoundFile(SoundFile::loadSoundFile(writeOgg("long.ogg", {2, 44100, frames, [](int) { return 0.8f; }})));
        stream.setPitch(2.0f);
        stream.play();
        ASSERT_TRUE(playToTheEnd(stream));
    }
    g_sounds.terminate(); // the writer finishes the file

    const std::vector<int16_t> left = leftSamples(readFile(wavFile));
    // Loudness of each 10 ms window of output.
    constexpr size_t Window = 441;
    std::vector<bool> loud;
    for (size_t at = 0; at + Window <= left.size(); at += Window) {
        int peak = 0;
        for (size_t i = at; i < at + Window; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(left[i])));
        loud.push_back(peak > 3000);
    }
    const auto first = std::find(loud.begin(), loud.end(), true);
    const auto last = std::find(loud.rbegin(), loud.rend(), true).base();
    ASSERT_NE(first, loud.end()) << "nothing was heard";
    EXPECT_EQ(std::count(first, last, false), 0) << "a silent gap inside the stream";
    // 2.5 s at double pitch: 125 windows.
    EXPECT_NEAR(static_cast<double>(last - first), 125.0, 4.0);
}

} // namespace
