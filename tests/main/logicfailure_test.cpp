/*
 * Runs the real application object in-process with draw events whose map preparation throws, and
 * checks that the failure ends the main loop instead of hanging or escaping. Before that it
 * doubles the interface scale and restores it, comparing the root widget and the foreground pool
 * with the viewport. The steps share global singletons, so their order matters: init, scaling,
 * run, deinit, terminate.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "clientprocess.h"
#include "core/graphicalapplication.h"
#include "core/logger.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"
#include "resources/resourcemanager.h"

namespace {

// The map is always due, and preparing it fails as broken game data would.
class FailingDrawEvents : public ApplicationDrawEvents
{
public:
    std::atomic<int> preLoads{0};

    void preLoad() override
    {
        // Counted before the throw, so a failed attempt still shows and a second one would make it
        // 2.
        ++preLoads;
        throw std::runtime_error("map data lost");
    }
    void draw(DrawPoolType) override {}
    bool canDraw(DrawPoolType type) const override { return type == DrawPoolType::MAP; }
    bool isLoadingAsyncTexture() override { return false; }
    bool isAsyncTextureRequired() override { return false; }
    void onLoadingAsyncTextureChange(bool) override {}
    void doMapScreenshot(std::string) override {}
};

TEST(GraphicalApplication, ScalesTheInterfaceAndStopsWhenALogicTurnFails)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    // Selects OpenAL Soft's silent backend, replacing any value already set; it has to precede
    // init to affect audio start-up.
    setenv("ALSOFT_DRIVERS", "null", 1);

    std::atomic<bool> logged{false};
    g_logger.setOnLog([&](Fw::LogLevel level, const std::string& text, int64_t) {
        if (level == Fw::LogError && text.find("map data lost") != std::string::npos)
            logged = true;
    });

    std::vector<std::string> args{ClientProcess::binary().string()};
    g_resources.init(args.front().c_str());
    auto events = std::make_shared<FailingDrawEvents>();
    g_app.init(args, new GraphicalApplicationContext(32, events));

    // The user interface is laid out at the scaled size, its pool likewise.
    const Size viewport = g_graphics.getViewport();
    // With an empty viewport the size comparisons below could pass as 0 equals 0.
    ASSERT_FALSE(viewport.isEmpty());
    g_app.setHUDScale(2.0f);
    EXPECT_TRUE(g_app.isScaled());
    // Integer division rounds down: a width of 1025 gives 512.
    const Size half(viewport.width() / 2, viewport.height() / 2);
    EXPECT_EQ(g_ui.getRootWidget()->getRect().size(), half);
    EXPECT_EQ(g_drawPool.get(DrawPoolType::FOREGROUND)->getFrameBufferSize(), half);
    g_app.setHUDScale(1.0f);
    EXPECT_EQ(g_ui.getRootWidget()->getRect().size(), viewport);

    // Returns only because the failure stopped the application.
    g_app.run();
    EXPECT_EQ(events->preLoads, 1);
    EXPECT_FALSE(g_app.isRunning());

    g_app.deinit();
    EXPECT_TRUE(logged);
    g_app.terminate();
    EXPECT_TRUE(g_app.isTerminated());
    // The callback captures the local flag by reference, so it must not outlive this test.
    g_logger.setOnLog(nullptr);
}

}
