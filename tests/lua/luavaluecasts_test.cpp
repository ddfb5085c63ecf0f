/*
 * Checks the conversions between Lua and native values in both directions. cast evaluates an
 * expression and converts the result, giving nullopt on failure, while luaForm pushes a native
 * value and has a Lua function describe it as text. Numbers, strings and containers are compared
 * by value; objects are also checked for identity and ownership, and functions for how long their
 * entry in the weak table lasts.
 */
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "lua/luaexception.h"
#include "luacasttest.h"

namespace {

TEST_F(LuaValueCastTest, NumbersFollowLuasConversions)
{
    // nil converts successfully to zero, unlike the text and the table below, which give nullopt.
    EXPECT_EQ(cast<int>("nil"), 0);
    EXPECT_EQ(cast<int>("'12'"), 12);
    // The fraction is cut off towards zero, so -12.9 gives -12 and not -13.
    EXPECT_EQ(cast<int>("12.9"), 12);
    EXPECT_EQ(cast<int>("-12.9"), -12);
    EXPECT_EQ(cast<int>("'abc'"), std::nullopt);
    EXPECT_EQ(cast<int>("{}"), std::nullopt);
    EXPECT_EQ(cast<int>("true"), std::nullopt);
    EXPECT_EQ(cast<double>("'2.5'"), 2.5);
    EXPECT_EQ(cast<double>("nil"), 0.0);
    EXPECT_EQ(cast<double>("'x'"), std::nullopt);
    // Lua's own rule for truth: only nil and false count as false, so 0 is true.
    EXPECT_EQ(cast<bool>("0"), true);
    EXPECT_EQ(cast<bool>("nil"), false);
    EXPECT_EQ(cast<std::string>("12"), "12");
    // A table converts to empty text with success, where the conversion to int fails.
    EXPECT_EQ(cast<std::string>("{}"), "");

    // The value is above 2147483647, so a push by way of a signed 32-bit integer would change it.
    EXPECT_EQ(luaForm(uint32_t(4000000000u)), "number:4000000000");
    EXPECT_EQ(luaForm(int64_t(-5)), "number:-5");
    EXPECT_EQ(luaForm(uint8_t(200)), "number:200");
    EXPECT_EQ(luaForm(std::string_view("a\0b", 3)).size(), std::string("string:a_b").size());
}

TEST_F(LuaValueCastTest, ContainersSkipWhatDoesNotConvert)
{
    EXPECT_EQ(cast<std::vector<int>>("{1, 'x', 3}"), (std::vector<int>{1, 3}));
    EXPECT_EQ(cast<std::vector<int>>("5"), std::nullopt);
    EXPECT_EQ(cast<std::set<std::string>>("{'b', 'a', 'b'}"), (std::set<std::string>{"a", "b"}));
    // The array positions 1 and 2 are number keys and become the texts "1" and "2".
    EXPECT_EQ((cast<std::map<std::string, std::string>>("{10, 20}")), (std::map<std::string, std::string>{{"1", "10"}, {"2", "20"}}));
    // 300 does not fit in uint8_t and wraps to 300 - 256 = 44; the entry with key 4 is left out
    // because a table is no number.
    EXPECT_EQ((cast<std::map<int16_t, uint8_t>>("{[3] = 300, [4] = {}}")), (std::map<int16_t, uint8_t>{{3, 44}}));
    EXPECT_EQ((cast<std::unordered_map<std::string, std::string>>("{a = 'x'}")), (std::unordered_map<std::string, std::string>{{"a", "x"}}));
    EXPECT_EQ(cast<std::vector<std::vector<int>>>("{{1}, {2, 3}}"), (std::vector<std::vector<int>>{{1}, {2, 3}}));

    EXPECT_EQ(luaForm(std::vector<int>{}), "{}");
    EXPECT_EQ(luaForm(std::vector<std::string>{"a", "b"}), "{1=string:a,2=string:b}");
    EXPECT_EQ(luaForm(std::map<int, std::string>{{5, "five"}}), "{5=string:five}");
    EXPECT_EQ(luaForm(std::tuple<uint8_t, std::string, bool>{1, "x", true}), "{1=number:1,2=string:x,3=boolean:true}");
    EXPECT_EQ(luaForm(std::vector<std::tuple<uint16_t, std::string>>{{1, "a"}, {2, "b"}}),
              "{1={1=number:1,2=string:a},2={1=number:2,2=string:b}}");
}

TEST_F(LuaValueCastTest, OnlyOurObjectUserdataReadAsObjects)
{
    // A file handle, a native closure, foreign userdata under a class
    // metatable or a copy of one, and a light userdata.
    run("disguised = newproxy(false) debug.setmetatable(disguised, LuaObject_mt)");
    // This metatable has the same entries but is another table, so its contents alone cannot prove
    // that a userdata is an object.
    run("copied = newproxy(false) local t = {} for k, v in pairs(LuaObject_mt) do t[k] = v end debug.setmetatable(copied, t)");
    const char* notObjects[] = {"io.stdout", "newproxy(true)", "print", "{}", "5", "disguised", "copied"};
    for (const char* expression : notObjects) {
        g_lua.evaluateExpression(expression);
        EXPECT_EQ(g_lua.toObject(-1), nullptr) << expression;
        LuaObjectPtr object;
        EXPECT_FALSE(luavalue_cast(-1, object)) << expression;
        EXPECT_THROW(g_lua.popValue<LuaObjectPtr>(), LuaBadValueCastException) << expression;
        // Whatever the throwing popValue left behind is removed, so the next expression starts on
        // an empty stack.
        g_lua.clearStack();
    }
    static int marker;
    g_lua.pushLightUserdata(&marker);
    EXPECT_EQ(g_lua.toObject(-1), nullptr);
    g_lua.pop();
    // nil is a successful conversion to an empty pointer, which differs from nullopt.
    EXPECT_EQ(cast<LuaObjectPtr>("nil"), LuaObjectPtr());
}

TEST_F(LuaValueCastTest, EmptyAndSharedObjectsPush)
{
    EXPECT_EQ(luaForm(LuaObjectPtr()), "nil:nil");
    auto object = std::make_shared<LuaObject>();
    g_lua.pushObject(object);
    g_lua.setGlobal("a");
    g_lua.pushObject(object);
    g_lua.setGlobal("b");
    g_lua.pushObject(std::make_shared<LuaObject>());
    g_lua.setGlobal("c");
    // Each push makes a userdata of its own: == finds both to be the same object, rawequal does
    // not.
    EXPECT_TRUE(eval<bool>("a == b and a ~= c and rawequal(a, b) == false"));
    // Table keys are compared raw, so an entry stored under a is not found under b.
    EXPECT_TRUE(eval<bool>("(function() local t = {} t[a] = 1 return t[b] == nil end)()"));
    // The owners are the local pointer and the userdata in a and b; the total below also counts c.
    EXPECT_EQ(object->getUseCount(), 3);
    EXPECT_EQ(g_lua.getTotalObjRefs(), 3);
    EXPECT_EQ(eval<std::string>("a:getClassName()"), "LuaObject");
}

} // namespace

// Copies of one converted std::function share an entry in the weak table. Dropping the last copy
// on this thread removes the entry at once; on another thread, removal waits for the next
// conversion.
TEST_F(LuaValueCastTest, AConvertedFunctionLeavesTheWeakTableWithItsLastCopy)
{
    run("calls = 0 function handler() calls = calls + 1 end");
    const auto convert = [] {
        g_lua.getGlobal("handler");
        std::function<void()> callback;
        EXPECT_TRUE(luavalue_cast(-1, callback));
        g_lua.pop();
        return callback;
    };
    // The global handler keeps the function alive, so collection cannot clear the entry: a handle
    // that no longer gives a function means the entry was removed.
    const auto stored = [](int id) {
        g_lua.getWeakRef(id);
        const bool function = g_lua.isFunction();
        g_lua.pop();
        return function;
    };
    // Ids are consecutive: a probe entry tells the next one.
    g_lua.pushNil();
    const int id = g_lua.weakRef() + 1;

    std::function<void()> callback = convert();
    std::function<void()> copy = callback;
    callback = nullptr;
    ASSERT_TRUE(stored(id)) << "a copy still holds the entry";
    copy();
    copy = nullptr;
    EXPECT_FALSE(stored(id)) << "the function itself lives on in a global";
    EXPECT_EQ(eval<int>("calls"), 1);

    // Destroyed on another thread, the entry goes at the next conversion.
    std::function<void()> elsewhere = convert();
    // The join makes sure the function is destroyed before the entry is looked at.
    std::thread([gone = std::move(elsewhere)]() mutable { gone = nullptr; }).join();
    EXPECT_TRUE(stored(id + 1));
    convert();
    EXPECT_FALSE(stored(id + 1));

    // A live handler converted over and over leaves the heap as it was.
    run("collectgarbage('collect')");
    const double before = eval<double>("collectgarbage('count')");
    for (int i = 0; i < 100000; ++i)
        convert()();
    run("collectgarbage('collect')");
    // 64 KiB over 100000 conversions is less than one byte each, so even a small leak per
    // conversion would exceed the limit.
    EXPECT_LT(eval<double>("collectgarbage('count')") - before, 64.0) << "KiB grown";
    // One call through copy and 100000 from the loop.
    EXPECT_EQ(eval<int>("calls"), 100001);
}

