// Particles. One simulated second (60 steps) of an effect of 10,000 live
// particles under a gravity and an attraction affector, against the same
// motion of 10,000 plain structs in a vector (the arithmetic alone); and
// recording the 10,000 particles into the user-interface pool, against
// recording as many filled rectangles directly.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "benchwindow.h"
#include "core/clock.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/particleeffect.h"
#include "graphics/particlemanager.h"
#include "graphics/particlesystem.h"
#include "resources/resourcemanager.h"
#include "stdext/random.h"

namespace {

// Motes puts the effect description through the real import path, then moves the global clock by
// hand, so the simulation advances by calls to step() and not by real time. The simulation
// benchmarks time StepsPerSecond steps an iteration; the recording ones time filling the
// foreground pool and drawing it. This count must equal burst-count in Description, or
// BM_ParticleEffectSecond gives up with an error.
constexpr int Particles = 10000;
constexpr int StepsPerSecond = 60;
// Taken from the particle system, so that the plain structs advance by the same time a step.
constexpr float Step = ParticleSystem::StepSeconds;

// One burst of 10,000 long-lived particles, then nothing more.
const char* const Description = "Particle\n"
                                "  name: mote\n"
                                "  duration: 100000\n"
                                "  size: 4 4\n"
                                "  final-size: 8 8\n"
                                "  colors: red blue\n"
                                "  colors-stops: 0 1\n"
                                "Effect\n"
                                "  name: motes\n"
                                "  System\n"
                                "    Emitter\n"
                                "      particle-type: mote\n"
                                "      burst-count: 10000\n"
                                "      burst-rate: 0.00001\n"
                                "    GravityAffector\n"
                                "    AttractionAffector\n"
                                "      position: 100 50\n"
                                "      acceleration: 40\n";

// A running effect of 10,000 particles on a clock the benchmark drives.
class Motes
{
public:
    // The order matters: the file must exist before the import, the import must precede
    // createEffect, and the clock must stand at StartMicros before the effect is made. The closing
    // step() lets the emitter fire its burst, so count() can be checked straight after
    // construction.
    Motes()
    {
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kvn-particles-bench";
        std::filesystem::create_directories(dir);
        // The stream is a temporary, closed at the end of this statement, so the whole text is on
        // disk before importParticle reads it.
        std::ofstream(dir / "motes.kzps") << Description;
        g_resources.init("graphics_bench");
        g_resources.addSearchPath(dir.string());
        g_particles.importParticle("motes");
        // The files are needed for the import alone. Shutting the resources down here lets the
        // next Motes call init again, as the benchmark functions can run several times.
        g_resources.terminate();
        std::filesystem::remove_all(dir);
        g_clock.setMicros(StartMicros);
        m_effect = g_particles.createEffect("motes");
        step();
    }
    // This ends the global manager, so two Motes must not be alive at once.
    ~Motes() { g_particles.terminate(); }

    // One step of the manager: the clock half a step past the next step's
    // end, so that rounding never makes a poll run none or two.
    void step()
    {
        ++m_steps;
        // Worked out from the step count and not from the last clock value: after the third step
        // the clock stands 3.5 steps past StartMicros.
        g_clock.setMicros(StartMicros + ParticleSystem::StepMicros / 2 + m_steps * ParticleSystem::StepMicros);
        g_particles.poll();
    }
    // Looks at the first system alone, as Description has just one. A missing effect counts as 0,
    // which the check in BM_ParticleEffectSecond turns into an error.
    size_t count() const { return m_effect ? m_effect->getSystems().at(0)->getParticles().size() : 0; }
    const ParticleEffectPtr& effect() const { return m_effect; }

private:
    static constexpr int64_t StartMicros = 1'000'000;
    int64_t m_steps{0};
    ParticleEffectPtr m_effect;
};

void BM_ParticleEffectSecond(benchmark::State& state)
{
    Motes motes;
    if (motes.count() != Particles) {
        state.SkipWithError("the effect did not start with its particles");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < StepsPerSecond; ++i)
            motes.step();
    }
    state.counters["particles"] = double(motes.count());
    // An item is one particle moved one step, 600,000 an iteration, the same measure as in
    // BM_PlainStructsSecond.
    state.SetItemsProcessed(int64_t(state.iterations()) * StepsPerSecond * Particles);
}
BENCHMARK(BM_ParticleEffectSecond)->Unit(benchmark::kMillisecond);

// Reference: the same motion on plain structs.
struct PlainParticle
{
    float x, y, vx, vy, ax, ay, elapsed;
};

void BM_PlainStructsSecond(benchmark::State& state)
{
    std::vector<PlainParticle> particles(Particles);
    for (PlainParticle& p : particles) {
        const float angle = stdext::randomRange(0.0f, 6.2831853f);
        // Velocity and acceleration both start with length 48 along the same random direction,
        // from the origin.
        p = {0, 0, 48 * std::cos(angle), 48 * std::sin(angle), 48 * std::cos(angle), 48 * std::sin(angle), 0};
    }
    const float gravity = 9.8f * Step;
    for (auto _ : state) {
        for (int i = 0; i < StepsPerSecond; ++i) {
            for (PlainParticle& p : particles) {
                p.vy -= gravity;
                // Velocity points up while y grows downwards, hence the reversed sign of dy. At y
                // = 80, dy is 30, so vy rises and the y update below moves the particle up towards
                // 50.
                const float dx = 100 - p.x;
                const float dy = p.y - 50;
                const float distance = std::sqrt(dx * dx + dy * dy);
                // A particle exactly on the attraction point has no direction; dividing by 0 would
                // turn its velocity into NaN for good.
                if (distance != 0) {
                    p.vx += dx / distance * 40 * Step;
                    p.vy += dy / distance * 40 * Step;
                }
                // The position moves before the particle's own acceleration is added, so that
                // acceleration shows from the next step on.
                p.x += p.vx * Step;
                p.y -= p.vy * Step;
                p.vx += p.ax * Step;
                p.vy += p.ay * Step;
                p.elapsed += Step;
            }
        }
        // Makes the compiler treat the results as used, so it can't drop the loops above.
        benchmark::DoNotOptimize(particles.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * StepsPerSecond * Particles);
}
BENCHMARK(BM_PlainStructsSecond)->Unit(benchmark::kMillisecond);

void BM_RecordParticles(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    Motes motes;
    // Half a simulated second spreads the particles out from their common origin. The timed loop
    // takes no further steps, so every iteration records the same picture.
    for (int i = 0; i < 30; ++i)
        motes.step();
    for (auto _ : state) {
        // preDraw runs the lambda to record and drawPool then draws the pool, so the time covers
        // both halves, here and in BM_RecordFilledRects.
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] { motes.effect()->render(); });
        g_drawPool.drawPool(DrawPoolType::FOREGROUND);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Particles);
}
BENCHMARK(BM_RecordParticles)->Unit(benchmark::kMillisecond);

// Reference: as many filled rectangles of varying colours, recorded directly.
void BM_RecordFilledRects(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    for (auto _ : state) {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [] {
            // Positions stay within 1000 x 700, and the red byte changes from each rectangle to
            // the next, so no two neighbours share a colour.
            for (int i = 0; i < Particles; ++i)
                g_drawPool.addFilledRect(Rect((i * 7) % 1000, (i * 13) % 700, 6, 6),
                                         Color(static_cast<uint8_t>(i), 0, 255, 255));
        });
        g_drawPool.drawPool(DrawPoolType::FOREGROUND);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Particles);
}
BENCHMARK(BM_RecordFilledRects)->Unit(benchmark::kMillisecond);

} // namespace
