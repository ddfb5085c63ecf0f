/*
 * Checks how a SoundBuffer is filled, with OpenAL running on a null device. Tones are encoded to
 * ogg files, loaded through SoundFile and handed to fillBuffer; the outcome is judged by what
 * OpenAL reports about the buffer and by the log lines that takeErrors hands back. Failures are
 * table-driven: a FillFailure carries a function that makes one fill fail and the line it must
 * log. The device has to be open before a SoundBuffer is made, because the buffer gets its id from
 * the current context.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "sound/soundbuffer.h"
#include "sound/soundeffect.h"
#include "sound/soundfile.h"
#include "sound/soundsource.h"
#include "soundtest.h"

namespace {

using soundtest::SoundTest;

class SoundBufferTest : public SoundTest
{};

TEST_F(SoundBufferTest, HoldsTheWholeDecodedFile)
{
    // A fatal assertion inside a helper ends only that helper; the macro is what stops the test
    // when the device does not open.
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundFilePtr file = SoundFile::loadSoundFile(writeOgg("tone.ogg", {1, 22050, 22050}));
    ASSERT_TRUE(file);

    SoundBuffer buffer;
    ASSERT_NE(buffer.getBufferId(), 0u);
    ASSERT_TRUE(buffer.fillBuffer(file));
    ALint size = 0, frequency = 0, channels = 0, bits = 0;
    alGetBufferi(buffer.getBufferId(), AL_SIZE, &size);
    alGetBufferi(buffer.getBufferId(), AL_FREQUENCY, &frequency);
    alGetBufferi(buffer.getBufferId(), AL_CHANNELS, &channels);
    alGetBufferi(buffer.getBufferId(), AL_BITS, &bits);
    // One second of mono: 22050 frames of one 2-byte sample, 22050 * 2 = 44100 bytes.
    EXPECT_EQ(size, 44100);
    EXPECT_EQ(frequency, 22050);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(bits, 16);
    EXPECT_TRUE(takeErrors().empty());
}

// A fill or an effect judges its own OpenAL calls only: an error that an
// earlier, unchecked call left pending does not fail it.
TEST_F(SoundBufferTest, AnEarlierPendingErrorFailsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundFilePtr file = SoundFile::loadSoundFile(writeOgg("tone.ogg", {1, 22050, 2205}));
    SoundSource source;

    source.setGain(-1.0f); // refused by OpenAL, never checked
    SoundBuffer buffer;
    EXPECT_TRUE(buffer.fillBuffer(file));

    // OpenAL holds an error until it is read, so the refused gain is set again to leave one
    // pending for the effect too.
    source.setGain(-1.0f);
    const SoundEffectPtr effect = g_sounds.createSoundEffect();
    EXPECT_NE(effect->getEffectId(), 0u);
    EXPECT_NE(effect->getEffectSlotId(), 0u);
    EXPECT_TRUE(takeErrors().empty());
}

struct FillFailure
{
    const char* name;
    // Fills a fresh buffer in the test's folder; the result must be false.
    std::function<bool(SoundTest&, SoundBuffer&)> fill;
    // The whole line with its level prefix. The full list is compared, so a second message fails
    // the test as well.
    std::string logged;
};
void PrintTo(const FillFailure& c, std::ostream* out) { *out << c.name; }

class SoundBufferFailure : public SoundBufferTest, public ::testing::WithParamInterface<FillFailure>
{
public:
    // The downcast holds because FailsWithItsText passes its own fixture. The fixed name f.ogg is
    // the one the expected texts quote.
    static std::string ogg(SoundTest& test, const OggTone& tone) { return static_cast<SoundBufferFailure&>(test).writeOgg("f.ogg", tone); }
};

// Every failure leaves the buffer unfilled and says why.
TEST_P(SoundBufferFailure, FailsWithItsText)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    SoundBuffer buffer;
    EXPECT_FALSE(GetParam().fill(*this, buffer));
    EXPECT_EQ(takeErrors(), std::vector<std::string>{GetParam().logged});
}

INSTANTIATE_TEST_SUITE_P(Fills, SoundBufferFailure,
    ::testing::Values(
        FillFailure{"SixChannels",
            [](SoundTest& t, SoundBuffer& b) { return b.fillBuffer(SoundFile::loadSoundFile(SoundBufferFailure::ogg(t, {6, 22050, 1000}))); },
            "ERROR: unable to determine sample format for '/f.ogg'"},
        FillFailure{"NoSamples",
            [](SoundTest& t, SoundBuffer& b) { return b.fillBuffer(SoundFile::loadSoundFile(SoundBufferFailure::ogg(t, {1, 22050, 0}))); },
            "ERROR: unable to fill audio buffer data for '/f.ogg'"},
        FillFailure{"RefusedByOpenAL",
            [](SoundTest&, SoundBuffer& b) {
                const char odd[3] = {1, 2, 3}; // not a whole 16-bit sample
                return b.fillBuffer(AL_FORMAT_MONO16, odd, 3, 22050);
            },
            "ERROR: unable to fill audio buffer data: Invalid Value"},
        FillFailure{"NoCurrentContext",
            [](SoundTest& t, SoundBuffer& b) {
                // Decoded while the context is still current, so that the fill alone runs without
                // one.
                const SoundFilePtr file = SoundFile::loadSoundFile(SoundBufferFailure::ogg(t, {1, 22050, 1000}));
                ALCcontext* context = alcGetCurrentContext();
                alcMakeContextCurrent(nullptr);
                const bool filled = b.fillBuffer(file);
                // Put back before returning, because the buffer belongs to this context and is
                // destroyed later, at the end of the test body.
                alcMakeContextCurrent(context);
                return filled;
            },
            "ERROR: unable to fill audio buffer data: no current audio context"}),
    [](const ::testing::TestParamInfo<FillFailure>& info) { return std::string(info.param.name); });

} // namespace
