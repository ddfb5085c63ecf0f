// The Lua layer's hot paths against the raw LuaJIT calls doing the same
// work in the same run: a bound member call, the same call in method
// syntax, an event raised on an object, and pushing an object.

#include <benchmark/benchmark.h>

#include <memory>
#include <new>

#include "common/luabenchobjects.h"
#include "common/pairedrounds.h"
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
        g_lua.getGlobal("Counter_mt");
        markAsObjectMetatable(g_lua.getLuaState());
        g_lua.pop();
        object = std::make_shared<Counter>();
        g_lua.pushObject(object);
        g_lua.setGlobal("obj");
    }
    ~LuaFixture()
    {
        object.reset();
        g_lua.closeLuaState();
    }

    // getValue's binding as a hand-written one does it with the raw API: a
    // mark in the metatable tells one of our objects, then call and push.
    static int rawGetValue(lua_State* L)
    {
        LuaObject* held = markedObject(L, 1);
        if (!held)
            return luaL_error(L, "not an object");
        auto* counter = dynamic_cast<Counter*>(held);
        lua_pushinteger(L, counter ? counter->getValue() : 0);
        return 1;
    }

    std::shared_ptr<Counter> object;
};

constexpr int CallsPerChunk = 1000;

using Chunk = LuaBenchChunk;

// The raw function as a method of a plain userdata holding the fixture's
// object.
struct PlainCounter : PlainObject
{
    explicit PlainCounter(const LuaObjectPtr& object)
        : PlainObject("plain", object, "rawGetValue", &LuaFixture::rawGetValue)
    {
    }
};

void reportCalls(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * CallsPerChunk);
}

// Every benchmark below runs its subject against its reference in the same
// rounds of one state ("x_raw" and "x_plain" are median ratios).

void BM_BoundMemberCall(benchmark::State& state)
{
    LuaFixture fixture;
    pairedrounds::run(state, Chunk("local f, o = rawGetValue, obj for i = 1, 1000 do f(o) end"),
                      Chunk("local f, o = Counter.getValue, obj for i = 1, 1000 do f(o) end"), "x_raw");
    reportCalls(state);
}
BENCHMARK(BM_BoundMemberCall)->UseManualTime();

// The calls written as scripts write them, through the class lookup,
// against the raw function through a plain metatable.
void BM_BoundMethodCallSyntax(benchmark::State& state)
{
    LuaFixture fixture;
    PlainCounter plain(fixture.object);
    pairedrounds::run(state, Chunk("local o = plain for i = 1, 1000 do o:rawGetValue() end"),
                      Chunk("local o = obj for i = 1, 1000 do o:getValue() end"), "x_plain");
    reportCalls(state);
}
BENCHMARK(BM_BoundMethodCallSyntax)->UseManualTime();

// The raw function stored in the class: our class lookup alone.
void BM_RawMethodCallSyntax(benchmark::State& state)
{
    LuaFixture fixture;
    PlainCounter plain(fixture.object);
    g_lua.getGlobal("rawGetValue");
    g_lua.getGlobal("Counter");
    g_lua.insert(-2);
    g_lua.setField("rawGetValue");
    g_lua.pop();
    pairedrounds::run(state, Chunk("local o = plain for i = 1, 1000 do o:rawGetValue() end"),
                      Chunk("local o = obj for i = 1, 1000 do o:rawGetValue() end"), "x_plain");
    reportCalls(state);
}
BENCHMARK(BM_RawMethodCallSyntax)->UseManualTime();

// An object that carries a handler of its own: its fields table is read
// before the class's methods.
void BM_BoundMethodCallSyntaxWithOwnFields(benchmark::State& state)
{
    LuaFixture fixture;
    PlainCounter plain(fixture.object);
    g_lua.runBuffer("obj.onBump = function() end", "=bench");
    pairedrounds::run(state, Chunk("local o = plain for i = 1, 1000 do o:rawGetValue() end"),
                      Chunk("local o = obj for i = 1, 1000 do o:getValue() end"), "x_plain");
    reportCalls(state);
}
BENCHMARK(BM_BoundMethodCallSyntaxWithOwnFields)->UseManualTime();

// An event raised on an object against the same handler called with
// lua_pcall, the function and the object taken from references as a
// hand-written raiser would keep them. Rounds of 1,000 raises.
void BM_CallLuaField(benchmark::State& state)
{
    LuaFixture fixture;
    lua_State* L = g_lua.getLuaState();
    g_lua.runBuffer("function obj:onBump(by) self.total = (self.total or 0) + by end", "=bench");
    g_lua.loadBuffer("return obj.onBump, obj", "=bench");
    g_lua.call(0, 2);
    const int object = luaL_ref(L, LUA_REGISTRYINDEX);
    const int handler = luaL_ref(L, LUA_REGISTRYINDEX);
    auto raw = [L, object, handler] {
        for (int i = 0; i < CallsPerChunk; ++i) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, handler);
            lua_rawgeti(L, LUA_REGISTRYINDEX, object);
            lua_pushinteger(L, 1);
            if (lua_pcall(L, 2, 0, 0) != 0)
                lua_pop(L, 1);
        }
    };
    auto raised = [&fixture] {
        for (int i = 0; i < CallsPerChunk; ++i)
            fixture.object->callLuaField("onBump", 1);
    };
    pairedrounds::run(state, raw, raised, "x_raw");
    reportCalls(state);
}
BENCHMARK(BM_CallLuaField)->UseManualTime();

// Pushing an object against a userdata made and given the class's
// metatable by hand. Rounds of 1,000 pushes, the garbage collected in steps.
void BM_PushObject(benchmark::State& state)
{
    LuaFixture fixture;
    lua_State* L = g_lua.getLuaState();
    const LuaObjectPtr object = fixture.object;
    lua_getglobal(L, "Counter_mt");
    const int metatable = luaL_ref(L, LUA_REGISTRYINDEX);
    auto raw = [L, &object, metatable] {
        for (int i = 0; i < CallsPerChunk; ++i) {
            new (lua_newuserdata(L, sizeof(LuaObjectPtr))) LuaObjectPtr(object);
            lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);
            lua_setmetatable(L, -2);
            lua_pop(L, 1);
        }
        lua_gc(L, LUA_GCSTEP, 0);
    };
    auto pushed = [L, &object] {
        for (int i = 0; i < CallsPerChunk; ++i) {
            g_lua.pushObject(object);
            g_lua.pop();
        }
        lua_gc(L, LUA_GCSTEP, 0);
    };
    pairedrounds::run(state, raw, pushed, "x_raw");
    reportCalls(state);
}
BENCHMARK(BM_PushObject)->UseManualTime();

} // namespace
