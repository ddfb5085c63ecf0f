#pragma once

#include <functional>
#include <memory>

struct lua_State;

class LuaInterface;
class LuaObject;
class LuaException;
class LuaBadNumberOfArgumentsException;
class LuaBadValueCastException;

using LuaObjectPtr = std::shared_ptr<LuaObject>;

// The one native function type Lua calls: it works on the interface's stack
// and returns how many results it left on top of it.
using LuaCppFunction = std::function<int(LuaInterface*)>;
using LuaCppFunctionPtr = std::unique_ptr<LuaCppFunction>;
