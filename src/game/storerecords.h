#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One node of the store's category tree.
struct StoreCategory
{
    std::string name;
    // Empty for a top-level category.
    std::string parent;
    uint8_t state{0};
    std::vector<std::string> icons;
    std::vector<StoreCategory> subCategories;
};

// One purchasable variant of a store offer.
struct StoreSubOffer
{
    uint32_t id{0};
    uint16_t count{0};
    uint32_t price{0};
    uint8_t coinType{0};
    bool disabled{false};
    uint16_t disabledReason{0};
    uint8_t state{0};
    uint32_t validUntil{0};
    uint32_t basePrice{0};
    // The older layout's fields.
    std::string name;
    std::string description;
    std::vector<std::string> icons;
    std::string parent;
};

// The outfit colours of a store offer.
struct StoreOutfitColors
{
    uint8_t head{0};
    uint8_t body{0};
    uint8_t legs{0};
    uint8_t feet{0};
};

// An offer of a product page; `type` says which of the type fields it has.
struct StoreOffer
{
    std::string name;
    std::vector<StoreSubOffer> subOffers;
    // The older layout's fields.
    uint32_t id{0};
    std::string description;
    uint32_t price{0};
    uint8_t state{0};
    uint32_t basePrice{0};
    bool disabled{false};
    std::string reasonIdDisable;

    uint8_t type{0};
    std::string icon;
    uint16_t mountId{0};
    uint16_t itemId{0};
    uint16_t outfitId{0};
    uint8_t sex{0};
    uint16_t maleOutfitId{0};
    uint16_t femaleOutfitId{0};
    StoreOutfitColors colors;
    uint8_t tryOnType{0};
    uint16_t collection{0};
    uint16_t popularityScore{0};
    uint32_t stateNewUntil{0};
    bool configurable{false};
    uint16_t productsCapacity{0};
};

// An offer of the home page.
struct StoreHomeOffer
{
    std::string name;
    uint8_t unknownByte{0};
    uint32_t id{0};
    uint16_t unknownU16{0};
    uint32_t price{0};
    uint8_t coinType{0};
    uint16_t disabledReasonIndex{0};
    uint8_t unknownByte2{0};
    uint8_t type{0};
    std::string icon;
    uint16_t mountClientId{0};
    uint16_t itemType{0};
    uint16_t sexId{0};
    StoreOutfitColors colors;
    uint8_t tryOnType{0};
    uint16_t collection{0};
    uint16_t popularityScore{0};
    uint32_t stateNewUntil{0};
    uint8_t userConfiguration{0};
    uint16_t productsCapacity{0};
};

struct StoreBanner
{
    std::string image;
    uint8_t bannerType{0};
    uint32_t offerId{0};
    uint8_t unknownByte1{0};
    uint8_t unknownByte2{0};
};

// One page of a category: the home page ("Home") holds home offers and
// banners, every other page offers.
struct StoreData
{
    static constexpr const char* HomePage = "Home";
    static constexpr const char* SearchPage = "Search";

    std::string categoryName;
    uint32_t redirectId{0};
    std::vector<std::string> menuFilter;
    std::vector<std::string> disableReasons;
    std::vector<StoreHomeOffer> homeOffers;
    std::vector<StoreOffer> offers;
    std::vector<StoreBanner> banners;
    uint8_t bannerDelay{0};
    bool tooManyResults{false};

    bool isHome() const { return categoryName == HomePage; }
    bool isSearch() const { return categoryName == SearchPage; }
};

// One entry of the store's transaction history.
struct StoreHistoryEntry
{
    std::string description;
    uint8_t coinType{0};
    uint32_t amount{0};
    uint8_t kind{0};
    uint32_t time{0};
};
