#include "lua/luaobject.h"

LuaObject::~LuaObject() = default;
