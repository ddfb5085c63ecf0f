#pragma once

// The shared reading rule of the value types in Lua: a table gives its
// fields, a string or number its text form, nil the type's nil value;
// anything else does not convert.

#include "lua/luainterface.h"
#include "stdext/cast.h"

namespace luainternal {

template<typename T, typename FromTable>
bool castTextOrTable(int index, T& out, const T& nilValue, FromTable fromTable)
{
    if (g_lua.isTable(index)) {
        fromTable(out);
        return true;
    }
    if (g_lua.isString(index))
        return stdext::cast(g_lua.toString(index), out);
    if (g_lua.isNil(index)) {
        out = nilValue;
        return true;
    }
    return false;
}

} // namespace luainternal
