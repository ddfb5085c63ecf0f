/*
 * Drives the global Lua state through scripts written to disk and through code given as strings,
 * then checks stack values, globals, log lines and error texts. A test that needs files calls
 * writeScript first, because its first call initialises g_resources and mounts the temporary
 * directory as the virtual root. Scripts are then loaded from C++ or by Lua's own require, dofile,
 * loadfile and dofiles, which all go through those mounted paths. Results come back as globals
 * read with eval, or as stack values that the test has to pop itself.
 */
#include "luafiletest.h"

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lua/luabinder.h"
#include "lua/luaexception.h"

namespace {

class LuaLoadingTest : public LuaFileTest
{};

TEST_F(LuaLoadingTest, RequireAndDofileResolveBesideTheRunningScript)
{
    // Relative names are looked up in /modules/a, the directory of the running script, and '/top'
    // from the root. Both spellings given to dofile reach the same bar.lua, since the extension is
    // added only when it is absent.
    writeScript("/modules/a/init.lua",
                "local foo = require('foo')\n"
                "local top = require('/top')\n"
                "local viaDofile = dofile('bar')\n"
                "local viaDofileExt = dofile('bar.lua')\n"
                "return foo .. ',' .. top .. ',' .. viaDofile .. ',' .. viaDofileExt\n");
    writeScript("/modules/a/foo.lua", "return 'a/foo'");
    writeScript("/modules/a/bar.lua", "return 'a/bar'");
    writeScript("/top.lua", "return 'top'");
    g_lua.loadScript("/modules/a/init.lua");
    // loadScript leaves the compiled chunk on the stack; this runs it with no arguments and keeps
    // one result for popString.
    g_lua.call(0, 1);
    EXPECT_EQ(g_lua.popString(), "a/foo,top,a/bar,a/bar");
}

TEST_F(LuaLoadingTest, CodeLoadedFromMemoryResolvesAgainstTheRoot)
{
    writeScript("/x.lua", "return 'root x'");
    // The chunk name is no file path, so there is no script directory and 'x' becomes /x.lua.
    run("result = dofile('x')", "module load code");
    EXPECT_EQ(eval<std::string>("result"), "root x");
}

TEST_F(LuaLoadingTest, AMissingModuleListsTheResourceManagersReason)
{
    // Nothing loads main.lua; writing it is what mounts the root, so that require has a tree to
    // search.
    writeScript("/main.lua", "return 1");
    const std::string error = luaError("require('nothere')");
    EXPECT_NE(error.find("module 'nothere' not found"), std::string::npos) << error;
    // Lua's require puts each searcher's reason on a line of its own that starts with a tab.
    EXPECT_NE(error.find("\n\t"), std::string::npos) << error;
    EXPECT_NE(error.find("nothere.lua"), std::string::npos) << error;
}

TEST_F(LuaLoadingTest, ScriptsAreNeverLoadedFromTheDownloadCache)
{
    // The file does exist in the mounted tree, so the refusals below come from its path and not
    // from a failed lookup.
    writeScript("/downloads/evil.lua", "evil = true");
    EXPECT_THROW(g_lua.loadScript("/downloads/evil.lua"), stdext::exception);
    EXPECT_NE(luaError("dofile('/downloads/evil.lua')").find("download cache"), std::string::npos);
    EXPECT_NE(luaError("require('/downloads/evil')").find("download cache"), std::string::npos);
    EXPECT_NE(luaError("loadfile('/downloads/evil')").find("download cache"), std::string::npos);
    EXPECT_TRUE(eval<bool>("evil == nil"));
}

TEST_F(LuaLoadingTest, DofilesRunsTheMatchingLuaFilesOnly)
{
    // Each Lua file appends its own name to `ran`, while the text file would overwrite it, so one
    // string shows exactly what ran.
    writeScript("/d/a_one.lua", "ran = (ran or '') .. 'a_one;'");
    writeScript("/d/btwo.lua", "ran = (ran or '') .. 'btwo;'");
    writeScript("/d/c_three.txt", "ran = 'not lua'");
    writeScript("/d/sub/d_four.lua", "ran = (ran or '') .. 'd_four;'");

    struct Case
    {
        const char* call;
        std::vector<std::string> expected;
    };
    // The second argument turns on recursion into /d/sub; the third keeps only names containing
    // it, which drops btwo.lua.
    const Case cases[] = {
        {"dofiles('/d', false, '_')", {"a_one;"}},
        {"dofiles('/d')", {"a_one;", "btwo;"}},
        {"dofiles('/d', true)", {"a_one;", "btwo;", "d_four;"}},
        {"dofiles('/d', true, '_')", {"a_one;", "d_four;"}},
    };
    for (const Case& c : cases) {
        // The global outlives each case, so it is cleared before the next call.
        run(std::string("ran = nil ").append(c.call));
        const std::string ran = eval<std::string>("ran");
        // The order of the files is left open: each piece must occur and the lengths must add up.
        // For '/d' alone that is 6 + 5 = 11 characters, and a file run twice or wrongly would make
        // the string longer.
        size_t total = 0;
        for (const std::string& piece : c.expected) {
            EXPECT_NE(ran.find(piece), std::string::npos) << c.call << ": " << ran;
            total += piece.size();
        }
        EXPECT_EQ(ran.size(), total) << c.call << ": " << ran;
    }
}

TEST_F(LuaLoadingTest, DofilesStopsAtASyntaxErrorWithTheExceptionsText)
{
    writeScript("/e/bad.lua", "this is not lua");
    const std::string error = luaError("dofiles('/e')");
    EXPECT_EQ(error.rfind("LUA ERROR: /e/bad.lua:1:", 0), 0u) << error;
}

TEST_F(LuaLoadingTest, LoadfileReturnsTheChunkWithoutRunningIt)
{
    writeScript("/lf.lua", "loaded = (loaded or 0) + 1 return loaded");
    run("chunk = loadfile('/lf')");
    // `loaded` would be 1 here if loadfile had run the chunk; the call on the next line is the
    // first run.
    EXPECT_TRUE(eval<bool>("loaded == nil and type(chunk) == 'function'"));
    EXPECT_EQ(eval<int>("chunk()"), 1);
    EXPECT_FALSE(luaError("loadfile('/missing')").empty());
}

TEST_F(LuaLoadingTest, SafeRunScriptLogsBothErrorsOfAFailingScript)
{
    writeScript("/fails.lua", "error('top level failure')");
    LogCapture log;
    EXPECT_FALSE(g_lua.safeRunScript("/fails.lua"));
    // The failure is logged twice, first as the plain Lua error and then wrapped with the script's
    // name.
    EXPECT_EQ(log.count("ERROR: Lua exception: /fails.lua:1: top level failure"), 1u) << log.text();
    EXPECT_EQ(log.count("ERROR: Failed to load script '/fails.lua': LUA ERROR:\n/fails.lua:1: top level failure"), 1u);
    // Neither the chunk nor the error message may stay on the stack after a failed run.
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaLoadingTest, SourcePathsComeFromTheInnermostLuaFunction)
{
    // A native function reports the path of the Lua code that called it.
    g_lua.bindGlobalFunction("sourcePath", [] { return g_lua.getCurrentSourcePath(); });
    // In Lua a chunk name starting with '@' is a file name, and '=' marks any other label, which
    // gives an empty path. The last slash ends the directory, a name without a slash comes back
    // whole, and a colon cuts the path too, so '/a:b/c.lua' gives '/a'.
    const std::pair<const char*, const char*> cases[] = {
        {"@/game/x.lua", "/game"},
        {"@name.lua", "name.lua"},
        {"@/a:b/c.lua", "/a"},
        {"=memory", ""},
    };
    for (const auto& [chunk, expected] : cases) {
        // Storing the result in a local avoids a tail call, which can give up the frame of the
        // very function whose path is wanted.
        g_lua.loadBuffer("local path = sourcePath() return path", chunk);
        g_lua.call(0, 1);
        EXPECT_EQ(g_lua.popString(), expected) << chunk;
    }
    EXPECT_EQ(g_lua.getCurrentSourcePath(), "");
    EXPECT_EQ(g_lua.getSourceLocation(50), ":0");
}

TEST_F(LuaLoadingTest, OnlyTheLuaThreadResolvesPathsAgainstTheRunningScript)
{
    writeScript("/mods/m.lua", "here = resolveBoth('x.png')");
    g_lua.bindGlobalFunction("resolveBoth", [](const std::string& name) {
        std::string elsewhere;
        // Joining inside the callback keeps the script running while the other thread resolves the
        // name, and keeps `elsewhere` alive until it is written.
        std::thread([&] { elsewhere = g_resources.resolvePath(name); }).join();
        return std::make_tuple(g_resources.resolvePath(name), elsewhere);
    });
    g_lua.runScript("/mods/m.lua");
    EXPECT_EQ(eval<std::string>("here[1] .. ' ' .. here[2]"), "/mods/x.png /x.png");
}

TEST_F(LuaLoadingTest, LoadFunctionCompilesHandlerSnippets)
{
    // A snippet that is only a body is wrapped in a function whose argument is visible as `self`;
    // further down, a full function expression is taken as it stands.
    g_lua.loadFunction("self.called = true");
    ASSERT_TRUE(g_lua.isFunction());
    g_lua.setGlobal("handler");
    run("obj = {} handler(obj)");
    EXPECT_TRUE(eval<bool>("obj.called"));

    g_lua.loadFunction("function(a, b) return a + b end");
    g_lua.pushInteger(2);
    g_lua.pushInteger(3);
    g_lua.call(2, 1);
    EXPECT_EQ(g_lua.popInteger(), 5);

    // Empty source still pushes one value, a nil, so the caller's pop stays balanced.
    g_lua.loadFunction("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    EXPECT_TRUE(eval<bool>("__func == nil"));
}

TEST_F(LuaLoadingTest, EvaluateExpressionPushesItsValue)
{
    EXPECT_EQ(eval<int>("1 + 2"), 3);
    g_lua.evaluateExpression("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    EXPECT_TRUE(eval<bool>("__exp == nil"));
    LogCapture log;
    // `nosuch` is nil, so indexing it raises the error, which is both logged once and thrown.
    EXPECT_THROW(g_lua.evaluateExpression("nosuch.field"), LuaException);
    EXPECT_EQ(log.count("ERROR: Lua exception: "), 1u);
}

TEST_F(LuaLoadingTest, SandboxesKeepAModulesGlobalsApart)
{
    const int first = g_lua.newSandboxEnv();
    const int second = g_lua.newSandboxEnv();
    g_lua.setGlobalEnvironment(first);
    // Assignments land in the sandbox, yet `table` can still be read from inside it.
    run("shared = 'first' local t = table.concat({'reads', 'globals'}, ' ') seen = t");
    g_lua.setGlobalEnvironment(second);
    run("shared = 'second'");
    g_lua.resetGlobalEnvironment();
    EXPECT_TRUE(eval<bool>("shared == nil"));
    // The sandbox table stays on the stack below each field that is read, until the bare pop
    // removes it.
    g_lua.getRef(first);
    g_lua.getField("shared");
    EXPECT_EQ(g_lua.popString(), "first");
    g_lua.getField("seen");
    EXPECT_EQ(g_lua.popString(), "reads globals");
    g_lua.pop();
    g_lua.getRef(second);
    g_lua.getField("shared");
    EXPECT_EQ(g_lua.popString(), "second");
    g_lua.pop();
    g_lua.unref(first);
    g_lua.unref(second);
}

TEST_F(LuaLoadingTest, CoroutinesCallNativeFunctionsOnTheirOwnStack)
{
    g_lua.bindGlobalFunction("twice", [](int v) { return v * 2; });
    // Called with no arguments: on the main state's stack it would see the
    // arguments of coroutine.resume instead.
    g_lua.registerGlobalFunction("argumentCount", [](LuaInterface* lua) {
        lua->pushInteger(lua->stackSize());
        return 1;
    });
    lua_State* const mainState = g_lua.getLuaState();
    // The first resume passes 5 as `a` and yields 10; the second makes 7 the value of `b` and
    // returns 14 + 0, the 0 being argumentCount's empty stack.
    run("co = coroutine.create(function(a)\n"
        "  local b = coroutine.yield(twice(a))\n"
        "  return twice(b) + argumentCount()\n"
        "end)\n"
        "_, r1 = coroutine.resume(co, 5)\n"
        "_, r2 = coroutine.resume(co, 7)");
    EXPECT_EQ(eval<int>("r1"), 10);
    EXPECT_EQ(eval<int>("r2"), 14);
    // After the calls made inside the coroutine, the interface must point at the main state again.
    EXPECT_EQ(g_lua.getLuaState(), mainState);
}

TEST_F(LuaLoadingTest, CollectGarbageFromAFinaliserReturnsAtOnce)
{
    int nested = 0;
    g_lua.bindGlobalFunction("collectFromFinaliser", [&nested] {
        ++nested;
        g_lua.collectGarbage();
    });
    // A userdata whose finaliser asks for another collection.
    run("local p = newproxy(true) getmetatable(p).__gc = function() collectFromFinaliser() end p = nil");
    // This collection finalises the proxy, whose finaliser asks for another one; a count of 1
    // shows that the inner request came back without running the finaliser again.
    g_lua.collectGarbage();
    EXPECT_EQ(nested, 1);
}

TEST_F(LuaLoadingTest, ASyntaxErrorReachesDofileWithTheChunkNameAndLine)
{
    writeScript("/broken.lua", "local x = = 1");
    const std::string error = luaError("dofile('/broken.lua')");
    EXPECT_EQ(error.rfind("LUA ERROR: /broken.lua:1: unexpected symbol", 0), 0u) << error;
    EXPECT_NE(error.find("stack traceback:"), std::string::npos);
}

} // namespace
