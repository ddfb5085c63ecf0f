// Draw pools. Recording 100,000 textured rectangles a frame into a pool
// and handing the frame over, against appending the same rectangles to one
// reused coordinate buffer (the geometry alone), with the allocations a
// frame makes once the pool's buffers have grown (goal: none). And the GL
// draw calls of a replayed frame of 10,000 rectangles under N interleaved
// states: in a grouping pool, in a pool that keeps the order, and with
// textures the atlas holds (goal: one draw call per distinct state).

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "benchwindow.h"
#include "core/clock.h"
#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/glcallcounter.h"
#include "graphics/image.h"
#include "graphics/texture.h"

// Every allocation of this benchmark program is counted. The replaced
// operators pair malloc with free, which GCC cannot see through inlining.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> s_allocations{0};
}

void* operator new(std::size_t size)
{
    s_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int RecordedRects = 100000;
constexpr int ReplayedRects = 10000;

TexturePtr texture(uint8_t shade, bool atlas)
{
    auto texture = std::make_shared<Texture>(
        std::make_shared<Image>(Size(8, 8), 4, std::vector<uint8_t>(8 * 8 * 4, shade)));
    if (atlas)
        texture->allowAtlasCache();
    texture->create();
    return texture;
}

Rect placeOf(int i)
{
    return Rect((i * 7) % 1000, (i * 13) % 700, 8, 8);
}

void BM_RecordTexturedRects(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    const TexturePtr sprite = texture(200, false);
    const auto frame = [&] {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND_MAP, [&] {
            for (int i = 0; i < RecordedRects; ++i)
                g_drawPool.addTexturedRect(placeOf(i), sprite, Rect(0, 0, 8, 8));
        });
    };
    // The buffers grow to the frame's size first.
    for (int i = 0; i < 3; ++i)
        frame();
    const uint64_t before = s_allocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(s_allocations.load() - before) / double(frames);
    state.SetItemsProcessed(int64_t(frames) * RecordedRects);
}
BENCHMARK(BM_RecordTexturedRects)->Unit(benchmark::kMillisecond);

// Reference: the geometry alone.
void BM_AppendRectsToOneBuffer(benchmark::State& state)
{
    CoordsBuffer coords;
    uint64_t frames = 0;
    for (auto _ : state) {
        coords.clear();
        for (int i = 0; i < RecordedRects; ++i)
            coords.addRect(placeOf(i), Rect(0, 0, 8, 8));
        benchmark::DoNotOptimize(coords.getVertexArray().data());
        ++frames;
    }
    state.SetItemsProcessed(int64_t(frames) * RecordedRects);
}
BENCHMARK(BM_AppendRectsToOneBuffer)->Unit(benchmark::kMillisecond);

enum class Replay { Grouped, InOrder, Atlas };

void replayFrames(benchmark::State& state, Replay replay)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    const auto states = static_cast<int>(state.range(0));
    std::vector<TexturePtr> textures;
    for (int i = 0; i < states; ++i)
        textures.push_back(texture(static_cast<uint8_t>(i * 3), replay == Replay::Atlas));
    // The light pool keeps the recorded order; the foreground map groups.
    const DrawPoolType type = replay == Replay::InOrder ? DrawPoolType::LIGHT : DrawPoolType::FOREGROUND_MAP;
    const auto frame = [&] {
        g_drawPool.preDraw(type, [&] {
            for (int i = 0; i < ReplayedRects; ++i)
                g_drawPool.addTexturedRect(placeOf(i), textures[i % states], Rect(0, 0, 8, 8));
        });
        g_glCalls.reset();
        g_drawPool.drawPool(type);
        glFinish();
    };
    // Textures enter the atlas at their first replay.
    for (int i = 0; i < 3; ++i)
        frame();
    uint64_t drawCalls = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        g_clock.update();
        frame();
        drawCalls += g_glCalls.drawCalls;
        ++frames;
    }
    state.counters["states"] = states;
    state.counters["draw_calls_per_frame"] = double(drawCalls) / double(frames);
    state.SetItemsProcessed(int64_t(frames) * ReplayedRects);
}

void BM_ReplayGrouped(benchmark::State& state) { replayFrames(state, Replay::Grouped); }
void BM_ReplayInOrder(benchmark::State& state) { replayFrames(state, Replay::InOrder); }
void BM_ReplayFromTheAtlas(benchmark::State& state) { replayFrames(state, Replay::Atlas); }
BENCHMARK(BM_ReplayGrouped)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayInOrder)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplayFromTheAtlas)->Arg(1)->Arg(4)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

} // namespace
