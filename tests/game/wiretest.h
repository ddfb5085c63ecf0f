#pragma once

// The world from the wire: a game session fixture with thing types of its
// own, a map, a game configuration read from a setup file, a protocol that
// parses hex messages, and Lua recorders of the map's events on g_game.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/assetgen.h"
#include "common/files.h"
#include "common/tempdir.h"
#include "gamesessiontest.h"
#include "game/declarations.h"
#include "world/declarations.h"
#include "world/position.h"

// Item and creature types of the wire tests, by client id.
namespace wiretypes {
constexpr uint16_t Ground = 100;
constexpr uint16_t Coins = 101;     // stackable
constexpr uint16_t Bag = 102;       // container
constexpr uint16_t Common = 103;
constexpr uint16_t Human = 1;       // creature looks 1 to 3
constexpr uint16_t LastEffect = 252; // effects 1 to 252 (252 marks containers)
} // namespace wiretypes

class WireTest : public GameSessionTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads the setup file again, e.g. with "underground-floor: 8" inside
    // the map section.
    void writeSetup(const std::string& mapSection);
    // Logs in as player 7 "Bob" at the loopback server, which then sends
    // each body as a frame of its own, and polls until `until` holds.
    // Without its login message the server leaves the player's id 0.
    void playSession(const std::vector<std::string>& bodies, const std::function<bool()>& until,
                     bool loginMessage = true);
    // Parses one message of hex bytes.
    void parse(const std::string& hex);
    // The hex of a u16, u32 or a wire position.
    static std::string u16(uint32_t value);
    static std::string u32(uint32_t value);
    static std::string pos(int x, int y, int z);
    static std::string str(const std::string& text);
    // The things of a tile as "id id ...", creatures as "c<id>".
    static std::string tileThings(const Position& position);

    TempDir m_dir;
    ProtocolGamePtr m_protocol;
    std::unique_ptr<GameTestServer> m_server;
};
