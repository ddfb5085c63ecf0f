/*
 * Keeps the creatures the map knows by id and finds those standing in an area. The range searches
 * all end in getSpectatorsInRangeEx, while the pattern search visits just the cells
 * readSpectatorPattern selects. Both look tiles up with getTile and gather through a
 * SpectatorList, so a creature met twice is listed once, at its first place. They read the tiles,
 * not the id table, whose size is only a reserve hint.
 */
#include "world/map.h"

#include <algorithm>
#include <unordered_set>

#include "world/creature.h"
#include "world/mappattern.h"
#include "world/tile.h"

void Map::addCreature(const CreaturePtr& creature)
{
    if (creature)
        m_knownCreatures[creature->getId()] = creature;
}

CreaturePtr Map::getCreatureById(uint32_t id) const
{
    const auto it = m_knownCreatures.find(id);
    return it == m_knownCreatures.end() ? nullptr : it->second;
}

void Map::removeCreatureById(uint32_t id)
{
    if (id != 0)
        m_knownCreatures.erase(id);
}

namespace {

constexpr int64_t LastCell = 65534;

// Gathers the creatures of tiles into a list, each creature once.
class SpectatorList
{
public:
    explicit SpectatorList(size_t known)
    {
        m_creatures.reserve(known);
        m_ids.reserve(known);
    }

    void addFrom(const TilePtr& tile)
    {
        if (!tile || !tile->hasCreatures())
            return;
        for (const auto& thing : tile->getCreatures()) {
            // insert gives false for an id already gathered. The cast is unchecked and relies on
            // getCreatures holding creatures alone.
            if (thing && m_ids.insert(thing->getId()).second)
                m_creatures.push_back(std::static_pointer_cast<Creature>(thing));
        }
    }

    // Moves the list out, so it comes last.
    CreatureList take() { return std::move(m_creatures); }

private:
    CreatureList m_creatures;
    std::unordered_set<uint32_t> m_ids;
};

} // namespace

CreatureList Map::getSpectatorsInRangeEx(const Position& centre, bool multiFloor, int minXRange, int maxXRange,
                                         int minYRange, int maxYRange) const
{
    SpectatorList spectators(m_knownCreatures.size());
    // Cells off the plane hold nothing: the box is cut to it.
    const auto from = [](int64_t coordinate) { return static_cast<int32_t>(std::max<int64_t>(coordinate, 0)); };
    const auto to = [](int64_t coordinate) { return static_cast<int32_t>(std::min(coordinate, LastCell)); };
    // With x 100 and ranges 8 and 9 the columns are 92 to 109; at x 65530 a range of 10 is cut to
    // 65534. A box wholly off the plane ends with its low edge above its high one, so the loops
    // don't run.
    const int32_t left = from(int64_t{centre.x} - minXRange);
    const int32_t right = to(int64_t{centre.x} + maxXRange);
    const int32_t top = from(int64_t{centre.y} - minYRange);
    const int32_t bottom = to(int64_t{centre.y} + maxYRange);
    const int firstFloor = multiFloor ? awareFloorFrom() : centre.z;
    const int lastFloor = multiFloor ? awareFloorTo() : centre.z;
    // An int counter, since a uint8_t one would wrap at floor 255 and never end.
    for (int z = firstFloor; z <= lastFloor; ++z) {
        for (int32_t y = top; y <= bottom; ++y) {
            for (int32_t x = left; x <= right; ++x)
                spectators.addFrom(getTile(Position(x, y, static_cast<uint8_t>(z))));
        }
    }
    return spectators.take();
}

CreatureList Map::getSpectators(const Position& centre, bool multiFloor) const
{
    return getSpectatorsInRangeEx(centre, multiFloor, m_awareRange.left, m_awareRange.right, m_awareRange.top,
                                  m_awareRange.bottom);
}

CreatureList Map::getSpectatorsByPattern(const Position& centre, const std::string& pattern,
                                         Kvn::Direction direction) const
{
    const auto cells = readSpectatorPattern(pattern, direction);
    if (!cells)
        return {};
    SpectatorList spectators(m_knownCreatures.size());
    // These cells are not cut to the plane: getTile gives the null tile off the map and addFrom
    // skips it.
    for (const Point& cell : *cells)
        spectators.addFrom(getTile(Position(centre.x + cell.x, centre.y + cell.y, centre.z)));
    return spectators.take();
}
