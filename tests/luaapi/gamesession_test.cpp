// The session rows of g_game and the ProtocolGame class as Lua sees them.
#include <gtest/gtest.h>

#include "common/logcapture.h"
#include "events/eventdispatcher.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "luaapi/arearegistrations.h"
#include "luaapi/clientluaapi.h"

namespace {

// Runs g_game's Lua functions without a server. The game object is global and outlives each test,
// so TearDown puts both versions back to 0; the first login check relies on starting with no
// version set.
class GameSessionLuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_dispatcher.init();
        g_lua.init();
        luaapi::registerNetworkLuaApi();
        registerClientLuaApi();
    }
    void TearDown() override
    {
        // Objects that scripts have dropped are collected while the Lua state is still open.
        g_lua.runBuffer("collectgarbage()", "=test");
        g_lua.closeLuaState();
        g_game.setClientVersion(0);
        g_game.setProtocolVersion(0);
    }

    template<typename T>
    T eval(const std::string& expression)
    {
        // The expression leaves its result on the Lua stack, and popValue takes it off again, so
        // the stack stays balanced between calls.
        g_lua.evaluateExpression(expression);
        return g_lua.popValue<T>();
    }
};

TEST_F(GameSessionLuaTest, LoginRefusalsAreLuaErrorsWithTheirTexts)
{
    // pcall returns false and then the error, so select(2, ...) picks the error text.
    const std::string error = eval<std::string>(
        "select(2, pcall(g_game.loginWorld, 'acc', 'pw', 'w', '127.0.0.1', 7171, 'Bob', '', '', ''))");
    EXPECT_NE(error.find("Must set a valid game protocol version before logging."), std::string::npos) << error;
    g_lua.runBuffer("g_game.setClientVersion(1098) g_game.setProtocolVersion(1098)", "=test");
    const std::string replay = eval<std::string>("select(2, pcall(g_game.playRecord, '../x.record'))");
    EXPECT_NE(replay.find("Invalid record file."), std::string::npos) << replay;
    // Neither refusal may leave a half-started session behind.
    EXPECT_FALSE(eval<bool>("g_game.isLogging() or g_game.isVidida() or g_game.getProtocolGame() ~= nil"));
}

TEST_F(GameSessionLuaTest, AFreshSessionReadsItsResetValues)
{
    EXPECT_EQ(eval<int>("g_game.getPing()"), -1);
    EXPECT_EQ(eval<int>("g_game.getServerBeat()"), 50);
    EXPECT_EQ(eval<int>("g_game.getRecivedPacketsCount() + g_game.getRecivedPacketsSize()"), 0);
    EXPECT_FALSE(eval<bool>("g_game.isConnectionOk()")) << "no protocol game";
    // A lone slash means that both names are empty.
    EXPECT_EQ(eval<std::string>("g_game.getCharacterName() .. '/' .. g_game.getWorldName()"), "/");
    EXPECT_EQ(eval<int>("g_game.getWalkMaxSteps()"), 1);
}

TEST_F(GameSessionLuaTest, AProtocolGameOfLuaRefusesExtendedOpcodesUntilTheServerEnablesThem)
{
    LogCapture log;
    // The refused send logs one line and raises no Lua error; otherwise the script would stop at
    // this call.
    g_lua.runBuffer("p = ProtocolGame.create() assert(p:isConnected() == false) p:sendExtendedOpcode(5, 'x')", "=test");
    EXPECT_EQ(log.count("Unable to send extended opcode 5, extended opcodes are not enabled"), 1u) << log.text();
    g_lua.runBuffer("p = nil", "=test");
}

} // namespace
