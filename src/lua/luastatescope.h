#pragma once

// Internal to the Lua layer: the raw Lua API and the helper that makes g_lua
// work on the state that called a native function.

#include <lua.hpp>

#include "lua/luainterface.h"

// Makes g_lua work on `state`, in a new frame that keeps nothing from a
// failed call (see keepFrameBottom), and puts the previous state and frame
// back on every way out. A Lua error raised inside unwinds through it like
// a C++ exception.
class LuaStateScope
{
public:
    explicit LuaStateScope(lua_State* state) : m_previous(g_lua.L), m_previousBottom(g_lua.m_frameBottom)
    {
        g_lua.L = state;
        g_lua.m_frameBottom = 0;
    }
    ~LuaStateScope()
    {
        g_lua.L = m_previous;
        g_lua.m_frameBottom = m_previousBottom;
    }
    LuaStateScope(const LuaStateScope&) = delete;
    LuaStateScope& operator=(const LuaStateScope&) = delete;

    lua_State* previous() const { return m_previous; }

private:
    lua_State* m_previous;
    int m_previousBottom;
};

namespace luainternal {

// Whether the exception being handled is a Lua error: LuaJIT raises those as
// foreign exceptions, which a catch (...) sees too and must let through.
bool isLuaError();

// Key of the mark a class metatable gets once an object of the class has
// its own fields: its index handler then always takes the native path.
extern char objectFieldsTag;

// Key of the mark a released fields table gets, so that index handlers
// that remember it for an object's userdata stop reading it.
extern char releasedFieldsTag;

} // namespace luainternal
