// The map widget's light pool on the test window: daylight leaves the map
// as it is, at night a lit wall brightens the tiles round it.
#include "events/eventdispatcher.h"
#include "lightpoolreset.h"
#include "things/thingtype.h"
#include "uimapdrawtest.h"
#include "view/lightview.h"

namespace {

using Set = assetgen::SyntheticSet;

class LightSceneTest : public UIMapDrawTest
{
protected:
    void SetUp() override
    {
        UIMapDrawTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_mainDispatcher.poll();
        const Position camera(100, 100, 7);
        layField(camera, 9);
        // The synthetic wall gives light 4 of colour 206.
        lay(Set::Wall, Position(102, 100, 7));
        m_map->setCameraPosition(camera);
        m_map->getMapView()->setDrawLights(true);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        g_map.setLight(Light{});
        resetLightPool();
        UIMapDrawTest::TearDown();
    }

    // Frames as the client records them, the light pool while it is on.
    void litFrames()
    {
        for (int frame = 0; frame < 2; ++frame) {
            m_map->updateMapRect();
            m_map->getMapView()->preLoad();
            m_map->draw(DrawPoolType::MAP);
            if (g_drawPool.get(DrawPoolType::LIGHT)->isEnabled())
                m_map->draw(DrawPoolType::LIGHT);
            drawFrame();
        }
    }
};

TEST_F(LightSceneTest, DaylightLeavesTheMapAsWithoutLights)
{
    g_map.setLight(Light{255, 215});
    EXPECT_FALSE(m_map->getMapView()->isDrawingLights());
    litFrames();
    EXPECT_TRUE(rgbaNear(tilePixel(3, 0), GroundColour));
    EXPECT_TRUE(rgbaNear(tilePixel(-6, 0), GroundColour));
}

TEST_F(LightSceneTest, AtNightALitWallBrightensTheTilesRoundIt)
{
    g_map.setLight(Light{40, 215});
    ASSERT_TRUE(m_map->getMapView()->isDrawingLights());
    litFrames();
    const Rgba far = tilePixel(-6, 0);
    const Rgba near = tilePixel(3, 0);
    // Far from the wall the ground takes the world light: 40 of 255.
    EXPECT_TRUE(rgbaNear(far, {40 * 40 / 255, 160 * 40 / 255, 60 * 40 / 255, 255}, 4));
    // Next to it the wall's orange light: (255, 204, 102) at 0.6.
    EXPECT_GT(near[0], far[0] + 10);
    EXPECT_GT(near[1], far[1] + 40);
    EXPECT_TRUE(rgbaNear(near, {40 * 153 / 255, 160 * 122 / 255, 60 * 61 / 255, 255}, 8));
}

} // namespace
