#pragma once

// The binder: turns native functions, members and callables into native
// closures Lua calls. Each binding keeps its callable inside the closure
// and calls it through a function made for its signature; a member call
// borrows the object from the userdata, which stays on the stack for the
// call. A bound call never fails for its argument count: missing arguments
// arrive as nil, surplus ones are dropped. Include it only where classes
// and functions are bound.

#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "lua/luaexception.h"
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

// Makes the frame the call's `count` arguments, which it borrows until it
// returns: a failed call into Lua keeps them (see keepFrameBottom).
inline void fit_arguments(LuaInterface* lua, int count)
{
    lua->setStackSize(count);
    lua->keepFrameBottom(count);
}

// Converts the arguments, last first, straight into the tuple; the first
// one is at stack index `First`. The values stay on the stack until the
// call returns, so a text view into a Lua string stays valid for the call.
template<int First, typename Tuple, size_t... I>
void pop_arguments(Tuple& args, LuaInterface* lua, std::index_sequence<I...>)
{
    constexpr int n = static_cast<int>(sizeof...(I));
    // I = 0 is the last parameter: the comma fold converts from the top down.
    ((std::get<n - 1 - I>(args) = lua->castValue<std::tuple_element_t<n - 1 - I, Tuple>>(First + n - 1 - static_cast<int>(I))), ...);
}

template<int First, typename Tuple>
void pop_arguments(Tuple& args, LuaInterface* lua)
{
    pop_arguments<First>(args, lua, std::make_index_sequence<std::tuple_size_v<Tuple>>{});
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

// The result of a call that did not happen: none for void, else the default.
template<typename R>
int push_default_result()
{
    if constexpr (std::is_void_v<R>) {
        return 0;
    } else {
        decltype(auto) result = default_result<R>();
        return push_luavalue(result);
    }
}

// The object at the index as a C, without a share of it: valid while the
// value stays on the stack. Null for nil, for an emptied userdata and for
// an object of a class that is not C or derived from it; any other value
// does not convert.
template<class C>
C* borrow_object(LuaInterface* lua, int index)
{
    if (LuaObjectPtr* slot = lua->objectSlot(index)) {
        LuaObject* object = slot->get();
        if constexpr (std::is_same_v<C, LuaObject>)
            return object;
        // An exact class needs no search of the class tree.
        else if (typeid(*object) == typeid(C))
            return static_cast<C*>(object);
        else
            return dynamic_cast<C*>(object);
    }
    if (lua->isNil(index))
        return nullptr;
    throw LuaBadValueCastException(lua->typeName(index), stdext::demangleType<std::shared_ptr<C>>());
}

// Pushes a native closure that keeps `invoker` and calls it with the
// interface; one calling function per invoker type.
template<typename Invoker>
void push_invoker(Invoker invoker)
{
    static_assert(alignof(Invoker) <= alignof(LuaInterface::NativeFunction), "the closure's room is not aligned for it");
    LuaInterface::NativeFunction* function = g_lua.pushNativeFunction(sizeof(Invoker));
    new (function + 1) Invoker(std::move(invoker));
    void (*destroy)(void*) = nullptr;
    if constexpr (!std::is_trivially_destructible_v<Invoker>)
        destroy = [](void* callable) { static_cast<Invoker*>(callable)->~Invoker(); };
    g_lua.armNativeFunction(
        function, [](void* callable, LuaInterface* lua) { return (*static_cast<Invoker*>(callable))(lua); }, destroy);
}

template<typename R, typename Tuple, typename F>
void push_fun_specializer(F function)
{
    // Mutable: a bound callable may keep state of its own.
    push_invoker([function = std::move(function)](LuaInterface* lua) mutable -> int {
        fit_arguments(lua, static_cast<int>(std::tuple_size_v<Tuple>));
        Tuple args;
        pop_arguments<1>(args, lua);
        return call_and_push<R>(function, args);
    });
}

// -- free functions and callables ------------------------------------------

template<typename F>
void push_free_fun(const F& function)
{
    using traits = callable_traits<F>;
    using R = typename traits::result;
    using callable = std::conditional_t<std::is_pointer_v<F> || std::is_function_v<F>, std::decay_t<F>, F>;
    push_fun_specializer<R, typename traits::arguments>(callable(function));
}

// -- members ----------------------------------------------------------------

template<typename Parameters>
struct decayed_tuple;
template<typename... Args>
struct decayed_tuple<std::tuple<Args...>>
{
    using type = std::tuple<std::decay_t<Args>...>;
};

template<typename F>
void push_mem_fun(F member)
{
    using traits = member_traits<F>;
    using R = typename traits::result;
    using C = typename traits::object;
    using Parameters = typename traits::parameters;
    if constexpr (std::is_same_v<Parameters, std::tuple<LuaInterface*>> && std::is_same_v<R, int>) {
        // A member that reads its own arguments: the object leaves the
        // stack, so the call holds a share of it.
        push_invoker([member](LuaInterface* lua) -> int {
            // obj.f() passes no object at all: that reads as nil.
            lua->fitFirstArgument();
            const auto object = lua->castValue<std::shared_ptr<C>>(1);
            lua->remove(1);
            if (!object) {
                warn_nil_object();
                return 0;
            }
            return (object.get()->*member)(lua);
        });
    } else {
        using Arguments = typename decayed_tuple<Parameters>::type;
        push_invoker([member](LuaInterface* lua) -> int {
            fit_arguments(lua, 1 + static_cast<int>(std::tuple_size_v<Arguments>));
            Arguments args;
            pop_arguments<2>(args, lua);
            C* const object = borrow_object<C>(lua, 1);
            if (!object) {
                warn_nil_object();
                return push_default_result<R>();
            }
            auto call = [object, member](auto&... values) -> R { return (object->*member)(values...); };
            return call_and_push<R>(call, args);
        });
    }
}

template<typename F, class C>
void push_singleton_fun(F member, C* instance)
{
    using traits = member_traits<F>;
    using R = typename traits::result;
    push_fun_specializer<R, typename decayed_tuple<typename traits::parameters>::type>(
        [member, instance](auto&... values) -> R { return (instance->*member)(values...); });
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
        m_name(name), m_push([function](C* instance) {
            if constexpr (std::is_member_function_pointer_v<F>)
                push_singleton_fun(function, static_cast<typename member_traits<F>::object*>(instance));
            else
                push_free_fun(function);
        })
    {}

    std::string_view name() const { return m_name; }
    void push(C* instance) const { m_push(instance); }

private:
    std::string_view m_name;
    std::function<void(C*)> m_push;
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
        m_name(name), m_push([function] {
            if constexpr (std::is_member_function_pointer_v<F>)
                push_mem_fun(function);
            else
                push_free_fun(function);
        })
    {}

    std::string_view name() const { return m_name; }
    void push() const { m_push(); }

private:
    std::string_view m_name;
    std::function<void()> m_push;
};

} // namespace luabinder

// -- LuaInterface's binding templates ---------------------------------------

template<class C, typename F>
auto LuaInterface::bindClassStaticFunction(std::string_view functionName, const F& function)
{
    luabinder::push_free_fun(function);
    setClassField(stdext::demangleClass<C>(), functionName);
}

template<typename F>
auto LuaInterface::bindClassStaticFunction(std::string_view className, std::string_view functionName, const F& function)
{
    luabinder::push_free_fun(function);
    setClassField(className, functionName);
}

template<class C, typename F>
auto LuaInterface::bindClassMemberFunction(std::string_view functionName, F function)
{
    if constexpr (std::is_member_function_pointer_v<F>)
        luabinder::push_mem_fun(function);
    else
        luabinder::push_free_fun(function);
    setClassField(stdext::demangleClass<C>(), functionName);
}

template<typename F, class C>
auto LuaInterface::bindSingletonFunction(std::string_view globalName, std::string_view functionName, F C::*function,
                                         std::type_identity_t<C>* instance)
{
    luabinder::push_singleton_fun(function, instance);
    setClassField(globalName, functionName);
}

template<typename F>
auto LuaInterface::bindGlobalFunction(std::string_view functionName, const F& function)
{
    luabinder::push_free_fun(function);
    setGlobal(functionName);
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
    for (const auto& function : functions) {
        function.push(instance);
        setClassField(globalName, function.name());
    }
}

template<class C>
auto LuaInterface::bindClassFunctions(std::initializer_list<luabinder::ClassFunction<C>> functions)
{
    const std::string className = stdext::demangleClass<C>();
    for (const auto& function : functions) {
        function.push();
        setClassField(className, function.name());
    }
}
