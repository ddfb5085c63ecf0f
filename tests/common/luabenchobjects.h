#pragma once

// What the Lua benchmarks compare bound calls with: a chunk of Lua compiled
// once and run by call, and an object as a plain userdata whose metatable's
// __index table holds one raw method (the lookup Lua does with no native
// code). Raw functions tell such an object, and ours, by a mark stored in
// the metatable under the address of `plainObjectMark`.

#include <new>
#include <string>

#include "lua/luainterface.h"
#include "lua/luaobject.h"
#include "lua/luastatescope.h"

inline char plainObjectMark = 0;

// Gives the metatable on top of the stack the mark.
inline void markAsObjectMetatable(lua_State* L)
{
    lua_pushlightuserdata(L, &plainObjectMark);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
}

// The object at the index when its metatable carries the mark.
inline LuaObject* markedObject(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    lua_pushlightuserdata(L, &plainObjectMark);
    lua_rawget(L, -2);
    const bool ours = lua_toboolean(L, -1);
    lua_pop(L, 2);
    return ours ? static_cast<LuaObjectPtr*>(lua_touserdata(L, index))->get() : nullptr;
}

// A chunk compiled once; each run may end with a step of the collector.
class LuaBenchChunk
{
public:
    explicit LuaBenchChunk(const char* code, bool collectAfter = false) : m_collectAfter(collectAfter)
    {
        g_lua.loadBuffer(code, "=bench");
        m_ref = g_lua.ref();
    }
    void operator()() const
    {
        g_lua.getRef(m_ref);
        g_lua.call(0, 0);
        if (m_collectAfter)
            lua_gc(g_lua.getLuaState(), LUA_GCSTEP, 0);
    }

private:
    int m_ref;
    bool m_collectAfter;
};

// The global `global`: a plain userdata holding the object, with `method`
// calling the raw function. It has no finaliser, so the pointer is
// released by hand.
class PlainObject
{
public:
    PlainObject(const char* global, const LuaObjectPtr& object, const char* method, lua_CFunction function)
        : m_global(global)
    {
        lua_State* L = g_lua.getLuaState();
        new (lua_newuserdata(L, sizeof(LuaObjectPtr))) LuaObjectPtr(object);
        lua_newtable(L);
        lua_newtable(L);
        lua_pushcfunction(L, function);
        lua_setfield(L, -2, method);
        lua_setfield(L, -2, "__index");
        markAsObjectMetatable(L);
        lua_setmetatable(L, -2);
        lua_setglobal(L, global);
    }
    ~PlainObject()
    {
        lua_State* L = g_lua.getLuaState();
        lua_getglobal(L, m_global.c_str());
        static_cast<LuaObjectPtr*>(lua_touserdata(L, -1))->~LuaObjectPtr();
        lua_pop(L, 1);
    }

private:
    std::string m_global;
};
