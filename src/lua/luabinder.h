#pragma once

// The binder: turns native functions, members and callables into the one
// native function type Lua calls, LuaCppFunction. A bound call never fails
// for its argument count: missing arguments arrive as nil, surplus ones are
// dropped. Include it only where classes and functions are bound.

#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "stdext/demangle.h"

namespace luabinder {

// -- signatures -------------------------------------------------------------

template<typename R, typename... Args>
struct signature
{
    using result = R;
    using arguments = std::tuple<std::decay_t<Args>...>;
};

template<typename F>
struct callable_traits : callable_traits<decltype(&std::decay_t<F>::operator())>
{};

template<typename R, typename... Args>
struct callable_traits<R (*)(Args...)> : signature<R, Args...>
{};
template<typename R, typename... Args>
struct callable_traits<R (*)(Args...) noexcept> : signature<R, Args...>
{};
template<typename R, typename... Args>
struct callable_traits<R(Args...)> : signature<R, Args...>
{};
template<typename R, typename... Args>
struct callable_traits<std::function<R(Args...)>> : signature<R, Args...>
{};

// Call operators of lambdas and function objects: the object is not an argument.
#define KVN_LUABINDER_OPERATOR(QUALIFIERS)                                     \
    template<typename R, class C, typename... Args>                            \
    struct callable_traits<R (C::*)(Args...) QUALIFIERS> : signature<R, Args...> \
    {};
KVN_LUABINDER_OPERATOR()
KVN_LUABINDER_OPERATOR(const)
KVN_LUABINDER_OPERATOR(noexcept)
KVN_LUABINDER_OPERATOR(const noexcept)
#undef KVN_LUABINDER_OPERATOR

// Member functions bound as members: the declaring class and the parameters.
template<typename F>
struct member_traits;

#define KVN_LUABINDER_MEMBER(QUALIFIERS)                                       \
    template<typename R, class C, typename... Args>                            \
    struct member_traits<R (C::*)(Args...) QUALIFIERS>                         \
    {                                                                          \
        using result = R;                                                      \
        using object = C;                                                      \
        using parameters = std::tuple<Args...>;                                \
    };
KVN_LUABINDER_MEMBER()
KVN_LUABINDER_MEMBER(const)
KVN_LUABINDER_MEMBER(noexcept)
KVN_LUABINDER_MEMBER(const noexcept)
#undef KVN_LUABINDER_MEMBER

// -- the call protocol -------------------------------------------------------

// The default value of a result: what a member called on nil returns. A
// reference result refers to one default object kept until exit.
template<typename R>
R default_result()
{
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_reference_v<R>) {
        static std::remove_cvref_t<R> value{};
        return value;
    } else {
        return R();
    }
}

void warn_nil_object();

// Converts the n arguments, last first, straight into the tuple. The values
// stay on the stack until the call returns, so a text view into a Lua string
// stays valid for the whole call.
template<typename Tuple, size_t... I>
void pop_arguments(Tuple& args, LuaInterface* lua, std::index_sequence<I...>)
{
    constexpr int n = static_cast<int>(sizeof...(I));
    // I = 0 is the last parameter: the comma fold converts from the top down.
    ((std::get<n - 1 - I>(args) = lua->castValue<std::tuple_element_t<n - 1 - I, Tuple>>(n - static_cast<int>(I))), ...);
}

template<typename Tuple>
void pop_arguments(Tuple& args, LuaInterface* lua)
{
    pop_arguments(args, lua, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template<typename R, typename F, typename Tuple>
int call_and_push(F& function, Tuple& args)
{
    if constexpr (std::is_void_v<R>) {
        std::apply(function, args);
        return 0;
    } else {
        // Pushed from the referenced object when the result is a reference.
        decltype(auto) result = std::apply(function, args);
        return push_luavalue(result);
    }
}

template<typename R, typename Tuple, typename F>
LuaCppFunction bind_fun_specializer(F function)
{
    // Mutable: a bound callable may keep state of its own.
    return [function = std::move(function)](LuaInterface* lua) mutable -> int {
        constexpr int n = static_cast<int>(std::tuple_size_v<Tuple>);
        int size = lua->stackSize();
        if (size > n)
            lua->pop(size - n);
        for (; size < n; ++size)
            lua->pushNil();
        Tuple args;
        pop_arguments(args, lua);
        return call_and_push<R>(function, args);
    };
}

// -- free functions and callables ------------------------------------------

template<typename F>
LuaCppFunction bind_free_fun(const F& function)
{
    using traits = callable_traits<F>;
    using R = typename traits::result;
    using callable = std::conditional_t<std::is_pointer_v<F> || std::is_function_v<F>, std::decay_t<F>, F>;
    return bind_fun_specializer<R, typename traits::arguments>(callable(function));
}

// -- members ----------------------------------------------------------------

template<typename F>
auto make_mem_func(F member)
{
    using traits = member_traits<F>;
    using R = typename traits::result;
    using C = typename traits::object;
    return [member]<typename... Args>(const std::shared_ptr<C>& object, Args&&... args) -> R {
        if (!object) {
            warn_nil_object();
            return default_result<R>();
        }
        return (object.get()->*member)(std::forward<Args>(args)...);
    };
}

template<typename F, class C>
auto make_mem_func_singleton(F member, C* instance)
{
    using R = typename member_traits<F>::result;
    return [member, instance]<typename... Args>(Args&&... args) -> R {
        return (instance->*member)(std::forward<Args>(args)...);
    };
}

template<typename Parameters>
struct decayed_tuple;
template<typename... Args>
struct decayed_tuple<std::tuple<Args...>>
{
    using type = std::tuple<std::decay_t<Args>...>;
};

template<typename Object, typename Parameters>
struct object_and_parameters;
template<typename Object, typename... Args>
struct object_and_parameters<Object, std::tuple<Args...>>
{
    using type = std::tuple<std::shared_ptr<Object>, std::decay_t<Args>...>;
};

template<typename F>
LuaCppFunction bind_mem_fun(F member)
{
    using traits = member_traits<F>;
    using R = typename traits::result;
    using C = typename traits::object;
    using Parameters = typename traits::parameters;
    if constexpr (std::is_same_v<Parameters, std::tuple<LuaInterface*>> && std::is_same_v<R, int>) {
        // A member that reads its own arguments: only the object is taken.
        auto call = make_mem_func(member);
        return [call](LuaInterface* lua) -> int {
            auto object = lua->castValue<std::shared_ptr<C>>(1);
            lua->remove(1);
            return call(object, lua);
        };
    } else {
        return bind_fun_specializer<R, typename object_and_parameters<C, Parameters>::type>(make_mem_func(member));
    }
}

template<typename F, class C>
LuaCppFunction bind_singleton_fun(F member, C* instance)
{
    using traits = member_traits<F>;
    return bind_fun_specializer<typename traits::result, typename decayed_tuple<typename traits::parameters>::type>(
        make_mem_func_singleton(member, instance));
}

// -- binding tables -----------------------------------------------------------

// One row of a singleton's binding table: a member function is called on
// the singleton (seen as the member's own class); a static member, a free
// function or a callable is bound as it is.
template<class C>
class SingletonFunction
{
public:
    template<typename F>
    SingletonFunction(std::string_view name, F function) :
        m_name(name), m_bind([function](C* instance) {
            if constexpr (std::is_member_function_pointer_v<F>)
                return bind_singleton_fun(function, static_cast<typename member_traits<F>::object*>(instance));
            else
                return bind_free_fun(function);
        })
    {}

    std::string_view name() const { return m_name; }
    LuaCppFunction bind(C* instance) const { return m_bind(instance); }

private:
    std::string_view m_name;
    std::function<LuaCppFunction(C*)> m_bind;
};

// One row of a class's binding table: a member function is called on the
// object passed first; a static member, a free function or a callable (a
// creator, or a member written as a callable taking the object) is bound
// as it is.
template<class C>
class ClassFunction
{
public:
    template<typename F>
    ClassFunction(std::string_view name, F function) :
        m_name(name), m_bind([function] {
            if constexpr (std::is_member_function_pointer_v<F>)
                return bind_mem_fun(function);
            else
                return bind_free_fun(function);
        })
    {}

    std::string_view name() const { return m_name; }
    LuaCppFunction bind() const { return m_bind(); }

private:
    std::string_view m_name;
    std::function<LuaCppFunction()> m_bind;
};

} // namespace luabinder

// -- LuaInterface's binding templates ---------------------------------------

template<class C, typename F>
auto LuaInterface::bindClassStaticFunction(std::string_view functionName, const F& function)
{
    registerClassStaticFunction(stdext::demangleClass<C>(), functionName, luabinder::bind_free_fun(function));
}

template<typename F>
auto LuaInterface::bindClassStaticFunction(std::string_view className, std::string_view functionName, const F& function)
{
    registerClassStaticFunction(className, functionName, luabinder::bind_free_fun(function));
}

template<class C, typename F>
auto LuaInterface::bindClassMemberFunction(std::string_view functionName, F function)
{
    if constexpr (std::is_member_function_pointer_v<F>)
        registerClassMemberFunction<C>(functionName, luabinder::bind_mem_fun(function));
    else
        registerClassMemberFunction<C>(functionName, luabinder::bind_free_fun(function));
}

template<typename F, class C>
auto LuaInterface::bindSingletonFunction(std::string_view globalName, std::string_view functionName, F C::*function,
                                         std::type_identity_t<C>* instance)
{
    registerClassStaticFunction(globalName, functionName, luabinder::bind_singleton_fun(function, instance));
}

template<typename F>
auto LuaInterface::bindGlobalFunction(std::string_view functionName, const F& function)
{
    registerGlobalFunction(functionName, luabinder::bind_free_fun(function));
}

template<class C>
auto LuaInterface::bindSingletonFunctions(std::string_view globalName, C* instance,
                                          std::initializer_list<luabinder::SingletonFunction<std::type_identity_t<C>>> functions)
{
    getGlobal(globalName);
    const bool missing = isNil();
    pop();
    if (missing)
        registerSingletonClass(globalName);
    for (const auto& function : functions)
        registerClassStaticFunction(globalName, function.name(), function.bind(instance));
}

template<class C>
auto LuaInterface::bindClassFunctions(std::initializer_list<luabinder::ClassFunction<C>> functions)
{
    const std::string className = stdext::demangleClass<C>();
    for (const auto& function : functions)
        registerClassMemberFunction(className, function.name(), function.bind());
}
