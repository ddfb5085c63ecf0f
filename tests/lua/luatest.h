#pragma once

// Scaffolding of the Lua tests: a fresh Lua state per test and capture of
// what the logger writes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/logcapture.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

namespace luatest {

class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_lua.init();
        ASSERT_TRUE(g_lua.isInitialized());
    }

    void TearDown() override { g_lua.closeLuaState(); }

    void run(std::string_view code, std::string_view chunk = "=test") { g_lua.runBuffer(code, chunk); }

    template<typename T>
    T eval(std::string_view expression)
    {
        g_lua.evaluateExpression(expression);
        return g_lua.popValue<T>();
    }

    // The message of the error a Lua snippet raises, "" when it raises none.
    std::string luaError(std::string_view code)
    {
        run(std::string("__ok, __err = pcall(function() ").append(code).append(" end)"));
        return eval<bool>("__ok") ? std::string() : eval<std::string>("tostring(__err)");
    }
};

} // namespace luatest
