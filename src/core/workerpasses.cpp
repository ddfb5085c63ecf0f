#include "core/workerpasses.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "core/workerpool.h"

namespace {

// Passes end within microseconds of each other: a thread that waits for one
// spins a little, then yields for a while (on a busy machine the thread it
// waits for may need its processor), and only then sleeps, which would cost
// it a wake-up.
constexpr auto SpinTime = std::chrono::microseconds(20);
constexpr auto YieldTime = std::chrono::microseconds(200);

void pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Returns once `counter` exceeds `value`.
void waitBeyond(const std::atomic<unsigned>& counter, unsigned value)
{
    const auto start = std::chrono::steady_clock::now();
    while (counter.load(std::memory_order_acquire) <= value) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited < SpinTime) {
            for (int i = 0; i < 64; ++i)
                pause();
        } else if (waited < YieldTime) {
            std::this_thread::yield();
        } else {
            for (unsigned now = counter.load(std::memory_order_acquire); now <= value;
                 now = counter.load(std::memory_order_acquire))
                counter.wait(now, std::memory_order_acquire);
            return;
        }
    }
}

constexpr unsigned NoPiece = ~0u;

// The piece a thread took first in its last run, and of how many.
struct Habit
{
    unsigned pieces = 0;
    unsigned piece = 0;
};
thread_local Habit t_habit;

// What the caller and its helpers share; a late helper holds it alive, and
// the caller's functions are called only for a claimed piece.
struct PassRun
{
    PassRun(unsigned pieces, unsigned passes, const std::function<void(unsigned, unsigned)>& work,
            const std::function<void(unsigned)>& afterPass, bool timed) :
        pieces(pieces), passes(passes), work(&work), afterPass(&afterPass), passEnded(timed ? passes : 0)
    {
    }

    std::chrono::nanoseconds sinceStart() const { return std::chrono::steady_clock::now() - start; }

    // A helper starts; one that comes after the last piece was taken does
    // not count.
    void join()
    {
        if (passEnded.empty() || claimed.load(std::memory_order_relaxed) >= pieces * passes)
            return;
        raise(lastJoined, sinceStart().count());
    }

    static void raise(std::atomic<int64_t>& value, int64_t to)
    {
        for (int64_t last = value.load(std::memory_order_relaxed);
             last < to && !value.compare_exchange_weak(last, to, std::memory_order_relaxed);) {
        }
    }

    void fail()
    {
        std::lock_guard lock(errorMutex);
        if (!error)
            error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
    }

    void finishPiece(unsigned pass)
    {
        // A piece of the next pass waits for this one: the count reaches a
        // multiple of `pieces` exactly when a pass has ended.
        const unsigned finished = finishedPieces.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (finished != (pass + 1) * pieces)
            return;
        if (!passEnded.empty())
            passEnded[pass] = sinceStart();
        if (pass + 1 < passes && !failed.load(std::memory_order_relaxed)) {
            try {
                (*afterPass)(pass);
            } catch (...) {
                fail();
            }
        }
        openPasses.store(pass + 2, std::memory_order_release);
        openPasses.notify_all();
    }

    bool claim(unsigned pass, unsigned piece)
    {
        std::atomic<bool>& flag = taken[pass * pieces + piece];
        if (flag.load(std::memory_order_relaxed) || flag.exchange(true, std::memory_order_relaxed))
            return false;
        claimed.fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    void runPiece(unsigned pass, unsigned piece)
    {
        const auto began = passEnded.empty() ? std::chrono::nanoseconds(0) : sinceStart();
        if (!failed.load(std::memory_order_relaxed)) {
            try {
                (*work)(pass, piece);
            } catch (...) {
                fail();
            }
        }
        if (!passEnded.empty())
            raise(longestPiece[pass], (sinceStart() - began).count());
        finishPiece(pass);
    }

    // Takes pieces until none is left, in pass order: in each pass first
    // the piece this thread took first in the first pass (or in its last
    // run of as many pieces), whose data its caches still hold, then what
    // is left, in order. A pass's pieces are taken only once it is open,
    // so a thread that sleeps meanwhile holds up none of them.
    void take()
    {
        const unsigned total = pieces * passes;
        unsigned own = t_habit.pieces == pieces ? t_habit.piece : NoPiece;
        bool tookFirst = false;
        for (unsigned pass = 0; pass < passes; ++pass) {
            if (claimed.load(std::memory_order_relaxed) >= total)
                break;
            waitBeyond(openPasses, pass);
            if (own != NoPiece && claim(pass, own)) {
                tookFirst = tookFirst || pass == 0;
                runPiece(pass, own);
            }
            for (;;) {
                const unsigned next = cursors[pass].next.fetch_add(1, std::memory_order_relaxed);
                if (next >= pieces)
                    break;
                if (!claim(pass, next))
                    continue;
                if (pass == 0 && !tookFirst) {
                    own = next;
                    tookFirst = true;
                }
                runPiece(pass, next);
            }
        }
        if (tookFirst)
            t_habit = {pieces, own};
    }

    void waitForTheEnd() { waitBeyond(openPasses, passes); }

    // Every thread that joins asks for up to two more helpers: a post wakes
    // one thread and costs the poster some microseconds, so the caller
    // starts working after two posts, not after one for each helper. Each
    // helper takes pieces as soon as it runs: one the pool wakes late finds
    // the others have taken its share.
    void spread(WorkerPool& pool, const std::shared_ptr<PassRun>& self)
    {
        unsigned posts = 0;
        while (posts < 2 && claimed.load(std::memory_order_relaxed) < pieces * passes &&
               toPost.fetch_sub(1, std::memory_order_relaxed) > 0)
            ++posts;
        pool.detachCopies(posts, [&pool, self] {
            self->join();
            self->spread(pool, self);
            self->take();
        });
    }

    const unsigned pieces;
    const unsigned passes;
    const std::function<void(unsigned, unsigned)>* work;
    const std::function<void(unsigned)>* afterPass;
    // Each counter on a line of its own: every piece writes them.
    alignas(64) std::atomic<unsigned> claimed{0};
    struct alignas(64) Cursor
    {
        std::atomic<unsigned> next{0};
    };
    const std::unique_ptr<Cursor[]> cursors = std::make_unique<Cursor[]>(passes);
    const std::unique_ptr<std::atomic<bool>[]> taken = std::make_unique<std::atomic<bool>[]>(pieces * passes);
    alignas(64) std::atomic<unsigned> finishedPieces{0};
    // Passes below this may start; passes + 1 once the last has ended.
    alignas(64) std::atomic<unsigned> openPasses{1};
    std::atomic<int> toPost{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::exception_ptr error;
    const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Kept only for a timed run: written by the piece that ends a pass.
    std::vector<std::chrono::nanoseconds> passEnded;
    std::atomic<int64_t> lastJoined{0};
    // Per pass, kept only for a timed run.
    const std::unique_ptr<std::atomic<int64_t>[]> longestPiece =
        std::make_unique<std::atomic<int64_t>[]>(passEnded.empty() ? 0 : passes);
};

} // namespace

void runInPasses(WorkerPool& pool, unsigned helpers, unsigned pieces, unsigned passes,
                 const std::function<void(unsigned pass, unsigned piece)>& work,
                 const std::function<void(unsigned pass)>& afterPass, PassTimings* timings)
{
    if (pieces == 0 || passes == 0)
        return;
    if (helpers == 0 || pieces == 1) {
        // Alone: nothing to share, and a throw ends the run as it is.
        const auto start = std::chrono::steady_clock::now();
        if (timings)
            *timings = {};
        for (unsigned pass = 0; pass < passes; ++pass) {
            std::chrono::nanoseconds longest{0};
            for (unsigned piece = 0; piece < pieces; ++piece) {
                const auto began = timings ? std::chrono::steady_clock::now() : start;
                work(pass, piece);
                if (timings)
                    longest = std::max<std::chrono::nanoseconds>(longest, std::chrono::steady_clock::now() - began);
            }
            if (pass + 1 < passes)
                afterPass(pass);
            if (timings) {
                timings->passEnded.push_back(std::chrono::steady_clock::now() - start);
                timings->longestPiece.push_back(longest);
            }
        }
        return;
    }
    auto run = std::make_shared<PassRun>(pieces, passes, work, afterPass, timings != nullptr);
    run->toPost = static_cast<int>(std::min(helpers, pieces - 1));
    run->spread(pool, run);
    run->take();
    run->waitForTheEnd();
    if (timings) {
        timings->lastHelperJoined = std::chrono::nanoseconds(run->lastJoined.load(std::memory_order_relaxed));
        timings->passEnded = run->passEnded;
        timings->longestPiece.clear();
        for (unsigned pass = 0; pass < passes; ++pass)
            timings->longestPiece.emplace_back(run->longestPiece[pass].load(std::memory_order_relaxed));
    }
    if (run->error)
        std::rethrow_exception(run->error);
}
