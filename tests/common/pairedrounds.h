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

// The times of every round's two halves, and the ratios of the rounds
// whose reference took any time.
struct Rounds
{
    std::vector<double> reference;
    std::vector<double> subject;
    std::vector<double> ratios;
};

// The rounds of run(), for a benchmark that reports more than the median
// ratio. Untimed: `beforeReference` and `beforeSubject` right before their
// halves, `afterHalf` after each half, `afterRound` after both. The
// benchmark must be registered with UseManualTime(): its time is the
// subject's.
template<typename BeforeReference, typename Reference, typename BeforeSubject, typename Subject, typename AfterHalf,
         typename AfterRound>
Rounds timeRounds(benchmark::State& state, BeforeReference&& beforeReference, Reference&& reference,
                  BeforeSubject&& beforeSubject, Subject&& subject, AfterHalf&& afterHalf, AfterRound&& afterRound)
{
    Rounds rounds;
    bool referenceFirst = true;
    for (auto _ : state) {
        double referenceTime = 0;
        double subjectTime = 0;
        for (int half = 0; half < 2; ++half) {
            if ((half == 0) == referenceFirst) {
                beforeReference();
                referenceTime = secondsOf(reference);
            } else {
                beforeSubject();
                subjectTime = secondsOf(subject);
            }
            afterHalf();
        }
        referenceFirst = !referenceFirst;
        state.SetIterationTime(subjectTime);
        rounds.reference.push_back(referenceTime);
        rounds.subject.push_back(subjectTime);
        if (referenceTime > 0)
            rounds.ratios.push_back(subjectTime / referenceTime);
        afterRound();
    }
    return rounds;
}

// The benchmark must be registered with UseManualTime(): its time is the
// subject's, and the counter `ratioName` is subject / reference. `untimed`
// runs after each half, outside the timing (clearing what it left).
template<typename Reference, typename Subject, typename Untimed = NoWork>
void run(benchmark::State& state, Reference&& reference, Subject&& subject, const char* ratioName = "ratio",
         Untimed&& untimed = {})
{
    state.counters[ratioName] =
        median(timeRounds(state, NoWork{}, reference, NoWork{}, subject, untimed, NoWork{}).ratios);
}

} // namespace pairedrounds
