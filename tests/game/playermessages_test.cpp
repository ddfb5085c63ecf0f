// The local player's messages: stats, skills, inventory counts, modes,
// resources and the walk wait, from a session at the loopback server; and
// the compact count.
#include <fmt/format.h>

#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"
#include "wiretest.h"
#include "world/localplayer.h"

namespace {

using namespace wiretypes;

class PlayerMessageTest : public WireTest
{
protected:
    // A session's local player, which the test protocol then also uses.
    void SetUp() override
    {
        WireTest::SetUp();
        playSession({}, [] { return sawEvent("onGameStart"); });
        run(R"(
            local function record(name)
                return function(...)
                    local words = { name }
                    for _, value in ipairs({ ... }) do words[#words + 1] = tostring(value) end
                    events[#events + 1] = table.concat(words, ' ')
                end
            end
            for _, name in ipairs({ 'updateInventoryItems', 'onFightModeChange', 'onChaseModeChange',
                                    'onSafeFightChange', 'onPVPModeChange', 'onSpellCooldown' }) do
                g_game[name] = record(name)
            end
        )");
        // The test protocol's first message starts its game: a notice.
        parse("9d " + u32(0));
        clearEvents();
    }
    // Versions changed during the session, as a recorded session would.
    static void useSessionVersion(uint16_t version, const std::vector<int>& features)
    {
        g_gameFeatures.setClientVersion(version);
        g_gameFeatures.setProtocolVersion(version);
        for (const int feature : features)
            g_gameFeatures.enableFeature(feature);
    }
    // The recorder keeps its table: it is emptied in place.
    static void clearEvents() { run("for i = #events, 1, -1 do events[i] = nil end"); }
    static const LocalPlayerPtr& player() { return g_game.getLocalPlayer(); }
    static std::string u64(uint64_t value) { return u32(value & 0xffffffff) + " " + u32(value >> 32); }
};


} // namespace

TEST_F(PlayerMessageTest, TheSkillsMessageAt1310WithFeatures9And29Holds57Bytes)
{
    useSessionVersion(1310, {9, 29});
    // Magic level 40 at 50.00 %, base 35; skill n at level 10 + n, base 5 + n, 25.00 %.
    std::string skills = u16(40) + " " + u16(35) + " " + u16(0) + " " + u16(5000);
    for (int n = 0; n < 7; ++n)
        skills += " " + u16(10 + n) + fmt::format(" {:02x} ", 5 + n) + u16(0) + " " + u16(2500);
    ASSERT_EQ(gameBytes(skills).size(), 57u);
    LogCapture log;
    // The walk wait after it is read in step.
    parse("a1 " + skills + " b6 " + u16(300));
    EXPECT_EQ(log.count("Unhandled"), 0) << log.text();
    EXPECT_EQ(player()->getMagicLevel(), 40);
    EXPECT_EQ(player()->getMagicLevelPercent(), 50);
    EXPECT_EQ(player()->getBaseMagicLevel(), 35);
    for (int n = 0; n < 7; ++n) {
        const auto skill = static_cast<Kvn::Skill>(n);
        EXPECT_EQ(player()->getSkillLevel(skill), 10 + n) << n;
        EXPECT_EQ(player()->getSkillBaseLevel(skill), 5 + n) << n;
        EXPECT_EQ(player()->getSkillLevelPercent(skill), 25) << n;
    }
    EXPECT_TRUE(player()->isWalkLocked());
}

TEST_F(PlayerMessageTest, StatsAreSetAfterTheWholeMessageWithTheirVersionsCapacity)
{
    // 1098 without features: health 150 of 200, free capacity 12345,
    // experience 1000, level 5 at 50 %, mana 40 of 60, magic level 7 at
    // 33 %, store boost 30 and its trailing byte.
    const std::string stats = "a0 " + u16(150) + " " + u16(200) + " " + u16(12345) + " " + u32(1000) + " 05 32 " +
                              u16(40) + " " + u16(60) + " 07 21 " + u16(30) + " 00";
    parse(stats);
    EXPECT_EQ(player()->getHealth(), 150u);
    EXPECT_EQ(player()->getMaxHealth(), 200u);
    EXPECT_EQ(player()->getFreeCapacity(), 123u);
    EXPECT_EQ(player()->getExperience(), 1000u);
    EXPECT_EQ(player()->getLevel(), 5);
    EXPECT_EQ(player()->getLevelPercent(), 50);
    EXPECT_EQ(player()->getMana(), 40u);
    EXPECT_EQ(player()->getMagicLevel(), 7);
    EXPECT_EQ(player()->getBaseMagicLevel(), 7) << "without feature 9 the level again";
    EXPECT_EQ(player()->getStoreExpBoostTime(), 30);

    useSessionVersion(772, {});
    // Before 1097 there is no store boost.
    parse("a0 " + u16(150) + " " + u16(200) + " " + u16(12345) + " " + u32(1000) + " 05 32 " + u16(40) + " " +
          u16(60) + " 07 21");
    EXPECT_EQ(player()->getFreeCapacity(), 12345u);

    // A message that ends early sets nothing.
    parse("a0 " + u16(1) + " " + u16(2));
    EXPECT_EQ(player()->getHealth(), 150u);
}

TEST_F(PlayerMessageTest, CompactCountsTakeOneTwoOrFourBytes)
{
    const struct
    {
        const char* hex;
        uint32_t count;
    } cases[] = {{"3f", 63}, {"41 02", 258}, {"7f ff", 16383}, {"85 01 00 00", 65536}, {"ff ff ff ff", 16777215}};
    for (const auto& c : cases) {
        const std::string bytes = gameBytes(c.hex);
        const auto message = std::make_shared<InputMessage>();
        message->fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(ProtocolGame::readCompactCount(message), c.count) << c.hex;
        EXPECT_TRUE(message->eof()) << c.hex;
    }
}

TEST_F(PlayerMessageTest, InventoryCountsAreSummedPerItemAndTier)
{
    // Coins have no classification: their tiers count as 0.
    parse("f5 " + u16(3) + " " + u16(Coins) + " 03 " + u16(5) + " " + u16(Coins) + " 01 " + u16(7) + " " +
          u16(Common) + " 00 " + u16(65535));
    EXPECT_EQ(player()->getInventoryCount(Coins, 0), 12u);
    EXPECT_EQ(player()->getInventoryCount(Common, 0), 65535u);
    EXPECT_EQ(events(), "updateInventoryItems");

    // From 1500 the counts are compact.
    useSessionVersion(1500, {});
    parse("f5 " + u16(1) + " " + u16(Common) + " 00 85 01 00 00");
    EXPECT_EQ(player()->getInventoryCount(Common, 0), 65536u);
}

TEST_F(PlayerMessageTest, AnInventoryListAbove10000EntriesIsRefusedWithTheRestOfItsMessage)
{
    std::string entries;
    for (int i = 0; i < ProtocolGame::MaxInventoryEntries; ++i)
        entries += u16(Common) + " 00 " + u16(1) + " ";
    {
        LogCapture log;
        parse("f5 " + u16(10000) + " " + entries);
        EXPECT_EQ(log.count("exceeds maximum"), 0) << log.text();
    }
    EXPECT_EQ(player()->getInventoryCount(Common, 0), 10000u);

    // Its entries would otherwise run as messages: here a walk wait.
    LogCapture log;
    parse("f5 " + u16(10001) + " b6 " + u16(300));
    EXPECT_EQ(log.count("WARNING: [game_actionBar][parsePlayerInventory]: inventory size 10001 exceeds maximum "
                        "allowed 10000"),
              1)
        << log.text();
    EXPECT_FALSE(player()->isWalkLocked());
    EXPECT_EQ(player()->getInventoryCount(Common, 0), 10000u);
}

TEST_F(PlayerMessageTest, ModesResourcesAndCooldownsReachTheGame)
{
    parse("a7 01 02 01");
    EXPECT_EQ(events(), "onFightModeChange 1|onChaseModeChange 2|onSafeFightChange true|onPVPModeChange 0");
    clearEvents();
    g_gameFeatures.enableFeature(50);
    parse("a7 03 00 00 02");
    EXPECT_EQ(events(), "onFightModeChange 3|onChaseModeChange 0|onSafeFightChange false|onPVPModeChange 2");
    EXPECT_EQ(g_game.getPVPMode(), 2);

    // Types 30 to 33 are u32, the others u64.
    parse("ee 1f " + u32(70000) + " ee 28 " + u64(5000000000ull));
    EXPECT_EQ(player()->getResourceBalance(static_cast<Kvn::ResourceTypes_t>(31)), 70000u);
    EXPECT_EQ(player()->getResourceBalance(static_cast<Kvn::ResourceTypes_t>(40)), 5000000000ull);

    clearEvents();
    parse("a4 07 " + u32(2000));
    g_gameFeatures.enableFeature(91);
    parse("a4 " + u16(300) + " " + u32(1000));
    EXPECT_EQ(events(), "onSpellCooldown 7 2000|onSpellCooldown 300 1000");

    parse("a2 05");
    EXPECT_EQ(player()->getStates(), 5u);
}
