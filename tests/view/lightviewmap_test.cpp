// A map view's light: the ambient light from the world light, the camera
// floor and the minimum, and the light pass over the visible floors, read
// back from the light map.
#include <thread>
#include <vector>

#include "events/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/gltest.h"
#include "lightpoolreset.h"
#include "mapviewfixture.h"
#include "things/thingtype.h"
#include "view/lightview.h"

namespace {

using mapviewfixture::Lamp;
using mapviewfixture::Roof;

const Position Camera(100, 100, 7);

using MapLightsBase = WithDrawPools<MapViewFixture<GLTest>, DrawPoolType::LIGHT>;

class MapLightsTest : public MapLightsBase
{
protected:
    void SetUp() override
    {
        MapLightsBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_mainDispatcher.poll();
        mapviewfixture::writeLightTypes(m_dir.file("lights.dat"));
        ASSERT_TRUE(g_things.loadDat("lights.dat"));
        m_view->setCameraPosition(Camera);
        g_map.setLight(Light{0, 215});
        m_view->setDrawLights(true);
    }
    void TearDown() override
    {
        if (IsSkipped())
            return;
        g_map.setLight(Light{});
        resetLightPool();
        MapLightsBase::TearDown();
    }

    // The red channel of the light map's cell under a position.
    struct Cell
    {
        Position position;
        int red;
    };
    std::vector<int> lightAt(const std::vector<Position>& positions)
    {
        m_view->updateVisibleTiles();
        const LightViewPtr& lights = m_view->getLightView();
        std::vector<int> red;
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            lights->resetSources();
            m_view->drawLights();
            lights->updateLightMap();
            const int width = lights->getMapSize().width();
            const int tile = lights->getTileSize();
            for (const Position& position : positions) {
                const Point at = m_view->toFramePoint(position);
                red.push_back(lights->getBackBuffer()[((at.y / tile) * width + at.x / tile) * 4]);
            }
        });
        return red;
    }

    const LightView& lights() const { return *m_view->getLightView(); }
};

TEST_F(MapLightsTest, TheAmbientLightIsTheWorldsRaisedToTheMinimum)
{
    const struct
    {
        Light world;
        float minimum;
        uint8_t cameraZ;
        bool active;
        int red;
        int green;
    } cases[] = {
        {{40, 215}, 0.5f, 7, true, 127, 127},
        {{40, 215}, 0.0f, 7, true, 40, 40},
        // Below the sea floor: darkness of white, raised to the minimum.
        {{200, 36}, 0.5f, 8, true, 127, 127},
        {{200, 36}, 0.0f, 7, true, 40, 0},
        // Daylight: nothing to draw, the light pool is off.
        {{255, 215}, 0.0f, 7, false, 255, 255},
        {{249, 215}, 0.0f, 7, true, 249, 249},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.world.intensity) << " min " << c.minimum << " z " << int(c.cameraZ));
        m_view->setCameraPosition(Position(100, 100, c.cameraZ));
        g_map.setLight(c.world);
        m_view->setMinimumAmbientLight(c.minimum);
        EXPECT_EQ(lights().isActive(), c.active);
        EXPECT_EQ(m_view->isDrawingLights(), c.active);
        EXPECT_EQ(lights().isPoolEnabled(), c.active);
        EXPECT_EQ(static_cast<int>(lights().getAmbientColor().r() * 255.f + 0.5f), c.red);
        EXPECT_EQ(static_cast<int>(lights().getAmbientColor().g() * 255.f + 0.5f), c.green);
    }
    // At night with lights off the pool stays off.
    m_view->setDrawLights(false);
    EXPECT_FALSE(lights().isPoolEnabled());
    EXPECT_FALSE(m_view->isDrawingLights());
}

TEST_F(MapLightsTest, TurningLightsOnSizesTheLightMapToTheDrawArea)
{
    EXPECT_EQ(lights().getMapSize(), m_view->getDrawDimension());
    EXPECT_EQ(lights().getTileSize(), m_view->getTileSize());
}

TEST_F(MapLightsTest, ALightMapAskedForTooEarlyOrWhileOffIsSizedBeforeTheNextFrame)
{
    // A view made and lit on the logic thread before the main thread has
    // made its texture: the resize waits, and the next frame's preparation
    // sizes the map.
    MapViewPtr early;
    std::thread([&] {
        early = std::make_shared<MapView>();
        early->setCameraPosition(Camera);
        early->setDrawLights(true);
    }).join();
    EXPECT_FALSE(early->getLightView()->getMapSize().isValid());
    g_mainDispatcher.poll();
    early->preLoad();
    EXPECT_EQ(early->getLightView()->getMapSize(), early->getDrawDimension());

    // The view grows in daylight, when the light pool is off; at night the
    // light map takes the new size.
    g_map.setLight(Light{255, 215});
    m_view->setVisibleDimension(Size(21, 15));
    g_map.setLight(Light{40, 215});
    ASSERT_TRUE(m_view->isDrawingLights());
    m_view->preLoad();
    EXPECT_EQ(lights().getMapSize(), m_view->getDrawDimension());
    EXPECT_EQ(lights().getTileSize(), m_view->getTileSize());
}

TEST_F(MapLightsTest, AHigherFloorsBlockerHidesTheLightsBelowItNotItsOwn)
{
    const Position lamp(105, 100, 7);
    const Position east(106, 100, 7);
    lay(Lamp, lamp);
    const std::vector<int> lit = lightAt({lamp, east});
    ASSERT_GT(lit[0], lit[1]);
    ASSERT_GT(lit[1], 0);

    // The roof over the lamp's cell on floor 6.
    const Position roof(106, 101, 6);
    lay(Roof, roof);
    EXPECT_EQ(lightAt({lamp, east}), (std::vector<int>{0, lit[1]}));

    // A light beside it on the roof's floor still lights it.
    lay(Lamp, Position(107, 101, 6));
    const std::vector<int> beside = lightAt({lamp, east});
    // (The item's light stands a pixel off the cell's centre.)
    EXPECT_NEAR(beside[0], lit[1], 4);
    EXPECT_NEAR(beside[1], lit[0], 4);
}

TEST_F(MapLightsTest, WithLightsOffNoBlockerIsCollected)
{
    lay(Lamp, Position(105, 100, 7));
    lay(Roof, Position(106, 101, 6));
    m_view->setDrawLights(false);
    m_view->updateVisibleTiles();
    for (const FloorTiles& floor : m_view->getFloors())
        EXPECT_TRUE(floor.lightBlocking.empty());
    m_view->setDrawLights(true);
    EXPECT_EQ(lightAt({Position(105, 100, 7)}), std::vector<int>{0}) << "turning them on rebuilds with blockers";
}

TEST_F(MapLightsTest, InFullLightNoBlockerIsCollectedAndNightfallAsksForARebuild)
{
    lay(Lamp, Position(105, 100, 7));
    lay(Roof, Position(106, 101, 6));
    // Told of the world light, as a view on the screen is.
    g_map.addMapView(m_view);
    g_map.setLight(Light{255, 215});
    ASSERT_FALSE(m_view->isDrawingLights());
    m_view->updateVisibleTiles();
    for (const FloorTiles& floor : m_view->getFloors())
        EXPECT_TRUE(floor.lightBlocking.empty());
    g_map.setLight(Light{40, 215});
    EXPECT_TRUE(m_view->isRebuildRequested());
    m_view->preLoad();
    EXPECT_FALSE(m_view->getFloors()[6].lightBlocking.empty());
    g_map.removeMapView(m_view);
}

} // namespace

namespace {

TEST_F(MapLightsTest, FloorsFadingOutBlockNothingAndAFadedOutFloorEndsThePass)
{
    m_view->setFloorViewMode(Kvn::FloorViewModeFade);
    m_view->setFloorFading(1000);
    const Position lamp(105, 100, 7);
    const Position lit(107, 100, 7);
    lay(Lamp, lamp);
    lay(Roof, Position(106, 101, 6));
    // A lamp on floor 6 over the cell of `lit`.
    lay(Lamp, Position(108, 101, 6));
    const std::vector<int> before = lightAt({lamp, lit});
    EXPECT_LT(before[0], 60) << "the roof blocks the lamp below it while floor 6 is shown";
    EXPECT_GT(before[1], 120);

    // A step under a roof: the floors above 7 fade out.
    lay(Roof, Position(102, 101, 6));
    m_view->setCameraPosition(Position(101, 100, 7));
    m_view->updateVisibleTiles();
    ASSERT_EQ(m_view->getCachedFirstVisibleFloor(), 7);
    ASSERT_EQ(m_view->getFloorFadeDirection(), MapView::FadeDisappearing);
    passTime(400);
    const std::vector<int> fading = lightAt({lamp, lit});
    EXPECT_GT(fading[0], 120) << "a fading floor blocks nothing";
    EXPECT_EQ(fading[1], before[1]);

    passTime(700);
    const std::vector<int> faded = lightAt({lamp, lit});
    EXPECT_GT(faded[0], 120);
    EXPECT_LT(faded[1], 80) << "floor 6's lamp is gone with its floor";
}

} // namespace
