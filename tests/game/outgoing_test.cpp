// What every action and builder puts on the wire, by version and feature,
// as the loopback game server receives it.
#include <iostream>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "common/logcapture.h"
#include "features/messagemodes.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "outgoingtest.h"
#include "lua/luabinder.h"
#include "world/container.h"
#include "world/creature.h"
#include "world/item.h"
#include "world/outfit.h"

namespace {

using Features = GameFeatures;

// On the wire an id is four bytes, low byte first, so this one shows up as 01000010.
constexpr uint32_t TargetId = 0x10000001;
constexpr uint32_t OtherId = 0x10000002;

// Dereferences the running session's protocol, so it may be called from inside a step and not
// before play() has started one.
ProtocolGame& protocol()
{
    return *g_game.getProtocolGame();
}

// The creature is given a place but is not put on a tile of g_map. The caller's pointer has to
// keep it alive for as long as the steps use it.
CreaturePtr creatureAt(uint32_t id, const Position& position, uint8_t stackPos)
{
    const auto creature = std::make_shared<Creature>();
    creature->setId(id);
    creature->setPosition(position, stackPos);
    creature->setStackPos(static_cast<int8_t>(stackPos));
    // On the map: a target that is not removed.
    creature->onAppear();
    return creature;
}

// The server's byte of a client message mode at this protocol version.
std::string modeByte(uint16_t protocolVersion, uint8_t mode)
{
    // Rebuilds the shared table for the given version, so the byte belongs to that version and has
    // to be taken before a test moves on to another.
    messagemodes::buildMessageModeTable(protocolVersion);
    return fmt::format("{:02x}", messagemodes::translateMessageModeToServer(mode));
}

std::string repeated(const std::string& hex, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += hex;
    return text;
}

// The numbers are all different, so a field that is missing or in the wrong place shows in the
// bytes. The look type fits in one byte, which lets the same outfit serve the layouts with an
// 8-bit and with a 16-bit type.
Outfit sampleOutfit()
{
    Outfit outfit;
    outfit.setLookType(0x80);
    outfit.setHead(1);
    outfit.setBody(2);
    outfit.setLegs(3);
    outfit.setFeet(4);
    outfit.setAddons(5);
    // Both bytes of the mount are set, as are those of the familiar below, so the byte order can
    // be seen: 0x0190 goes out as 9001.
    outfit.setMount(0x0190);
    outfit.setFamiliar(0x0201);
    outfit.setWings(6);
    outfit.setAura(7);
    outfit.setEffect(8);
    outfit.setShader("s");
    return outfit;
}

using OutgoingMessages = OutgoingTest;

TEST_F(OutgoingMessages, MovementFightAndTalkAt1098)
{
    const Position here(100, 100, 7);
    const CreaturePtr target = creatureAt(TargetId, here, 1);
    // Taken before play(), because the expected texts are put together while the list of steps is
    // built.
    const std::string say = modeByte(1098, 1);
    const std::string yell = modeByte(1098, 7);
    const std::string whisper = modeByte(1098, 5);
    LogCapture log;
    // Each step has a name, an action and the bytes it must send, where an empty text means that
    // nothing leaves. The steps share one session and build on each other: attacking the same
    // target again cancels the attack with id 0, and setting the fight mode a second time sends
    // nothing. A walk starts with its number of steps, so north, east and south-west become 03 03
    // 01 06. A creature moved with count 0 goes out with count 1.
    play(1098, {}, {
        {"autoWalk north, east, south-west", [&] { g_game.autoWalk({Kvn::North, Kvn::East, Kvn::SouthWest}, here); },
         "64 03 03 01 06"},
        {"autoWalk of no step", [&] { g_game.autoWalk({}, here); }, ""},
        {"autoWalk of 128 steps", [&] { g_game.autoWalk(std::vector<Kvn::Direction>(128, Kvn::North), here); }, ""},
        {"autoWalk of 127 steps", [&] { g_game.autoWalk(std::vector<Kvn::Direction>(127, Kvn::West), here); },
         "64 7f" + repeated("05", 127)},
        {"walk north", [] { EXPECT_TRUE(g_game.walk(Kvn::North)); }, "65"},
        {"walk with no direction", [] { EXPECT_FALSE(g_game.walk(Kvn::InvalidDirection)); }, ""},
        {"forceWalk south-west", [] { g_game.forceWalk(Kvn::SouthWest); }, "6c"},
        {"forceWalk north-west", [] { g_game.forceWalk(Kvn::NorthWest); }, "6d"},
        {"turn east", [] { g_game.turn(Kvn::East); }, "70"},
        {"turn west", [] { g_game.turn(Kvn::West); }, "72"},
        {"turn north-east", [] { g_game.turn(Kvn::NorthEast); }, ""},
        {"stop", [] { g_game.stop(); }, "69"},
        {"talkChannel 7 on 5", [] { g_game.talkChannel(7, 5, "ab"); }, "96" + yell + "0500 0200 6162"},
        {"talk", [] { g_game.talk("hi"); }, "96" + say + "0200 6869"},
        {"talk of nothing", [] { g_game.talk(""); }, ""},
        {"talk of 255 bytes", [] { g_game.talk(std::string(255, 'a')); }, "96" + say + "ff00" + repeated("61", 255)},
        {"talk of 256 bytes", [] { g_game.talk(std::string(256, 'a')); }, ""},
        {"talkPrivate", [] { g_game.talkPrivate(5, "Al", "x"); }, "96" + whisper + "0200 416c 0100 78"},
        {"talkPrivate to nobody", [] { g_game.talkPrivate(5, "", "x"); }, ""},
        {"move of a creature with count 0", [&] { g_game.move(target, Position(101, 100, 7), 0); },
         "78 6400 6400 07 6300 01 6500 6400 07 01"},
        {"move onto its own place", [&] { g_game.move(target, here, 1); }, ""},
        {"look from the battle list", [&] { g_game.look(target, true); }, "8d 01000010"},
        {"look on the map", [&] { g_game.look(target, false); }, "8c 6400 6400 07 6300 01"},
        {"attack at 1098 carries no sequence", [&] { g_game.attack(target); }, "a1 01000010"},
        {"attack of the target again", [&] { g_game.attack(target); }, "a1 00000000"},
        {"ping without feature 25", [] { g_game.ping(); }, "1d"},
        {"setPVPMode without feature 50", [] { g_game.setPVPMode(1); }, ""},
        {"setFightMode", [] { g_game.setFightMode(1); }, "a0 01 00 01"},
        {"setFightMode unchanged", [] { g_game.setFightMode(1); }, ""},
        {"mount without feature 12", [] { g_game.mount(true); }, ""},
        {"changeMapAwareRange without feature 30", [] { g_game.changeMapAwareRange(9, 7); }, ""},
        {"inspectionObject 2", [] { g_game.inspectionObject(2, 3031, 1); }, ""},
        {"inspectionObject 1", [] { g_game.inspectionObject(1, 3031, 2); }, "cd 01 d70b 02"},
        {"editVipGroups 4", [] { g_game.editVipGroups(4, 1, "x"); }, ""},
        {"editVipGroups 2", [] { g_game.editVipGroups(2, 3, "ab"); }, "df 02 03 0200 6162"},
        {"editVipGroups 3", [] { g_game.editVipGroups(3, 3, "ab"); }, "df 03 03"},
        {"removeVip of an unknown id", [] { g_game.removeVip(5); }, ""},
        {"sendExivaOptions while the server did not allow them", [] {
             // The server has to allow these options first. Until it does the call is dropped,
             // whatever its arguments are.
             g_game.sendExivaOptions(true, false, false, false, false, false, {}, {}, {}, {});
         }, ""},
        {"openWheelOfDestiny for id 0", [] { g_game.openWheelOfDestiny(0); }, ""},
        {"inspectCharacter of id 0", [] { g_game.inspectCharacter(0, 1); }, ""},
        {"sendApplyWheelPoints with 10 points", [] {
             // The points are padded to 36 numbers of 16 bits, here 10 given and 26 zeros. Each of
             // the next four arguments is a single 00 when it is 0, else 01 and its value: 5
             // becomes 01 0500 and 0x0102 becomes 01 0201. One more 00 ends the message.
             g_game.sendApplyWheelPoints({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 5, 0, 0x0102);
         }, "62 0100 0200 0300 0400 0500 0600 0700 0800 0900 0a00" + repeated("0000", 26) + "00 01 0500 00 01 0201 00"},
        {"requestTransactionHistory at 1098", [] { g_game.requestTransactionHistory(3, 20); }, "fe 03000000 14"},
        {"partyShareExperience", [] { g_game.partyShareExperience(true); }, "a8 01"},
        {"cancelAttackAndFollow", [] { g_game.cancelAttackAndFollow(); }, "be"},
    });
    const std::string text = log.text();
    // Two of the silent steps must also say why in the log. A path may have at most 127 steps and
    // a text at most 255 bytes; the steps above try both limits and one more.
    EXPECT_NE(text.find("Auto walk path too great"), std::string::npos);
    EXPECT_NE(text.find("message too large"), std::string::npos);
    // The captured log helps to explain a failure, so it is printed only when there is one.
    if (HasFailure())
        std::cout << text;
}


TEST_F(OutgoingMessages, SequencesCountBelow963AndCarryTheIdFrom963)
{
    // The creatures are kept by the test itself, so both sessions below can use the same two.
    const CreaturePtr first = creatureAt(TargetId, Position(100, 100, 7), 1);
    const CreaturePtr second = creatureAt(OtherId, Position(101, 100, 7), 1);
    // Below 963 the number after the id is a counter: the first attack carries 1 and the second 2,
    // whoever the target is.
    play(962, {32}, {
        {"attack", [&] { g_game.attack(first); }, "a1 01000010 01000000"},
        {"attack another", [&] { g_game.attack(second); }, "a1 02000010 02000000"},
    });
    // The second part needs a new session at another version and an empty event record, as the
    // events are compared as a whole at the end.
    TearDown();
    SetUp();
    // Defined after SetUp so that it belongs to the second session. It writes into the same events
    // table as the fixture's recorder, which puts the target changes in order with the session's
    // own events.
    run(R"(
        function g_game.onAttackingCreatureChange(new, old)
            events[#events + 1] = 'attacking ' .. (new and 'creature' or 'nil') .. ' ' .. (old and 'creature' or 'nil')
        end
    )");
    // From 963 the number is the creature's id. Cancelling sends id 0 but repeats the id last
    // attacked or followed. Attack and follow exclude each other, so attacking during a follow
    // sends two frames, the a2 that ends the follow and then the a1.
    play(963, {32}, {
        {"attack", [&] { g_game.attack(first); }, "a1 01000010 01000010"},
        {"attack another", [&] { g_game.attack(second); }, "a1 02000010 02000010"},
        {"cancelAttack keeps the last id", [&] { g_game.cancelAttack(); }, "a1 00000000 02000010"},
        {"follow", [&] { g_game.follow(first); }, "a2 01000010 01000010"},
        {"attack while following cancels the follow first", [&] { g_game.attack(second); },
         "a2 00000000 01000010|a1 02000010 02000010"},
        {"the server cancels the attack", [] { g_game.processAttackCancel(0); }, "a1 00000000 02000010"},
    });
    // The first attack goes from nil to a creature, the next from creature to creature, and the
    // cancel back to nil. The follow raises no event here. The last pair is the attack made during
    // the follow and its cancelling by the server.
    EXPECT_EQ(events(), "onLogin|onEnterGame|onGameStart|attacking creature nil|attacking creature creature|"
                        "attacking nil creature|attacking creature nil|attacking nil creature|onGameEnd");
}

TEST_F(OutgoingMessages, FeaturesWidenAndGateTheFields)
{
    const Position here(100, 100, 7);
    // The server's 32 00 0000 turns extended opcodes on, which the ping needs to leave as 32 02.
    // The last argument adds contact 9 so that editVip has an entry to change. Counts that are a
    // single byte without these features take two here: 300 is 2c01. The fight mode message gains
    // a fifth byte for the PVP mode, and the outfit gains addons (05) and mount (9001).
    play(1098,
         {Features::FeatureExtendedClientPing, Features::FeaturePlayerMounts, Features::FeaturePlayerAddons, 42, 30,
          39, 104, 58, 40, 113, 75, 50, 96, 52},
         {
             {"ping with feature 25 once extended opcodes are on", [] { g_game.ping(); }, "32 02 0000"},
             {"changeOutfit with features 42, 44 and 12", [] { g_game.changeOutfit(sampleOutfit()); },
              "d3 8000 01 02 03 04 05 9001"},
             {"mount", [] { g_game.mount(true); }, "d4 01"},
             {"changeMapAwareRange", [] { g_game.changeMapAwareRange(9, 7); }, "33 09 07"},
             {"setPVPMode", [] { g_game.setPVPMode(1); }, "a0 02 00 01 01"},
             {"browseField", [&] { g_game.browseField(here); }, "cb 6400 6400 07"},
             {"seekInContainer", [] { g_game.seekInContainer(2, 0x0105); }, "cc 02 0501 00"},
             {"openStore", [] { g_game.openStore(1, "ab"); }, "fa 01 0200 6162"},
             {"editVip with feature 52 and groups", [] { g_game.editVip(9, "d", 4, true, {1, 2}); },
              "de 09000000 0100 64 04000000 01 02 01 02"},
             {"inspectNpcTrade with a u16 count", [] { protocol().sendInspectNpcTrade(3031, 300); },
              "79 d70b 2c01"},
             {"buyItem with a u16 amount", [] { protocol().sendBuyItem(3031, 1, 300, true, false); },
              "7a d70b 01 2c01 01 00"},
             {"sellItem with a u16 amount", [] { protocol().sendSellItem(3031, 0, 2, true); }, "7b d70b 00 0200 01"},
             {"equipItem with a u16 count", [] { protocol().sendEquipItem(3031, 2); }, "77 d70b 0200"},
             {"move with a u16 count", [&] { protocol().sendMove(here, 3031, 2, Position(0xFFFF, 3, 0), 300); },
              "78 6400 6400 07 d70b 02 ffff 0300 00 2c01"},
         },
         {"32 00 0000"}, [] { g_game.processAddVip(9, "Al", 1, "", 0, false, {}); });
}

TEST_F(OutgoingMessages, WithoutFeature52AnEditChangesOnlyTheRecord)
{
    // The contact is added first by the last argument. The edit must then send nothing, and the
    // second step looks at what it left in the local list.
    play(1098, {}, {
        {"editVip", [] { g_game.editVip(9, "friend", 4, true, {3}); }, ""},
        {"the record changed", [] {
             // Stops this step when the contact is missing, since at(9) below would throw.
             ASSERT_EQ(g_game.getVips().count(9), 1u);
             const Vip& vip = g_game.getVips().at(9);
             EXPECT_EQ(vip.description, "friend");
             EXPECT_EQ(vip.iconId, 4u);
             EXPECT_TRUE(vip.notifyAtLogin);
             // The new groups replace the old ones: the contact was added with none and now has
             // just group 3.
             EXPECT_EQ(vip.groups, std::vector<uint8_t>{3});
         }, ""},
        {"ping without extended opcodes", [] { g_game.ping(); }, "1d"},
    }, {}, [] { g_game.processAddVip(9, "Al", 1, "", 0, false, {}); });
}

TEST_F(OutgoingMessages, AnExtendedPingWaitsForExtendedOpcodes)
{
    LogCapture log;
    // The server sends no message that turns extended opcodes on. With the feature set, ping does
    // not fall back to the plain 1d: nothing leaves, and the log gives the reason.
    play(1098, {Features::FeatureExtendedClientPing}, {{"ping", [] { g_game.ping(); }, ""}});
    const std::string text = log.text();
    EXPECT_NE(text.find("Unable to send extended opcode 2, extended opcodes are not enabled"), std::string::npos);
    if (HasFailure())
        std::cout << text;
}

TEST_F(OutgoingMessages, VersionsChooseTheLayouts)
{
    struct Case
    {
        uint16_t version;
        std::vector<int> features;
        std::vector<OutgoingStep> steps;
    };
    // The versions lie on both sides of a change in layout. The transaction history is a 16-bit
    // and then a 32-bit number at 1096, and a 32-bit number and then a byte at 1100. The market
    // request gains its first byte above 1250. An outfit without features has a one-byte look type
    // at 900, while at 1334 with its features the type takes two bytes and familiar, wings, aura,
    // effect and shader follow the mount.
    const std::vector<Case> cases = {
        {1096, {}, {
            {"requestTransactionHistory at 1096", [] { g_game.requestTransactionHistory(3, 20); }, "fe 0300 14000000"},
            {"partyShareExperience keeps its zero byte", [] { g_game.partyShareExperience(false); }, "a8 00"},
        }},
        {900, {}, {
            {"partyShareExperience below 910", [] { g_game.partyShareExperience(true); }, "a8 01 00"},
            {"changeOutfit with no feature", [] { g_game.changeOutfit(sampleOutfit()); }, "d3 80 01 02 03 04"},
        }},
        {1100, {}, {
            {"requestTransactionHistory at 1100", [] { g_game.requestTransactionHistory(3, 20); }, "fe 03000000 14"},
        }},
        {1250, {}, {
            {"browseMarket at 1250", [] { g_game.browseMarket(3, 3031, 1); }, "f5 d70b"},
        }},
        {1281, {}, {
            {"browseMarket above 1250", [] { g_game.browseMarket(3, 3031, 1); }, "f5 03 d70b"},
            {"browseMarket of nothing", [] { g_game.browseMarket(1, 0, 1); }, "f5 01"},
            {"sendExivaOptions once allowed", [] {
                 // Six flags of one byte come first and then four lists, each with a 16-bit count
                 // before its strings. {"a"} becomes 0100 0100 61, an empty list is 0000, and
                 // {"b", "c"} is 0200 0100 62 0100 63.
                 g_game.sendExivaOptions(true, false, true, false, false, true, {"a"}, {}, {}, {"b", "c"});
             }, "ca 01 00 01 00 00 01 0100 0100 61 0000 0000 0200 0100 62 0100 63"},
        }},
        {1334, {Features::FeaturePlayerMounts, Features::FeaturePlayerAddons, 42, 123, 118}, {
            {"changeOutfit at 1334 with every feature", [] { g_game.changeOutfit(sampleOutfit()); },
             "d3 00 8000 01 02 03 04 05 9001 00000000 01 0102 00 0600 0700 0800 0100 73"},
            {"sendQuickLoot from 1332", [] { g_game.sendQuickLoot(1, nullptr); }, "8f 01 0000 0000 00 0000 00"},
            {"sendQuickLoot kind 2", [] { g_game.sendQuickLoot(2, nullptr); }, "8f 02 0000 0000 00"},
        }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        play(c.version, c.features, c.steps);
        // Every case plays a session of its own, so the fixture is renewed after each one.
        TearDown();
        SetUp();
    }
}


TEST_F(OutgoingMessages, OpenTakesTheLowestFreeContainerIdAndUseAddressesTheInventory)
{
    // Opening raises the container's events.
    g_lua.registerClass<Item, Thing>();
    g_lua.registerClass<Container>();
    const ItemPtr bag = Item::create(0);
    // Gives the item a place on the map, which the open message names: position 100,100,7, item id
    // 0 and stack position 2. An item without a place is addressed through the inventory, as a
    // later step shows.
    bag->setPosition(Position(100, 100, 7), 2);
    bag->setStackPos(2);
    // Opens a container the way a server message would, so the steps can choose which ids are
    // taken.
    const auto openContainer = [](uint8_t id) {
        g_game.processOpenContainer(id, Item::create(0), "bag", 8, false, {}, true, false, 0, 0);
    };
    // The last byte sent is the id chosen for the container, and open() returns the same number.
    // With 0 and 1 taken it is 2. Giving a container to replace reuses that container's id and
    // does not look for a free one. Opening nothing returns -1 and sends nothing.
    play(1098, {}, {
        {"open with containers 0 and 1 open", [&] { EXPECT_EQ(g_game.open(bag, nullptr), 2); },
         "82 6400 6400 07 0000 02 02"},
        {"open with containers 0 and 2 open", [&] {
             // Leaves ids 0 and 2 taken, so the gap at 1 must be filled before 3 is considered.
             g_game.processCloseContainer(1);
             openContainer(2);
             EXPECT_EQ(g_game.open(bag, nullptr), 1);
         }, "82 6400 6400 07 0000 02 01"},
        {"open in place of a container", [&] { EXPECT_EQ(g_game.open(bag, g_game.getContainer(2)), 2); },
         "82 6400 6400 07 0000 02 02"},
        {"open of nothing", [] { EXPECT_EQ(g_game.open(nullptr, nullptr), -1); }, ""},
        {"use of an item without a place", [] { g_game.use(Item::create(0)); }, "82 ffff 0000 00 0000 ff 01"},
        {"close", [] { g_game.close(g_game.getContainer(2)); }, "87 02"},
        {"openParent", [] { g_game.openParent(g_game.getContainer(2)); }, "88 02"},
        {"refreshContainer", [] { g_game.refreshContainer(g_game.getContainer(0)); }, "ca 00"},
        {"useInventoryItem of an unknown type", [] { g_game.useInventoryItem(3031); }, ""},
        {"sendUseItem from the inventory", [] { protocol().sendUseItem(Position(0xFFFF, 0, 0), 3031, 0, 0); },
         "82 ffff 0000 00 d70b 00 00"},
    }, {}, [&] {
        // Containers 0 and 1 must be open before the first step asks for a free id.
        openContainer(0);
        openContainer(1);
    });
}

TEST_F(OutgoingMessages, ADebugReportLeavesWhileLoggingIn)
{
    useVersion(1098, {Features::FeatureAccountNames});
    // The mutex and both results are declared before the server, whose handler holds references to
    // them.
    std::mutex mutex;
    bool loggedIn = false;
    std::optional<std::string> report;
    GameTestServer server(frameFormat(1098, false), [&](GameTestConnection& peer) {
        const bool received = receiveGameLogin(peer, {false, std::nullopt}).has_value();
        {
            // The lock is released before readBody, which waits for the client. Held any longer,
            // it would block the test thread's poll of loggedIn.
            std::lock_guard lock(mutex);
            loggedIn = received;
        }
        // A login or report that fails to arrive is stored as "none", so the second poll ends and
        // the comparison shows the failure.
        const std::optional<std::string> body = received ? peer.readBody() : std::nullopt;
        std::lock_guard lock(mutex);
        report = body ? gameHex(*body) : "none";
    });
    login(server);
    // From here on the server has the login but has not answered it, so the client is connected
    // without being in the game.
    ASSERT_TRUE(pollUntil([&] {
        std::lock_guard lock(mutex);
        return loggedIn;
    }));
    EXPECT_FALSE(g_game.canPerformGameAction());
    // Tried before the report: had it been sent, it would be the first body the server reads and
    // the comparison below would fail.
    g_game.talk("not sent");
    g_game.debugReport("a", "b", "c", "d");
    ASSERT_TRUE(pollUntil([&] {
        std::lock_guard lock(mutex);
        return report.has_value();
    }));
    // The expected text goes through gameBytes and gameHex so that both sides have the same
    // spacing.
    EXPECT_EQ(*report, gameHex(gameBytes("e8 0100 61 0100 62 0100 63 0100 64")));
}

TEST_F(OutgoingMessages, OfflineNothingLeaves)
{
    // There is no server and no login in this test. Each action has to give up by itself, with
    // false or -1 where it returns a value.
    EXPECT_FALSE(g_game.walk(Kvn::North));
    EXPECT_EQ(g_game.open(Item::create(0), nullptr), -1);
    g_game.talk("hi");
    g_game.attack(creatureAt(TargetId, Position(100, 100, 7), 1));
    // An attack that cannot be sent must not be remembered as the current target either.
    EXPECT_FALSE(g_game.getAttackingCreature());
}


TEST_F(OutgoingMessages, EveryOtherBuilderAt1098)
{
    const Position here(100, 100, 7);
    // All steps run in one session, with the frames of a step joined by "|". Logging out comes
    // last because it ends the session. Numbers go out low byte first, so item 3031 is d70b, and a
    // string has a 16-bit length before it. Several builders pick their fields by an argument: a
    // house auction of kind 8, a forge request of action 2 and a store purchase of kind 0 send
    // little more than that number.
    play(1098, {}, {
        {"stashStowItem of one stack", [&] { g_game.stashStowItem(here, 3031, 5, 2, 0); },
         "28 00 6400 6400 07 d70b 02 05000000"},
        {"stashStowItem of a container", [&] { g_game.stashStowItem(here, 3031, 5, 2, 1); }, "28 01 6400 6400 07 d70b 02"},
        {"stashWithdraw", [] { g_game.stashWithdraw(3031, 5, 1); }, "28 03 d70b 05000000 01"},
        {"sendStatusTrackerBestiary", [] { g_game.sendStatusTrackerBestiary(7, true); }, "2a 0700 01"},
        {"sendPartyAnalyzerPriceValue", [] { g_game.sendPartyAnalyzerPriceValue(); }, "2b 02"},
        {"imbuementDurations", [] { g_game.imbuementDurations(true); }, "60 01"},
        {"openWheel", [] { g_game.openWheel(9); }, "61 09000000"},
        {"applyWheelOfDestiny", [] { g_game.applyWheelOfDestiny({1, 2}, {0, 3}); }, "62 0100 0200 00 01 0300"},
        {"sendGmTeleport", [&] { g_game.sendGmTeleport(here); }, "73 6400 6400 07"},
        {"equipItemId without feature 86", [] { g_game.equipItemId(3031, 2); }, "77 d70b 02"},
        {"closeNpcTrade", [] { g_game.closeNpcTrade(); }, "7c"},
        {"inspectTrade", [] { g_game.inspectTrade(true, 3); }, "7e 01 03"},
        {"acceptTrade, rejectTrade", [] { g_game.acceptTrade(); g_game.rejectTrade(); }, "7f|80"},
        {"useWith on a creature", [&] { protocol().sendUseOnCreature(here, 3031, 1, 5); },
         "84 6400 6400 07 d70b 01 05000000"},
        {"useWith on a thing", [&] { protocol().sendUseItemWith(here, 3031, 1, here, 3032, 2); },
         "83 6400 6400 07 d70b 01 6400 6400 07 d80b 02"},
        {"rotate and wrap", [&] { protocol().sendRotateItem(here, 3031, 1); protocol().sendWrapItem(here, 3031, 1); },
         "85 6400 6400 07 d70b 01|8b 6400 6400 07 d70b 01"},
        {"editText", [] { g_game.editText(9, "t"); }, "89 09000000 0100 74"},
        {"editList swaps its first fields", [] { g_game.editList(9, 2, "t"); }, "8a 02 09000000 0100 74"},
        {"requestQuickLootBlackWhiteList", [] { g_game.requestQuickLootBlackWhiteList(1, 2, {5, 6}); },
         "91 01 0200 0500 0600"},
        {"sendQuickLoot below 1332", [] { g_game.sendQuickLoot(1, nullptr); }, "8f 0000 0000 00 0000 00"},
        {"openContainerQuickLoot", [&] { g_game.openContainerQuickLoot(0, 4, here, 3031, 1, false); },
         "90 00 04 6400 6400 07 d70b 01"},
        {"channels", [] {
             // Eight calls make seven frames, because excluding an empty name at the end sends
             // nothing.
             g_game.requestChannels();
             g_game.joinChannel(5);
             g_game.leaveChannel(5);
             g_game.openPrivateChannel("a");
             g_game.closeNpcChannel();
             g_game.openOwnChannel();
             g_game.inviteToOwnChannel("a");
             g_game.excludeFromOwnChannel("");
         }, "97|98 0500|99 0500|9a 0100 61|9e|aa|ab 0100 61"},
        {"rule violations", [] {
             // Opening and closing name the reporter, while cancelling is a bare opcode.
             g_game.openRuleViolation("a");
             g_game.closeRuleViolation("a");
             g_game.cancelRuleViolation();
         }, "9b 0100 61|9c 0100 61|9d"},
        {"party", [] {
             // Each creature id takes four bytes. Leaving the party needs none.
             g_game.partyInvite(1);
             g_game.partyJoin(2);
             g_game.partyRevokeInvitation(3);
             g_game.partyPassLeadership(4);
             g_game.partyLeave();
         }, "a3 01000000|a4 02000000|a5 03000000|a6 04000000|a7"},
        {"sendCyclopediaHouseAuction 3", [] { g_game.sendCyclopediaHouseAuction(3, 1, 2, 3, "a"); },
         "ad 03 01000000 02000000 0100 61 0300000000000000"},
        {"sendCyclopediaHouseAuction 8", [] { g_game.sendCyclopediaHouseAuction(8, 1, 2, 3, "a"); }, "ad 08"},
        {"bosstiary", [] {
             g_game.requestBosstiaryInfo();
             g_game.requestBossSlootInfo();
             // The slot goes out as one byte and the boss id as four.
             g_game.requestBossSlotAction(1, 7);
         }, "ae|af|b0 01 07000000"},
        {"requestHighscore", [] { g_game.requestHighscore(1, 2, 3, "w", 4, 5, 6, 7); },
         "b1 01 02 03000000 0100 77 04 05 0600 07"},
        {"forgeRequest of a fusion", [] { g_game.forgeRequest(0, true, 1, 2, 3, false, true); },
         "bf 00 01 0100 02 0300 00 01"},
        {"forgeRequest of another action", [] { g_game.forgeRequest(2, true, 1, 2, 3, false, true); }, "bf 02"},
        {"sendForgeBrowseHistoryRequest", [] { g_game.sendForgeBrowseHistoryRequest(3); }, "c0 03"},
        {"inspectionNormalObject", [&] { g_game.inspectionNormalObject(here); }, "cd 00 6400 6400 07"},
        {"inspectCharacter", [] { g_game.inspectCharacter(5, 1); }, "ce 01 05000000"},
        {"requestBless", [] { g_game.requestBless(); }, "cf"},
        {"sendRequestTrackerQuestLog below 1410", [] { g_game.sendRequestTrackerQuestLog({{2, "b"}, {1, "a"}}); },
         "d0 02 0100 0200"},
        {"requestOutfit", [] { g_game.requestOutfit(); }, "d2"},
        {"imbuing", [] {
             // The slot is one byte, the imbuement id four and the last flag one. Clearing names
             // just the slot, and closing the window has no fields.
             g_game.applyImbuement(1, 2, true);
             g_game.clearImbuement(1);
             g_game.closeImbuingWindow();
         }, "d5 01 02000000 01|d6 01|d7"},
        {"rewards", [] {
             g_game.sendOpenRewardWall();
             g_game.requestOpenRewardHistory();
             // The map of items is written as a count of entries, then a 16-bit item id and a
             // one-byte amount for each: one entry of two items 7 gives 01 0700 02.
             g_game.requestGetRewardDaily(1, {{7, 2}});
         }, "d8|d9|da 01 01 0700 02"},
        {"addVip", [] { g_game.addVip("a"); }, "dc 0100 61"},
        {"bestiary", [] {
             g_game.requestBestiary();
             // The flag chooses what follows it: false sends the name, true sends a 16-bit count
             // and the list of ids. The argument that is not chosen is left out.
             g_game.requestBestiaryOverview("c", false, {});
             g_game.requestBestiaryOverview("", true, {4});
             g_game.requestBestiarySearch(4);
             g_game.BuyCharmRune(1, 2, 3);
         }, "e1|e2 00 0100 63|e2 01 0100 0400|e3 0400|e4 01 02 0300"},
        {"requestCharacterInfo of deaths", [] { g_game.requestCharacterInfo(5, 3, 10, 2); },
         "e5 05000000 03 0a00 0200"},
        {"reportBug", [] { g_game.reportBug("b"); }, "e6 03 0100 62"},
        {"reportRuleViolation", [] { g_game.reportRuleViolation("t", 1, 2, "c", "s", 3, true); },
         "e7 0100 74 01 02 0100 63 0100 73 0300 01"},
        {"gemAction 4", [] { g_game.gemAction(4, 1, 2); }, "e7 04 01 02"},
        {"prey", [] {
             // The second argument decides how the third is sent: as one byte for 2, as two bytes
             // for 4, and not at all for 1.
             g_game.preyAction(1, 2, 3);
             g_game.preyAction(1, 4, 0x0102);
             g_game.preyAction(1, 1, 3);
             g_game.preyRequest();
             // Sends the same bare opcode as preyRequest, hence ed twice.
             g_game.openPortableForgeRequest();
         }, "eb 01 02 03|eb 01 04 0201|eb 01 01|ed|ed"},
        {"transferCoins", [] { g_game.transferCoins("a", 300); }, "ef 0100 61 2c010000"},
        {"quests", [] { g_game.requestQuestLog(); g_game.requestQuestLine(3); }, "f0|f1 0300"},
        {"requestItemInfo", [] { protocol().sendRequestItemInfo(3031, 1, 2); }, "f3 01 d70b 02"},
        {"leaveMarket", [] { g_game.leaveMarket(); }, "f4"},
        {"market offers", [] {
             // The third argument, 2, is not sent at this version. The amount takes two bytes, the
             // price eight and the last flag one.
             g_game.createMarketOffer(1, 3031, 2, 3, 4, 0);
             g_game.cancelMarketOffer(5, 6);
             // Accepting sends the same two fields as cancelling, four and two bytes, and adds a
             // 16-bit amount.
             g_game.acceptMarketOffer(5, 6, 7);
         }, "f6 01 d70b 0300 0400000000000000 00|f7 05000000 0600|f8 05000000 0600 0700"},
        {"answerModalDialog", [] { g_game.answerModalDialog(9, 1, 2); }, "f9 09000000 01 02"},
        {"openStore without feature 75", [] { g_game.openStore(1, "a"); }, "fa"},
        {"store requests", [] {
             // All six share opcode fb, and the byte after it, 00 to 05, says which request it is
             // and so which fields follow.
             g_game.sendRequestStoreHome();
             g_game.sendRequestStorePremiumBoost();
             g_game.requestStoreOffers("a", "b", 1, 2);
             g_game.sendRequestUsefulThings(3);
             g_game.sendRequestStoreOfferById(4, 5, 6);
             g_game.sendRequestStoreSearch("s", 7, 8);
         }, "fb 00|fb 01 01|fb 02 0100 61 0100 62 01 02|fb 03 03|fb 04 04000000 05 06|fb 05 0100 73 07 08"},
        {"buyStoreOffer 5", [] { g_game.buyStoreOffer(9, 5, "n", 2, "l"); }, "fc 09000000 05 0100 6e 02 0100 6c"},
        {"buyStoreOffer 0", [] { g_game.buyStoreOffer(9, 0, "n", 2, "l"); }, "fc 09000000 00"},
        {"openTransactionHistory", [] { g_game.openTransactionHistory(10); }, "fd 0a"},
        {"sendTyping", [] { g_game.sendTyping(true); }, "38 01"},
        {"logout", [] { g_game.safeLogout(); }, "14"},
    });
}

}
