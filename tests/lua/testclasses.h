/*
 * Supplies the native side of the binder tests and registers it with the global Lua state.
 * registerTestClasses ties the classes to Lua names, after which scripts create objects, call
 * their methods and reach the one global singleton as g_test. Many methods only hand back their
 * argument or a fixed value, so a difference seen in Lua comes from the conversion on the way in
 * or out. Bindings belong to one Lua state, so registration has to follow each init, while the
 * singleton keeps its callbacks until reset.
 */
#pragma once

// Native classes the binder tests expose to Lua: a base, a class derived
// from it, a class unrelated to both, a singleton, and a value type whose
// conversions are declared after the binder, in the type's own namespace,
// as every domain's conversions are.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "lua/luaobject.h"
#include "lua/luavaluecasts.h"

namespace testvalues {

struct Span
{
    int from{0};
    int to{0};
};

// The result is the number of Lua values pushed: the table counts as one, whatever it contains.
inline int push_luavalue(const Span& span)
{
    g_lua.createTable(0, 2);
    luainternal::setIntField("from", span.from);
    luainternal::setIntField("to", span.to);
    return 1;
}

// A value that is not a table is refused before span is touched. For a table the result is true
// whatever the two field reads give, so a missing field does not make the conversion fail.
inline bool luavalue_cast(int index, Span& span)
{
    if (!g_lua.isTable(index))
        return false;
    span.from = luainternal::readIntField(index, "from");
    span.to = luainternal::readIntField(index, "to");
    return true;
}

} // namespace testvalues

// Objects must be owned by a shared_ptr for weak_from_this to give a usable handle, which is why
// the create functions use make_shared.
class TestBase : public LuaObject
{
public:
    int getValue() const { return m_value; }
    void setValue(int value) { m_value = value; }
    virtual std::string describe() { return "base"; }
    std::string getLabel() const { return m_label; }
    void setLabel(const std::string& label) { m_label = label; }
    testvalues::Span getSpan() const { return {1, 4}; }
    // Returns a reference where getLabel returns a copy, so both kinds of result pass through the
    // binder.
    const std::string& getLabelRef() const { return m_label; }
    // Collects in the middle of a member call. Reading m_value afterwards is valid only if
    // something still owns the object, even when the script has dropped its last reference.
    int valueAfterCollect()
    {
        g_lua.collectGarbage();
        return m_value;
    }
    // Calls the failing handler "onCheck", then collects: whether the object
    // and the text argument are still there.
    std::string labelAfterFailedHandler(std::string_view label)
    {
        // A weak handle, since a shared one would keep the object alive and hide its destruction.
        const std::weak_ptr<LuaObject> self = weak_from_this();
        callLuaField("onCheck");
        g_lua.collectGarbage();
        // If the object is gone, only the local handle is used and no member is read. Otherwise
        // label is copied, which needs the viewed text to have outlived the collection.
        return self.expired() ? "destroyed" : std::string(label);
    }

private:
    int m_value{0};
    std::string m_label;
};
using TestBasePtr = std::shared_ptr<TestBase>;

class TestDerived : public TestBase
{
public:
    std::string describe() override { return "derived"; }
    int derivedOnly() const { return 42; }
    // Reads its own arguments: returns their count and their sum.
    int sumArguments(LuaInterface* lua)
    {
        // Counted before the results are pushed, so they are not summed. With 1, 2 and 3.5 on the
        // stack, count is 3, sum is 6.5 and the script receives 3 and 6.5.
        const int count = lua->stackSize();
        double sum = 0;
        for (int i = 1; i <= count; ++i)
            sum += lua->toNumber(i);
        lua->pushInteger(count);
        lua->pushNumber(sum);
        // Two results were pushed, the count first and the sum on top.
        return 2;
    }
};
using TestDerivedPtr = std::shared_ptr<TestDerived>;

class TestOther : public LuaObject
{};

class TestSingleton
{
public:
    int add(int a, int b) { return a + b; }
    // This and the next four methods return what they get, so the parameter type decides what
    // survives: each covers another width, sign or precision.
    uint8_t byte(uint8_t v) { return v; }
    int16_t shortValue(int16_t v) { return v; }
    uint32_t unsigned32(uint32_t v) { return v; }
    uint64_t unsigned64(uint64_t v) { return v; }
    float single(float v) { return v; }
    std::string join(const std::vector<std::string>& parts, std::string_view separator)
    {
        std::string out;
        for (const std::string& part : parts) {
            // The test is on the text so far, not on the position: "a", "", "b" with "," gives
            // "a,,b", but "", "a", "b" gives "a,b".
            if (!out.empty())
                out.append(separator);
            out += part;
        }
        return out;
    }
    size_t count(const std::vector<int>& values) { return values.size(); }
    std::map<std::string, std::string> echoMap(const std::map<std::string, std::string>& map) { return map; }
    // Covers three cases in one list: a base object, an empty pointer in the middle, and a derived
    // object held through a base pointer.
    std::vector<TestBasePtr> objects() { return {std::make_shared<TestBase>(), nullptr, std::make_shared<TestDerived>()}; }
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    void setReporter(std::function<void(int, const std::string&)> reporter) { m_reporter = std::move(reporter); }
    bool hasCallback() const { return static_cast<bool>(m_callback); }
    void fire()
    {
        // Calling an empty std::function throws std::bad_function_call, so firing without a
        // callback does nothing instead.
        if (m_callback)
            m_callback();
    }
    void report(int code, const std::string& text)
    {
        if (m_reporter)
            m_reporter(code, text);
    }
    // The singleton outlives each test and its Lua state, so a callback left here would carry over
    // into the next test.
    void reset()
    {
        m_callback = nullptr;
        m_reporter = nullptr;
    }

private:
    std::function<void()> m_callback;
    std::function<void(int, const std::string&)> m_reporter;
};

// inline gives all source files that include this header the same object, so a callback set
// through Lua is the one a test fires from C++.
inline TestSingleton g_testSingleton;

// Needs an initialized state and must run again after a close and a new init. TestBase is
// registered before TestDerived, which names it as its base.
inline void registerTestClasses()
{
    g_lua.registerClass<TestBase>();
    g_lua.bindClassStaticFunction<TestBase>("create", [] { return std::make_shared<TestBase>(); });
    g_lua.bindClassMemberFunction<TestBase>("getValue", &TestBase::getValue);
    g_lua.bindClassMemberFunction<TestBase>("setValue", &TestBase::setValue);
    // A pointer to a virtual method still dispatches on the real object, so for a TestDerived this
    // binding returns "derived".
    g_lua.bindClassMemberFunction<TestBase>("describe", &TestBase::describe);
    g_lua.bindClassMemberFunction<TestBase>("getLabel", &TestBase::getLabel);
    g_lua.bindClassMemberFunction<TestBase>("setLabel", &TestBase::setLabel);
    g_lua.bindClassMemberFunction<TestBase>("getSpan", &TestBase::getSpan);
    g_lua.bindClassMemberFunction<TestBase>("getLabelRef", &TestBase::getLabelRef);
    g_lua.bindClassMemberFunction<TestBase>("valueAfterCollect", &TestBase::valueAfterCollect);
    g_lua.bindClassMemberFunction<TestBase>("labelAfterFailedHandler", &TestBase::labelAfterFailedHandler);

    // The derived class and the singleton are bound from tables.
    g_lua.registerClass<TestDerived, TestBase>();
    g_lua.bindClassFunctions<TestDerived>({
        {"create", [] { return std::make_shared<TestDerived>(); }},
        {"derivedOnly", &TestDerived::derivedOnly},
        {"sumArguments", &TestDerived::sumArguments},
        // A member of the base carried in the derived class's own table.
        {"getValueHere", &TestBase::getValue},
        // A callable member: it receives the empty pointer itself.
        {"isPresent", [](const TestDerivedPtr& object) { return object != nullptr; }},
    });

    g_lua.registerClass<TestOther>();
    g_lua.bindClassStaticFunction<TestOther>("create", [] { return std::make_shared<TestOther>(); });

    // The table refers to the singleton by address, which stays valid because the object lives
    // until the program ends.
    g_lua.bindSingletonFunctions("g_test", &g_testSingleton, {
        {"byte", &TestSingleton::byte},
        {"shortValue", &TestSingleton::shortValue},
        {"unsigned32", &TestSingleton::unsigned32},
        {"unsigned64", &TestSingleton::unsigned64},
        {"single", &TestSingleton::single},
        {"join", &TestSingleton::join},
        {"count", &TestSingleton::count},
        {"echoMap", &TestSingleton::echoMap},
        {"objects", &TestSingleton::objects},
        {"setCallback", &TestSingleton::setCallback},
        {"setReporter", &TestSingleton::setReporter},
        {"hasCallback", &TestSingleton::hasCallback},
        {"fire", &TestSingleton::fire},
        {"report", &TestSingleton::report},
    });
    // A single binding joins the table.
    g_lua.bindSingletonFunction("g_test", "add", &TestSingleton::add, &g_testSingleton);
}
