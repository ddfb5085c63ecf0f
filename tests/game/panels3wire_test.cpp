// The market, coin and store messages parsed without a session: with no
// local player, and with category lists too long to hand to Lua.
#include <string>

#include "common/logcapture.h"
#include "features/gamefeatures.h"
#include "game/game.h"
#include "lua/luainterface.h"
#include "wiretest.h"

namespace {

using namespace wiretypes;

class TradeWireTest : public WireTest
{
protected:
    void SetUp() override
    {
        WireTest::SetUp();
        run(R"(
            local function record(name)
                return function(...)
                    local words = { name }
                    for _, value in ipairs({ ... }) do
                        local n = 0; if type(value) == 'table' then for _ in pairs(value) do n = n + 1 end end
                        words[#words + 1] = type(value) == 'table' and ('#' .. n) or tostring(value)
                    end
                    events[#events + 1] = table.concat(words, ' ')
                end
            end
            for _, name in ipairs({ 'onResourcesBalanceChange', 'onPlayerGoods', 'onMarketEnter',
                                    'onParseStoreGetCategories', 'onTutorialHint' }) do
                g_game[name] = record(name)
            end
        )");
    }
    static void useSessionVersion(uint16_t version, const std::vector<int>& features)
    {
        g_gameFeatures.setClientVersion(version);
        g_gameFeatures.setProtocolVersion(version);
        for (const int feature : features)
            g_gameFeatures.enableFeature(feature);
    }
    // `tops` top-level categories named "A", then `subs` naming it as parent.
    static std::string categories(int tops, int subs)
    {
        std::string hex = "fb " + u16(tops + subs) + " ";
        for (int i = 0; i < tops; ++i)
            hex += str("A") + " 00 " + str("") + " ";
        for (int i = 0; i < subs; ++i)
            hex += str("B") + " 00 " + str("A") + " ";
        return hex;
    }
};

} // namespace

TEST_F(TradeWireTest, WithoutALocalPlayerBalancesAreReadAndNothingIsStored)
{
    ASSERT_FALSE(g_game.getLocalPlayer());
    useSessionVersion(1310, {92});
    // Each message is read whole: the hint after it still arrives.
    parse("df 01 " + u32(10) + " " + u32(20) + " " + u32(30) + " " + u32(40) + " dc 01");
    parse("7b 01 " + u16(Common) + " 03 dc 02");
    useSessionVersion(1098, {});
    parse("f6 " + u32(1000) + " " + u32(0) + " 05 " + u16(1) + " " + u16(Common) + " " + u16(7) + " dc 03");
    EXPECT_EQ(events(), "onGameStart|onTutorialHint 1|onPlayerGoods 0 #1|onTutorialHint 2|onMarketEnter #1 5 1000 0|onTutorialHint 3");
}

TEST_F(TradeWireTest, ACategoryListOfMoreThan65535EntriesWithItsNestedOnesIsAParseError)
{
    useSessionVersion(1310, {});
    // 128 x (1 + 2 x 255) = 65408 entries: handed to Lua as 128 x 256 in
    // the list, each top-level one holding 255.
    parse(categories(128, 255) + "dc 01");
    EXPECT_EQ(events(), "onGameStart|onParseStoreGetCategories #32768|onTutorialHint 1");

    // 129 x 511 = 65919: the rest of the message is dropped.
    LogCapture log;
    parse(categories(129, 255) + "dc 02");
    EXPECT_EQ(log.count("ProtocolGame::parseStoreCategories: too many categories"), 1) << log.text();
    EXPECT_EQ(events(), "onGameStart|onParseStoreGetCategories #32768|onTutorialHint 1");
}
