#pragma once

#include <cstdint>
#include <string_view>

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

// Fields set on the record table at the top of the Lua stack, by kind.
namespace recordfields {

// 8-, 16- and 32-bit fields: a u32 above 0x7FFFFFFF turns negative.
inline void setInt(std::string_view key, int64_t value)
{
    luainternal::setIntField(key, static_cast<int32_t>(value));
}

// 64-bit fields reach Lua whole (exact to 2^53).
inline void setWhole(std::string_view key, uint64_t value)
{
    g_lua.pushNumber(static_cast<double>(value));
    g_lua.setField(key);
}

// Any value with a push_luavalue conversion: texts, booleans, objects, lists.
template<typename T>
void setValue(std::string_view key, const T& value)
{
    push_luavalue(value);
    g_lua.setField(key);
}

} // namespace recordfields
