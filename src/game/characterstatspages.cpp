// The general, combat, offence, defence and miscellaneous statistics of
// the cyclopedia's character pages.
#include "game/characterstatspages.h"

#include <tuple>
#include <vector>

#include "game/cyclopedialuacasts.h"
#include "game/cyclopediarecords.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"

namespace {

constexpr int FeatureExtraExperienceField = 92;
constexpr int FeatureCombatAbsorbs = 76;
constexpr int FeatureCombatAllAbsorbs = 109;
constexpr int FeatureCombatSkills = 126;
// The first client version that has skill index 16 on the combat page, as the test is "at least
// this version".
constexpr uint16_t LastCombatSkillVersion = 1332;
constexpr uint16_t DefenceArmorFieldVersion = 1500;
constexpr uint16_t OffenceExtrasVersion = 1510;
constexpr int GeneralSkillEntries = 7;
// A resistance entry carries an element and a value only when its leading byte equals this.
constexpr uint8_t ResistanceWithValue = 4;

uint16_t version()
{
    return g_game.getClientVersion();
}

// Chooses by size alone: a one-byte type reads a byte and everything else reads two bytes, so T
// must be an 8- or 16-bit integer.
template<typename T>
T readValue(InputMessage& msg)
{
    if constexpr (sizeof(T) == 1)
        return msg.getU8();
    else
        return msg.getU16();
}

// `count` pairs of 8- or 16-bit values.
template<typename A, typename B>
std::vector<std::tuple<A, B>> readPairs(InputMessage& msg, size_t count)
{
    // The entry size follows from the types: 3 bytes for an 8- and a 16-bit value, 4 bytes for two
    // 16-bit values.
    return wirecount::readList(msg, count, sizeof(A) + sizeof(B), [&] {
        // Read in its own statement because C++ leaves the evaluation order of function arguments
        // open; two reads in one call could swap the values.
        const A first = readValue<A>(msg);
        return std::tuple<A, B>(first, readValue<B>(msg));
    });
}

using wirecount::skip;

}

// Reads the page strictly in wire order. Reads whose result is dropped still move the message
// forward, so removing or reordering one shifts every field after it.
void characterstats::parseGeneralStats(InputMessage& msg)
{
    CyclopediaCharacterGeneralStats stats;
    stats.xperiencee = msg.getU64();
    stats.level = msg.getU16();
    stats.levelPercent = msg.getU8();
    stats.baseExpGain = msg.getU16();
    // Without this read the next two fields would take the four bytes of the extra value.
    if (g_game.getFeature(FeatureExtraExperienceField))
        msg.getU32();
    stats.lowLevelExpBonus = msg.getU16();
    stats.XpBoostPercent = msg.getU16();
    stats.staminaExpBonus = msg.getU16();
    stats.XpBoostBonusRemainingTime = msg.getU16();
    stats.canBuyXpBoost = msg.getU8();
    stats.health = msg.getU32();
    stats.maxHealth = msg.getU32();
    stats.mana = msg.getU32();
    stats.maxMana = msg.getU32();
    stats.soul = msg.getU8();
    stats.staminaMinutes = msg.getU16();
    stats.regenerationCondition = msg.getU16();
    stats.offlineTrainingTime = msg.getU16();
    stats.speed = msg.getU16();
    stats.baseSpeed = msg.getU16();
    stats.capacity = msg.getU32();
    stats.baseCapacity = msg.getU32();
    stats.freeCapacity = msg.getU32();
    msg.getU8();
    msg.getU8();
    stats.magicLevel = msg.getU16();
    stats.baseMagicLevel = msg.getU16();
    stats.loyaltyMagicLevel = msg.getU16();
    stats.magicLevelPercent = msg.getU16();
    std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> skills;
    // Each entry takes 9 bytes: a dropped byte, level, base, a dropped 16-bit value and the
    // percentage. Integer division cuts the fraction, so 4550 is stored as 45.
    for (int i = 0; i < GeneralSkillEntries; ++i) {
        msg.getU8();
        const uint16_t level = msg.getU16();
        const uint16_t base = msg.getU16();
        msg.getU16();
        // In hundredths on the wire.
        skills.emplace_back(level, base, static_cast<uint16_t>(msg.getU16() / 100));
    }
    // A count of 0 gives an empty list, and the event is raised all the same.
    const uint8_t count = msg.getU8();
    const auto extras = readPairs<uint8_t, uint16_t>(msg, count);
    gameevent::raise("onParseCyclopediaCharacterGeneralStats", stats, skills, extras);
}

// The page starts with entries that depend on features and version, so these tests must agree with
// what the server sends, or everything behind them is misread. The lists stay empty when their
// feature is off, and Lua still gets them as arguments.
void characterstats::parseCombatStats(InputMessage& msg)
{
    // The index is not on the wire; the loops below supply it from the entry's position. Each
    // entry is two 16-bit values, of which the first is kept.
    const auto readIndexed = [&](std::vector<std::tuple<uint8_t, uint16_t>>& list, uint8_t index) {
        const uint16_t value = msg.getU16();
        msg.getU16();
        list.emplace_back(index, value);
    };
    std::vector<std::tuple<uint8_t, uint16_t>> absorbs;
    if (g_game.getFeature(FeatureCombatAbsorbs)) {
        const bool all = g_game.getFeature(FeatureCombatAllAbsorbs);
        // With both features on, indexes 7 to 12 are read, 24 bytes in all. With only the first
        // one on, 10 and 12 are not in the message, so just 7, 8, 9 and 11 are read, 16 bytes.
        for (uint8_t index = 7; index <= 12; ++index)
            if (all || (index != 10 && index != 12))
                readIndexed(absorbs, index);
    }
    std::vector<std::tuple<uint8_t, uint16_t>> skills;
    if (g_game.getFeature(FeatureCombatSkills)) {
        // Index 13 to 16 makes four entries, 13 to 15 three.
        const uint8_t last = version() >= LastCombatSkillVersion ? 16 : 15;
        for (uint8_t index = 13; index <= last; ++index)
            readIndexed(skills, index);
    }
    // These bytes and the five values after them are present whatever the features say.
    skip(msg, 6);
    std::vector<uint16_t> values(5);
    for (uint16_t& value : values)
        value = msg.getU16();
    msg.getU16();

    CyclopediaCharacterCombatStats stats;
    stats.haveBlessings = msg.getU8();
    msg.getU8();
    stats.weaponMaxHitChance = msg.getU16();
    stats.weaponElement = msg.getU8();
    stats.weaponElementDamage = msg.getU8();
    stats.weaponElementType = msg.getU8();
    stats.armor = msg.getU16();
    stats.defense = msg.getU16();
    const double number = msg.getDouble();
    // Two lists follow, each with its own count byte; they differ in the width of the first value,
    // so they can't share one call.
    const uint8_t shortCount = msg.getU8();
    const auto shortPairs = readPairs<uint8_t, uint16_t>(msg, shortCount);
    const uint8_t wideCount = msg.getU8();
    const auto widePairs = readPairs<uint16_t, uint16_t>(msg, wideCount);
    // The Lua handler gets these by position, so their order is part of its interface.
    gameevent::raise("onParseCyclopediaCharacterCombatStats", stats, number, absorbs, skills, values, shortPairs,
                     widePairs);
}

void characterstats::parseOffenceStats(InputMessage& msg)
{
    const bool extras = version() >= OffenceExtrasVersion;
    CyclopediaCharacterOffenceStats stats;
    // Keeps unnamed values in wire order instead of dropping them. The list ends with 7 values
    // before version 1510 and with 9 from then on.
    const auto hold = [&](int count) {
        for (int i = 0; i < count; ++i)
            stats.heldValues.push_back(msg.getDouble());
    };
    stats.critChance = msg.getDouble();
    // From version 1510 this value takes position 0 of the held list, so the four after it move
    // from positions 0 to 3 to positions 1 to 4.
    if (extras)
        hold(1);
    hold(4);
    stats.critDamage = msg.getDouble();
    if (extras)
        hold(1);
    stats.critDamageBase = msg.getDouble();
    stats.critDamageImbuement = msg.getDouble();
    stats.critDamageWheel = msg.getDouble();
    hold(1);
    stats.lifeLeech = msg.getDouble();
    stats.lifeLeechBase = msg.getDouble();
    stats.lifeLeechImbuement = msg.getDouble();
    stats.lifeLeechWheel = msg.getDouble();
    hold(1);
    stats.manaLeech = msg.getDouble();
    stats.manaLeechBase = msg.getDouble();
    stats.manaLeechImbuement = msg.getDouble();
    stats.manaLeechWheel = msg.getDouble();
    hold(1);
    stats.onslaught = msg.getDouble();
    stats.onslaughtBase = msg.getDouble();
    stats.onslaughtBonus = msg.getDouble();
    msg.getDouble();
    stats.cleavePercent = msg.getDouble();
    // The size decides how many 16-bit values the loop reads: 14 bytes with the extras, 10
    // without.
    stats.perfectShotDamage.resize(extras ? 7 : 5);
    for (uint16_t& damage : stats.perfectShotDamage)
        damage = msg.getU16();
    stats.flatDamage = msg.getU16();
    stats.flatDamageBase = msg.getU16();
    msg.getU16();
    stats.weaponAttack = msg.getU16();
    stats.weaponFlatModifier = msg.getU16();
    stats.weaponDamage = msg.getU16();
    stats.weaponSkillType = msg.getU8();
    stats.weaponSkillLevel = msg.getU16();
    stats.weaponSkillModifier = msg.getU16();
    stats.weaponElement = msg.getU8();
    stats.weaponElementDamage = msg.getDouble();
    stats.weaponElementType = msg.getU8();
    const uint8_t accuracies = msg.getU8();
    // Only the double of each entry is kept. The 6 is the entry's size in bytes and has to change
    // along with what the lambda reads.
    stats.weaponAccuracy = wirecount::readList(msg, accuracies, 6, [&] {
        msg.getU8();
        return msg.getDouble();
    });
    if (extras) {
        // double, u16, u8, double, double, u8, double, double, 4 x u16, 3 x u8
        msg.getDouble();
        // Covers the 16-bit value and the byte after the first double.
        skip(msg, 3);
        msg.getDouble();
        msg.getDouble();
        msg.getU8();
        msg.getDouble();
        msg.getDouble();
        // Four 16-bit values and three bytes: 4 x 2 + 3 = 11.
        skip(msg, 11);
    }
    gameevent::raise("onCyclopediaCharacterOffenceStats", stats);
}

// Reads the defence page in wire order, then a list of resistances whose entries differ in length.
void characterstats::parseDefenceStats(InputMessage& msg)
{
    CyclopediaCharacterDefenceStats stats;
    stats.dodgeTotal = msg.getDouble();
    stats.dodgeBase = msg.getDouble();
    stats.dodgeBonus = msg.getDouble();
    msg.getDouble();
    stats.dodgeWheel = msg.getDouble();
    stats.magicShieldCapacity = msg.getU32();
    stats.magicShieldCapacityFlat = msg.getU16();
    stats.magicShieldCapacityPercent = msg.getDouble();
    stats.reflectPhysical = msg.getU16();
    stats.armor = msg.getU16();
    // From version 1500 another 16-bit value sits between armor and defense; left unread, it would
    // end up in defense.
    if (version() >= DefenceArmorFieldVersion)
        msg.getU16();
    stats.defense = msg.getU16();
    stats.defenseEquipment = msg.getU16();
    stats.defenseSkillType = msg.getU8();
    stats.shieldingSkill = msg.getU16();
    stats.defenseWheel = msg.getU16();
    msg.getU16();
    stats.mitigation = msg.getDouble();
    stats.mitigationBase = msg.getDouble();
    stats.mitigationEquipment = msg.getDouble();
    stats.mitigationShield = msg.getDouble();
    stats.mitigationWheel = msg.getDouble();
    stats.mitigationCombatTactics = msg.getDouble();
    const uint8_t count = msg.getU8();
    // An entry without the marker is a single byte, so the loop goes straight on to the next one.
    // With leading bytes 4, 0 and 4, three entries give two resistances. The varying length is
    // also why no fixed entry size could be given to readList here.
    for (uint8_t i = 0; i < count; ++i) {
        if (msg.getU8() != ResistanceWithValue)
            continue;
        const uint8_t element = msg.getU8();
        stats.resistances.push_back({element, msg.getDouble()});
    }
    gameevent::raise("onCyclopediaCharacterDefenceStats", stats);
}

// Reads momentum, dodge and damage reflection in wire order, then the blessings and the list of
// concoctions.
void characterstats::parseMiscStats(InputMessage& msg)
{
    CyclopediaCharacterMiscStats stats;
    stats.momentumTotal = msg.getDouble();
    stats.momentumBase = msg.getDouble();
    stats.momentumBonus = msg.getDouble();
    stats.momentumWheel = msg.getDouble();
    // Sits between the momentum and dodge values and is read only to reach the latter.
    msg.getDouble();
    stats.dodgeTotal = msg.getDouble();
    stats.dodgeBase = msg.getDouble();
    stats.dodgeBonus = msg.getDouble();
    stats.dodgeWheel = msg.getDouble();
    stats.damageReflectionTotal = msg.getDouble();
    stats.damageReflectionBase = msg.getDouble();
    stats.damageReflectionBonus = msg.getDouble();
    stats.haveBlesses = msg.getU8();
    stats.totalBlesses = msg.getU8();
    const uint8_t count = msg.getU8();
    // An entry takes 8 bytes: a 16-bit id, two skipped bytes and a 32-bit value. This only sets
    // the capacity; the loop still runs count times.
    stats.concoctions.reserve(wirecount::reservable(msg, count, 8));
    for (uint8_t i = 0; i < count; ++i) {
        // Read before the skip, as the two dropped bytes lie between the id and its value.
        const uint16_t id = msg.getU16();
        skip(msg, 2);
        stats.concoctions.push_back({id, msg.getU32()});
    }
    msg.getU8();
    // The same version that lengthens the offence page adds three bytes at the end of this one.
    if (version() >= OffenceExtrasVersion)
        skip(msg, 3);
    gameevent::raise("onCyclopediaCharacterMiscStats", stats);
}
