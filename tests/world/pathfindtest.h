#pragma once

#include <string>
#include <vector>

#include "maptest.h"
#include "world/creature.h"
#include "world/map.h"

// Maps written as rows of text, the first row's first cell at `origin`:
// '.' ground, '#' ground and a wall, 'c' ground and a creature, ' ' no tile.
class PathFindTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        g_map.setCentralPosition({100, 100, 7});
    }

    void draw(const Position& origin, const std::vector<std::string>& rows)
    {
        for (size_t y = 0; y < rows.size(); ++y) {
            for (size_t x = 0; x < rows[y].size(); ++x) {
                const char cell = rows[y][x];
                if (cell == ' ')
                    continue;
                const Position position(origin.x + static_cast<int>(x), origin.y + static_cast<int>(y), origin.z);
                put(worldtypes::Ground, position);
                if (cell == '#')
                    put(worldtypes::Wall, position);
                if (cell == 'c') {
                    const auto creature = Creature::create();
                    creature->setId(++m_lastId);
                    g_map.addCreature(creature);
                    g_map.addThing(creature, position);
                }
            }
        }
    }

    uint32_t m_lastId{0x10000000};
};
