/*
 * Checks how a single sound source, and a group of them, play, fade, carry effects and report to
 * the log, by comparing the source's own answers with what OpenAL holds. A test first opens the
 * null device, since sources, buffers and effect slots need its context, and then builds short
 * looping tones. Fades are table-driven: each step moves the test's clock, acts on the source and
 * compares gain, fade state and playing state. Gains change when update runs, not when the clock
 * moves, so a test must set the time first and update afterwards.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <AL/al.h>

#include "common/logcapture.h"
#include "sound/combinedsoundsource.h"
#include "sound/soundbuffer.h"
#include "sound/soundeffect.h"
#include "sound/soundfile.h"
#include "sound/soundsource.h"
#include "soundtest.h"
#include "stdext/string.h"

namespace {

using soundtest::SoundTest;

// Call openNullDevice before any helper here: both work on OpenAL objects, which need a current
// context.
class SoundSourceTest : public SoundTest
{
protected:
    // A source playing a short tone in a loop, so that only a stop ends it.
    SoundSourcePtr loopingSource(bool play = true)
    {
        // The tone has 2205 frames at 22050 Hz, a tenth of a second. Without looping it could end
        // by itself in the middle of a test and make isPlaying false for the wrong reason.
        auto buffer = std::make_shared<SoundBuffer>();
        // An EXPECT, because gtest's ASSERT macros return without a value and so cannot stand in a
        // function that returns one.
        EXPECT_TRUE(buffer->fillBuffer(SoundFile::loadSoundFile(writeOgg("loop.ogg", {1, 22050, 2205}))));
        auto source = std::make_shared<SoundSource>();
        source->setBuffer(buffer);
        source->setLooping(true);
        if (play)
            source->play();
        return source;
    }

    // Asks OpenAL itself, so that a gain recorded in the source but not passed on is noticed. The
    // -1 is no legal gain: it survives only if the query fails.
    static float alGain(SoundSource& source)
    {
        ALfloat gain = -1.0f;
        alGetSourcef(source.getSourceId(), AL_GAIN, &gain);
        return gain;
    }
};

// Lua hands any number as the fade state: one outside the three is
// refused with a warning and leaves the running fade and the gain alone.
TEST_F(SoundSourceTest, AFadeStateOutsideTheThreeIsRefusedWithAWarning)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundSourcePtr source = loopingSource();
    source->setName("loop");
    // The clock stays at 0 for the whole test, so this fade-out makes no progress and the gain
    // must remain exactly 1 after each refused state.
    source->setFading(SoundSource::FadeOut, 1.0f);
    for (const int state : {-1, 3, 1000}) {
        // A new capture for each state, so that the count of one line below covers that state's
        // warning alone.
        LogCapture log;
        source->setFading(static_cast<SoundSource::FadeState>(state), 2.0f);
        EXPECT_EQ(source->getFadeState(), SoundSource::FadeOut) << state;
        EXPECT_FLOAT_EQ(source->getGain(), 1.0f) << state;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << state;
        EXPECT_THAT(lines[0], ::testing::HasSubstr("Sound source 'loop': fade state " + std::to_string(state)));
    }
}

TEST_F(SoundSourceTest, ReportsPlayingUntilOpenALStopsIt)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    SoundSource fresh;
    EXPECT_TRUE(fresh.isPlaying()) << "a source never played is in its initial state, not stopped";
    EXPECT_FLOAT_EQ(fresh.getReferenceDistance(), 128.0f);

    const SoundSourcePtr source = loopingSource();
    EXPECT_TRUE(source->isPlaying());
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    // Starts at -1 because 0 is the expected answer, meaning no buffer: a failed query cannot pass
    // for a detached one.
    ALint buffer = -1;
    alGetSourcei(source->getSourceId(), AL_BUFFER, &buffer);
    EXPECT_EQ(buffer, 0) << "stop detaches the whole-file buffer";

    // No OpenAL source behind it: nothing that could ever end.
    SoundSource none(0u);
    EXPECT_FALSE(none.isPlaying());
}

// One step of a fade script: at a time, either set a fade or run update,
// then the gain and fade state that must follow.
struct FadeStep
{
    // Time on the test's clock, counted from the start of the case and not from the step before.
    int atMillis;
    bool update; // false: setFading(state, seconds)
    // The state and seconds are read by setFading steps alone; update rows fill them with FadeNone
    // and 0.
    SoundSource::FadeState state;
    float seconds;
    float gain;
    SoundSource::FadeState stateAfter;
    // False once a fade-out has run its length, as its end stops the source; a finished fade-in
    // plays on.
    bool playingAfter;
};

struct FadeCase
{
    // Becomes part of the gtest name, so it must be unique in the suite and made of letters and
    // digits.
    const char* name;
    // The full gain of the fades: a fade-in climbs to it, and a fade-out falls from it and puts it
    // back after stopping the source.
    float startGain;
    std::vector<FadeStep> steps;
};
// Found by gtest through the namespace of FadeCase; without it a failing case would be printed as
// raw bytes.
void PrintTo(const FadeCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface rather than TestWithParam, which would bring in a second ::testing::Test base
// beside the fixture's own.
class SoundSourceFade : public SoundSourceTest, public ::testing::WithParamInterface<FadeCase>
{};

TEST_P(SoundSourceFade, ReachesItsGainsAtItsTimes)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    const SoundSourcePtr source = loopingSource();
    source->setGain(GetParam().startGain);

    for (const FadeStep& step : GetParam().steps) {
        SCOPED_TRACE(::testing::Message() << "at " << step.atMillis << " ms" << (step.update ? " update" : " setFading"));
        setNow(step.atMillis);
        if (step.update)
            source->update();
        else
            source->setFading(step.state, step.seconds);
        // The tolerance has to stay below 5e-4, or the step at 999 ms (0.4995) could not be told
        // from the finished fade (0.5).
        EXPECT_NEAR(source->getGain(), step.gain, 1e-4f);
        EXPECT_NEAR(alGain(*source), step.gain, 1e-4f) << "OpenAL has the same gain";
        EXPECT_EQ(source->getFadeState(), step.stateAfter);
        EXPECT_EQ(source->isPlaying(), step.playingAfter);
    }
    EXPECT_TRUE(takeErrors().empty());
}

using S = SoundSource;
// Gains are linear in time: 0.8 fading out over 2 s is 0.8 * (1 - 0.25) = 0.6 at 500 ms. A
// replacing fade takes over the progress made. A 2 s fade-out that replaces a fade-in at a quarter
// begins three quarters done, so its gain is 0.2 * 0.25 = 0.05 and it ends 500 ms later. A fade-in
// that replaces a completed fade-out is itself complete at the next update, hence 0.8 at 500 ms
// instead of 0.4.
INSTANTIATE_TEST_SUITE_P(Fades, SoundSourceFade,
    ::testing::Values(
        FadeCase{"OutOverTwoSeconds", 0.8f,
            {{0, false, S::FadeOut, 2.0f, 0.8f, S::FadeOut, true},
             {500, true, S::FadeNone, 0, 0.6f, S::FadeOut, true},
             {1500, true, S::FadeNone, 0, 0.2f, S::FadeOut, true},
             {2000, true, S::FadeNone, 0, 0.8f, S::FadeNone, false}}},
        FadeCase{"InOverOneSecond", 0.5f,
            {{0, false, S::FadeIn, 1.0f, 0.0f, S::FadeIn, true},
             {250, true, S::FadeNone, 0, 0.125f, S::FadeIn, true},
             {999, true, S::FadeNone, 0, 0.4995f, S::FadeIn, true},
             {1000, true, S::FadeNone, 0, 0.5f, S::FadeNone, true}}},
        FadeCase{"InOfNoLength", 0.7f,
            {{0, false, S::FadeIn, 0.0f, 0.0f, S::FadeIn, true},
             {0, true, S::FadeNone, 0, 0.7f, S::FadeNone, true}}},
        FadeCase{"OutOfNegativeLength", 0.7f,
            {{0, false, S::FadeOut, -1.0f, 0.7f, S::FadeOut, true},
             {100, true, S::FadeNone, 0, 0.7f, S::FadeNone, false}}},
        // Replaced at progress p = 0.25, the fade-out goes on as if its
        // last quarter had passed... from the gain reached so far.
        FadeCase{"InReplacedByOut", 0.8f,
            {{0, false, S::FadeIn, 1.0f, 0.0f, S::FadeIn, true},
             {250, true, S::FadeNone, 0, 0.2f, S::FadeIn, true},
             {250, false, S::FadeOut, 2.0f, 0.2f, S::FadeOut, true},
             {250, true, S::FadeNone, 0, 0.05f, S::FadeOut, true},
             {750, true, S::FadeNone, 0, 0.2f, S::FadeNone, false}}},
        FadeCase{"NoneEndsAtTheCurrentGain", 1.0f,
            {{0, false, S::FadeOut, 1.0f, 1.0f, S::FadeOut, true},
             {400, true, S::FadeNone, 0, 0.6f, S::FadeOut, true},
             {400, false, S::FadeNone, 0.0f, 0.6f, S::FadeNone, true},
             {5000, true, S::FadeNone, 0, 0.6f, S::FadeNone, true}}},
        // A fade replaced before a step ended one of no length, or one
        // overdue: it counts as complete, never as 0/0.
        FadeCase{"ReplacedAfterANoLengthFade", 0.8f,
            {{0, false, S::FadeOut, 0.0f, 0.8f, S::FadeOut, true},
             {0, false, S::FadeIn, 1.0f, 0.0f, S::FadeIn, true},
             {500, true, S::FadeNone, 0, 0.8f, S::FadeNone, true}}},
        FadeCase{"ReplacedWhenOverdue", 0.8f,
            {{0, false, S::FadeIn, 1.0f, 0.0f, S::FadeIn, true},
             {300, true, S::FadeNone, 0, 0.24f, S::FadeIn, true},
             {3000, false, S::FadeOut, 1.0f, 0.24f, S::FadeOut, true},
             {3000, true, S::FadeNone, 0, 0.24f, S::FadeOut, true},
             {3500, true, S::FadeNone, 0, 0.12f, S::FadeOut, true}}}),
    [](const ::testing::TestParamInfo<FadeCase>& info) { return std::string(info.param.name); });

TEST_F(SoundSourceTest, FadesRunOnTheSteadyClockByDefault)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    // Takes away the test clock that SetUp installed, so real time drives the fade.
    sound::setFadeClock(nullptr);
    const SoundSourcePtr source = loopingSource();
    source->setFading(SoundSource::FadeIn, 0.05f);
    EXPECT_EQ(source->getGain(), 0.0f);
    // The fade lasts 50 ms; the 500 turns of at least 2 ms leave it a second or more and still end
    // the test if it never finishes.
    for (int i = 0; i < 500 && source->getFadeState() != SoundSource::FadeNone; ++i) {
        stdext::millisleep(2);
        source->update();
    }
    EXPECT_EQ(source->getFadeState(), SoundSource::FadeNone);
    // Compared exactly: a finished fade must land on the full gain itself, not on a product close
    // to it.
    EXPECT_EQ(source->getGain(), 1.0f);
}

// OpenAL refuses to delete an effect slot that a source still sends to:
// whether the delete succeeds shows whether the send was cleared.
TEST_F(SoundSourceTest, EffectSendsAreClearedBeforeTheSourceGoes)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    {
        auto effect = g_sounds.createSoundEffect();
        // With no slot there would be nothing to delete, and the check for errors below would pass
        // without proving anything.
        ASSERT_NE(effect->getEffectSlotId(), 0u);
        auto source = std::make_shared<SoundSource>();
        source->setEffect(effect);
        source.reset(); // destroyed with the effect attached
        effect.reset();
    }
    // Also empties the list, so that an error of one block is not counted in the next.
    EXPECT_TRUE(takeErrors().empty());

    {
        auto effect = g_sounds.createSoundEffect();
        auto source = std::make_shared<SoundSource>();
        source->setEffect(effect);
        source->setEffect(nullptr); // acts as removeEffect
        effect.reset();
    }
    EXPECT_TRUE(takeErrors().empty());

    {
        auto source = std::make_shared<SoundSource>();
        auto effect = g_sounds.createSoundEffect();
        source->setEffect(effect);
        // The slot is deleted here although the source is alive, so a source does not keep its
        // effect alive: whoever attaches one must hold it until it is removed.
        effect.reset(); // the source still sends to its slot
        const std::vector<std::string> errors = takeErrors();
        ASSERT_EQ(errors.size(), 1u);
        // Compares the start of the message; what follows the colon is left open.
        EXPECT_EQ(errors[0].rfind("ERROR: error while deleting sound aux effect slot: ", 0), 0u) << errors[0];
    }
}

TEST_F(SoundSourceTest, RemovingNoEffectCallsNothing)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    SoundSource source;
    // A negative gain is refused with AL_INVALID_VALUE, and OpenAL keeps that error until
    // alGetError reads it. Had removeEffect checked for errors, the value would be gone below.
    alSourcef(source.getSourceId(), AL_GAIN, -1.0f); // leaves an error pending
    source.removeEffect();
    EXPECT_EQ(alGetError(), AL_INVALID_VALUE) << "the pending error was neither read nor replaced";
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(SoundSourceTest, ACombinedSourcePassesEveryOperationOn)
{
    ASSERT_NO_FATAL_FAILURE(openNullDevice());
    CombinedSoundSource empty;
    EXPECT_FALSE(empty.isPlaying());
    EXPECT_FALSE(empty.isBuffering());

    CombinedSoundSource combined;
    // Both members are left unplayed, so that the group's play is what starts them.
    const SoundSourcePtr first = loopingSource(false);
    const SoundSourcePtr second = loopingSource(false);
    combined.addSound(first);
    combined.addSound(second);
    combined.play();
    for (const SoundSourcePtr& member : {first, second}) {
        ALint state = 0;
        // The state comes from OpenAL because isPlaying is already true for a source that was
        // never played.
        alGetSourcei(member->getSourceId(), AL_SOURCE_STATE, &state);
        EXPECT_EQ(state, AL_PLAYING);
    }

    combined.setGain(0.5f);
    combined.setFading(SoundSource::FadeOut, 1.0f);
    // Half of the one-second fade-out: 0.5 * (1 - 0.5) = 0.25 for each member, after one update of
    // the group.
    setNow(500);
    combined.update();
    for (const SoundSourcePtr& member : {first, second}) {
        EXPECT_NEAR(member->getGain(), 0.25f, 1e-5f);
        EXPECT_NEAR(alGain(*member), 0.25f, 1e-5f);
    }
    EXPECT_TRUE(combined.isPlaying());

    first->stop();
    EXPECT_TRUE(combined.isPlaying()) << "one member playing is enough";
    combined.stop();
    EXPECT_FALSE(combined.isPlaying());
    EXPECT_TRUE(takeErrors().empty());
}

} // namespace
