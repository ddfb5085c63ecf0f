#pragma once

#include <string_view>

#include "lua/luacalls.h"

namespace gameevent {

// Calls the function `event` of the Lua table g_game with the arguments;
// nothing happens when g_game has no such function.
template<typename... Args>
void raise(std::string_view event, const Args&... args)
{
    g_lua.callGlobalField<void>("g_game", event, args...);
}

}
