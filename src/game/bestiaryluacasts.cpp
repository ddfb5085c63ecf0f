/*
 * Turns the bestiary, charm and bosstiary records into Lua tables. Each push_luavalue overload
 * creates a table, fills it by key while it stays on top of the Lua stack, and returns 1 for the
 * single value it leaves there. Nested lists and slot data go through setValue like the plain
 * fields, while 32-bit fields go through setInt. The key strings are what scripts look up, so
 * changing one breaks its readers even though the C++ still compiles.
 */
#include "game/bestiaryluacasts.h"

#include "game/bestiaryrecords.h"
#include "game/recordfields.h"

using recordfields::setInt;
using recordfields::setValue;

int push_luavalue(const CharmData& charm)
{
    // The second number presizes the table for the named keys set below. It's a hint and not a
    // limit, but it should follow the number of fields.
    g_lua.createTable(0, 10);
    setValue("id", charm.id);
    setValue("name", charm.name);
    setValue("description", charm.description);
    setValue("unlockPrice", charm.unlockPrice);
    setValue("unlocked", charm.unlocked);
    setValue("asignedStatus", charm.asignedStatus);
    setValue("raceId", charm.raceId);
    setInt("removeRuneCost", charm.removeRuneCost);
    setValue("availableCharmSlots", charm.availableCharmSlots);
    setValue("tier", charm.tier);
    return 1;
}

int push_luavalue(const BestiaryCharmsData& data)
{
    g_lua.createTable(0, 5);
    setInt("points", data.points);
    // This cost has 64 bits, so it takes setValue and not the setInt used for the 32-bit points.
    setValue("resetAllCharmsCost", data.resetAllCharmsCost);
    setValue("availableCharmSlots", data.availableCharmSlots);
    setValue("charms", data.charms);
    setValue("finishedMonsters", data.finishedMonsters);
    return 1;
}

int push_luavalue(const BestiaryLootItem& item)
{
    g_lua.createTable(0, 5);
    setValue("itemId", item.itemId);
    setValue("diffculty", item.diffculty);
    setValue("specialEvent", item.specialEvent);
    setValue("name", item.name);
    setValue("amount", item.amount);
    return 1;
}

int push_luavalue(const BestiaryMonsterData& monster)
{
    // Sized for a level 3 page: 12 keys are set at any level, 7 more from level 2 and the last 2
    // from level 3.
    g_lua.createTable(0, 21);
    setValue("id", monster.id);
    // The key is "class" here, while the category table further down calls its field of the same
    // name "bestClass".
    setValue("class", monster.bestClass);
    setValue("currentLevel", monster.currentLevel);
    setValue("AnimusMasteryPoints", monster.animusMasteryPoints);
    setValue("AnimusMasteryBonus", monster.animusMasteryBonus);
    setInt("killCounter", monster.killCounter);
    setValue("thirdDifficulty", monster.thirdDifficulty);
    setValue("secondUnlock", monster.secondUnlock);
    setValue("lastProgressKillCount", monster.lastProgressKillCount);
    setValue("difficulty", monster.difficulty);
    setValue("ocorrence", monster.ocorrence);
    setValue("loot", monster.loot);
    // Below this level the keys are absent and read as nil in Lua, which scripts can tell apart
    // from a real zero.
    if (monster.currentLevel >= 2) {
        setValue("charmValue", monster.charmValue);
        setValue("attackMode", monster.attackMode);
        setInt("maxHealth", monster.maxHealth);
        setInt("experience", monster.experience);
        setValue("speed", monster.speed);
        setValue("armor", monster.armor);
        setValue("mitigation", monster.mitigation);
    }
    if (monster.currentLevel >= 3) {
        // The combat table is built on top of the monster's table, which waits beneath it on the
        // stack.
        g_lua.createTable(0, static_cast<int>(monster.combat.size()));
        for (const auto& [element, value] : monster.combat) {
            push_luavalue(value);
            // Element 0 lands at index 1, where Lua arrays start, and element 3 at index 4. An
            // element that the map lacks leaves a hole, so the length operator isn't a dependable
            // count.
            g_lua.rawSeti(element + 1);
        }
        // Moves the finished combat table into the monster's table, which is on top again for the
        // location and for the return value.
        g_lua.setField("combat");
        setValue("location", monster.location);
    }
    return 1;
}

int push_luavalue(const BestiaryOverviewMonster& monster)
{
    g_lua.createTable(0, 4);
    setValue("id", monster.id);
    setValue("currentLevel", monster.currentLevel);
    setValue("occurrence", monster.occurrence);
    setValue("creatureAnimusMasteryBonus", monster.creatureAnimusMasteryBonus);
    return 1;
}

int push_luavalue(const BestiaryCategory& category)
{
    g_lua.createTable(0, 4);
    setValue("race", category.race);
    setValue("bestClass", category.bestClass);
    setValue("count", category.count);
    setValue("unlockedCount", category.unlockedCount);
    return 1;
}

int push_luavalue(const BosstiaryEntry& entry)
{
    g_lua.createTable(0, 4);
    setInt("raceId", entry.raceId);
    setValue("category", entry.category);
    setInt("kills", entry.kills);
    setValue("isTrackerActived", entry.isTrackerActived);
    return 1;
}

int push_luavalue(const BossCooldown& cooldown)
{
    g_lua.createTable(0, 2);
    setInt("bossRaceId", cooldown.bossRaceId);
    setValue("cooldownTime", cooldown.cooldownTime);
    return 1;
}

int push_luavalue(const BossSlot& slot)
{
    g_lua.createTable(0, 7);
    setValue("bossRace", slot.bossRace);
    setInt("killCount", slot.killCount);
    setValue("lootBonus", slot.lootBonus);
    setValue("killBonus", slot.killBonus);
    setValue("bossRaceRepeat", slot.bossRaceRepeat);
    setInt("removePrice", slot.removePrice);
    setValue("inactive", slot.inactive);
    return 1;
}

int push_luavalue(const BossUnlocked& boss)
{
    g_lua.createTable(0, 2);
    setInt("bossId", boss.bossId);
    setValue("bossRace", boss.bossRace);
    return 1;
}

namespace {

// Writes into the table on top of the stack, so the caller must have created it already.
void setSlot(const BosstiarySlots::Slot& slot, const char* unlockedKey, const char* bossKey, const char* dataKey)
{
    setValue(unlockedKey, slot.unlocked);
    setInt(bossKey, slot.bossId);
    // The unlocked flag and the boss id are set even when the slot has no data.
    if (slot.data)
        setValue(dataKey, *slot.data);
}

}

int push_luavalue(const BosstiarySlots& slots)
{
    g_lua.createTable(0, 15);
    setInt("playerPoints", slots.playerPoints);
    setInt("totalPointsNextBonus", slots.totalPointsNextBonus);
    setValue("currentBonus", slots.currentBonus);
    setValue("nextBonus", slots.nextBonus);
    setSlot(slots.slotOne, "isSlotOneUnlocked", "bossIdSlotOne", "slotOneData");
    setSlot(slots.slotTwo, "isSlotTwoUnlocked", "bossIdSlotTwo", "slotTwoData");
    // Same layout as the two slots above, but the boss id goes under "boostedBossId".
    setSlot(slots.todaySlot, "isTodaySlotUnlocked", "boostedBossId", "todaySlotData");
    setValue("bossesUnlocked", slots.bossesUnlocked);
    setValue("bossesUnlockedData", slots.bossesUnlockedData);
    return 1;
}
