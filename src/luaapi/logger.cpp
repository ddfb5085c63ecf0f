/*
 * Publishes g_logger to Lua, so scripts write to the same log as the C++ code.
 */
#include "luaapi/arearegistrations.h"

#include <string_view>

#include "core/logger.h"
#include "lua/luabinder.h"

void luaapi::registerLoggerLuaApi()
{
    // The level members are overloaded with format forms: name the text one.
    using LevelFn = void (Logger::*)(std::string_view);
    // Rows without a cast rely on their member having a single overload. A second setLevel, for
    // example, would make its plain pointer ambiguous and need a cast like those of the level
    // functions.
    g_lua.bindSingletonFunctions("g_logger", &g_logger, {
        {"log", &Logger::log},
        {"fireOldMessages", &Logger::fireOldMessages},
        {"setLogFile", &Logger::setLogFile},
        {"setOnLog", &Logger::setOnLog},
        {"debug", static_cast<LevelFn>(&Logger::debug)},
        {"info", static_cast<LevelFn>(&Logger::info)},
        {"warning", static_cast<LevelFn>(&Logger::warning)},
        {"error", static_cast<LevelFn>(&Logger::error)},
        {"fatal", static_cast<LevelFn>(&Logger::fatal)},
        {"setLevel", &Logger::setLevel},
        {"getLevel", &Logger::getLevel},
    });
}
