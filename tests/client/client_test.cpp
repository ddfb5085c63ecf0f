// The client's draw hooks: what the frame loop may draw offline and online,
// and the map widget the map pool is drawn through.
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include "client/client.h"
#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "game/game.h"
#include "lua/luabinder.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "view/uimap.h"

namespace {

// Brings up the dispatcher, Lua and the UI for each test. They are globals, so whatever a test
// leaves behind has to be undone in TearDown.
class ClientDrawTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init();
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.registerClass<UIMap, UIWidget>();
        g_ui.init();
    }
    void TearDown() override
    {
        // The game is taken offline and reset while the UI and the Lua state still exist; the UI
        // is then shut down before the Lua state is closed.
        g_game.processDisconnect();
        g_game.resetGameStates();
        g_ui.terminate();
        g_lua.closeLuaState();
    }
};

TEST_F(ClientDrawTest, OfflineNoMapPoolMayBeDrawnAndNoMapWidgetIsKept)
{
    for (const DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::CREATURE_INFORMATION, DrawPoolType::LIGHT,
                                    DrawPoolType::FOREGROUND_MAP})
        EXPECT_FALSE(g_client.canDraw(type)) << int(type);
    // A widget carrying the id is in the tree, so a missing id cannot explain the empty result
    // below.
    const auto map = std::make_shared<UIWidget>();
    map->setId(Client::MapWidgetId);
    g_ui.getRootWidget()->addChild(map);
    g_client.draw(DrawPoolType::MAP);
    EXPECT_FALSE(g_client.getMapWidget());
}

TEST_F(ClientDrawTest, OnlineTheMapWidgetIsFoundByItsIdAndDroppedWhenDestroyedOrOffline)
{
    g_game.processGameStart();
    ASSERT_TRUE(g_game.isOnline());
    EXPECT_TRUE(g_client.canDraw(DrawPoolType::MAP));
    {
        LogCapture log;
        // A game interface without the map widget draws no map, quietly.
        g_client.draw(DrawPoolType::MAP);
        g_client.draw(DrawPoolType::FOREGROUND_MAP);
        EXPECT_FALSE(g_client.getMapWidget());
        EXPECT_EQ(log.text(), "");
    }

    // The map sits one level below the root, so the lookup has to reach nested children.
    const auto panel = std::make_shared<UIWidget>();
    const auto map = std::make_shared<UIMap>();
    map->setId(Client::MapWidgetId);
    panel->addChild(map);
    g_ui.getRootWidget()->addChild(panel);
    g_client.draw(DrawPoolType::MAP);
    EXPECT_EQ(g_client.getMapWidget(), map);

    map->destroy();
    // The test's own shared pointer keeps the destroyed widget in memory, so the client has to let
    // go because of the destruction, not because the pointer expired.
    g_client.preLoad();
    EXPECT_FALSE(g_client.getMapWidget());

    const auto again = std::make_shared<UIMap>();
    again->setId(Client::MapWidgetId);
    g_ui.getRootWidget()->addChild(again);
    g_client.draw(DrawPoolType::MAP);
    EXPECT_EQ(g_client.getMapWidget(), again);
    g_game.processGameEnd();
    // A draw of the light pool alone must be enough to release the widget once the game has ended.
    g_client.draw(DrawPoolType::LIGHT);
    EXPECT_FALSE(g_client.getMapWidget());
    for (const DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::CREATURE_INFORMATION, DrawPoolType::FOREGROUND_MAP})
        EXPECT_FALSE(g_client.canDraw(type)) << int(type);
}

// The frame loop draws the light and foreground map pools on workers while
// the map pool records on the logic thread; each may drop the widget.
TEST_F(ClientDrawTest, PoolsDrawnOnSeveralThreadsDropTheWidgetOnce)
{
    const auto map = std::make_shared<UIMap>();
    map->setId(Client::MapWidgetId);
    g_ui.getRootWidget()->addChild(map);
    // A first login and logout settle what else holds the widget.
    g_game.processGameStart();
    g_client.draw(DrawPoolType::MAP);
    g_game.processGameEnd();
    g_client.draw(DrawPoolType::MAP);
    // Three parties meet here: two workers and this thread. The start barrier releases both draws
    // together, and done holds this thread until both have returned, so the checks do not run
    // beside a draw.
    std::barrier start(3);
    std::barrier done(3);
    // A plain bool is enough: it is written before this thread arrives at start and read after the
    // workers leave it, and the barrier orders the two.
    bool stop = false;
    const auto drawer = [&](DrawPoolType type) {
        for (;;) {
            start.arrive_and_wait();
            if (stop)
                return;
            g_client.draw(type);
            done.arrive_and_wait();
        }
    };
    std::thread light(drawer, DrawPoolType::LIGHT);
    std::thread foreground(drawer, DrawPoolType::FOREGROUND_MAP);
    bool counted = true;
    // How the two draws overlap depends on timing, hence the many rounds. The first wrong count
    // ends the loop, but the workers are still joined below.
    for (int round = 0; round < 30000 && counted; ++round) {
        g_dispatcher.poll();
        // The count must be the same again at the end of the round: a missed release would leave
        // it higher, a double release lower.
        const long held = map.use_count();
        g_game.processGameStart();
        g_client.draw(DrawPoolType::MAP);
        EXPECT_EQ(g_client.getMapWidget(), map);
        g_game.processGameEnd();
        start.arrive_and_wait();
        done.arrive_and_wait();
        EXPECT_FALSE(g_client.getMapWidget());
        g_dispatcher.poll();
        counted = map.use_count() == held;
        EXPECT_TRUE(counted) << "round " << round;
    }
    // Both workers wait at start by now. Without this last arrival they could not see the flag,
    // and the joins would wait forever.
    stop = true;
    start.arrive_and_wait();
    light.join();
    foreground.join();
}

} // namespace
