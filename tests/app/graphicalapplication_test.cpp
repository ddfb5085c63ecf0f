#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "app/graphicalapplicationcontext.h"
#include "core/logger.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "lua/luainterface.h"
#include "platform/platformwindow.h"
#include "resources/resourcemanager.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace {

bool hasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Watches the logic thread's pacing from its own turns: first capped (the
// graphics have a target), then, once the target is reset, unpaced. When
// both were seen the map becomes due, and preparing it fails as broken game
// data would.
class ProbeDrawEvents : public ApplicationDrawEvents
{
public:
    std::atomic<int> preLoads{0};
    std::atomic<bool> sawCapped{false};
    std::atomic<bool> sawUnpaced{false};
    std::atomic<bool> gaveUp{false};

    void preLoad() override
    {
        ++preLoads;
        throw std::runtime_error("map data lost");
    }
    void draw(DrawPoolType) override {}
    bool canDraw(DrawPoolType type) const override
    {
        if (type != DrawPoolType::MAP)
            return false;
        const_cast<ProbeDrawEvents*>(this)->observe();
        return sawUnpaced || gaveUp;
    }
    bool isLoadingAsyncTexture() override { return false; }
    bool isAsyncTextureRequired() override { return false; }
    void onLoadingAsyncTextureChange(bool) override {}
    void doMapScreenshot(std::string) override {}

private:
    void observe()
    {
        const uint16_t target = g_app.getProcessingTargetFps();
        if (!sawCapped && target == GraphicalApplication::CappedProcessingFps) {
            sawCapped = true;
            g_app.resetTargetFps();
        } else if (sawCapped && target == 0) {
            sawUnpaced = true;
        }
        if (std::chrono::steady_clock::now() - m_start > std::chrono::seconds(60))
            gaveUp = true;
    }

    std::chrono::steady_clock::time_point m_start{std::chrono::steady_clock::now()};
};

TEST(GraphicalApplication, ScalesPacesAndStopsWhenALogicTurnFails)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
    setenv("ALSOFT_DRIVERS", "null", 1);

    std::atomic<bool> logged{false};
    std::atomic<int> refusedScales{0};
    g_logger.setOnLog([&](Fw::LogLevel level, const std::string& text, int64_t) {
        if (level == Fw::LogError && text.find("map data lost") != std::string::npos)
            logged = true;
        if (level == Fw::LogWarning && text.find("setHUDScale: refused the scale") != std::string::npos)
            ++refusedScales;
    });

    std::vector<std::string> args{std::filesystem::read_symlink("/proc/self/exe").string()};
    g_resources.init(args.front().c_str());
    auto events = std::make_shared<ProbeDrawEvents>();
    // The root widget takes its Lua class; the framework's interface is
    // a layer above.
    g_app.setLuaApiRegistration([] { g_lua.registerClass<UIWidget>(); });
    g_app.init(args, new GraphicalApplicationContext(32, events));

    // The user interface is laid out at the scaled size, its pool likewise.
    const Size viewport = g_graphics.getViewportSize();
    ASSERT_FALSE(viewport.isEmpty());
    g_app.setHUDScale(2.0f);
    EXPECT_TRUE(g_app.isScaled());
    const Size half(viewport.width() / 2, viewport.height() / 2);
    EXPECT_EQ(g_ui.getRootWidget()->getRect().size(), half);
    EXPECT_EQ(g_drawPool.get(DrawPoolType::FOREGROUND)->getFrameBufferSize(), half);
    g_app.setHUDScale(1.0f);
    EXPECT_EQ(g_ui.getRootWidget()->getRect().size(), viewport);
    // A scale that would divide by zero or overflow the laid-out size is
    // refused with a warning, and the one in force stays.
    g_app.setHUDScale(1.5f);
    const Size scaled = g_ui.getRootWidget()->getRect().size();
    const float refused[] = {0.0f, -2.0f, std::nanf(""), 1e-30f, std::numeric_limits<float>::infinity()};
    for (const float scale : refused) {
        g_app.setHUDScale(scale);
        EXPECT_EQ(g_window.getDisplayDensity(), 1.5f) << scale;
        EXPECT_EQ(g_ui.getRootWidget()->getRect().size(), scaled) << scale;
    }
    g_app.setHUDScale(1.0f);

    // Returns only because the failure stopped the application.
    g_app.run();
    EXPECT_FALSE(events->gaveUp);
    EXPECT_TRUE(events->sawCapped);
    EXPECT_TRUE(events->sawUnpaced);
    EXPECT_EQ(events->preLoads, 1);
    EXPECT_FALSE(g_app.isRunning());

    g_app.deinit();
    EXPECT_TRUE(logged);
    EXPECT_EQ(refusedScales, 5);
    g_app.terminate();
    EXPECT_TRUE(g_app.isTerminated());
    g_logger.setOnLog(nullptr);
}

}
