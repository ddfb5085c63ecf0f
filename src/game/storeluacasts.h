#pragma once

// The store's records in Lua: tables keyed by their field names. Which keys
// an offer and a sub-offer set depends on the client version at the push
// (the older keys below 1310).

struct StoreCategory;
struct StoreSubOffer;
struct StoreOffer;
struct StoreHomeOffer;
struct StoreBanner;
struct StoreData;
struct StoreHistoryEntry;

// A sub-category (one with a parent) gets an empty `subCategories`.
int push_luavalue(const StoreCategory& category);
int push_luavalue(const StoreSubOffer& subOffer);
int push_luavalue(const StoreOffer& offer);
int push_luavalue(const StoreHomeOffer& offer);
int push_luavalue(const StoreBanner& banner);
// The home page's offers are its home offers, and only it has banners.
int push_luavalue(const StoreData& page);
int push_luavalue(const StoreHistoryEntry& entry);
