/*
 * Checks the message text that the Lua exception types build and what constructing them does to
 * the Lua stack. The last test follows a failed argument conversion from a bound C++ function into
 * a script, where pcall catches it and luaError returns its text.
 */
#include <string>

#include "lua/luabinder.h"
#include "lua/luaexception.h"
#include "luatest.h"

using luatest::LuaTest;

namespace {

class LuaExceptionTest : public LuaTest
{};

TEST_F(LuaExceptionTest, MessagesFollowTheirLevelRules)
{
    struct Case
    {
        std::string what;
        std::string prefix;
        bool traceback;
    };
    const Case cases[] = {
        {LuaException("plain", -1).what(), "LUA ERROR:\nplain", false},
        {LuaException("traced", 0).what(), "LUA ERROR: traced\nstack traceback:", true},
        {LuaBadNumberOfArgumentsException(2, 3).what(),
         "LUA ERROR: attempt to call a function with wrong number of arguments (expected 2, but got 3)\nstack traceback:", true},
        {LuaBadNumberOfArgumentsException().what(), "LUA ERROR: attempt to call a function with wrong number of arguments\nstack traceback:", true},
        {LuaBadValueCastException("table", "int").what(), "LUA ERROR: attempt to cast a 'table' lua value to 'int'\nstack traceback:", true},
    };
    for (const Case& c : cases) {
        // A search that may only match at position 0 is a test for the prefix: it gives 0 or npos.
        EXPECT_EQ(c.what.rfind(c.prefix, 0), 0u) << c.what;
        EXPECT_EQ(c.what.find("stack traceback:") != std::string::npos, c.traceback) << c.what;
    }
}

TEST_F(LuaExceptionTest, ConstructionEmptiesTheStackButTheCastErrorLeavesIt)
{
    g_lua.pushInteger(1);
    g_lua.pushInteger(2);
    LuaBadValueCastException cast("nil", "int");
    // This check must come before the plain exception is built, which drops both integers.
    EXPECT_EQ(g_lua.stackSize(), 2);
    LuaException error("boom");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaExceptionTest, ABindingsCastErrorReachesTheScript)
{
    g_lua.bindGlobalFunction("takesInt", [](int) {});
    // An empty table has no int value, so the conversion fails before the lambda is entered.
    const std::string error = luaError("takesInt({})");
    EXPECT_EQ(error.rfind("C++ call failed: LUA ERROR: attempt to cast a 'table' lua value to 'int'", 0), 0u) << error;
}

} // namespace
