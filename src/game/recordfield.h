#pragma once

// Setting one key of the record table on the top of the Lua stack, the
// value converted by its push_luavalue: 8- and 16-bit numbers as integers,
// 64-bit ones whole as doubles, strings, booleans, lists as arrays.

#include <cstdint>
#include <string_view>

#include "lua/luavaluecasts.h"

namespace recordfield {

template<typename T>
void set(std::string_view key, const T& value)
{
    push_luavalue(value);
    g_lua.setField(key);
}

// A 32-bit field reads as signed in Lua: 2^31 and above turn negative.
inline void setSigned(std::string_view key, uint32_t value)
{
    g_lua.pushInteger(static_cast<int32_t>(value));
    g_lua.setField(key);
}

} // namespace recordfield
