#pragma once

#include <functional>

#include "kzml/declarations.h"
#include "stdext/geometry.h"

// Values the widgets hand to their Lua fields whose conversions live in the
// Lua interface above this layer; it installs them at start-up
// (setUiLuaPushers). Without them such an argument arrives as nil.
struct StyleNodeArgument
{
    KZMLNodePtr node;
};
struct RectArgument
{
    Rect rect;
};

struct PointArgument
{
    Point point;
};

struct SizeArgument
{
    Size size;
};

struct UiLuaPushers
{
    std::function<int(const KZMLNodePtr&)> node;
    std::function<int(const Rect&)> rect;
    std::function<int(const Point&)> point;
    std::function<int(const Size&)> size;
};

void setUiLuaPushers(UiLuaPushers pushers);
int push_luavalue(const StyleNodeArgument& argument);
int push_luavalue(const RectArgument& argument);
int push_luavalue(const PointArgument& argument);
int push_luavalue(const SizeArgument& argument);
