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

// How many accessor names the index handler keeps.
constexpr int MaxAccessorNames = 4096;

// Pushes the string prefix .. key, built in a stack buffer when it fits.
void getPrefixedName(lua_State* L, std::string_view prefix, std::string_view key)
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
}

// Pushes table[prefix .. key] of the table on the top and removes the table.
void getPrefixedField(lua_State* L, std::string_view prefix, std::string_view key)
{
    getPrefixedName(L, prefix, key);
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
    // The index handler: a Lua function for the common lookups over the
    // native one, which both get the accessor names, the metatable, the
    // fieldmethods table and the class table.
    const int metatable = stackSize();
    getRef(m_indexHandlerFactoryRef);
    pushValue(metatable);
    pushValue(metatable - 1);
    pushValue(metatable - 2);
    getRef(m_accessorNamesRef);
    pushLightUserdata(&luainternal::objectFieldsTag);
    getRef(m_objectFieldsRef);
    pushLightUserdata(&luainternal::releasedFieldsTag);
    getRef(m_accessorNamesRef);
    pushValue(metatable);
    pushValue(metatable - 1);
    pushValue(metatable - 2);
    getRef(m_objectFieldsRef);
    pushCFunction(&LuaInterface::luaObjectIndexEvent, 5);
    call(8, 1);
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
    // Records the table as a metatable of our objects (see objectSlot): an
    // address search is cheaper than reading a mark from the table.
    getRef(m_objectMetatablesRef);
    pushValue(-2);
    rawSeti(static_cast<int>(m_objectMetatables.size()) + 1);
    pop();
    const void* address = lua_topointer(L, -1);
    m_objectMetatables.insert(std::lower_bound(m_objectMetatables.begin(), m_objectMetatables.end(), address), address);

    // A class table's metatable gives its base's methods and counts the
    // methods scripts add (see LuaObject::callLuaField). The root stays a
    // plain table.
    if (!className.empty() && className != "LuaObject") {
        newTable();
        getGlobal(baseClass);
        setField("__index");
        pushCFunction(&LuaInterface::luaClassNewKeyEvent);
        setField("__newindex");
        setMetatable(-4);
        newTable();
        getGlobal(concat(baseClass, "_fieldmethods"));
        setField("__index");
        setMetatable(-3);
    }
    pop(3);
}

void LuaInterface::setClassField(std::string_view className, std::string_view field)
{
    getGlobal(className);
    if (!isTable()) {
        // A registration-order mistake; storing into a non-table would raise
        // a Lua error with no handler.
        g_logger.error("unable to bind '{}': '{}' is not a registered class or singleton", field, className);
        pop(2);
        return;
    }
    insert(-2);
    setField(field);
    pop();
}

void LuaInterface::registerClassStaticFunction(std::string_view className, std::string_view functionName,
                                               const LuaCppFunction& function)
{
    pushCppFunction(function);
    setClassField(className, functionName);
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

LuaInterface::NativeFunction* LuaInterface::pushNativeFunction(size_t callableSize)
{
    // Unarmed until the callable is in place: a failed construction leaves
    // nothing for the finaliser to destroy.
    auto* function = static_cast<NativeFunction*>(newUserdata(static_cast<int>(sizeof(NativeFunction) + callableSize)));
    function->call = nullptr;
    function->destroy = nullptr;
    getRef(m_nativeFunctionMetatableRef);
    setMetatable(-2);
    return function;
}

void LuaInterface::armNativeFunction(NativeFunction* function, int (*call)(void*, LuaInterface*), void (*destroy)(void*))
{
    function->call = call;
    function->destroy = destroy;
    ++m_totalFuncRefs;
    pushCFunction(&LuaInterface::dispatchCppCall, 1);
}

void LuaInterface::pushCppFunction(const LuaCppFunction& func)
{
    NativeFunction* function = pushNativeFunction(sizeof(LuaCppFunction));
    new (function + 1) LuaCppFunction(func);
    armNativeFunction(
        function, [](void* callable, LuaInterface* lua) { return (*static_cast<LuaCppFunction*>(callable))(lua); },
        [](void* callable) { static_cast<LuaCppFunction*>(callable)->~LuaCppFunction(); });
}

int LuaInterface::collectCppFunction(lua_State* L)
{
    LuaStateScope scope(L);
    auto* function = static_cast<NativeFunction*>(lua_touserdata(L, 1));
    if (function && function->call) {
        function->call = nullptr;
        if (function->destroy)
            function->destroy(function + 1);
        --g_lua.m_totalFuncRefs;
    }
    return 0;
}

template<typename Body>
int LuaInterface::runNative(lua_State* L, Body&& body)
{
    {
        LuaStateScope scope(L);
        ++g_lua.m_cppCallbackDepth;
        try {
            const int rets = body();
            --g_lua.m_cppCallbackDepth;
            return rets;
        } catch (...) {
            --g_lua.m_cppCallbackDepth;
            if (luainternal::isLuaError())
                throw;
            pushNativeFailure(L);
        }
    }
    // Raised only once every handler and scope has been left.
    return lua_error(L);
}

void LuaInterface::pushNativeFailure(lua_State* L)
{
    std::string prefix;
    std::string what;
    try {
        throw;
    } catch (const stdext::exception& e) {
        prefix = "C++ call failed: ";
        what = e.what();
    } catch (const std::exception& e) {
        prefix = "C++ std::exception: ";
        what = e.what();
    } catch (...) {
        what = "Unknown C++ exception";
    }
    const std::string message = prefix + g_lua.traceback(what, 0);
    lua_settop(L, 0);
    lua_pushlstring(L, message.data(), message.size());
}

int LuaInterface::dispatchCppCall(lua_State* L)
{
    auto* function = static_cast<NativeFunction*>(lua_touserdata(L, lua_upvalueindex(1)));
    return runNative(L, [function] {
        if (!function || !function->call)
            throw std::runtime_error("attempt to call a native function that was already collected");
        return function->call(function + 1, &g_lua);
    });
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
    const bool ours = std::binary_search(m_objectMetatables.begin(), m_objectMetatables.end(), lua_topointer(L, -1));
    lua_pop(L, 1);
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

// Stores the name on the top as the accessor name of the key at index 2,
// leaving it on the top. Any text may be read as a key, so the names are
// forgotten now and then.
void LuaInterface::rememberAccessorName(lua_State* L, int names)
{
    if (++g_lua.m_accessorNameCount > MaxAccessorNames) {
        // Clearing fields during a traversal is allowed.
        for (lua_pushnil(L); lua_next(L, names);) {
            lua_pop(L, 1);
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, names);
        }
        g_lua.m_accessorNameCount = 1;
    }
    lua_pushvalue(L, 2);
    lua_pushvalue(L, -2);
    lua_rawset(L, names);
}

int LuaInterface::luaObjectIndexEvent(lua_State* L)
{
    // object, key. Every value is read with the raw calls, as few as the
    // lookup order allows: this runs for every method call a script makes.
    constexpr int names = lua_upvalueindex(1);
    constexpr int metatable = lua_upvalueindex(2);
    constexpr int fieldmethods = lua_upvalueindex(3);
    constexpr int methods = lua_upvalueindex(4);
    constexpr int objectFields = lua_upvalueindex(5);
    const auto fullLookup = [L] {
        lua_settop(L, 2);
        return runNative(L, [] { return luaObjectGetEvent(&g_lua); });
    };

    // An object of this handler's own class; anything else takes the full
    // path. Values are left below the top where popping them would cost a
    // call: only the top is the result.
    void* const slot = lua_touserdata(L, 1);
    if (!slot || lua_objlen(L, 1) != sizeof(LuaObjectPtr) || !lua_getmetatable(L, 1) || !lua_rawequal(L, -1, metatable))
        return fullLookup();
    LuaObject* const object = static_cast<LuaObjectPtr*>(slot)->get();
    if (!object)
        return fullLookup();

    // A field accessor first: "get_" + key through the fieldmethods chain.
    lua_pushvalue(L, 2);
    lua_rawget(L, names);
    if (lua_type(L, -1) == LUA_TNIL) {
        if (lua_type(L, 2) != LUA_TSTRING)
            return fullLookup();
        size_t length = 0;
        const char* key = lua_tolstring(L, 2, &length);
        getPrefixedName(L, "get_", std::string_view(key, length));
        rememberAccessorName(L, names);
    }
    lua_gettable(L, fieldmethods);
    if (lua_type(L, -1) != LUA_TNIL)
        return fullLookup();

    // ...then the object's own field, then a class method.
    if (object->hasFieldsTable()) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, object->m_fieldsTableRef);
        // The Lua handler reads it from now on for this userdata.
        lua_pushvalue(L, 1);
        lua_pushvalue(L, -2);
        lua_rawset(L, objectFields);
        lua_pushvalue(L, 2);
        lua_gettable(L, -2);
        if (lua_type(L, -1) != LUA_TNIL)
            return 1;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, methods);
    return 1;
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

int LuaInterface::luaClassNewKeyEvent(lua_State* L)
{
    // table, key, value
    lua_settop(L, 3);
    lua_rawset(L, 1);
    ++g_lua.m_classTablesGeneration;
    return 0;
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
