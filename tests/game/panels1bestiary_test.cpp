// The bestiary, charm, bosstiary and boss cooldown messages as the events
// they raise, through the panel harness.
#include <fmt/format.h>

#include "features/gamefeatures.h"
#include "panelharness.h"

namespace {

using namespace panelhex;

// With it 0xE6 is a boss notice.
constexpr int FeatureBossNotice = 97;

class BestiaryMessages : public PanelHarness
{
};

// The keys of a charm no message carries, in their sorted places.
std::string charm(const std::string& assigned, const std::string& description, int id, const std::string& name,
                  const std::string& tail)
{
    // The harness compares text, so the keys must stay in sorted order and the tail has to start
    // with a key after "name". Capitals sort first, which puts unlockPrice before unlocked. Texts
    // are passed as finished literals, quotes included.
    return "{asignedStatus = " + assigned + ", availableCharmSlots = 0, description = " + description +
           ", id = " + std::to_string(id) + ", name = " + name + ", " + tail + "}";
}

TEST_F(BestiaryMessages, TheHarnessSeesExactLayoutsCutMessagesAndTheNextMessage)
{
    // These cases check the harness itself. The cut cooldown needs eight more bytes after its race
    // id, but only the hint's two are left, so the hint is used up and the parse fails. The result
    // has no "next message lost" line, which shows that the frame after a failed one is still
    // parsed.
    check({
        {"a dropped notice", 1098, {}, "d9 0500", ""},
        {"a byte too many", 1098, {}, "d9 0500 00", "no closing hint"},
        {"cut in its cooldown", 1098, {}, "bd 0100 01000000", "no closing hint\nparse error: InputMessage eof reached"},
        {"an existing handler", 1098, {}, "e6 01 1400", "onPreyFreeRerolls(1, 20)"},
    });
}

TEST_F(BestiaryMessages, CharmsByVersion)
{
    // The race id 0x12345 takes four bytes at 1410 but reaches the event as its low 16 bits,
    // 0x2345 or 9029. At 1409 a charm has no tier byte: tier is 1 when unlocked and 0 when locked,
    // and the byte 04 after the charms does not reach availableCharmSlots. The remove cost is
    // signed, so 0xFFFFFFFF gives -1. In the last case the list claims 255 charms: the hint's
    // bytes serve as the first one's race id, then its cost runs out and no partial event is
    // raised.
    check({
        {"tiers, a whole reset cost, a locked charm of three bytes, wide race ids", 1410, {},
         "d8" + u64((uint64_t{1} << 33) + 7) + "02 01 02 01" + u16(7) + u32(500) + "02 00 00 03" + u16(1) + u32(0x12345),
         "onUpdateBestiaryCharmsData({availableCharmSlots = 3, charms = {" +
             charm("true", "\"\"", 1, "\"\"", "raceId = 7, removeRuneCost = 500, tier = 2, unlockPrice = 0, unlocked = true") +
             ", " +
             charm("false", "\"\"", 2, "\"\"", "raceId = 0, removeRuneCost = 0, tier = 0, unlockPrice = 0, unlocked = false") +
             "}, finishedMonsters = {9029}, points = 0, resetAllCharmsCost = 8589934599})"},
        {"names, prices, unassigned, locked and assigned charms", 1409, {},
         "d8" + u32(10) + "03" + "05" + str("a") + str("b") + "00" + u16(300) + "01 00" + "06" + str("") + str("") +
             "00" + u16(0) + "00 09" + "07" + str("") + str("") + "00" + u16(0) + "01 01" + u16(8) + u32(0xFFFFFFFF) +
             "04" + u16(1) + u16(0x1234),
         "onUpdateBestiaryCharmsData({availableCharmSlots = 0, charms = {" +
             charm("false", "\"b\"", 5, "\"a\"", "raceId = 0, removeRuneCost = 0, tier = 1, unlockPrice = 300, unlocked = true") +
             ", " +
             charm("false", "\"\"", 6, "\"\"", "raceId = 0, removeRuneCost = 0, tier = 0, unlockPrice = 0, unlocked = false") +
             ", " +
             charm("true", "\"\"", 7, "\"\"", "raceId = 8, removeRuneCost = -1, tier = 1, unlockPrice = 0, unlocked = true") +
             "}, finishedMonsters = {4660}, points = 10, resetAllCharmsCost = 0})"},
        {"no charms", 1098, {}, "d8" + u32(10) + "00 00" + u16(0),
         "onUpdateBestiaryCharmsData({availableCharmSlots = 0, charms = {}, finishedMonsters = {}, points = 10, "
         "resetAllCharmsCost = 0})"},
        {"a count beyond the message", 1410, {}, "d8" + u64(1) + "ff 01 01 01",
         "no closing hint\nparse error: InputMessage eof reached"},
    });
}

// A monster page up to its loot: an item, then an id 0 without name or amount.
std::string monsterHead(int level, bool animus)
{
    // The level only fills its byte here; the caller must append the sections that level calls
    // for. The values 6, 7 and 8 become thirdDifficulty, secondUnlock and lastProgressKillCount,
    // which is not their order in the event's text.
    return "d7" + u16(5) + str("x") + u8(level) + (animus ? u16(2) + u16(3) : "") + u32(100) + u16(6) + u16(7) +
           u16(8) + "01 02" + "02" + u16(100) + "01 00" + str("ax") + "01" + u16(0) + "02 01";
}
// The 25 is the charm value and 01 the attack mode; the 00 after it is not in the event. The last
// number is 150 with two decimals, so mitigation is 1.5.
const std::string MonsterStats = u16(25) + "01 00" + u32(300) + u32(50) + u16(110) + u16(9) + number(2, 150);
// Elements 0, 4, then 0 again: the last value of 0 stays.
const std::string MonsterCombat = "03 00" + u16(10) + "04" + u16(20) + "00" + u16(30) + u16(0) + str("cave");

// The entry with id 0 still has its two bytes 02 01, while its amount and name are filled with 0
// and an empty text. The key spelling is part of the comparison.
const std::string Loot = "loot = {{amount = 1, diffculty = 1, itemId = 100, name = \"ax\", specialEvent = 0}, "
                         "{amount = 0, diffculty = 2, itemId = 0, name = \"\", specialEvent = 1}}";

std::string monsterEvent(int level, const std::string& animus)
{
    // Each section is woven in where its keys sort, not where the wire has it, so one level test
    // appears in several places. Level 4 gives the same fields as level 3.
    const std::string stats = level >= 2 ? "armor = 9, attackMode = 1, charmValue = 25, " : "";
    // The combat keys are the wire's element plus one: element 0, sent as 10 and then 30, ends as
    // [1] = 30, and element 4 as [5] = 20.
    return "onUpdateBestiaryMonsterData({" + animus + stats + "class = \"x\", " +
           (level >= 3 ? "combat = {[1] = 30, [5] = 20}, " : "") + "currentLevel = " + std::to_string(level) +
           ", difficulty = 1, " + (level >= 2 ? "experience = 50, " : "") +
           "id = 5, killCounter = 100, lastProgressKillCount = 8, " + (level >= 3 ? "location = \"cave\", " : "") +
           Loot + ", " + (level >= 2 ? "maxHealth = 300, mitigation = 1.5, " : "") + "ocorrence = 2, secondUnlock = 7, " +
           (level >= 2 ? "speed = 110, " : "") + "thirdDifficulty = 6})";
}

// These keys begin with a capital, so they sort ahead of the others and can be put first.
const std::string Animus = "AnimusMasteryBonus = 2, AnimusMasteryPoints = 3, ";
// Before 1340 the wire has no such fields, but the table still holds both keys with 0.
const std::string NoAnimus = "AnimusMasteryBonus = 0, AnimusMasteryPoints = 0, ";

TEST_F(BestiaryMessages, MonsterPagesByLevelAndVersion)
{
    // Before 1410 a level 4 page ends with a flag, one byte and, if the flag is set, four more;
    // none of it shows in the event, so only the closing hint proves the length. In the cut page
    // the hint's bytes stand in for the two after the charm value, and the health then runs out.
    check({
        {"level 1 ends after the loot", 1340, {}, monsterHead(1, true), monsterEvent(1, Animus)},
        {"level 2 adds the statistics", 1340, {}, monsterHead(2, true) + MonsterStats, monsterEvent(2, Animus)},
        {"level 3 adds combat and location", 1340, {}, monsterHead(3, true) + MonsterStats + MonsterCombat,
         monsterEvent(3, Animus)},
        {"no animus fields before 1340", 1339, {}, monsterHead(1, false), monsterEvent(1, NoAnimus)},
        {"level 4 with a flag of 0 reads one byte more", 1409, {},
         monsterHead(4, true) + MonsterStats + MonsterCombat + "00 07", monsterEvent(4, Animus)},
        {"level 4 with a flag reads five bytes more", 1409, {},
         monsterHead(4, true) + MonsterStats + MonsterCombat + "01 07" + u32(9), monsterEvent(4, Animus)},
        {"level 4 has no tail from 1410", 1410, {}, monsterHead(4, true) + MonsterStats + MonsterCombat,
         monsterEvent(4, Animus)},
        {"a page cut in its statistics", 1340, {}, monsterHead(2, true) + u16(25),
         "no closing hint\nparse error: InputMessage eof reached"},
    });
}

TEST_F(BestiaryMessages, OverviewRacesAndTracker)
{
    // One entry more than a byte can number. The wire has no race id: the handler takes it from
    // the position, so entry 256 comes out as race 0.
    std::string races = "d5" + u16(257);
    std::string categories;
    for (int i = 0; i < 257; ++i) {
        // Only the wrapped entry has a name, which tells it from the real race 0.
        races += str(i == 256 ? "last" : "") + u16(i) + u16(1);
        // Doubled braces are literal ones for fmt. The separator goes before each entry but the
        // first.
        categories += fmt::format("{}{{bestClass = \"{}\", count = {}, race = {}, unlockedCount = 1}}", i ? ", " : "",
                                  i == 256 ? "last" : "", i, i % 256);
    }
    // A creature at level 0 has no occurrence byte, so its animus value, or the next id, follows
    // at once. In the tracker cases the same byte 01 is the number of entries at 1319 and the type
    // at 1320, where the count comes after it.
    check({
        {"an overview without animus", 1339, {}, "d6" + str("Rats") + u16(2) + u16(7) + "00" + u16(8) + "02 03",
         "onParseBestiaryOverview(\"Rats\", {{creatureAnimusMasteryBonus = 0, currentLevel = 0, id = 7, occurrence = 0}, "
         "{creatureAnimusMasteryBonus = 0, currentLevel = 2, id = 8, occurrence = 3}}, 0)"},
        {"an overview with animus", 1340, {},
         "d6" + str("Rats") + u16(2) + u16(7) + "00" + u16(4) + u16(8) + "01 05" + u16(6) + u16(9),
         "onParseBestiaryOverview(\"Rats\", {{creatureAnimusMasteryBonus = 4, currentLevel = 0, id = 7, occurrence = 0}, "
         "{creatureAnimusMasteryBonus = 6, currentLevel = 1, id = 8, occurrence = 5}}, 9)"},
        {"races wrap at 256", 1098, {}, races, "onParseBestiaryRaces({" + categories + "})"},
        {"a tracker without its type", 1319, {}, "b9 01" + u16(5) + u32(0xFFFFFFFF) + u16(1) + u16(2) + u16(3) + "04",
         "onParseCyclopediaTracker(0, {{5, -1, 1, 2, 3, 4}})"},
        {"a tracker with its type", 1320, {}, "b9 01 00", "onParseCyclopediaTracker(1, {})"},
    });
}

TEST_F(BestiaryMessages, BosstiarySlotsAndCooldowns)
{
    // The closing 07 is read but not passed on. At 1320 one more byte, the tracking state, follows
    // it.
    const std::string entry = "73" + u16(1) + u32(9) + "02" + u32(50) + "07";
    // A slot's data is read only if the slot is unlocked and its boss id is not 0: slot one is
    // open with boss 0, and today's slot is locked with boss 13, so neither has a data table.
    // Cooldowns keep their 64 bits (2^40 + 1 arrives whole), while race id 0x80000000 turns into
    // -2147483648.
    check({
        {"bosses without tracking", 1319, {}, entry,
         "onParseSendBosstiary({{category = 2, isTrackerActived = 0, kills = 50, raceId = 9}})"},
        {"bosses with tracking", 1320, {}, entry + "01",
         "onParseSendBosstiary({{category = 2, isTrackerActived = 1, kills = 50, raceId = 9}})"},
        {"an unlocked slot of boss 0 and a locked one carry no data", 1320, {},
         "62" + u32(100) + u32(200) + u16(3) + u16(4) + "01" + u32(0) + "01" + u32(12) + "05" + u32(6) + u16(7) +
             "08 09" + u32(10) + "00" + "00" + u32(13) + "00",
         "onParseBosstiarySlots({boostedBossId = 13, bossIdSlotOne = 0, bossIdSlotTwo = 12, bossesUnlocked = false, "
         "bossesUnlockedData = {}, currentBonus = 3, isSlotOneUnlocked = true, isSlotTwoUnlocked = true, "
         "isTodaySlotUnlocked = false, nextBonus = 4, playerPoints = 100, slotTwoData = {bossRace = 5, "
         "bossRaceRepeat = 9, inactive = 0, killBonus = 8, killCount = 6, lootBonus = 7, removePrice = 10}, "
         "totalPointsNextBonus = 200})"},
        {"unlocked bosses", 1320, {},
         "62" + u32(0) + u32(0) + u16(0) + u16(0) + "00" + u32(0) + "00" + u32(0) + "01" + u32(3) + u8(4) + u32(5) +
             u16(6) + "07 08" + u32(9) + "01" + "01" + u16(1) + u32(20) + "03",
         "onParseBosstiarySlots({boostedBossId = 3, bossIdSlotOne = 0, bossIdSlotTwo = 0, bossesUnlocked = true, "
         "bossesUnlockedData = {{bossId = 20, bossRace = 3}}, currentBonus = 0, isSlotOneUnlocked = false, "
         "isSlotTwoUnlocked = false, isTodaySlotUnlocked = true, nextBonus = 0, playerPoints = 0, todaySlotData = {bossRace = 4, "
         "bossRaceRepeat = 8, inactive = 1, killBonus = 7, killCount = 5, lootBonus = 6, removePrice = 9}, "
         "totalPointsNextBonus = 0})"},
        {"cooldowns whole and race ids signed", 1320, {},
         "bd" + u16(2) + u32(7) + u64((uint64_t{1} << 40) + 1) + u32(0x80000000) + u64(5),
         "onBossCooldown({{bossRaceId = 7, cooldownTime = 1099511627777}, {bossRaceId = -2147483648, cooldownTime = 5}})"},
    });
}

TEST_F(BestiaryMessages, DroppedMessages)
{
    // The table is 18 two-byte values with no count in front, so its length is fixed.
    std::string table = "61";
    for (int i = 0; i < 18; ++i)
        table += u16(i);
    // An empty result still says that the layout was read exactly. Without its feature, 0xE6 is a
    // prey message of three bytes after the opcode, not four.
    check({
        {"the boss table", 1320, {}, table, ""},
        {"the boss notice with its feature", 1320, {FeatureBossNotice}, "e6" + u32(4), ""},
    });
}

}
