/*
 * Wraps the Lua C API for the state in L: pushing, testing, reading and popping stack values,
 * table access, references and protected calls. Negative indexes count from the top, and helpers
 * that push along the way shift or fix them first. Weak references live in a table reached through
 * m_weakTableRef; a release from another thread waits in a mutex-guarded queue until the next
 * weakRef call works it off.
 */
#include "lua/luastatescope.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Ids into the weak table; process-wide, handed out 1, 2, ... and wrapping.
int s_weakRefCounter = 0;

// Entries released off the Lua thread, with the state they belong to.
// Never freed: a callback held by a static may go after every other static.
struct PendingReleases
{
    std::mutex mutex;
    // Pairs of weak id and state id, read or changed only with the mutex held.
    std::vector<std::pair<int, uint32_t>> entries;
};

PendingReleases& pendingReleases()
{
    static PendingReleases* const s_pending = new PendingReleases;
    return *s_pending;
}

} // namespace

void LuaInterface::pushNil() { lua_pushnil(L); }
void LuaInterface::pushBoolean(bool v) { lua_pushboolean(L, v); }
void LuaInterface::pushInteger(int32_t v) { lua_pushinteger(L, v); }
void LuaInterface::pushNumber(double v) { lua_pushnumber(L, v); }
void LuaInterface::pushString(std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
void LuaInterface::pushLightUserdata(void* pointer) { lua_pushlightuserdata(L, pointer); }
void LuaInterface::pushValue(int index) { lua_pushvalue(L, index); }
int LuaInterface::pushThread() { return lua_pushthread(L); }
void LuaInterface::pushCFunction(CFunction func, int n) { lua_pushcclosure(L, func, n); }
void LuaInterface::createTable(int narr, int nrec) { lua_createtable(L, narr, nrec); }
void LuaInterface::newTable() { lua_newtable(L); }
void* LuaInterface::newUserdata(int size) { return lua_newuserdata(L, size); }

int LuaInterface::stackSize() { return lua_gettop(L); }
void LuaInterface::setStackSize(int size) { lua_settop(L, size); }

// Gives a call without arguments one nil, so that index 1 exists; a stack that already holds
// something stays as it is.
void LuaInterface::fitFirstArgument()
{
    if (lua_gettop(L) == 0)
        lua_pushnil(L);
}
bool LuaInterface::isNil(int index) { return lua_isnil(L, index); }
bool LuaInterface::isBoolean(int index) { return lua_isboolean(L, index); }
bool LuaInterface::isNumber(int index) { return lua_isnumber(L, index); }
bool LuaInterface::isString(int index) { return lua_isstring(L, index); }
bool LuaInterface::isTable(int index) { return lua_istable(L, index); }
bool LuaInterface::isFunction(int index) { return lua_isfunction(L, index); }
bool LuaInterface::isCFunction(int index) { return lua_iscfunction(L, index); }
bool LuaInterface::isLuaFunction(int index) { return lua_isfunction(L, index) && !lua_iscfunction(L, index); }
bool LuaInterface::isUserdata(int index) { return lua_isuserdata(L, index); }
std::string LuaInterface::typeName(int index) { return lua_typename(L, lua_type(L, index)); }

bool LuaInterface::toBoolean(int index) { return lua_toboolean(L, index) != 0; }
int64_t LuaInterface::toInteger(int index) { return lua_tointeger(L, index); }
double LuaInterface::toNumber(int index) { return lua_tonumber(L, index); }

std::string LuaInterface::toString(int index)
{
    size_t length = 0;
    // lua_tolstring turns a number into a string in its own slot, so calling this on the key of a
    // running next() traversal would confuse it.
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

std::string_view LuaInterface::toStringView(int index)
{
    // The whole string: a NUL byte inside it must not end the view.
    size_t length = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string_view(text, length) : std::string_view();
}

void* LuaInterface::toPointer(int index)
{
    return lua_isuserdata(L, index) ? lua_touserdata(L, index) : nullptr;
}

bool LuaInterface::popBoolean()
{
    const bool v = toBoolean(-1);
    pop();
    return v;
}

int32_t LuaInterface::popInteger()
{
    const auto v = static_cast<int32_t>(toInteger(-1));
    pop();
    return v;
}

double LuaInterface::popNumber()
{
    const double v = toNumber(-1);
    pop();
    return v;
}

std::string LuaInterface::popString()
{
    // Copied before the pop, as Lua may collect the string once it has left the stack.
    std::string v = toString(-1);
    pop();
    return v;
}

void* LuaInterface::popPointer()
{
    void* v = toPointer(-1);
    pop();
    return v;
}

LuaObjectPtr LuaInterface::popObject()
{
    LuaObjectPtr v = toObject(-1);
    pop();
    return v;
}

void LuaInterface::pop(int n)
{
    // A negative count would turn into a target size: -1 would become lua_settop(L, 0) and empty
    // the stack.
    if (n > 0)
        lua_pop(L, n);
}

void LuaInterface::clearFrameAboveBottom()
{
    // lua_settop can also grow a stack, hence the comparison: with a bottom of 3, a top of 5 loses
    // two values and a top of 2 stays.
    if (L && lua_gettop(L) > m_frameBottom)
        lua_settop(L, m_frameBottom);
}

void LuaInterface::clearStack()
{
    if (L)
        lua_settop(L, 0);
}

void LuaInterface::insert(int index) { lua_insert(L, index); }
void LuaInterface::remove(int index) { lua_remove(L, index); }

// Pushes the field's value and leaves the table in place. Index -1 becomes -2 to allow for the
// key, while pseudo-indexes, at or below LUA_REGISTRYINDEX, do not move with the stack.
void LuaInterface::getField(std::string_view key, int index)
{
    // Lua's own getfield needs a terminated key; the pushed copy keeps any
    // byte of it, and the table moves one slot down.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        --index;
    pushString(key);
    lua_gettable(L, index);
}

void LuaInterface::setField(std::string_view key, int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        --index;
    pushString(key);
    // lua_settable wants the key beneath the value, and pops both.
    lua_insert(L, -2);
    lua_settable(L, index);
}

void LuaInterface::getGlobal(std::string_view key) { getField(key, LUA_GLOBALSINDEX); }
void LuaInterface::setGlobal(std::string_view key) { setField(key, LUA_GLOBALSINDEX); }

// Leaves exactly one value on each path, nil when the global is missing or cannot be indexed.
void LuaInterface::getGlobalField(std::string_view globalKey, std::string_view fieldKey)
{
    getGlobal(globalKey);
    if (isNil())
        return;
    // Only tables and values with an index metamethod can be read from;
    // anything else would raise a Lua error with no handler around.
    const bool indexable = lua_istable(L, -1) || (luaL_getmetafield(L, -1, "__index") && (lua_pop(L, 1), true));
    if (!indexable) {
        pop();
        pushNil();
        return;
    }
    getField(fieldKey, -1);
    remove(-2);
}

void LuaInterface::rawGet(int index) { lua_rawget(L, index); }
void LuaInterface::rawGeti(int n, int index) { lua_rawgeti(L, index, n); }
void LuaInterface::rawSet(int index) { lua_rawset(L, index); }
void LuaInterface::rawSeti(int n, int index) { lua_rawseti(L, index, n); }
bool LuaInterface::next(int index) { return lua_next(L, index) != 0; }

void LuaInterface::clearTable(int index)
{
    // Made absolute because the pushes below would shift a relative index: with five values on the
    // stack, -1 becomes 5.
    const int table = index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
    // Removing the key a traversal stands on breaks the traversal, so the
    // following key is fetched before each removal.
    lua_pushnil(L);
    // On an empty table lua_next has already popped the nil, so the stack is balanced.
    if (!lua_next(L, table))
        return;
    lua_pop(L, 1);
    while (true) {
        // lua_next uses up this copy. With keys a and b the stack goes from a to a a, then a b,
        // then b a; the nil assignment takes a and leaves b for the next round.
        lua_pushvalue(L, -1);
        const bool more = lua_next(L, table);
        if (more) {
            lua_pop(L, 1);
            lua_insert(L, -2); // the following key goes below the current one
        }
        lua_pushnil(L);
        lua_rawset(L, table);
        if (!more)
            return;
    }
}

// Returns 0 and pushes nothing when the value has no metatable, so check the result before
// popping.
int LuaInterface::getMetatable(int index) { return lua_getmetatable(L, index); }
void LuaInterface::setMetatable(int index) { lua_setmetatable(L, index); }
void LuaInterface::getEnv(int index) { lua_getfenv(L, index); }
int LuaInterface::setEnv(int index) { return lua_setfenv(L, index); }

int LuaInterface::ref() { return luaL_ref(L, LUA_REGISTRYINDEX); }

void LuaInterface::unref(int ref)
{
    if (ref >= 0 && L)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::getRef(int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

int LuaInterface::weakRef()
{
    std::vector<std::pair<int, uint32_t>> pending;
    {
        PendingReleases& releases = pendingReleases();
        std::lock_guard lock(releases.mutex);
        // Swapped out so that the releases run without the lock, which releaseWeakRef may take
        // itself. They come before the new id is chosen, so an old release cannot wipe the entry
        // stored below.
        pending.swap(releases.entries);
    }
    for (const auto& [id, state] : pending)
        releaseWeakRef(id, state);

    // The largest int is never handed out: the counter drops to 0 there, so the increment cannot
    // overflow.
    if (++s_weakRefCounter == std::numeric_limits<int>::max())
        s_weakRefCounter = 0;
    getRef(m_weakTableRef);
    insert(-2);
    rawSeti(s_weakRefCounter, -2);
    pop();
    return s_weakRefCounter;
}

// Pushes nil when the value has been collected or its entry cleared.
void LuaInterface::getWeakRef(int weakRef)
{
    getRef(m_weakTableRef);
    rawGeti(weakRef, -1);
    remove(-2);
}

void LuaInterface::releaseWeakRef(int weakRef, uint32_t state)
{
    if (!isInLuaThread()) {
        PendingReleases& releases = pendingReleases();
        std::lock_guard lock(releases.mutex);
        releases.entries.emplace_back(weakRef, state);
        return;
    }
    // Ids count on across states, so an id from an earlier state must not clear anything in the
    // current one.
    if (!canCallLua() || state != m_stateId)
        return;
    getRef(m_weakTableRef);
    pushNil();
    rawSeti(weakRef, -2);
    pop();
}

// Pops the function and its arguments; a nonzero result means the error value is on top in place
// of the results.
int LuaInterface::pcall(int numArgs, int numRets, int errorFuncIndex) { return lua_pcall(L, numArgs, numRets, errorFuncIndex); }

void LuaInterface::error()
{
    lua_error(L);
    __builtin_unreachable();
}
