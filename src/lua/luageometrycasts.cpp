/*
 * Converts rectangles, points and sizes to Lua tables with named integer fields and back. Each
 * reader hands castTextOrTable a default value and a lambda that fills the result from the table's
 * fields, using the same names as the matching push.
 */
#include "lua/luageometrycasts.h"

#include "lua/luatextortable.h"
#include "lua/luavaluecasts.h"

using luainternal::readIntField;
using luainternal::setIntField;

int push_luavalue(const Rect& rect)
{
    g_lua.createTable(0, 4);
    // The right and bottom edges aren't passed: a script that changes x moves the rectangle and
    // keeps its width.
    setIntField("x", rect.left());
    setIntField("y", rect.top());
    setIntField("width", rect.width());
    setIntField("height", rect.height());
    return 1;
}

bool luavalue_cast(int index, Rect& rect)
{
    return luainternal::castTextOrTable(index, rect, Rect(), [index](Rect& out) {
        out.setLeft(readIntField(index, "x"));
        out.setTop(readIntField(index, "y"));
        // Width and height are set last, so the table's extent holds whatever moving the left and
        // top edges does to it.
        out.setWidth(readIntField(index, "width"));
        out.setHeight(readIntField(index, "height"));
    });
}

int push_luavalue(const Point& point)
{
    g_lua.createTable(0, 2);
    setIntField("x", point.x);
    setIntField("y", point.y);
    return 1;
}

bool luavalue_cast(int index, Point& point)
{
    return luainternal::castTextOrTable(index, point, Point(), [index](Point& out) {
        out.x = readIntField(index, "x");
        out.y = readIntField(index, "y");
    });
}

int push_luavalue(const Size& size)
{
    g_lua.createTable(0, 2);
    setIntField("width", size.width());
    setIntField("height", size.height());
    return 1;
}

bool luavalue_cast(int index, Size& size)
{
    // nil is 0 x 0 here, not the invalid size.
    return luainternal::castTextOrTable(index, size, Size(0, 0), [index](Size& out) {
        out.setWidth(readIntField(index, "width"));
        out.setHeight(readIntField(index, "height"));
    });
}
