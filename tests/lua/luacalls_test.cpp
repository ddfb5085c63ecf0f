/*
 * Checks calls from C++ into Lua handlers, held either in a field of a global table
 * (callGlobalField) or on an object or its class (callLuaField). A call with a result type returns
 * the converted value, or a default when the handler is missing or fails. A call on an object
 * without a result type also remembers names it found missing and skips them until a handler could
 * exist again. The tests check the Lua stack repeatedly, because a value left behind by one call
 * would be taken for data by a later one.
 */
#include "lua/luacalls.h"
#include "lua/luaexception.h"
#include "luatest.h"
#include "testclasses.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/stats.h"
#include "stdext/thread.h"

using luatest::LuaTest;

// The constructor runs before make_shared has a pointer that owns the object, so the object cannot
// be handed to Lua yet. The call has to be refused with a warning and must not crash.
class CallsInConstructor : public TestBase
{
public:
    CallsInConstructor() { callLuaField("onCreate"); }
};

namespace {

class LuaCallsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
    }
};

TEST_F(LuaCallsTest, ATableOfHandlersStopsAtTheFirstThatReturnsTrue)
{
    run("calls = '' g_t = {}\n"
        "g_t.onStop = {function() calls = calls .. 'a' return true end}\n"
        "g_t.onNone = {function() calls = calls .. 'b' end, function() calls = calls .. 'c' end}\n");
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_t", "onStop"));
    EXPECT_FALSE(g_lua.callGlobalField<bool>("g_t", "onNone"));
    // One letter from onStop and two from onNone make 3. Only the length is compared, so the test
    // does not depend on the order in which a table's handlers run.
    const std::string calls = eval<std::string>("calls");
    EXPECT_EQ(calls.size(), 3u);
    // Two handlers where the first to run returns true: the other is skipped.
    run("calls = '' g_t.onStop = {function() calls = calls .. 'x' return true end, function() calls = calls .. 'y' return true end}");
    EXPECT_TRUE(g_lua.callGlobalField<bool>("g_t", "onStop"));
    // Either "x" or "y", depending on which handler came first, but not both.
    EXPECT_EQ(eval<std::string>("calls").size(), 1u);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, HandlersMayChangeTheirOwnTable)
{
    // Whichever runs first takes both entries out and adds enough new ones
    // to rebuild the table: the other is not called, the new ones wait for
    // the next event, and nothing escapes to the caller.
    run("calls = 0 g_t = {}\n"
        "local function handler() calls = calls + 1 local list = g_t.onEvent list.a, list.b = nil, nil\n"
        "  for i = 1, 100 do list['k' .. i] = function() calls = calls + 100 end end end\n"
        "g_t.onEvent = {a = handler, b = handler}");
    // The handlers return nothing, which a bool call reads as false.
    EXPECT_FALSE(g_lua.callGlobalField<bool>("g_t", "onEvent"));
    EXPECT_EQ(eval<int>("calls"), 1);
    EXPECT_EQ(g_lua.stackSize(), 0);
    // The second event runs the 100 functions added during the first, each adding 100: 1 + 100 *
    // 100 = 10001.
    g_lua.callGlobalField("g_t", "onEvent");
    EXPECT_EQ(eval<int>("calls"), 10001);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, FailuresAreLoggedAndYieldDefaults)
{
    struct Case
    {
        const char* handler;
        std::vector<std::string> lines;
    };
    // A plain error is logged twice, by the error handler and by the failed call. A message that
    // already holds a trace is expected to keep it unchanged, and an error value that is no text
    // gives an empty message. In a table of handlers, returning two values is itself a failure.
    const Case cases[] = {
        {"function g_t.onEvent() error('handler broke') end",
         {"ERROR: Lua exception: test:1: handler broke\nstack traceback:",
          "ERROR: protected lua call failed: LUA ERROR:\ntest:1: handler broke\nstack traceback:"}},
        {"function g_t.onEvent() error('already traced\\nstack traceback:\\n\\tsomewhere') end",
         {"ERROR: Lua exception: test:1: already traced\nstack traceback:\n\tsomewhere\n"}},
        {"function g_t.onEvent() error({}) end", {"ERROR: Lua exception: \nstack traceback:"}},
        {"g_t.onEvent = {function() return 1, 2 end}", {"ERROR: protected lua call failed: LUA ERROR: function call didn't return the expected number of results"}},
    };
    for (const Case& c : cases) {
        run(std::string("g_t = {} ").append(c.handler));
        LogCapture log;
        // The failure stays inside the call: the caller gets 0, the default for int, and no
        // exception.
        EXPECT_EQ(g_lua.callGlobalField<int>("g_t", "onEvent"), 0) << c.handler;
        for (const std::string& line : c.lines)
            EXPECT_EQ(log.count(line), 1u) << c.handler << "\n" << log.text();
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

TEST_F(LuaCallsTest, NonFunctionHandlersAreReported)
{
    // In the second case the function returns nothing, so the walk does not stop there and reaches
    // the 5 whichever entry comes first.
    const std::pair<const char*, const char*> cases[] = {
        {"g_t = {onEvent = 5}", "ERROR: protected lua call failed: LUA ERROR: attempt to call a non function value"},
        {"g_t = {onEvent = {function() ran = true end, 5}}", "ERROR: protected lua call failed: LUA ERROR: attempt to call a non function"},
    };
    for (const auto& [setup, line] : cases) {
        run(setup);
        LogCapture log;
        g_lua.callGlobalField("g_t", "onEvent");
        EXPECT_EQ(log.count(line), 1u) << setup << "\n" << log.text();
        EXPECT_EQ(g_lua.stackSize(), 0);
    }
}

TEST_F(LuaCallsTest, AMissingGlobalOrFieldIsSilent)
{
    run("g_t = {}");
    g_lua.pushInteger(5); // the caller's own stack stays as it was
    LogCapture log;
    // The arguments for a call that cannot happen must not stay on the stack. The pop at the end
    // would otherwise return one of them in place of 5.
    g_lua.callGlobalField("nosuch", "onEvent", 1, "two");
    EXPECT_EQ(g_lua.callGlobalField<int>("g_t", "onEvent"), 0);
    EXPECT_EQ(log.text(), "");
    EXPECT_EQ(g_lua.popInteger(), 5);
}

TEST_F(LuaCallsTest, ArgumentsArriveAndTypedResultsConvert)
{
    run("g_t = {} function g_t.onJoin(a, b, c) return a .. b .. tostring(c) end\n"
        "function g_t.onMany() return 1, 2, 3 end");
    EXPECT_EQ(g_lua.callGlobalField<std::string>("g_t", "onJoin", 1, std::string("x"), true), "1xtrue");
    // Several results to a typed call: all of them leave the stack.
    EXPECT_EQ(g_lua.callGlobalField<int>("g_t", "onMany"), 3);
    // onMany returned 1, 2, 3 and the last one was converted; the other two must be gone as well.
    EXPECT_EQ(g_lua.stackSize(), 0);
    run("function g_t.onTable() return {} end");
    // A handler that succeeds with a result of the wrong type throws to the C++ caller, unlike a
    // handler that fails, which is only logged. The stack has to be emptied on this path too.
    EXPECT_THROW(g_lua.callGlobalField<int>("g_t", "onTable"), LuaBadValueCastException);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, CallsFromAnotherThreadAreRefused)
{
    run("g_t = {} function g_t.onEvent() ran = true end");
    auto object = std::make_shared<TestBase>();
    // Names the current thread as the one allowed to call Lua, so the thread started below is the
    // wrong one.
    LuaInterface::setLuaThreadId(static_cast<int16_t>(stdext::getThreadId()));
    LogCapture log;
    // Joined at once, so the main thread does not touch Lua or the log while the other one runs.
    std::thread([&object] {
        g_lua.callGlobalField("g_t", "onEvent");
        EXPECT_FALSE(g_lua.callGlobalField<bool>("g_t", "onEvent"));
        object->callLuaField("onEvent");
        EXPECT_EQ(g_lua.getCurrentSourcePath(), "");
    }).join();
    // The id is static and would otherwise stay set for later tests.
    LuaInterface::setLuaThreadId(-1);
    // Two warnings, as the call without a result type and the one with it are both refused.
    EXPECT_EQ(log.count("WARNING: callGlobalField(g_t, onEvent) is being called outside the context of the lua call."), 2u);
    EXPECT_EQ(log.count("WARNING: luaCallLuaField(onEvent) is being called outside the context of the lua call."), 1u);
    EXPECT_EQ(log.count("WARNING: getCurrentSourcePath is being called outside the context of the lua call."), 1u);
    EXPECT_TRUE(eval<bool>("ran == nil"));
}

TEST_F(LuaCallsTest, ObjectFieldsGetTheObjectAsSelf)
{
    auto object = std::make_shared<TestBase>();
    object->setValue(7);
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    run("function obj.onValue(self, extra) return self:getValue() + extra end\n"
        "function obj:onFlag() return true end");
    // The object is passed ahead of the argument: 7 + 3 = 10.
    EXPECT_EQ(object->callLuaField<int>("onValue", 3), 10);
    EXPECT_TRUE(object->callLuaField<bool>("onFlag"));
    EXPECT_FALSE(object->callLuaField<bool>("onMissing"));
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, ResultlessCallsSkipFieldsFoundMissing)
{
    auto object = std::make_shared<TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    run("count = 0");

    // The first call finds nothing and records it; a script assigning an
    // "on" key makes the object callable again.
    object->callLuaField("onHover");
    run("rawObj = obj.onHover");
    object->callLuaField("onHover");
    run("obj.onHover = function() count = count + 1 end");
    object->callLuaField("onHover");
    object->callLuaField("onHover");
    // The two calls before the assignment ran nothing and the two after it ran the handler.
    EXPECT_EQ(eval<int>("count"), 2);

    // So does a handler that native code sets after a miss.
    object->callLuaField("onPress");
    run("pressed = function() count = count + 10 end");
    g_lua.getGlobal("pressed");
    // Takes the function that getGlobal left on the stack as the field's value. The next call then
    // adds 10 to the 2 from before.
    object->luaSetField("onPress");
    object->callLuaField("onPress");
    EXPECT_EQ(eval<int>("count"), 12);

    // Other names stay skipped once found missing, whatever a script sets.
    object->callLuaField("hovered");
    run("obj.hovered = function() count = count + 100 end");
    // The handler exists now but is skipped, so its 100 never reaches the count.
    object->callLuaField("hovered");
    EXPECT_EQ(eval<int>("count"), 12);
}

// An object remembers each name on its own, also names that begin alike.
TEST_F(LuaCallsTest, ResultlessCallsTellApartNamesThatBeginAlike)
{
    auto object = std::make_shared<TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    run("count = 0; obj.onHoverChange = function() count = count + 1 end");
    // Only the exact name has a handler, and it comes second and last, which makes 2. The others
    // are a prefix of it, one character shorter or one longer, so a memory that compared only part
    // of a name would mix them up.
    for (const char* field : {"onHover", "onHoverChange", "onHoverChang", "onHoverChangeX", "onHoverChange"})
        object->callLuaField(field);
    EXPECT_EQ(eval<int>("count"), 2);
    // Frees only this name from its recorded miss; the calls below add 10 and 1 to reach 13.
    run("obj.onHover = function() count = count + 10 end");
    object->callLuaField("onHover");
    object->callLuaField("onHoverChange");
    EXPECT_EQ(eval<int>("count"), 13);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, ResultlessCallsSeeClassMethodsDefinedAfterAMiss)
{
    auto base = std::make_shared<TestBase>();
    auto derived = std::make_shared<TestDerived>();
    run("count = 0");

    // Each object misses first; a method then defined on its class, or on
    // a class it derives from, is called from the next call on.
    base->callLuaField("onHover");
    derived->callLuaField("onHover");
    // This name does not begin with "on". For methods defined on a class that makes no difference,
    // unlike for fields set on the object itself.
    derived->callLuaField("refresh");
    run("function TestBase:onHover() count = count + 1 end");
    // Both objects had missed this name, and one definition on the base class must reach both: 1 +
    // 1 = 2.
    base->callLuaField("onHover");
    derived->callLuaField("onHover");
    EXPECT_EQ(eval<int>("count"), 2);
    run("function TestDerived:refresh() count = count + 10 end");
    derived->callLuaField("refresh");
    EXPECT_EQ(eval<int>("count"), 12);

    // A method removed again is a miss again, and so is a later definition seen.
    run("TestBase.onHover = nil");
    // Runs nothing, so the count is still 12 and the new definition below brings it to 112.
    base->callLuaField("onHover");
    run("TestBase.onHover = function() count = count + 100 end");
    base->callLuaField("onHover");
    EXPECT_EQ(eval<int>("count"), 112);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, CallsDuringConstructionAreRefusedAndRecorded)
{
    LogCapture log;
    auto object = std::make_shared<CallsInConstructor>();
    EXPECT_EQ(log.count("WARNING: (CallsInConstructor):luaCallLuaField: Calling lua during object construction is not allowed."), 1u)
        << log.text();
    // The class is registered only after the object was built, in time for pushObject to hand it
    // to scripts.
    g_lua.registerClass<CallsInConstructor, TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    // With the global rawset gone, the assignment to the object below has to work without it.
    run("created = false rawset = nil");
    run("obj.created = function() created = true end"); // not an "on" name: stays skipped
    // No onCreate handler exists, so what counts here is that the call leaves the stack empty.
    object->callLuaField("onCreate");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaCallsTest, EveryCallIsCountedUnderItsNameAndSlowOnesAreKept)
{
    // A name of 202 characters, which the report must show in full.
    const std::string longField = "on" + std::string(200, 'x');
    // onSlow keeps the processor busy for 3 ms by os.clock, long enough to be kept as a slow call,
    // while the empty handlers stay below that.
    run("g_t = {} function g_t.onQuick() end function g_t.onBroken() error('no') end\n"
        "function g_t.onSlow() local t = os.clock() while os.clock() - t < 0.003 do end end\n"
        "g_t['" + longField + "'] = function() end");
    auto object = std::make_shared<TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    run("function obj:onValue() return 1 end");
    // Starts from empty statistics, as the exact counts below would otherwise include calls made
    // by earlier tests.
    g_stats.clearAll();
    g_stats.clear(luainternal::LuaCallStatType);
    {
        LogCapture log;
        for (int i = 0; i < 3; ++i)
            g_lua.callGlobalField("g_t", "onQuick");
        g_lua.callGlobalField("g_t", "onBroken");
        g_lua.callGlobalField("g_t", "onMissing");
        g_lua.callGlobalField("g_t", "onSlow");
        g_lua.callGlobalField("g_t", longField);
        object->callLuaField<int>("onValue");
    }
    const std::string report = g_stats.get(luainternal::LuaCallStatType, 100, false);
    // A call is counted even when its handler fails or does not exist. Calls on an object are
    // listed under its class name, not under the global "obj" that the script uses.
    const std::pair<std::string, int> counts[] = {
        {"g_t:onQuick", 3}, {"g_t:onBroken", 1}, {"g_t:onMissing", 1}, {"g_t:onSlow", 1}, {"g_t:" + longField, 1}, {"TestBase:onValue", 1},
    };
    for (const auto& [name, calls] : counts)
        EXPECT_NE(report.find("\n" + name + "|" + std::to_string(calls) + "|"), std::string::npos) << name << "\n" << report;
    // Only the slow call is kept as a record of its own, with its time.
    const std::string slow = g_stats.getSlow(luainternal::LuaCallStatType, 100, 0, false);
    EXPECT_NE(slow.find("\ng_t:onSlow|"), std::string::npos) << slow;
    EXPECT_EQ(slow.find("onQuick"), std::string::npos) << slow;
    // Leaves no slow record behind for the tests that follow.
    g_stats.clearAll();
}

} // namespace
