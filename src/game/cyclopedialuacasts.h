#pragma once

// The cyclopedia's character pages and the inspections in Lua: tables
// keyed by their field names (misspellings included), set in a fixed
// order; 64-bit values whole, 32-bit ones signed, items as their objects,
// descriptions as arrays of {key, value} tables. The lists of recent
// deaths and kills are plain arrays of these entries.

struct CyclopediaCharacterGeneralStats;
struct CyclopediaCharacterCombatStats;
struct CyclopediaCharacterOffenceStats;
struct CyclopediaResistance;
struct CyclopediaCharacterDefenceStats;
struct CyclopediaConcoction;
struct CyclopediaCharacterMiscStats;
struct RecentDeathEntry;
struct RecentPvpKillEntry;
struct ItemSummaryEntry;
struct CyclopediaCharacterItemSummary;
struct CharacterAppearanceColors;
struct CharacterOutfitEntry;
struct CharacterMountEntry;
struct CharacterFamiliarEntry;
struct CyclopediaItemDetail;
struct InspectionItem;
struct CharacterInspection;

int push_luavalue(const CyclopediaCharacterGeneralStats& stats);
int push_luavalue(const CyclopediaCharacterCombatStats& stats);
int push_luavalue(const CyclopediaCharacterOffenceStats& stats);
int push_luavalue(const CyclopediaResistance& resistance);
int push_luavalue(const CyclopediaCharacterDefenceStats& stats);
int push_luavalue(const CyclopediaConcoction& concoction);
int push_luavalue(const CyclopediaCharacterMiscStats& stats);
int push_luavalue(const RecentDeathEntry& death);
int push_luavalue(const RecentPvpKillEntry& kill);
int push_luavalue(const ItemSummaryEntry& entry);
int push_luavalue(const CyclopediaCharacterItemSummary& summary);
int push_luavalue(const CharacterAppearanceColors& colors);
int push_luavalue(const CharacterOutfitEntry& outfit);
int push_luavalue(const CharacterMountEntry& mount);
int push_luavalue(const CharacterFamiliarEntry& familiar);
int push_luavalue(const CyclopediaItemDetail& detail);
int push_luavalue(const InspectionItem& item);
// Its inspectionType is always 3.
int push_luavalue(const CharacterInspection& inspection);
