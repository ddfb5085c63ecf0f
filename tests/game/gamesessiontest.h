#pragma once

// The game session against the loopback game server: the real Lua state
// with a g_game table that records every session event, the real
// connections polled as the logic thread polls them, and the per-run RSA
// key of the test server set as the client's public key.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>
#include <string>

#include "common/gametestserver.h"
#include "common/gametestsession.h"

class GameSessionTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Client and protocol version, and the features to enable.
    static void useVersion(uint16_t version, const std::vector<int>& features);
    static GameFrameFormat frameFormat(uint16_t version, bool checksum);

    // Logs in as account "acc", password "pw12", character "Bob" on world
    // "Valoria" at the server.
    static void login(const GameTestServer& server);

    // Runs the logic thread's polls until the condition holds.
    static bool pollUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));
    static void pollFor(std::chrono::milliseconds time);

    static void run(const std::string& code);
    // Records the g_game events of these names too: positions as "x,y,z",
    // lights as "intensity/colour", userdata as "player".
    static void recordGameEvents(std::initializer_list<const char*> names);
    // The recorded events, "name arg arg" joined by "|".
    static std::string events();
    static bool sawEvent(const std::string& event);
};
