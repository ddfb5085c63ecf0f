#pragma once

#include <chrono>
#include <functional>
#include <vector>

class WorkerPool;

// How long a run kept its caller waiting, for benchmarks: from the call,
// when the last helper that found work left joined, and when each pass's
// last piece ended; and how long each pass's longest piece took.
struct PassTimings
{
    std::chrono::nanoseconds lastHelperJoined{0};
    std::vector<std::chrono::nanoseconds> passEnded;
    // Per pass, how long its longest piece took.
    std::vector<std::chrono::nanoseconds> longestPiece;
};

// Runs `pieces` pieces of work in `passes` passes: every piece of a pass
// ends, then `afterPass`(pass) runs once, before any piece of the next pass
// starts. The calling thread works too, with at most `helpers` threads of
// `pool` that take the next piece as they get to it, so a thread the pool
// is slow to hand over leaves its share to the others. A thread takes
// first the piece it took first in the first pass, or in its last run of
// as many pieces, where its caches still hold that piece's data. The call
// returns as soon as the last pass has ended; a helper that starts later
// finds nothing left and touches nothing of the caller's. After a piece or
// `afterPass` throws, no further piece or `afterPass` starts, and the first
// exception is rethrown here once the pieces under way have ended.
// `timings`, when given, receives the run's times.
void runInPasses(WorkerPool& pool, unsigned helpers, unsigned pieces, unsigned passes,
                 const std::function<void(unsigned pass, unsigned piece)>& work,
                 const std::function<void(unsigned pass)>& afterPass, PassTimings* timings = nullptr);
