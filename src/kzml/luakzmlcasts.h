#pragma once

// KZML nodes in Lua: a node becomes a table of its children; a table
// becomes a unique root node.

#include "kzml/declarations.h"

int push_luavalue(const KZMLNodePtr& node);
bool luavalue_cast(int index, KZMLNodePtr& node);
