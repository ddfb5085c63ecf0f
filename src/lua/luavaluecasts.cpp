/*
 * Converts booleans, numbers, text, callbacks and objects between Lua and native code. The casts
 * write their output even when they return false, and numbers are read through castNumber, whose
 * result castInteger then narrows.
 */
#include "lua/luavaluecasts.h"

int luainternal::readIntField(int index, std::string_view key)
{
    g_lua.getField(key, index);
    int32_t value = 0;
    castInteger(-1, value);
    g_lua.pop();
    return value;
}

void luainternal::setIntField(std::string_view key, int value)
{
    g_lua.pushInteger(value);
    g_lua.setField(key);
}

bool luainternal::castInteger(int index, int32_t& out)
{
    double number;
    const bool ok = castNumber(index, number);
    // Narrowed by way of 64 bits, so large values wrap instead of stopping at the limit:
    // 4294967295 gives -1.
    out = static_cast<int32_t>(wrapToInteger<int64_t>(number));
    return ok;
}

bool luainternal::castNumber(int index, double& out)
{
    if (g_lua.isNumber(index)) {
        out = g_lua.toNumber(index);
        return true;
    }
    // Nil converts to 0; other non-numbers also leave 0 but report failure.
    out = 0;
    return g_lua.isNil(index);
}

int push_luavalue(bool value)
{
    g_lua.pushBoolean(value);
    return 1;
}

bool luavalue_cast(int index, bool& value)
{
    value = g_lua.toBoolean(index);
    return true;
}

int push_luavalue(std::string_view value)
{
    g_lua.pushString(value);
    return 1;
}

int push_luavalue(const std::string& value) { return push_luavalue(std::string_view(value)); }

// A null pointer becomes an empty string, not nil.
int push_luavalue(const char* value) { return push_luavalue(std::string_view(value ? value : "")); }

bool luavalue_cast(int index, std::string& value)
{
    value = g_lua.toString(index);
    return true;
}

bool luavalue_cast(int index, std::string_view& value)
{
    value = g_lua.toStringView(index);
    return true;
}

int push_luavalue(const LuaCppFunction& function)
{
    g_lua.pushCppFunction(function);
    return 1;
}

bool luavalue_cast(int index, LuaObjectPtr& object)
{
    if (LuaObjectPtr* slot = g_lua.objectSlot(index)) {
        object = *slot;
        return true;
    }
    // Nil converts to a null object, while other values without an object slot fail.
    object = nullptr;
    return g_lua.isNil(index);
}
