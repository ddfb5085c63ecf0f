// Live reload: a changed file of a watched module reloads that module on
// the thread that polls g_dispatcher. Live reload stays on once enabled, so
// one test covers it.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/waitfor.h"
#include "core/clock.h"
#include "core/workerpool.h"
#include "moduletest.h"
#include "stdext/string.h"

using namespace moduletest;

namespace {

class ModuleReloadTest : public ModulesTest
{
protected:
    void writeTracingModule(const std::string& directory, const std::string& name, const std::string& extra = "")
    {
        writeTreeFile(directory + "/" + name + ".kzmod", "Module\n  name: " + name + "\n  scripts: [main]\n"
                                                         "  @onLoad: trace('load " + name + "')\n"
                                                         "  @onUnload: trace('unload " + name + "')\n" + extra);
        writeTreeFile(directory + "/main.lua", "trace('" + name + "')\n");
    }

    // Moves a file's modification time well past what was recorded.
    void touch(const std::string& path)
    {
        const fs::path file = root() / "tree" / path;
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(++m_touches * 10));
    }

    static size_t traceCount(const std::string& text) { return std::count(traces().begin(), traces().end(), text); }

    // Runs the logic thread's loop until the condition holds.
    template<typename Condition>
    static bool pollUntil(Condition condition)
    {
        return waitFor([&condition] {
            g_clock.update();
            g_dispatcher.poll();
            return condition();
        }, std::chrono::seconds(30));
    }

private:
    int m_touches{0};
};

} // namespace

TEST_F(ModuleReloadTest, ChangedFilesReloadTheirModules)
{
    if (g_modules.isAutoReloadEnabled())
        GTEST_SKIP() << "live reload was switched on earlier in this process and cannot be switched on again";
    writeTracingModule("alpha", "alpha");
    writeTracingModule("beta", "beta", "  dependencies: [alpha]\n");
    writeTracingModule("gamma", "gamma");
    writeTracingModule("frozen", "frozen", "  reloadable: false\n");
    // Watched files are found under the module's name only.
    writeTracingModule("elsewhere", "misnamed");
    g_modules.discoverModules();
    ASSERT_TRUE(g_modules.getModule("beta")->load());
    ASSERT_TRUE(g_modules.getModule("frozen")->load());

    {
        LogCapture log;
        g_modules.enableAutoReload();
        g_modules.enableAutoReload();
        EXPECT_EQ(log.count("WARNING: ERROR: unable to find any file for module(misnamed)"), 1u) << log.text();
    }
    EXPECT_TRUE(g_modules.isAutoReloadEnabled());

    // A module with a loaded dependant reloads; the dependant stays loaded.
    traces().clear();
    {
        LogCapture log;
        touch("alpha/main.lua");
        ASSERT_TRUE(pollUntil([] { return traceCount("load alpha") == 1; }));
        EXPECT_EQ(log.count("Reloading alpha"), 1u) << log.text();
    }
    EXPECT_EQ(traces(), (std::vector<std::string>{"unload alpha", "alpha", "load alpha"}));
    EXPECT_TRUE(g_modules.getModule("beta")->isLoaded());

    // Two modules changed at once are both reloaded, one scan each; one that
    // was not loaded loads.
    traces().clear();
    touch("frozen/main.lua");
    touch("beta/main.lua");
    touch("gamma/gamma.kzmod");
    ASSERT_TRUE(pollUntil([] { return traceCount("load beta") == 1 && traceCount("load gamma") == 1; }));
    EXPECT_EQ(traceCount("unload beta"), 1u);
    EXPECT_EQ(traceCount("unload gamma"), 0u);
    EXPECT_TRUE(g_modules.getModule("gamma")->isLoaded());

    // Each change reloads once.
    touch("alpha/alpha.kzmod");
    ASSERT_TRUE(pollUntil([] { return traceCount("load alpha") == 1; }));
    EXPECT_EQ(traceCount("load beta"), 1u);
    EXPECT_EQ(traceCount("load gamma"), 1u);
    EXPECT_EQ(traceCount("unload frozen"), 0u);

    // clear() destroys the modules here, on the logic thread, even while a
    // scan waits behind busy workers: scans name modules, they hold none.
    const std::weak_ptr<Module> watched = g_modules.getModule("gamma");
    std::atomic<bool> release{false};
    std::vector<std::future<void>> busy;
    for (unsigned i = 0; i < g_workerPool.getThreadCount(); ++i)
        busy.push_back(g_workerPool.submit([&release] {
            while (!release.load())
                stdext::millisleep(1);
        }));
    // Two check periods: a scan is queued behind the busy workers by then.
    const int64_t queued = Clock::realMillis() + 1200;
    pollUntil([queued] { return Clock::realMillis() > queued; });
    g_modules.clear();
    EXPECT_TRUE(watched.expired());
    release.store(true);
    for (auto& task : busy)
        task.wait();
}
