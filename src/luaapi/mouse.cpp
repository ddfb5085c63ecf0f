/*
 * Publishes the one g_mouse object to Lua. Cursor changes and the native cursor setting therefore
 * act on state shared by all scripts, and one script's pushCursor is visible to the others.
 */
#include "luaapi/arearegistrations.h"

#include "lua/luabinder.h"
#include "lua/luageometrycasts.h"
#include "ui/mouse.h"

void luaapi::registerMouseLuaApi()
{
    g_lua.bindSingletonFunctions("g_mouse", &g_mouse, {
        {"loadCursors", &Mouse::loadCursors},
        {"addCursor", &Mouse::addCursor},
        {"pushCursor", &Mouse::pushCursor},
        {"popCursor", &Mouse::popCursor},
        {"isCursorChanged", &Mouse::isCursorChanged},
        {"setUseNativeCursor", &Mouse::setUseNativeCursor},
        {"isUsingNativeCursor", &Mouse::isUsingNativeCursor},
        {"isPressed", &Mouse::isPressed},
        {"getCursorId", &Mouse::getCursorId},
    });
}
