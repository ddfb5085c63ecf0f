#pragma once

// Rectangles, points and sizes in Lua: tables {x, y, width, height},
// {x, y} and {width, height}, or their text forms ("1 2 3 4"); nil reads
// back as the empty rectangle, the origin and the 0 x 0 size.

#include "stdext/geometry.h"

int push_luavalue(const Rect& rect);
bool luavalue_cast(int index, Rect& rect);
int push_luavalue(const Point& point);
bool luavalue_cast(int index, Point& point);
int push_luavalue(const Size& size);
bool luavalue_cast(int index, Size& size);
