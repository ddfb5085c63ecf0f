// The map's clean-up of what a centre move leaves out of the aware range,
// against a plain loop over the same chunk slots of a store of its own, and
// its spectators of a box against a raw loop over the same box, in the same
// rounds.

#include <benchmark/benchmark.h>

#include <array>
#include <unordered_map>
#include <vector>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/pairedrounds.h"
#include "common/tempdir.h"
#include "features/gamefeatures.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/map.h"
#include "world/tile.h"

namespace {

constexpr uint16_t GroundId = 100;
constexpr uint8_t CentralFloor = 7;

// Brings up the global managers with a data file of one ground type, and takes them down again.
// Declare it before anything that holds tiles or items, as both benchmarks do, so that those are
// gone before the thing types are.
class GroundType
{
public:
    GroundType()
    {
        g_resources.init("map_bench");
        g_resources.addSearchPath(m_dir.path().string());
        g_gameFeatures.setClientVersion(1098);
        g_gameFeatures.enableFeature(18);
        g_things.init();
        assetgen::DatFile file;
        assetgen::DatType ground;
        ground.attributes = {{0, assetgen::Bytes().u16(150).data()}};
        ground.groups.front().sprites = {0};
        file.items = {ground};
        // The file is written into the directory added as a search path above, which is how
        // loadDat finds it by its bare name.
        writeFile(m_dir.file("bench.dat"), assetgen::writeDat(file, assetgen::DatLayout{}));
        g_things.loadDat("bench.dat");
        g_map.init();
    }
    // The map is emptied while the thing types still exist, and its centre is reset so that the
    // next benchmark does not start from this one's. The directory, a member, outlives the whole
    // body.
    ~GroundType()
    {
        g_map.clean();
        g_map.setCentralPosition(Position());
        g_things.terminate();
        g_resources.terminate();
    }

private:
    TempDir m_dir{"kvn-map-bench"};
};

// The range tiles are kept in: four times the map's with feature 125.
AwareRange tileRange(bool wide)
{
    const AwareRange range = g_map.getAwareRange();
    if (!wide)
        return range;
    // A side of 9 becomes 36. The result has to fit in 8 bits, so sides up to 63 are the limit; 64
    // would wrap to 0.
    const auto times4 = [](uint8_t side) { return static_cast<uint8_t>(side << 2); };
    return {times4(range.left), times4(range.top), times4(range.right), times4(range.bottom)};
}

// Calls `visit` with every position of floors 0..7 that the range around
// the centre covers, as the server describes them.
template<typename Visit>
void forAwareCells(const Position& centre, const AwareRange& range, Visit&& visit)
{
    for (int z = 0; z <= CentralFloor; ++z) {
        // Each floor above the central one is displaced a tile further east and south: around
        // (1000, 1000), floor 5 is covered around (1002, 1002). The shift counts from floor 7 and
        // not from `centre.z`, so the centre has to be on floor 7.
        const int shift = CentralFloor - z;
        for (int y = centre.y - range.top; y <= centre.y + range.bottom; ++y) {
            for (int x = centre.x - range.left; x <= centre.x + range.right; ++x)
                visit(Position(x + shift, y + shift, static_cast<uint8_t>(z)));
        }
    }
}

// The reference: the same chunk layout, swept with the box test inline.
class PlainStore
{
public:
    // Creates tiles in null slots only, so filling again after a step adds the newly covered cells
    // and leaves the others alone. Indexing the map by chunk key creates a missing chunk with its
    // slots null.
    void fill(const Position& centre, const AwareRange& range)
    {
        forAwareCells(centre, range, [this](const Position& position) {
            TilePtr& slot = m_floors[position.z][Map::getChunkKey(position)][Map::getChunkSlot(position)];
            if (!slot) {
                slot = std::make_shared<Tile>(position);
                slot->addThing(Item::create(GroundId), -1);
            }
        });
    }

    void removeOutside(const Position& centre, const AwareRange& range)
    {
        for (int z = 0; z < static_cast<int>(m_floors.size()); ++z) {
            // The opposite of the shift in forAwareCells: it brings a tile's position back to the
            // centre's floor. With the centre on floor 7, floor 5 has -2, so a tile at x 1002 is
            // tested as 1000.
            const int shift = z - centre.z;
            auto& chunks = m_floors[z];
            for (auto it = chunks.begin(); it != chunks.end();) {
                // The key holds the chunk's row times ChunkRowKeys plus its column; multiplied by
                // ChunkSide, each gives the position of the chunk's first tile.
                const int column = static_cast<int>(it->first % Map::ChunkRowKeys) * Map::ChunkSide;
                const int row = static_cast<int>(it->first / Map::ChunkRowKeys) * Map::ChunkSide;
                // Set by the first tile that stays. A chunk whose slots all end up null is erased,
                // so the store does not grow as the centre walks east.
                bool inUse = false;
                for (int slot = 0; slot < Map::ChunkSlots; ++slot) {
                    TilePtr& tile = it->second[slot];
                    if (!tile)
                        continue;
                    const int x = column + slot % Map::ChunkSide + shift;
                    const int y = row + slot / Map::ChunkSide + shift;
                    if (x >= centre.x - range.left && x <= centre.x + range.right && y >= centre.y - range.top &&
                        y <= centre.y + range.bottom) {
                        inUse = true;
                        continue;
                    }
                    if (!tile->isEmpty())
                        tile->clean();
                    tile.reset();
                }
                // Erasing invalidates the iterator to the erased chunk, so the loop goes on from
                // the one erase returns and has no increment of its own.
                it = inUse ? std::next(it) : chunks.erase(it);
            }
        }
    }

private:
    std::array<std::unordered_map<uint32_t, Map::TileChunk>, CentralFloor + 1> m_floors;
};

// The map's counterpart of PlainStore::fill: a tile that already has its ground is skipped, so
// repeated calls do not stack grounds.
void fillMap(const Position& centre, const AwareRange& range)
{
    forAwareCells(centre, range, [](const Position& position) {
        const TilePtr& tile = g_map.ensureTile(position);
        if (tile->isEmpty())
            tile->addThing(Item::create(GroundId), -1);
    });
}

} // namespace

// One step east a half, the server's new column described between them.
static void BM_RemoveUnawareThingsOnCentreMoves(benchmark::State& state)
{
    GroundType types;
    const bool wide = state.range(0) != 0;
    // The feature is switched on before the centre is set and the tiles are filled, so that the
    // map keeps the wide range from the start.
    if (wide)
        g_gameFeatures.enableFeature(GameFeatures::FeatureWideAwareTiles);
    const AwareRange range = tileRange(wide);
    Position centre(1000, 1000, CentralFloor);
    g_map.setCentralPosition(centre);
    PlainStore plain;
    // Each side steps a centre of its own. They stay level only while every round runs both sides
    // once, which the shared `describe` relies on.
    Position plainCentre = centre;

    const auto onMap = [&] {
        centre.x += 1;
        g_map.setCentralPosition(centre);
    };
    const auto onPlain = [&] {
        plainCentre.x += 1;
        plain.removeOutside(plainCentre, range);
    };
    // Refills what the step uncovered, so that the next step again has a full column to remove on
    // each floor. If the right side is 9, moving from x 1000 to 1001 adds column 1010 on floor 7
    // and 1012 on floor 5.
    const auto describe = [&] {
        fillMap(centre, range);
        plain.fill(plainCentre, range);
    };
    // Both stores start full, so the first step already has tiles to drop.
    describe();
    pairedrounds::run(state, onPlain, onMap, "map/plain", describe);
    // The features are global and GroundType's destructor does not touch this one, so it is
    // switched off here for the benchmarks that follow.
    g_gameFeatures.disableFeature(GameFeatures::FeatureWideAwareTiles);
}
BENCHMARK(BM_RemoveUnawareThingsOnCentreMoves)
    ->ArgName("wide")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(400);

// Every aware cell of floors 0..7 with a ground, a creature on every fifth.
static void BM_SpectatorsInRange(benchmark::State& state)
{
    GroundType types;
    const Position centre(1000, 1000, CentralFloor);
    g_map.setCentralPosition(centre);
    const AwareRange range = g_map.getAwareRange();
    fillMap(centre, range);
    uint32_t id = 0;
    forAwareCells(centre, range, [&](const Position& position) {
        // Every cell advances the id, but only multiples of five go on, so the creatures get the
        // distinct ids 5, 10, 15 and so on.
        if (++id % 5 != 0)
            return;
        const auto creature = Creature::create();
        creature->setId(id);
        g_map.addCreature(creature);
        g_map.addThing(creature, position);
    });
    constexpr int Queries = 50;
    size_t found = 0;

    const auto spectators = [&] {
        // The box reaches `right` to both sides and `bottom` both up and down, so the range's left
        // and top play no part; the raw loop uses the same limits.
        for (int i = 0; i < Queries; ++i)
            found += g_map.getSpectatorsInRange(centre, true, range.right, range.bottom).size();
    };
    const auto rawLoop = [&] {
        for (int i = 0; i < Queries; ++i) {
            // A new list for each query, so the raw loop pays for gathering the creatures too and
            // not just for finding them.
            CreatureList creatures;
            // Floors are searched at the same x and y, without the shift forAwareCells applies, so
            // on the upper floors the box can meet positions that were never filled; the null test
            // below passes over them.
            for (int z = g_map.awareFloorFrom(); z <= g_map.awareFloorTo(); ++z) {
                for (int y = centre.y - range.bottom; y <= centre.y + range.bottom; ++y) {
                    for (int x = centre.x - range.right; x <= centre.x + range.right; ++x) {
                        const TilePtr& tile = g_map.getTile(Position(x, y, static_cast<uint8_t>(z)));
                        if (!tile || !tile->hasCreatures())
                            continue;
                        for (const auto& thing : tile->getCreatures())
                            creatures.push_back(std::static_pointer_cast<Creature>(thing));
                    }
                }
            }
            found += creatures.size();
        }
    };
    pairedrounds::run(state, rawLoop, spectators, "map/raw");
    // Both sides add to `found`; using it here keeps the compiler from dropping the queries as
    // unused work.
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_SpectatorsInRange)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);
