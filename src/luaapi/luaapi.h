#pragma once

// The framework's Lua programming interface: the global helper functions,
// the singleton tables and the classes that every script works through.
// Runs once, after g_lua.init() and before any script.
void registerFrameworkLuaApi();
