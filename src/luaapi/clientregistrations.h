#pragma once

// One registration function per area of the client's Lua interface, called
// in order by registerClientLuaApi.
namespace luaapi {

// g_things, g_sprites, g_spriteAppearances and the ThingType class.
void registerThingsLuaApi();
// g_game: the session's versions, features and operating system.
void registerGameLuaApi();

} // namespace luaapi
