// The coin balances, store purchases and the player and NPC trades as the
// events they raise, through the panel harness.
#include "panelharness.h"

namespace {

using namespace panelitems;
using namespace panelhex;

class TradeMessages : public PanelHarness
{
};

} // namespace

// The event's arguments are the new balance, the old one and the type. Balances start at 0, so the
// first message reports 0 as the old value.
TEST_F(TradeMessages, CoinBalancesTakeTheirVersionsFieldsAndRaiseOnlyChanges)
{
    const std::string four = u32(10) + u32(20) + u32(30) + u32(40);
    // A message repeated in the same input must be consumed whole yet stay silent. Where 20
    // becomes 21, type 90 is unchanged and only (21, 20, 91) is added.
    check({
        {"flag 0 is one byte", 1310, {}, "df 00", ""},
        {"1100: types 90 and 91", 1100, {}, "df 01" + u32(10) + u32(20),
         "onResourcesBalanceChange(10, 0, 90)\nonResourcesBalanceChange(20, 0, 91)"},
        {"1281: and 92", 1281, {}, "df 01" + u32(10) + u32(20) + u32(30),
         "onResourcesBalanceChange(10, 0, 90)\nonResourcesBalanceChange(20, 0, 91)\nonResourcesBalanceChange(30, 0, 92)"},
        {"feature 92: and 93; the same balances again raise nothing", 1281, {92}, "df 01" + four + "df 01" + four,
         "onResourcesBalanceChange(10, 0, 90)\nonResourcesBalanceChange(20, 0, 91)\nonResourcesBalanceChange(30, 0, 92)\n"
         "onResourcesBalanceChange(40, 0, 93)"},
        {"one changed balance raises one event", 1100, {}, "df 01" + u32(10) + u32(20) + "df 01" + u32(10) + u32(21),
         "onResourcesBalanceChange(10, 0, 90)\nonResourcesBalanceChange(20, 0, 91)\nonResourcesBalanceChange(21, 20, 91)"},
    });
}

// Up to 1290 the coins come with the purchase result; from 1291 0xF2 carries them and 0xFE ends
// after its text.
TEST_F(TradeMessages, TheCoinUpdateAndThePurchaseResultFollowTheStoreOf1291)
{
    // Of 0xF2 only 100 and 200 reach the event; 07, 08, 300 and feature 92's 400 are read and
    // dropped. At 1290 the text precedes the coins on the wire, but the coin event is raised
    // first.
    check({
        {"0xF2 at 1290 is one byte", 1290, {}, "f2 01", ""},
        {"0xF2 at 1291 with flag 0", 1291, {}, "f2 00", ""},
        {"0xF2 at 1291", 1291, {}, "f2 01 07 08" + u32(100) + u32(200) + u32(300), "onParseStoreGetCoin(100, 200)"},
        {"0xF2 with feature 92 reads one more u32", 1291, {92}, "f2 01 07 08" + u32(100) + u32(200) + u32(300) + u32(400),
         "onParseStoreGetCoin(100, 200)"},
        {"0xFE at 1290: the coins, then the status", 1290, {}, "fe 00" + str("Done") + u32(5) + u32(6),
         "onParseStoreGetCoin(5, 6)\nonParseStoreGetPurchaseStatus(\"Done\")"},
        {"0xFE at 1291: the status only", 1291, {}, "fe 00" + str("Done"), "onParseStoreGetPurchaseStatus(\"Done\")"},
    });
}

TEST_F(TradeMessages, TradeOffersCarryTheFormattedNameAndTheItems)
{
    // Only the stackable item has a count byte; the plain one counts as 1.
    const std::string items = "02" + u16(Plain) + u16(Stackable) + "05";
    check({
        {"own offer, feature 22", 1098, {22}, "7d" + str("ann of the sea") + items,
         "onOwnTrade(\"Ann Of The Sea\", {Item(100, 1), Item(101, 5)})"},
        {"counter offer, no feature 22", 1098, {}, "7e" + str("ann of the sea") + items,
         "onCounterTrade(\"ann of the sea\", {Item(100, 1), Item(101, 5)})"},
    });
}

// The NPC's name, the u16 and the currency text are consumed, but the event gets the goods alone.
TEST_F(TradeMessages, NpcGoodsKeepTheirNameAndCurrencyFromLua)
{
    const std::string good = u16(Stackable) + "05" + str("coin") + u32(10) + u32(20) + u32(30);
    // Each good has a count byte, even the plain one, whose 00 still gives Item(100, 1).
    check({
        {"1310 with feature 5: a name, a currency, u16 count", 1310, {5}, "7a" + str("Trader Tom") + u16(7) + str("gold") + u16(1) + good,
         "onOpenNpcTrade({{Item(101, 5), \"coin\", 10, 20, 30}})"},
        {"860: a u8 count", 860, {}, "7a 02" + good + u16(Plain) + "00" + str("x") + u32(0) + u32(0) + u32(1),
         "onOpenNpcTrade({{Item(101, 5), \"coin\", 10, 20, 30}, {Item(100, 1), \"x\", 0, 0, 1}})"},
    });
}

TEST_F(TradeMessages, PlayerGoodsReadTheirAmountAndCountsByVersionAndFeatures)
{
    // 300 kinds do not fit a byte: a u8 count would read 44 and take the rest for something else.
    std::string many;
    std::string manyLiteral;
    for (int i = 0; i < 300; ++i) {
        many += u16(Plain) + "01";
        manyLiteral += (i ? ", " : "") + std::string("{Item(100, 1), 1}");
    }
    // At 1281 the message has no amount: the sum of balances 0 and 1 is used, so the 0xEE messages
    // must come first. 2^64 - 1 plus 2 would wrap round to 1; the sum stays at the maximum
    // instead, which Lua prints as 1.844674407371e+19. At 1334 no balance was sent, so the amount
    // is 0.
    check({
        {"1098: a u32 amount, u8 counts", 1098, {}, "7b" + u32(1000) + "01" + u16(Plain) + "03", "onPlayerGoods(1000, {{Item(100, 1), 3}})"},
        {"feature 98: a u64 amount, whole", 1098, {98}, "7b" + u64(8589934599ull) + "00", "onPlayerGoods(8589934599, {})"},
        {"feature 39 widens the counts", 1098, {39}, "7b" + u32(1) + "01" + u16(Stackable) + u16(300),
         "onPlayerGoods(1, {{Item(101, 0), 300}})"},
        {"1281: the amount is the balances 0 and 1", 1281, {}, "ee 00" + u64(5000000000ull) + "ee 01" + u64(7) + "7b 01" + u16(Plain) + "02",
         "onResourcesBalanceChange(5000000000, 0, 0)\nonResourcesBalanceChange(7, 0, 1)\n"
         "onPlayerGoods(5000000007, {{Item(100, 1), 2}})"},
        {"1281: balances past 2^64 together keep the largest amount", 1281, {},
         "ee 00" + u64(~0ull) + "ee 01" + u64(2) + "7b 00",
         "onResourcesBalanceChange(1.844674407371e+19, 0, 0)\nonResourcesBalanceChange(2, 0, 1)\n"
         "onPlayerGoods(1.844674407371e+19, {})"},
        {"1334: a u16 count of 300 kinds", 1334, {}, "7b" + u16(300) + many, "onPlayerGoods(0, {" + manyLiteral + "})"},
    });
}
