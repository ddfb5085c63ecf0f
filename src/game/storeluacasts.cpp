/*
 * Builds the Lua tables for the store's categories, offers, banners, pages and history. A page
 * pushes its offers as a list, an offer pushes its sub-offers the same way, and each record fills
 * the table it has just put on top of the stack. Offers and sub-offers ask for the client version
 * at every push, so their keys follow the version at that moment. Several keys are left out when
 * they do not apply, and Lua reads those as nil.
 */
#include "game/storeluacasts.h"

#include "game/game.h"
#include "game/recordfields.h"
#include "game/storerecords.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

using recordfields::setValue;

namespace {

// The offer keys changed at this version.
constexpr uint16_t ConfigurableOfferVersion = 1310;

// Values an offer's type is compared with. The records hold it as a plain uint8_t, so other
// numbers are possible and land in the default cases.
enum OfferType : uint8_t
{
    IconOffer = 0,
    MountOffer = 1,
    OutfitOffer = 2,
    ItemOffer = 3,
    SexOutfitOffer = 4,
};

// Version 1309 still gets the older keys, 1310 no longer does.
bool olderKeys()
{
    return g_game.getClientVersion() < ConfigurableOfferVersion;
}

void setOutfitColors(const StoreOutfitColors& colors)
{
    setValue("outfitHead", colors.head);
    setValue("outfitBody", colors.body);
    setValue("outfitLegs", colors.legs);
    setValue("outfitFeet", colors.feet);
}

// The keys both kinds of offer end with.
template<typename Offer>
void setOfferTail(const Offer& offer)
{
    setValue("tryOnType", offer.tryOnType);
    setValue("collection", offer.collection);
    setValue("popularityScore", offer.popularityScore);
    setValue("stateNewUntil", offer.stateNewUntil);
}

} // namespace

int push_luavalue(const StoreCategory& category)
{
    g_lua.createTable(0, 5);
    setValue("name", category.name);
    if (!category.parent.empty())
        setValue("parent", category.parent);
    setValue("state", category.state);
    setValue("icons", category.icons);
    // A category naming a parent gets an empty list whatever its own subCategories hold, which
    // ends the recursion there; the key is present either way.
    if (category.parent.empty())
        setValue("subCategories", category.subCategories);
    else
        setValue("subCategories", std::vector<StoreCategory>{});
    return 1;
}

int push_luavalue(const StoreSubOffer& subOffer)
{
    // Fourteen is the fullest case: an older client, a disabled sub-offer and state 2.
    g_lua.createTable(0, 14);
    setValue("id", subOffer.id);
    setValue("count", subOffer.count);
    setValue("price", subOffer.price);
    setValue("coinType", subOffer.coinType);
    setValue("disabled", subOffer.disabled);
    if (subOffer.disabled) {
        // One value under two keys. It is a number here, while an offer's reasonIdDisable is a
        // string.
        setValue("disabledReason", subOffer.disabledReason);
        setValue("reasonIdDisable", subOffer.disabledReason);
    }
    setValue("state", subOffer.state);
    // For other states a script finds nil under these two keys, not 0.
    if (subOffer.state == 2) {
        setValue("validUntil", subOffer.validUntil);
        setValue("basePrice", subOffer.basePrice);
    }
    if (olderKeys()) {
        setValue("name", subOffer.name);
        setValue("description", subOffer.description);
        setValue("icons", subOffer.icons);
        setValue("parent", subOffer.parent);
    }
    return 1;
}

int push_luavalue(const StoreOffer& offer)
{
    g_lua.createTable(0, 20);
    setValue("name", offer.name);
    setValue("subOffers", offer.subOffers);
    // Older clients get these fields on the offer itself; from 1310 on, id, price and state are
    // found only in its sub-offers.
    if (olderKeys()) {
        setValue("description", offer.description);
        setValue("id", offer.id);
        setValue("price", offer.price);
        setValue("state", offer.state);
        setValue("stateNewUntil", offer.stateNewUntil);
        setValue("basePrice", offer.basePrice);
        setValue("disabled", offer.disabled);
        if (offer.disabled)
            setValue("reasonIdDisable", offer.reasonIdDisable);
    } else {
        setValue("configurable", offer.configurable);
    }
    setValue("type", offer.type);
    // The type picks the keys: type 3 sets itemId alone, type 4 sets sex, both outfit ids and the
    // four colours. An unlisted type sets none and still gets the common keys below.
    switch (offer.type) {
        case IconOffer: setValue("icon", offer.icon); break;
        case MountOffer: setValue("mountId", offer.mountId); break;
        case ItemOffer: setValue("itemId", offer.itemId); break;
        case OutfitOffer:
            setValue("outfitId", offer.outfitId);
            setOutfitColors(offer.colors);
            break;
        case SexOutfitOffer:
            setValue("sex", offer.sex);
            setValue("maleOutfitId", offer.maleOutfitId);
            setValue("femaleOutfitId", offer.femaleOutfitId);
            setOutfitColors(offer.colors);
            break;
        default: break;
    }
    setOfferTail(offer);
    setValue("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreHomeOffer& offer)
{
    g_lua.createTable(0, 17);
    setValue("name", offer.name);
    setValue("unknownByte", offer.unknownByte);
    setValue("id", offer.id);
    setValue("unknownU16", offer.unknownU16);
    setValue("price", offer.price);
    setValue("coinType", offer.coinType);
    setValue("disabledReasonIndex", offer.disabledReasonIndex);
    setValue("unknownByte2", offer.unknownByte2);
    setValue("type", offer.type);
    switch (offer.type) {
        case IconOffer: setValue("icon", offer.icon); break;
        case MountOffer: setValue("mountClientId", offer.mountClientId); break;
        case ItemOffer: setValue("itemType", offer.itemType); break;
        case OutfitOffer:
            setValue("sexId", offer.sexId);
            // The inner table becomes the top of the stack, so the look keys land in it. setField
            // then moves it into the offer as its outfit and leaves the offer on top again, which
            // the keys after the switch rely on.
            g_lua.createTable(0, 4);
            setValue("lookHead", offer.colors.head);
            setValue("lookBody", offer.colors.body);
            setValue("lookLegs", offer.colors.legs);
            setValue("lookFeet", offer.colors.feet);
            g_lua.setField("outfit");
            break;
        default: break;
    }
    setOfferTail(offer);
    setValue("userConfiguration", offer.userConfiguration);
    setValue("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreBanner& banner)
{
    g_lua.createTable(0, 5);
    setValue("image", banner.image);
    setValue("bannerType", banner.bannerType);
    setValue("offerId", banner.offerId);
    setValue("unknownByte1", banner.unknownByte1);
    setValue("unknownByte2", banner.unknownByte2);
    return 1;
}

int push_luavalue(const StoreData& page)
{
    g_lua.createTable(0, 8);
    setValue("categoryName", page.categoryName);
    setValue("redirectId", page.redirectId);
    setValue("menuFilter", page.menuFilter);
    setValue("disableReasons", page.disableReasons);
    // Both kinds of page use the key offers, but the entries differ: home offers have
    // mountClientId or itemType where the others have mountId or itemId.
    if (page.isHome()) {
        setValue("offers", page.homeOffers);
        setValue("banners", page.banners);
        setValue("bannerDelay", page.bannerDelay);
    } else {
        setValue("offers", page.offers);
    }
    if (page.isSearch())
        setValue("tooManyResults", page.tooManyResults);
    return 1;
}

int push_luavalue(const StoreHistoryEntry& entry)
{
    g_lua.createTable(0, 5);
    setValue("description", entry.description);
    setValue("coinType", entry.coinType);
    setValue("amount", entry.amount);
    setValue("kind", entry.kind);
    setValue("time", entry.time);
    return 1;
}
