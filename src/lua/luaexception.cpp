/*
 * Words the errors thrown around Lua calls: each constructor hands its text to one formatter,
 * which stores the final message.
 */
#include "lua/luaexception.h"

#include <fmt/format.h>

#include "lua/luainterface.h"

LuaException::LuaException(std::string_view error, int traceLevel)
{
    // Arguments below the kept frame bottom stay, since a bound call may still borrow them.
    g_lua.clearFrameAboveBottom();
    generateLuaErrorMessage(error, traceLevel);
}

void LuaException::generateLuaErrorMessage(std::string_view error, int traceLevel)
{
    // A negative level skips the traceback.
    if (traceLevel < 0)
        m_what = fmt::format("LUA ERROR:\n{}", error);
    else
        m_what = fmt::format("LUA ERROR: {}", g_lua.traceback(error, traceLevel));
}

LuaBadNumberOfArgumentsException::LuaBadNumberOfArgumentsException(int expected, int got)
{
    std::string error = "attempt to call a function with wrong number of arguments";
    // Either count negative leaves the plain sentence; 2 and 3 add "(expected 2, but got 3)".
    if (expected >= 0 && got >= 0)
        error = fmt::format("{} (expected {}, but got {})", error, expected, got);
    generateLuaErrorMessage(error, 1);
}

LuaBadValueCastException::LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName)
{
    generateLuaErrorMessage(fmt::format("attempt to cast a '{}' lua value to '{}'", luaTypeName, cppTypeName), 0);
}
