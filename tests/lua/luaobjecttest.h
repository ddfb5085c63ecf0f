#pragma once

#include "lua/luatest.h"
#include "lua/testclasses.h"

namespace luatest {

// The test classes registered, and a watch on an object's fields table to
// see when Lua frees it.
class LuaObjectTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        registerTestClasses();
    }

    // A weak handle on the object's fields table.
    int watchFieldsTable(const LuaObjectPtr& object)
    {
        object->getFieldsTable();
        return g_lua.weakRef();
    }

    bool isCollected(int weakRef)
    {
        g_lua.collectGarbage();
        g_lua.getWeakRef(weakRef);
        const bool collected = g_lua.isNil();
        g_lua.pop();
        return collected;
    }
};

} // namespace luatest
