// The market messages (entering, browsing, an item's details) as the events
// they raise, through the panel harness.
#include <chrono>
#include <regex>

#include "panelharness.h"

namespace {

using namespace panelitems;
using namespace panelhex;

// Timestamp and counter differ for the same n, so a swap shows in the event: offerHead(3) gives
// 1003 as the eighth argument of onMarketReadOffer and 3 as its third.
class MarketMessages : public PanelHarness
{
protected:
    // An offer as the browse lists it: timestamp 1000 + n, counter n.
    static std::string offerHead(int n) { return u32(1000 + n) + u16(n); }
};

} // namespace

// The request type decides how an offer is laid out: one item's offers end with a name, own offers
// with a state byte, kind 2 with the price. Two lists follow, each led by a u32 count, and an
// event's first argument is 0 or 1 for the list. onMarketBrowse comes last, with the names in a
// table of their own, in the order of the rows.
TEST_F(MarketMessages, ABrowseReadsEachOfferByItsRequestType)
{
    // For a browsed item the ninth argument is the item's id, otherwise the request type itself.
    // Up to 1280 the type is a little-endian u16, so "feff" is 65534 and "b80b" is 3000; from 1281
    // it is a byte. The price 8589934599 is 2^33 + 7 and would show as 7 if cut to 32 bits. The
    // tier 02 sent after the classified item is consumed, yet its offer reports tier 0.
    check({
        {"an unclassified item: no byte after it, offers carry no item id", 1310, {},
         "f9 03" + u16(Plain) + u32(1) + offerHead(1) + u16(4) + u64(250) + str("Ann") + u32(0),
         "onMarketReadOffer(0, 4, 1, 100, \"Ann\", 250, 0, 1001, 100, 0)\n"
         "onMarketBrowse({{0, 4, 1, 100, 250, 0, 1001, 100, 0}}, {\"Ann\"})"},
        {"a classified item: one byte after it, and still no tier per offer", 1310, {},
         "f9 03" + u16(Classified) + "02" + u32(0) + u32(1) + offerHead(2) + u16(1) + u64(8589934599ull) + str("Bo"),
         "onMarketReadOffer(1, 1, 2, 102, \"Bo\", 8589934599, 0, 1002, 102, 0)\n"
         "onMarketBrowse({{1, 1, 2, 102, 8589934599, 0, 1002, 102, 0}}, {\"Bo\"})"},
        {"own offers (kind 1): an item id, a tier for a classified one, a state byte", 1310, {},
         "f9 01" + u32(2) + offerHead(3) + u16(Classified) + "03" + u16(2) + u64(9) + "01" + offerHead(4) +
             u16(Plain) + u16(5) + u64(7) + "02" + u32(0),
         "onMarketReadOffer(0, 2, 3, 102, \"\", 9, 1, 1003, 1, 3)\n"
         "onMarketReadOffer(0, 5, 4, 100, \"\", 7, 2, 1004, 1, 0)\n"
         "onMarketBrowse({{0, 2, 3, 102, 9, 1, 1003, 1, 3}, {0, 5, 4, 100, 7, 2, 1004, 1, 0}}, {\"\", \"\"})"},
        {"kind 2 ends with the price", 1310, {}, "f9 02" + u32(0) + u32(1) + offerHead(5) + u16(Plain) + u16(1) + u64(3),
         "onMarketReadOffer(1, 1, 5, 100, \"\", 3, 0, 1005, 2, 0)\n"
         "onMarketBrowse({{1, 1, 5, 100, 3, 0, 1005, 2, 0}}, {\"\"})"},
        {"1280: 0xFFFF ends with a state, no tier is read, prices are u32", 1280, {},
         "f9 ffff" + u32(1) + offerHead(6) + u16(Classified) + u16(1) + u32(40) + "02" + u32(0),
         "onMarketReadOffer(0, 1, 6, 102, \"\", 40, 2, 1006, 65535, 0)\n"
         "onMarketBrowse({{0, 1, 6, 102, 40, 2, 1006, 65535, 0}}, {\"\"})"},
        {"1280: 0xFFFE ends with the price", 1280, {}, "f9 feff" + u32(1) + offerHead(7) + u16(Plain) + u16(1) + u32(41) + u32(0),
         "onMarketReadOffer(0, 1, 7, 100, \"\", 41, 0, 1007, 65534, 0)\n"
         "onMarketBrowse({{0, 1, 7, 100, 41, 0, 1007, 65534, 0}}, {\"\"})"},
        {"1280: an item id (3000) ends with a text", 1280, {}, "f9 b80b" + u32(1) + offerHead(8) + u16(1) + u32(42) + str("Cy") + u32(0),
         "onMarketReadOffer(0, 1, 8, 3000, \"Cy\", 42, 0, 1008, 3000, 0)\n"
         "onMarketBrowse({{0, 1, 8, 3000, 42, 0, 1008, 3000, 0}}, {\"Cy\"})"},
        {"1281 reads u64 prices", 1281, {}, "f9 02" + u32(1) + offerHead(9) + u16(Plain) + u16(1) + u64(43) + u32(0),
         "onMarketReadOffer(0, 1, 9, 100, \"\", 43, 0, 1009, 2, 0)\n"
         "onMarketBrowse({{0, 1, 9, 100, 43, 0, 1009, 2, 0}}, {\"\"})"},
    });
}

// onMarketReadOffer is raised for an offer that was read whole, but onMarketBrowse needs both
// lists complete, so a cut message never raises it.
TEST_F(MarketMessages, ACutBrowseReportsOnlyTheOffersReadBeforeTheCut)
{
    // The first message promises two offers and stops after the second one's timestamp and
    // counter. The other promises 2^32 - 1 and holds none, so it fails at the first read.
    check({
        {"cut in the second offer", 1310, {}, "f9 02" + u32(2) + offerHead(1) + u16(Plain) + u16(1) + u64(3) + offerHead(2),
         "onMarketReadOffer(0, 1, 1, 100, \"\", 3, 0, 1001, 2, 0)\nno closing hint\nparse error: InputMessage eof reached"},
        // Counts are not trusted for what they would reserve.
        {"a count far beyond the message", 1310, {}, "f9 02 ffffffff", "no closing hint\nparse error: InputMessage eof reached"},
    });
}

TEST_F(MarketMessages, EnteringTheMarketPassesItsItemsAndTheOlderLayoutsValueAndVocation)
{
    // Rows have three columns (id, tier, count) at 1281 and two (id, count) in the older layouts,
    // where even a classified item has no tier. Value and vocation are -1 where the message has
    // neither. At 950 no vocation byte is sent and the player's own, here 0, takes its place.
    check({
        {"1281: items with tiers, then -1 and -1", 1281, {},
         "f6 05" + u16(2) + u16(Plain) + u16(3) + u16(Classified) + "04" + u16(1),
         "onMarketEnter({{100, 0, 3}, {102, 4, 1}}, 5, -1, -1)"},
        {"949: a u32 value and a vocation byte", 949, {}, "f6" + u32(1000) + "03 05" + u16(1) + u16(Plain) + u16(7),
         "onMarketEnter({{100, 7}}, 5, 1000, 3)"},
        {"950: the local player's vocation", 950, {}, "f6" + u32(1000) + "05" + u16(0), "onMarketEnter({}, 5, 1000, 0)"},
        {"981: a u64 value, whole", 981, {}, "f6" + u64(8589934599ull) + "05" + u16(1) + u16(Classified) + u16(2),
         "onMarketEnter({{102, 2}}, 5, 8589934599, 0)"},
    });
}

// The day in the statistics depends on the clock, so the events are fetched as text, their days
// checked and replaced by DAY, and only then compared.
TEST_F(MarketMessages, DetailsReadTheVersionsAttributesAndStatisticsOfOneDay)
{
    // Each attribute's number as its text, the fifth empty.
    const auto texts = [](int last, bool withSixteen) {
        std::string hex;
        for (int attribute = 1; attribute <= last; ++attribute) {
            // Leaving out 16 shortens the message by one text but does not renumber the later
            // ones: with last = 23 there are 22 texts, and the one after 15 must arrive under 17.
            if (attribute != 16 || withSixteen)
                hex += attribute == 5 ? u16(0) : str(std::to_string(attribute));
        }
        return hex;
    };
    const auto table = [](int last, bool withSixteen) {
        std::string literal;
        for (int attribute = 1; attribute <= last; ++attribute) {
            // The empty fifth text must leave no entry at all, so the expected table goes from [4]
            // to [6].
            if (attribute != 5 && (attribute != 16 || withSixteen))
                literal += (literal.empty() ? "" : ", ") + fmt::format("[{0}] = \"{0}\"", attribute);
        }
        return "{" + literal + "}";
    };
    // One statistics entry of the newer layout: a u32 and three u64, the last above 32 bits.
    const auto wide = u32(2) + u64(3) + u64(4) + u64(8589934599ull);
    // last and withSixteen shape both the message and the expected table. tail is what follows the
    // texts: two lists, each a count byte and its entries, and the second field of an expected
    // entry tells which list it came from.
    const struct
    {
        const char* name;
        uint16_t version;
        std::vector<int> features;
        int last;
        bool withSixteen;
        std::string tail;
        std::string statistics;
    } cases[] = {
        {"1499 without feature 110: 22 texts", 1499, {}, 23, false, "01" + wide + "00",
         "{{DAY, 0, 2, 3, 4, 8589934599}}, {}"},
        {"1510 with feature 110: 26", 1510, {110}, 26, true, "01" + wide + "01" + wide,
         "{{DAY, 0, 2, 3, 4, 8589934599}}, {{DAY, 1, 2, 3, 4, 8589934599}}"},
        {"1099: 15, u32 statistics", 1099, {}, 15, false, "00 02" + u32(6) + u32(7) + u32(8) + u32(9) + u32(1) + u32(2) + u32(3) + u32(4),
         "{}, {{DAY, 1, 6, 7, 8, 9}, {DAY, 1, 1, 2, 3, 4}}"},
    };
    for (const auto& c : cases) {
        // Above 1280 the item is classified and brings tier 2; at 1099 no tier is sent and the
        // event reports 0.
        const std::string item = c.version > 1280 ? u16(Classified) + "02" : u16(Plain);
        const std::string itemId = c.version > 1280 ? "102" : "100";
        const std::string tier = c.version > 1280 ? "2" : "0";
        std::string events = eventsOf(c.version, c.features, "f8" + item + texts(c.last, c.withSixteen) + c.tail);

        // One day for every entry: the start of the day before today (UTC).
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
        // Matches a brace, a number and a 0 or 1, as a statistics entry begins. Attribute entries
        // start with a bracket and do not match.
        const std::regex dayPattern(R"(\{(\d+), [01], )");
        for (auto it = std::sregex_iterator(events.begin(), events.end(), dayPattern); it != std::sregex_iterator(); ++it) {
            const long long day = std::stoll((*it)[1].str());
            // Unix time counts from a UTC midnight, so a day's start is a multiple of 86400.
            EXPECT_EQ(day % 86400, 0) << c.name;
            // Yesterday began between one and two days ago. If now is day 10 plus 3600 seconds,
            // the bounds run from day 8 plus 3600 to day 9 plus 3600, and day 9 is the only
            // midnight between them.
            EXPECT_GE(day, now - 2 * 86400) << c.name;
            EXPECT_LE(day, now - 86400) << c.name;
        }
        // Has to follow the checks, since it erases the days; $1 keeps the list number. If no
        // entry had matched, the loop would have checked nothing, but the comparison below would
        // still fail for want of DAY.
        events = std::regex_replace(events, std::regex(R"(\{\d+, ([01]), )"), "{DAY, $1, ");
        EXPECT_EQ(events, "onMarketDetail(" + itemId + ", " + table(c.last, c.withSixteen) + ", " + c.statistics + ", " + tier + ")")
            << c.name;
    }
}
