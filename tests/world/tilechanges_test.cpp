// Long runs of random changes on a few tiles: every change leaves each
// tile as a count from scratch gives it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>

#include "common/logcapture.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "world/effect.h"
#include "worldtest.h"

namespace {

constexpr int Steps = 320000;
constexpr uint16_t FirstItemType = worldtypes::Ground;
constexpr uint16_t LastItemType = worldtypes::Blocker;
// Type flags a change may turn: on top, light, not pathable, elevation.
constexpr int TurnedFlags[] = {3, 22, 16, 26};
constexpr uint16_t Versions[] = {760, 850, 860, 1098};

// FNV-1a over the values a step leaves.
class Digest
{
public:
    void add(int64_t value)
    {
        for (int i = 0; i < 8; ++i) {
            m_hash ^= static_cast<uint64_t>(value >> (i * 8)) & 0xFF;
            m_hash *= 0x100000001B3;
        }
    }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash{0xCBF29CE484222325};
};

class TileChangesTest : public WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        for (int i = 0; i < 3; ++i)
            m_tiles.push_back(std::make_shared<Tile>(Position(100 + i % 2, 100 + i / 2, 7)));
        m_stacks.resize(m_tiles.size());
        for (int i = 0; i < 30; ++i)
            m_things.push_back(item(static_cast<uint16_t>(FirstItemType + i % (LastItemType - FirstItemType + 1))));
        for (uint16_t look : {worldtypes::Human, worldtypes::Horse, worldtypes::Walker, worldtypes::Human}) {
            const auto creature = Creature::create();
            m_creatures.push_back(creature);
            m_things.push_back(creature);
            dress(*creature, look);
        }
        m_things.push_back(Effect::create(worldtypes::Effect));
    }
    void TearDown() override
    {
        for (const auto& tile : m_tiles)
            tile->clean();
        WorldTest::TearDown();
    }

    static void dress(Creature& creature, uint16_t look)
    {
        Outfit outfit;
        outfit.setLookType(look);
        creature.setOutfit(outfit);
    }

    template<typename T>
    const T& pick(const std::vector<T>& from)
    {
        return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(m_random)];
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    // Creatures stand on the first tile only: the others often hold items
    // alone, which they count as they come and go.
    const ThingPtr& pickFor(const Tile& tile)
    {
        const ThingPtr& thing = pick(m_things);
        return &tile == m_tiles.front().get() || !thing->isCreature() ? thing : m_things.front();
    }

    enum class Change { Other, Added, Removed };

    // The stack a tile should hold, kept by the steps of an addition and a
    // removal as they read, with each thing's priority asked afresh.
    std::vector<ThingPtr>& stackOf(const Tile& tile)
    {
        const auto it = std::find_if(m_tiles.begin(), m_tiles.end(), [&](const TilePtr& t) { return t.get() == &tile; });
        return m_stacks[static_cast<size_t>(it - m_tiles.begin())];
    }
    static void eraseFirst(std::vector<ThingPtr>& stack, const ThingPtr& thing)
    {
        stack.erase(std::find(stack.begin(), stack.end(), thing));
    }
    static void placeOn(std::vector<ThingPtr>& stack, const ThingPtr& thing, int stackPos)
    {
        const size_t count = static_cast<uint8_t>(stack.size());
        size_t index = count;
        if (stackPos >= 0 && stackPos != 255) {
            index = std::min<size_t>(static_cast<size_t>(stackPos), count);
        } else {
            const int priority = thing->getStackPriority();
            const bool append = stackPos == -2 || priority <= StackPriorityOnTop ||
                (priority == StackPriorityCreature && g_gameFeatures.getClientVersion() >= 854);
            for (size_t i = 0; i < stack.size(); ++i) {
                const int other = stack[i]->getStackPriority();
                if (append ? other > priority : other >= priority) {
                    index = i;
                    break;
                }
            }
        }
        stack.insert(stack.begin() + static_cast<std::ptrdiff_t>(index), thing);
        const size_t maxThings = g_gameConfig.getTileMaxThings();
        if (count > maxThings && maxThings < stack.size())
            eraseFirst(stack, ThingPtr(stack[maxThings]));
    }

    // One random change: whether it added to the stack or took from it.
    Change change(Tile& tile)
    {
        const int what = below(100);
        if (what < 30) {
            // Mostly by priority; now and then at a place, past the end, or
            // as 255 (by priority too).
            static constexpr int StackPositions[] = {-1, -1, -1, -1, -2, 255, 0, 1, 3, 40};
            const int stackPos = StackPositions[below(10)];
            const ThingPtr& thing = pickFor(tile);
            const int at = stackPos == 1 ? below(12) : stackPos;
            if (!thing->isEffect())
                placeOn(stackOf(tile), thing, at);
            tile.addThing(thing, at);
            return thing->isEffect() ? Change::Other : Change::Added;
        } else if (what < 55) {
            const ThingPtr thing = tile.isEmpty() || below(4) == 0 ? pick(m_things) : pick(tile.getThings());
            if (!tile.removeThing(thing) || thing->isEffect())
                return Change::Other;
            eraseFirst(stackOf(tile), thing);
            return Change::Removed;
        } else if (what < 57) {
            auto& changing = static_cast<Item&>(*m_things[below(30)]);
            changing.setId(static_cast<uint16_t>(FirstItemType + below(LastItemType - FirstItemType + 1)));
        } else if (what < 64) {
            pick(m_things)->setDrawable(below(4) != 0);
        } else if (what < 67) {
            dress(*pick(m_creatures), static_cast<uint16_t>(worldtypes::Human + below(3)));
        } else if (what < 69) {
            const auto type = static_cast<uint16_t>(FirstItemType + below(LastItemType - FirstItemType + 1));
            g_things.getThingType(type, ThingCategoryItem)->setFlagBit(TurnedFlags[below(4)], below(2) == 0);
        } else if (what < 73) {
            if (below(2) == 0)
                tile.select(static_cast<uint8_t>(1 + below(2)));
            else
                tile.unselect();
        } else if (what < 76) {
            const CreaturePtr& creature = pick(m_creatures);
            if (below(2) == 0)
                tile.addWalkingCreature(creature);
            else
                tile.removeWalkingCreature(creature);
        } else if (what < 77) {
            tile.clean();
            stackOf(tile).clear();
        } else if (what < 78) {
            g_gameFeatures.setClientVersion(Versions[below(4)]);
        } else {
            const ThingPtr& thing = pickFor(tile);
            if (!thing->isEffect())
                placeOn(stackOf(tile), thing, -1);
            tile.addThing(thing, -1);
            return thing->isEffect() ? Change::Other : Change::Added;
        }
        return Change::Other;
    }

    void digest(Digest& digest) const
    {
        for (const auto& tile : m_tiles) {
            for (int64_t value :
                 {int64_t{tile->getFlags()}, int64_t{tile->getDrawElevation()}, int64_t{tile->hasElevation(1)},
                  int64_t{tile->hasElevation(2)}, int64_t{tile->getFirstCreatureIndex()},
                  int64_t{tile->getLastCreatureIndex()}, int64_t{tile->getHighlightedIndex()},
                  int64_t{tile->isSelected()}, int64_t{tile->getThingCount()},
                  static_cast<int64_t>(tile->getEffects().size())})
                digest.add(value);
            for (const auto& thing : tile->getThings())
                digest.add(std::find(m_things.begin(), m_things.end(), thing) - m_things.begin());
        }
        for (const auto& thing : m_things) {
            digest.add(onStacks(thing) > 0 ? thing->getStackPos() : -1);
            digest.add(thing->isMarked());
            const Position position = thing->getPosition();
            digest.add(position.x * 65536 + position.y * 16 + position.z);
        }
    }

    int onStacks(const ThingPtr& thing) const
    {
        int slots = 0;
        for (const auto& tile : m_tiles)
            slots += static_cast<int>(std::count(tile->getThings().begin(), tile->getThings().end(), thing));
        return slots;
    }

    // What a count from scratch gives after an addition or a removal: the
    // order of the stack, the stack positions (of the things on no other
    // stack), the highlighted thing and, after a removal, the flags (the
    // stack alone makes them).
    void expectCounted(Tile& tile, Change change, int step)
    {
        if (change == Change::Other)
            return;
        ASSERT_TRUE(tile.getThings() == stackOf(tile)) << "step " << step;
        for (int i = 0; i < tile.getThingCount(); ++i) {
            const ThingPtr thing = tile.getThing(i);
            if (onStacks(thing) == 1) {
                ASSERT_EQ(thing->getStackPos(), i) << "step " << step;
            }
        }
        if (change == Change::Removed) {
            const uint32_t flags = tile.getFlags();
            const bool elevated = tile.hasElevation(1);
            const int firstCreature = tile.getFirstCreatureIndex();
            const int lastCreature = tile.getLastCreatureIndex();
            const auto walker = Creature::create();
            tile.addWalkingCreature(walker);
            tile.removeWalkingCreature(walker);
            ASSERT_EQ(tile.getFlags(), flags) << "step " << step;
            ASSERT_EQ(tile.hasElevation(1), elevated) << "step " << step;
            ASSERT_EQ(tile.getFirstCreatureIndex(), firstCreature) << "step " << step;
            ASSERT_EQ(tile.getLastCreatureIndex(), lastCreature) << "step " << step;
        }
        if (!tile.isSelected() && tile.getWalkingCreatures().empty()) {
            const int highlighted = tile.getHighlightedIndex();
            tile.select(2);
            tile.unselect();
            ASSERT_EQ(tile.getHighlightedIndex(), highlighted) << "step " << step;
        }
    }

    std::mt19937 m_random{20261227};
    std::vector<TilePtr> m_tiles;
    std::vector<std::vector<ThingPtr>> m_stacks; // by tile
    std::vector<ThingPtr> m_things;
    std::vector<CreaturePtr> m_creatures;
};

} // namespace

// KVN_TILE_TRACE names a file that takes the digest after every step, to
// compare the tiles of two builds change by change.
TEST_F(TileChangesTest, EveryChangeLeavesTheTileAsACountFromScratch)
{
    const char* tracePath = std::getenv("KVN_TILE_TRACE");
    std::ofstream trace;
    if (tracePath)
        trace.open(tracePath);
    // A thing taken off one of its two stacks has no place until the other
    // changes: asking for it logs. The capture takes the failures too.
    LogCapture log;
    const auto run = [&] {
        Digest digest;
        for (int step = 0; step < Steps; ++step) {
            Tile& tile = *pick(m_tiles);
            ASSERT_NO_FATAL_FAILURE(expectCounted(tile, change(tile), step));
            if (tracePath) {
                this->digest(digest);
                trace << step << ' ' << digest.value() << '\n';
            }
        }
    };
    run();
    if (HasFailure())
        std::cerr << log.text();
}
