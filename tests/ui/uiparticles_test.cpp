/*
 * Gives a particle widget effects, then checks the pixels it paints and the effects the manager
 * holds. SetUp writes a description into a temporary directory, loads it through the process-wide
 * resource and particle managers and sets the shared clock. After a test has set the widget up,
 * stepAndDraw moves the clock, polls the manager and draws a frame to read pixels from. Widget and
 * manager both list the effects, which is why the last test compares the two.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/files.h"
#include "common/logcapture.h"
#include "common/tempdir.h"
#include "core/clock.h"
#include "graphics/particleeffect.h"
#include "graphics/particlemanager.h"
#include "graphics/particlesystem.h"
#include "kzml/kzmldocument.h"
#include "resources/resourcemanager.h"
#include "ui/uiparticles.h"
#include "uidrawtest.h"

namespace {

// Still red squares of 4 × 4: one at the reference point, one 30 pixels
// right of it.
const char* const Description = "Particle\n"
                                "  name: dot\n"
                                "  position-radius: 0\n"
                                "  velocity: 0\n"
                                "  acceleration: 0\n"
                                "  duration: -1\n"
                                "  size: 4 4\n"
                                "  colors: red\n"
                                "Effect\n"
                                "  name: dots\n"
                                "  System\n"
                                "    Emitter\n"
                                "      particle-type: dot\n"
                                "      burst-count: 1\n"
                                "    Emitter\n"
                                "      particle-type: dot\n"
                                "      position: 30 0\n"
                                "      burst-count: 1\n";

class UIParticlesTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        // A skip in the base only leaves the base's SetUp, so this one has to stop by itself.
        if (IsSkipped())
            return;
        g_resources.init("ui_tests");
        ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
        writeFile(m_dir.path() / "dots.kzps", Description);
        // Needs the search path and the file in place; the name goes without its extension.
        ASSERT_TRUE(g_particles.importParticle("dots"));
        g_clock.setMicros(Start);
        m_widget = addWidget<UIParticles>();
        m_widget->setRect(Rect(10, 10, 40, 30));
    }
    void TearDown() override
    {
        if (!hasWindow())
            return;
        UIDrawTest::TearDown();
        // Goes before the resource manager, the reverse of the order in SetUp.
        g_particles.terminate();
        g_resources.terminate();
    }

    // One step of every effect, then the widget alone in a frame.
    void stepAndDraw()
    {
        // An absolute time, not a step: a second call in one test leaves the clock where it is, so
        // only the change to the widget shows.
        g_clock.setMicros(Start + 20000);
        g_particles.poll();
        drawFrame();
    }

    static constexpr int64_t Start = 5'000'000;
    TempDir m_dir;
    std::shared_ptr<UIParticles> m_widget;
};

const GLTest::Rgba Red{255, 0, 0, 255};
const GLTest::Rgba Black{0, 0, 0, 255};
const GLTest::Rgba Blue{0, 0, 255, 255};

TEST_F(UIParticlesTest, EffectsDrawOverTheWidgetAroundItsCentreClippedToThePaddingRectangle)
{
    // The background fills 10..49 × 10..39, so a blue pixel lies in the widget but outside the
    // squares, and a red one shows that effects draw on top.
    m_widget->setBackgroundColor(Color::blue);
    m_widget->setEffect("dots");
    stepAndDraw();
    // The centre is (29, 24): the square covers 27..30 × 22..25.
    EXPECT_TRUE(rgbaNear(pixel(27, 22), Red));
    EXPECT_TRUE(rgbaNear(pixel(30, 25), Red));
    EXPECT_TRUE(rgbaNear(pixel(26, 22), Blue));
    EXPECT_TRUE(rgbaNear(pixel(31, 26), Blue));
    // The other square, at 57..60, lies right of the widget's edge at 49.
    EXPECT_TRUE(rgbaNear(pixel(58, 23), Black));
}

TEST_F(UIParticlesTest, AReferencePositionIsAFractionOfTheSizeFromTheTopLeft)
{
    m_widget->setStyleFromNode(makeStyle("UIParticles", {{"effect", "dots"}, {"reference-pos", "0 0"}}));
    // Padding narrows the clip but leaves the reference point at (10, 10): columns 10 and 11 of
    // the first square lie in the widget and are still cut.
    m_widget->setPaddingLeft(2);
    ASSERT_EQ(m_widget->getEffects().size(), 1u);
    stepAndDraw();
    // The square at 8..11 × 8..11 shows only inside the padding rectangle
    // (from x 12, y 10); the one at 38..41 × 8..11 from y 10.
    EXPECT_TRUE(rgbaNear(pixel(12, 10), Black));
    EXPECT_TRUE(rgbaNear(pixel(11, 11), Black));
    EXPECT_TRUE(rgbaNear(pixel(38, 10), Red));
    EXPECT_TRUE(rgbaNear(pixel(41, 11), Red));
    EXPECT_TRUE(rgbaNear(pixel(39, 9), Black));

    m_widget->setReferencePos(PointF(0.5f, 1.0f));
    stepAndDraw();
    // (40 × 0.5 + 10, 30 × 1 + 10) = (30, 40): the square from (28, 38), cut at the bottom edge 39.
    EXPECT_TRUE(rgbaNear(pixel(28, 38), Red));
    EXPECT_TRUE(rgbaNear(pixel(29, 39), Red));
    EXPECT_TRUE(rgbaNear(pixel(29, 40), Black));
}

TEST_F(UIParticlesTest, ClearingTakesTheEffectsOutOfTheManager)
{
    m_widget->addEffect("dots");
    {
        LogCapture log;
        // A name that isn't found adds nothing, while a repeated name adds a second effect: three
        // calls, two effects.
        m_widget->addEffect("missing");
        EXPECT_NE(log.text().find("failed to create effect 'missing'"), std::string::npos);
    }
    m_widget->addEffect("dots");
    EXPECT_EQ(m_widget->getEffects().size(), 2u);
    EXPECT_EQ(g_particles.getEffects().size(), 2u);
    // Replaces rather than adds: both earlier effects must leave the manager too, or the lists
    // compared below would differ.
    m_widget->setEffect("dots");
    EXPECT_EQ(m_widget->getEffects().size(), 1u);
    EXPECT_EQ(g_particles.getEffects(), m_widget->getEffects());
    m_widget->clearEffects();
    EXPECT_TRUE(m_widget->getEffects().empty());
    EXPECT_TRUE(g_particles.getEffects().empty());
}

} // namespace
