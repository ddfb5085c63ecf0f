#pragma once

// Conversions between native values and Lua values: push_luavalue pushes
// exactly one Lua value and returns 1; luavalue_cast reads the value at a
// stack index and tells whether it converted. This header holds the
// primitive values, objects, callbacks and the standard containers. The
// conversions of other types (colours, geometry, devices, markup nodes...)
// have small headers of their own at the lowest layer that sees both Lua
// and the type, in the namespace of the type: the templates here find them
// by argument-dependent lookup.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <functional>
#include <limits>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lua/luaexception.h"
#include "lua/luainterface.h"
#include "lua/luaobject.h"

namespace luainternal {

// A text view points into a Lua string: it must not be read back from a
// value that is popped, as nothing keeps that string alive afterwards.
template<typename T>
inline constexpr bool is_text_view = std::is_same_v<std::remove_cvref_t<T>, std::string_view>;

template<typename T>
concept lua_integer = std::integral<T> && !std::same_as<T, bool>;

// Integers Lua gets through the integer conversion; wider or unsigned
// 32-bit ones travel as doubles so that no value turns negative.
template<typename T>
concept lua_small_integer = lua_integer<T> && (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>));

bool castInteger(int index, int32_t& out);
// An integer field of the table at the index (a missing one gives 0), and
// one set on the table at the top.
int readIntField(int index, std::string_view key);
void setIntField(std::string_view key, int value);
bool castNumber(int index, double& out);

// A double truncated toward zero and cut to T's width; negative values wrap
// around, so -1 becomes the largest value of an unsigned T.
template<typename T>
T wrapToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    constexpr double twoTo64 = 18446744073709551616.0;
    constexpr double twoTo63 = 9223372036854775808.0;
    uint64_t bits;
    if (value >= 0) {
        bits = value < twoTo64 ? static_cast<uint64_t>(value) : std::numeric_limits<uint64_t>::max();
    } else {
        bits = value >= -twoTo63 ? static_cast<uint64_t>(static_cast<int64_t>(value))
                                 : static_cast<uint64_t>(std::numeric_limits<int64_t>::min());
    }
    return static_cast<T>(bits);
}

// Runs a Lua function kept in the weak table; logs instead of throwing
// when it has gone or fails.
bool pushWeakFunction(int weakRef, uint32_t state);
void finishWeakCall(int numArgs);
void logCallbackFailure(const std::exception& e);

} // namespace luainternal

// -- declarations, so that nested containers find every overload ----------

int push_luavalue(bool value);
bool luavalue_cast(int index, bool& value);

template<luainternal::lua_integer T>
int push_luavalue(T value);
template<luainternal::lua_integer T>
bool luavalue_cast(int index, T& value);

template<std::floating_point T>
int push_luavalue(T value);
template<std::floating_point T>
bool luavalue_cast(int index, T& value);

template<typename T>
    requires std::is_enum_v<T>
int push_luavalue(T value);
template<typename T>
    requires std::is_enum_v<T>
bool luavalue_cast(int index, T& value);

int push_luavalue(std::string_view value);
int push_luavalue(const std::string& value);
int push_luavalue(const char* value);
bool luavalue_cast(int index, std::string& value);
// A view into the Lua string, valid while that string lives.
bool luavalue_cast(int index, std::string_view& value);

int push_luavalue(const LuaCppFunction& function);

template<class T>
    requires std::derived_from<T, LuaObject>
int push_luavalue(const std::shared_ptr<T>& object);
bool luavalue_cast(int index, LuaObjectPtr& object);
template<class T>
    requires(std::derived_from<T, LuaObject> && !std::same_as<T, LuaObject>)
bool luavalue_cast(int index, std::shared_ptr<T>& object);

template<typename... Args>
bool luavalue_cast(int index, std::function<void(Args...)>& function);

template<typename T>
int push_luavalue(const std::vector<T>& values);
template<typename T>
bool luavalue_cast(int index, std::vector<T>& values);
template<typename T>
int push_luavalue(const std::list<T>& values);
template<typename T>
int push_luavalue(const std::deque<T>& values);
template<typename T>
int push_luavalue(const std::set<T>& values);
template<typename T>
bool luavalue_cast(int index, std::set<T>& values);
template<typename T>
int push_luavalue(const std::unordered_set<T>& values);
template<typename K, typename V>
int push_luavalue(const std::map<K, V>& map);
template<typename K, typename V>
bool luavalue_cast(int index, std::map<K, V>& map);
template<typename K, typename V, typename H, typename E>
int push_luavalue(const std::unordered_map<K, V, H, E>& map);
template<typename K, typename V>
bool luavalue_cast(int index, std::unordered_map<K, V>& map);
template<typename... T>
int push_luavalue(const std::tuple<T...>& tuple);

// -- numbers ----------------------------------------------------------------

template<luainternal::lua_integer T>
int push_luavalue(T value)
{
    if constexpr (luainternal::lua_small_integer<T>)
        g_lua.pushInteger(static_cast<int32_t>(value));
    else
        g_lua.pushNumber(static_cast<double>(value));
    return 1;
}

template<luainternal::lua_integer T>
bool luavalue_cast(int index, T& value)
{
    if constexpr (luainternal::lua_small_integer<T>) {
        int32_t number;
        const bool ok = luainternal::castInteger(index, number);
        value = static_cast<T>(number);
        return ok;
    } else {
        double number;
        const bool ok = luainternal::castNumber(index, number);
        value = luainternal::wrapToInteger<T>(number);
        return ok;
    }
}

template<std::floating_point T>
int push_luavalue(T value)
{
    g_lua.pushNumber(static_cast<double>(value));
    return 1;
}

template<std::floating_point T>
bool luavalue_cast(int index, T& value)
{
    double number;
    const bool ok = luainternal::castNumber(index, number);
    value = static_cast<T>(number);
    return ok;
}

template<typename T>
    requires std::is_enum_v<T>
int push_luavalue(T value)
{
    return push_luavalue(static_cast<std::underlying_type_t<T>>(value));
}

template<typename T>
    requires std::is_enum_v<T>
bool luavalue_cast(int index, T& value)
{
    int32_t number;
    const bool ok = luainternal::castInteger(index, number);
    value = static_cast<T>(static_cast<std::underlying_type_t<T>>(number));
    return ok;
}

// -- objects --------------------------------------------------------------

template<class T>
    requires std::derived_from<T, LuaObject>
int push_luavalue(const std::shared_ptr<T>& object)
{
    if (object)
        g_lua.pushObject(object);
    else
        g_lua.pushNil();
    return 1;
}

template<class T>
    requires(std::derived_from<T, LuaObject> && !std::same_as<T, LuaObject>)
bool luavalue_cast(int index, std::shared_ptr<T>& object)
{
    if (LuaObjectPtr* slot = g_lua.objectSlot(index)) {
        LuaObject* raw = slot->get();
        // An exact class needs no search of the class tree.
        if (raw && typeid(*raw) == typeid(T))
            object = std::static_pointer_cast<T>(*slot);
        else
            object = std::dynamic_pointer_cast<T>(*slot);
        return true;
    }
    object = nullptr;
    return g_lua.isNil(index);
}

// -- callbacks --------------------------------------------------------------

namespace luainternal {

// The weak table's entry of one converted function, shared by every copy of
// the callable and cleared when the last goes: a live function converted
// again and again would otherwise leave one entry per conversion.
class WeakFunctionEntry
{
public:
    WeakFunctionEntry(int weakRef, uint32_t state) : m_weakRef(weakRef), m_state(state) {}
    ~WeakFunctionEntry() { g_lua.releaseWeakRef(m_weakRef, m_state); }
    WeakFunctionEntry(const WeakFunctionEntry&) = delete;
    WeakFunctionEntry& operator=(const WeakFunctionEntry&) = delete;

    int weakRef() const { return m_weakRef; }
    uint32_t state() const { return m_state; }

private:
    int m_weakRef;
    uint32_t m_state;
};

} // namespace luainternal

// A Lua function becomes a native callable that holds it only weakly: the
// script must keep the function alive as long as it wants to be called.
template<typename... Args>
bool luavalue_cast(int index, std::function<void(Args...)>& function)
{
    if (g_lua.isFunction(index)) {
        g_lua.pushValue(index);
        const int weakRef = g_lua.weakRef();
        auto entry = std::make_shared<const luainternal::WeakFunctionEntry>(weakRef, g_lua.getStateId());
        function = [entry = std::move(entry)](Args... args) {
            try {
                if (!luainternal::pushWeakFunction(entry->weakRef(), entry->state()))
                    return;
                (push_luavalue(args), ...);
                luainternal::finishWeakCall(sizeof...(Args));
            } catch (const LuaException& e) {
                luainternal::logCallbackFailure(e);
            }
        };
        return true;
    }
    if (g_lua.isNil(index)) {
        function = nullptr;
        return true;
    }
    return false;
}

// -- containers -------------------------------------------------------------

namespace luainternal {

template<typename Container>
int pushArray(const Container& values)
{
    g_lua.createTable(static_cast<int>(values.size()), 0);
    int i = 1;
    for (const auto& value : values) {
        push_luavalue(value);
        g_lua.rawSeti(i++);
    }
    return 1;
}

template<typename Map>
int pushMap(const Map& map)
{
    g_lua.newTable();
    for (const auto& [key, value] : map) {
        push_luavalue(key);
        push_luavalue(value);
        g_lua.rawSet();
    }
    return 1;
}

// Walks the table at the index, handing each value (on the top) to the sink;
// keys are left alone.
template<typename Sink>
bool forEachValue(int index, Sink&& sink)
{
    if (!g_lua.isTable(index))
        return false;
    g_lua.pushValue(index);
    g_lua.pushNil();
    while (g_lua.next(-2)) {
        sink();
        g_lua.pop();
    }
    g_lua.pop();
    return true;
}

// Reads every convertible value of a table into a container; the others are
// skipped.
template<typename Container, typename Add>
bool castValues(int index, Container& values, Add add)
{
    static_assert(!is_text_view<typename Container::value_type>, "table values are popped: use std::string");
    values.clear();
    return forEachValue(index, [&values, &add] {
        typename Container::value_type value;
        if (luavalue_cast(-1, value))
            add(values, std::move(value));
    });
}

template<typename Map>
bool castMap(int index, Map& map)
{
    static_assert(!is_text_view<typename Map::key_type> && !is_text_view<typename Map::mapped_type>,
                  "table entries are popped: use std::string");
    map.clear();
    return forEachValue(index, [&map] {
        typename Map::mapped_type value;
        if (!luavalue_cast(-1, value))
            return;
        // A copy of the key: converting it must not disturb the traversal.
        g_lua.pushValue(-2);
        typename Map::key_type key;
        const bool keyOk = luavalue_cast(-1, key);
        g_lua.pop();
        if (keyOk)
            map[std::move(key)] = std::move(value);
    });
}

} // namespace luainternal

template<typename T>
int push_luavalue(const std::vector<T>& values)
{
    return luainternal::pushArray(values);
}

template<typename T>
bool luavalue_cast(int index, std::vector<T>& values)
{
    return luainternal::castValues(index, values, [](auto& c, T&& v) { c.push_back(std::move(v)); });
}

template<typename T>
int push_luavalue(const std::list<T>& values)
{
    return luainternal::pushArray(values);
}

template<typename T>
int push_luavalue(const std::deque<T>& values)
{
    return luainternal::pushArray(values);
}

template<typename T>
int push_luavalue(const std::set<T>& values)
{
    return luainternal::pushArray(values);
}

template<typename T>
bool luavalue_cast(int index, std::set<T>& values)
{
    return luainternal::castValues(index, values, [](auto& c, T&& v) { c.insert(std::move(v)); });
}

template<typename T>
int push_luavalue(const std::unordered_set<T>& values)
{
    return luainternal::pushArray(values);
}

template<typename K, typename V>
int push_luavalue(const std::map<K, V>& map)
{
    return luainternal::pushMap(map);
}

template<typename K, typename V>
bool luavalue_cast(int index, std::map<K, V>& map)
{
    return luainternal::castMap(index, map);
}

template<typename K, typename V, typename H, typename E>
int push_luavalue(const std::unordered_map<K, V, H, E>& map)
{
    return luainternal::pushMap(map);
}

template<typename K, typename V>
bool luavalue_cast(int index, std::unordered_map<K, V>& map)
{
    return luainternal::castMap(index, map);
}

template<typename... T>
int push_luavalue(const std::tuple<T...>& tuple)
{
    g_lua.createTable(static_cast<int>(sizeof...(T)), 0);
    int i = 1;
    std::apply([&i](const auto&... element) { ((push_luavalue(element), g_lua.rawSeti(i++)), ...); }, tuple);
    return 1;
}

// -- the interface's conversions -------------------------------------------

template<typename T>
auto LuaInterface::castValue(int index)
{
    T value{};
    if (!luavalue_cast(index, value))
        throw LuaBadValueCastException(typeName(index), stdext::demangleType<T>());
    return value;
}

template<typename T>
auto LuaInterface::popValue()
{
    static_assert(!luainternal::is_text_view<T>, "a popped value's text must be copied: use std::string");
    T value = castValue<T>(-1);
    pop(1);
    return value;
}
