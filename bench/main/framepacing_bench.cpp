// Frame pacing of the main thread: the real window under the display the
// benchmark runs in, each frame a poll, an empty replay of the draw pools,
// a swap and the frame counter's sleep. Reports the mean frame time and its
// jitter (standard deviation) against the target, and the deviation from the
// target that 99 % of the frames stay within.
//   xvfb-run -a -s '-screen 0 1280x720x24' main_bench

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "app/graphicalapplication.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "platform/platformwindow.h"

namespace {

bool openWindow()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    g_dispatcher.init();
    g_mainDispatcher.init();
    g_window.init();
    g_window.show();
    g_graphics.init();
    g_drawPool.init(32);
    return true;
}

void framePacing(benchmark::State& state)
{
    static const bool windowOpen = openWindow();
    if (!windowOpen) {
        state.SkipWithError("needs an X display");
        return;
    }
    const auto target = static_cast<uint16_t>(state.range(0));
    FrameCounter counter(target);
    std::vector<double> frameMillis;
    frameMillis.reserve(static_cast<size_t>(state.max_iterations));

    counter.resetLastFrame();
    int64_t last = Clock::realMicros();
    for (auto _ : state) {
        g_clock.update();
        g_mainDispatcher.poll();
        g_window.poll();
        g_graphics.resize(g_window.getSize());
        g_drawPool.draw();
        g_window.swapBuffers();
        counter.update();
        const int64_t now = Clock::realMicros();
        frameMillis.push_back(static_cast<double>(now - last) / 1000.0);
        last = now;
    }

    const double mean = std::accumulate(frameMillis.begin(), frameMillis.end(), 0.0) / static_cast<double>(frameMillis.size());
    double variance = 0.0;
    for (const double ms : frameMillis)
        variance += (ms - mean) * (ms - mean);
    variance /= static_cast<double>(frameMillis.size());

    state.counters["target_ms"] = 1000.0 / target;
    state.counters["mean_ms"] = mean;
    state.counters["jitter_ms"] = std::sqrt(variance);
    state.counters["fps"] = 1000.0 / mean;

    std::vector<double> deviations;
    deviations.reserve(frameMillis.size());
    for (const double ms : frameMillis)
        deviations.push_back(std::abs(ms - 1000.0 / target));
    const auto p99 = deviations.begin() + static_cast<std::ptrdiff_t>(deviations.size() * 99 / 100);
    std::nth_element(deviations.begin(), p99, deviations.end());
    state.counters["p99_deviation_ms"] = *p99;
}

}

BENCHMARK(framePacing)->Arg(60)->Arg(144)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
