// The server's store messages: the category tree, the pages of offers, the
// transaction history, errors and offer descriptions, as store records for
// Lua.
#include <string>
#include <unordered_map>
#include <vector>

#include "game/coinbalances.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/storeluacasts.h"
#include "game/storerecords.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "stdext/exception.h"

namespace {

// Turns the server's store messages into records and raises each as an event for Lua. The parse
// methods read fields strictly in wire order through the small readers of the unnamed namespace,
// so a value nobody uses still has to be read or the next field would start at the wrong byte. The
// client version and one feature decide which fields are present, and version 1291 separates two
// quite different layouts of offers and history. Events are raised only after the reads they
// depend on, and the category list is regrouped by parent before it is handed over.
constexpr int FeatureStoreOfferStates = 74;
// This is the last version with the older behaviour, so it is compared with <=, while the other
// version constants name the first version of a change and are compared with < or >=.
constexpr uint16_t LastCoinLedCategoriesVersion = 1100;
constexpr uint16_t NewStoreVersion = 1291;
constexpr uint16_t ReasonIdVersion = 1300;
constexpr uint16_t DisableReasonsVersion = 1310;
constexpr uint16_t CollectionIdVersion = 1311;
constexpr uint16_t CategoriesTailVersion = 1332;
constexpr uint16_t OfferNewUntilVersion = 1097;
constexpr uint16_t HistoryPagesVersion = 1097;
// An offer or sub-offer in this state is followed by two more 32-bit fields; reading them in
// another state would eat the bytes of the next field.
constexpr uint8_t OfferStateWithPrice = 2;
// The category list handed to Lua, nested entries included.
constexpr size_t MaxCategoryEntries = 65535;
// The least bytes of a category on the wire: name, icon count, parent.
constexpr size_t LeastCategoryBytes = 5;

bool has(int feature)
{
    return g_game.getFeature(feature);
}

uint16_t version()
{
    return g_game.getClientVersion();
}

// Only the value 1 counts as set: 0, 2 and 255 all give false. The byte is consumed either way.
bool readFlag(InputMessage& msg)
{
    return msg.getU8() == 1;
}

// Callers pass a count read from the same message. It is evaluated before the body runs, so the
// count is taken off the wire ahead of the first string. A count of 0 gives an empty list.
std::vector<std::string> readStrings(InputMessage& msg, size_t count)
{
    std::vector<std::string> strings;
    for (size_t i = 0; i < count; ++i)
        strings.push_back(msg.getString());
    return strings;
}

void readOutfitColors(InputMessage& msg, StoreOutfitColors& colors)
{
    colors.head = msg.getU8();
    colors.body = msg.getU8();
    colors.legs = msg.getU8();
    colors.feet = msg.getU8();
}

// Each top-level category, with its sub-categories (those naming it as
// parent) one level deep, followed by each of them; a sub-category whose
// parent is no top-level category is left out.
std::vector<StoreCategory> linkCategories(const std::vector<StoreCategory>& categories)
{
    // The map holds pointers into `categories`, so that vector must not be changed or destroyed
    // while this function runs. Categories without a parent never enter the map.
    std::unordered_map<std::string, std::vector<const StoreCategory*>> children;
    for (const StoreCategory& category : categories) {
        if (!category.parent.empty())
            children[category.parent].push_back(&category);
    }
    const auto childrenOf = [&children](const std::string& name) -> const std::vector<const StoreCategory*>* {
        const auto it = children.find(name);
        return it == children.end() ? nullptr : &it->second;
    };

    // Repeated names would copy the same sub-categories again and again.
    size_t entries = 0;
    for (const StoreCategory& category : categories) {
        if (!category.parent.empty())
            continue;
        const auto* subs = childrenOf(category.name);
        // A top-level category costs one entry, and each sub-category two: the nested copy and the
        // one listed after it. A category with 3 sub-categories therefore counts 1 + 2 * 3 = 7.
        // The limit is tested on each round, before anything is copied, so an oversized list is
        // refused without being built.
        entries += 1 + 2 * (subs ? subs->size() : 0);
        if (entries > MaxCategoryEntries)
            throw stdext::exception("ProtocolGame::parseStoreCategories: too many categories");
    }

    std::vector<StoreCategory> list;
    list.reserve(entries);
    for (const StoreCategory& category : categories) {
        if (!category.parent.empty())
            continue;
        StoreCategory top = category;
        if (const auto* subs = childrenOf(category.name)) {
            for (const StoreCategory* sub : *subs) {
                top.subCategories.push_back(*sub);
                // Clearing the copy's own list keeps the nesting at one level, whatever the source
                // category held.
                top.subCategories.back().subCategories.clear();
            }
        }
        list.push_back(std::move(top));
        // `top` has been moved from by now, so the sub-categories are taken from the stored
        // element. They are copied out first so that the insert does not read from an element of
        // the vector it is growing.
        const std::vector<StoreCategory> subs = list.back().subCategories;
        list.insert(list.end(), subs.begin(), subs.end());
    }
    return list;
}

StoreSubOffer readSubOffer(InputMessage& msg)
{
    StoreSubOffer sub;
    sub.id = msg.getU32();
    sub.count = msg.getU16();
    sub.price = msg.getU32();
    sub.coinType = msg.getU8();
    sub.disabled = readFlag(msg);
    if (sub.disabled) {
        // Each reason has to be read to reach the state byte, but only one can be kept: with three
        // numeric reasons, `disabledReason` ends up as the third. Before version 1300 the reasons
        // are texts, which are read and dropped.
        const uint8_t reasons = msg.getU8();
        for (uint8_t i = 0; i < reasons; ++i) {
            if (version() >= ReasonIdVersion)
                sub.disabledReason = msg.getU16();
            else
                msg.getString();
        }
    }
    sub.state = msg.getU8();
    if (sub.state == OfferStateWithPrice) {
        sub.validUntil = msg.getU32();
        sub.basePrice = msg.getU32();
    }
    return sub;
}

StoreOffer readOffer(InputMessage& msg)
{
    StoreOffer offer;
    offer.name = msg.getString();
    const uint8_t subOffers = msg.getU8();
    for (uint8_t i = 0; i < subOffers; ++i)
        offer.subOffers.push_back(readSubOffer(msg));
    offer.type = msg.getU8();
    // The type decides how many bytes stand before `tryOnType`: a string for 0, two bytes for 1
    // and 3, six for 2 (the outfit and four colours), nine for 4 (1 + 2 + 2 + 4). Another type
    // adds none, so a new type with data of its own needs a case here to keep the later fields
    // aligned.
    switch (offer.type) {
        case 0: offer.icon = msg.getString(); break;
        case 1: offer.mountId = msg.getU16(); break;
        case 2:
            offer.outfitId = msg.getU16();
            readOutfitColors(msg, offer.colors);
            break;
        case 3: offer.itemId = msg.getU16(); break;
        case 4:
            offer.sex = msg.getU8();
            offer.maleOutfitId = msg.getU16();
            offer.femaleOutfitId = msg.getU16();
            readOutfitColors(msg, offer.colors);
            break;
        default: break;
    }
    offer.tryOnType = msg.getU8();
    // Both branches consume the field at this place: a 16-bit number from version 1311, a string
    // before it that is dropped.
    if (version() >= CollectionIdVersion)
        offer.collection = msg.getU16();
    else
        msg.getString();
    offer.popularityScore = msg.getU16();
    offer.stateNewUntil = msg.getU32();
    offer.configurable = readFlag(msg);
    offer.productsCapacity = msg.getU16();
    // The products are read past, and only their number stays in the offer.
    for (uint16_t i = 0; i < offer.productsCapacity; ++i) {
        msg.getString();
        msg.getU8();
        msg.getU16();
    }
    return offer;
}

// A home offer carries its id, price and coin type directly instead of in a list of sub-offers, so
// it has a reader and a record of its own.
StoreHomeOffer readHomeOffer(InputMessage& msg)
{
    StoreHomeOffer offer;
    offer.name = msg.getString();
    offer.unknownByte = msg.getU8();
    offer.id = msg.getU32();
    offer.unknownU16 = msg.getU16();
    offer.price = msg.getU32();
    offer.coinType = msg.getU8();
    if (msg.getU8() == 1) {
        msg.getU8();
        if (version() >= ReasonIdVersion)
            offer.disabledReasonIndex = msg.getU16();
        else
            msg.getString();
    }
    offer.unknownByte2 = msg.getU8();
    offer.type = msg.getU8();
    switch (offer.type) {
        case 0: offer.icon = msg.getString(); break;
        case 1: offer.mountClientId = msg.getU16(); break;
        case 2:
            offer.sexId = msg.getU16();
            readOutfitColors(msg, offer.colors);
            break;
        case 3: offer.itemType = msg.getU16(); break;
        default: break;
    }
    offer.tryOnType = msg.getU8();
    offer.collection = msg.getU16();
    offer.popularityScore = msg.getU16();
    offer.stateNewUntil = msg.getU32();
    offer.userConfiguration = msg.getU8();
    offer.productsCapacity = msg.getU16();
    return offer;
}

StoreBanner readBanner(InputMessage& msg)
{
    StoreBanner banner;
    banner.image = msg.getString();
    banner.bannerType = msg.getU8();
    banner.offerId = msg.getU32();
    banner.unknownByte1 = msg.getU8();
    banner.unknownByte2 = msg.getU8();
    return banner;
}

// The layout before 1291: one level of offers with their sub-offers' texts.
StoreOffer readOldOffer(InputMessage& msg)
{
    StoreOffer offer;
    offer.id = msg.getU32();
    offer.name = msg.getString();
    offer.description = msg.getString();
    offer.price = msg.getU32();
    offer.state = msg.getU8();
    // All three conditions must hold for the two extra fields to be on the wire. Otherwise
    // `disabled` follows the state directly, and both fields keep the record's initial values.
    if (offer.state == OfferStateWithPrice && has(FeatureStoreOfferStates) && version() >= OfferNewUntilVersion) {
        offer.stateNewUntil = msg.getU32();
        offer.basePrice = msg.getU32();
    }
    offer.disabled = readFlag(msg);
    if (has(FeatureStoreOfferStates) && offer.disabled)
        offer.reasonIdDisable = msg.getString();
    const uint8_t icons = msg.getU8();
    // Each icon overwrites the one before, so the last one read is kept; a count of 0 leaves the
    // icon as it was created.
    for (uint8_t i = 0; i < icons; ++i)
        offer.icon = msg.getString();
    const uint16_t subOffers = msg.getU16();
    for (uint16_t i = 0; i < subOffers; ++i) {
        StoreSubOffer sub;
        sub.name = msg.getString();
        sub.description = msg.getString();
        sub.icons = readStrings(msg, msg.getU8());
        sub.parent = msg.getString();
        offer.subOffers.push_back(std::move(sub));
    }
    return offer;
}

} // namespace

void ProtocolGame::parseStoreByteNotice(const InputMessagePtr& msg)
{
    msg->getU8();
    msg->getU8();
}

void ProtocolGame::parseStoreError(const InputMessagePtr& msg)
{
    // The type is read into a local first because C++ does not fix the order in which call
    // arguments are evaluated. With both reads inside the call, the text could be taken before the
    // type. The id in parseStoreOfferDescriptions is read ahead for the same reason.
    const uint8_t type = msg->getU8();
    gameevent::raise("onParseStoreError", msg->getString(), type);
}

void ProtocolGame::parseStoreOfferDescriptions(const InputMessagePtr& msg)
{
    const uint32_t id = msg->getU32();
    gameevent::raise("onParseStoreOfferDescriptions", id, msg->getString());
}

void ProtocolGame::parseStoreCategories(const InputMessagePtr& msg)
{
    // Stored once the whole list is read: a cut message changes nothing.
    const std::vector<uint32_t> balances =
        version() <= LastCoinLedCategoriesVersion ? coinbalances::read(*msg) : std::vector<uint32_t>{};
    const uint16_t count = msg->getU16();
    std::vector<StoreCategory> categories;
    // The reservation only saves regrowth; the loop still reads exactly `count` categories.
    categories.reserve(wirecount::reservable(*msg, count, LeastCategoryBytes));
    for (uint16_t i = 0; i < count; ++i) {
        StoreCategory category;
        category.name = msg->getString();
        if (version() < NewStoreVersion)
            msg->getString();
        // Without the feature there is no state byte on the wire, so nothing is read and the state
        // is 0.
        category.state = has(FeatureStoreOfferStates) ? msg->getU8() : 0;
        category.icons = readStrings(*msg, msg->getU8());
        category.parent = msg->getString();
        categories.push_back(std::move(category));
    }
    if (version() >= CategoriesTailVersion) {
        msg->getU8();
        msg->getU8();
    }
    // Linking throws when the list is too large, so it has to come before the balances are stored
    // and the event is raised.
    const std::vector<StoreCategory> list = linkCategories(categories);
    coinbalances::store(localPlayer(), balances);
    gameevent::raise("onParseStoreGetCategories", list);
}

void ProtocolGame::parseStoreOffers(const InputMessagePtr& msg)
{
    StoreData page;
    page.categoryName = msg->getString();
    if (version() < NewStoreVersion) {
        const uint16_t count = msg->getU16();
        for (uint16_t i = 0; i < count; ++i)
            page.offers.push_back(readOldOffer(*msg));
        gameevent::raise("onParseStoreCreateProducts", page);
        return;
    }

    page.redirectId = msg->getU32();
    msg->getU8();
    page.menuFilter = readStrings(*msg, msg->getU8());
    wirecount::skip(*msg, msg->getU16());
    if (version() >= DisableReasonsVersion)
        page.disableReasons = readStrings(*msg, msg->getU16());
    const uint16_t count = msg->getU16();
    // The three kinds of page share the header read so far and part here. Whether this is the home
    // page depends on fields already in `page`, so the check cannot move ahead of them.
    if (page.isHome()) {
        for (uint16_t i = 0; i < count; ++i)
            page.homeOffers.push_back(readHomeOffer(*msg));
        const uint8_t banners = msg->getU8();
        for (uint8_t i = 0; i < banners; ++i)
            page.banners.push_back(readBanner(*msg));
        page.bannerDelay = msg->getU8();
        gameevent::raise("onParseStoreCreateHome", page);
        return;
    }
    for (uint16_t i = 0; i < count; ++i)
        page.offers.push_back(readOffer(*msg));
    // The flag closes the message on search pages alone; on another page there is no such byte to
    // read.
    if (page.isSearch())
        page.tooManyResults = readFlag(*msg);
    gameevent::raise("onParseStoreCreateProducts", page);
}

void ProtocolGame::parseStoreTransactionHistory(const InputMessagePtr& msg)
{
    // Versions before 1097 send no page numbers, and Lua then gets 0 for both.
    uint32_t currentPage = 0;
    uint32_t pageCount = 0;
    if (version() >= HistoryPagesVersion) {
        currentPage = msg->getU32();
        pageCount = msg->getU32();
    } else {
        msg->getU16();
        msg->getU8();
    }
    const uint8_t count = msg->getU8();
    std::vector<StoreHistoryEntry> entries;
    for (uint8_t i = 0; i < count; ++i) {
        StoreHistoryEntry entry;
        if (version() < NewStoreVersion) {
            entry.time = msg->getU32();
            entry.kind = msg->getU8();
            entry.amount = msg->getU32();
            // The older layout has no coin type on the wire, so each of its entries is given type
            // 1.
            entry.coinType = 1;
            entry.description = msg->getString();
        } else {
            msg->getU32();
            entry.time = msg->getU32();
            entry.kind = msg->getU8();
            entry.amount = msg->getU32();
            entry.coinType = msg->getU8();
            entry.description = msg->getString();
            msg->getU8();
        }
        entries.push_back(std::move(entry));
    }
    gameevent::raise("onParseStoreGetHistory", currentPage, pageCount, entries);
}
