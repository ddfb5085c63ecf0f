#pragma once

// Calls into Lua with native arguments and results: a field of a global
// table, and a field of an object (its handler, its own field or a method).
// Every call is timed under "owner:field" in the statistics.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/stats.h"
#include "lua/luainterface.h"
#include "lua/luaobject.h"
#include "lua/luavaluecasts.h"

namespace luainternal {

// Statistics type of calls into Lua.
constexpr int LuaCallStatType = 4;

// Times one call into Lua under "owner:field". Both names must outlive it.
// A call makes no record of its own unless it is slow: only its counts are
// added.
class CallTimer
{
public:
    CallTimer(std::string_view owner, std::string_view field);
    ~CallTimer();
    CallTimer(const CallTimer&) = delete;
    CallTimer& operator=(const CallTimer&) = delete;

private:
    std::string_view m_owner;
    std::string_view m_field;
    int64_t m_start;
};

// Pops a number of values when it goes out of scope, also on a throw.
class PopGuard
{
public:
    explicit PopGuard(int count) : m_count(count) {}
    ~PopGuard();
    PopGuard(const PopGuard&) = delete;
    PopGuard& operator=(const PopGuard&) = delete;

private:
    int m_count;
};

void warnOutsideLuaThread(const std::string& call);
void warnDuringConstruction(const std::string& className);

} // namespace luainternal

template<typename... Args>
auto LuaInterface::luaCallGlobalField(std::string_view global, std::string_view field, const Args&... args)
{
    luainternal::CallTimer timer(global, field);
    getGlobalField(global, field);
    if (isNil()) {
        pop();
        return 0;
    }
    (push_luavalue(args), ...);
    return signalCall(sizeof...(Args), -1);
}

template<typename R, typename... Args>
auto LuaInterface::callGlobalField(std::string_view global, std::string_view field, const Args&... args)
{
    static_assert(!luainternal::is_text_view<R>, "results are popped: use std::string");
    if (!isCallAllowed()) {
        luainternal::warnOutsideLuaThread(std::string("callGlobalField(").append(global).append(", ").append(field).append(")"));
        return R();
    }
    if (!canCallLua())
        return R();
    const int rets = luaCallGlobalField(global, field, args...);
    if constexpr (std::is_void_v<R>) {
        pop(rets);
    } else {
        if (rets <= 0)
            return R();
        // Every result goes, not only the one converted.
        luainternal::PopGuard guard(rets);
        return castValue<R>(-1);
    }
}

template<typename... Args>
auto LuaObject::luaCallLuaField(std::string_view field, const Args&... args)
{
    if (!LuaInterface::isCallAllowed()) {
        luainternal::warnOutsideLuaThread(std::string("luaCallLuaField(").append(field).append(")"));
        return 0;
    }
    if (!g_lua.canCallLua())
        return -1;
    const LuaObjectPtr self = weak_from_this().lock();
    if (!self) {
        luainternal::warnDuringConstruction(getClassName());
        return -1;
    }
    const std::string className = getClassName();
    luainternal::CallTimer timer(className, field);
    g_lua.pushObject(self);
    g_lua.getField(field);
    if (g_lua.isNil()) {
        g_lua.pop(2);
        return -1;
    }
    g_lua.insert(-2);
    (push_luavalue(args), ...);
    return g_lua.signalCall(sizeof...(Args) + 1, -1);
}

template<typename R, typename... Args>
auto LuaObject::callLuaField(std::string_view field, const Args&... args)
{
    static_assert(!luainternal::is_text_view<R>, "results are popped: use std::string");
    if constexpr (std::is_void_v<R>) {
        // A method a script added to a class may be one found missing.
        if (m_eventsGeneration != g_lua.getClassTablesGeneration()) {
            m_events.reset();
            m_eventsGeneration = g_lua.getClassTablesGeneration();
        }
        const RememberedCall* remembered = rememberedCall(field);
        if (remembered && !remembered->found)
            return;
        // The handler may add names, which moves the entries.
        const bool known = remembered != nullptr;
        const int rets = luaCallLuaField(field, args...);
        if (rets > 0)
            g_lua.pop(rets);
        // The handler may have changed the class tables and dropped the
        // list, or set the field itself.
        if (!known && !rememberedCall(field))
            rememberCall(field, rets >= 0);
    } else {
        const int rets = luaCallLuaField(field, args...);
        if (rets < 1)
            return R();
        luainternal::PopGuard guard(rets);
        return g_lua.castValue<R>(-1);
    }
}

template<typename T>
auto LuaObject::setLuaField(const std::string& key, const T& value)
{
    push_luavalue(value);
    luaSetField(key);
}
