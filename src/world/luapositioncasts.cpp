/*
 * Converts map positions to and from Lua values: a push leaves exactly one value on the stack, and
 * a cast that returns false leaves the position untouched.
 */
#include "world/luapositioncasts.h"

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "world/position.h"

using luainternal::readIntField;
using luainternal::setIntField;

int push_luavalue(const Position& position)
{
    if (position == Position()) {
        g_lua.pushNil();
        return 1;
    }
    g_lua.createTable(0, 3);
    setIntField("x", position.x);
    setIntField("y", position.y);
    setIntField("z", position.z);
    return 1;
}

bool luavalue_cast(int index, Position& position)
{
    if (!g_lua.isTable(index))
        return false;
    position.x = readIntField(index, "x");
    position.y = readIntField(index, "y");
    // A z of 258 becomes 2.
    position.z = static_cast<uint8_t>(readIntField(index, "z"));
    return true;
}
