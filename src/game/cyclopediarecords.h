/*
 * Plain value records without methods. Numbers start at 0 and strings and lists empty, so a record
 * that is only partly filled still gives Lua a value for each number. Larger records hold their
 * entries in vectors: resistances, concoctions and the five item lists. Nothing here checks ranges
 * or keeps related fields consistent; that is up to whoever fills them. A field's width also
 * matters to the Lua casts, which choose their setter by it.
 */
#pragma once

// The records of the cyclopedia's character pages and of the item
// inspection as the server sends them; Lua gets them as tables keyed by
// these names (the player inspection is CharacterInspection of
// sharedrecords.h).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/sharedrecords.h"
#include "world/declarations.h"

struct CyclopediaCharacterGeneralStats
{
    // 64 bits wide, as a 32-bit field would end at 4294967295.
    uint64_t xperiencee{0};
    uint16_t level{0};
    uint8_t levelPercent{0};
    uint16_t baseExpGain{0};
    uint16_t lowLevelExpBonus{0};
    uint16_t XpBoostPercent{0};
    uint16_t staminaExpBonus{0};
    uint16_t XpBoostBonusRemainingTime{0};
    uint8_t canBuyXpBoost{0};
    // The four pools and the three capacities are the uint32_t fields of this record; the Lua cast
    // uses setInt for these seven, so a change of width has to be matched there.
    uint32_t health{0};
    uint32_t maxHealth{0};
    uint32_t mana{0};
    uint32_t maxMana{0};
    uint8_t soul{0};
    uint16_t staminaMinutes{0};
    uint16_t regenerationCondition{0};
    uint16_t offlineTrainingTime{0};
    uint16_t speed{0};
    uint16_t baseSpeed{0};
    uint32_t capacity{0};
    uint32_t baseCapacity{0};
    uint32_t freeCapacity{0};
    uint16_t magicLevel{0};
    uint16_t baseMagicLevel{0};
    uint16_t loyaltyMagicLevel{0};
    uint16_t magicLevelPercent{0};
};

struct CyclopediaCharacterCombatStats
{
    uint8_t weaponElement{0};
    uint16_t weaponMaxHitChance{0};
    // Whole numbers up to 255, unlike the double of the same name in the offence stats.
    uint8_t weaponElementDamage{0};
    uint8_t weaponElementType{0};
    uint16_t defense{0};
    uint16_t armor{0};
    uint8_t haveBlessings{0};
};

// Each total is stored beside its parts and not computed from them, so changing critDamageBase,
// for example, leaves critDamage as it was.
struct CyclopediaCharacterOffenceStats
{
    double critChance{0};
    double critDamage{0};
    double critDamageBase{0};
    double critDamageImbuement{0};
    double critDamageWheel{0};
    double lifeLeech{0};
    double lifeLeechBase{0};
    double lifeLeechImbuement{0};
    double lifeLeechWheel{0};
    double manaLeech{0};
    double manaLeechBase{0};
    double manaLeechImbuement{0};
    double manaLeechWheel{0};
    double onslaught{0};
    double onslaughtBase{0};
    double onslaughtBonus{0};
    double cleavePercent{0};
    // A list and not a single number; it stays empty until something is added.
    std::vector<uint16_t> perfectShotDamage;
    uint16_t flatDamage{0};
    uint16_t flatDamageBase{0};
    uint16_t weaponAttack{0};
    uint16_t weaponFlatModifier{0};
    uint16_t weaponDamage{0};
    uint8_t weaponSkillType{0};
    uint16_t weaponSkillLevel{0};
    uint16_t weaponSkillModifier{0};
    uint8_t weaponElement{0};
    double weaponElementDamage{0};
    uint8_t weaponElementType{0};
    std::vector<double> weaponAccuracy;
    // The further values of the page in wire order; Lua does not get them.
    std::vector<double> heldValues;
};

// Pairs an element with its value. Since the entries sit in a vector, nothing stops the same
// element from appearing twice.
struct CyclopediaResistance
{
    uint8_t element{0};
    double value{0};
};

struct CyclopediaCharacterDefenceStats
{
    double dodgeTotal{0};
    double dodgeBase{0};
    double dodgeBonus{0};
    double dodgeWheel{0};
    // The only 32-bit field here; its flat part has 16 bits and its percent part is a double.
    uint32_t magicShieldCapacity{0};
    uint16_t magicShieldCapacityFlat{0};
    double magicShieldCapacityPercent{0};
    uint16_t reflectPhysical{0};
    uint16_t armor{0};
    uint16_t defense{0};
    uint16_t defenseEquipment{0};
    uint8_t defenseSkillType{0};
    uint16_t shieldingSkill{0};
    uint16_t defenseWheel{0};
    double mitigation{0};
    double mitigationBase{0};
    double mitigationEquipment{0};
    double mitigationShield{0};
    double mitigationWheel{0};
    double mitigationCombatTactics{0};
    std::vector<CyclopediaResistance> resistances;
};

struct CyclopediaConcoction
{
    uint16_t id{0};
    uint32_t duration{0};
};

struct CyclopediaCharacterMiscStats
{
    double momentumTotal{0};
    double momentumBase{0};
    double momentumBonus{0};
    double momentumWheel{0};
    // Separate from the dodge fields of the defence stats; filling one record does not fill the
    // other.
    double dodgeTotal{0};
    double dodgeBase{0};
    double dodgeBonus{0};
    double dodgeWheel{0};
    double damageReflectionTotal{0};
    double damageReflectionBase{0};
    double damageReflectionBonus{0};
    uint8_t haveBlesses{0};
    uint8_t totalBlesses{0};
    std::vector<CyclopediaConcoction> concoctions;
};

struct RecentDeathEntry
{
    uint32_t timestamp{0};
    std::string cause;
};

struct RecentPvpKillEntry
{
    uint32_t timestamp{0};
    std::string description;
    uint8_t status{0};
};

// Id and tier together tell entries apart, so a lookup by itemId alone may find only one of
// several tiers.
struct ItemSummaryEntry
{
    uint16_t itemId{0};
    uint8_t tier{0};
    uint32_t amount{0};
};

// One list per place, all with the same entry type, so code that handles one can handle the
// others.
struct CyclopediaCharacterItemSummary
{
    std::vector<ItemSummaryEntry> inventory;
    std::vector<ItemSummaryEntry> store;
    std::vector<ItemSummaryEntry> stash;
    std::vector<ItemSummaryEntry> depot;
    std::vector<ItemSummaryEntry> inbox;
};

struct CharacterAppearanceColors
{
    uint8_t lookHead{0};
    uint8_t lookBody{0};
    uint8_t lookLegs{0};
    uint8_t lookFeet{0};
    uint8_t lookMountHead{0};
    uint8_t lookMountBody{0};
    uint8_t lookMountLegs{0};
    uint8_t lookMountFeet{0};
};

struct CharacterOutfitEntry
{
    uint16_t lookType{0};
    std::string name;
    uint8_t addons{0};
    uint8_t type{0};
    // A 32-bit number, not a bool, and passed to Lua as such.
    uint32_t isCurrent{0};
};

struct CharacterMountEntry
{
    uint16_t mountId{0};
    std::string name;
    uint8_t type{0};
    uint32_t isCurrent{0};
};

// Has the shape of the outfit entry without the addons.
struct CharacterFamiliarEntry
{
    uint16_t lookType{0};
    std::string name;
    uint8_t type{0};
    uint32_t isCurrent{0};
};

// Describes a single item, while the player inspection carries a list of items with similar
// fields. The item itself is held through a pointer, the texts by value.
struct CyclopediaItemDetail
{
    uint8_t inspectionType{0};
    uint32_t creatureId{0};
    std::string name;
    ItemPtr item;
    std::vector<uint16_t> imbuements;
    DescriptionPairs descriptions;
};
