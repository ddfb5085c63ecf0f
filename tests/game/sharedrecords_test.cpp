// The records several handlers share: market offers, descriptions and
// statistics, daily rewards and the bytes peeked after a failed parse.
#include "game/game.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"
#include "wiretest.h"

namespace {

class SharedRecordTest : public WireTest
{
protected:
    // Turns hex text into a message ready for reading. The tests call eof() after each parse to
    // prove that the reader took exactly the bytes its layout has, with none left over.
    static InputMessagePtr bytes(const std::string& hex)
    {
        const std::string raw = gameBytes(hex);
        auto result = std::make_shared<InputMessage>();
        result->fillBuffer(reinterpret_cast<const uint8_t*>(raw.data()), raw.size());
        return result;
    }
};

} // namespace

TEST_F(SharedRecordTest, AnOffersBrowseKindDecidesItsItemIdStateAndName)
{
    // Joins the callback's arguments with spaces, so that events() also pins their order.
    run("g_game.onMarketReadOffer = function(...) events[#events + 1] = table.concat({...}, ' ') end");
    const std::string head = u32(1000) + " " + u16(9) + " ";
    // Kind 65535: an item id and a state, no name; the price a u32 at 1098.
    const auto own = bytes(head + u16(103) + " " + u16(4) + " " + u32(250) + " 02");
    // The kind is passed in by the caller and isn't part of the bytes, and it alone decides which
    // fields the reader expects.
    const MarketOffer first = m_protocol->readMarketOffer(own, 1, 65535);
    EXPECT_TRUE(own->eof());
    EXPECT_EQ(first.itemId, 103);
    EXPECT_EQ(first.state, 2);
    EXPECT_EQ(first.price, 250u);
    // Kind 3000: the item is the kind, a player name follows.
    const auto other = bytes(head + u16(4) + " " + u32(250) + " " + str("Ann"));
    const MarketOffer second = m_protocol->readMarketOffer(other, 0, 3000);
    EXPECT_TRUE(other->eof());
    EXPECT_EQ(second.itemId, 3000);
    EXPECT_EQ(second.playerName, "Ann");
    // The two spaces after 103 enclose the empty player name of the first offer. The second offer
    // has no state in its bytes and reports 0.
    EXPECT_EQ(events(), "1 4 9 103  250 2 1000 65535 0|0 4 9 3000 Ann 250 0 1000 3000 0");

    // From 1281 the price is a u64.
    useVersion(1281, {});
    // The low half comes first: 5 and then 1 make 0x100000005, a price that would be cut to 5 if
    // read as a u32.
    const auto wide = bytes(head + u16(4) + " " + u32(5) + " " + u32(1) + " " + str("Ann"));
    EXPECT_EQ(m_protocol->readMarketOffer(wide, 0, 3000).price, 0x100000005ull);
    EXPECT_TRUE(wide->eof());
}

TEST_F(SharedRecordTest, MarketDescriptionsReadTheirVersionsAttributes)
{
    // Each attribute's number as its text; `empty` as a zero length.
    const auto texts = [](int last, int skipped, int empty) {
        std::string hex;
        for (int attribute = 1; attribute <= last; ++attribute) {
            // Attributes count from 1, so passing 0 for skipped or empty turns that option off.
            if (attribute != skipped)
                hex += attribute == empty ? u16(0) + " " : str(std::to_string(attribute)) + " ";
        }
        return hex;
    };
    // 1099: 15 attributes, a zero length stores nothing.
    const auto old = bytes(texts(15, 0, 3));
    const auto descriptions = ProtocolGame::readMarketDescriptions(old, 1099);
    EXPECT_TRUE(old->eof());
    // Fifteen attributes were read but number 3 was empty, which leaves 14 entries.
    EXPECT_EQ(descriptions.size(), 14u);
    EXPECT_FALSE(descriptions.contains(3));
    EXPECT_EQ(descriptions.at(15), "15");

    // 1310 without feature 110: 1 to 15 and 17 to 23.
    const auto recent = bytes(texts(23, 16, 0));
    const auto listed = ProtocolGame::readMarketDescriptions(recent, 1310);
    EXPECT_TRUE(recent->eof());
    // 23 numbers less the missing 16. If the reader expected 16 as well, each later text would
    // land one number too high.
    EXPECT_EQ(listed.size(), 22u);
    EXPECT_FALSE(listed.contains(16));
    EXPECT_EQ(listed.at(17), "17");
}

TEST_F(SharedRecordTest, DailyRewardBundlesReadEachKindsFields)
{
    // The leading 02 selects a bundle and 04 is its number of entries. Kind 1 has an item id, a
    // name and a count of 3, kind 2 just a count of 5, kind 3 a u16 of 50, and kind 9 nothing.
    const auto msg = bytes("02 04 01 " + u16(103) + " " + str("Rope") + " 03 02 05 03 " + u16(50) + " 09");
    const DailyRewardEntry entry = ProtocolGame::readDailyRewardEntry(msg);
    EXPECT_TRUE(msg->eof());
    ASSERT_EQ(entry.bundle.size(), 4u);
    EXPECT_EQ(entry.bundle[0].name, "Rope");
    EXPECT_EQ(entry.bundle[0].count, 3);
    // This name and "XP Boost" aren't in the message; the reader supplies them from the kind.
    EXPECT_EQ(entry.bundle[1].name, "Prey Wildcards");
    EXPECT_EQ(entry.bundle[1].count, 5);
    EXPECT_EQ(entry.bundle[2].name, "XP Boost");
    EXPECT_EQ(entry.bundle[2].id, 50);
    EXPECT_EQ(entry.bundle[3].kind, 9) << "another kind reads nothing more";

    // A leading 01 selects choices instead: 2 may be picked, 1 is listed, and it ends in a u32
    // weight where a bundle item has a one-byte count.
    const auto choices = bytes("01 02 01 " + u16(103) + " " + str("Rope") + " " + u32(800));
    const DailyRewardEntry choice = ProtocolGame::readDailyRewardEntry(choices);
    EXPECT_TRUE(choices->eof());
    EXPECT_EQ(choice.selectableCount, 2);
    ASSERT_EQ(choice.choices.size(), 1u);
    EXPECT_EQ(choice.choices[0].weight, 800u);
}

TEST_F(SharedRecordTest, StatisticsPairsAndPeekedBytesReadTheirLayout)
{
    const auto narrow = bytes("01 " + u32(3) + " " + u32(10) + " " + u32(20) + " " + u32(30));
    const auto statistics = ProtocolGame::readMarketStatistics(narrow, 1, 100000, false);
    EXPECT_TRUE(narrow->eof());
    ASSERT_EQ(statistics.size(), 1u);
    // The first entry already lies one day of 86400 seconds before the time passed in, here at
    // 13600.
    EXPECT_EQ(statistics[0].time, 100000 - 86400);
    EXPECT_EQ(statistics[0].amounts[2], 30u);

    const auto pairs = bytes(str("a") + " " + str("b") + " " + str("c") + " " + str("d"));
    // The number of pairs is given by the caller; the message holds only the strings.
    EXPECT_EQ(ProtocolGame::readDescriptionPairs(pairs, 2), (DescriptionPairs{{"a", "b"}, {"c", "d"}}));

    const auto rest = bytes("01 02 03");
    // A limit above what is left returns just the three remaining bytes.
    EXPECT_EQ(ProtocolGame::peekUnreadBytes(rest, 8), gameBytes("01 02 03"));
    EXPECT_EQ(ProtocolGame::peekUnreadBytes(rest, 2), gameBytes("01 02"));
    // Peeking twice has not moved the read position.
    EXPECT_EQ(rest->getUnreadSize(), 3);
}
