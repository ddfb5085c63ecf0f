// Recording the map frame of an unchanged 15 x 11 view on 8 floors with
// MapView::drawMap, against drawing the same tile lists in a plain loop, in
// paired rounds: what the frame adds (fades, culling, missiles, the floor
// flushes) over the tiles' own drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "benchwindow.h"
#include "common/pairedrounds.h"
#include "features/gameconfig.h"
#include "graphics/drawpoolmanager.h"
#include "syntheticassets.h"
#include "view/mapview.h"
#include "world/item.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/tile.h"

namespace {

constexpr int Floors = 8;

// A ground, a wall and an item on every cell the view draws on the floors
// 0 to 7, and a view that sees them all (floor view mode 3 looks through
// the floors above).
struct DrawnMap
{
    DrawnMap()
    {
        g_minimap.init();
        g_map.init();
        for (int z = 0; z < Floors; ++z) {
            for (int y = -8; y <= 8; ++y) {
                for (int x = -10; x <= 10; ++x) {
                    const Position at(camera.x + x + 7 - z, camera.y + y + 7 - z, static_cast<uint8_t>(z));
                    for (const uint16_t id : {assetgen::SyntheticSet::Ground, assetgen::SyntheticSet::Wall,
                                              assetgen::SyntheticSet::Item})
                        g_map.addThing(Item::create(id), at);
                }
            }
        }
        view = std::make_shared<MapView>();
        view->setFloorViewMode(Kvn::FloorViewModeAlways);
        view->setCameraPosition(camera);
        view->updateRect(Rect(0, 0, 480, 352));
        view->preLoad();
    }
    ~DrawnMap()
    {
        view.reset();
        g_map.clean();
        g_minimap.terminate();
    }

    SyntheticAssets assets;
    Position camera{1000, 1000, 7};
    MapViewPtr view;
};

void BM_DrawMap(benchmark::State& state)
{
    if (!openBenchWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    static const bool pools = (g_drawPool.init(32), true);
    (void)pools;
    DrawnMap map;
    MapView& view = *map.view;
    if (view.getFloorMin() != 0 || view.getFloorMax() != 7) {
        state.SkipWithError("the view does not see the eight floors");
        return;
    }
    const auto plain = [&] {
        g_drawPool.preDraw(DrawPoolType::MAP, [&] {
            for (int z = view.getFloorMax(); z >= view.getFloorMin(); --z) {
                for (const TilePtr& tile : view.getFloors()[z].tiles)
                    tile->draw(view.toFramePoint(tile->getPosition()), TileDrawThings);
            }
        });
    };
    const auto frame = [&] { g_drawPool.preDraw(DrawPoolType::MAP, [&] { view.drawMap(); }); };
    // The first frame builds the textures, the second places them in the
    // map atlas.
    for (int round = 0; round < 2; ++round) {
        frame();
        g_drawPool.draw();
    }
    pairedrounds::run(state, plain, frame, "x_plain_loop", [] { g_drawPool.draw(); });
    size_t tiles = 0;
    for (const auto& floor : view.getFloors())
        tiles += floor.tiles.size();
    state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_DrawMap)->UseManualTime();

} // namespace
