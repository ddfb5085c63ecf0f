/*
 * Checks that a path without a leading slash, given from Lua, is resolved against the folder of
 * the script being run, and against the root when none runs. The fixture starts Lua on top of the
 * resource fixture and binds two functions that forward to g_resources. The test then runs a
 * script from a mounted tree and compares the globals it left behind.
 */
#include <string>
#include <string_view>

#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "resourcetest.h"

using namespace resourcetest;

namespace {

class ScriptPathTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        g_lua.init();
        g_lua.bindGlobalFunction("resolve", [](const std::string& path) { return g_resources.resolvePath(path); });
        g_lua.bindGlobalFunction("read", [](const std::string& path) { return g_resources.readFileContents(path); });
    }

    void TearDown() override
    {
        g_lua.terminate();
        ResourcesTest::TearDown();
    }

    static std::string global(std::string_view name)
    {
        g_lua.getGlobal(name);
        // Takes off the value that getGlobal pushed, so a read leaves nothing on the Lua stack.
        return g_lua.popString();
    }
};

} // namespace

TEST_F(ScriptPathTest, RelativePathsFollowTheRunningScript)
{
    writeFile(root() / "tree" / "game" / "ui" / "probe.lua",
              "resolved = resolve('x.png')\n"
              "contents = read('data.txt')\n"
              "dofile('inner/more.lua')\n");
    writeFile(root() / "tree" / "game" / "ui" / "data.txt", "beside the script");
    // One folder deeper than its caller, so 'y.png' shows whether dofile moves the base to inner/.
    writeFile(root() / "tree" / "game" / "ui" / "inner" / "more.lua", "innerResolved = resolve('y.png')\n");
    ASSERT_TRUE(g_resources.addSearchPath(dir("tree")));

    g_lua.runScript("/game/ui/probe.lua");
    EXPECT_EQ(global("resolved"), "/game/ui/x.png");
    EXPECT_EQ(global("contents"), "beside the script");
    EXPECT_EQ(global("innerResolved"), "/game/ui/inner/y.png");

    // With no script running, relative paths start at the root.
    EXPECT_EQ(g_resources.resolvePath("x.png"), "/x.png");
}
