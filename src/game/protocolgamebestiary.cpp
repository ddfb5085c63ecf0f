// The server's bestiary, charm, bosstiary and boss cooldown messages,
// handed to Lua as records; a few notices are read and dropped.
#include <tuple>

#include "game/bestiaryluacasts.h"
#include "game/bestiaryrecords.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"

namespace {

constexpr int FeatureBossNotice = 97;
// These versions are inclusive lower bounds: a client at exactly 1410 already uses the tier layout
// of the charm messages.
constexpr uint16_t AnimusVersion = 1340;
constexpr uint16_t TrackerTypeVersion = 1320;
constexpr uint16_t CharmTiersVersion = 1410;
constexpr uint8_t BossTableValues = 18;

uint16_t version()
{
    return g_game.getClientVersion();
}

using wirecount::readList;
using wirecount::reserve;

// Reads one charm in either of two layouts. Fields the layout lacks keep the defaults of
// CharmData, so a charm in the tier layout comes back without name, description or unlock price.
CharmData readCharm(InputMessage& msg)
{
    CharmData charm;
    charm.id = msg.getU8();
    if (version() >= CharmTiersVersion) {
        charm.tier = msg.getU8();
        charm.unlocked = msg.getU8() == 1;
        // In this layout an unlocked charm always carries a race and a removal cost, with no
        // separate flag, while a locked one ends after three bytes.
        if (charm.unlocked) {
            charm.asignedStatus = true;
            charm.raceId = msg.getU16();
            charm.removeRuneCost = msg.getU32();
        }
        return charm;
    }
    charm.name = msg.getString();
    charm.description = msg.getString();
    msg.getU8();
    charm.unlockPrice = msg.getU16();
    charm.unlocked = msg.getU8() == 1;
    // The older layout sends no tier, so one is derived: 1 when unlocked, 0 when locked.
    charm.tier = charm.unlocked ? 1 : 0;
    // One byte follows in both cases. For a locked charm it is skipped; for an unlocked one,
    // non-zero means that a race and a cost come next.
    if (!charm.unlocked) {
        msg.getU8();
    } else if (msg.getU8() != 0) {
        charm.asignedStatus = true;
        charm.raceId = msg.getU16();
        charm.removeRuneCost = msg.getU32();
    }
    return charm;
}

void parseBestiaryCharmsData(InputMessage& msg)
{
    const bool tiers = version() >= CharmTiersVersion;
    BestiaryCharmsData data;
    if (tiers)
        data.resetAllCharmsCost = msg.getU64();
    else
        data.points = msg.getU32();
    const uint8_t charms = msg.getU8();
    // 3 is the shortest charm, a locked one in the tier layout: id, tier and unlocked flag.
    data.charms = readList(msg, charms, 3, [&] { return readCharm(msg); });
    // The byte is present in both layouts and must be read to keep the following count aligned,
    // but it is stored only with tiers.
    const uint8_t slots = msg.getU8();
    if (tiers)
        data.availableCharmSlots = slots;
    const uint16_t finished = msg.getU16();
    // With tiers each id takes 4 bytes and is cut to its low 16 bits, so 65541 would become 5;
    // before that it takes 2.
    data.finishedMonsters = readList(msg, finished, tiers ? 4 : 2, [&] {
        return tiers ? static_cast<uint16_t>(msg.getU32()) : msg.getU16();
    });
    gameevent::raise("onUpdateBestiaryCharmsData", data);
}

void parseBestiaryMonsterData(InputMessage& msg)
{
    BestiaryMonsterData monster;
    monster.id = msg.getU16();
    monster.bestClass = msg.getString();
    monster.currentLevel = msg.getU8();
    if (version() >= AnimusVersion) {
        monster.animusMasteryBonus = msg.getU16();
        monster.animusMasteryPoints = msg.getU16();
    }
    monster.killCounter = msg.getU32();
    monster.thirdDifficulty = msg.getU16();
    monster.secondUnlock = msg.getU16();
    monster.lastProgressKillCount = msg.getU16();
    monster.difficulty = msg.getU8();
    monster.ocorrence = msg.getU8();
    const uint8_t loot = msg.getU8();
    // 4 bytes cover the id and the two bytes after it, which is all that an entry with id 0 has.
    reserve(monster.loot, msg, loot, 4);
    for (uint8_t i = 0; i < loot; ++i) {
        BestiaryLootItem item;
        item.itemId = msg.getU16();
        item.diffculty = msg.getU8();
        item.specialEvent = msg.getU8();
        // An id of 0 has no name or amount in the message. The entry is still added, so the list
        // keeps the length and order sent.
        if (item.itemId != 0) {
            item.name = msg.getString();
            item.amount = msg.getU8();
        }
        monster.loot.push_back(std::move(item));
    }
    // The sections are cumulative: level 2 brings this one, level 3 also the elements and
    // location, and level 1 neither.
    if (monster.currentLevel > 1) {
        monster.charmValue = msg.getU16();
        monster.attackMode = msg.getU8();
        msg.getU8();
        monster.maxHealth = msg.getU32();
        monster.experience = msg.getU32();
        monster.speed = msg.getU16();
        monster.armor = msg.getU16();
        monster.mitigation = msg.getDouble();
    }
    if (monster.currentLevel > 2) {
        const uint8_t elements = msg.getU8();
        for (uint8_t i = 0; i < elements; ++i) {
            const uint8_t element = msg.getU8();
            // Stored under the element number, so a repeated element keeps the last value sent.
            monster.combat[element] = msg.getU16();
        }
        msg.getU16();
        monster.location = msg.getString();
    }
    // Read only to consume the bytes: six in all when the flag is set, two when it is not. Nothing
    // from here reaches Lua.
    if (version() < CharmTiersVersion && monster.currentLevel > 3) {
        if (msg.getU8() != 0) {
            msg.getU8();
            msg.getU32();
        } else {
            msg.getU8();
        }
    }
    gameevent::raise("onUpdateBestiaryMonsterData", monster);
}

void parseBestiaryOverview(InputMessage& msg)
{
    const bool animus = version() >= AnimusVersion;
    const std::string name = msg.getString();
    const uint16_t count = msg.getU16();
    // 3 bytes are the id and a level of 0, the shortest entry.
    const std::vector<BestiaryOverviewMonster> monsters = readList(msg, count, 3, [&] {
        BestiaryOverviewMonster monster;
        monster.id = msg.getU16();
        monster.currentLevel = msg.getU8();
        // At level 0 no occurrence byte is sent; reading one would shift every later entry.
        if (monster.currentLevel != 0)
            monster.occurrence = msg.getU8();
        if (animus)
            monster.creatureAnimusMasteryBonus = msg.getU16();
        return monster;
    });
    // Older clients get no such trailing value, and Lua receives 0 in its place.
    const uint16_t last = animus ? msg.getU16() : 0;
    gameevent::raise("onParseBestiaryOverview", name, monsters, last);
}

void parseBestiaryRaces(InputMessage& msg)
{
    const uint16_t count = msg.getU16();
    std::vector<BestiaryCategory> races;
    // 6 bytes are the two 16-bit counters plus 2 for a string with no characters.
    reserve(races, msg, count, 6);
    for (uint16_t i = 0; i < count; ++i) {
        BestiaryCategory race;
        // The position in the message, kept in 8 bits.
        race.race = static_cast<uint8_t>(i);
        race.bestClass = msg.getString();
        race.count = msg.getU16();
        race.unlockedCount = msg.getU16();
        races.push_back(std::move(race));
    }
    gameevent::raise("onParseBestiaryRaces", races);
}

void parseBestiaryTracker(InputMessage& msg)
{
    // Before TrackerTypeVersion the message has no type byte, and the type is reported as 0.
    const uint8_t type = version() >= TrackerTypeVersion ? msg.getU8() : 0;
    const uint8_t count = msg.getU8();
    // 13 bytes per entry: 2 for the race, 4 for the kills, three 16-bit values and a final byte.
    const auto entries = readList(msg, count, 13, [&] {
        // The locals fix the read order, since C++ does not specify the order in which function
        // arguments are evaluated. Only the last read may stay inside the make_tuple call.
        const uint16_t raceId = msg.getU16();
        const auto kills = static_cast<int32_t>(msg.getU32());
        const uint16_t first = msg.getU16();
        const uint16_t second = msg.getU16();
        const uint16_t third = msg.getU16();
        return std::make_tuple(raceId, kills, first, second, third, msg.getU8());
    });
    gameevent::raise("onParseCyclopediaTracker", type, entries);
}

void parseBosstiaryData(InputMessage& msg)
{
    const bool tracker = version() >= TrackerTypeVersion;
    const uint16_t count = msg.getU16();
    std::vector<BosstiaryEntry> entries;
    // An entry is 4 + 1 + 4 + 1 = 10 bytes, and the tracker byte makes it 11.
    reserve(entries, msg, count, tracker ? 11 : 10);
    for (uint16_t i = 0; i < count; ++i) {
        BosstiaryEntry entry;
        entry.raceId = msg.getU32();
        entry.category = msg.getU8();
        entry.kills = msg.getU32();
        // This byte is not kept, but skipping it keeps the next field aligned.
        msg.getU8();
        if (tracker)
            entry.isTrackerActived = msg.getU8();
        entries.push_back(entry);
    }
    gameevent::raise("onParseSendBosstiary", entries);
}

// Reads one slot, whose length depends on its first two fields: 5 bytes when it is locked or has
// no boss, 19 when the details follow. In the short case slot.data is left as constructed.
BosstiarySlots::Slot readBossSlot(InputMessage& msg)
{
    BosstiarySlots::Slot slot;
    slot.unlocked = msg.getU8() != 0;
    slot.bossId = msg.getU32();
    if (!slot.unlocked || slot.bossId == 0)
        return slot;
    BossSlot data;
    data.bossRace = msg.getU8();
    data.killCount = msg.getU32();
    data.lootBonus = msg.getU16();
    data.killBonus = msg.getU8();
    data.bossRaceRepeat = msg.getU8();
    data.removePrice = msg.getU32();
    data.inactive = msg.getU8();
    slot.data = data;
    return slot;
}

void parseBosstiarySlots(InputMessage& msg)
{
    BosstiarySlots slots;
    slots.playerPoints = msg.getU32();
    slots.totalPointsNextBonus = msg.getU32();
    slots.currentBonus = msg.getU16();
    slots.nextBonus = msg.getU16();
    // The three slots lie back to back with varying lengths, so they must be read in this order.
    slots.slotOne = readBossSlot(msg);
    slots.slotTwo = readBossSlot(msg);
    slots.todaySlot = readBossSlot(msg);
    slots.bossesUnlocked = msg.getU8() != 0;
    // The count and list exist only when the flag is set; otherwise the message ends here and
    // bossesUnlockedData stays as constructed.
    if (slots.bossesUnlocked) {
        const uint16_t count = msg.getU16();
        slots.bossesUnlockedData = readList(msg, count, 5, [&] {
            // The id comes before the byte in the message, 4 + 1 = 5 bytes per boss.
            const uint32_t bossId = msg.getU32();
            return decltype(slots.bossesUnlockedData)::value_type{bossId, msg.getU8()};
        });
    }
    gameevent::raise("onParseBosstiarySlots", slots);
}

void parseBossCooldown(InputMessage& msg)
{
    const uint16_t count = msg.getU16();
    // 12 bytes per entry: a 4-byte race id and an 8-byte value.
    const std::vector<BossCooldown> cooldowns = readList(msg, count, 12, [&] {
        const uint32_t raceId = msg.getU32();
        return BossCooldown{raceId, msg.getU64()};
    });
    gameevent::raise("onBossCooldown", cooldowns);
}

}

// Returns true once the message has been handled or dropped. False is returned before anything is
// read, so the caller still has the message at the position it passed in.
bool ProtocolGame::dispatchBestiaryMessage(uint8_t opcode, const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    switch (opcode) {
        case 0x61:
            // The boss table: read and dropped.
            for (uint8_t i = 0; i < BossTableValues; ++i)
                msg.getU16();
            return true;
        case 0x62: parseBosstiarySlots(msg); return true;
        case 0x73: parseBosstiaryData(msg); return true;
        case 0xB9: parseBestiaryTracker(msg); return true;
        case 0xBD: parseBossCooldown(msg); return true;
        case 0xD5: parseBestiaryRaces(msg); return true;
        case 0xD6: parseBestiaryOverview(msg); return true;
        case 0xD7: parseBestiaryMonsterData(msg); return true;
        case 0xD8: parseBestiaryCharmsData(msg); return true;
        case 0xD9:
            // A bestiary notice: read and dropped.
            msg.getU16();
            return true;
        case 0xE6:
            // Without the feature 0xE6 is the prey's free rerolls.
            if (!g_game.getFeature(FeatureBossNotice))
                return false;
            // The four bytes are consumed without raising an event.
            msg.getU32();
            return true;
        default: return false;
    }
}
