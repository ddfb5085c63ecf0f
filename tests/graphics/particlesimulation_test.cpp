#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "common/logcapture.h"
#include "common/residentsize.h"
#include "graphics/particle.h"
#include "graphics/particleeffect.h"
#include "graphics/particlesystem.h"
#include "particlefixture.h"

namespace {

constexpr float Step = ParticleSystem::StepSeconds;

// One effect "test" of one system: an emitter of the particle type "p" at
// (10, 20) with the given keys, and the given affectors; the particle
// type "p" has fixed values and the given keys.
std::string description(const std::string& particleKeys, const std::string& emitterKeys = "",
                        const std::string& affectors = "")
{
    return "Particle\n"
           "  name: p\n"
           "  position-radius: 0\n"
           "  velocity: 0\n"
           "  acceleration: 0\n"
           "  duration: 100\n"
           "  size: 4 4\n"
           "  colors: red\n"
           "  colors-stops: 0\n" +
           particleKeys +
           "Effect\n"
           "  name: test\n"
           "  System\n"
           "    Emitter\n"
           "      particle-type: p\n"
           "      position: 10 20\n"
           "      burst-count: 2\n" +
           emitterKeys + affectors;
}

class ParticleSimulationTest : public ParticleFixture
{
protected:
    // Imports the description and makes its effect at the start time.
    void start(const std::string& text)
    {
        ASSERT_TRUE(import(text));
        m_effect = g_particles.createEffect("test");
        ASSERT_NE(m_effect, nullptr);
    }
    const std::vector<Particle>& particles() const { return m_effect->getSystems().at(0)->getParticles(); }
    const Particle& first() const { return particles().at(0); }

    ParticleEffectPtr m_effect;
};

TEST_F(ParticleSimulationTest, StepsFollowTheClockAndCarryTheRemainder)
{
    start(description(""));
    pollAt(0.01);
    EXPECT_TRUE(particles().empty());
    // 0.05 s run three steps and carry 0.0002 s over.
    pollAt(0.05);
    ASSERT_EQ(particles().size(), 2u);
    EXPECT_NEAR(first().getElapsedTime(), 3 * Step, 1e-5);
    // Without the carried remainder this would be short of a step.
    pollAt(0.0665);
    EXPECT_NEAR(first().getElapsedTime(), 4 * Step, 1e-5);
}

TEST_F(ParticleSimulationTest, AStalledClockIsCaughtUpForABoundedNumberOfSteps)
{
    start(description(""));
    pollAt(0.02);
    EXPECT_NEAR(first().getElapsedTime(), Step, 1e-5);
    // Ten seconds without a poll run the cap, not 600 steps, and drop the rest.
    pollAt(10.02);
    EXPECT_NEAR(first().getElapsedTime(), (1 + ParticleSystem::MaxCatchUpSteps) * Step, 1e-4);
    pollAt(10.03);
    EXPECT_NEAR(first().getElapsedTime(), (2 + ParticleSystem::MaxCatchUpSteps) * Step, 1e-4);
}

TEST_F(ParticleSimulationTest, AfterDaysOfUptimeEveryFrameStillRunsOneStep)
{
    // Two days in, float seconds of the clock would tell time in 16 ms
    // slices: some 60 Hz frames would run no step, others two.
    constexpr int64_t TwoDays = 2LL * 24 * 3600 * 1'000'000;
    g_clock.setMicros(TwoDays);
    start(description(""));
    for (int frame = 1; frame <= 60; ++frame) {
        g_clock.setMicros(TwoDays + frame * 16667);
        g_particles.poll();
        ASSERT_NEAR(first().getElapsedTime(), frame * Step, 1e-4) << "frame " << frame;
    }
}

TEST_F(ParticleSimulationTest, EmittersBurstOnTheirScheduleAndTheEffectEndsAfterItsLastParticle)
{
    // One burst in the first step after the delay, one more every second,
    // none once delay + duration have passed.
    start(description("  duration: 1.5\n", "      delay: 1\n      duration: 2\n      burst-count: 32\n"));
    const auto countAfter = [this](float seconds) {
        steps(static_cast<int>(seconds / Step) - stepsRun());
        return particles().size();
    };
    EXPECT_EQ(countAfter(0.99f), 0u);
    EXPECT_EQ(countAfter(1.03f), 32u);
    EXPECT_EQ(countAfter(1.99f), 32u);
    EXPECT_EQ(countAfter(2.03f), 64u);
    // The first burst has ended; the emitter is gone before a third.
    EXPECT_EQ(countAfter(3.2f), 32u);
    EXPECT_EQ(m_effect->getSystems().at(0)->getEmitterCount(), 0u);
    steps(static_cast<int>(3.7f / Step) - stepsRun());
    EXPECT_TRUE(m_effect->hasFinished());
    EXPECT_TRUE(g_particles.getEffects().empty());
}

TEST_F(ParticleSimulationTest, ParticlesMoveByVelocityAccelerationAndAffectors)
{
    const struct
    {
        const char* name;
        std::string particleKeys;
        std::string affectors;
        int steps;
        PointF position;
        PointF velocity;
    } cases[] = {
        // 60 px/s to the right: 0.996 px a step from the birth step on.
        {"velocity to the right", "  velocity: 60\n  velocity-angle: 0\n", "", 30, {10 + 30 * 0.996f, 20}, {60, 0}},
        // A positive y velocity moves up the screen.
        {"velocity upwards", "  velocity: 60\n  velocity-angle: 90\n", "", 30, {10, 20 - 30 * 0.996f}, {0, 60}},
        // The position takes the velocity from before the step.
        {"acceleration", "  acceleration: 60\n  acceleration-angle: 0\n", "", 30,
         {10 + 60 * Step * Step * 435, 20}, {60 * Step * 30, 0}},
        // Default gravity pulls down from the affector's second step on.
        {"gravity", "", "    GravityAffector\n", 30, {10, 20 + 9.8f * Step * Step * 435}, {0, -9.8f * Step * 29}},
        {"attraction at the particle itself", "", "    AttractionAffector\n      position: 10 20\n", 30, {10, 20}, {0, 0}},
        {"attraction to the right", "", "    AttractionAffector\n      position: 110 20\n      acceleration: 50\n", 11,
         {10 + 50 * Step * Step * 55, 20}, {50 * Step * 10, 0}},
        {"repulsion", "", "    AttractionAffector\n      position: 110 20\n      acceleration: 50\n      repelish: true\n",
         11, {10 - 50 * Step * Step * 55, 20}, {-50 * Step * 10, 0}},
        // Physics stops after one second of life: 61 steps move.
        {"ignore physics after 1 s", "  velocity: 60\n  velocity-angle: 0\n  ignore-physics-after: 1\n", "", 120,
         {10 + 61 * 0.996f, 20}, {60, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        start(description(c.particleKeys, "", c.affectors));
        steps(c.steps);
        EXPECT_NEAR(first().getPosition().x, c.position.x, 0.02);
        EXPECT_NEAR(first().getPosition().y, c.position.y, 0.02);
        EXPECT_NEAR(first().getVelocity().x, c.velocity.x, 0.01);
        EXPECT_NEAR(first().getVelocity().y, c.velocity.y, 0.01);
        // The rectangle is centred on the truncated position.
        const Rect& rect = first().getRect();
        EXPECT_EQ(rect.topLeft(), Point(static_cast<int>(c.position.x) - 2, static_cast<int>(c.position.y) - 2));
        EXPECT_EQ(rect.size(), Size(4, 4));
    }
}

TEST_F(ParticleSimulationTest, SizeAndColourFollowTheLifeFraction)
{
    start(description("  start-size: 32 32\n  final-size: 64 64\n  duration: 3\n  colors: red blue\n"
                      "  colors-stops: 0 0.5\n"));
    // 32 / 3 truncates to 10 px a second; a step computes from the life
    // before it: after 150 steps 149 × 0.0166 s.
    steps(150);
    EXPECT_EQ(first().getSize(), Size(56, 56));
    EXPECT_EQ(first().getRect().size(), Size(56, 56));
    // Past the second stop the colour is blue, to the end.
    EXPECT_EQ(first().getColor(), Color::blue);

    restart();
    start(description("  duration: 2\n  colors: red blue\n  colors-stops: 0 0.5\n"));
    // At a quarter of the life (30 × 0.0166 s of 2 s) half-way to blue.
    steps(31);
    const float f = 30 * Step / 2 / 0.5f;
    EXPECT_NEAR(first().getColor().r(), 1 - f, 1e-4);
    EXPECT_NEAR(first().getColor().b(), f, 1e-4);
    EXPECT_EQ(first().getColor().g(), 0.0f);
}

TEST_F(ParticleSimulationTest, ColoursAndSizesStayInRangeBeforeTheFirstStopAndForEndlessParticles)
{
    const struct
    {
        const char* name;
        std::string particleKeys;
        Color color;
        Size size;
    } cases[] = {
        // Extrapolating back from the first stop would run red past 1.
        {"before the first stop", "  duration: 2\n  colors: red blue\n  colors-stops: 0.5 1\n", Color::red, Size(4, 4)},
        {"one colour", "  colors: #00ff0080\n", Color(0, 255, 0, 128), Size(4, 4)},
        // A negative duration never ends; it keeps its start size and colour.
        {"endless", "  duration: -1\n  size: 8 8\n  final-size: 64 64\n  colors: red blue\n  colors-stops: 0 0.5\n",
         Color::red, Size(8, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        start(description(c.particleKeys));
        for (int i = 0; i < 3; ++i) {
            steps(10);
            EXPECT_EQ(first().getColor(), c.color);
            EXPECT_EQ(first().getSize(), c.size);
        }
    }
}

TEST_F(ParticleSimulationTest, ADurationOfZeroEndsTheParticleInItsBirthStep)
{
    start(description("  duration: 0\n"));
    steps(1);
    ASSERT_EQ(particles().size(), 2u);
    EXPECT_TRUE(first().hasFinished());
    steps(1);
    EXPECT_TRUE(particles().empty());
}

// A description may ask for a million particles a burst or a million
// bursts a second: a system holds at most MaxParticles, a step gives birth
// to at most MaxBirthsPerStep, the bursts without room are dropped, and the
// log names the effect once.
TEST_F(ParticleSimulationTest, HugeBurstsAreBoundedAndNamedInTheLog)
{
    const struct
    {
        const char* name;
        std::string emitterKeys;
    } cases[] = {
        {"burst count", "      burst-count: 1000000\n"},
        {"burst rate", "      burst-rate: 1000000\n"},
    };
    for (const auto& c : cases) {
        restart();
        LogCapture log;
        const ResidentGrowthWatch watch;
        start(description("", c.emitterKeys));
        size_t last = 0;
        for (int i = 0; i < 4; ++i) {
            steps(1);
            EXPECT_LE(particles().size(), ParticleSystem::MaxParticles) << c.name;
            EXPECT_LE(particles().size() - last, ParticleSystem::MaxBirthsPerStep) << c.name;
            last = particles().size();
        }
        EXPECT_GE(particles().size(), ParticleSystem::MaxBirthsPerStep) << c.name;
        EXPECT_LT(watch.peakGrowth(), MaxPeerGrowth) << c.name;
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << c.name;
        EXPECT_THAT(lines[0], ::testing::HasSubstr("Particle effect 'test'")) << c.name;
        m_effect.reset();
    }
}

} // namespace
