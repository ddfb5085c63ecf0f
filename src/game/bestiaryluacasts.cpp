#include "game/bestiaryluacasts.h"

#include "game/bestiaryrecords.h"
#include "game/recordfield.h"

using recordfield::set;
using recordfield::setSigned;

int push_luavalue(const CharmData& charm)
{
    g_lua.createTable(0, 10);
    set("id", charm.id);
    set("name", charm.name);
    set("description", charm.description);
    set("unlockPrice", charm.unlockPrice);
    set("unlocked", charm.unlocked);
    set("asignedStatus", charm.asignedStatus);
    set("raceId", charm.raceId);
    setSigned("removeRuneCost", charm.removeRuneCost);
    set("availableCharmSlots", charm.availableCharmSlots);
    set("tier", charm.tier);
    return 1;
}

int push_luavalue(const BestiaryCharmsData& data)
{
    g_lua.createTable(0, 5);
    setSigned("points", data.points);
    set("resetAllCharmsCost", data.resetAllCharmsCost);
    set("availableCharmSlots", data.availableCharmSlots);
    set("charms", data.charms);
    set("finishedMonsters", data.finishedMonsters);
    return 1;
}

int push_luavalue(const BestiaryLootItem& item)
{
    g_lua.createTable(0, 5);
    set("itemId", item.itemId);
    set("diffculty", item.diffculty);
    set("specialEvent", item.specialEvent);
    set("name", item.name);
    set("amount", item.amount);
    return 1;
}

int push_luavalue(const BestiaryMonsterData& monster)
{
    g_lua.createTable(0, 21);
    set("id", monster.id);
    set("class", monster.bestClass);
    set("currentLevel", monster.currentLevel);
    set("AnimusMasteryPoints", monster.animusMasteryPoints);
    set("AnimusMasteryBonus", monster.animusMasteryBonus);
    setSigned("killCounter", monster.killCounter);
    set("thirdDifficulty", monster.thirdDifficulty);
    set("secondUnlock", monster.secondUnlock);
    set("lastProgressKillCount", monster.lastProgressKillCount);
    set("difficulty", monster.difficulty);
    set("ocorrence", monster.ocorrence);
    set("loot", monster.loot);
    if (monster.currentLevel >= 2) {
        set("charmValue", monster.charmValue);
        set("attackMode", monster.attackMode);
        setSigned("maxHealth", monster.maxHealth);
        setSigned("experience", monster.experience);
        set("speed", monster.speed);
        set("armor", monster.armor);
        set("mitigation", monster.mitigation);
    }
    if (monster.currentLevel >= 3) {
        g_lua.createTable(0, static_cast<int>(monster.combat.size()));
        for (const auto& [element, value] : monster.combat) {
            push_luavalue(value);
            g_lua.rawSeti(element + 1);
        }
        g_lua.setField("combat");
        set("location", monster.location);
    }
    return 1;
}

int push_luavalue(const BestiaryOverviewMonster& monster)
{
    g_lua.createTable(0, 4);
    set("id", monster.id);
    set("currentLevel", monster.currentLevel);
    set("occurrence", monster.occurrence);
    set("creatureAnimusMasteryBonus", monster.creatureAnimusMasteryBonus);
    return 1;
}

int push_luavalue(const BestiaryCategory& category)
{
    g_lua.createTable(0, 4);
    set("race", category.race);
    set("bestClass", category.bestClass);
    set("count", category.count);
    set("unlockedCount", category.unlockedCount);
    return 1;
}

int push_luavalue(const BosstiaryEntry& entry)
{
    g_lua.createTable(0, 4);
    setSigned("raceId", entry.raceId);
    set("category", entry.category);
    setSigned("kills", entry.kills);
    set("isTrackerActived", entry.isTrackerActived);
    return 1;
}

int push_luavalue(const BossCooldown& cooldown)
{
    g_lua.createTable(0, 2);
    setSigned("bossRaceId", cooldown.bossRaceId);
    set("cooldownTime", cooldown.cooldownTime);
    return 1;
}

int push_luavalue(const BossSlot& slot)
{
    g_lua.createTable(0, 7);
    set("bossRace", slot.bossRace);
    setSigned("killCount", slot.killCount);
    set("lootBonus", slot.lootBonus);
    set("killBonus", slot.killBonus);
    set("bossRaceRepeat", slot.bossRaceRepeat);
    setSigned("removePrice", slot.removePrice);
    set("inactive", slot.inactive);
    return 1;
}

int push_luavalue(const BossUnlocked& boss)
{
    g_lua.createTable(0, 2);
    setSigned("bossId", boss.bossId);
    set("bossRace", boss.bossRace);
    return 1;
}

namespace {

void setSlot(const BosstiarySlots::Slot& slot, const char* unlockedKey, const char* bossKey, const char* dataKey)
{
    set(unlockedKey, slot.unlocked);
    setSigned(bossKey, slot.bossId);
    if (slot.data)
        set(dataKey, *slot.data);
}

}

int push_luavalue(const BosstiarySlots& slots)
{
    g_lua.createTable(0, 15);
    setSigned("playerPoints", slots.playerPoints);
    setSigned("totalPointsNextBonus", slots.totalPointsNextBonus);
    set("currentBonus", slots.currentBonus);
    set("nextBonus", slots.nextBonus);
    setSlot(slots.slotOne, "isSlotOneUnlocked", "bossIdSlotOne", "slotOneData");
    setSlot(slots.slotTwo, "isSlotTwoUnlocked", "bossIdSlotTwo", "slotTwoData");
    setSlot(slots.todaySlot, "isTodaySlotUnlocked", "boostedBossId", "todaySlotData");
    set("bossesUnlocked", slots.bossesUnlocked);
    set("bossesUnlockedData", slots.bossesUnlockedData);
    return 1;
}
