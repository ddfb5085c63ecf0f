/*
 * Turns the cyclopedia records into Lua tables on the stack of g_lua. Each push_luavalue overload
 * creates one table, fills it key by key and returns 1, the number of values it leaves on the
 * stack. Records nest: a field that is itself a record, or a list of them, is pushed by the
 * overload for its type and then attached to the table beneath it. The table being filled must
 * therefore be on top of the stack whenever a field is set. The uint32_t fields of the records go
 * through setInt, their other fields through setValue or setDescriptions.
 */
#include "game/cyclopedialuacasts.h"

#include "game/cyclopediarecords.h"
#include "game/recordfields.h"
#include "world/item.h"
#include "world/outfitluacasts.h"

using recordfields::setInt;
using recordfields::setValue;

namespace {

// Expects the parent table on top of the stack and leaves it there with the list added under key.
// Each pair becomes a small table of its own in an array, not a key of one table, so the order is
// kept and a repeated name would not overwrite an earlier one. Without descriptions the key still
// gets an empty table, not nil.
void setDescriptions(const char* key, const DescriptionPairs& descriptions)
{
    // The first argument reserves array places and the second named ones; both are only hints, as
    // Lua tables grow on demand.
    g_lua.createTable(static_cast<int>(descriptions.size()), 0);
    int index = 0;
    for (const auto& [name, value] : descriptions) {
        g_lua.createTable(0, 2);
        setValue("key", name);
        setValue("value", value);
        // Counting up before the store makes the list start at 1, as Lua arrays do: two pairs land
        // at 1 and 2. The call also takes the pair's table off the stack, so the list is on top
        // again for the next round.
        g_lua.rawSeti(++index);
    }
    // Takes the finished list off the stack, which leaves the parent on top for the caller's next
    // field.
    g_lua.setField(key);
}

}

int push_luavalue(const CyclopediaCharacterGeneralStats& stats)
{
    // The 26 places match the keys set below; a key added without raising the number still works,
    // but the table may have to grow.
    g_lua.createTable(0, 26);
    setValue("xperiencee", stats.xperiencee);
    setValue("level", stats.level);
    setValue("levelPercent", stats.levelPercent);
    setValue("baseExpGain", stats.baseExpGain);
    setValue("lowLevelExpBonus", stats.lowLevelExpBonus);
    setValue("XpBoostPercent", stats.XpBoostPercent);
    setValue("staminaExpBonus", stats.staminaExpBonus);
    setValue("XpBoostBonusRemainingTime", stats.XpBoostBonusRemainingTime);
    // A uint8_t in the record and not a bool. Lua counts the number 0 as true, so a script has to
    // compare the value with 0.
    setValue("canBuyXpBoost", stats.canBuyXpBoost);
    setInt("health", stats.health);
    setInt("maxHealth", stats.maxHealth);
    setInt("mana", stats.mana);
    setInt("maxMana", stats.maxMana);
    setValue("soul", stats.soul);
    setValue("staminaMinutes", stats.staminaMinutes);
    setValue("regenerationCondition", stats.regenerationCondition);
    setValue("offlineTrainingTime", stats.offlineTrainingTime);
    setValue("speed", stats.speed);
    setValue("baseSpeed", stats.baseSpeed);
    setInt("capacity", stats.capacity);
    setInt("baseCapacity", stats.baseCapacity);
    setInt("freeCapacity", stats.freeCapacity);
    setValue("magicLevel", stats.magicLevel);
    setValue("baseMagicLevel", stats.baseMagicLevel);
    setValue("loyaltyMagicLevel", stats.loyaltyMagicLevel);
    setValue("magicLevelPercent", stats.magicLevelPercent);
    return 1;
}

int push_luavalue(const CyclopediaCharacterCombatStats& stats)
{
    g_lua.createTable(0, 7);
    setValue("weaponElement", stats.weaponElement);
    setValue("weaponMaxHitChance", stats.weaponMaxHitChance);
    setValue("weaponElementDamage", stats.weaponElementDamage);
    setValue("weaponElementType", stats.weaponElementType);
    setValue("defense", stats.defense);
    setValue("armor", stats.armor);
    setValue("haveBlessings", stats.haveBlessings);
    return 1;
}

// Totals and their parts, such as critDamage with its base, imbuement and wheel values, are passed
// on as stored; nothing is summed or checked here.
int push_luavalue(const CyclopediaCharacterOffenceStats& stats)
{
    g_lua.createTable(0, 30);
    setValue("critChance", stats.critChance);
    setValue("critDamage", stats.critDamage);
    setValue("critDamageBase", stats.critDamageBase);
    setValue("critDamageImbuement", stats.critDamageImbuement);
    setValue("critDamageWheel", stats.critDamageWheel);
    setValue("lifeLeech", stats.lifeLeech);
    setValue("lifeLeechBase", stats.lifeLeechBase);
    setValue("lifeLeechImbuement", stats.lifeLeechImbuement);
    setValue("lifeLeechWheel", stats.lifeLeechWheel);
    setValue("manaLeech", stats.manaLeech);
    setValue("manaLeechBase", stats.manaLeechBase);
    setValue("manaLeechImbuement", stats.manaLeechImbuement);
    setValue("manaLeechWheel", stats.manaLeechWheel);
    setValue("onslaught", stats.onslaught);
    setValue("onslaughtBase", stats.onslaughtBase);
    setValue("onslaughtBonus", stats.onslaughtBonus);
    setValue("cleavePercent", stats.cleavePercent);
    // This field and weaponAccuracy are vectors, so scripts find a table under these two keys and
    // a plain value under the others.
    setValue("perfectShotDamage", stats.perfectShotDamage);
    setValue("flatDamage", stats.flatDamage);
    setValue("flatDamageBase", stats.flatDamageBase);
    setValue("weaponAttack", stats.weaponAttack);
    setValue("weaponFlatModifier", stats.weaponFlatModifier);
    setValue("weaponDamage", stats.weaponDamage);
    setValue("weaponSkillType", stats.weaponSkillType);
    setValue("weaponSkillLevel", stats.weaponSkillLevel);
    setValue("weaponSkillModifier", stats.weaponSkillModifier);
    setValue("weaponElement", stats.weaponElement);
    // A double here but a uint8_t in the combat stats, so the key of the same name can hold a
    // fraction only in this table.
    setValue("weaponElementDamage", stats.weaponElementDamage);
    setValue("weaponElementType", stats.weaponElementType);
    setValue("weaponAccuracy", stats.weaponAccuracy);
    return 1;
}

// An entry of the defence stats' resistances. The element is a value inside the entry, so a script
// has to search the list for it and cannot use it as the index.
int push_luavalue(const CyclopediaResistance& resistance)
{
    g_lua.createTable(0, 2);
    setValue("element", resistance.element);
    setValue("value", resistance.value);
    return 1;
}

int push_luavalue(const CyclopediaCharacterDefenceStats& stats)
{
    g_lua.createTable(0, 21);
    setValue("dodgeTotal", stats.dodgeTotal);
    setValue("dodgeBase", stats.dodgeBase);
    setValue("dodgeBonus", stats.dodgeBonus);
    setValue("dodgeWheel", stats.dodgeWheel);
    setInt("magicShieldCapacity", stats.magicShieldCapacity);
    setValue("magicShieldCapacityFlat", stats.magicShieldCapacityFlat);
    setValue("magicShieldCapacityPercent", stats.magicShieldCapacityPercent);
    setValue("reflectPhysical", stats.reflectPhysical);
    setValue("armor", stats.armor);
    setValue("defense", stats.defense);
    setValue("defenseEquipment", stats.defenseEquipment);
    setValue("defenseSkillType", stats.defenseSkillType);
    setValue("shieldingSkill", stats.shieldingSkill);
    setValue("defenseWheel", stats.defenseWheel);
    setValue("mitigation", stats.mitigation);
    setValue("mitigationBase", stats.mitigationBase);
    setValue("mitigationEquipment", stats.mitigationEquipment);
    setValue("mitigationShield", stats.mitigationShield);
    setValue("mitigationWheel", stats.mitigationWheel);
    setValue("mitigationCombatTactics", stats.mitigationCombatTactics);
    setValue("resistances", stats.resistances);
    return 1;
}

int push_luavalue(const CyclopediaConcoction& concoction)
{
    g_lua.createTable(0, 2);
    setValue("id", concoction.id);
    setInt("duration", concoction.duration);
    return 1;
}

int push_luavalue(const CyclopediaCharacterMiscStats& stats)
{
    g_lua.createTable(0, 14);
    setValue("momentumTotal", stats.momentumTotal);
    setValue("momentumBase", stats.momentumBase);
    setValue("momentumBonus", stats.momentumBonus);
    setValue("momentumWheel", stats.momentumWheel);
    // The defence table has four dodge keys of the same names, but these come from this record's
    // own fields; neither table updates the other.
    setValue("dodgeTotal", stats.dodgeTotal);
    setValue("dodgeBase", stats.dodgeBase);
    setValue("dodgeBonus", stats.dodgeBonus);
    setValue("dodgeWheel", stats.dodgeWheel);
    setValue("damageReflectionTotal", stats.damageReflectionTotal);
    setValue("damageReflectionBase", stats.damageReflectionBase);
    setValue("damageReflectionBonus", stats.damageReflectionBonus);
    setValue("haveBlesses", stats.haveBlesses);
    setValue("totalBlesses", stats.totalBlesses);
    setValue("concoctions", stats.concoctions);
    return 1;
}

int push_luavalue(const RecentDeathEntry& death)
{
    g_lua.createTable(0, 2);
    setInt("timestamp", death.timestamp);
    setValue("cause", death.cause);
    return 1;
}

int push_luavalue(const RecentPvpKillEntry& kill)
{
    g_lua.createTable(0, 3);
    setInt("timestamp", kill.timestamp);
    setValue("description", kill.description);
    setValue("status", kill.status);
    return 1;
}

// An entry stands for one id at one tier. With 3 of an item at tier 0 and 1 at tier 2 there are
// two entries, and a script wanting the total of 4 has to add them up.
int push_luavalue(const ItemSummaryEntry& entry)
{
    g_lua.createTable(0, 3);
    setValue("itemId", entry.itemId);
    setValue("tier", entry.tier);
    setInt("amount", entry.amount);
    return 1;
}

// The five lists stay apart: an item held in both depot and inbox shows up in each, and nothing is
// merged here.
int push_luavalue(const CyclopediaCharacterItemSummary& summary)
{
    g_lua.createTable(0, 5);
    setValue("inventory", summary.inventory);
    setValue("store", summary.store);
    setValue("stash", summary.stash);
    setValue("depot", summary.depot);
    setValue("inbox", summary.inbox);
    return 1;
}

// One flat table for both sets of colours; the lookMount prefix keeps the mount's four from
// overwriting the outfit's.
int push_luavalue(const CharacterAppearanceColors& colors)
{
    g_lua.createTable(0, 8);
    setValue("lookHead", colors.lookHead);
    setValue("lookBody", colors.lookBody);
    setValue("lookLegs", colors.lookLegs);
    setValue("lookFeet", colors.lookFeet);
    setValue("lookMountHead", colors.lookMountHead);
    setValue("lookMountBody", colors.lookMountBody);
    setValue("lookMountLegs", colors.lookMountLegs);
    setValue("lookMountFeet", colors.lookMountFeet);
    return 1;
}

int push_luavalue(const CharacterOutfitEntry& outfit)
{
    g_lua.createTable(0, 5);
    setValue("lookType", outfit.lookType);
    setValue("name", outfit.name);
    setValue("addons", outfit.addons);
    setValue("type", outfit.type);
    // Set as an integer, so a bare truth test in Lua would also pass for 0; mounts and familiars
    // do the same.
    setInt("isCurrent", outfit.isCurrent);
    return 1;
}

// The id key is mountId where outfits and familiars have lookType, so script code shared by the
// three lists has to choose the key by list.
int push_luavalue(const CharacterMountEntry& mount)
{
    g_lua.createTable(0, 4);
    setValue("mountId", mount.mountId);
    setValue("name", mount.name);
    setValue("type", mount.type);
    setInt("isCurrent", mount.isCurrent);
    return 1;
}

int push_luavalue(const CharacterFamiliarEntry& familiar)
{
    g_lua.createTable(0, 4);
    setValue("lookType", familiar.lookType);
    setValue("name", familiar.name);
    setValue("type", familiar.type);
    setInt("isCurrent", familiar.isCurrent);
    return 1;
}

int push_luavalue(const CyclopediaItemDetail& detail)
{
    g_lua.createTable(0, 6);
    setValue("inspectionType", detail.inspectionType);
    setInt("creatureId", detail.creatureId);
    setValue("name", detail.name);
    setValue("item", detail.item);
    setValue("imbuements", detail.imbuements);
    setDescriptions("descriptions", detail.descriptions);
    return 1;
}

int push_luavalue(const InspectionItem& item)
{
    g_lua.createTable(0, 5);
    setValue("slot", item.slot);
    setValue("name", item.name);
    setValue("item", item.item);
    // The key differs from the field name, which lets scripts read this table's imbuements like
    // those of the item detail.
    setValue("imbuements", item.imbuementSlots);
    setDescriptions("descriptions", item.descriptions);
    return 1;
}

// Some keys differ from the fields that fill them: playerId is set as creatureId, items as
// inventoryItems and details as playerDescriptions. Renaming a field must leave the key strings as
// they are, since those are what scripts see.
int push_luavalue(const CharacterInspection& inspection)
{
    g_lua.createTable(0, 6);
    setValue("inspectionType", CharacterInspection::Kind);
    setInt("creatureId", inspection.playerId);
    setValue("inventoryItems", inspection.items);
    setValue("playerName", inspection.playerName);
    setValue("outfit", inspection.outfit);
    setDescriptions("playerDescriptions", inspection.details);
    return 1;
}
