#include "luaapi/clientluaapi.h"

#include "luaapi/clientregistrations.h"

void registerClientLuaApi()
{
    using namespace luaapi;

    registerThingsLuaApi();
    registerGameLuaApi();
}
