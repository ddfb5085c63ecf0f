#pragma once

// The game client's Lua interface: its singletons, globals and the classes
// of thing types and the world, registered by the client's first start-up
// step on top of the framework's.
void registerClientLuaApi();
