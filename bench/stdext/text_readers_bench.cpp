#include <benchmark/benchmark.h>

#include <string>

#include "stdext/cast.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// Markup and style files are full of colour and geometry values; these are
// the readers every value goes through.

namespace {

template<typename T>
void readText(benchmark::State& state, const std::string& text)
{
    T value;
    for (auto _ : state) {
        const bool ok = stdext::cast(text, value);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(value);
    }
}

} // namespace

BENCHMARK_CAPTURE(readText<Color>, hex6, std::string("#3c78d8"));
BENCHMARK_CAPTURE(readText<Color>, hex8, std::string("#3c78d8cc"));
BENCHMARK_CAPTURE(readText<Color>, constant, std::string("darkGray"));
BENCHMARK_CAPTURE(readText<Color>, cssName, std::string("lightgoldenrodyellow"));
BENCHMARK_CAPTURE(readText<Color>, rgba, std::string("rgba(10, 20, 30, 0.5)"));
BENCHMARK_CAPTURE(readText<Color>, hsl, std::string("hsl(210deg, 60%, 40%)"));
BENCHMARK_CAPTURE(readText<Color>, rejected, std::string("nosuchcolour"));
BENCHMARK_CAPTURE(readText<Point>, point, std::string("120 -45"));
BENCHMARK_CAPTURE(readText<Size>, size, std::string("800 600"));
BENCHMARK_CAPTURE(readText<Rect>, rect, std::string("10 20 300 200"));
BENCHMARK_CAPTURE(readText<Rect>, rectRejected, std::string("10 20 300"));
