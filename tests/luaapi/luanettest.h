#pragma once

// The fixture of the Lua network tests: a Lua state with the network
// classes, the game's versions as the network layer's source (client
// version 1098), and the logic thread's part, which polls the connections
// and the dispatcher.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "events/eventdispatcher.h"
#include "features/gamefeatures.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "luaapi/arearegistrations.h"
#include "net/connection.h"

class LuaNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameFeatures::installNetworkSources();
        g_gameFeatures.setClientVersion(1098);
        g_dispatcher.init();
        g_lua.init();
        luaapi::registerProxyLuaApi();
        luaapi::registerNetworkLuaApi();
    }

    void TearDown() override
    {
        run("collectgarbage()");
        g_lua.closeLuaState();
        Connection::poll();
        g_gameFeatures.setClientVersion(0);
    }

    void run(const std::string& code) { g_lua.runBuffer(code, "=test"); }

    template<typename T>
    T eval(const std::string& expression)
    {
        g_lua.evaluateExpression(expression);
        return g_lua.popValue<T>();
    }

    bool pollUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            pollFor(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Until the Lua expression is true.
    bool pollUntil(const std::string& expression, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        return pollUntil([&] { return eval<bool>(expression); }, limit);
    }

    static void pollFor(std::chrono::milliseconds time)
    {
        const auto end = std::chrono::steady_clock::now() + time;
        do {
            Connection::poll();
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < end);
    }
};
