#include "lua/luaobject.h"

#include <typeindex>

#include "lua/luastatescope.h"
#include "stdext/demangle.h"

namespace {

// Class metatable references by native type, for the state they were taken
// in; a new state starts a new cache.
struct MetatableCache
{
    std::unordered_map<std::type_index, int> refs;
    uint32_t state{0};
};

MetatableCache& metatableCache()
{
    static MetatableCache cache;
    return cache;
}

} // namespace

LuaObject::LuaObject() = default;

LuaObject::~LuaObject() { releaseLuaFieldsTable(); }

void LuaObject::markLuaEvent(const std::string& key)
{
    rememberCall(key, true);
}

void LuaObject::rememberCall(std::string_view field, bool found)
{
    if (RememberedCall* call = rememberedCall(field)) {
        call->found = found;
        return;
    }
    if (!m_events)
        m_events = std::make_unique<std::vector<RememberedCall>>();
    m_events->push_back({std::string(field), found});
}

bool LuaObject::hasFieldsTable() const
{
    return m_fieldsTableRef != -1 && m_fieldsTableState == g_lua.getStateId() && g_lua.isInitialized();
}

void LuaObject::luaSetField(const std::string& key)
{
    if (!hasFieldsTable()) {
        g_lua.newTable();
        m_fieldsTableRef = g_lua.ref();
        m_fieldsTableState = g_lua.getStateId();
        // An own field may hide a method: the class's lookups read fields now.
        luaGetMetatable();
        if (g_lua.isTable()) {
            g_lua.pushLightUserdata(&luainternal::objectFieldsTag);
            g_lua.pushBoolean(true);
            g_lua.rawSet();
        }
        g_lua.pop();
    }
    g_lua.getRef(m_fieldsTableRef);
    g_lua.insert(-2);
    g_lua.setField(key);
    g_lua.pop();
    // An event handler set from native code counts as a script's: calls of
    // it are no longer skipped.
    if (key.size() > 1 && key[0] == 'o' && key[1] == 'n')
        markLuaEvent(key);
}

void LuaObject::clearLuaField(const std::string& key)
{
    g_lua.pushNil();
    luaSetField(key);
}

void LuaObject::getLuaField(const std::string& key)
{
    if (!hasFieldsTable()) {
        g_lua.pushNil();
        return;
    }
    g_lua.getRef(m_fieldsTableRef);
    g_lua.getField(key);
    g_lua.remove(-2);
}

bool LuaObject::hasLuaField(const std::string& key)
{
    if (!hasFieldsTable())
        return false;
    getLuaField(key);
    const bool present = !g_lua.isNil();
    g_lua.pop();
    return present;
}

void LuaObject::getFieldsTable()
{
    if (hasFieldsTable())
        g_lua.getRef(m_fieldsTableRef);
    else
        g_lua.pushNil();
}

void LuaObject::releaseLuaFieldsTable()
{
    if (m_fieldsTableRef == -1)
        return;
    // A live object's userdata may remember the table (see the index
    // handler); a dying one has no userdata left, and may die on any thread.
    if (hasFieldsTable() && g_lua.isInLuaThread()) {
        g_lua.getRef(m_fieldsTableRef);
        g_lua.pushLightUserdata(&luainternal::releasedFieldsTag);
        g_lua.pushBoolean(true);
        g_lua.rawSet();
        g_lua.pop();
    }
    // May run on any thread that held the last owner.
    g_lua.releaseRef(m_fieldsTableRef, m_fieldsTableState);
    m_fieldsTableRef = -1;
}

void LuaObject::luaGetMetatable()
{
    MetatableCache& cache = metatableCache();
    if (cache.state != g_lua.getStateId()) {
        cache.refs.clear();
        cache.state = g_lua.getStateId();
    }
    const std::type_index type(typeid(*this));
    auto it = cache.refs.find(type);
    if (it == cache.refs.end()) {
        g_lua.getGlobal(getClassName() + "_mt");
        it = cache.refs.emplace(type, g_lua.ref()).first;
    }
    g_lua.getRef(it->second);
}

int LuaObject::getUseCount()
{
    const LuaObjectPtr self = weak_from_this().lock();
    return self ? static_cast<int>(self.use_count()) - 1 : 0;
}

std::string LuaObject::getClassName()
{
    // Demangling is slow and every timed call into Lua names its class.
    thread_local std::unordered_map<std::type_index, std::string> names;
    const std::type_index type(typeid(*this));
    auto it = names.find(type);
    if (it == names.end())
        it = names.emplace(type, stdext::demangleClassName(type.name())).first;
    return it->second;
}
