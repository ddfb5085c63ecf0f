#include "luaapi/clientregistrations.h"

#include "lua/luabinder.h"
#include "lua/luacolorcasts.h"
#include "lua/luageometrycasts.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/luapositioncasts.h"
#include "world/map.h"
#include "world/tile.h"

void luaapi::registerMapSingleton()
{
    g_lua.bindSingletonFunctions("g_map", &g_map, {
        {"isLookPossible", &Map::isLookPossible},
        {"addThing", &Map::addThing},
        {"getThing", &Map::getThing},
        {"removeThingByPos", &Map::removeThingByPos},
        {"removeThing", &Map::removeThing},
        {"removeThingColor", &Map::removeThingColor},
        {"colorizeThing", &Map::colorizeThing},
        {"clean", &Map::clean},
        {"cleanTile", &Map::cleanTile},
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
        {"isSightClear", &Map::isSightClear},
        {"getSpectatorsByPattern", &Map::getSpectatorsByPattern},
    });
}
