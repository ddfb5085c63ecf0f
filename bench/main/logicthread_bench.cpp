// The logic thread of the whole application, run in this process on the
// display the benchmark runs in: with a frame cap its turns a second against
// the capped target, and with no cap the cores the idle client uses (process
// CPU time over wall time) against one core, the drawing thread's.
//   xvfb-run -a -s '-screen 0 1280x720x24' main_bench --benchmark_filter=logic

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/graphicalapplication.h"
#include "app/graphicalapplicationcontext.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "luaapi/luaapi.h"
#include "platform/platformwindow.h"
#include "resources/resourcemanager.h"

namespace {

constexpr int RunMillis = 3500;

bool startApplication()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    setenv("ALSOFT_DRIVERS", "null", 1);
    setenv("CI", "1", 1);
    // Software GL rasterises on worker threads of its own, which a GPU does
    // not have: keep its rasterising on the drawing thread so that the cores
    // counted are the client's own.
    setenv("LP_NUM_THREADS", "0", 1);
    static std::vector<std::string> args{"/proc/self/exe"};
    g_resources.init(args.front().c_str());
    // The widget root is pushed to Lua at start-up: its classes must be bound.
    g_app.setLuaApiRegistration(registerFrameworkLuaApi);
    g_app.init(args, new GraphicalApplicationContext(32, nullptr));
    return true;
}

int64_t cpuMicros()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto micros = [](const timeval& t) { return int64_t(t.tv_sec) * 1000000 + t.tv_usec; };
    return micros(usage.ru_utime) + micros(usage.ru_stime);
}

void logicThread(benchmark::State& state)
{
    static const bool started = startApplication();
    if (!started) {
        state.SkipWithError("needs an X display");
        return;
    }
    const bool capped = state.range(0) != 0;
    uint16_t turns = 0;
    double cores = 0;
    for (auto _ : state) {
        g_window.setVerticalSync(false);
        g_app.setMaxFps(0);
        g_app.setTargetFps(capped ? 60 : 0);
        const int64_t wallStart = Clock::realMicros();
        const int64_t cpuStart = cpuMicros();
        // The processing target follows the cap once a second has closed;
        // the last closed second is read at the end.
        g_dispatcher.scheduleEvent([&] {
            turns = g_app.getProcessingFps();
            g_app.exit();
        }, RunMillis);
        g_app.run();
        cores = double(cpuMicros() - cpuStart) / double(Clock::realMicros() - wallStart);
    }
    if (capped) {
        state.counters["turns"] = turns;
        state.counters["target"] = GraphicalApplication::CappedProcessingFps;
        state.counters["ratio"] = double(turns) / GraphicalApplication::CappedProcessingFps;
    } else {
        state.counters["turns"] = turns;
        state.counters["cores"] = cores;
    }
}

}

BENCHMARK(logicThread)->ArgName("capped")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
