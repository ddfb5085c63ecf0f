#pragma once

#include <string>
#include <string_view>

#include "lua/declarations.h"
#include "stdext/exception.h"

// Compile errors, run-time errors of protected calls and failed value
// conversions. Every message starts with "LUA ERROR:" and usually carries a
// Lua traceback.
class LuaException : public stdext::exception
{
public:
    // Empties the current Lua stack frame first (down to what a bound call
    // borrows, see keepFrameBottom), so a catcher finds it clean.
    explicit LuaException(std::string_view error, int traceLevel = -1);
    ~LuaException() noexcept override = default;

    void generateLuaErrorMessage(std::string_view error, int traceLevel);

    const char* what() const noexcept override { return m_what.c_str(); }

protected:
    LuaException() = default;

    std::string m_what;
};

class LuaBadNumberOfArgumentsException : public LuaException
{
public:
    explicit LuaBadNumberOfArgumentsException(int expected = -1, int got = -1);
};

class LuaBadValueCastException : public LuaException
{
public:
    LuaBadValueCastException(std::string_view luaTypeName, std::string_view cppTypeName);
};
