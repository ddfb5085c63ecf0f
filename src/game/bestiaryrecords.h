/*
 * Plain value types that carry the panels' data from the server to Lua. The larger records own the
 * smaller ones: charm data holds its charms, a monster page its loot, and the boss slots their
 * optional details. Numbers and flags start at zero or false, so a field that was not filled in
 * still has a defined value.
 */
#pragma once

// The records of the bestiary, charm and bosstiary panels as the server
// sends them; Lua gets them as tables keyed by these names.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct CharmData
{
    uint8_t id{0};
    std::string name;
    std::string description;
    uint16_t unlockPrice{0};
    bool unlocked{false};
    bool asignedStatus{false};
    // Has 16 bits here, while the race ids of the bosstiary records have 32.
    uint16_t raceId{0};
    uint32_t removeRuneCost{0};
    // Never on the wire.
    uint8_t availableCharmSlots{0};
    uint8_t tier{0};
};

struct BestiaryCharmsData
{
    uint32_t points{0};
    uint64_t resetAllCharmsCost{0};
    uint8_t availableCharmSlots{0};
    std::vector<CharmData> charms;
    std::vector<uint16_t> finishedMonsters;
};

struct BestiaryLootItem
{
    uint16_t itemId{0};
    uint8_t diffculty{0};
    uint8_t specialEvent{0};
    std::string name;
    uint8_t amount{0};
};

// The fields from charmValue on reach Lua only at higher levels; below those their zeros are not
// sent on as data.
struct BestiaryMonsterData
{
    uint16_t id{0};
    std::string bestClass;
    uint8_t currentLevel{0};
    uint16_t animusMasteryBonus{0};
    uint16_t animusMasteryPoints{0};
    uint32_t killCounter{0};
    uint16_t thirdDifficulty{0};
    uint16_t secondUnlock{0};
    uint16_t lastProgressKillCount{0};
    uint8_t difficulty{0};
    uint8_t ocorrence{0};
    std::vector<BestiaryLootItem> loot;
    uint16_t charmValue{0};
    uint8_t attackMode{0};
    uint32_t maxHealth{0};
    uint32_t experience{0};
    uint16_t speed{0};
    uint16_t armor{0};
    double mitigation{0};
    // Keyed by element, so each element has one value and iteration runs in ascending element
    // order.
    std::map<uint8_t, uint16_t> combat;
    std::string location;
};

struct BestiaryOverviewMonster
{
    uint16_t id{0};
    uint8_t currentLevel{0};
    uint8_t occurrence{0};
    uint16_t creatureAnimusMasteryBonus{0};
};

struct BestiaryCategory
{
    uint8_t race{0};
    std::string bestClass;
    uint16_t count{0};
    uint16_t unlockedCount{0};
};

struct BosstiaryEntry
{
    uint32_t raceId{0};
    uint8_t category{0};
    uint32_t kills{0};
    // A byte and not a bool, so values other than 0 and 1 are kept.
    uint8_t isTrackerActived{0};
};

struct BossCooldown
{
    uint32_t bossRaceId{0};
    uint64_t cooldownTime{0};
};

struct BossSlot
{
    uint8_t bossRace{0};
    uint32_t killCount{0};
    uint16_t lootBonus{0};
    uint8_t killBonus{0};
    uint8_t bossRaceRepeat{0};
    uint32_t removePrice{0};
    uint8_t inactive{0};
};

struct BossUnlocked
{
    uint32_t bossId{0};
    uint8_t bossRace{0};
};

struct BosstiarySlots
{
    struct Slot
    {
        bool unlocked{false};
        uint32_t bossId{0};
        // Empty means that there are no details, which differs from a BossSlot full of zeros:
        // setSlot then leaves out the key.
        std::optional<BossSlot> data;
    };
    uint32_t playerPoints{0};
    uint32_t totalPointsNextBonus{0};
    uint16_t currentBonus{0};
    uint16_t nextBonus{0};
    Slot slotOne;
    Slot slotTwo;
    Slot todaySlot;
    bool bossesUnlocked{false};
    std::vector<BossUnlocked> bossesUnlockedData;
};
