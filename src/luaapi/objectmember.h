#pragma once

// Lua rows written as callables that take the object first. The binder hands
// such a callable the empty pointer for a nil or foreign object (obj.f() with
// a dot); wrapped in objectMember, the call is then skipped with the binder's
// warning and the default result, as for a bound member function.

#include <tuple>

#include "lua/luabinder.h"

namespace luaapi {

namespace detail {

template<typename R, typename F, typename Object, typename... Args>
auto skipNilObject(F function, std::tuple<Object, Args...>*)
{
    return [function](const Object& object, const Args&... args) -> R {
        if (!object) {
            luabinder::warn_nil_object();
            return luabinder::default_result<R>();
        }
        return function(object, args...);
    };
}

} // namespace detail

template<typename F>
auto objectMember(F function)
{
    using traits = luabinder::callable_traits<F>;
    return detail::skipNilObject<typename traits::result>(function, static_cast<typename traits::arguments*>(nullptr));
}

} // namespace luaapi
