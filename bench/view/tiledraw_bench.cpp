// Drawing a full 15 x 11 view on 8 floors tile by tile into the map pool,
// against a loop over the same tiles and things that calls a draw doing
// nothing for each thing, in paired rounds: the tiles' own drawing cost
// over the walk.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "benchwindow.h"
#include "syntheticassets.h"
#include "common/assetgen.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "features/gameconfig.h"
#include "graphics/framebuffer.h"
#include "resources/resourcemanager.h"
#include "things/spritemanager.h"
#include "things/thingtypemanager.h"
#include "world/thing.h"
#include "world/item.h"
#include "world/tile.h"

namespace {

constexpr int Columns = 15;
constexpr int Rows = 11;
constexpr int Floors = 8;

// The draw of the reference: out of line, so each thing costs a call.
[[gnu::noinline]] void drawNothing(const Thing& thing, const Point& dest)
{
    asm volatile("" : : "r"(&thing), "r"(&dest) : "memory");
}

// A ground, a wall and an item on every cell of the view on each floor.
struct DrawnView
{
    DrawnView()
    {
        for (int z = 0; z < Floors; ++z) {
            for (int y = 0; y < Rows; ++y) {
                for (int x = 0; x < Columns; ++x) {
                    auto tile = std::make_shared<Tile>(Position(100 + x, 100 + y, static_cast<uint8_t>(z)));
                    for (const uint16_t id : {assetgen::SyntheticSet::Ground, assetgen::SyntheticSet::Wall,
                                              assetgen::SyntheticSet::Item})
                        tile->addThing(Item::create(id), -1);
                    tiles.push_back(tile);
                }
            }
        }
    }
    ~DrawnView() { tiles.clear(); }

    SyntheticAssets assets;
    std::vector<TilePtr> tiles;
};

void BM_DrawTiles(benchmark::State& state)
{
    if (!openBenchWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    static const bool pools = (g_drawPool.init(32), true);
    (void)pools;
    DrawnView view;
    const int size = g_gameConfig.getSpriteSize();
    const auto pointOf = [size](const Tile& tile) {
        return Point((tile.getPosition().x - 100) * size, (tile.getPosition().y - 100) * size);
    };
    // The same walk with a draw that does nothing.
    auto walk = [&] {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            for (const auto& tile : view.tiles) {
                const Point dest = pointOf(*tile);
                for (const auto& thing : tile->getThings())
                    drawNothing(*thing, dest);
            }
        });
    };
    // The map view's loop: each tile asks for what the next ones read.
    auto draw = [&] {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            for (size_t i = 0; i < view.tiles.size(); ++i) {
                Tile::prefetchForDraw(view.tiles, i);
                view.tiles[i]->draw(pointOf(*view.tiles[i]), TileDrawThings);
            }
        });
    };
    // The map view sizes the map pool's frame buffer: its replay uploads
    // the textures and places them in the map atlas, so the draws after it
    // batch as the client's do. The first frame builds the textures, the
    // second places them.
    g_drawPool.get(DrawPoolType::MAP)->getFrameBuffer()->resize(Size(Columns * size, Rows * size));
    for (int frame = 0; frame < 2; ++frame) {
        draw();
        g_drawPool.draw();
    }
    pairedrounds::run(state, walk, draw, "x_empty_draw", [] { g_drawPool.draw(); });
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(view.tiles.size()));
}
BENCHMARK(BM_DrawTiles)->UseManualTime();

} // namespace
