/*
 * Writes small particle descriptions to a temporary search path, imports them into the global
 * manager and checks the types, effects, log lines and pixels that come out. The path is text to
 * named types, a named type to a running effect, then clock polls that give birth to particles.
 * The tests share the globals g_particles, g_resources and g_clock, so tearing down must empty
 * them for the next test. The second half draws into a real window and needs graphics. The clock
 * has to be set before an effect is created, because steps are counted from there.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "gltest.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "pngfixtures.h"
#include "graphics/particleeffect.h"
#include "graphics/particleeffecttype.h"
#include "graphics/particlesystem.h"
#include "graphics/particletype.h"
#include "particlefixture.h"

using ::testing::HasSubstr;

namespace {

// Adds nothing to the fixture and gives these tests a suite name of their own. They begin with an
// empty manager and the clock at 10 s.
class ParticleManagerTest : public ParticleFixture
{
};

// The indentation makes the keys children of the Particle node. Text appended after this must
// start a new node at column zero or go on with two-space keys.
const char* const SparkParticle = "Particle\n"
                                  "  name: spark\n"
                                  "  duration: 5\n";

// Names its particle type by text only, so it can be imported before or without SparkParticle. The
// burst count of 4 is the number of particles a test expects after one step.
const char* const SparksEffect = "Effect\n"
                                 "  name: sparks\n"
                                 "  description: a few sparks\n"
                                 "  System\n"
                                 "    Emitter\n"
                                 "      particle-type: spark\n"
                                 "      burst-count: 4\n";

TEST_F(ParticleManagerTest, ImportKeepsEffectAndParticleTypesByName)
{
    // The effect stands before the particle it names, which shows that the order in a file doesn't
    // matter for import. The unknown top node is skipped without failing the import.
    ASSERT_TRUE(import(std::string(SparksEffect) + SparkParticle + "Other\n  name: ignored\n"));
    const auto& types = g_particles.getEffectsTypes();
    ASSERT_EQ(types.size(), 1u);
    const ParticleEffectTypePtr& sparks = types.at("sparks");
    EXPECT_EQ(sparks->getName(), "sparks");
    EXPECT_EQ(sparks->getDescription(), "a few sparks");
    ASSERT_NE(g_particles.getParticleType("spark"), nullptr);
    EXPECT_EQ(g_particles.getParticleType("ignored"), nullptr);

    // A file of neither kind imports and changes nothing.
    ASSERT_TRUE(import("Something\n  name: x\n"));
    EXPECT_EQ(g_particles.getEffectsTypes().size(), 1u);
}

TEST_F(ParticleManagerTest, ANameWithoutExtensionTakesTheKzpsFileWhenThereIsOne)
{
    // Each name exists on disk in one form only, and the particle inside says which file was
    // opened. "fire" must gain the extension to be found, while "smoke" must still open as it is.
    write("fire.kzps", "Particle\n  name: from-kzps\n");
    write("smoke", "Particle\n  name: plain-name\n");
    EXPECT_TRUE(g_particles.importParticle("fire"));
    EXPECT_TRUE(g_particles.importParticle("smoke"));
    EXPECT_NE(g_particles.getParticleType("from-kzps"), nullptr);
    EXPECT_NE(g_particles.getParticleType("plain-name"), nullptr);
}

TEST_F(ParticleManagerTest, ParticleKeysApplyInOrderWithTheirDefaults)
{
    // The keys are read from top to bottom, so their order here is part of the test. The double
    // space between the two colours checks that repeated blanks make no empty colour.
    ASSERT_TRUE(import("Particle\n"
                       "  name: plain\n"
                       "Particle\n"
                       "  name: keyed\n"
                       "  min-velocity: 5\n"
                       "  max-velocity: 7\n"
                       "  velocity: 9\n"
                       "  min-duration: 2\n"
                       "  velocity-angle: 90\n"
                       "  max-acceleration-angle: 180\n"
                       "  size: 8 8\n"
                       "  final-size: 16 12\n"
                       "  random-size-multiplier: 0.5 1.5\n"
                       "  colors: red  #0000ff\n"
                       "  colors-stops: 0 0.5\n"
                       "  composition-mode: addition\n"
                       "Particle\n"
                       "  name: odd-mode\n"
                       "  composition-mode: sparkle\n"));
    const ParticleTypePtr plain = g_particles.getParticleType("plain");
    // With no colour keys there is still one colour and one stop, so the two lists have equal
    // lengths by default too.
    EXPECT_EQ(plain->getColors(), std::vector<Color>{Color(255, 255, 255, 128)});
    EXPECT_EQ(plain->getColorsStops(), std::vector<float>{0.0f});
    EXPECT_EQ(plain->getStartSize(), Size(32, 32));
    EXPECT_EQ(plain->getVelocity().min, 32.0f);
    EXPECT_EQ(plain->getVelocity().max, 64.0f);
    // Angles are written in degrees and kept in radians. The default range goes up to a full
    // circle, and acos(-1) is pi.
    EXPECT_FLOAT_EQ(plain->getPositionAngle().max, 2 * std::acos(-1.0f));
    EXPECT_EQ(plain->getIgnorePhysicsAfter(), -1.0f);
    EXPECT_EQ(plain->getCompositionMode(), CompositionMode::Normal);

    const ParticleTypePtr keyed = g_particles.getParticleType("keyed");
    // "velocity" after its ends sets both again.
    EXPECT_EQ(keyed->getVelocity().min, 9.0f);
    EXPECT_EQ(keyed->getVelocity().max, 9.0f);
    EXPECT_EQ(keyed->getDuration().min, 2.0f);
    // Setting only the minimum leaves the maximum at its default of 10.
    EXPECT_EQ(keyed->getDuration().max, 10.0f);
    EXPECT_FLOAT_EQ(keyed->getVelocityAngle().min, std::acos(-1.0f) / 2);
    EXPECT_FLOAT_EQ(keyed->getAccelerationAngle().max, std::acos(-1.0f));
    // Likewise, setting only the maximum leaves the minimum at 0.
    EXPECT_EQ(keyed->getAccelerationAngle().min, 0.0f);
    EXPECT_EQ(keyed->getStartSize(), Size(8, 8));
    EXPECT_EQ(keyed->getFinalSize(), Size(16, 12));
    EXPECT_EQ(keyed->getSizeMultiplier().min, 0.5f);
    EXPECT_EQ(keyed->getSizeMultiplier().max, 1.5f);
    EXPECT_EQ(keyed->getColors(), (std::vector<Color>{Color::red, Color::blue}));
    EXPECT_EQ(keyed->getColorsStops(), (std::vector<float>{0.0f, 0.5f}));
    EXPECT_EQ(keyed->getCompositionMode(), CompositionMode::Add);

    // An unknown mode name falls back to Normal, unlike a bad colour or size, which makes the
    // import fail.
    EXPECT_EQ(g_particles.getParticleType("odd-mode")->getCompositionMode(), CompositionMode::Normal);
}

TEST_F(ParticleManagerTest, AFailedImportIsLoggedAndKeepsWhatWasReadBefore)
{
    const struct
    {
        const char* name;
        // Appended to the keys of the particle "broken", so it needs the two-space indentation.
        std::string text;
        const char* message;
    } cases[] = {
        {"colours without their stops", "  colors: red blue\n", "particle colors must be equal to colorstops-1"},
        {"a colour that is none", "  colors: red nocolour\n  colors-stops: 0 1\n", "failed to cast value"},
        {"a stop that is no number", "  colors: red blue\n  colors-stops: 0 half\n", "failed to cast value"},
        {"a size that is no size", "  size: big\n", "failed to cast node value 'big'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Types outlive an import, so without this a "spark" from the previous case could satisfy
        // the check below.
        g_particles.terminate();
        LogCapture log;
        // The broken particle stands between two good nodes. What comes before it stays, the
        // broken one is not registered, and reading stops there, so the effect after it is never
        // added.
        EXPECT_FALSE(import(std::string(SparkParticle) + "Particle\n  name: broken\n" + c.text + SparksEffect));
        EXPECT_THAT(log.text(), HasSubstr("could not load particles file test.kzps: "));
        EXPECT_THAT(log.text(), HasSubstr(c.message));
        EXPECT_NE(g_particles.getParticleType("spark"), nullptr);
        EXPECT_EQ(g_particles.getParticleType("broken"), nullptr);
        EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    }
    // Colours with as many stops import.
    EXPECT_TRUE(import("Particle\n  name: fine\n  colors: red blue\n  colors-stops: 0 0.5\n"));

    LogCapture log;
    EXPECT_FALSE(g_particles.importParticle("missing.kzps"));
    EXPECT_THAT(log.text(), HasSubstr("could not load particles file missing.kzps: "));
}

TEST_F(ParticleManagerTest, CreateEffectFailuresAreLoggedAndGiveNothing)
{
    // The emitter's particle type is looked up when an effect is made, so
    // the import of an effect naming a missing type succeeds.
    ASSERT_TRUE(import(SparksEffect));
    {
        // Both failures give null and a log line that names the effect. The inner block ends the
        // capture before the attempt that succeeds.
        LogCapture log;
        EXPECT_EQ(g_particles.createEffect("sparks"), nullptr);
        EXPECT_EQ(g_particles.createEffect("nothing"), nullptr);
        EXPECT_THAT(log.text(), HasSubstr("failed to create effect 'sparks': emitter didn't provide a valid particle type"));
        EXPECT_THAT(log.text(), HasSubstr("failed to create effect 'nothing': effect type not found"));
    }
    // A creation that fails half-way must not leave its effect in the list that is polled.
    EXPECT_TRUE(g_particles.getEffects().empty());
    // This overwrites test.kzps with the particle alone. The effect type from the first import is
    // still in the manager, and the same createEffect call now finds "spark".
    ASSERT_TRUE(import(SparkParticle));
    const ParticleEffectPtr effect = g_particles.createEffect("sparks");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getSystems().size(), 1u);
    EXPECT_EQ(g_particles.getEffects().size(), 1u);
}

TEST_F(ParticleManagerTest, ImportingAgainReplacesTypesAndRunningEffectsKeepTheirOwn)
{
    ASSERT_TRUE(import(std::string(SparkParticle) + SparksEffect));
    // Created before the second import and not polled yet, so its particles are born only after
    // the types have been replaced.
    const ParticleEffectPtr before = g_particles.createEffect("sparks");
    const ParticleEffectTypePtr oldType = before->getEffectType();
    const ParticleTypePtr oldSpark = g_particles.getParticleType("spark");

    // The later of two effects of one name wins.
    ASSERT_TRUE(import(std::string(SparkParticle) + SparksEffect +
                       "Effect\n  name: sparks\n  description: second\n"));
    EXPECT_NE(g_particles.getParticleType("spark"), oldSpark);
    EXPECT_EQ(g_particles.getEffectsTypes().at("sparks")->getDescription(), "second");
    EXPECT_EQ(before->getEffectType(), oldType);

    // 20 ms is enough for one step of 16.6 ms, which fires the burst. The winning "sparks" has no
    // System at all, so four particles can only come from the old type.
    pollAt(0.02);
    EXPECT_EQ(before->getSystems().at(0)->getParticles().size(), 4u);
}

TEST_F(ParticleManagerTest, RemovedAndFinishedEffectsLeaveTheList)
{
    ASSERT_TRUE(import(std::string(SparkParticle) + SparksEffect + "Effect\n  name: empty\n"));
    const ParticleEffectPtr kept = g_particles.createEffect("sparks");
    // The same type as the kept effect, so removal has to go by the effect itself and not by its
    // type or name.
    const ParticleEffectPtr removed = g_particles.createEffect("sparks");
    const ParticleEffectPtr empty = g_particles.createEffect("empty");
    ASSERT_EQ(g_particles.getEffects().size(), 3u);

    EXPECT_TRUE(g_particles.removeEffect(removed));
    // Removing an effect that is no longer in the list changes nothing and gives false.
    EXPECT_FALSE(g_particles.removeEffect(removed));
    // An effect without systems has finished and goes at the next poll.
    pollAt(0.02);
    EXPECT_EQ(g_particles.getEffects(), std::vector<ParticleEffectPtr>{kept});
    // A removed effect is no longer advanced.
    EXPECT_TRUE(removed->getSystems().at(0)->getParticles().empty());

    // The fixture calls this again when the test ends, so it has to work on a manager that is
    // already empty.
    g_particles.terminate();
    EXPECT_TRUE(g_particles.getEffects().empty());
    EXPECT_TRUE(g_particles.getEffectsTypes().empty());
    EXPECT_EQ(g_particles.getParticleType("spark"), nullptr);
}

} // namespace

namespace {

// Builds on the window test base, so it repeats the search path setup of the particle fixture. It
// doesn't set the clock: tests that depend on time set it themselves.
class ParticleTextureTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // A skip in the base setup returns only from that function, so it has to be checked here
        // before going on.
        if (IsSkipped())
            return;
        g_resources.init("graphics_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        // Two tests write a different picture under the name spark.png. A cached texture from an
        // earlier test would show the wrong colour.
        g_textures.clearCache();
    }
    void TearDown() override
    {
        // GoogleTest runs this even when the setup skipped the test, and then nothing below was
        // initialised.
        if (!hasWindow())
            return;
        // Particle types hold textures, so they are let go before the texture cache is cleared.
        g_particles.terminate();
        g_textures.clearCache();
        g_resources.terminate();
    }

    // A frame of the user-interface pool: a magenta ground, the effect, then a
    // green square at (40, 16); the window's pixel at the point.
    static Rgba drawnOverMagenta(const ParticleEffectPtr& effect, const Point& point)
    {
        initSmallDrawPools();
        const Size window = g_graphics.getViewportSize();
        // The pool's buffer has the window's size and is drawn over the whole window below, so a
        // point in the pool is the same point in the window.
        g_drawPool.get(DrawPoolType::FOREGROUND)->setFrameBufferSize(window);
        g_drawPool.get(DrawPoolType::FOREGROUND)->repaint();
        g_drawPool.preDraw(
            DrawPoolType::FOREGROUND,
            [&] {
                // Color::pink is full red and blue without green, the magenta that the tests
                // expect outside the particle.
                g_drawPool.addFilledRect(Rect(0, 0, 64, 64), Color::pink);
                effect->render();
                // Drawn after the effect to show a composition mode that leaks. Green multiplied
                // with the magenta ground would give black instead of green.
                g_drawPool.addFilledRect(Rect(40, 16, 8, 8), Color::green);
            },
            Rect(0, 0, window.width(), window.height()), Rect(), Color::alpha);
        g_drawPool.draw();
        return windowPixel(point);
    }

    TempDir m_dir;
};

TEST_F(ParticleTextureTest, ATypesTextureIsUploadedSmoothWithMipmapsOnTheMainThread)
{
    writeFile(m_dir.path() / "spark.png", pngfixtures::solidPng(4, 255, 0, 0));
    writeFile(m_dir.path() / "test.kzps", "Particle\n  name: textured\n  texture: spark.png\n");
    // The logic thread imports; the upload waits for the main thread.
    std::thread logic([] { EXPECT_TRUE(g_particles.importParticle("test")); });
    // Joining first means the import is complete before its result is read, and that the upload
    // cannot have been run by the dispatcher yet.
    logic.join();
    const TexturePtr texture = g_particles.getParticleType("textured")->getTexture();
    ASSERT_NE(texture, nullptr);
    // Id 0 means that there is no GL texture yet. The picture has to stay in memory until the
    // upload has used it.
    EXPECT_EQ(texture->getId(), 0u);
    EXPECT_TRUE(texture->hasImage());

    // Runs the queued upload on this thread, which owns the GL context.
    g_mainDispatcher.poll();
    EXPECT_NE(texture->getId(), 0u);
    EXPECT_TRUE(texture->isSmooth());
    EXPECT_TRUE(texture->hasMipmaps());
}

// One still 8 × 8 particle of the texture at (20, 20), white, in the mode.
std::string glowDescription(const std::string& texture, const std::string& mode)
{
    // The zeros replace defaults that would scatter and move the particle, such as a velocity of
    // 32 to 64. Plain white replaces the half-transparent default, so the texture's own colours
    // reach the pixel. A duration of -1 never ends, so the particle is still there at later polls.
    return "Particle\n  name: textured\n  texture: " + texture + "\n  composition-mode: " + mode +
           "\n  colors: white\n  size: 8 8\n  position-radius: 0\n  velocity: 0\n  acceleration: 0\n"
           "  duration: -1\nEffect\n  name: glow\n  System\n    Emitter\n      particle-type: textured\n"
           "      position: 20 20\n      burst-count: 1\n";
}

TEST_F(ParticleTextureTest, TexturedParticlesDrawTheirTextureInTheirCompositionMode)
{
    writeFile(m_dir.path() / "spark.png", pngfixtures::solidPng(4, 255, 255, 0));
    writeFile(m_dir.path() / "test.kzps", glowDescription("spark.png", "multiply"));
    ASSERT_TRUE(g_particles.importParticle("test"));
    g_clock.setMicros(1'000'000);
    const ParticleEffectPtr effect = g_particles.createEffect("glow");
    // 20 ms after creation one step has run and the single particle exists. Without this poll
    // there would be nothing to draw.
    g_clock.setMicros(1'020'000);
    g_particles.poll();

    // The yellow texture multiplied with the magenta under it (drawn
    // plainly it would stay yellow): the 8 × 8 square centred on (20, 20).
    EXPECT_TRUE(rgbaNear(drawnOverMagenta(effect, Point(16, 16)), {255, 0, 0, 255}));
    // Yellow (255, 255, 0) times magenta (255, 0, 255) leaves only red. The square covers 16 to 23
    // on both axes, so this is its last pixel.
    EXPECT_TRUE(rgbaNear(drawnOverMagenta(effect, Point(23, 23)), {255, 0, 0, 255}));
    // The first pixel outside the square shows the ground unchanged, which pins the size and the
    // centre.
    EXPECT_TRUE(rgbaNear(drawnOverMagenta(effect, Point(24, 24)), {255, 0, 255, 255}));
    // The mode was for the particle only.
    EXPECT_TRUE(rgbaNear(drawnOverMagenta(effect, Point(44, 20)), {0, 255, 0, 255}));
}

TEST_F(ParticleTextureTest, AnAnimatedTextureShowsItsCurrentFrameAndTheParticlesStepsAdvanceIt)
{
    // Red, then green, 100 ms each, on the clock the test drives.
    g_clock.setMicros(1'000'000);
    writeFile(m_dir.path() / "pulse.png", pngfixtures::solidFramesPng(4, {{255, 0, 0, 100}, {0, 255, 0, 100}}));
    writeFile(m_dir.path() / "test.kzps", glowDescription("pulse.png", "normal"));
    ASSERT_TRUE(g_particles.importParticle("test"));
    ASSERT_NE(g_particles.getParticleType("textured")->getAnimatedTexture(), nullptr);
    const ParticleEffectPtr effect = g_particles.createEffect("glow");
    g_clock.setMicros(1'020'000);
    g_particles.poll();
    EXPECT_TRUE(rgbaNear(drawnOverMagenta(effect, Point(20, 20)), {255, 0, 0, 255}));
    // 140 ms after the start and 120 ms after the first poll. Both lie between 100 and 200 ms,
    // well inside the green frame.
    g_clock.setMicros(1'140'000);
    g_particles.poll();
    EXPECT_TRUE(rgbaNear(drawnOverMagenta(effect, Point(20, 20)), {0, 255, 0, 255}));
}

} // namespace
