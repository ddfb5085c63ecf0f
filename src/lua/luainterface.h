#pragma once

// The program's one Lua engine, g_lua: the state, script loading, the stack
// operations every other part builds Lua values with, calls into Lua and the
// class registry behind the binder. All of it runs on the Lua thread.
//
// The templates that convert native values live in their own headers: the
// conversions in lua/luavaluecasts.h, calls with native arguments and
// results in lua/luacalls.h, the binder in lua/luabinder.h. Their return
// types are deduced, so a use without its header fails to compile.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/declarations.h"
#include "stdext/demangle.h"

class LuaScriptSource;

namespace luabinder {
template<class C>
class SingletonFunction;
template<class C>
class ClassFunction;
} // namespace luabinder

class LuaInterface
{
public:
    using CFunction = int (*)(lua_State*);
    // Queues a task for the Lua thread; set by the event layer at start-up.
    using LuaThreadPoster = std::function<void(std::function<void()> task)>;

    // -- state and loading ------------------------------------------------
    void init();
    void terminate() { closeLuaState(); }
    void closeLuaState();
    void collectGarbage();

    void loadScript(const std::string& fileName);
    void loadFiles(const std::string& directory, bool recursive = false, const std::string& contains = "");
    void loadBuffer(std::string_view buffer, std::string_view source);
    void loadFunction(std::string_view buffer, std::string_view source = "lua function buffer");
    void runScript(const std::string& fileName);
    void runBuffer(std::string_view buffer, std::string_view source);
    bool safeRunScript(const std::string& fileName);
    void evaluateExpression(std::string_view expression, std::string_view source = "lua expression");

    std::string getCurrentSourcePath(int level = 0);
    std::string getFunctionSource();
    void getStackFunction(int level = 0);
    std::string getSourceLocation(int level = 0);
    std::string traceback(std::string_view message = "", int level = 0);

    // Set at start-up, before any script loads; scripts cannot load without one.
    void setScriptSource(LuaScriptSource* source) { m_scriptSource = source; }

    int newSandboxEnv();
    void setGlobalEnvironment(int env);
    void resetGlobalEnvironment() { setGlobalEnvironment(m_globalEnv); }
    // A new reference to the global environment in force now (release it
    // with unref), so that it can be put back.
    int refGlobalEnvironment();

    // -- the Lua thread -----------------------------------------------------
    // The logic thread publishes its small thread id while it runs; -1 lets
    // any thread call (start-up).
    static void setLuaThreadId(int16_t id);
    static int16_t getLuaThreadId();
    // Whether the calling thread may call into Lua now.
    static bool isCallAllowed();
    // Whether the calling thread owns the state: the Lua thread while one is
    // set, otherwise the thread that created the state.
    bool isInLuaThread() const;
    // References released on other threads wait for the Lua thread through
    // it; without one they stay until the state closes.
    void setLuaThreadPoster(LuaThreadPoster poster) { m_luaThreadPoster = std::move(poster); }

    // -- calls into Lua -------------------------------------------------------
    int safeCall(int numArgs = 0, int numRets = -1);
    int signalCall(int numArgs = 0, int numRets = -1);

    // With native arguments and results (lua/luacalls.h).
    template<typename... Args>
    auto luaCallGlobalField(std::string_view global, std::string_view field, const Args&... args);
    template<typename R = void, typename... Args>
    auto callGlobalField(std::string_view global, std::string_view field, const Args&... args);

    // -- class and function registry -----------------------------------------
    void registerSingletonClass(std::string_view className);
    void registerClass(std::string_view className, std::string_view baseClass = "LuaObject");
    void registerClassStaticFunction(std::string_view className, std::string_view functionName, const LuaCppFunction& function);
    void registerClassMemberFunction(std::string_view className, std::string_view functionName, const LuaCppFunction& function);
    void registerClassMemberField(std::string_view className, std::string_view field,
                                  const LuaCppFunction& getFunction, const LuaCppFunction& setFunction);
    void registerGlobalFunction(std::string_view functionName, const LuaCppFunction& function);
    // Pops the value on the top into the class or singleton table's field;
    // logs an error and drops the value when there is no such table.
    void setClassField(std::string_view className, std::string_view field);

    template<class C, class B = LuaObject>
    void registerClass() { registerClass(stdext::demangleClass<C>(), stdext::demangleClass<B>()); }
    template<class C>
    void registerClassMemberFunction(std::string_view functionName, const LuaCppFunction& function)
    {
        registerClassMemberFunction(stdext::demangleClass<C>(), functionName, function);
    }
    template<class C>
    void registerClassMemberField(std::string_view field, const LuaCppFunction& getFunction, const LuaCppFunction& setFunction)
    {
        registerClassMemberField(stdext::demangleClass<C>(), field, getFunction, setFunction);
    }

    // Binding templates (lua/luabinder.h).
    template<class C, typename F>
    auto bindClassStaticFunction(std::string_view functionName, const F& function);
    template<typename F>
    auto bindClassStaticFunction(std::string_view className, std::string_view functionName, const F& function);
    template<class C, typename F>
    auto bindClassMemberFunction(std::string_view functionName, F function);
    template<typename F, class C>
    auto bindSingletonFunction(std::string_view globalName, std::string_view functionName, F C::*function,
                               std::type_identity_t<C>* instance);
    template<typename F>
    auto bindGlobalFunction(std::string_view functionName, const F& function);
    // Binding tables: one row of Lua name and function per binding. The
    // singleton's table is created when the global does not exist yet.
    template<class C>
    auto bindSingletonFunctions(std::string_view globalName, C* instance,
                                std::initializer_list<luabinder::SingletonFunction<std::type_identity_t<C>>> functions);
    template<class C>
    auto bindClassFunctions(std::initializer_list<luabinder::ClassFunction<C>> functions);

    // -- value conversions (lua/luavaluecasts.h) -------------------------------
    // Throw LuaBadValueCastException when the value does not convert.
    template<typename T>
    auto castValue(int index = -1);
    template<typename T>
    auto popValue();

    // -- objects ------------------------------------------------------------
    void pushObject(const LuaObjectPtr& obj);
    LuaObjectPtr toObject(int index = -1);
    LuaObjectPtr popObject();
    // The shared pointer held by an object userdata of ours at the index;
    // null for any other value (file handles, closures, light userdata...).
    LuaObjectPtr* objectSlot(int index);

    // -- stack operations ------------------------------------------------------
    void pushNil();
    void pushBoolean(bool v);
    void pushInteger(int32_t v);
    void pushNumber(double v);
    void pushString(std::string_view v);
    void pushLightUserdata(void* pointer);
    void pushValue(int index);
    int pushThread();
    void pushCFunction(CFunction func, int n = 0);
    void pushCppFunction(const LuaCppFunction& func);
    // A native closure keeps its callable in the userdata of its upvalue,
    // after this header; the binder places the callable in the room after
    // the header and then arms it. Calls of a closure whose callable was
    // collected fail with an error.
    struct NativeFunction
    {
        int (*call)(void* callable, LuaInterface* lua);
        void (*destroy)(void* callable);
    };
    NativeFunction* pushNativeFunction(size_t callableSize);
    void armNativeFunction(NativeFunction* function, int (*call)(void*, LuaInterface*), void (*destroy)(void*));
    void createTable(int narr, int nrec);
    void newTable();
    void* newUserdata(int size);

    int stackSize();
    // Drops the values above `size`, or adds nils up to it.
    void setStackSize(int size);
    // For a native call that reads its own arguments: f() with none at all
    // reads as f(nil), never a value from below the call's frame.
    void fitFirstArgument();
    bool isNil(int index = -1);
    bool isBoolean(int index = -1);
    bool isNumber(int index = -1);
    bool isString(int index = -1);
    bool isTable(int index = -1);
    bool isFunction(int index = -1);
    bool isCFunction(int index = -1);
    bool isLuaFunction(int index = -1);
    bool isUserdata(int index = -1);
    std::string typeName(int index = -1);

    bool toBoolean(int index = -1);
    int64_t toInteger(int index = -1);
    double toNumber(int index = -1);
    std::string toString(int index = -1);
    std::string_view toStringView(int index = -1);
    void* toPointer(int index = -1);

    bool popBoolean();
    int32_t popInteger();
    double popNumber();
    std::string popString();
    void* popPointer();

    void pop(int n = 1);
    void clearStack();
    // A bound call borrows its arguments (objects, texts) from the bottom
    // `count` values of its frame; a failed call into Lua (LuaException)
    // empties the frame down to them, never below. Each native call starts
    // at 0.
    void keepFrameBottom(int count) { m_frameBottom = count; }
    void clearFrameAboveBottom();
    void insert(int index);
    void remove(int index);
    void getField(std::string_view key, int index = -1);
    void setField(std::string_view key, int index = -2);
    void getGlobal(std::string_view key);
    void setGlobal(std::string_view key);
    void getGlobalField(std::string_view globalKey, std::string_view fieldKey);
    void rawGet(int index = -2);
    void rawGeti(int n, int index = -1);
    void rawSet(int index = -3);
    void rawSeti(int n, int index = -2);
    bool next(int index = -2);
    void clearTable(int index = -1);
    int getMetatable(int index = -1);
    void setMetatable(int index = -2);
    void getEnv(int index = -1);
    int setEnv(int index = -2);

    int ref();
    void unref(int ref);
    void getRef(int ref);
    int weakRef();
    void getWeakRef(int weakRef);
    // Clears the weak table's entry, from any thread: off the Lua thread the
    // release waits for the next weakRef there. `state` is what getStateId()
    // was when the entry was made.
    void releaseWeakRef(int weakRef, uint32_t state);
    // Releases a reference from any thread: off the Lua thread the release
    // is posted to the logic thread's dispatcher. `state` is what
    // getStateId() was when the reference was taken.
    void releaseRef(int ref, uint32_t state);

    void call(int numArgs = 0, int numRets = 0);
    int pcall(int numArgs = 0, int numRets = 0, int errorFuncIndex = 0);
    [[noreturn]] void error();

    // -- bookkeeping ------------------------------------------------------
    bool isInitialized() const { return L != nullptr; }
    // Whether native code may raise events in Lua now: not before init and
    // not while the state is being closed.
    bool canCallLua() const { return L && !m_closing; }
    lua_State* getLuaState() const { return L; }
    // Changes with every state created, so stale references are recognised.
    uint32_t getStateId() const { return m_stateId; }
    int getCppCallbackDepth() const { return m_cppCallbackDepth; }
    int getTotalObjRefs() const { return m_totalObjRefs; }
    int getTotalFuncRefs() const { return m_totalFuncRefs; }
    // Changes whenever a script adds a key to a class table, so that what
    // objects remember of their class's missing methods can be dropped.
    uint32_t getClassTablesGeneration() const { return m_classTablesGeneration; }

private:
    void createLuaState();
    LuaScriptSource& scriptSource(const std::string& fileName) const;
    void registerRootClass();
    // Pushes an array of the keys of the table at the absolute index; returns
    // the array's index.
    int collectKeys(int table);

    // Lua-side entry points; each makes g_lua work on the calling state.
    static int luaScriptLoader(lua_State* L);
    static int luaScriptDofile(lua_State* L);
    static int luaScriptDofiles(lua_State* L);
    static int luaScriptLoadfile(lua_State* L);
    static int luaErrorHandler(lua_State* L);
    // The message handler of protected calls, made once per state.
    void pushErrorHandler();
    static int dispatchCppCall(lua_State* L);
    static int collectCppFunction(lua_State* L);
    // Runs a native body for Lua: exceptions become Lua errors.
    template<typename Body>
    static int runNative(lua_State* L, Body&& body);
    static void pushNativeFailure(lua_State* L);

    // "__index": class methods and per-object fields are read straight
    // from the tables; field accessors take the full path.
    static int luaObjectIndexEvent(lua_State* L);
    static void rememberAccessorName(lua_State* L, int names);
    static int luaObjectGetEvent(LuaInterface* lua);
    static int luaObjectSetEvent(LuaInterface* lua);
    static int luaObjectEqualEvent(LuaInterface* lua);
    static int luaObjectCollectEvent(lua_State* L);
    // A class table's "__newindex": stores the key and counts the change.
    static int luaClassNewKeyEvent(lua_State* L);

    friend class LuaStateScope;

    lua_State* L{nullptr};
    LuaScriptSource* m_scriptSource{nullptr};
    LuaThreadPoster m_luaThreadPoster;
    int m_weakTableRef{-1};
    // "get_" + key for keys read from objects, so lookups make no strings.
    int m_accessorNamesRef{-1};
    // The fields table of each object userdata the native index handler saw.
    int m_objectFieldsRef{-1};
    int m_indexHandlerFactoryRef{-1};
    // Every class metatable, kept alive by a registry table, so that its
    // address in m_objectMetatables (sorted) names it for the state's life.
    int m_objectMetatablesRef{-1};
    std::vector<const void*> m_objectMetatables;
    int m_accessorNameCount{0};
    int m_nativeFunctionMetatableRef{-1};
    int m_errorHandlerRef{-1};
    int m_cppCallbackDepth{0};
    int m_frameBottom{0};
    int m_totalObjRefs{0};
    int m_totalFuncRefs{0};
    int m_globalEnv{-1};
    uint32_t m_stateId{0};
    uint32_t m_classTablesGeneration{0};
    uint16_t m_ownerThread{0xFFFF};
    bool m_collecting{false};
    bool m_closing{false};
};

extern LuaInterface& g_lua;
