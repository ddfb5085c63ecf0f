#pragma once

// Colours in Lua: a table {r, g, b, a} of bytes, or a colour's text form
// ("red", "#ff0000"); nil reads back as the default colour.

#include "stdext/color.h"

int push_luavalue(const Color& color);
bool luavalue_cast(int index, Color& color);
