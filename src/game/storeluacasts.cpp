#include "game/storeluacasts.h"

#include "game/game.h"
#include "game/recordfield.h"
#include "game/storerecords.h"
#include "lua/luainterface.h"
#include "lua/luavaluecasts.h"

using recordfield::set;

namespace {

// The offer keys changed at this version.
constexpr uint16_t ConfigurableOfferVersion = 1310;

enum OfferType : uint8_t
{
    IconOffer = 0,
    MountOffer = 1,
    OutfitOffer = 2,
    ItemOffer = 3,
    SexOutfitOffer = 4,
};

bool olderKeys()
{
    return g_game.getClientVersion() < ConfigurableOfferVersion;
}

void setOutfitColors(const StoreOutfitColors& colors)
{
    set("outfitHead", colors.head);
    set("outfitBody", colors.body);
    set("outfitLegs", colors.legs);
    set("outfitFeet", colors.feet);
}

// The keys both kinds of offer end with.
template<typename Offer>
void setOfferTail(const Offer& offer)
{
    set("tryOnType", offer.tryOnType);
    set("collection", offer.collection);
    set("popularityScore", offer.popularityScore);
    set("stateNewUntil", offer.stateNewUntil);
}

} // namespace

int push_luavalue(const StoreCategory& category)
{
    g_lua.createTable(0, 5);
    set("name", category.name);
    if (!category.parent.empty())
        set("parent", category.parent);
    set("state", category.state);
    set("icons", category.icons);
    if (category.parent.empty())
        set("subCategories", category.subCategories);
    else
        set("subCategories", std::vector<StoreCategory>{});
    return 1;
}

int push_luavalue(const StoreSubOffer& subOffer)
{
    g_lua.createTable(0, 14);
    set("id", subOffer.id);
    set("count", subOffer.count);
    set("price", subOffer.price);
    set("coinType", subOffer.coinType);
    set("disabled", subOffer.disabled);
    if (subOffer.disabled) {
        set("disabledReason", subOffer.disabledReason);
        set("reasonIdDisable", subOffer.disabledReason);
    }
    set("state", subOffer.state);
    if (subOffer.state == 2) {
        set("validUntil", subOffer.validUntil);
        set("basePrice", subOffer.basePrice);
    }
    if (olderKeys()) {
        set("name", subOffer.name);
        set("description", subOffer.description);
        set("icons", subOffer.icons);
        set("parent", subOffer.parent);
    }
    return 1;
}

int push_luavalue(const StoreOffer& offer)
{
    g_lua.createTable(0, 20);
    set("name", offer.name);
    set("subOffers", offer.subOffers);
    if (olderKeys()) {
        set("description", offer.description);
        set("id", offer.id);
        set("price", offer.price);
        set("state", offer.state);
        set("stateNewUntil", offer.stateNewUntil);
        set("basePrice", offer.basePrice);
        set("disabled", offer.disabled);
        if (offer.disabled)
            set("reasonIdDisable", offer.reasonIdDisable);
    } else {
        set("configurable", offer.configurable);
    }
    set("type", offer.type);
    switch (offer.type) {
        case IconOffer: set("icon", offer.icon); break;
        case MountOffer: set("mountId", offer.mountId); break;
        case ItemOffer: set("itemId", offer.itemId); break;
        case OutfitOffer:
            set("outfitId", offer.outfitId);
            setOutfitColors(offer.colors);
            break;
        case SexOutfitOffer:
            set("sex", offer.sex);
            set("maleOutfitId", offer.maleOutfitId);
            set("femaleOutfitId", offer.femaleOutfitId);
            setOutfitColors(offer.colors);
            break;
        default: break;
    }
    setOfferTail(offer);
    set("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreHomeOffer& offer)
{
    g_lua.createTable(0, 17);
    set("name", offer.name);
    set("unknownByte", offer.unknownByte);
    set("id", offer.id);
    set("unknownU16", offer.unknownU16);
    set("price", offer.price);
    set("coinType", offer.coinType);
    set("disabledReasonIndex", offer.disabledReasonIndex);
    set("unknownByte2", offer.unknownByte2);
    set("type", offer.type);
    switch (offer.type) {
        case IconOffer: set("icon", offer.icon); break;
        case MountOffer: set("mountClientId", offer.mountClientId); break;
        case ItemOffer: set("itemType", offer.itemType); break;
        case OutfitOffer:
            set("sexId", offer.sexId);
            g_lua.createTable(0, 4);
            set("lookHead", offer.colors.head);
            set("lookBody", offer.colors.body);
            set("lookLegs", offer.colors.legs);
            set("lookFeet", offer.colors.feet);
            g_lua.setField("outfit");
            break;
        default: break;
    }
    setOfferTail(offer);
    set("userConfiguration", offer.userConfiguration);
    set("productsCapacity", offer.productsCapacity);
    return 1;
}

int push_luavalue(const StoreBanner& banner)
{
    g_lua.createTable(0, 5);
    set("image", banner.image);
    set("bannerType", banner.bannerType);
    set("offerId", banner.offerId);
    set("unknownByte1", banner.unknownByte1);
    set("unknownByte2", banner.unknownByte2);
    return 1;
}

int push_luavalue(const StoreData& page)
{
    g_lua.createTable(0, 8);
    set("categoryName", page.categoryName);
    set("redirectId", page.redirectId);
    set("menuFilter", page.menuFilter);
    set("disableReasons", page.disableReasons);
    if (page.isHome()) {
        set("offers", page.homeOffers);
        set("banners", page.banners);
        set("bannerDelay", page.bannerDelay);
    } else {
        set("offers", page.offers);
    }
    if (page.isSearch())
        set("tooManyResults", page.tooManyResults);
    return 1;
}

int push_luavalue(const StoreHistoryEntry& entry)
{
    g_lua.createTable(0, 5);
    set("description", entry.description);
    set("coinType", entry.coinType);
    set("amount", entry.amount);
    set("kind", entry.kind);
    set("time", entry.time);
    return 1;
}
