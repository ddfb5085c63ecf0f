#include "lua/luastatescope.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "core/logger.h"
#include "lua/luabinder.h"

namespace {

std::string concat(std::string_view a, std::string_view b)
{
    std::string text;
    text.reserve(a.size() + b.size());
    text.append(a).append(b);
    return text;
}

// Pushes table[prefix .. key] of the table on the top and removes the
// table. The key is pushed from a stack buffer, so lookups allocate nothing.
void getPrefixedField(lua_State* L, std::string_view prefix, std::string_view key)
{
    char buffer[128];
    if (prefix.size() + key.size() <= sizeof(buffer)) {
        std::copy(prefix.begin(), prefix.end(), buffer);
        std::copy(key.begin(), key.end(), buffer + prefix.size());
        lua_pushlstring(L, buffer, prefix.size() + key.size());
    } else {
        const std::string name = concat(prefix, key);
        lua_pushlstring(L, name.data(), name.size());
    }
    lua_gettable(L, -2);
    lua_remove(L, -2);
}

} // namespace

void luabinder::warn_nil_object()
{
    g_logger.warning("Lua warning: member function call skipped because the passed object is nil");
}

// -- registry ------------------------------------------------------------------

void LuaInterface::registerSingletonClass(std::string_view className)
{
    newTable();
    setGlobal(className);
}

void LuaInterface::registerClass(std::string_view className, std::string_view baseClass)
{
    const auto newClassTable = [&](std::string_view globalName) {
        newTable();
        pushValue(-1);
        setGlobal(globalName);
        pushString(className);
        setField("__name");
        pushString(baseClass);
        setField("__baseName");
    };

    newClassTable(className);
    newClassTable(concat(className, "_fieldmethods"));
    newClassTable(concat(className, "_mt"));
    pushCppFunction(&LuaInterface::luaObjectGetEvent);
    setField("__index");
    pushCppFunction(&LuaInterface::luaObjectSetEvent);
    setField("__newindex");
    pushCppFunction(&LuaInterface::luaObjectEqualEvent);
    setField("__eq");
    // A plain function rather than a bound one, so that it works whatever
    // order the state's close finalises closures in.
    pushCFunction(&LuaInterface::luaObjectCollectEvent);
    setField("__gc");
    pushValue(-3);
    setField("methods");
    pushValue(-2);
    setField("fieldmethods");
    // Marks the table as a metatable of our objects (see objectSlot).
    pushLightUserdata(&luainternal::objectMetatableTag);
    pushBoolean(true);
    rawSet();

    if (!className.empty() && className != "LuaObject") {
        newTable();
        getGlobal(baseClass);
        setField("__index");
        setMetatable(-4);
        newTable();
        getGlobal(concat(baseClass, "_fieldmethods"));
        setField("__index");
        setMetatable(-3);
    }
    pop(3);
}

void LuaInterface::registerClassStaticFunction(std::string_view className, std::string_view functionName,
                                               const LuaCppFunction& function)
{
    getGlobal(className);
    if (!isTable()) {
        // A registration-order mistake; storing into a non-table would raise
        // a Lua error with no handler.
        g_logger.error("unable to bind '{}': '{}' is not a registered class or singleton", functionName, className);
        pop();
        return;
    }
    pushCppFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::registerClassMemberFunction(std::string_view className, std::string_view functionName,
                                               const LuaCppFunction& function)
{
    registerClassStaticFunction(className, functionName, function);
}

void LuaInterface::registerClassMemberField(std::string_view className, std::string_view field,
                                            const LuaCppFunction& getFunction, const LuaCppFunction& setFunction)
{
    const std::string tableName = concat(className, "_fieldmethods");
    if (getFunction)
        registerClassStaticFunction(tableName, concat("get_", field), getFunction);
    if (setFunction)
        registerClassStaticFunction(tableName, concat("set_", field), setFunction);
}

void LuaInterface::registerGlobalFunction(std::string_view functionName, const LuaCppFunction& function)
{
    pushCppFunction(function);
    setGlobal(functionName);
}

// -- native closures -------------------------------------------------------------

void LuaInterface::pushCppFunction(const LuaCppFunction& func)
{
    auto** slot = static_cast<LuaCppFunction**>(newUserdata(sizeof(LuaCppFunction*)));
    *slot = nullptr;
    newTable();
    pushCFunction(&LuaInterface::collectCppFunction);
    setField("__gc");
    setMetatable(-2);
    *slot = new LuaCppFunction(func);
    ++m_totalFuncRefs;
    pushCFunction(&LuaInterface::dispatchCppCall, 1);
}

int LuaInterface::collectCppFunction(lua_State* L)
{
    LuaStateScope scope(L);
    auto** slot = static_cast<LuaCppFunction**>(lua_touserdata(L, 1));
    if (slot && *slot) {
        LuaCppFunction* function = *slot;
        *slot = nullptr;
        delete function;
        --g_lua.m_totalFuncRefs;
    }
    return 0;
}

int LuaInterface::dispatchCppCall(lua_State* L)
{
    auto* const* slot = static_cast<LuaCppFunction* const*>(lua_touserdata(L, lua_upvalueindex(1)));
    LuaCppFunction* const function = slot ? *slot : nullptr;
    {
        // What to raise, filled in by a handler; the error is raised only
        // once every handler and this scope have been left.
        std::string message;
        {
            LuaStateScope scope(L);
            std::string prefix;
            std::string what;
            ++g_lua.m_cppCallbackDepth;
            try {
                if (!function)
                    throw std::runtime_error("attempt to call a native function that was already collected");
                const int rets = (*function)(&g_lua);
                --g_lua.m_cppCallbackDepth;
                return rets;
            } catch (const stdext::exception& e) {
                prefix = "C++ call failed: ";
                what = e.what();
            } catch (const std::exception& e) {
                prefix = "C++ std::exception: ";
                what = e.what();
            } catch (...) {
                if (luainternal::isLuaError()) {
                    --g_lua.m_cppCallbackDepth;
                    throw;
                }
                what = "Unknown C++ exception";
            }
            --g_lua.m_cppCallbackDepth;
            message = prefix + g_lua.traceback(what, 0);
            lua_settop(L, 0);
            lua_pushlstring(L, message.data(), message.size());
        }
    }
    return lua_error(L);
}

// -- objects -----------------------------------------------------------------------

void LuaInterface::pushObject(const LuaObjectPtr& obj)
{
    auto* slot = static_cast<LuaObjectPtr*>(newUserdata(sizeof(LuaObjectPtr)));
    new (slot) LuaObjectPtr(obj);
    ++m_totalObjRefs;
    obj->luaGetMetatable();
    if (isNil()) {
        g_logger.fatal("metatable for class '{}' not found, did you bind the C++ class?", obj->getClassName());
        pop();
        return;
    }
    setMetatable(-2);
}

LuaObjectPtr* LuaInterface::objectSlot(int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return nullptr;
    lua_pushlightuserdata(L, &luainternal::objectMetatableTag);
    lua_rawget(L, -2);
    const bool ours = lua_toboolean(L, -1);
    lua_pop(L, 2);
    // The size too: debug.setmetatable can put our metatable on any userdata.
    if (!ours || lua_objlen(L, index) != sizeof(LuaObjectPtr))
        return nullptr;
    auto* slot = static_cast<LuaObjectPtr*>(lua_touserdata(L, index));
    return *slot ? slot : nullptr;
}

LuaObjectPtr LuaInterface::toObject(int index)
{
    LuaObjectPtr* slot = objectSlot(index);
    return slot ? *slot : LuaObjectPtr();
}

int LuaInterface::luaObjectGetEvent(LuaInterface* lua)
{
    lua_State* L = lua->L;
    // object, key
    LuaObjectPtr* slot = lua->objectSlot(1);
    if (!slot) {
        lua_settop(L, 0);
        lua_pushnil(L);
        return 1;
    }
    LuaObject* object = slot->get();
    const std::string key = lua->toString(2);
    lua_settop(L, 1);

    // A field accessor first...
    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "fieldmethods");
    getPrefixedField(L, "get_", key);
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        lua_pushvalue(L, 1);
        lua->signalCall(1, 1);
        return 1;
    }
    lua_pop(L, 1);

    // ...then the object's own field, then a class method.
    object->getLuaField(key);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, -1, "methods");
        lua_pushlstring(L, key.data(), key.size());
        lua_gettable(L, -2);
    }
    return 1;
}

int LuaInterface::luaObjectSetEvent(LuaInterface* lua)
{
    lua_State* L = lua->L;
    // object, key, value
    LuaObjectPtr* slot = lua->objectSlot(1);
    if (!slot)
        return 0;
    LuaObject* object = slot->get();
    const std::string key = lua->toString(2);
    if (key.size() > 1 && key[0] == 'o' && key[1] == 'n')
        object->markLuaEvent(key);

    lua_getmetatable(L, 1);
    lua_getfield(L, -1, "fieldmethods");
    getPrefixedField(L, "set_", key);
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua->signalCall(2, 0);
        return 0;
    }
    lua_settop(L, 3);
    object->luaSetField(key);
    return 0;
}

int LuaInterface::luaObjectEqualEvent(LuaInterface* lua)
{
    LuaObjectPtr* a = lua->objectSlot(1);
    LuaObjectPtr* b = lua->objectSlot(2);
    lua->pushBoolean(a && b && a->get() == b->get());
    return 1;
}

int LuaInterface::luaObjectCollectEvent(lua_State* L)
{
    LuaStateScope scope(L);
    auto* slot = static_cast<LuaObjectPtr*>(lua_touserdata(L, 1));
    if (slot && lua_objlen(L, 1) == sizeof(LuaObjectPtr)) {
        // The slot stays a valid empty pointer: a userdata seen again after
        // its finaliser reads as no object. The object may die here.
        LuaObjectPtr object = std::move(*slot);
        --g_lua.m_totalObjRefs;
    }
    return 0;
}
