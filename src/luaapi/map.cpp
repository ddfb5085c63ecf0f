/*
 * Gives Lua the g_map and g_minimap singletons. Most rows bind a member directly, but the two path
 * searches go through local functions that reshape the C++ results for scripts. Those two are
 * stored into the g_map table one at a time after the main binding has filled it.
 */
#include "luaapi/clientregistrations.h"

#include <map>
#include <string>
#include <tuple>

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "world/animatedtext.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/luapositioncasts.h"
#include "world/map.h"
#include "world/minimap.h"
#include "world/statictext.h"
#include "world/tile.h"

namespace {

// g_map.findPath(start, goal, maxComplexity, flags) -> steps, result.
int findPath(LuaInterface* lua)
{
    // With exactly four slots, indexes 1 to 4 name the arguments however many the script passed.
    // Index 1 is the start position and not the table, so the call is written with a dot, as
    // g_map.findPath(...).
    lua->setStackSize(4);
    const auto start = lua->castValue<Position>(1);
    const auto goal = lua->castValue<Position>(2);
    const auto maxComplexity = lua->castValue<int>(3);
    const auto flags = lua->castValue<int>(4);
    // The arguments are already copied into locals, so the stack is emptied and will hold nothing
    // but the results.
    lua->setStackSize(0);
    const auto [steps, result] = g_map.findPath(start, goal, maxComplexity, flags);
    push_luavalue(steps);
    push_luavalue(result);
    // Tells Lua how many of the pushed values are results, so it has to match the two pushes
    // above. The order of those pushes is the order in which the script receives them.
    return 2;
}

// Each reached position's text to {cost, steps, direction, predecessor}.
std::map<std::string, std::tuple<int, int, int, std::string>>
findEveryPath(const Position& start, int maxDistance, const std::map<std::string, std::string>& options)
{
    std::map<std::string, std::tuple<int, int, int, std::string>> rows;
    // The loop variable is a non-const reference so that the predecessor text can be moved out and
    // not copied. Cost, steps and direction all end up as int, so swapping two of them would still
    // compile and silently change what scripts read by position.
    for (auto& [key, entry] : g_map.findEveryPath(start, maxDistance, options))
        rows.emplace(key, std::tuple(entry.cost, entry.steps, entry.direction, std::move(entry.predecessor)));
    return rows;
}

} // namespace

void luaapi::registerMapSingleton()
{
    g_lua.bindSingletonFunctions("g_map", &g_map, {
        {"isLookPossible", &Map::isLookPossible},
        {"addThing", &Map::addThing},
        {"addStaticText", &Map::addStaticText},
        {"addAnimatedText", &Map::addAnimatedText},
        {"getThing", &Map::getThing},
        {"removeThingByPos", &Map::removeThingByPos},
        {"removeThing", &Map::removeThing},
        {"removeThingColor", &Map::removeThingColor},
        {"colorizeThing", &Map::colorizeThing},
        {"clean", &Map::clean},
        {"cleanTile", &Map::cleanTile},
        {"cleanTexts", &Map::cleanTexts},
        {"getTile", &Map::getTile},
        {"getTiles", &Map::getTiles},
        {"setCentralPosition", &Map::setCentralPosition},
        {"getCentralPosition", &Map::getCentralPosition},
        {"getCreatureById", &Map::getCreatureById},
        {"removeCreatureById", &Map::removeCreatureById},
        {"getSpectators", &Map::getSpectators},
        {"getSpectatorsInRange", &Map::getSpectatorsInRange},
        {"getSpectatorsInRangeEx", &Map::getSpectatorsInRangeEx},
        {"createTile", &Map::createTile},
        {"setWidth", &Map::setWidth},
        {"setHeight", &Map::setHeight},
        {"getSize", &Map::getSize},
        {"beginGhostMode", &Map::beginGhostMode},
        {"endGhostMode", &Map::endGhostMode},
        {"findItemsById", &Map::findItemsById},
        {"setFloatingEffect", &Map::setFloatingEffect},
        {"isDrawingFloatingEffects", &Map::isDrawingFloatingEffects},
        {"getMinimapColor", &Map::getMinimapColor},
        {"isSightClear", &Map::isSightClear},
        {"getSpectatorsByPattern", &Map::getSpectatorsByPattern},
    });
    // This function works on the Lua stack itself, which is how it returns two separate values, so
    // it is pushed as a raw function without argument conversion.
    g_lua.pushCppFunction(findPath);
    g_lua.setClassField("g_map", "findPath");
    // Here the binder converts the arguments and the returned map, so findEveryPath can use
    // ordinary C++ types. Each push is followed directly by the setClassField that stores it.
    luabinder::push_free_fun(&findEveryPath);
    g_lua.setClassField("g_map", "findEveryPath");
}

void luaapi::registerMinimapSingleton()
{
    g_lua.bindSingletonFunctions("g_minimap", &g_minimap, {
        {"clean", &Minimap::clean},
        {"loadImage", &Minimap::loadImage},
        {"saveImage", &Minimap::saveImage},
        {"loadKzmm", &Minimap::loadKzmm},
        {"saveKzmm", &Minimap::saveKzmm},
    });
}
