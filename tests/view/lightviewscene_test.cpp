// The map widget's light pool on the test window: daylight leaves the map
// as it is, at night a lit wall brightens the tiles round it.
#include "events/eventdispatcher.h"
#include "lightpoolreset.h"
#include "things/thingtype.h"
#include "uimapdrawtest.h"
#include "view/lightview.h"
#include "lua/luainterface.h"
#include "world/animatedtext.h"
#include "world/attachableobject.h"
#include "world/creature.h"
#include "world/gametextfonts.h"
#include "world/statictext.h"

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

namespace {

// Names, bars and texts over the map at daylight.
class OverlaySceneTest : public LightSceneTest
{
protected:
    void SetUp() override
    {
        LightSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        static const bool s_drawDispatcher = (g_drawDispatcher.init(), true);
        (void)s_drawDispatcher;
        ASSERT_TRUE(useCellsForGameTexts(m_dir));
        // A creature tells Lua of its changes.
        g_lua.registerClass<AttachableObject>();
        g_lua.registerClass<Thing, AttachableObject>();
        g_lua.registerClass<Creature, Thing>();
        g_map.setLight(Light{255, 215});
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        g_drawDispatcher.poll();
        g_gameConfig.terminate();
        LightSceneTest::TearDown();
    }
    void overlayFrames()
    {
        for (int frame = 0; frame < 2; ++frame) {
            m_map->updateMapRect();
            m_map->getMapView()->preLoad();
            m_map->draw(DrawPoolType::MAP);
            g_drawDispatcher.poll();
            m_map->draw(DrawPoolType::CREATURE_INFORMATION);
            m_map->draw(DrawPoolType::FOREGROUND_MAP);
            drawFrame();
        }
    }
    // Whether a pixel of the colour lies in the window's rectangle.
    bool showsColour(const Rect& area, const Rgba& colour) const
    {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (rgbaNear(pixel(x, y), colour, 6))
                    return true;
            }
        }
        return false;
    }
    static Rgba rgba(const Color& color)
    {
        const uint32_t v = color.rgba();
        return {int(v & 0xFF), int(v >> 8 & 0xFF), int(v >> 16 & 0xFF), 255};
    }
};

TEST_F(OverlaySceneTest, NamesOverCreaturesABubbleAndNumbersOverTheMap)
{
    const CreaturePtr rat = Creature::create();
    rat->setId(5);
    rat->setName("Rat");
    rat->setHealthPercent(100);
    g_map.addThing(rat, Position(98, 100, 7));
    g_map.addCreature(rat);
    auto bubble = std::make_shared<StaticText>();
    ASSERT_TRUE(bubble->addMessage("Rat", 1, "squeak"));
    g_map.addStaticText(bubble, Position(103, 97, 7));
    auto number = std::make_shared<AnimatedText>("35", 180);
    g_map.addAnimatedText(number, Position(103, 102, 7));
    overlayFrames();

    // Above the creature's tile its name in its green, the bubble over its
    // tile in its colour, the number rising from its own.
    const Rect aboveRat(CameraLeft - 2 * 32 - 16, CameraTop - 48, 96, 48);
    EXPECT_TRUE(showsColour(aboveRat, rgba(rat->getInformationColor())));
    EXPECT_TRUE(showsColour(Rect(CameraLeft + 3 * 32 - 80, CameraTop - 3 * 32 - 48, 200, 64), rgba(bubble->getColor())));
    EXPECT_TRUE(showsColour(Rect(CameraLeft + 3 * 32 - 16, CameraTop + 2 * 32 - 32, 64, 64), rgba(number->getColor())));
    // The full health bar under the name: its black frame round a fill of the same green.
    const Point bar(CameraLeft - 2 * 32, CameraTop - 2);
    EXPECT_TRUE(rgbaNear(pixel(bar.x + 12, bar.y), Black));
    EXPECT_TRUE(rgbaNear(pixel(bar.x + 2, bar.y + 1), rgba(rat->getInformationColor()), 6));
    EXPECT_TRUE(rgbaNear(pixel(bar.x + 28, bar.y + 2), rgba(rat->getInformationColor()), 6));
    EXPECT_TRUE(rgbaNear(pixel(bar.x + 12, bar.y + 3), Black));
    EXPECT_FALSE(showsColour(Rect(CameraLeft + 5 * 32, CameraTop - 96, 64, 48), rgba(rat->getInformationColor())))
        << "nothing elsewhere";
}

} // namespace
