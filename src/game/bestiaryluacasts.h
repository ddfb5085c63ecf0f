#pragma once

// The bestiary, charm and bosstiary records in Lua: tables keyed by their
// field names (misspellings included), set in a fixed order; 64-bit values
// whole, 32-bit ones signed. A monster page sets its statistics only from
// level 2 and its combat and location only from level 3; an empty boss
// slot leaves its key out.

struct CharmData;
struct BestiaryCharmsData;
struct BestiaryLootItem;
struct BestiaryMonsterData;
struct BestiaryOverviewMonster;
struct BestiaryCategory;
struct BosstiaryEntry;
struct BossCooldown;
struct BossSlot;
struct BossUnlocked;
struct BosstiarySlots;

int push_luavalue(const CharmData& charm);
int push_luavalue(const BestiaryCharmsData& data);
int push_luavalue(const BestiaryLootItem& item);
int push_luavalue(const BestiaryMonsterData& monster);
int push_luavalue(const BestiaryOverviewMonster& monster);
int push_luavalue(const BestiaryCategory& category);
int push_luavalue(const BosstiaryEntry& entry);
int push_luavalue(const BossCooldown& cooldown);
int push_luavalue(const BossSlot& slot);
int push_luavalue(const BossUnlocked& boss);
int push_luavalue(const BosstiarySlots& slots);
