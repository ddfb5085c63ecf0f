/*
 * Exercises the Lua table of per-object fields that belongs to a native object: when it comes into
 * being, who keeps it alive and when it is freed. The tests put an object into a Lua global, set
 * fields from scripts or from C++, and follow the table through a weak handle that does not itself
 * keep it alive.
 */
#include "lua/luacalls.h"
#include "lua/luaobjecttest.h"

#include <memory>
#include <string>

using luatest::LuaObjectTest;

namespace {

TEST_F(LuaObjectTest, FieldsTableIsCreatedOnFirstAssignment)
{
    auto object = std::make_shared<TestBase>();
    // Asking for the table does not create it, so an object without fields yields nil.
    object->getFieldsTable();
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    EXPECT_FALSE(object->hasLuaField("foo"));
    object->getLuaField("foo");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    // The global keeps its own reference to the table, so the checks below can tell the same table
    // from a replacement.
    run("obj.foo = 1 fields = obj:getFieldsTable()");
    EXPECT_TRUE(eval<bool>("fields.foo == 1"));
    EXPECT_TRUE(object->hasLuaField("foo"));
    run("obj.foo = nil");
    EXPECT_TRUE(eval<bool>("next(obj:getFieldsTable()) == nil and obj:getFieldsTable() == fields"));
    object->setLuaField("bar", std::string("native"));
    EXPECT_TRUE(eval<bool>("fields.bar == 'native' and obj.bar == 'native'"));
    EXPECT_EQ(g_lua.stackSize(), 0);

    auto fresh = std::make_shared<TestBase>();
    // Clearing a field that was never set still counts as an assignment: the object then has an
    // empty table, not nil.
    fresh->clearLuaField("x");
    fresh->getFieldsTable();
    EXPECT_TRUE(g_lua.isTable());
    g_lua.pop();
}

TEST_F(LuaObjectTest, ReleasingTheFieldsTableForgetsEverything)
{
    auto object = std::make_shared<TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    run("obj.onClick = function() end obj.data = 5");
    const int watch = watchFieldsTable(object);
    object->releaseLuaFieldsTable();
    EXPECT_TRUE(eval<bool>("obj.onClick == nil and obj.data == nil"));
    EXPECT_TRUE(isCollected(watch));
    run("obj.data = 6");
    EXPECT_EQ(eval<int>("obj.data"), 6);
}

// Lookups that went through the fields table before the release.
TEST_F(LuaObjectTest, AReleasedFieldsTableIsNotReadAgain)
{
    auto object = std::make_shared<TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    run("obj.data = 5 obj.getValue = function() return 'own' end");
    // Each name is looked up twice before the release, so repeated lookups are covered too.
    EXPECT_EQ(eval<std::string>("obj.data .. obj:getValue() .. obj.data .. obj:getValue()"), "5own5own");
    const int watch = watchFieldsTable(object);
    object->releaseLuaFieldsTable();
    // With the own function gone, the bound method answers again and returns the initial value 0.
    EXPECT_TRUE(eval<bool>("obj.data == nil and obj:getValue() == 0"));
    EXPECT_TRUE(isCollected(watch));
    run("obj.data = 6");
    EXPECT_EQ(eval<int>("obj.data + obj.data"), 12);
}

TEST_F(LuaObjectTest, FieldsLiveAsLongAsTheNativeObject)
{
    auto object = std::make_shared<TestBase>();
    g_lua.pushObject(object);
    g_lua.setGlobal("obj");
    run("obj.handler = function() return 'kept' end obj = nil");
    const int watch = watchFieldsTable(object);
    g_lua.collectGarbage();
    EXPECT_FALSE(isCollected(watch)); // Lua no longer holds the object; native code does
    g_lua.pushObject(object);
    g_lua.setGlobal("again");
    EXPECT_EQ(eval<std::string>("again.handler()"), "kept");
    run("again = nil");
    object.reset();
    // The dropped global may still be waiting for collection; isCollected runs one before it looks
    // at the handle.
    EXPECT_TRUE(isCollected(watch));
    EXPECT_EQ(g_lua.getTotalObjRefs(), 0);
}

TEST_F(LuaObjectTest, ClassNamesAndUseCounts)
{
    auto derived = std::make_shared<TestDerived>();
    EXPECT_EQ(derived->getClassName(), "TestDerived");
    EXPECT_EQ(std::static_pointer_cast<TestBase>(derived)->getClassName(), "TestDerived");
    EXPECT_EQ(derived->getUseCount(), 1);
    g_lua.pushObject(derived);
    // The userdata on the stack is a second owner beside the local pointer.
    EXPECT_EQ(derived->getUseCount(), 2);
    g_lua.pop();
    TestBase unowned;
    EXPECT_EQ(unowned.getUseCount(), 0);
}

} // namespace
