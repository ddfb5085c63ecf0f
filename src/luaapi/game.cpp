/*
 * Puts the game session object g_game and the ProtocolGame class within reach of Lua. The g_game
 * rows are tied to one existing object, while ProtocolGame is a class whose objects scripts create
 * for themselves. ProtocolGame names Protocol as its Lua base, so the framework's network
 * registration has to run before this one.
 */
#include "luaapi/clientregistrations.h"

#include "game/game.h"
#include "game/gameluacasts.h"
#include "game/protocolgame.h"
#include "lua/luabinder.h"
#include "world/container.h"
#include "world/localplayer.h"

// The rows of g_game whose operations exist, in the table's order.
void luaapi::registerGameSingleton()
{
    // Each string is the name scripts call and the pointer is the C++ member behind it. Renaming a
    // Game member changes only the right side, while changing the string breaks the scripts that
    // use it.
    g_lua.bindSingletonFunctions("g_game", &g_game, {
        {"loginWorld", &Game::loginWorld},
        {"playRecord", &Game::playRecord},
        {"cancelLogin", &Game::cancelLogin},
        {"forceLogout", &Game::forceLogout},
        {"safeLogout", &Game::safeLogout},
        {"getChaseMode", &Game::getChaseMode},
        {"getFightMode", &Game::getFightMode},
        {"getPVPMode", &Game::getPVPMode},
        {"getUnjustifiedPoints", &Game::getUnjustifiedPoints},
        {"getOpenPvpSituations", &Game::getOpenPvpSituations},
        {"isSafeFight", &Game::isSafeFight},
        {"ping", &Game::ping},
        {"setPingDelay", &Game::setPingDelay},
        {"canReportBugs", &Game::canReportBugs},
        {"canExivaOptions", &Game::canExivaOptions},
        {"isVidida", &Game::isVidida},
        {"isLogging", &Game::isLogging},
        {"isDead", &Game::isDead},
        {"isConnectionOk", &Game::isConnectionOk},
        {"getPing", &Game::getPing},
        {"getRecivedPacketsCount", &Game::getRecivedPacketsCount},
        {"getRecivedPacketsSize", &Game::getRecivedPacketsSize},
        {"getContainer", &Game::getContainer},
        {"getContainers", &Game::getContainers},
        {"getVips", &Game::getVips},
        {"getServerBeat", &Game::getServerBeat},
        {"getLocalPlayer", &Game::getLocalPlayer},
        {"getProtocolGame", &Game::getProtocolGame},
        {"getProtocolVersion", &Game::getProtocolVersion},
        {"setProtocolVersion", &Game::setProtocolVersion},
        {"getClientVersion", &Game::getClientVersion},
        {"setClientVersion", &Game::setClientVersion},
        {"setCustomOs", &Game::setCustomOs},
        {"getOs", &Game::getOs},
        {"getCharacterName", &Game::getCharacterName},
        {"getWorldName", &Game::getWorldName},
        {"getGMActions", &Game::getGMActions},
        {"getFeature", &Game::getFeature},
        {"setFeature", &Game::setFeature},
        {"enableFeature", &Game::enableFeature},
        {"disableFeature", &Game::disableFeature},
        {"isGM", &Game::isGM},
        {"isUsingProtobuf", &Game::isUsingProtobuf},
        {"enableTileThingLuaCallback", &Game::enableTileThingLuaCallback},
        {"isTileThingLuaCallbackEnabled", &Game::isTileThingLuaCallbackEnabled},
        {"getWalkMaxSteps", &Game::getWalkMaxSteps},
        {"setWalkMaxSteps", &Game::setWalkMaxSteps},
    });
}

void luaapi::registerProtocolGameClass()
{
    // The Protocol table filled by registerNetworkLuaApi supplies connect, send, recv and the rest
    // through inheritance, so those rows are not repeated here.
    g_lua.registerClass<ProtocolGame, Protocol>();
    // ProtocolGame needs its own create, because the one inherited from Protocol would build a
    // plain Protocol.
    g_lua.bindClassFunctions<ProtocolGame>({
        {"create", [] { return std::make_shared<ProtocolGame>(); }},
        {"sendExtendedOpcode", &ProtocolGame::sendExtendedOpcode},
    });
}
