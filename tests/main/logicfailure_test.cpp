#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

#include "clientprocess.h"
#include "core/graphicalapplication.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

namespace {

// The map is always due, and preparing it fails as broken game data would.
class FailingDrawEvents : public ApplicationDrawEvents
{
public:
    std::atomic<int> preLoads{0};

    void preLoad() override
    {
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

TEST(LogicThread, AnExceptionStopsTheApplicationInsteadOfLeavingTheLoopRunning)
{
    if (!hasDisplay())
        GTEST_SKIP() << "needs an X display";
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

    // Returns only because the failure stopped the application.
    g_app.run();
    EXPECT_EQ(events->preLoads, 1);
    EXPECT_FALSE(g_app.isRunning());

    g_app.deinit();
    EXPECT_TRUE(logged);
    g_app.terminate();
    EXPECT_TRUE(g_app.isTerminated());
    g_logger.setOnLog(nullptr);
}

}
