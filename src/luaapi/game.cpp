#include "luaapi/clientregistrations.h"

#include "game/game.h"
#include "lua/luabinder.h"

// The rows of g_game whose operations exist, in the table's order.
void luaapi::registerGameSingleton()
{
    g_lua.bindSingletonFunctions("g_game", &g_game, {
        {"getProtocolVersion", &Game::getProtocolVersion},
        {"setProtocolVersion", &Game::setProtocolVersion},
        {"getClientVersion", &Game::getClientVersion},
        {"setClientVersion", &Game::setClientVersion},
        {"setCustomOs", &Game::setCustomOs},
        {"getOs", &Game::getOs},
        {"getWorldName", &Game::getWorldName},
        {"getFeature", &Game::getFeature},
        {"setFeature", &Game::setFeature},
        {"enableFeature", &Game::enableFeature},
        {"disableFeature", &Game::disableFeature},
        {"isUsingProtobuf", &Game::isUsingProtobuf},
    });
}
