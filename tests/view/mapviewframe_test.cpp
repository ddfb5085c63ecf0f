// The map frame as the main thread replays it, on a clock the test drives:
// the floors drawn under roofs, floor fades, translucent roofs and the
// shadow floor.
#include "core/clock.h"
#include "graphics/shadermanager.h"
#include "uimapdrawtest.h"

namespace {

using Set = assetgen::SyntheticSet;

// A field of ground on floor 7 and, on floor 6, a roof of walls over the
// cells x 101..110, y 95..105 (the walls stop the view from below).
class MapViewFrameTest : public UIMapDrawTest
{
protected:
    void SetUp() override
    {
        UIMapDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_start = g_clock.millis();
        layField(Position(100, 100, 7), 12);
        for (int x = 101; x <= 110; ++x)
            for (int y = 95; y <= 105; ++y)
                lay(Set::Wall, Position(x, y, 6));
    }
    // One frame at `millis` after the start.
    void frameAt(int64_t millis)
    {
        g_clock.setMicros((m_start + millis) * 1000);
        mapFrame();
    }
    const MapViewPtr& view() const { return m_map->getMapView(); }

    int64_t m_start{0};
};

// Outside (98, 100), every floor shows; a step under the roof (100, 100)
// leaves the floors above it out.
TEST_F(MapViewFrameTest, UnderARoofTheFloorsAboveItAreLeftOut)
{
    m_map->setCameraPosition(Position(98, 100, 7));
    frameAt(0);
    frameAt(1);
    EXPECT_EQ(view()->getCachedFirstVisibleFloor(), 0);
    EXPECT_EQ(view()->getFloorMin(), 6);
    EXPECT_EQ(tilePixel(2, -1, 4), WallColour) << "a wall of the roof, drawn a tile up and left";

    m_map->setCameraPosition(Position(100, 100, 7));
    frameAt(2);
    frameAt(3);
    EXPECT_EQ(view()->getCachedFirstVisibleFloor(), 7);
    EXPECT_EQ(view()->getFloorMin(), 7);
    EXPECT_TRUE(view()->getFloors()[6].tiles.empty());
    EXPECT_EQ(tilePixel(0, 0, 4), GroundColour);
}

TEST_F(MapViewFrameTest, FloorsFadeOutUnderARoofAndBackFromWhereTheyWere)
{
    m_map->setFloorViewMode(Kvn::FloorViewModeFade);
    m_map->setCameraPosition(Position(98, 100, 7));
    frameAt(0);
    frameAt(0);
    EXPECT_EQ(view()->getFloorFadeDirection(), MapView::FadeNone);
    EXPECT_GT(verticesAt(1.0f), 0);

    // One step east: under the roof, floor 6 fades out over 500 ms.
    m_map->setCameraPosition(Position(100, 100, 7));
    frameAt(100);
    EXPECT_EQ(view()->getFloorFadeDirection(), MapView::FadeDisappearing);
    EXPECT_EQ(view()->getFloors()[6].tiles.size(), 110u) << "kept while it fades";
    frameAt(350);
    EXPECT_NEAR(view()->getFadeLevel(6), 0.5f, 0.001f);
    EXPECT_GT(verticesAt(0.5f), 0);

    // Back out after 300 ms: it fades in from the 0.4 it had reached.
    m_map->setCameraPosition(Position(98, 100, 7));
    frameAt(400);
    EXPECT_EQ(view()->getFloorFadeDirection(), MapView::FadeAppearing);
    EXPECT_NEAR(view()->getFadeLevel(6), 0.4f, 0.001f);
    frameAt(500);
    EXPECT_NEAR(view()->getFadeLevel(6), 0.6f, 0.001f);
    EXPECT_GT(verticesAt(0.6f), 0);
    frameAt(700);
    EXPECT_EQ(view()->getFadeLevel(6), 1.0f);

    // Under the roof until it is gone: floor 6 is no longer drawn.
    m_map->setCameraPosition(Position(100, 100, 7));
    frameAt(800);
    frameAt(1400);
    EXPECT_EQ(view()->getFadeLevel(6), 0.0f);
    frameAt(1401);
    EXPECT_EQ(tilePixel(0, 0, 4), GroundColour);
    EXPECT_EQ(verticesAt(0.0f), 0);
}

TEST_F(MapViewFrameTest, AJumpOfThreeTilesShowsEveryFloorAtOnce)
{
    m_map->setFloorViewMode(Kvn::FloorViewModeFade);
    m_map->setCameraPosition(Position(98, 100, 7));
    frameAt(0);
    m_map->setCameraPosition(Position(100, 100, 7));
    frameAt(10);
    EXPECT_EQ(view()->getFloorFadeDirection(), MapView::FadeDisappearing);
    m_map->setCameraPosition(Position(97, 100, 7));
    frameAt(20);
    EXPECT_EQ(view()->getFloorFadeDirection(), MapView::FadeNone);
    EXPECT_EQ(view()->getFadeLevel(6), 1.0f);
}

TEST_F(MapViewFrameTest, AlwaysTransparentRoofsAreFaintNearTheCamera)
{
    m_map->setFloorViewMode(Kvn::FloorViewModeAlwaysTransparent);
    m_map->setCameraPosition(Position(104, 100, 7));
    frameAt(0);
    frameAt(1);
    // The camera's cell seen on floor 6 is (105, 101): the 5 x 5 walls
    // round it at 0.16 (one quad of 6 vertices each), the others at 0.7.
    EXPECT_EQ(verticesAt(0.16f), 25 * 6);
    EXPECT_GT(verticesAt(0.7f), 0);
    EXPECT_GT(verticesAt(1.0f), 0) << "the camera floor itself";
    // Grey over green: (107, 103) is two cells from (105, 101), (108, 101)
    // three; both are drawn a tile up and left of their cells.
    const auto near = [](const Rgba& pixel, const Rgba& expected) {
        for (int channel = 0; channel < 3; ++channel) {
            if (std::abs(pixel[channel] - expected[channel]) > 3)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(tilePixel(2, 2, 4), Rgba{54, 155, 71, 255}));
    EXPECT_TRUE(near(tilePixel(3, 0, 4), Rgba{102, 138, 108, 255}));
}

TEST_F(MapViewFrameTest, TheFloorUnderTheCameraIsShadowed)
{
    g_map.clean();
    layField(Position(100, 100, 9), 12);
    lay(Set::Item, Position(100, 100, 8));
    m_map->setCameraPosition(Position(100, 100, 8));
    const auto shadows = [] {
        int count = 0;
        for (const DrawObject* draw : mapDraws()) {
            if (!draw->state.texture && draw->state.textureId == 0 && draw->state.color == Color::black &&
                std::abs(draw->state.opacity - 0.5f) < 0.005f)
                ++count;
        }
        return count;
    };
    frameAt(0);
    frameAt(1);
    EXPECT_EQ(shadows(), 0);
    const Rgba lit = tilePixel(1, 1);

    m_map->setShadowFloorIntensity(0.5f);
    frameAt(2);
    EXPECT_EQ(shadows(), 1);
    const Rgba shaded = tilePixel(1, 1);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(shaded[channel], lit[channel] / 2, 2) << channel;
    EXPECT_EQ(tilePixel(0, 0), ItemColour) << "the camera floor over the shadow";
}

} // namespace

namespace {

TEST_F(MapViewFrameTest, AShaderSwitchFadesTheOldOneOutAndTheReplayCompletesIt)
{
    // Flat colours as bright as the painter's opacity (the map's frame
    // buffer is drawn without blending).
    g_shaders.createFragmentShaderFromCode(
        "green", "uniform lowp float u_Opacity; void main() { gl_FragColor = vec4(0.0, u_Opacity, 0.0, 1.0); }");
    g_shaders.createFragmentShaderFromCode(
        "red", "uniform lowp float u_Opacity; void main() { gl_FragColor = vec4(u_Opacity, 0.0, 0.0, 1.0); }");
    g_dispatcher.poll();
    const PainterShaderProgramPtr green = g_shaders.getShader("green");
    const PainterShaderProgramPtr red = g_shaders.getShader("red");
    ASSERT_TRUE(green && red);
    m_map->setCameraPosition(Position(98, 100, 7));

    // Without a fade-out the main thread installs it at once.
    m_map->setShader("green", 0.0f, 0.0f);
    EXPECT_EQ(m_map->getShader(), green);
    EXPECT_FALSE(m_map->isSwitchingShader());
    frameAt(0);
    frameAt(1);
    EXPECT_EQ(tilePixel(0, 0), (Rgba{0, 255, 0, 255}));

    // With one the old shader fades out over a second first.
    g_clock.setMicros((m_start + 100) * 1000);
    m_map->setShader("red", 0.0f, 1.0f);
    EXPECT_TRUE(m_map->isSwitchingShader());
    EXPECT_EQ(m_map->getShader(), green);
    EXPECT_EQ(m_map->getNextShader(), red);
    frameAt(600);
    const Rgba half = tilePixel(0, 0);
    EXPECT_NEAR(half[1], 128, 4);
    EXPECT_EQ(half[0], 0);
    frameAt(1200);
    EXPECT_FALSE(m_map->isSwitchingShader());
    EXPECT_EQ(m_map->getShader(), red);
    EXPECT_EQ(m_map->getNextShader(), nullptr);
    frameAt(1201);
    EXPECT_EQ(tilePixel(0, 0), (Rgba{255, 0, 0, 255}));

    // The current name changes nothing; an unknown one takes the shader off.
    m_map->setShader("red", 0.0f, 1.0f);
    EXPECT_FALSE(m_map->isSwitchingShader());
    m_map->setShader("no such shader", 0.0f, 0.0f);
    EXPECT_EQ(m_map->getShader(), nullptr);
    frameAt(1300);
    frameAt(1301);
    EXPECT_EQ(tilePixel(0, 0, 4), GroundColour);
    g_shaders.clear();
}

} // namespace
