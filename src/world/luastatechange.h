#pragma once

#include <tuple>

#include "lua/luacalls.h"

// The one rule of the world objects' state setters: store the new values
// and tell the object's Lua side, new values first and then the old ones,
// only when something changed.

// What a change event passes after its leading arguments.
enum class ChangePasses
{
    NewAndOld,
    NewOnly
};

// References to every element of a tuple or an array.
template<typename Values>
auto tieAll(Values& values)
{
    return std::apply([](auto&... value) { return std::tie(value...); }, values);
}

// Stores `values` through the references `fields` and calls the Lua field
// `event` of `self` with `lead`, the new values and (unless only the new
// pass) the old ones; false, raising nothing, when all are equal.
template<typename Fields, typename Values, typename Lead = std::tuple<>>
bool changeAndRaise(LuaObject& self, const char* event, Fields fields, const Values& values,
                    ChangePasses passes = ChangePasses::NewAndOld, const Lead& lead = {})
{
    const auto old = std::apply([](const auto&... field) { return std::tuple(field...); }, fields);
    const auto fresh = std::apply([](const auto&... value) { return std::tuple(value...); }, values);
    if (old == fresh)
        return false;
    fields = fresh;
    std::apply(
        [&](const auto&... first) {
            std::apply(
                [&](const auto&... now) {
                    if (passes == ChangePasses::NewOnly)
                        self.callLuaField(event, first..., now...);
                    else
                        std::apply(
                            [&](const auto&... before) { self.callLuaField(event, first..., now..., before...); }, old);
                },
                fresh);
        },
        lead);
    return true;
}

// Raises on every call, also when the value repeats.
template<typename T>
void storeAndRaise(LuaObject& self, const char* event, T& field, T value)
{
    const T old = field;
    field = value;
    self.callLuaField(event, value, old);
}
