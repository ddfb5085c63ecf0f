/*
 * Builds a small generated world of things for tests that compare wire bytes with what the client
 * makes of them. A test feeds messages either through playSession, a login against a loopback
 * server, or through parse, which needs no connection. The hex helpers put message bodies together
 * as text, and tileThings reads the outcome back from the map. Setup and teardown work on globals,
 * so their order matters.
 */
#include "wiretest.h"

#include <fmt/format.h>

#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luainterface.h"
#include "net/inputmessage.h"
#include "resources/resourcemanager.h"
#include "things/thingtypemanager.h"
#include "world/attachedeffect.h"
#include "world/attachedeffectmanager.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/monster.h"
#include "world/npc.h"
#include "world/map.h"
#include "world/paperdollmanager.h"
#include "world/thing.h"
#include "world/tile.h"

namespace {

assetgen::DatType type(std::vector<std::pair<uint8_t, std::string>> attributes)
{
    assetgen::DatType result;
    result.attributes = std::move(attributes);
    result.groups[0].sprites = {1};
    return result;
}

// The first item is the ground: its attribute 0 carries the speed 150. Items are numbered from 100
// in list order, so it has id 100.
assetgen::DatFile definitions()
{
    assetgen::DatFile file;
    file.items = {type({{0, assetgen::Bytes().u16(150).data()}}), type({{5, {}}}), type({{4, {}}}), type({})};
    file.creatures = {type({}), type({}), type({})};
    file.effects.assign(wiretypes::LastEffect, type({}));
    file.missiles = {type({})};
    return file;
}

}

void WireTest::SetUp()
{
    GameSessionTest::SetUp();
    g_resources.init("wire_tests");
    // The search path has to stand before loadDat, which looks up wire.dat by its name alone.
    ASSERT_TRUE(g_resources.addSearchPath(m_dir.path().string()));
    writeSetup("");
    useVersion(1098, {18});
    g_things.init();
    ::writeFile(m_dir.file("wire.dat"), assetgen::writeDat(definitions(), assetgen::DatLayout{}));
    ASSERT_TRUE(g_things.loadDat("wire.dat"));
    g_map.init();
    g_lua.registerClass<Item, Thing>();
    g_lua.registerClass<Monster, Creature>();
    g_lua.registerClass<Npc, Creature>();
    g_lua.registerClass<AttachedEffect>();
    g_lua.registerClass<Tile, AttachableObject>();
    recordGameEvents({"onMapKnown", "onMapDescription", "onTeleport", "onMapChangeAwareRange", "onWorldLightChange",
                      "onChangeWorldTime"});
    m_protocol = std::make_shared<ProtocolGame>();
}

// Protocol and map go before the thing types, so that no thing on the map outlives its type.
void WireTest::TearDown()
{
    m_protocol.reset();
    g_map.clean();
    g_attachedEffects.clear();
    g_paperdolls.clear();
    g_things.terminate();
    GameSessionTest::TearDown();
    // The session ended before its server.
    m_server.reset();
    g_gameConfig.init();
    g_resources.terminate();
}

void WireTest::playSession(const std::vector<std::string>& bodies, const std::function<bool()>& until,
                           bool loginMessage)
{
    g_game.enableFeature(GameFeatures::FeatureAccountNames);
    const uint16_t version = g_game.getClientVersion();
    // The handler runs on the server's side and may outlast this call, so it holds copies of the
    // bodies, not references.
    m_server = std::make_unique<GameTestServer>(frameFormat(version, false), [bodies, loginMessage](GameTestConnection& peer) {
        if (!receiveGameLogin(peer, {false, std::nullopt}))
            return;
        if (loginMessage)
            peer.sendFrame(gameBytes("0a 07 00 00 00 32 00 01 00 00"));
        peer.sendFrame(gameBytes("0f"));
        for (const std::string& body : bodies)
            peer.sendFrame(gameBytes(body));
        // Keeps the connection open until the client closes it, so `until` can still be met after
        // the last body.
        peer.waitForClose();
    });
    login(*m_server);
    EXPECT_TRUE(pollUntil(until)) << events();
}

void WireTest::writeSetup(const std::string& mapSection)
{
    ::writeFile(m_dir.file("data/setup.kzml"), "game\n  map\n" + mapSection);
    g_gameConfig.init();
}

void WireTest::parse(const std::string& hex)
{
    const std::string bytes = gameBytes(hex);
    const auto message = std::make_shared<InputMessage>();
    message->fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    m_protocol->parseMessage(message);
}

// Low byte first, and bits above 16 are dropped: 0x1234 becomes "34 12".
std::string WireTest::u16(uint32_t value) { return fmt::format("{:02x} {:02x}", value & 0xff, (value >> 8) & 0xff); }

// The low half comes first: 0x40000001 becomes "01 00 00 40".
std::string WireTest::u32(uint32_t value) { return u16(value & 0xffff) + " " + u16(value >> 16); }

std::string WireTest::pos(int x, int y, int z) { return u16(x) + " " + u16(y) + fmt::format(" {:02x}", z); }

std::string WireTest::str(const std::string& text) { return u16(text.size()) + " " + gameHex(text); }

// Gives "none" without a tile and an empty text for a tile without things. Ground 100 with
// creature 7 on it reads "100 c7".
std::string WireTest::tileThings(const Position& position)
{
    const TilePtr& tile = g_map.getTile(position);
    if (!tile)
        return "none";
    std::string result;
    for (const ThingPtr& thing : tile->getThings()) {
        if (!result.empty())
            result += ' ';
        result += thing->isCreature() ? fmt::format("c{}", thing->getId()) : std::to_string(thing->getId());
    }
    return result;
}
