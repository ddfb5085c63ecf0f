// The store messages (categories, pages of offers, the history, errors and
// descriptions) as the tables their events carry, through the panel harness.
#include <map>
#include <string>

#include "panelharness.h"

namespace {

using namespace panelhex;

class StoreMessages : public PanelHarness
{
protected:
    // A product page's head from 1310: redirect 7, one menu filter, two
    // skipped bytes, one disable reason; then the offer count.
    static std::string pageHead(const std::string& name, uint16_t offers)
    {
        // "abcd" is hex for the two bytes that u16(2) announces. If they were not skipped, they
        // would be read as the count of disable reasons. Pages before 1310 have no reason list and
        // cannot use this head.
        return "fc" + str(name) + u32(7) + "00 01" + str("all") + u16(2) + "abcd" + u16(1) + str("r1") + u16(offers);
    }
    // An offer of type 5 (no type fields) with one sub-offer in state 1;
    // the collection as a string (up to 1310) or a u16.
    static std::string plainOffer(bool collectionId)
    {
        // The sub-offer is id 12, count 1, price 100, coin type 0, not disabled, state 1; being
        // neither disabled nor in state 2, it has no reasons and no times. After it come type 5
        // and tryOnType 1. A collection sent as the string "c" shows as 0, one sent as a u16 as 3.
        return str("Plain") + "01" + u32(12) + u16(1) + u32(100) + "00 00 01" + "05 01" + (collectionId ? u16(3) : str("c")) +
               u16(0) + u32(0) + "00" + u16(0);
    }
};

} // namespace

// A category without a parent is listed with its children inside it, and those children follow it
// as entries of their own. Only an entry with a parent has the parent key.
TEST_F(StoreMessages, CategoriesListEachTopLevelOneWithItsSubCategoriesOneLevelDeep)
{
    // Each category is a name, a state, an icon count with the icons, and the parent's name, which
    // is empty for Premium.
    const std::string two = u16(2) + str("Premium") + "01 01" + str("p.png") + str("") + str("Boosts") + "00 00" + str("Premium");
    const std::string boosts = "{icons = {}, name = \"Boosts\", parent = \"Premium\", state = 0, subCategories = {}}";
    // Boosts is expected twice: within Premium and again right after it.
    const std::string expected = "onParseStoreGetCategories({{icons = {\"p.png\"}, name = \"Premium\", state = 1, subCategories = {" +
                                 boosts + "}}, " + boosts + "})";
    // The texts "x" and "y" after the names are read and dropped. Without feature 74 there is no
    // state byte, so the single 00 is the icon count and the state stays 0. In the 1332 case C
    // hangs under B, which has a parent itself, and D names a Z that is not in the list, so
    // neither appears. The two bytes at the end of that message must be consumed too.
    check({
        {"1310, feature 74", 1310, {74}, "fb" + two, expected},
        {"1100: a coin balance first, a text after each name", 1100, {74},
         "fb 01" + u32(10) + u32(20) + u16(2) + str("Premium") + str("x") + "01 01" + str("p.png") + str("") + str("Boosts") +
             str("y") + "00 00" + str("Premium"),
         "onResourcesBalanceChange(10, 0, 90)\nonResourcesBalanceChange(20, 0, 91)\n" + expected},
        {"1290: a text after each name; no feature 74: no state", 1290, {},
         "fb" + u16(2) + str("Premium") + str("x") + "00" + str("") + str("Boosts") + str("y") + "00" + str("Premium"),
         "onParseStoreGetCategories({{icons = {}, name = \"Premium\", state = 0, subCategories = {{icons = {}, name = \"Boosts\", "
         "parent = \"Premium\", state = 0, subCategories = {}}}}, {icons = {}, name = \"Boosts\", parent = \"Premium\", state = 0, "
         "subCategories = {}}})"},
        {"1332: two bytes at the end; a deeper one and an orphan", 1332, {},
         "fb" + u16(4) + str("A") + "00" + str("") + str("B") + "00" + str("A") + str("C") + "00" + str("B") + str("D") + "00" +
             str("Z") + "0102",
         "onParseStoreGetCategories({{icons = {}, name = \"A\", state = 0, subCategories = {{icons = {}, name = \"B\", parent = \"A\", "
         "state = 0, subCategories = {}}}}, {icons = {}, name = \"B\", parent = \"A\", state = 0, subCategories = {}}})"},
        // The balance that leads the list is the message's too: a cut list stores and raises nothing.
        {"1100: a list cut after its coin balance", 1100, {74}, "fb 01" + u32(10) + u32(20) + u16(2) + str("Premium"),
         "no closing hint\nparse error: InputMessage eof reached"},
    });
}

// From 1310 an offer and its sub-offers carry only the keys that apply to them, plus configurable.
// Up to 1309 they also carry unused ones at their defaults, such as an offer's id and price of 0
// and a sub-offer's empty name and icons.
TEST_F(StoreMessages, ProductPagesSetTheirVersionsKeys)
{
    // A type 0 offer whose sub-offer is disabled with two reasons and in state 2.
    const auto iconOffer = [](bool collectionId) {
        // State 2 is what brings the two times, 500 and 300. The 00 before the icon is the type,
        // the 00 after it tryOnType. The capacity of 1 is followed by one product, a text, a byte
        // and a u16, which reaches no key but must be consumed before the next offer can be read.
        return str("XP") + "01" + u32(11) + u16(1) + u32(250) + "00 01 02" + u16(4) + u16(9) + "02" + u32(500) + u32(300) + "00" +
               str("xp.png") + "00" + (collectionId ? u16(3) : str("c")) + u16(5) + u32(6) + "01" + u16(1) + str("x") + "01" + u16(2);
    };
    // Of the reasons 4 and 9 only the last survives, under both reason keys. validUntil is the
    // first of the two times and basePrice the second.
    const std::string disabledSub =
        "{basePrice = 300, coinType = 0, count = 1, disabled = true, disabledReason = 9, id = 11, price = 250, reasonIdDisable = 9, "
        "state = 2, validUntil = 500}";
    // A sub-offer that is enabled and not in state 2 has none of the reason, validUntil and
    // basePrice keys.
    const std::string plainSub = "{coinType = 0, count = 1, disabled = false, id = 12, price = 100, state = 1}";
    const std::string head = "categoryName = \"Boosts\", disableReasons = {\"r1\"}, menuFilter = {\"all\"}, offers = ";
    // The first page puts the long offer before the plain one, so a wrong length in the first
    // would garble the second. plainOffer sends its configurable byte at 1309 as well, though no
    // key shows it there.
    check({
        {"1310: configurable, collection a string", 1310, {}, pageHead("Boosts", 2) + iconOffer(false) + plainOffer(false),
         "onParseStoreCreateProducts({" + head + "{{collection = 0, configurable = true, icon = \"xp.png\", name = \"XP\", "
         "popularityScore = 5, productsCapacity = 1, stateNewUntil = 6, subOffers = {" + disabledSub + "}, tryOnType = 0, type = 0}, "
         "{collection = 0, configurable = false, name = \"Plain\", popularityScore = 0, productsCapacity = 0, stateNewUntil = 0, "
         "subOffers = {" + plainSub + "}, tryOnType = 1, type = 5}}, redirectId = 7})"},
        {"1311: collection a u16", 1311, {}, pageHead("Boosts", 1) + plainOffer(true),
         "onParseStoreCreateProducts({" + head + "{{collection = 3, configurable = false, name = \"Plain\", popularityScore = 0, "
         "productsCapacity = 0, stateNewUntil = 0, subOffers = {" + plainSub + "}, tryOnType = 1, type = 5}}, redirectId = 7})"},
        {"1309: the older keys, no disable reasons on the wire", 1309, {},
         "fc" + str("Boosts") + u32(7) + "00 00" + u16(0) + u16(1) + plainOffer(false),
         "onParseStoreCreateProducts({categoryName = \"Boosts\", disableReasons = {}, menuFilter = {}, offers = {{basePrice = 0, "
         "collection = 0, description = \"\", disabled = false, id = 0, name = \"Plain\", popularityScore = 0, price = 0, "
         "productsCapacity = 0, state = 0, stateNewUntil = 0, subOffers = {{coinType = 0, count = 1, description = \"\", "
         "disabled = false, icons = {}, id = 12, name = \"\", parent = \"\", price = 100, state = 1}}, tryOnType = 1, type = 5}}, "
         "redirectId = 7})"},
    });
}

// The sub-offer is disabled in all cases, so its reasons are always on the wire; what varies is
// their form and the fields that the offer's type brings.
TEST_F(StoreMessages, SubOffersKeepTheLastReasonIdAndOffersTheirTypesFields)
{
    // A page of 1305 holding one offer of the type and data given.
    const auto page = [](const std::string& typeData, const std::string& reasons) {
        // typeData starts with the type byte and reasons with its own count byte. The "00 01"
        // before the reasons is coin type 0 and the disabled flag, and the "00" after them is
        // state 0, so no times follow.
        return "fc" + str("P") + u32(0) + "00 00" + u16(0) + u16(1) + str("O") + "01" + u32(1) + u16(1) + u32(2) + "00 01" + reasons +
               "00" + typeData + "00" + str("c") + u16(0) + u32(0) + "00" + u16(0);
    };
    // Both reason keys carry the one reason read; the type's keys join the
    // offer's in the harness's (sorted) order.
    const auto event = [](int reason, std::map<std::string, std::string> typeKeys) {
        const std::string r = std::to_string(reason);
        // The keys shared by all types, at the values that page sends or leaves unset. A std::map
        // keeps them sorted, which is the order the harness prints.
        std::map<std::string, std::string> offer{
            {"basePrice", "0"}, {"collection", "0"}, {"description", "\"\""}, {"disabled", "false"}, {"id", "0"},
            {"name", "\"O\""}, {"popularityScore", "0"}, {"price", "0"}, {"productsCapacity", "0"}, {"state", "0"},
            {"stateNewUntil", "0"}, {"tryOnType", "0"},
            {"subOffers", "{{coinType = 0, count = 1, description = \"\", disabled = true, disabledReason = " + r +
                              ", icons = {}, id = 1, name = \"\", parent = \"\", price = 2, reasonIdDisable = " + r + ", state = 0}}"}};
        // merge adds only keys that are not there yet, so a type key named like a shared one would
        // be ignored. None of the cases has one.
        offer.merge(typeKeys);
        std::string literal;
        for (const auto& [key, value] : offer)
            literal += (literal.empty() ? "" : ", ") + key + " = " + value;
        return "onParseStoreCreateProducts({categoryName = \"P\", disableReasons = {}, menuFilter = {}, offers = {{" + literal +
               "}}, redirectId = 0})";
    };
    // The bytes 01 02 03 04 in the order they are sent: head, body, legs, feet.
    const std::map<std::string, std::string> colors{
        {"outfitHead", "1"}, {"outfitBody", "2"}, {"outfitLegs", "3"}, {"outfitFeet", "4"}};
    // keys is a copy, so the shared colors stay unchanged. insert keeps the first value of a
    // duplicate key.
    const auto with = [](std::map<std::string, std::string> keys, const std::map<std::string, std::string>& more) {
        keys.insert(more.begin(), more.end());
        return keys;
    };
    // Reasons 7 and 8 leave 8. At 1299 the reasons are texts: "no" is read past and the reason is
    // 0, while disabled stays true. An outfit by sex sends the sex first, then the male and the
    // female id, then the four colors.
    check({
        {"1305: u16 reasons, the last wins; a mount", 1305, {}, page("01" + u16(33), "02" + u16(7) + u16(8)),
         event(8, {{"mountId", "33"}, {"type", "1"}})},
        {"1299: text reasons, dropped; an item", 1299, {}, page("03" + u16(44), "01" + str("no")),
         event(0, {{"itemId", "44"}, {"type", "3"}})},
        {"an outfit", 1305, {}, page("02" + u16(55) + "01020304", "00"), event(0, with(colors, {{"outfitId", "55"}, {"type", "2"}}))},
        {"an outfit by sex", 1305, {}, page("04 01" + u16(66) + u16(77) + "01020304", "00"),
         event(0, with(colors, {{"sex", "1"}, {"maleOutfitId", "66"}, {"femaleOutfitId", "77"}, {"type", "4"}}))},
        {"an icon", 1305, {}, page("00" + str("i.png"), "00"), event(0, {{"icon", "\"i.png\""}, {"type", "0"}})},
    });
}

// Only the exact category name "Home" selects the home layout, with its own offer format, then a
// banner count, the banners and a delay byte. "home" gets the product layout and ends after its
// offers.
TEST_F(StoreMessages, TheHomePageHoldsHomeOffersAndBannersAndSearchTheTooManyResultsFlag)
{
    // A home offer of type 2, disabled with reason 3 (a u16 from 1300).
    const std::string homeOffer = str("Pack") + "01" + u32(77) + u16(2) + u32(900) + "01 01 00" + u16(3) + "04 02" + u16(1) +
                                  "0a141e28 01" + u16(2) + u16(3) + u32(4) + "05" + u16(6);
    // Nearly every field has its own number, so a shifted read shows. The bytes 0a 14 1e 28 are
    // the colors 10, 20, 30 and 40. There is no disabled key: a disabled offer is seen only by its
    // disabledReasonIndex, and the byte between its flag and the reason reaches no key.
    const std::string homeLiteral =
        "{coinType = 1, collection = 2, disabledReasonIndex = 3, id = 77, name = \"Pack\", outfit = {lookBody = 20, lookFeet = 40, "
        "lookHead = 10, lookLegs = 30}, popularityScore = 3, price = 900, productsCapacity = 6, sexId = 1, stateNewUntil = 4, "
        "tryOnType = 1, type = 2, unknownByte = 1, unknownByte2 = 4, unknownU16 = 2, userConfiguration = 5}";
    // An image, a type, the id of the offer it points to and two more bytes.
    const std::string banner = str("b.png") + "02" + u32(77) + "03 04";
    // An offer that is not disabled has neither the extra byte nor a reason: in the 1299 case the
    // 00 00 00 03 of "I" is coin type, flag, one more byte and type 3, where "M" has a 00 and "no"
    // after its flag. Type 1 then fills mountClientId and type 3 itemType. Search adds one flag
    // byte after the offers. Skipping 60000 bytes with one left has to fail, not stop at the end.
    check({
        {"Home with an offer and a banner", 1310, {}, pageHead("Home", 1) + homeOffer + "01" + banner + "08",
         "onParseStoreCreateHome({bannerDelay = 8, banners = {{bannerType = 2, image = \"b.png\", offerId = 77, unknownByte1 = 3, "
         "unknownByte2 = 4}}, categoryName = \"Home\", disableReasons = {\"r1\"}, menuFilter = {\"all\"}, offers = {" +
             homeLiteral + "}, redirectId = 7})"},
        {"Home without banners still has them and the delay", 1310, {}, pageHead("Home", 0) + "00 09",
         "onParseStoreCreateHome({bannerDelay = 9, banners = {}, categoryName = \"Home\", disableReasons = {\"r1\"}, "
         "menuFilter = {\"all\"}, offers = {}, redirectId = 7})"},
        {"a home offer of 1299 drops its text reason; type 1 and 3", 1299, {},
         "fc" + str("Home") + u32(0) + "00 00" + u16(0) + u16(2) + str("M") + "00" + u32(1) + u16(0) + u32(0) + "00 01 00" + str("no") +
             "00 01" + u16(5) + "00" + u16(0) + u16(0) + u32(0) + "00" + u16(0) + str("I") + "00" + u32(2) + u16(0) + u32(0) +
             "00 00 00 03" + u16(6) + "00" + u16(0) + u16(0) + u32(0) + "00" + u16(0) + "00 00",
         "onParseStoreCreateHome({bannerDelay = 0, banners = {}, categoryName = \"Home\", disableReasons = {}, menuFilter = {}, "
         "offers = {{coinType = 0, collection = 0, disabledReasonIndex = 0, id = 1, mountClientId = 5, name = \"M\", "
         "popularityScore = 0, price = 0, productsCapacity = 0, stateNewUntil = 0, tryOnType = 0, type = 1, unknownByte = 0, "
         "unknownByte2 = 0, unknownU16 = 0, userConfiguration = 0}, {coinType = 0, collection = 0, disabledReasonIndex = 0, id = 2, "
         "itemType = 6, name = \"I\", popularityScore = 0, price = 0, productsCapacity = 0, stateNewUntil = 0, tryOnType = 0, "
         "type = 3, unknownByte = 0, unknownByte2 = 0, unknownU16 = 0, userConfiguration = 0}}, redirectId = 0})"},
        {"\"home\" is a product page", 1310, {}, pageHead("home", 0),
         "onParseStoreCreateProducts({categoryName = \"home\", disableReasons = {\"r1\"}, menuFilter = {\"all\"}, offers = {}, "
         "redirectId = 7})"},
        {"Search ends with the flag", 1310, {}, pageHead("Search", 0) + "01",
         "onParseStoreCreateProducts({categoryName = \"Search\", disableReasons = {\"r1\"}, menuFilter = {\"all\"}, offers = {}, "
         "redirectId = 7, tooManyResults = true})"},
        {"skipped bytes past the end are a parse error", 1310, {}, "fc" + str("P") + u32(0) + "00 00" + u16(60000) + "00",
         "no closing hint\nparse error: InputMessage eof reached"},
    });
}

// Here the offer itself has the id, price, state and reason, and its sub-offers only texts. The
// page is just a name and a u16 count, so redirectId stays 0 and both page lists are empty.
TEST_F(StoreMessages, TheLayoutBefore1291ListsOffersWithTheirSubOffersTexts)
{
    // Ends with state 2, so that the cases can show when the two times follow it.
    const std::string offer = u32(5) + str("XP") + str("desc") + u32(250) + "02";
    // The disabled flag and its reason, two icons, then one sub-offer with a name, a description,
    // one icon and its parent's name. Only the last icon, "b", is kept for the offer.
    const std::string tail = "01" + str("no") + "02" + str("a") + str("b") + u16(1) + str("S") + str("d") + "01" + str("i") + str("XP");
    // The numbers are 0 because this layout sends none for a sub-offer; the price is the offer's.
    const std::string sub = "subOffers = {{coinType = 0, count = 0, description = \"d\", disabled = false, icons = {\"i\"}, id = 0, "
                            "name = \"S\", parent = \"XP\", price = 0, state = 0}}";
    // The times need both state 2 and feature 74 and are absent at 1096: 9 becomes stateNewUntil
    // and 300 basePrice. Without the feature the reason text is missing as well, so after the
    // disabled flag 01 the next 00 is the icon count. reasonIdDisable holds a text in this layout,
    // not a number.
    check({
        {"1100 with feature 74: state 2 times and the reason; the last icon", 1100, {74},
         "fc" + str("Boosts") + u16(1) + offer + u32(9) + u32(300) + tail,
         "onParseStoreCreateProducts({categoryName = \"Boosts\", disableReasons = {}, menuFilter = {}, offers = {{basePrice = 300, "
         "collection = 0, description = \"desc\", disabled = true, icon = \"b\", id = 5, name = \"XP\", popularityScore = 0, "
         "price = 250, productsCapacity = 0, reasonIdDisable = \"no\", state = 2, stateNewUntil = 9, " + sub +
             ", tryOnType = 0, type = 0}}, redirectId = 0})"},
        {"1096 with feature 74: no state times", 1096, {74}, "fc" + str("Boosts") + u16(1) + offer + tail,
         "onParseStoreCreateProducts({categoryName = \"Boosts\", disableReasons = {}, menuFilter = {}, offers = {{basePrice = 0, "
         "collection = 0, description = \"desc\", disabled = true, icon = \"b\", id = 5, name = \"XP\", popularityScore = 0, "
         "price = 250, productsCapacity = 0, reasonIdDisable = \"no\", state = 2, stateNewUntil = 0, " + sub +
             ", tryOnType = 0, type = 0}}, redirectId = 0})"},
        {"without feature 74: no times, no reason", 1100, {},
         "fc" + str("Boosts") + u16(1) + offer + "01 00" + u16(0),
         "onParseStoreCreateProducts({categoryName = \"Boosts\", disableReasons = {}, menuFilter = {}, offers = {{basePrice = 0, "
         "collection = 0, description = \"desc\", disabled = true, icon = \"\", id = 5, name = \"XP\", popularityScore = 0, price = 250, "
         "productsCapacity = 0, reasonIdDisable = \"\", state = 2, stateNewUntil = 0, subOffers = {}, tryOnType = 0, type = 0}}, "
         "redirectId = 0})"},
    });
}

TEST_F(StoreMessages, TheHistoryErrorsAndDescriptionsReachLua)
{
    // Shared by four layouts. Those before 1291 send no coin type, and the entry still has to say
    // 1.
    const std::string entry = "{amount = 250, coinType = 1, description = \"Bought\", kind = 2, time = 1000}";
    // At 1096 the page fields are a u16 and a byte, read but reported as 0 and 0; from 1097 they
    // are two u32. At 1291 an entry gains a leading u32 and a last byte, both dropped, and a coin
    // type after the amount; the second 1291 case sends 3 to show that it is really read. An error
    // sends its type before the text, but the event has them the other way round.
    check({
        {"1096: the pages are dropped", 1096, {}, "fd" + u16(3) + "04 01" + u32(1000) + "02" + u32(250) + str("Bought"),
         "onParseStoreGetHistory(0, 0, {" + entry + "})"},
        {"1097: the pages", 1097, {}, "fd" + u32(3) + u32(4) + "01" + u32(1000) + "02" + u32(250) + str("Bought"),
         "onParseStoreGetHistory(3, 4, {" + entry + "})"},
        {"1290: the older entries", 1290, {}, "fd" + u32(3) + u32(4) + "01" + u32(1000) + "02" + u32(250) + str("Bought"),
         "onParseStoreGetHistory(3, 4, {" + entry + "})"},
        {"1291: the entries with a coin type", 1291, {},
         "fd" + u32(3) + u32(4) + "01" + u32(9) + u32(1000) + "02" + u32(250) + "01" + str("Bought") + "07",
         "onParseStoreGetHistory(3, 4, {" + entry + "})"},
        {"1291: a second coin type", 1291, {}, "fd" + u32(0) + u32(1) + "01" + u32(9) + u32(5) + "00" + u32(1) + "03" + str("") + "00",
         "onParseStoreGetHistory(0, 1, {{amount = 1, coinType = 3, description = \"\", kind = 0, time = 5}})"},
        {"an error: message, then type", 1310, {}, "e0 02" + str("Too poor"), "onParseStoreError(\"Too poor\", 2)"},
        {"an offer description", 1310, {}, "ea" + u32(5) + str("Shiny"), "onParseStoreOfferDescriptions(5, \"Shiny\")"},
        {"the byte notice is dropped", 1310, {}, "19 01 02", ""},
    });
}
