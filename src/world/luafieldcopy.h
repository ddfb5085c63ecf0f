#pragma once

class LuaObject;

// Gives `target` a table of its own holding `source`'s Lua fields, so a
// clone sees its template's handlers and each releases only its own table.
void copyLuaFields(LuaObject& source, LuaObject& target);
