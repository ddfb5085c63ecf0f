#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sound/oggsoundfile.h"
#include "sound/soundfile.h"
#include "soundtest.h"
#include "stdext/exception.h"

namespace {

using soundtest::SoundTest;

struct DecodeCase
{
    const char* name;
    int channels;
    int rate;
    long frames;
    int format;
};
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class SoundFileDecode : public SoundTest, public ::testing::WithParamInterface<DecodeCase>
{};

// Every sample frame the encoder was given comes back, and not one more.
TEST_P(SoundFileDecode, DecodesToTheExactSampleCount)
{
    const DecodeCase& c = GetParam();
    const std::string path = writeOgg("tone.ogg", {c.channels, c.rate, c.frames});

    const SoundFilePtr file = SoundFile::loadSoundFile(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getChannels(), c.channels);
    EXPECT_EQ(file->getRate(), c.rate);
    EXPECT_EQ(file->getBitsPerSample(), 16);
    EXPECT_EQ(file->getSize(), c.frames * 2 * c.channels);
    EXPECT_EQ(file->getSampleFormat(), c.format);
    EXPECT_EQ(file->getName(), path);

    // Whole frames of every channel count: a request for less than one
    // frame yields nothing.
    constexpr int FirstBytes = 6144;
    std::vector<char> first(FirstBytes);
    ASSERT_EQ(file->read(first.data(), FirstBytes), FirstBytes);
    long total = FirstBytes;
    std::vector<char> chunk(10000);
    int got = 0;
    while ((got = file->read(chunk.data(), static_cast<int>(chunk.size()))) > 0)
        total += got;
    EXPECT_EQ(total, file->getSize());
    EXPECT_EQ(file->read(chunk.data(), 100), 0) << "past the end";

    file->reset();
    std::vector<char> again(FirstBytes);
    ASSERT_EQ(file->read(again.data(), FirstBytes), FirstBytes);
    EXPECT_EQ(again, first) << "reset goes back to the first sample";

    EXPECT_EQ(file->read(chunk.data(), 0), 0);
    EXPECT_EQ(file->read(chunk.data(), -8), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundFileDecode,
    ::testing::Values(DecodeCase{"MonoOneSecond22050", 1, 22050, 22050, 0x1101},
                      DecodeCase{"StereoOneSecond44100", 2, 44100, 44100, 0x1103},
                      DecodeCase{"MonoOddLength", 1, 8000, 12345, 0x1101},
                      DecodeCase{"SixChannels", 6, 22050, 11025, 0x1030}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

struct RejectCase
{
    const char* name;
    const char* fileName;
    std::string bytes; // empty: no file at all
    std::string thrown; // empty: nothing thrown
    std::string logged;
};
void PrintTo(const RejectCase& c, std::ostream* out) { *out << c.name; }

class SoundFileReject : public SoundTest, public ::testing::WithParamInterface<RejectCase>
{};

TEST_P(SoundFileReject, FailsWithItsText)
{
    const RejectCase& c = GetParam();
    const std::string path = "/" + std::string(c.fileName);
    if (!c.bytes.empty())
        writeBytes(c.fileName, c.bytes);

    std::string thrown;
    SoundFilePtr file;
    try {
        file = SoundFile::loadSoundFile(path);
    } catch (const stdext::exception& e) {
        thrown = e.what();
    }
    EXPECT_FALSE(file);
    EXPECT_EQ(thrown.substr(0, c.thrown.size()), c.thrown);
    EXPECT_EQ(thrown.empty(), c.thrown.empty()) << thrown;
    std::vector<std::string> expectedLog;
    if (!c.logged.empty())
        expectedLog.push_back(c.logged);
    EXPECT_EQ(takeErrors(), expectedLog);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundFileReject,
    ::testing::Values(
        RejectCase{"OggMagicThenJunk", "junk.ogg", "OggS" + std::string(200, '\x5a'), "", "ERROR: ogg file not supported: /junk.ogg"},
        RejectCase{"Wave", "tone.wav", std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(28, '\0'), "unknown sound file format /tone.wav", ""},
        RejectCase{"ThreeBytes", "short.ogg", "Ogg", "unknown sound file format /short.ogg", ""},
        RejectCase{"Missing", "missing.ogg", "", "unable to open file '/missing.ogg'", ""}),
    [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

// vorbisfile is C: a stream that throws under it (here a closed, uncached
// stream) must come back as a failed read or seek, never as an exception
// through the decoder, and the decoder still closes cleanly.
TEST_F(SoundFileReject, StreamFailuresStayInsideTheDecoder)
{
    const std::string path = writeOgg("tone.ogg", {2, 44100, 44100});
    FileStreamPtr stream = g_resources.openFile(path);
    ASSERT_TRUE(stream);
    ASSERT_FALSE(stream->isCaching());
    {
        auto file = std::make_shared<OggSoundFile>(stream);
        ASSERT_TRUE(file->openDecoder());
        stream->close();

        EXPECT_NO_THROW(file->reset());
        std::vector<char> samples(static_cast<size_t>(file->getSize()));
        int got = -1;
        EXPECT_NO_THROW(got = file->read(samples.data(), file->getSize()));
        EXPECT_GE(got, 0);
        EXPECT_LE(got, file->getSize());
    }
    const std::vector<std::string> errors = takeErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front().rfind("ERROR: sound file stream failed: in file '/tone.ogg'", 0), 0u) << errors.front();
}

} // namespace
