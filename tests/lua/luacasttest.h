#pragma once

// A Lua state with conversions in both directions: the value of a Lua
// expression read as a native value, and a native value pushed and shown as
// Lua sees it.

#include <optional>
#include <string>
#include <string_view>

#include "lua/luatest.h"

class LuaValueCastTest : public luatest::LuaTest
{
protected:
    // Converts the value of a Lua expression; nullopt when it does not convert.
    template<typename T>
    std::optional<T> cast(std::string_view expression)
    {
        g_lua.evaluateExpression(expression);
        T value{};
        const bool ok = luavalue_cast(-1, value);
        g_lua.pop();
        return ok ? std::optional<T>(value) : std::nullopt;
    }

    // Pushes a value, and returns what Lua sees as a table constructor text.
    template<typename T>
    std::string luaForm(const T& value)
    {
        push_luavalue(value);
        g_lua.setGlobal("pushed");
        return eval<std::string>("describe(pushed)");
    }

    void SetUp() override
    {
        luatest::LuaTest::SetUp();
        // Sorted keys, so the text of a table is stable.
        run("function describe(v)\n"
            "  if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end\n"
            "  local keys = {} for k in pairs(v) do keys[#keys + 1] = k end\n"
            "  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)\n"
            "  local parts = {} for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. describe(v[k]) end\n"
            "  return '{' .. table.concat(parts, ',') .. '}'\n"
            "end");
    }
};
