#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lua/declarations.h"

// Base of every native object that Lua can hold. Native code and Lua share
// it through shared pointers; scripts may give each object its own fields.
class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject();
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;
    virtual ~LuaObject();

    // Calls the Lua field `field` with the object as first argument. The
    // result-less form skips fields a previous call found missing.
    // Defined in lua/luacalls.h.
    template<typename R = void, typename... Args>
    auto callLuaField(std::string_view field, const Args&... args);
    template<typename... Args>
    auto luaCallLuaField(std::string_view field, const Args&... args);

    // Sets a per-object Lua field from a native value (lua/luacalls.h).
    template<typename T>
    auto setLuaField(const std::string& key, const T& value);

    void clearLuaField(const std::string& key);
    // Pops the top Lua value into the per-object field `key`.
    void luaSetField(const std::string& key);
    // Pushes the per-object field `key`, nil when absent.
    void getLuaField(const std::string& key);
    bool hasLuaField(const std::string& key);
    // Pushes the per-object fields table, nil when the object has none.
    void getFieldsTable();
    void releaseLuaFieldsTable();
    // Pushes the metatable of the object's class.
    void luaGetMetatable();

    // A script assigned a key beginning with "on": calls of it are no
    // longer skipped.
    void markLuaEvent(const std::string& key);

    // Whether Lua gave the object anything of its own: fields, or calls it
    // remembers as found or missing.
    bool hasLuaState() const { return m_fieldsTableRef != -1 || (m_events && !m_events->empty()); }

    int getUseCount();
    std::string getClassName();

    LuaObjectPtr asLuaObject() { return shared_from_this(); }

private:
    bool hasFieldsTable() const;
    // Its "__index" reads the fields table directly.
    friend class LuaInterface;

    int m_fieldsTableRef{-1};
    // Which Lua state the fields table belongs to; a reference of a closed
    // state is never released into a later one.
    uint32_t m_fieldsTableState{0};
    // Whether a Lua field of a name exists, as far as result-less calls
    // have seen it since the class tables were last changed (the
    // interface's getClassTablesGeneration()).
    struct RememberedCall
    {
        std::string field;
        bool found;
    };
    // The entry of the field, or null. An object is called under a few
    // names: a search by length and bytes is quicker than hashing each.
    RememberedCall* rememberedCall(std::string_view field)
    {
        if (m_events)
            for (RememberedCall& call : *m_events)
                if (call.field == field)
                    return &call;
        return nullptr;
    }
    void rememberCall(std::string_view field, bool found);
    // Made at the first call: most objects are never called into.
    std::unique_ptr<std::vector<RememberedCall>> m_events;
    uint32_t m_eventsGeneration{0};
};
