/*
 * Checks what scripts see of bound C++ classes, singletons and functions, and what C++ gets back
 * from scripts: key lookup, argument fitting, conversions, callbacks, errors and lifetimes. The
 * fixture registers the test classes and resets g_testSingleton around each test. A test runs
 * script text with run(), reads a typed result with eval() and takes the text of an expected error
 * from luaError(). Where a message matters, a LogCapture is made just before the code that should
 * log it, so that earlier output is not counted.
 */
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lua/luacalls.h"
#include "luatest.h"
#include "testclasses.h"

using luatest::LuaTest;

namespace {

// Logged when a bound member gets no usable object, which includes an object of an unrelated
// class. Counting it tells a skipped call from one that ran and happened to return a default
// value.
constexpr const char* NilWarning = "WARNING: Lua warning: member function call skipped because the passed object is nil";

// The base SetUp comes first because the classes are registered in the state it prepares. The
// singleton can hold callbacks to Lua functions, so it is reset before the base TearDown, and
// again at the start.
class LuaBinderTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
        g_testSingleton.reset();
    }

    void TearDown() override
    {
        g_testSingleton.reset();
        LuaTest::TearDown();
    }
};

TEST_F(LuaBinderTest, ClassesGetTheirThreeGlobals)
{
    EXPECT_TRUE(eval<bool>("TestBase.__name == 'TestBase' and TestBase.__baseName == 'LuaObject'"));
    EXPECT_TRUE(eval<bool>("TestDerived_fieldmethods.__baseName == 'TestBase'"));
    EXPECT_TRUE(eval<bool>("TestDerived_mt.methods == TestDerived and TestDerived_mt.fieldmethods == TestDerived_fieldmethods"));
    // Methods are inherited through this link: a key missing in the derived table is looked up in
    // the base table.
    EXPECT_TRUE(eval<bool>("getmetatable(TestDerived).__index == TestBase"));
    EXPECT_TRUE(eval<bool>("getmetatable(LuaObject) == nil"));
    // TestBase already leads to LuaObject, so linking LuaObject back to it would make a lookup
    // loop. The root has to stay without a metatable whatever base is named.
    g_lua.registerClass("LuaObject", "TestBase");
    EXPECT_TRUE(eval<bool>("getmetatable(LuaObject) == nil and getmetatable(LuaObject_fieldmethods) == nil"));
}

TEST_F(LuaBinderTest, SingletonTablesAreMadeOnceAndAddedTo)
{
    // g_test was made by its table, and its single binding joined it.
    EXPECT_EQ(eval<int>("g_test.add(2, 3) + g_test.byte(1)"), 6);
    // A marker from the script: it would be lost if the next binding replaced the table instead of
    // adding to it.
    run("g_test.scriptAdded = true");
    g_lua.bindSingletonFunctions("g_test", &g_testSingleton, {{"count", &TestSingleton::count}});
    EXPECT_TRUE(eval<bool>("g_test.scriptAdded and g_test.count({1, 2}) == 2"));

    // A global that is no table is left alone, with an error per name.
    run("g_notTable = 7");
    LogCapture log;
    g_lua.bindSingletonFunctions("g_notTable", &g_testSingleton, {{"add", &TestSingleton::add}, {"fire", &TestSingleton::fire}});
    EXPECT_EQ(log.count("'g_notTable' is not a registered class or singleton"), 2u);
    EXPECT_EQ(eval<int>("g_notTable"), 7);
}

TEST_F(LuaBinderTest, MembersAreInheritedAndVirtual)
{
    run("base = TestBase.create() derived = TestDerived.create()\n"
        "derived:setValue(5) base:setLabel('b')");
    EXPECT_EQ(eval<std::string>("base:describe() .. ',' .. derived:describe()"), "base,derived");
    EXPECT_EQ(eval<int>("derived:getValue() + derived:getValueHere() + derived:derivedOnly()"), 52);
    EXPECT_EQ(eval<std::string>("derived:getClassName() .. ',' .. base:getLabelRef()"), "TestDerived,b");
    EXPECT_TRUE(eval<bool>("TestBase.derivedOnly == nil"));
    // A script's addition to a class reaches the subclasses.
    run("function TestBase:twice() return self:getValue() * 2 end");
    // The value 5 was set through the derived object, so 10 shows that the inherited script method
    // gets that same object as self.
    EXPECT_EQ(eval<int>("derived:twice()"), 10);
}

TEST_F(LuaBinderTest, KeysResolveAccessorThenOwnFieldThenMethod)
{
    g_lua.registerClassMemberField<TestBase>(
        "value",
        [](LuaInterface* lua) {
            auto object = lua->popValue<TestBasePtr>();
            // The offset tells the accessor from the method: after obj.value = 3, getValue() gives
            // 3 while obj.value gives 1003.
            lua->pushInteger(object->getValue() + 1000);
            return 1;
        },
        [](LuaInterface* lua) {
            // The assigned value lies above the object on the stack, so it has to be popped first.
            const int value = lua->popValue<int>();
            lua->popValue<TestBasePtr>()->setValue(value);
            return 0;
        });
    run("obj = TestDerived.create() obj.value = 3");
    EXPECT_EQ(eval<int>("obj:getValue()"), 3);
    EXPECT_EQ(eval<int>("obj.value"), 1003);
    // There is no accessor for this key, so the assignment makes a field on this one object. It
    // hides the class method here, while a new object does not see it.
    run("obj.getValue = function() return 'own' end");
    EXPECT_EQ(eval<std::string>("obj.getValue()"), "own");
    EXPECT_TRUE(eval<bool>("TestDerived.create().getValue ~= obj.getValue"));
}

// The index handler remembers accessor names, never what they resolve to.
TEST_F(LuaBinderTest, KeysResolveAfterScriptsChangeTheTables)
{
    // The first lookup gives the handler a chance to remember the key before the tables change
    // under it.
    run("obj = TestDerived.create() before = obj:getValue()");
    // A "get_" function in a class's _fieldmethods table acts as the getter for the rest of the
    // name. Put on the base class, it also has to reach the derived object and win over the bound
    // method.
    run("TestBase_fieldmethods.get_getValue = function(self) return 'accessor' end");
    EXPECT_EQ(eval<std::string>("obj.getValue"), "accessor");
    // With the accessor gone the lookup must fall back to methods, and it meets the script's
    // version on the derived class before the one on the base.
    run("TestBase_fieldmethods.get_getValue = nil function TestDerived:getValue() return 'script' end");
    EXPECT_EQ(eval<std::string>("obj:getValue()"), "script");
    // Many distinct keys: the remembered names are dropped and made again.
    run("for i = 1, 5000 do assert(obj['key' .. i] == nil) end");
    // key1 was looked up in the loop and found missing, yet an accessor added now must be found.
    // Keys that are no strings, a number and an object, simply read as nil, hence "onenilnil".
    run("TestDerived_fieldmethods.get_key1 = function() return 'one' end");
    EXPECT_EQ(eval<std::string>("obj.key1 .. tostring(obj[1]) .. tostring(obj[obj])"), "onenilnil");
    // Called directly with something that is no object of the class.
    EXPECT_TRUE(eval<bool>("TestDerived_mt.__index(io.stdout, 'getValue') == nil"));
    EXPECT_TRUE(eval<bool>("TestDerived_mt.__index(TestOther.create(), 'describe') == nil"));
    // The derived handler finds the method for a base object as well. The function it returns is
    // then called on obj, and being virtual it answers "derived".
    EXPECT_EQ(eval<std::string>("TestDerived_mt.__index(TestBase.create(), 'describe')(obj)"), "derived");
}

TEST_F(LuaBinderTest, OnlyKeysBeginningWithOnAreRecordedAsEvents)
{
    auto object = std::make_shared<TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    // Each call first records the name as missing; an "on" assignment undoes it.
    const std::pair<const char*, bool> cases[] = {{"o", false}, {"x", false}, {"on", true}, {"onClick", true}, {"click", false}};
    // For "onClick" the assignment clears the recorded miss, so the second call runs the function;
    // for "click" the miss stays and `called` remains false. The names "o" and "on" test the edge
    // of the prefix check: one is too short, the other is the prefix and nothing more.
    for (const auto& [key, reenabled] : cases) {
        object->callLuaField(key);
        run(std::string("called = false obj['").append(key).append("'] = function() called = true end"));
        object->callLuaField(key);
        EXPECT_EQ(eval<bool>("called"), reenabled) << key;
    }
}

TEST_F(LuaBinderTest, ArgumentCountsAreFitted)
{
    // The callable keeps its own state between calls: 1 + 2 = 3.
    g_lua.bindGlobalFunction("nextNumber", [n = 0]() mutable { return ++n; });
    EXPECT_EQ(eval<int>("nextNumber() + nextNumber()"), 3);
    // Surplus arguments are dropped from the end: the sum is 1 + 2, not 3 + 4. Missing ones read
    // as nil, which converts to 0, so add(5) gives 5.
    EXPECT_EQ(eval<int>("g_test.add(1, 2, 3, 4)"), 3);
    EXPECT_EQ(eval<int>("g_test.add(5)"), 5);
    EXPECT_EQ(eval<int>("g_test.add()"), 0);
    EXPECT_EQ(eval<std::string>("g_test.join({'a', 'b'})"), "ab");
    // The colon form passes the table first: it does not convert to a number.
    const std::string error = luaError("g_test:add(1)");
    // Searching from position 0 checks only how the message begins, so a stack trace may follow.
    EXPECT_EQ(error.rfind("C++ call failed: LUA ERROR: attempt to cast a 'table' lua value to 'int'", 0), 0u) << error;
    // The last argument is converted first.
    EXPECT_NE(luaError("g_test.add({}, 'x')").find("a 'string' lua value"), std::string::npos);
}

// Span's conversions come after the binder and the container conversions,
// in Span's namespace: every one of them must still find them.
TEST_F(LuaBinderTest, ConversionsOfOtherTypesAreFoundBesideTheirType)
{
    using testvalues::Span;
    g_lua.bindGlobalFunction("widen", [](const Span& span) { return Span{span.from - 1, span.to + 1}; });
    g_lua.bindGlobalFunction("lengths", [](const std::vector<Span>& spans) {
        std::vector<int> lengths;
        for (const Span& span : spans)
            lengths.push_back(span.to - span.from);
        return lengths;
    });
    EXPECT_EQ(eval<std::string>("(function(s) return s.from .. ' ' .. s.to end)(widen({from = 2, to = 3}))"), "1 4");
    // The 7 is no Span and is left out of the vector, and a missing `from` counts as 0: 5 - 1 = 4
    // and 2 - 0 = 2.
    EXPECT_EQ(eval<std::string>("table.concat(lengths({{from = 1, to = 5}, 7, {to = 2}}), ',')"), "4,2");
    EXPECT_EQ(eval<std::string>("type(TestBase.create():getSpan())"), "table");
}

TEST_F(LuaBinderTest, NumbersWrapToTheParameterWidth)
{
    // Integers keep their low bits: 300 - 256 = 44 and 40000 - 65536 = -25536. Fractions are cut
    // toward zero, so 2.9 and -2.9 become 2 and -2 with sum 0, where rounding down would give -1.
    // Numeric text converts, and nil counts as 0.
    const std::pair<const char*, double> cases[] = {
        {"g_test.byte(300)", 44},
        {"g_test.byte(-1)", 255},
        {"g_test.shortValue(65537)", 1},
        {"g_test.shortValue(40000)", -25536},
        {"g_test.unsigned32(-1)", 4294967295.0},
        {"g_test.unsigned32(4000000000)", 4000000000.0},
        {"g_test.unsigned64(2^40 + 0.75)", 1099511627776.0},
        {"g_test.single(0.1)", static_cast<double>(0.1f)},
        {"g_test.add(2.9, -2.9)", 0},
        {"g_test.add('7', nil)", 7},
    };
    for (const auto& [expression, expected] : cases)
        EXPECT_EQ(eval<double>(expression), expected) << expression;
}

TEST_F(LuaBinderTest, NilAndForeignObjectsGetTheDefaultResult)
{
    run("obj = TestBase.create() other = TestOther.create()");
    // An object of the wrong class is treated like nil: a TestOther where a TestBase is needed, or
    // a plain TestBase where a TestDerived is. The script still gets one value, the default of the
    // declared result type.
    const std::pair<const char*, const char*> cases[] = {
        {"obj.getValue()", "number:0"},
        {"TestBase.getLabel(nil)", "string:"},
        {"TestBase.getValue(other)", "number:0"},
        {"TestDerived.derivedOnly(obj)", "number:0"},
        {"TestBase.getLabelRef()", "string:"},
        {"spantostring(TestBase.getSpan())", "string:0 0"},
    };
    run("function spantostring(s) return s.from .. ' ' .. s.to end");
    for (const auto& [expression, expected] : cases) {
        LogCapture log;
        // Joining the Lua type to the text tells the number 0 from the text "0" and an empty
        // string from nil.
        const std::string result = eval<std::string>(std::string("(function() local v = ").append(expression).append(" return type(v) .. ':' .. tostring(v) end)()"));
        const size_t warnings = log.count(NilWarning);
        EXPECT_EQ(result, expected) << expression;
        EXPECT_EQ(warnings, 1u) << expression;
    }
    LogCapture log;
    // select('#') counts results, so it tells no result from a single nil.
    EXPECT_TRUE(eval<bool>("select('#', TestBase.setValue()) == 0")); // void: no result
    EXPECT_EQ(log.count(NilWarning), 1u);
    // A bound callable sees the empty pointer itself and decides.
    EXPECT_FALSE(eval<bool>("TestDerived.isPresent(nil)"));
    EXPECT_TRUE(eval<bool>("TestDerived.isPresent(TestDerived.create())"));
}

TEST_F(LuaBinderTest, HandWrittenMembersReadTheirOwnArguments)
{
    // The function returns two results. The object itself is not counted among the arguments: 3
    // values with the sum 1 + 2 + 3.5 = 6.5.
    run("obj = TestDerived.create() count, sum = obj:sumArguments(1, 2, 3.5)");
    EXPECT_EQ(eval<int>("count"), 3);
    EXPECT_EQ(eval<double>("sum"), 6.5);
    LogCapture log;
    // A hand-written member has no declared result type to take a default from, so a skipped call
    // returns nothing.
    EXPECT_TRUE(eval<bool>("select('#', TestDerived.sumArguments(nil, 1)) == 0"));
    EXPECT_EQ(log.count(NilWarning), 1u);
}

// A call with no argument at all has nothing on its frame: it must read as
// a nil argument, not take (or pop) what lies below the frame.
TEST_F(LuaBinderTest, NativeFunctionsCalledWithoutAnyArgumentReadNil)
{
    // Calls the function twice, once for the results and once to count them, as a table's length
    // would not show a trailing nil. Only the first line of an error is kept, which leaves the
    // stack trace out of the comparison.
    run("function outcome(f, ...) local r = {pcall(f, ...)} local n = select('#', pcall(f, ...))\n"
        "  return n .. ' ' .. tostring(r[1]) .. ' ' .. tostring(r[2]):match('^[^\\n]*') end");
    for (const char* function : {"dofile", "loadfile", "dofiles", "TestBase.getFieldsTable", "TestDerived.sumArguments"}) {
        LogCapture log;
        // With no further argument the "..." is empty and the function gets no argument at all;
        // the next line passes one explicit nil.
        const std::string none = eval<std::string>(std::string("outcome(").append(function).append(")"));
        const std::string nil = eval<std::string>(std::string("outcome(").append(function).append(", nil)"));
        EXPECT_EQ(none, nil) << function << "\n" << log.text();
        EXPECT_TRUE(eval<bool>("outcome ~= nil")) << function; // the state still works
    }
}

TEST_F(LuaBinderTest, ContainersCrossBothWays)
{
    // Any value converts to a text; other values to an empty one.
    EXPECT_EQ(eval<std::string>("g_test.join({'a', 'b', 5, {}}, '-')"), "a-b-5-");
    // An element that does not convert is not counted, so 'x' leaves 2. A whole argument of the
    // wrong type, as in count(5) below, is an error instead.
    EXPECT_EQ(eval<int>("g_test.count({1, 'x', 3})"), 2);
    // Keys and values both become texts, so the array index 1 comes back as the key '1'.
    EXPECT_TRUE(eval<bool>("(function() local m = g_test.echoMap({10, 20, k = 'v'}) return m['1'] == '10' and m['2'] == '20' and m.k == 'v' end)()"));
    // A gap keeps its place: index 2 reads nil and the next object is still found at 3.
    EXPECT_TRUE(eval<bool>("(function() local t = g_test.objects() return t[1]:describe() == 'base' and t[2] == nil and t[3]:describe() == 'derived' end)()"));
    EXPECT_NE(luaError("g_test.count(5)").find("C++ call failed: "), std::string::npos);
}

TEST_F(LuaBinderTest, CallbacksHoldTheirFunctionOnlyWeakly)
{
    // The global `keep` holds this function, so the callback stays valid after the script ends.
    run("fired = 0 function keep() fired = fired + 1 end g_test.setCallback(keep)");
    g_testSingleton.fire();
    EXPECT_EQ(eval<int>("fired"), 1);
    run("g_test.setReporter(function(code, text) got = code .. text end) reporterRef = nil");
    run("g_test.setCallback(nil)");
    EXPECT_FALSE(g_testSingleton.hasCallback());

    run("g_test.setCallback(function() fired = fired + 1 end)");
    // Neither the new callback nor the reporter set above is held by any Lua variable, so this
    // frees both. The fire and the report below then log one message each, and `fired` stays 1.
    g_lua.collectGarbage();
    LogCapture log;
    g_testSingleton.fire();
    g_testSingleton.report(1, "x");
    EXPECT_EQ(log.count("ERROR: lua function callback failed: LUA ERROR: attempt to call an expired lua function from C++,did you forget to hold a reference for that function?"), 2u)
        << log.text();
    EXPECT_EQ(eval<int>("fired"), 1);

    // Being a global, this function is still alive when fired. Its error is logged and does not
    // reach the C++ caller.
    run("function failing() error('callback broke') end g_test.setCallback(failing)");
    LogCapture failure;
    g_testSingleton.fire();
    EXPECT_EQ(failure.count("ERROR: lua function callback failed: LUA ERROR:\ntest:1: callback broke"), 1u) << failure.text();
    EXPECT_NE(luaError("g_test.setCallback(5)").find("C++ call failed: "), std::string::npos);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaBinderTest, CallbacksReceiveTheirArguments)
{
    run("function reporter(code, text) got = code .. ':' .. text end g_test.setReporter(reporter)");
    g_testSingleton.report(7, "seven");
    EXPECT_EQ(eval<std::string>("got"), "7:seven");
}

TEST_F(LuaBinderTest, NativeExceptionsBecomeLuaErrors)
{
    g_lua.bindGlobalFunction("throwsOurs", [] { throw stdext::exception("ours"); });
    g_lua.bindGlobalFunction("throwsStd", [] { throw std::out_of_range("std"); });
    g_lua.bindGlobalFunction("throwsInt", [] { throw 5; });
    // The thrower finds arguments on its stack; the error leaves none.
    g_lua.registerGlobalFunction("throwsAfterPush", [](LuaInterface* lua) -> int {
        lua->pushString("left behind");
        throw stdext::exception("pushed then threw");
    });
    const std::pair<const char*, const char*> cases[] = {
        {"throwsOurs()", "C++ call failed: ours\nstack traceback:"},
        {"throwsStd()", "C++ std::exception: std\nstack traceback:"},
        {"throwsInt()", "Unknown C++ exception\nstack traceback:"},
        {"throwsAfterPush(1, 2)", "C++ call failed: pushed then threw"},
    };
    // An exception leaves the native call early, so the current state and the callback depth must
    // be put back on that way out too.
    lua_State* const mainState = g_lua.getLuaState();
    for (const auto& [call, prefix] : cases) {
        const std::string error = luaError(call);
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << call << ": " << error;
        EXPECT_EQ(g_lua.getLuaState(), mainState);
        EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
    }
    // pcall gives false and the message. A value left behind by the thrower would make the table
    // longer.
    run("results = {pcall(throwsAfterPush)}");
    EXPECT_EQ(eval<int>("#results"), 2);
}

TEST_F(LuaBinderTest, LuaErrorsRaisedInsideNativeCodePassThroughUnchanged)
{
    g_lua.registerGlobalFunction("raises", [](LuaInterface* lua) -> int {
        // error() raises the text on top of the stack and does not return, so the lambda needs no
        // return statement.
        lua->pushString("raised by native code");
        lua->error();
    });
    // A native function that calls back into a failing Lua function.
    g_lua.registerGlobalFunction("callsBack", [](LuaInterface* lua) -> int {
        // Runs the function that the script passed as the argument. Its error crosses this native
        // call and must gain neither a prefix nor a trace.
        lua->call(0, 0);
        return 0;
    });
    EXPECT_EQ(luaError("raises()"), "raised by native code");
    // Level 0 keeps Lua from putting the position in front, so the message can be compared whole.
    EXPECT_EQ(luaError("callsBack(function() error('from lua', 0) end)"), "from lua");
    EXPECT_EQ(g_lua.getCppCallbackDepth(), 0);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaBinderTest, TextViewArgumentsOutliveACollectionDuringTheCall)
{
    g_lua.bindGlobalFunction("viewAfterCollect", [](std::string_view text) {
        // The view points into memory that Lua owns. Were the argument popped before the call,
        // this collection could free the text, and the copy below would read freed memory.
        g_lua.collectGarbage();
        return std::string(text);
    });
    // A string made at run time that only the argument slot refers to.
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "ab";
    EXPECT_EQ(eval<std::string>("viewAfterCollect(string.rep('ab', 40) .. tostring(12345))"), expected + "12345");
    // A number argument is turned into its text in place, and that text lives too.
    EXPECT_EQ(eval<std::string>("viewAfterCollect(2^53)"), "9.007199254741e+15");
}

// A member runs on an object that only its argument slot holds.
TEST_F(LuaBinderTest, ObjectsOutliveACollectionDuringTheirMemberCall)
{
    // Taken before the call and compared after a collection at the end: the object must live
    // through the call, but not for longer.
    const int objects = g_lua.getTotalObjRefs();
    EXPECT_EQ(eval<int>("(function() local o = TestBase.create() o:setValue(7) return o end)():valueAfterCollect()"), 7);
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getTotalObjRefs(), objects);
}

// A handler that fails empties the frame of the call it ran in (LuaException):
// what the member borrowed from that frame must stay.
TEST_F(LuaBinderTest, ObjectsAndTextsOutliveAFailedHandlerDuringTheirMemberCall)
{
    // Defined on the class, so the new object made below finds it without any setup of its own.
    run("function TestBase:onCheck() error('broken') end");
    std::string label;
    {
        LogCapture log;
        // A text made at run time, so only the argument slot holds it.
        label = eval<std::string>("TestBase.create():labelAfterFailedHandler(string.rep('ab', 3))");
        EXPECT_EQ(log.count("ERROR: Lua exception: test:1: broken"), 1u) << log.text();
    }
    EXPECT_EQ(label, "ababab");
}

TEST_F(LuaBinderTest, ClosuresAndObjectsAreCounted)
{
    const int functions = g_lua.getTotalFuncRefs();
    g_lua.registerGlobalFunction("temporary", [](LuaInterface*) { return 0; });
    // Even a native function without captures counts as one reference until its Lua value is
    // collected.
    EXPECT_EQ(g_lua.getTotalFuncRefs(), functions + 1);
    run("temporary = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getTotalFuncRefs(), functions);

    run("a = TestBase.create() b = TestBase.create()");
    // This is an absolute count, so it relies on no other bound object being alive at this point.
    EXPECT_EQ(g_lua.getTotalObjRefs(), 2);
    run("a = nil b = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
}

} // namespace
