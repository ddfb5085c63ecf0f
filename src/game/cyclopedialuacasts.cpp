#include "game/cyclopedialuacasts.h"

#include "game/cyclopediarecords.h"
#include "game/recordfield.h"
#include "world/item.h"
#include "world/outfitluacasts.h"

using recordfield::set;
using recordfield::setSigned;

namespace {

void setDescriptions(const char* key, const DescriptionPairs& descriptions)
{
    g_lua.createTable(static_cast<int>(descriptions.size()), 0);
    int index = 0;
    for (const auto& [name, value] : descriptions) {
        g_lua.createTable(0, 2);
        set("key", name);
        set("value", value);
        g_lua.rawSeti(++index);
    }
    g_lua.setField(key);
}

}

int push_luavalue(const CyclopediaCharacterGeneralStats& stats)
{
    g_lua.createTable(0, 26);
    set("xperiencee", stats.xperiencee);
    set("level", stats.level);
    set("levelPercent", stats.levelPercent);
    set("baseExpGain", stats.baseExpGain);
    set("lowLevelExpBonus", stats.lowLevelExpBonus);
    set("XpBoostPercent", stats.XpBoostPercent);
    set("staminaExpBonus", stats.staminaExpBonus);
    set("XpBoostBonusRemainingTime", stats.XpBoostBonusRemainingTime);
    set("canBuyXpBoost", stats.canBuyXpBoost);
    setSigned("health", stats.health);
    setSigned("maxHealth", stats.maxHealth);
    setSigned("mana", stats.mana);
    setSigned("maxMana", stats.maxMana);
    set("soul", stats.soul);
    set("staminaMinutes", stats.staminaMinutes);
    set("regenerationCondition", stats.regenerationCondition);
    set("offlineTrainingTime", stats.offlineTrainingTime);
    set("speed", stats.speed);
    set("baseSpeed", stats.baseSpeed);
    setSigned("capacity", stats.capacity);
    setSigned("baseCapacity", stats.baseCapacity);
    setSigned("freeCapacity", stats.freeCapacity);
    set("magicLevel", stats.magicLevel);
    set("baseMagicLevel", stats.baseMagicLevel);
    set("loyaltyMagicLevel", stats.loyaltyMagicLevel);
    set("magicLevelPercent", stats.magicLevelPercent);
    return 1;
}

int push_luavalue(const CyclopediaCharacterCombatStats& stats)
{
    g_lua.createTable(0, 7);
    set("weaponElement", stats.weaponElement);
    set("weaponMaxHitChance", stats.weaponMaxHitChance);
    set("weaponElementDamage", stats.weaponElementDamage);
    set("weaponElementType", stats.weaponElementType);
    set("defense", stats.defense);
    set("armor", stats.armor);
    set("haveBlessings", stats.haveBlessings);
    return 1;
}

int push_luavalue(const CyclopediaCharacterOffenceStats& stats)
{
    g_lua.createTable(0, 30);
    set("critChance", stats.critChance);
    set("critDamage", stats.critDamage);
    set("critDamageBase", stats.critDamageBase);
    set("critDamageImbuement", stats.critDamageImbuement);
    set("critDamageWheel", stats.critDamageWheel);
    set("lifeLeech", stats.lifeLeech);
    set("lifeLeechBase", stats.lifeLeechBase);
    set("lifeLeechImbuement", stats.lifeLeechImbuement);
    set("lifeLeechWheel", stats.lifeLeechWheel);
    set("manaLeech", stats.manaLeech);
    set("manaLeechBase", stats.manaLeechBase);
    set("manaLeechImbuement", stats.manaLeechImbuement);
    set("manaLeechWheel", stats.manaLeechWheel);
    set("onslaught", stats.onslaught);
    set("onslaughtBase", stats.onslaughtBase);
    set("onslaughtBonus", stats.onslaughtBonus);
    set("cleavePercent", stats.cleavePercent);
    set("perfectShotDamage", stats.perfectShotDamage);
    set("flatDamage", stats.flatDamage);
    set("flatDamageBase", stats.flatDamageBase);
    set("weaponAttack", stats.weaponAttack);
    set("weaponFlatModifier", stats.weaponFlatModifier);
    set("weaponDamage", stats.weaponDamage);
    set("weaponSkillType", stats.weaponSkillType);
    set("weaponSkillLevel", stats.weaponSkillLevel);
    set("weaponSkillModifier", stats.weaponSkillModifier);
    set("weaponElement", stats.weaponElement);
    set("weaponElementDamage", stats.weaponElementDamage);
    set("weaponElementType", stats.weaponElementType);
    set("weaponAccuracy", stats.weaponAccuracy);
    return 1;
}

int push_luavalue(const CyclopediaResistance& resistance)
{
    g_lua.createTable(0, 2);
    set("element", resistance.element);
    set("value", resistance.value);
    return 1;
}

int push_luavalue(const CyclopediaCharacterDefenceStats& stats)
{
    g_lua.createTable(0, 21);
    set("dodgeTotal", stats.dodgeTotal);
    set("dodgeBase", stats.dodgeBase);
    set("dodgeBonus", stats.dodgeBonus);
    set("dodgeWheel", stats.dodgeWheel);
    setSigned("magicShieldCapacity", stats.magicShieldCapacity);
    set("magicShieldCapacityFlat", stats.magicShieldCapacityFlat);
    set("magicShieldCapacityPercent", stats.magicShieldCapacityPercent);
    set("reflectPhysical", stats.reflectPhysical);
    set("armor", stats.armor);
    set("defense", stats.defense);
    set("defenseEquipment", stats.defenseEquipment);
    set("defenseSkillType", stats.defenseSkillType);
    set("shieldingSkill", stats.shieldingSkill);
    set("defenseWheel", stats.defenseWheel);
    set("mitigation", stats.mitigation);
    set("mitigationBase", stats.mitigationBase);
    set("mitigationEquipment", stats.mitigationEquipment);
    set("mitigationShield", stats.mitigationShield);
    set("mitigationWheel", stats.mitigationWheel);
    set("mitigationCombatTactics", stats.mitigationCombatTactics);
    set("resistances", stats.resistances);
    return 1;
}

int push_luavalue(const CyclopediaConcoction& concoction)
{
    g_lua.createTable(0, 2);
    set("id", concoction.id);
    setSigned("duration", concoction.duration);
    return 1;
}

int push_luavalue(const CyclopediaCharacterMiscStats& stats)
{
    g_lua.createTable(0, 14);
    set("momentumTotal", stats.momentumTotal);
    set("momentumBase", stats.momentumBase);
    set("momentumBonus", stats.momentumBonus);
    set("momentumWheel", stats.momentumWheel);
    set("dodgeTotal", stats.dodgeTotal);
    set("dodgeBase", stats.dodgeBase);
    set("dodgeBonus", stats.dodgeBonus);
    set("dodgeWheel", stats.dodgeWheel);
    set("damageReflectionTotal", stats.damageReflectionTotal);
    set("damageReflectionBase", stats.damageReflectionBase);
    set("damageReflectionBonus", stats.damageReflectionBonus);
    set("haveBlesses", stats.haveBlesses);
    set("totalBlesses", stats.totalBlesses);
    set("concoctions", stats.concoctions);
    return 1;
}

int push_luavalue(const RecentDeathEntry& death)
{
    g_lua.createTable(0, 2);
    setSigned("timestamp", death.timestamp);
    set("cause", death.cause);
    return 1;
}

int push_luavalue(const RecentPvpKillEntry& kill)
{
    g_lua.createTable(0, 3);
    setSigned("timestamp", kill.timestamp);
    set("description", kill.description);
    set("status", kill.status);
    return 1;
}

int push_luavalue(const ItemSummaryEntry& entry)
{
    g_lua.createTable(0, 3);
    set("itemId", entry.itemId);
    set("tier", entry.tier);
    setSigned("amount", entry.amount);
    return 1;
}

int push_luavalue(const CyclopediaCharacterItemSummary& summary)
{
    g_lua.createTable(0, 5);
    set("inventory", summary.inventory);
    set("store", summary.store);
    set("stash", summary.stash);
    set("depot", summary.depot);
    set("inbox", summary.inbox);
    return 1;
}

int push_luavalue(const CharacterAppearanceColors& colors)
{
    g_lua.createTable(0, 8);
    set("lookHead", colors.lookHead);
    set("lookBody", colors.lookBody);
    set("lookLegs", colors.lookLegs);
    set("lookFeet", colors.lookFeet);
    set("lookMountHead", colors.lookMountHead);
    set("lookMountBody", colors.lookMountBody);
    set("lookMountLegs", colors.lookMountLegs);
    set("lookMountFeet", colors.lookMountFeet);
    return 1;
}

int push_luavalue(const CharacterOutfitEntry& outfit)
{
    g_lua.createTable(0, 5);
    set("lookType", outfit.lookType);
    set("name", outfit.name);
    set("addons", outfit.addons);
    set("type", outfit.type);
    setSigned("isCurrent", outfit.isCurrent);
    return 1;
}

int push_luavalue(const CharacterMountEntry& mount)
{
    g_lua.createTable(0, 4);
    set("mountId", mount.mountId);
    set("name", mount.name);
    set("type", mount.type);
    setSigned("isCurrent", mount.isCurrent);
    return 1;
}

int push_luavalue(const CharacterFamiliarEntry& familiar)
{
    g_lua.createTable(0, 4);
    set("lookType", familiar.lookType);
    set("name", familiar.name);
    set("type", familiar.type);
    setSigned("isCurrent", familiar.isCurrent);
    return 1;
}

int push_luavalue(const CyclopediaItemDetail& detail)
{
    g_lua.createTable(0, 6);
    set("inspectionType", detail.inspectionType);
    setSigned("creatureId", detail.creatureId);
    set("name", detail.name);
    set("item", detail.item);
    set("imbuements", detail.imbuements);
    setDescriptions("descriptions", detail.descriptions);
    return 1;
}

int push_luavalue(const InspectionItem& item)
{
    g_lua.createTable(0, 5);
    set("slot", item.slot);
    set("name", item.name);
    set("item", item.item);
    set("imbuements", item.imbuementSlots);
    setDescriptions("descriptions", item.descriptions);
    return 1;
}

int push_luavalue(const CharacterInspection& inspection)
{
    g_lua.createTable(0, 6);
    set("inspectionType", CharacterInspection::Kind);
    setSigned("creatureId", inspection.playerId);
    set("inventoryItems", inspection.items);
    set("playerName", inspection.playerName);
    set("outfit", inspection.outfit);
    setDescriptions("playerDescriptions", inspection.details);
    return 1;
}
