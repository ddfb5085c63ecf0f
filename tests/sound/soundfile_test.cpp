#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/workerpool.h"
#include "sound/oggsoundfile.h"
#include "sound/soundfile.h"
#include "soundtest.h"
#include "stdext/exception.h"
#include "stdext/thread.h"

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

// Files to be streamed are opened on the worker pool: the file comes back
// through the task's future, and what the task logs reaches the log on the
// logic thread through the dispatcher.
TEST_F(SoundFileReject, OpensOnAWorkerThread)
{
    const std::string good = writeOgg("good.ogg", {2, 44100, 4410});
    const std::string junk = writeBytes("junk.ogg", "OggS" + std::string(100, '\x01'));
    g_logger.setLogicThreadId(static_cast<int16_t>(stdext::getThreadId()));

    auto goodFile = g_workerPool.submit([good] { return SoundFile::loadSoundFile(good); });
    auto junkFile = g_workerPool.submit([junk] { return SoundFile::loadSoundFile(junk); });
    const SoundFilePtr file = goodFile.get();
    EXPECT_FALSE(junkFile.get());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getSize(), 4410 * 4);
    std::vector<char> samples(static_cast<size_t>(file->getSize()));
    EXPECT_EQ(file->read(samples.data(), file->getSize()), file->getSize()) << "decoded on this thread";

    const std::vector<std::string> errors = takeErrors();
    g_logger.setLogicThreadId(-1);
    EXPECT_EQ(errors, std::vector<std::string>{"ERROR: ogg file not supported: /junk.ogg"});
}

// The handle under a stream, found by the file it is open on.
int descriptorOf(const std::filesystem::path& file)
{
    const std::filesystem::path target = std::filesystem::canonical(file);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == target)
            return std::stoi(entry.path().filename().string());
    }
    return -1;
}

// The close callback runs inside ov_clear, in the sound file's destructor:
// a stream whose close fails there must not take the process down. Here
// the stream is written, cached, and its file's handle swapped for a pipe,
// which refuses the sync that closing a written file asks for.
TEST_F(SoundFileReject, AStreamThatFailsToCloseIsLoggedFromTheDestructor)
{
    ASSERT_TRUE(g_resources.setWriteDir(m_dir.path().string()));
    FileStreamPtr stream = g_resources.createFile("/written.ogg");
    ASSERT_TRUE(stream);
    stream->cache();
    const std::string bytes = encodeOgg({1, 22050, 2205});
    stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->seek(0);
    auto file = std::make_shared<OggSoundFile>(stream);
    ASSERT_TRUE(file->openDecoder());

    const int fd = descriptorOf(m_dir.path() / "written.ogg");
    ASSERT_GE(fd, 0);
    const int saved = ::dup(fd);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_GE(::dup2(pipeEnds[1], fd), 0);

    file.reset(); // ov_clear, and with it the failing close
    const std::vector<std::string> errors = takeErrors();

    // The real file back, so that the stream closes for good.
    ::dup2(saved, fd);
    ::close(saved);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_NO_THROW(stream->close());

    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ERROR: sound file stream failed: in file '/written.ogg': close failed", 0), 0u) << errors[0];
}

} // namespace
