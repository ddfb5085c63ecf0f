#pragma once

#include <memory>

// Base of every native object that Lua can hold. Shared between native code
// and Lua through shared pointers.
class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject() = default;
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;
    virtual ~LuaObject();
};

using LuaObjectPtr = std::shared_ptr<LuaObject>;
