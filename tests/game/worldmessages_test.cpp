// The creature, container and effect messages from the loopback game
// server: the client logs in, the server sends them, and the map, the game
// and Lua observe what they did.
#include <mutex>
#include <optional>

#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "lua/luabinder.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"
#include "things/thingtypemanager.h"
#include "wiretest.h"
#include "world/container.h"
#include "world/creature.h"
#include "world/effect.h"
#include "world/item.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/missile.h"
#include "world/tile.h"

namespace {

using namespace wiretypes;
using Features = GameFeatures;

const std::string LoginAt1098 = "0a 07 00 00 00 32 00 01 00 00";
// The last message of every session: its event tells the client read all.
const std::string Done = "a6 2a 00 00 00";

// Creature and container events on their objects, and the session's end
// marker, recorded into `events` as "name arg ...".
const char* RecordObjectEvents = R"(
    local function text(value)
        if type(value) == 'userdata' then return value:getName() end
        if type(value) == 'table' then return value.x .. ',' .. value.y .. ',' .. value.z end
        return tostring(value)
    end
    local function recorder(name)
        return function(...)
            local entry = { name }
            for i = 1, select('#', ...) do entry[#entry + 1] = text(select(i, ...)) end
            events[#events + 1] = table.concat(entry, ' ')
        end
    end
    Creature = Creature or {}
    Creature.onCreate = recorder('onCreate')
    Container = Container or {}
    Container.onOpen = recorder('onOpen')
    Container.onClose = recorder('onClose')
    g_game.onMultiUseCooldown = recorder('onMultiUseCooldown')
    g_game.onAddAutomapFlag = recorder('onAddAutomapFlag')
    g_game.onRemoveAutomapFlag = recorder('onRemoveAutomapFlag')
)";

class WorldMessagesTest : public WireTest
{
protected:
    void SetUp() override
    {
        WireTest::SetUp();
        g_lua.registerClass<Container>();
        g_lua.bindClassFunctions<Creature>({{"getName", &Creature::getName}});
        g_lua.bindClassFunctions<Container>({{"getName", &Container::getName}});
        run(RecordObjectEvents);
    }

    // Logs in (at 1098 unless the test chose) with the features, then the server sends each body
    // as a frame of its own and the end marker; true once the client has
    // read them all. The events are those after the game's start.
    bool session(const std::vector<int>& features, const std::vector<std::string>& bodies,
                 const std::function<void()>& whileOnline = [] {})
    {
        g_game.enableFeature(Features::FeatureAccountNames);
        for (const int feature : features)
            g_game.enableFeature(feature);
        GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
            if (!receiveGameLogin(peer, {false, std::nullopt}))
                return;
            peer.sendFrame(gameBytes(LoginAt1098));
            peer.sendFrame(gameBytes("0f"));
            for (const std::string& body : bodies)
                peer.sendFrame(gameBytes(body));
            peer.sendFrame(gameBytes(Done));
            peer.waitForClose();
        });
        login(server);
        const bool done = pollUntil([] { return sawEvent("onMultiUseCooldown 42"); });
        const std::string all = events();
        const size_t start = all.find("onGameStart|");
        m_events = start == std::string::npos ? all : all.substr(start + 12);
        // The game's end forgets the session's world: look at it before.
        if (done)
            whileOnline();
        g_game.processDisconnect();
        return done;
    }

    // A 0x61 record at 1098: name, health 100, direction south, look type
    // 1 with colours 1..4, light 5, speed 220, no skull or shield, and what
    // the features add after the shield.
    static std::string newCreature(uint32_t removeId, uint32_t id, const std::string& name,
                                   const std::string& outfit = "01 01 02 03 04", const std::string& extra = "")
    {
        return "61 00 " + u32(removeId) + " " + u32(id) + " 01 " + str(name) + " 64 02 " + outfit + " 05 d7 " +
               u16(220) + " 00 00 " + (extra.empty() ? "" : extra + " ") + "01";
    }
    // The creature-data message of kind 0 around a record.
    static std::string creatureData(uint32_t id, const std::string& record) { return "8b " + u32(id) + " 00 " + record; }

    std::string m_events;
};

constexpr uint32_t Rat = 0x40000001;

TEST_F(WorldMessagesTest, CreatureRecordsMakeAndUpdateCreaturesAndUnknownOnesAreConsumed)
{
    LogCapture log;
    const std::string unknown = "62 00 " + u32(77) + " 64 02 01 01 02 03 04 05 d7 " + u16(220) + " 00 00 01";
    CreaturePtr rat;
    ASSERT_TRUE(session({}, {creatureData(Rat, newCreature(0, Rat, "rat")),
                             creatureData(Rat, newCreature(Rat, Rat, "big rat")),
                             creatureData(77, unknown) + " 8c " + u32(Rat) + " 32",
                             "8e " + u32(Rat) + " 00 00 00"},
                        [&] { rat = g_map.getCreatureById(Rat); }));
    // One creature made (before its name is set), the same one updated.
    EXPECT_EQ(m_events, "onCreate |onMultiUseCooldown 42");
    ASSERT_TRUE(rat);
    EXPECT_TRUE(rat->isMonster());
    EXPECT_EQ(rat->getName(), "big rat");
    EXPECT_EQ(rat->getOwnLight().intensity, 5);
    EXPECT_EQ(rat->getSpeed(), 220);
    EXPECT_EQ(log.count("ERROR: ProtocolGame::getCreature: server said that a creature is known, but it's not"), 1);
    // The message after the unknown record was still read.
    EXPECT_EQ(rat->getHealthPercent(), 0x32);
    // Look type 0 with item look 0 is the invisible effect outfit.
    EXPECT_EQ(rat->getOutfit().getCategory(), ThingCategoryEffect);
    EXPECT_EQ(rat->getOutfit().getItemLookType(), 13);
}

TEST_F(WorldMessagesTest, EmblemTypeAndIconOfZeroKeepTheCreaturesValues)
{
    // Emblem (14), type and square (41), icon (54) follow the shield.
    const auto record = [](uint32_t removeId, uint8_t emblem, uint8_t type, uint8_t icon) {
        return newCreature(removeId, Rat, "rat", "01 01 02 03 04",
                           fmt::format("{:02x} {:02x} {:02x} ff 00 00", emblem, type, icon));
    };
    CreaturePtr rat;
    ASSERT_TRUE(session({14, 41, 54}, {creatureData(Rat, record(0, 2, 1, 3)), creatureData(Rat, record(Rat, 0, 0, 0))},
                        [&] { rat = g_map.getCreatureById(Rat); }));
    ASSERT_TRUE(rat);
    EXPECT_EQ(rat->getEmblem(), 2);
    EXPECT_EQ(rat->getType(), 1);
    EXPECT_EQ(rat->getIcon(), 3);
}

TEST_F(WorldMessagesTest, BelowVersion910TheCreaturesTypeFollowsItsId)
{
    useVersion(900, {});
    const auto record = [](uint32_t id) {
        return creatureData(id, "61 00 " + u32(0) + " " + u32(id) + " " + str("x") + " 64 02 01 01 02 03 04 00 d7 " +
                                    u16(100) + " 00 00 01");
    };
    parse(record(0x10000000) + " " + record(0x40000000) + " " + record(0x80000000));
    ASSERT_TRUE(g_map.getCreatureById(0x10000000) && g_map.getCreatureById(0x40000000) && g_map.getCreatureById(0x80000000));
    EXPECT_TRUE(g_map.getCreatureById(0x10000000)->isPlayer());
    EXPECT_TRUE(g_map.getCreatureById(0x40000000)->isMonster());
    EXPECT_TRUE(g_map.getCreatureById(0x80000000)->isNpc());
}

TEST_F(WorldMessagesTest, AnOpenOnAUsedIdOpensTheNewBeforeClosingTheOldAndACloseOfAnUnknownIdLeavesAFreeEntry)
{
    const auto open = [](const std::string& name, const std::string& items) {
        return "6e 03 " + u16(Bag) + " " + str(name) + " 14 00 " + items;
    };
    bool freeEntry = false;
    ASSERT_TRUE(session({}, {open("bag", "01 " + u16(Coins) + " 07"), open("backpack", "00"), "6f 09"}, [&] {
        const auto& containers = g_game.getContainers();
        freeEntry = containers.count(9) == 1 && !containers.at(9);
    }));
    EXPECT_EQ(m_events, "onOpen bag nil|onOpen backpack bag|onClose bag|onMultiUseCooldown 42");
    EXPECT_TRUE(freeEntry);
}

TEST_F(WorldMessagesTest, ContainerMessagesReachTheOpenContainer)
{
    // Parsed here: the game's end closes the containers of a session.
    parse("6e 01 " + u16(Bag) + " " + str("bag") + " 14 00 02 " + u16(Coins) + " 05 " + u16(Common) + " 70 01 " +
          u16(Ground) + " 71 01 01 " + u16(Coins) + " 09");
    const ContainerPtr bag = g_game.getContainer(1);
    ASSERT_TRUE(bag);
    ASSERT_EQ(bag->getItemsCount(), 3);
    EXPECT_EQ(bag->getItem(0)->getId(), Ground);
    EXPECT_EQ(bag->getItem(1)->getCountOrSubType(), 9);
    parse("72 01 00");
    EXPECT_EQ(bag->getItemsCount(), 2);

    // With pagination: u16 slots, and a last item only for a non-zero id:
    // the next page's first item fills the full page's last place.
    g_game.enableFeature(40);
    parse("6e 02 " + u16(Bag) + " " + str("box") + " 01 01 01 01 " + u16(5) + " " + u16(0) + " 01 " + u16(Common) +
          " 72 02 " + u16(0) + " " + u16(Coins) + " 04");
    const ContainerPtr box = g_game.getContainer(2);
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->hasParent());
    EXPECT_TRUE(box->hasPages());
    ASSERT_EQ(box->getItemsCount(), 1);
    EXPECT_EQ(box->getItem(0)->getCountOrSubType(), 4);
    parse("72 02 " + u16(0) + " " + u16(0) + " a6 07 00 00 00");
    EXPECT_EQ(box->getItemsCount(), 0);
}

TEST_F(WorldMessagesTest, PlayerInfoInventoryAndAutomapFlagsReachTheLocalPlayerAndLua)
{
    bool premium = false;
    int vocation = 0;
    std::vector<uint16_t> spells;
    ItemPtr slotItem;
    // Feature 38: the automap flag's remove byte.
    ASSERT_TRUE(session({38}, {"9f 01 04 " + u16(2) + " 07 09", "78 01 " + u16(Common),
                               "dd " + pos(100, 101, 7) + " 03 " + str("cave") + " 00 dd " + pos(100, 101, 7) + " 03 " +
                                   str("cave") + " 01"},
                        [&] {
                            const LocalPlayerPtr& player = g_game.getLocalPlayer();
                            premium = player->isPremium();
                            vocation = player->getVocation();
                            spells = player->getSpells();
                            slotItem = player->getInventoryItem(static_cast<Kvn::InventorySlot>(1));
                        }));
    EXPECT_TRUE(premium);
    EXPECT_EQ(vocation, 4);
    EXPECT_EQ(spells, (std::vector<uint16_t>{7, 9}));
    ASSERT_TRUE(slotItem);
    EXPECT_EQ(slotItem->getId(), Common);
    EXPECT_EQ(slotItem->getPosition(), Position(0xFFFF, 1, 0));
    EXPECT_EQ(m_events, "onAddAutomapFlag 100,101,7 3 cave|onRemoveAutomapFlag 100,101,7 3 cave|onMultiUseCooldown 42");
}

TEST_F(WorldMessagesTest, AnEffectListShowsItsMissileAfterAnInvalidEffect)
{
    LogCapture log;
    g_game.setProtocolVersion(1203);
    // An invalid effect, a dropped type 7 entry, then a missile out and a
    // missile in with the same offsets.
    std::vector<MissilePtr> missiles;
    ASSERT_TRUE(session({}, {"83 " + pos(100, 100, 7) + " 03 fd 07 01 02 03 00 04 01 02 01 05 01 02 01 00"},
                        [&] { missiles = g_map.getFloorMissiles(7); }));
    EXPECT_EQ(log.count("ERROR: invalid effect id 253"), 1);
    ASSERT_EQ(missiles.size(), 2u);
    EXPECT_EQ(missiles[0]->getDirection(), Kvn::SouthEast);
    EXPECT_EQ(missiles[1]->getDirection(), Kvn::NorthWest);
}

TEST_F(WorldMessagesTest, AnInvalidMissileInAnEffectListReadsItsOffsetsAndTheListGoesOn)
{
    LogCapture log;
    g_game.setProtocolVersion(1203);
    parse("83 " + pos(100, 100, 7) + " 04 09 03 01 03 01 00 a6 07 00 00 00");
    EXPECT_EQ(log.count("ERROR: invalid missile id 9"), 1);
    EXPECT_EQ(log.count("Unhandled opcode"), 0);
    const TilePtr& tile = g_map.getTile(Position(100, 100, 7));
    ASSERT_TRUE(tile);
    ASSERT_EQ(tile->getEffects().size(), 1u);
    EXPECT_EQ(tile->getEffects()[0]->getId(), 1u);
}

TEST_F(WorldMessagesTest, BeforeTheEffectListVersion750ShowsTheNextEffect)
{
    struct Case
    {
        uint16_t version;
        uint16_t shown;
    };
    for (const Case& c : {Case{750, 2}, Case{760, 1}}) {
        SCOPED_TRACE(c.version);
        useVersion(c.version, {});
        g_map.cleanTile(Position(100, 100, 7));
        parse("83 " + pos(100, 100, 7) + " 01");
        const TilePtr& tile = g_map.getTile(Position(100, 100, 7));
        ASSERT_TRUE(tile);
        ASSERT_EQ(tile->getEffects().size(), 1u);
        EXPECT_EQ(tile->getEffects()[0]->getId(), c.shown);
        // The first message started a game, which holds its version.
        g_game.processGameEnd();
    }
}

TEST_F(WorldMessagesTest, ADistanceMissileFliesFromItsFirstPosition)
{
    LogCapture log;
    parse("85 " + pos(100, 100, 7) + " " + pos(104, 103, 7) + " 01 85 " + pos(100, 100, 7) + " " + pos(101, 100, 7) +
          " 05");
    EXPECT_EQ(log.count("ERROR: invalid missile id 5"), 1);
    const auto& missiles = g_map.getFloorMissiles(7);
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_EQ(missiles[0]->getPosition(), Position(100, 100, 7));
    EXPECT_EQ(missiles[0]->getDirection(), Kvn::SouthEast);
    EXPECT_EQ(missiles[0]->getDistance(), 5);
}

} // namespace
