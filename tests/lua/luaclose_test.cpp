#include <memory>
#include <string>

#include "lua/luacalls.h"
#include "luatest.h"
#include "testclasses.h"

using luatest::LuaTest;

namespace {

class LuaCloseTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
    }

    void TearDown() override
    {
        g_testSingleton.reset();
        LuaTest::TearDown();
    }
};

// Run under AddressSanitizer, this shows that nothing is used after the
// close and nothing leaks: everything Lua held goes with the state, and what
// native code still holds is released safely later.
TEST_F(LuaCloseTest, ObjectsAndCallbacksSurviveTheCloseOfTheState)
{
    auto kept = std::make_shared<TestDerived>();
    g_lua.pushObject(kept);
    g_lua.setGlobal("kept");
    run("kept.onClick = function() end kept.data = {1, 2, 3}\n"
        "luaOnly = TestDerived.create() luaOnly.data = 'x'\n"
        "function callback() end g_test.setCallback(callback)\n"
        "coroutine.wrap(function() local o = TestBase.create() o.f = 1 coroutine.yield() end)()");
    const int objects = g_lua.getTotalObjRefs();
    EXPECT_GE(objects, 3);

    g_lua.closeLuaState();
    EXPECT_FALSE(g_lua.isInitialized());
    EXPECT_EQ(kept->getUseCount(), 1); // only the native owner is left

    // Callbacks and fields of the closed state are dead handles now.
    LogCapture log;
    g_testSingleton.fire();
    EXPECT_EQ(log.count("ERROR: lua function callback failed: LUA ERROR: attempt to call an expired lua function"), 1u);
    kept->callLuaField("onClick");
    EXPECT_FALSE(kept->hasLuaField("data"));

    // A new state does not see the old one's references.
    g_lua.init();
    registerTestClasses();
    run("other = {} for i = 1, 100 do other[i] = {} end");
    EXPECT_FALSE(kept->hasLuaField("data"));
    g_lua.pushObject(kept);
    g_lua.setGlobal("kept");
    run("kept.data = 'new'");
    EXPECT_EQ(eval<std::string>("kept.data"), "new");
    kept.reset(); // destroyed while Lua still holds a userdata of it
    g_lua.collectGarbage();
    EXPECT_EQ(eval<std::string>("kept.data"), "new");
}

TEST_F(LuaCloseTest, ANativeDestructorRunDuringTheCloseMayNotCallLua)
{
    struct Calls : TestBase
    {
        ~Calls() override { callLuaField("onDestroy"); }
    };
    g_lua.registerClass<Calls, TestBase>();
    g_lua.pushObject(std::make_shared<Calls>());
    g_lua.setGlobal("obj");
    run("obj.onDestroy = function() destroyed = true end");
    g_lua.closeLuaState();
    EXPECT_FALSE(g_lua.isInitialized());
}

} // namespace
