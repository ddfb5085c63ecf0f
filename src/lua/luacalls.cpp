/*
 * Runs Lua functions from native code and turns their failures into log lines or exceptions.
 * safeCall is the base: it runs the function and arguments on top of the stack under the traceback
 * handler and throws on an error. signalCall builds on it for event handlers, which may be one
 * function, a table of them or nil, and catches what safeCall throws. Weak callbacks take three
 * steps in order: pushWeakFunction, the arguments, then finishWeakCall.
 */
#include "lua/luacalls.h"
#include "lua/luastatescope.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "core/logger.h"
#include "core/statsclock.h"
#include "lua/luaexception.h"

char luainternal::objectFieldsTag = 0;
char luainternal::releasedFieldsTag = 0;

bool luainternal::isLuaError()
{
    // LuaJIT's errors are foreign exceptions, which the runtime never hands
    // out as an exception_ptr; every native exception has one.
    return std::current_exception() == nullptr;
}

luainternal::CallTimer::CallTimer(std::string_view owner, std::string_view field) :
    m_owner(owner), m_field(field), m_start(statsclock::now())
{}

luainternal::CallTimer::~CallTimer()
{
    g_stats.addCall(LuaCallStatType, m_owner, m_field, statsclock::micros(m_start, statsclock::now()));
}

// A return expression is evaluated before locals are destroyed, so callers can convert the top
// value in their return statement and the values still go afterwards.
luainternal::PopGuard::~PopGuard() { g_lua.pop(m_count); }

void luainternal::warnOutsideLuaThread(const std::string& call)
{
    g_logger.warning("{} is being called outside the context of the lua call.", call);
}

void luainternal::warnDuringConstruction(const std::string& className)
{
    g_logger.warning("({}):luaCallLuaField: Calling lua during object construction is not allowed.", className);
}

// Leaves the function on the stack only when it returns true; after false the caller must not push
// arguments. The state id is compared because a reference number from a closed state could name
// another value in its successor.
bool luainternal::pushWeakFunction(int weakRef, uint32_t state)
{
    constexpr std::string_view expired =
        "attempt to call an expired lua function from C++,did you forget to hold a reference for that function?";
    if (!LuaInterface::isCallAllowed()) {
        warnOutsideLuaThread("lua function callback");
        return false;
    }
    // A callback of a state that has been closed finds nothing to call.
    if (!g_lua.canCallLua() || state != g_lua.getStateId())
        throw LuaException(expired, 0);
    g_lua.getWeakRef(weakRef);
    if (!g_lua.isFunction()) {
        g_lua.pop();
        throw LuaException(expired, 0);
    }
    return true;
}

void luainternal::finishWeakCall(int numArgs)
{
    const int rets = g_lua.safeCall(numArgs, -1);
    g_lua.pop(rets);
}

void luainternal::logCallbackFailure(const std::exception& e)
{
    g_logger.error("lua function callback failed: {}", e.what());
}

// Consumes the function and its arguments and returns how many results are left. With 5 values on
// the stack and 2 arguments, the function is at 3; the handler is inserted there and the function
// moves to 4.
int LuaInterface::safeCall(int numArgs, int numRets)
{
    const int previousStackSize = stackSize();
    const int errorHandlerIndex = previousStackSize - numArgs;
    pushErrorHandler();
    insert(errorHandlerIndex);

    const int status = pcall(numArgs, LUA_MULTRET, errorHandlerIndex);
    remove(errorHandlerIndex);
    if (status != 0) {
        const std::string error = popString();
        g_logger.error("Lua exception: {}", error);
        throw LuaException(error);
    }

    // In that example 2 values lie below the call, so with 3 results the stack holds 5, and 5 + 2
    // + 1 - 5 gives 3.
    int rets = stackSize() + numArgs + 1 - previousStackSize;
    if (numRets != -1) {
        for (; rets < numRets; ++rets)
            pushNil();
        if (rets > numRets) {
            pop(rets - numRets);
            rets = numRets;
        }
    }
    return rets;
}

// Needs an absolute index, since the pushes here would shift a relative one. The list stays on the
// stack for the caller to pop.
int LuaInterface::collectKeys(int table)
{
    lua_newtable(L);
    const int keys = lua_gettop(L);
    int count = 0;
    for (lua_pushnil(L); lua_next(L, table);) {
        lua_pop(L, 1);
        // lua_next needs the key on top for its next step, so a copy goes into the list.
        lua_pushvalue(L, -1);
        lua_rawseti(L, keys, ++count);
    }
    return keys;
}

int LuaInterface::signalCall(int numArgs, int numRets)
{
    int rets = 0;
    const int funcIndex = -numArgs - 1;
    try {
        if (isFunction(funcIndex)) {
            rets = safeCall(numArgs);
            if (numRets != -1 && rets != numRets)
                throw LuaException("function call didn't return the expected number of results", 0);
        } else if (isTable(funcIndex)) {
            // Every entry is a handler; one that returns true stops the rest.
            // The keys are taken before any handler runs: a handler may add
            // or remove entries, and a traversal of the table itself would
            // then fail. Each key's handler is read when its turn comes, so
            // one removed by an earlier handler is not called.
            const int table = stackSize() - numArgs;
            const int keys = collectKeys(table);
            const int count = static_cast<int>(lua_objlen(L, keys));
            bool done = false;
            for (int i = 1; i <= count && !done; ++i) {
                lua_rawgeti(L, keys, i);
                lua_rawget(L, table);
                if (isNil()) {
                    pop();
                    continue;
                }
                if (!isFunction())
                    throw LuaException("attempt to call a non function", 0);
                // safeCall consumes its arguments, so each handler gets fresh copies; the
                // originals stay in the slots above the table until the loop ends.
                for (int argument = 1; argument <= numArgs; ++argument)
                    pushValue(table + argument);
                const int handlerRets = safeCall(numArgs);
                if (handlerRets == 1)
                    done = popBoolean();
                else if (handlerRets != 0)
                    throw LuaException("function call didn't return the expected number of results", 0);
            }
            // Removes the arguments, the handler table and the list of keys.
            pop(numArgs + 2);
            // Only what is pushed counts as a result.
            if (numRets == 1 || numRets == -1) {
                pushBoolean(done);
                rets = 1;
            }
        } else if (isNil(funcIndex)) {
            pop(numArgs + 1);
        } else {
            throw LuaException("attempt to call a non function value", 0);
        }
    } catch (const stdext::exception& e) {
        // Building a LuaException has already emptied the frame, so it leaves no results to count.
        g_logger.error("protected lua call failed: {}", e.what());
        rets = 0;
    }
    if (numRets != -1) {
        for (; rets < numRets; ++rets)
            pushNil();
    }
    return rets;
}
