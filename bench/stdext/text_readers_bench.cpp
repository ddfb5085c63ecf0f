/*
 * Times stdext::cast turning text into colours, points, sizes and rectangles. Thin wrappers fix
 * the target type of one template, because the capture macro needs a plain function name, and the
 * registrations at the end pair each wrapper with one input text. Accepted spellings and malformed
 * ones go through the same loop.
 */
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
        // The result is only kept from being optimised away, not checked, so a text that stops
        // being accepted changes the timing without failing the run.
        const bool ok = stdext::cast(text, value);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(value);
    }
}

void readColor(benchmark::State& state, const std::string& text) { readText<Color>(state, text); }
void readPoint(benchmark::State& state, const std::string& text) { readText<Point>(state, text); }
void readSize(benchmark::State& state, const std::string& text) { readText<Size>(state, text); }
void readRect(benchmark::State& state, const std::string& text) { readText<Rect>(state, text); }

} // namespace

BENCHMARK_CAPTURE(readColor, hex6, std::string("#3c78d8"));
BENCHMARK_CAPTURE(readColor, hex8, std::string("#3c78d8cc"));
BENCHMARK_CAPTURE(readColor, constant, std::string("darkGray"));
BENCHMARK_CAPTURE(readColor, cssName, std::string("lightgoldenrodyellow"));
BENCHMARK_CAPTURE(readColor, rgba, std::string("rgba(10, 20, 30, 0.5)"));
BENCHMARK_CAPTURE(readColor, hsl, std::string("hsl(210deg, 60%, 40%)"));
BENCHMARK_CAPTURE(readColor, rejected, std::string("nosuchcolour"));
BENCHMARK_CAPTURE(readPoint, point, std::string("120 -45"));
BENCHMARK_CAPTURE(readSize, size, std::string("800 600"));
BENCHMARK_CAPTURE(readRect, rect, std::string("10 20 300 200"));
BENCHMARK_CAPTURE(readRect, rectRejected, std::string("10 20 300"));
