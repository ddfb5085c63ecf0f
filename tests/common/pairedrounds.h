#pragma once

// A benchmark of one piece of work against a reference in the same rounds.
// Every round times the reference and the subject back to back, in an order
// that swaps from round to round, and the benchmark reports the median of
// the rounds' ratios. A machine whose speed drifts (a busy neighbour, a
// clock that steps) moves both halves of a round alike, where two separate
// benchmarks would each see a different part of the drift.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pairedrounds {

template<typename Work>
double secondsOf(Work& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

struct NoWork
{
    void operator()() const {}
};

// The benchmark must be registered with UseManualTime(): its time is the
// subject's, and the counter `ratioName` is subject / reference. `untimed`
// runs after each half, outside the timing (clearing what it left).
template<typename Reference, typename Subject, typename Untimed = NoWork>
void run(benchmark::State& state, Reference&& reference, Subject&& subject, const char* ratioName = "ratio",
         Untimed&& untimed = {})
{
    std::vector<double> ratios;
    bool referenceFirst = true;
    for (auto _ : state) {
        double referenceTime;
        double subjectTime;
        if (referenceFirst) {
            referenceTime = secondsOf(reference);
            untimed();
            subjectTime = secondsOf(subject);
            untimed();
        } else {
            subjectTime = secondsOf(subject);
            untimed();
            referenceTime = secondsOf(reference);
            untimed();
        }
        referenceFirst = !referenceFirst;
        state.SetIterationTime(subjectTime);
        if (referenceTime > 0)
            ratios.push_back(subjectTime / referenceTime);
    }
    state.counters[ratioName] = median(std::move(ratios));
}

} // namespace pairedrounds
