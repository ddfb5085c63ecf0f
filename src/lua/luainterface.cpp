/*
 * Creates and closes the Lua state, loads and runs scripts in it, and decides which thread may use
 * it. init builds the state, records its id and owner thread, and then registers the root class;
 * closeLuaState tears it down, and the id lets references from an earlier state be told apart.
 * Scripts are compiled by loadBuffer, which leaves a chunk on the stack for call or safeCall to
 * run. The script globals wrap the same loading methods in runLuaGlobal, which turns native
 * exceptions into Lua errors.
 */
#include "lua/luastatescope.h"

#include <atomic>

#include <fmt/format.h>

#include "core/global.h"
#include "core/logger.h"
#include "lua/luabinder.h"
#include "lua/luaexception.h"
#include "lua/luascriptsource.h"
#include "stdext/exception.h"
#include "stdext/thread.h"

namespace
{
    Global<LuaInterface> s_lua;
}

constinit LuaInterface& g_lua = s_lua.object;

namespace {

// -1 means that no thread has been named: isCallAllowed then lets every thread through, while
// isInLuaThread falls back to the thread that ran init.
std::atomic<int16_t> s_luaThreadId{-1};

// Makes a class's index handler: the usual lookups stay in Lua (and in
// compiled traces); anything else goes to the native handler. Once objects
// of the class have fields of their own, an object's fields table is read
// here after the native handler has seen it for the userdata.
constexpr std::string_view IndexHandlerFactory = R"(
local getmetatable, rawget = getmetatable, rawget
return function(mt, fieldmethods, methods, names, fieldsKey, fieldsOf, releasedKey, native)
    return function(object, key)
        local fields
        if mt[fieldsKey] then
            fields = fieldsOf[object]
            if fields == nil or rawget(fields, releasedKey) then
                return native(object, key)
            end
        end
        if getmetatable(object) ~= mt then
            return native(object, key)
        end
        local name = names[key]
        if name == nil or fieldmethods[name] ~= nil then
            return native(object, key)
        end
        if fields then
            local value = fields[key]
            if value ~= nil then
                return value
            end
        end
        return methods[key]
    end
end
)";

int16_t currentThreadId() { return static_cast<int16_t>(stdext::getThreadId()); }

// Runs the body of a Lua global on the calling state. A native exception
// becomes a Lua error carrying its text, raised only after the handler has
// been left; Lua errors pass through untouched.
template<typename Body>
int runLuaGlobal(lua_State* L, Body&& body)
{
    {
        // Lives in an inner block because lua_error doesn't return: the string has to be destroyed
        // before it, after lua_pushlstring has copied the text.
        std::string error;
        {
            LuaStateScope scope(L);
            try {
                return body();
            } catch (const std::exception& e) {
                error = e.what();
            } catch (...) {
                // catch (...) also receives LuaJIT's own errors, which must go on unwinding to the
                // protected call that waits for them.
                if (luainternal::isLuaError())
                    throw;
                error = "Unknown C++ exception";
            }
        }
        lua_pushlstring(L, error.data(), error.size());
    }
    return lua_error(L);
}

} // namespace

void LuaInterface::setLuaThreadId(int16_t id) { s_luaThreadId.store(id, std::memory_order_release); }

int16_t LuaInterface::getLuaThreadId() { return s_luaThreadId.load(std::memory_order_acquire); }

bool LuaInterface::isCallAllowed()
{
    const int16_t id = getLuaThreadId();
    return id == -1 || id == currentThreadId();
}

bool LuaInterface::isInLuaThread() const
{
    const int16_t id = getLuaThreadId();
    return id == -1 ? m_ownerThread == stdext::getThreadId() : id == currentThreadId();
}

void LuaInterface::init()
{
    createLuaState();
    // Zero is never a live state's id, so a default-built holder never matches.
    if (++m_stateId == 0)
        ++m_stateId;
    m_ownerThread = stdext::getThreadId();

    m_globalEnv = refGlobalEnvironment();

    registerRootClass();

    // Answers with a traceback only on the Lua thread inside a native callback; elsewhere the
    // state may be in use by its own thread or have no script to show.
    g_logger.setLuaTracebackProvider([] {
        if (!g_lua.isInitialized() || !g_lua.isInLuaThread() || g_lua.getCppCallbackDepth() == 0)
            return std::string();
        return g_lua.traceback("", 1);
    });
}

void LuaInterface::createLuaState()
{
    L = luaL_newstate();
    if (!L) {
        g_logger.fatal("Unable to create lua state");
        return;
    }
    luaL_openlibs(L);

    // A handler pushed anew for each protected call would be a new closure
    // each time.
    pushCFunction(&LuaInterface::luaErrorHandler);
    m_errorHandlerRef = ref();

    // The lower table is kept and the upper one becomes its metatable. With weak values, an entry
    // doesn't keep its value alive, so a lookup can find nothing.
    newTable();
    newTable();
    pushString("v");
    setField("__mode");
    setMetatable(-2);
    m_weakTableRef = ref();

    newTable();
    m_accessorNamesRef = ref();
    // Weak both ways: a released fields table goes with its last user.
    newTable();
    newTable();
    pushString("kv");
    setField("__mode");
    setMetatable(-2);
    m_objectFieldsRef = ref();
    loadBuffer(IndexHandlerFactory, "=index handler");
    call(0, 1);
    m_indexHandlerFactoryRef = ref();
    newTable();
    m_objectMetatablesRef = ref();
    m_accessorNameCount = 0;
    newTable();
    pushCFunction(&LuaInterface::collectCppFunction);
    setField("__gc");
    m_nativeFunctionMetatableRef = ref();

    getGlobal("package");
    getField("loaders");
    pushCFunction(&LuaInterface::luaScriptLoader);
    // Lua 5.1 fills slots 1 to 4 of package.loaders, and require tries them in order, so this
    // loader is asked after the standard ones.
    rawSeti(5);
    pop(2);

    pushCFunction(&LuaInterface::luaScriptDofile);
    setGlobal("dofile");
    pushCFunction(&LuaInterface::luaScriptDofiles);
    setGlobal("dofiles");
    pushCFunction(&LuaInterface::luaScriptLoadfile);
    setGlobal("loadfile");
}

void LuaInterface::registerRootClass()
{
    registerClass("LuaObject", "LuaObject");
    bindClassMemberFunction<LuaObject>("getClassName", &LuaObject::getClassName);
    registerClassMemberFunction<LuaObject>("getFieldsTable", [](LuaInterface* lua) -> int {
        // The object is the first argument; obj.getFieldsTable() passes none.
        lua->setStackSize(1);
        const LuaObjectPtr object = lua->popObject();
        if (object)
            object->getFieldsTable();
        else
            lua->pushNil();
        return 1;
    });
}

// Does nothing without a state, so a second call is harmless. m_stateId isn't reset: the next init
// counts on from it, and holders of old references don't match the new state.
void LuaInterface::closeLuaState()
{
    if (!L)
        return;
    // Removed first, since a finaliser that logs during lua_close could otherwise ask the closing
    // state for a traceback.
    g_logger.setLuaTracebackProvider(nullptr);
    // Every object userdata is collected here, which may destroy native
    // objects; their Lua fields still go back into this state.
    m_closing = true;
    lua_close(L);
    m_closing = false;
    L = nullptr;
    m_weakTableRef = -1;
    m_accessorNamesRef = -1;
    m_objectFieldsRef = -1;
    m_indexHandlerFactoryRef = -1;
    m_objectMetatablesRef = -1;
    m_objectMetatables.clear();
    m_nativeFunctionMetatableRef = -1;
    m_errorHandlerRef = -1;
    m_globalEnv = -1;
    m_cppCallbackDepth = 0;
}

void LuaInterface::collectGarbage()
{
    // A finaliser that asks for a collection gets none.
    if (!L || m_collecting)
        return;
    m_collecting = true;
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_collecting};
    // In Lua 5.1 a userdata with a finaliser outlives the cycle that finalises it; the second
    // cycle frees it and what it alone kept alive.
    for (int i = 0; i < 2; ++i)
        lua_gc(L, LUA_GCCOLLECT, 0);
}

// -- loading ---------------------------------------------------------------

void LuaInterface::loadScript(const std::string& fileName)
{
    // Leaves the compiled chunk on the stack without running it. A relative name is taken from the
    // directory of the running script: "ui/button" asked for by "/modules/game/game.lua" becomes
    // "/modules/game/ui/button".
    std::string filePath = fileName;
    if (fileName.empty() || fileName.front() != '/')
        filePath = getCurrentSourcePath() + "/" + fileName;
    LuaScriptSource& source = scriptSource(filePath);
    filePath = source.locateScript(filePath);
    const std::string buffer = source.readFile(filePath);
    // The '@' marks the name as a file; getFunctionSource relies on it to resolve later relative
    // names.
    loadBuffer(buffer, "@" + filePath);
}

LuaScriptSource& LuaInterface::scriptSource(const std::string& fileName) const
{
    if (!m_scriptSource)
        throw stdext::exception(fmt::format("unable to load script '{}': no file system is installed", fileName));
    return *m_scriptSource;
}

void LuaInterface::loadFiles(const std::string& directory, bool recursive, const std::string& contains)
{
    LuaScriptSource& source = scriptSource(directory);
    for (const std::string& fileName : source.listDirectory(directory)) {
        const std::string fullPath = directory + "/" + fileName;
        // Subdirectories are entered whatever their name; contains filters script file names.
        if (recursive && source.isDirectory(fullPath)) {
            loadFiles(fullPath, true, contains);
            continue;
        }
        if (!source.isScriptFile(fileName))
            continue;
        if (!contains.empty() && fileName.find(contains) == std::string::npos)
            continue;
        loadScript(fullPath);
        call(0, 0);
    }
}

void LuaInterface::loadBuffer(std::string_view buffer, std::string_view source)
{
    // A string_view need not end in a zero byte, which luaL_loadbuffer expects of the name.
    const std::string chunkName(source);
    if (luaL_loadbuffer(L, buffer.data(), buffer.size(), chunkName.c_str()) != 0) {
        const std::string error = popString();
        throw LuaException(error, 0);
    }
}

// Leaves one value on the stack: the function, or nil for empty text. Text that doesn't start with
// "function" is wrapped as a body, so "print(1)" ends up on the chunk's second line, which shifts
// reported line numbers by one.
void LuaInterface::loadFunction(std::string_view buffer, std::string_view source)
{
    if (buffer.empty()) {
        pushNil();
        return;
    }
    std::string code;
    if (buffer.substr(0, 8) == "function")
        code = fmt::format("__func = {}", buffer);
    else
        code = fmt::format("__func = function(self)\n{}\nend", buffer);
    loadBuffer(code, source);
    // A chunk is a function of its own, so it has to run before the function it defines exists;
    // the global carries the value across and is cleared afterwards.
    safeCall();
    getGlobal("__func");
    pushNil();
    setGlobal("__func");
}

void LuaInterface::runScript(const std::string& fileName)
{
    loadScript(fileName);
    safeCall(0, 0);
}

void LuaInterface::runBuffer(std::string_view buffer, std::string_view source)
{
    loadBuffer(buffer, source);
    safeCall(0, 0);
}

bool LuaInterface::safeRunScript(const std::string& fileName)
{
    try {
        runScript(fileName);
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error("Failed to load script '{}': {}", fileName, e.what());
        return false;
    }
}

void LuaInterface::evaluateExpression(std::string_view expression, std::string_view source)
{
    if (expression.empty()) {
        pushNil();
        return;
    }
    // The parentheses cut a call with several results to its first and turn away statements: "f()"
    // runs as "__exp = (f())".
    loadBuffer(fmt::format("__exp = ({})", expression), source);
    safeCall();
    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

// -- call-stack inspection -----------------------------------------------------

std::string LuaInterface::getCurrentSourcePath(int level)
{
    if (!L)
        return {};
    if (!isCallAllowed()) {
        g_logger.warning("getCurrentSourcePath is being called outside the context of the lua call.");
        return {};
    }
    // Native functions have no script path, so the walk goes up past them to the nearest Lua
    // function, which getFunctionSource then pops.
    for (;; ++level) {
        getStackFunction(level);
        if (isNil()) {
            pop();
            return {};
        }
        if (isLuaFunction())
            return getFunctionSource();
        pop();
    }
}

// Pops the function on top, as '>' asks lua_getinfo to do. "@/scripts/ui/main.lua" gives
// "/scripts/ui"; a source without '@' gives an empty path.
std::string LuaInterface::getFunctionSource()
{
    lua_Debug ar;
    lua_getinfo(L, ">S", &ar);
    const std::string_view source = ar.source ? ar.source : "";
    if (source.empty() || source.front() != '@')
        return {};
    std::string path(source.substr(1));
    if (const size_t slash = path.rfind('/'); slash != std::string::npos)
        path.resize(slash);
    if (const size_t colon = path.rfind(':'); colon != std::string::npos)
        path.resize(colon);
    return path;
}

void LuaInterface::getStackFunction(int level)
{
    lua_Debug ar;
    if (lua_getstack(L, level, &ar) == 1)
        lua_getinfo(L, "f", &ar);
    else
        pushNil();
}

std::string LuaInterface::getSourceLocation(int level)
{
    lua_Debug ar;
    // A native function has no current line and gives "[C]:-1".
    if (lua_getstack(L, level, &ar) == 1 && lua_getinfo(L, "Sl", &ar))
        return fmt::format("{}:{}", ar.short_src, ar.currentline);
    return ":0";
}

std::string LuaInterface::traceback(std::string_view message, int level)
{
    if (!L)
        return std::string(message);
    // Looked up at each call, so a script that replaces it changes every
    // traceback. Run protected: a broken replacement must not raise here.
    getGlobalField("debug", "traceback");
    if (!isFunction()) {
        pop();
        return std::string(message);
    }
    pushString(message);
    pushInteger(level);
    // On failure the error value takes the place of the function and its arguments, so one pop
    // restores the stack.
    if (lua_pcall(L, 2, 1, 0) != 0) {
        pop();
        return std::string(message);
    }
    return popString();
}

// -- environments --------------------------------------------------------------

int LuaInterface::newSandboxEnv()
{
    // Reads that miss in the new table fall through to the global environment by __index, while
    // writes stay in the new table, so a sandboxed script's x = 1 doesn't reach the globals.
    newTable();
    newTable();
    getRef(m_globalEnv);
    setField("__index");
    setMetatable(-2);
    return ref();
}

int LuaInterface::refGlobalEnvironment()
{
    pushThread();
    getEnv();
    const int env = ref();
    pop();
    return env;
}

// In Lua 5.1 a chunk takes the thread's environment when it is loaded, so this affects code loaded
// later; existing functions keep theirs.
void LuaInterface::setGlobalEnvironment(int env)
{
    pushThread();
    getRef(env);
    setEnv(-2);
    pop();
}

// -- calls --------------------------------------------------------------------

void LuaInterface::call(int numArgs, int numRets)
{
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar) == 1) {
        lua_call(L, numArgs, numRets);
        return;
    }
    // No Lua code is running: an error would have no handler to go to and
    // would end the process, so it becomes an exception instead.
    const int base = stackSize() - numArgs;
    pushErrorHandler();
    insert(base);
    const int status = lua_pcall(L, numArgs, numRets, base);
    remove(base);
    if (status != 0) {
        const std::string error = popString();
        throw LuaException(error);
    }
}

// -- the script globals ------------------------------------------------------------

int LuaInterface::luaScriptLoader(lua_State* L)
{
    return runLuaGlobal(L, [] {
        const std::string fileName = g_lua.toString(-1);
        try {
            g_lua.loadScript(fileName);
        } catch (const stdext::exception& e) {
            // A loader reports failure by returning a string, which require joins to its own
            // message; throwing would end the search at once.
            g_lua.pushString(std::string("\n\t") + e.what());
        }
        return 1;
    });
}

int LuaInterface::luaScriptDofile(lua_State* L)
{
    return runLuaGlobal(L, [] {
        g_lua.fitFirstArgument();
        const std::string fileName = g_lua.popString();
        g_lua.loadScript(fileName);
        // Errors of the chunk travel on as Lua errors.
        g_lua.call(0, LUA_MULTRET);
        return g_lua.stackSize();
    });
}

int LuaInterface::luaScriptDofiles(lua_State* L)
{
    return runLuaGlobal(L, [] {
        g_lua.fitFirstArgument();
        std::string contains;
        bool recursive = false;
        // Optional arguments come off from the last: dofiles("ui", true, "win") pops "win" at size
        // 3, true at size 2, and then the directory.
        if (g_lua.stackSize() > 2)
            contains = g_lua.popString();
        if (g_lua.stackSize() > 1)
            recursive = g_lua.popBoolean();
        const std::string directory = g_lua.popString();
        g_lua.loadFiles(directory, recursive, contains);
        return 0;
    });
}

int LuaInterface::luaScriptLoadfile(lua_State* L)
{
    return runLuaGlobal(L, [] {
        g_lua.fitFirstArgument();
        const std::string fileName = g_lua.popString();
        // Unlike with the standard loadfile, a failure is raised as an error instead of coming
        // back as nil and a message.
        g_lua.loadScript(fileName);
        return 1;
    });
}

void LuaInterface::pushErrorHandler() { getRef(m_errorHandlerRef); }

int LuaInterface::luaErrorHandler(lua_State* L)
{
    LuaStateScope scope(L);
    try {
        std::string error = lua_isstring(L, -1) ? g_lua.toString(-1) : std::string();
        // An error that passed through an inner handler already has its traceback and isn't given
        // a second. A value that isn't a string, such as a table, is replaced by the traceback
        // text alone.
        if (error.find("stack traceback:") == std::string::npos)
            error = g_lua.traceback(error, 1);
        g_lua.pushString(error);
    } catch (...) {
        // Out of memory while decorating: the raw error value goes on.
        if (luainternal::isLuaError())
            throw;
    }
    return 1;
}

// -- references from any thread --------------------------------------------------

void LuaInterface::releaseRef(int ref, uint32_t state)
{
    if (ref < 0)
        return;
    if (isInLuaThread()) {
        // After a restart the same number may belong to another value, so the id must match.
        if (L && state == m_stateId)
            unref(ref);
        return;
    }
    // The state belongs to the Lua thread: the release waits for it there.
    if (!m_luaThreadPoster)
        return;
    m_luaThreadPoster([ref, state] {
        // Checked again here because the state may have been closed or replaced since the release
        // was posted.
        if (g_lua.isInitialized() && state == g_lua.getStateId())
            g_lua.unref(ref);
    });
}
