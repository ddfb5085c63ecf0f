// The Lua layer's hot paths against the raw LuaJIT calls doing the same
// work in the same run: a bound member call, the same call in method
// syntax, an event raised on an object, and pushing an object.

#include <benchmark/benchmark.h>

#include <memory>
#include <new>

#include "lua/luabinder.h"
#include "lua/luacalls.h"
#include "lua/luaobject.h"
#include "lua/luastatescope.h"

// Outside any namespace: its Lua name is its class name.
class Counter : public LuaObject
{
public:
    int getValue() const { return m_value; }

private:
    int m_value{3};
};

namespace {

// A fresh state with Counter bound and one object in the global "obj".
struct LuaFixture
{
    LuaFixture()
    {
        g_lua.init();
        g_lua.registerClass<Counter>();
        g_lua.bindClassMemberFunction<Counter>("getValue", &Counter::getValue);
        g_lua.pushCFunction(&rawGetValue);
        g_lua.setGlobal("rawGetValue");
        object = std::make_shared<Counter>();
        g_lua.pushObject(object);
        g_lua.setGlobal("obj");
    }
    ~LuaFixture()
    {
        object.reset();
        g_lua.closeLuaState();
    }

    // What the binder does for getValue, written against the raw API: check
    // that the argument is one of our objects, then call and push.
    static int rawGetValue(lua_State* L)
    {
        if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1))
            return luaL_error(L, "not an object");
        lua_pushlightuserdata(L, &luainternal::objectMetatableTag);
        lua_rawget(L, -2);
        const bool ours = lua_toboolean(L, -1);
        lua_pop(L, 2);
        if (!ours)
            return luaL_error(L, "not an object");
        const LuaObjectPtr& held = *static_cast<LuaObjectPtr*>(lua_touserdata(L, 1));
        auto* counter = dynamic_cast<Counter*>(held.get());
        lua_pushinteger(L, counter ? counter->getValue() : 0);
        return 1;
    }

    std::shared_ptr<Counter> object;
};

constexpr int CallsPerChunk = 1000;

// Runs a chunk of CallsPerChunk calls once per iteration in the current state.
void runChunkInState(benchmark::State& state, const char* code)
{
    g_lua.loadBuffer(code, "=bench");
    const int chunk = g_lua.ref();
    for (auto _ : state) {
        g_lua.getRef(chunk);
        g_lua.call(0, 0);
    }
    state.SetItemsProcessed(state.iterations() * CallsPerChunk);
}

void runChunk(benchmark::State& state, const char* code)
{
    LuaFixture fixture;
    runChunkInState(state, code);
}

void BM_BoundMemberCall(benchmark::State& state)
{
    runChunk(state, "local f, o = Counter.getValue, obj for i = 1, 1000 do f(o) end");
}
BENCHMARK(BM_BoundMemberCall);

void BM_RawMemberCall(benchmark::State& state)
{
    runChunk(state, "local f, o = rawGetValue, obj for i = 1, 1000 do f(o) end");
}
BENCHMARK(BM_RawMemberCall);

// The same calls written as scripts write them, through the class lookup.
void BM_BoundMethodCallSyntax(benchmark::State& state)
{
    runChunk(state, "local o = obj for i = 1, 1000 do o:getValue() end");
}
BENCHMARK(BM_BoundMethodCallSyntax);

void BM_RawMethodCallSyntax(benchmark::State& state)
{
    LuaFixture fixture;
    g_lua.getGlobal("rawGetValue");
    g_lua.getGlobal("Counter");
    g_lua.insert(-2);
    g_lua.setField("rawGetValue");
    g_lua.pop();
    runChunkInState(state, "local o = obj for i = 1, 1000 do o:rawGetValue() end");
}
BENCHMARK(BM_RawMethodCallSyntax);

// An object that carries a handler of its own: its fields table is read
// before the class's methods.
void BM_BoundMethodCallSyntaxWithOwnFields(benchmark::State& state)
{
    runChunk(state, "local o = obj o.onBump = function() end for i = 1, 1000 do o:getValue() end");
}
BENCHMARK(BM_BoundMethodCallSyntaxWithOwnFields);

// The raw function as a method of a plain userdata whose metatable's
// __index is a table holding it: the lookup Lua does with no native code.
void BM_RawMethodThroughPlainMetatable(benchmark::State& state)
{
    LuaFixture fixture;
    lua_State* L = g_lua.getLuaState();
    // The userdata holds the same shared pointer, so rawGetValue accepts it.
    new (lua_newuserdata(L, sizeof(LuaObjectPtr))) LuaObjectPtr(fixture.object);
    lua_newtable(L);
    lua_newtable(L);
    lua_pushcfunction(L, &LuaFixture::rawGetValue);
    lua_setfield(L, -2, "rawGetValue");
    lua_setfield(L, -2, "__index");
    lua_pushlightuserdata(L, &luainternal::objectMetatableTag);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_setmetatable(L, -2);
    lua_setglobal(L, "plain");
    runChunkInState(state, "local o = plain for i = 1, 1000 do o:rawGetValue() end");
    // The userdata has no finaliser: its pointer is released by hand.
    lua_getglobal(L, "plain");
    static_cast<LuaObjectPtr*>(lua_touserdata(L, -1))->~LuaObjectPtr();
    lua_pop(L, 1);
}
BENCHMARK(BM_RawMethodThroughPlainMetatable);

void BM_CallLuaField(benchmark::State& state)
{
    LuaFixture fixture;
    g_lua.runBuffer("function obj:onBump(by) self.total = (self.total or 0) + by end", "=bench");
    for (auto _ : state)
        fixture.object->callLuaField("onBump", 1);
}
BENCHMARK(BM_CallLuaField);

// The same handler called with lua_pcall: the function and the object are
// taken from references, as a hand-written raiser would keep them.
void BM_RawPcallOfTheSameHandler(benchmark::State& state)
{
    LuaFixture fixture;
    lua_State* L = g_lua.getLuaState();
    g_lua.runBuffer("function obj:onBump(by) self.total = (self.total or 0) + by end", "=bench");
    g_lua.loadBuffer("return obj.onBump, obj", "=bench");
    g_lua.call(0, 2);
    const int object = luaL_ref(L, LUA_REGISTRYINDEX);
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
        lua_rawgeti(L, LUA_REGISTRYINDEX, object);
        lua_pushinteger(L, 1);
        if (lua_pcall(L, 2, 0, 0) != 0)
            lua_pop(L, 1);
    }
}
BENCHMARK(BM_RawPcallOfTheSameHandler);

void BM_PushObject(benchmark::State& state)
{
    LuaFixture fixture;
    const LuaObjectPtr object = fixture.object;
    int pushed = 0;
    for (auto _ : state) {
        g_lua.pushObject(object);
        g_lua.pop();
        if (++pushed % 4096 == 0)
            lua_gc(g_lua.getLuaState(), LUA_GCSTEP, 0);
    }
}
BENCHMARK(BM_PushObject);

void BM_RawNewUserdataAndSetMetatable(benchmark::State& state)
{
    LuaFixture fixture;
    lua_State* L = g_lua.getLuaState();
    const LuaObjectPtr object = fixture.object;
    lua_getglobal(L, "Counter_mt");
    const int metatable = luaL_ref(L, LUA_REGISTRYINDEX);
    int pushed = 0;
    for (auto _ : state) {
        new (lua_newuserdata(L, sizeof(LuaObjectPtr))) LuaObjectPtr(object);
        lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);
        lua_setmetatable(L, -2);
        lua_pop(L, 1);
        if (++pushed % 4096 == 0)
            lua_gc(L, LUA_GCSTEP, 0);
    }
}
BENCHMARK(BM_RawNewUserdataAndSetMetatable);

} // namespace
