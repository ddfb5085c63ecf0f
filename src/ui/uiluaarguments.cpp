/*
 * Turns the argument structs into Lua values through the converters that setUiLuaPushers installs,
 * each overload returning how many values it pushed.
 */
#include "ui/uiluaarguments.h"

#include <utility>

#include "lua/luainterface.h"

namespace
{
    UiLuaPushers s_pushers;

    template<typename T>
    int pushWith(const std::function<int(const T&)>& pusher, const T& value)
    {
        if (pusher)
            return pusher(value);
        // A nil still counts as one value, so the arguments after it keep their positions.
        g_lua.pushNil();
        return 1;
    }
}

void setUiLuaPushers(UiLuaPushers pushers)
{
    s_pushers = std::move(pushers);
}

int push_luavalue(const StyleNodeArgument& argument)
{
    return pushWith(s_pushers.node, argument.node);
}

int push_luavalue(const RectArgument& argument)
{
    return pushWith(s_pushers.rect, argument.rect);
}

int push_luavalue(const PointArgument& argument)
{
    return pushWith(s_pushers.point, argument.point);
}

int push_luavalue(const SizeArgument& argument)
{
    return pushWith(s_pushers.size, argument.size);
}
