// The light map in paired rounds: computing an 18 x 14 map of 100 sources
// against a plain loop over every cell and every source with the same
// formula, and a still frame of the light pool (its state hash only)
// against one whose moved source makes it compute the map again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "benchwindow.h"
#include "common/pairedrounds.h"
#include "graphics/drawpoolmanager.h"
#include "stdext/color.h"
#include "things/thingtype.h"
#include "view/lightview.h"

namespace {

constexpr int Width = 18;
constexpr int Height = 14;
constexpr int Tile = 32;
constexpr int Sources = 100;

// Sources spread over the map, of reaches 1 to 5 and several colours.
Point sourcePoint(int i)
{
    // The map is 576 x 448 pixels. Source 20 lands at 740 % 576 = 164 and 1060 % 448 = 164. As 37
    // shares no factor with 576, the 100 sources all have different columns and no two coincide.
    return Point((i * 37) % (Width * Tile), (i * 53) % (Height * Tile));
}
Light sourceLight(int i)
{
    // Source 7 gets intensity 1 + 7 % 5 = 3 and colour 180 + 7 = 187; the colours stay within 180
    // to 215.
    return Light{static_cast<uint8_t>(1 + i % 5), static_cast<uint8_t>(180 + i % 36)};
}

// The light map of the sources with nothing skipped: every cell, every source.
void plainLightMap(const std::vector<LightSource>& sources, const Color& ambient, std::vector<uint8_t>& out)
{
    // The result is compared byte for byte with the view's own map before timing. The mix of
    // double and float and the truncating casts are therefore part of the formula: a change here
    // can shift a byte and make BM_UpdateLightMap skip. The caller must size out to Width * Height
    // * 4 bytes.
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Light is measured at the centre of the cell, so cell 0 is sampled at pixel 16.
            const int cx = x * Tile + Tile / 2;
            const int cy = y * Tile + Tile / 2;
            // The ambient colour is the floor for each channel. Sources are merged by maximum and
            // not added, so their order does not affect the result.
            auto r = static_cast<uint8_t>(ambient.r() * 255.f);
            auto g = static_cast<uint8_t>(ambient.g() * 255.f);
            auto b = static_cast<uint8_t>(ambient.b() * 255.f);
            for (const LightSource& source : sources) {
                const int dx = cx - source.x;
                const int dy = cy - source.y;
                const int64_t distance2 = int64_t{dx} * dx + int64_t{dy} * dy;
                const int64_t reach = int64_t{Tile} * source.intensity;
                // Comparing squares rejects a source out of reach without taking a root.
                if (distance2 > reach * reach)
                    continue;
                // The level falls by 0.2 per tile of distance: intensity 5 at 64 pixels gives (5 -
                // 2) * 0.2 = 0.6.
                auto level = static_cast<float>((source.intensity - std::sqrt(double(distance2)) / Tile) * 0.2);
                if (level < 0.01f)
                    continue;
                level = std::min(level, 1.f);
                const Color color = Color::from8bit(source.color);
                r = std::max(r, static_cast<uint8_t>(color.r() * level * 255.f));
                g = std::max(g, static_cast<uint8_t>(color.g() * level * 255.f));
                b = std::max(b, static_cast<uint8_t>(color.b() * level * 255.f));
            }
            // Rows are stored one after another, four bytes a cell: x = 2, y = 1 starts at byte
            // (18 + 2) * 4 = 80.
            uint8_t* pixel = out.data() + (size_t(y) * Width + size_t(x)) * 4;
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
            pixel[3] = 255;
        }
    }
}

LightViewPtr nightView()
{
    auto view = std::make_shared<LightView>(Size(Width, Height));
    g_mainDispatcher.poll();
    view->resize(Size(Width, Height), Tile);
    view->setAmbientLight(Light{40, 215});
    return view;
}

// Shifts all the sources right by the given number of pixels. Callers reset the view's sources
// first, so that each frame starts its list afresh.
void addSources(LightView& view, int moved)
{
    for (int i = 0; i < Sources; ++i)
        view.addLightSource(sourcePoint(i) + Point(moved, 0), sourceLight(i), 1.f);
}

void BM_UpdateLightMap(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    const LightViewPtr view = nightView();
    std::vector<LightSource> sources;
    g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
        view->resetSources();
        addSources(*view, 0);
        // Copies the list as the view holds it, so the plain loop works from the same positions
        // and colours as updateLightMap.
        sources = view->getSources();
    });
    std::vector<uint8_t> plain(size_t(Width) * Height * 4);
    plainLightMap(sources, view->getAmbientColor(), plain);
    view->updateLightMap();
    // The ratio means something only if both sides compute the same map, so a difference ends the
    // benchmark before any round is timed.
    if (view->getBackBuffer() != plain) {
        state.SkipWithError("the light maps differ");
        return;
    }
    auto reference = [&] {
        plainLightMap(sources, view->getAmbientColor(), plain);
        benchmark::DoNotOptimize(plain.data());
    };
    auto subject = [&] {
        view->updateLightMap();
        benchmark::DoNotOptimize(view->getBackBuffer().data());
    };
    pairedrounds::run(state, reference, subject, "x_plain");
    g_drawPool.preDraw(DrawPoolType::LIGHT, [] {});
}
BENCHMARK(BM_UpdateLightMap)->UseManualTime();

void BM_StillLightFrame(benchmark::State& state)
{
    if (!openBenchDrawPools()) {
        state.SkipWithError("no X display");
        return;
    }
    const LightViewPtr view = nightView();
    const Rect area(0, 0, Width * Tile, Height * Tile);
    int moved = 0;
    const auto frame = [&](int offset) {
        g_drawPool.preDraw(DrawPoolType::LIGHT, [&] {
            view->resetSources();
            addSources(*view, offset);
            view->draw(area, area);
        });
    };
    frame(0);
    // Each call flips the offset between 0 and 1, so the sources differ from the previous frame.
    // The still frame reuses the current value of moved and so repeats the last offset drawn,
    // whichever of the two runs first in a round.
    auto recomputing = [&] { frame(++moved % 2); };
    auto still = [&] { frame(moved % 2); };
    const uint64_t before = view->getLightMapUpdates();
    frame(moved % 2);
    // Checks that repeating a frame leaves the update counter alone; otherwise both sides would be
    // timing the same computation.
    if (view->getLightMapUpdates() != before) {
        state.SkipWithError("a still frame computed the map");
        return;
    }
    // The replayed actions hold the view; main-thread replay clears them.
    pairedrounds::run(state, recomputing, still, "x_recompute", [] { g_drawPool.drawPool(DrawPoolType::LIGHT); });
    // Records an empty frame and replays it while the view is still in scope, so the pool moves
    // past the frames that drew it.
    g_drawPool.preDraw(DrawPoolType::LIGHT, [] {});
    g_drawPool.drawPool(DrawPoolType::LIGHT);
}
BENCHMARK(BM_StillLightFrame)->UseManualTime();

} // namespace
