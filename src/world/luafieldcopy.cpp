/*
 * Walks the source's field table on the Lua stack and sets its string-keyed fields on the target,
 * marking names that begin with "on" as events.
 */
#include "world/luafieldcopy.h"

#include <string>

#include "lua/luainterface.h"
#include "lua/luaobject.h"

void copyLuaFields(LuaObject& source, LuaObject& target)
{
    if (!g_lua.isInitialized())
        return;
    source.getFieldsTable();
    if (!g_lua.isTable()) {
        g_lua.pop();
        return;
    }
    g_lua.pushNil();
    while (g_lua.next(-2)) {
        // Scripts name their fields with strings; other keys stay behind.
        if (g_lua.isString(-2) && !g_lua.isNumber(-2)) {
            const std::string key = g_lua.toString(-2);
            // Setting the field uses up this duplicate; the original is popped below, leaving the
            // key for next().
            g_lua.pushValue(-1);
            target.luaSetField(key);
            if (key.starts_with("on"))
                target.markLuaEvent(key);
        }
        g_lua.pop();
    }
    g_lua.pop();
}
