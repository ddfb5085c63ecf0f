// Stacking things on tiles (their order by priority and the flags
// recomputed on every change) against the same inserts and erases on a
// plain vector, in the same rounds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/item.h"
#include "world/tile.h"

namespace {

constexpr int TileCount = 2000;

class ItemTypes
{
public:
    ItemTypes()
    {
        g_resources.init("world_bench");
        g_resources.addSearchPath(m_dir.path().string());
        g_gameFeatures.setClientVersion(1098);
        g_gameFeatures.enableFeature(18);
        g_things.init();
        assetgen::DatFile file;
        const auto type = [](std::vector<std::pair<uint8_t, std::string>> attributes) {
            assetgen::DatType result;
            result.attributes = std::move(attributes);
            result.groups.front().sprites = {0};
            return result;
        };
        const std::string speed = assetgen::Bytes().u16(150).data();
        // Ground, border, a wall (on bottom, not walkable), a pickupable
        // stackable item, a plain item.
        file.items = {type({{0, speed}}), type({{1, {}}}), type({{2, {}}, {12, {}}}), type({{5, {}}, {17, {}}}),
                      type({})};
        writeFile(m_dir.file("bench.dat"), assetgen::writeDat(file, assetgen::DatLayout{}));
        g_things.loadDat("bench.dat");
    }
    ~ItemTypes()
    {
        g_things.terminate();
        g_resources.terminate();
    }

private:
    TempDir m_dir{"kvn-world-bench"};
};

// Eleven things a tile: ground, border, wall and eight items.
std::vector<ThingPtr> tileThings()
{
    std::vector<ThingPtr> things;
    for (uint16_t id : {100, 101, 102})
        things.push_back(Item::create(id));
    for (int i = 0; i < 8; ++i)
        things.push_back(Item::create(i % 2 ? 103 : 104));
    return things;
}

} // namespace

static void BM_StackThingsOnTiles(benchmark::State& state)
{
    ItemTypes types;
    std::vector<TilePtr> tiles;
    std::vector<std::vector<ThingPtr>> things;
    for (int i = 0; i < TileCount; ++i) {
        tiles.push_back(std::make_shared<Tile>(Position(100 + i % 100, 100 + i / 100, 7)));
        things.push_back(tileThings());
    }
    std::vector<std::vector<ThingPtr>> plain(TileCount);
    size_t checksum = 0;

    const auto onTiles = [&] {
        for (int i = 0; i < TileCount; ++i) {
            Tile& tile = *tiles[i];
            for (const auto& thing : things[i])
                tile.addThing(thing, -1);
            // Bottom first, so every removal renumbers and recomputes the rest.
            for (const auto& thing : things[i])
                tile.removeThing(thing);
            checksum += tile.getFlags();
        }
    };
    // The positions a tile gives them: ground, border, wall, then each item
    // in front of the items before it.
    const auto onVectors = [&] {
        for (int i = 0; i < TileCount; ++i) {
            auto& stack = plain[i];
            for (size_t n = 0; n < things[i].size(); ++n)
                stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(n, 3)), things[i][n]);
            for (const auto& thing : things[i])
                stack.erase(std::find(stack.begin(), stack.end(), thing));
            checksum += stack.size();
        }
    };
    pairedrounds::run(state, onVectors, onTiles, "tile/vector");
    benchmark::DoNotOptimize(checksum);
}
BENCHMARK(BM_StackThingsOnTiles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

