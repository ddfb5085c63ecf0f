// The messages that keep the local player's numbers: stats, skills,
// states, resources, inventory counts, cooldowns, modes and the walk wait.

#include <algorithm>
#include <limits>

#include "core/logger.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/unjustifiedpoints.h"
#include "net/inputmessage.h"
#include "world/localplayer.h"

using gameevent::raise;

namespace {

// The features these messages depend on.
constexpr int FeatureUnjustifiedStats = 4;
constexpr int FeatureDoubleFreeCapacity = 6;
constexpr int FeatureDoubleExperience = 7;
constexpr int FeatureTotalCapacity = 8;
constexpr int FeatureSkillsBase = 9;
constexpr int FeaturePlayerRegenerationTime = 10;
constexpr int FeatureOfflineTrainingTime = 20;
constexpr int FeatureDoubleHealth = 28;
constexpr int FeatureDoubleSkills = 29;
constexpr int FeaturePlayerStamina = 43;
constexpr int FeatureDoublePlayerStates = 48;
constexpr int FeaturePvpMode = 50;
constexpr int FeatureDoubleSkillsBase = 53;
constexpr int FeatureExperienceBonus = 66;
constexpr int FeatureAdditionalSkills = 76;
constexpr int FeatureDoubleLevel = 78;
constexpr int FeatureSoul = 79;
constexpr int FeatureWideSpellIds = 91;
constexpr int FeatureSkillsTrailingByte = 94;
constexpr int FeaturePlayerStateTrailingByte = 108;
constexpr int FeatureAllAdditionalSkills = 109;
constexpr int FeatureExtraSkills = 126;
constexpr int FeatureCombatValues = 127;

bool has(int feature) { return g_game.getFeature(feature); }
uint16_t clientVersion() { return g_game.getClientVersion(); }

// Health, mana and mana shield: u32 with feature 28, else u16.
uint32_t getHealthWidth(const InputMessagePtr& msg)
{
    // The width is decided anew on each call from the current feature set, so the values read
    // through here share one width within a message. A u16 is widened without change.
    return has(FeatureDoubleHealth) ? msg->getU32() : msg->getU16();
}

// A plain cast without a range check; the callers here pass 0 to 16.
Kvn::Skill skill(int number) { return static_cast<Kvn::Skill>(number); }

} // namespace

// Returns true once the opcode is recognised, even where its data is merely dropped, and false
// without touching the message, so that dispatch can offer it to the next group.
bool ProtocolGame::dispatchPlayerMessage(uint8_t opcode, const InputMessagePtr& message)
{
    switch (opcode) {
        case 0x2A: parseSpecialContainerFlag(message); return true;
        case 0x75: parseTakeScreenshot(message); return true;
        case 0x79: parseRemoveInventoryItem(message); return true;
        // The value is not used, but its four bytes must be consumed or they would be read as
        // opcodes.
        case 0x9D: message->getU32(); return true;
        case 0x9E: parsePlayerTriggers(message); return true;
        case 0xA0: parsePlayerStats(message); return true;
        case 0xA1: parsePlayerSkills(message); return true;
        case 0xA2: parsePlayerState(message); return true;
        case 0xA4: parseSpellCooldown(message); return true;
        case 0xA5: parseSpellGroupCooldown(message); return true;
        case 0xA7: parsePlayerModes(message); return true;
        case 0xA9: parseRestingAreaState(message); return true;
        case 0xB6: parseWalkWait(message); return true;
        case 0xB7: parseUnjustifiedStats(message); return true;
        case 0xB8: parseOpenPvpSituations(message); return true;
        case 0xEE: parseResourceBalance(message); return true;
        case 0xF5: parsePlayerInventory(message); return true;
        default: return false;
    }
}

void ProtocolGame::parseSpecialContainerFlag(const InputMessagePtr& msg)
{
    const bool available = msg->getU8() != 0;
    // The second byte exists from protocol 1220 on. It is read before the player is looked at, so
    // the message is used up with or without one.
    if (g_game.getProtocolVersion() >= 1220)
        msg->getU8();
    if (const auto& player = localPlayer())
        player->setSupplyStashAvailable(available);
}

void ProtocolGame::parseTakeScreenshot(const InputMessagePtr& msg) { LocalPlayer::takeScreenshot(msg->getU8()); }

void ProtocolGame::parseRemoveInventoryItem(const InputMessagePtr& msg)
{
    // The message carries one byte for the slot and no item, which is why a null item is passed
    // on.
    g_game.processInventoryChange(msg->getU8(), nullptr);
}

void ProtocolGame::parsePlayerTriggers(const InputMessagePtr& msg)
{
    // The triggers are counted and dropped. Up to version 1096 one more byte follows them: a count
    // of 3 then means five bytes in all, and four in later versions.
    const uint8_t count = msg->getU8();
    for (uint8_t i = 0; i < count; ++i)
        msg->getU8();
    if (clientVersion() <= 1096)
        msg->getU8();
}

// Reads the fields into locals in wire order and applies most of them at the end. The reads must
// happen even without a local player, since the next opcode starts right after them; a field the
// version or features leave out is applied as 0.
void ProtocolGame::parsePlayerStats(const InputMessagePtr& msg)
{
    const auto& player = localPlayer();
    const uint16_t version = clientVersion();
    // Separate statements fix the order of the reads. Written as two arguments of one call, the
    // compiler could evaluate them in either order and swap current and maximum.
    const uint32_t health = getHealthWidth(msg);
    const uint32_t maxHealth = getHealthWidth(msg);
    const uint32_t freeCapacity = has(FeatureDoubleFreeCapacity) ? msg->getU32() : msg->getU16();
    uint32_t totalCapacity = 0;
    // Sent in hundredths, so 47000 becomes 470. When the field is not part of the message nothing
    // may be read, and the total stays 0.
    if (version <= 1280 && has(FeatureTotalCapacity))
        totalCapacity = msg->getU32() / 100;
    const uint64_t experience = has(FeatureDoubleExperience) ? msg->getU64() : msg->getU32();
    const uint16_t level = has(FeatureDoubleLevel) ? msg->getU16() : msg->getU8();
    const uint8_t levelPercent = msg->getU8();
    if (has(FeatureExperienceBonus)) {
        if (version <= 1096) {
            // The old form is one factor, kept as a percentage of type 0: 1.5 becomes 150, and a
            // fraction of a percent is cut off.
            const double bonus = msg->getDouble();
            if (player)
                player->setExperienceRate(0, static_cast<uint16_t>(bonus * 100));
        } else {
            // The newer form is a row of u16 rates for types 0 to 4. After version 1280 type 1 is
            // not sent, so four values are read, and the others keep their type numbers instead of
            // moving up.
            std::vector<std::pair<uint8_t, uint16_t>> rates{{0, msg->getU16()}};
            if (version <= 1280)
                rates.emplace_back(1, msg->getU16());
            for (uint8_t type = 2; type <= 4; ++type)
                rates.emplace_back(type, msg->getU16());
            if (player) {
                for (const auto& [type, rate] : rates)
                    player->setExperienceRate(type, rate);
            }
        }
    }
    const uint32_t mana = getHealthWidth(msg);
    const uint32_t maxMana = getHealthWidth(msg);
    // Later versions send the magic level at the start of the skills message instead, where
    // parsePlayerSkills reads it. Without feature 9 the base level is not sent and equals the
    // current one.
    if (version <= 1280) {
        const uint8_t magicLevel = msg->getU8();
        const uint8_t baseMagicLevel = has(FeatureSkillsBase) ? msg->getU8() : magicLevel;
        const uint8_t magicLevelPercent = msg->getU8();
        if (player) {
            player->setMagicLevel(magicLevel, magicLevelPercent);
            player->setBaseMagicLevel(baseMagicLevel);
        }
    }
    const uint8_t soul = has(FeatureSoul) ? msg->getU8() : 0;
    const uint16_t stamina = has(FeaturePlayerStamina) ? msg->getU16() : 0;
    const uint16_t baseSpeed = has(FeatureSkillsBase) ? msg->getU16() : 0;
    const uint16_t regeneration = has(FeaturePlayerRegenerationTime) ? msg->getU16() : 0;
    const uint16_t training = has(FeatureOfflineTrainingTime) ? msg->getU16() : 0;
    if (version > 1096) {
        const uint16_t storeBoost = msg->getU16();
        msg->getU8();
        if (player)
            player->setStatField(storeBoost);
    }
    uint32_t manaShield = 0;
    uint32_t maxManaShield = 0;
    if (version > 1280) {
        manaShield = getHealthWidth(msg);
        maxManaShield = getHealthWidth(msg);
    }
    // Leaving is allowed only here, after the last read; an earlier return would leave the
    // remaining fields to be taken for opcodes.
    if (!player)
        return;
    player->setHealth(health, maxHealth);
    // From version 773 the wire value is in hundredths, so 12345 becomes 123; below that it is
    // used as it is.
    player->setFreeCapacity(version >= 773 ? freeCapacity / 100 : freeCapacity);
    player->setTotalCapacity(totalCapacity);
    player->setExperience(experience);
    player->setLevel(level, levelPercent);
    player->setMana(mana, maxMana);
    player->setManaShield(manaShield, maxManaShield);
    player->setStamina(stamina);
    player->setSoul(soul);
    player->setBaseSpeed(baseSpeed);
    player->setRegenerationTime(regeneration);
    player->setOfflineTrainingTime(training);
}

void ProtocolGame::parsePlayerSkills(const InputMessagePtr& msg)
{
    const auto& player = localPlayer();
    const uint16_t version = clientVersion();
    // These versions no longer have the magic level in the stats message. Four u16 are read, the
    // third unused, and the last is in hundredths of a percent: 4250 gives 42.
    if (version > 1280) {
        const uint16_t magicLevel = msg->getU16();
        const uint16_t baseMagicLevel = msg->getU16();
        msg->getU16();
        const uint16_t percent = msg->getU16();
        if (player) {
            player->setMagicLevel(magicLevel, percent / 100);
            player->setBaseMagicLevel(baseMagicLevel);
        }
    }
    for (int number = 0; number <= 6; ++number) {
        const uint16_t level = has(FeatureDoubleSkills) ? msg->getU16() : msg->getU8();
        uint16_t baseLevel = level;
        // The base level has its own width feature, independent of that of the level. Without
        // feature 9 no base is sent and the level serves as base.
        if (has(FeatureSkillsBase))
            baseLevel = has(FeatureDoubleSkillsBase) ? msg->getU16() : msg->getU8();
        uint16_t percent = 0;
        // Before 1281 the percentage is one byte. Later an unused u16 comes first and the
        // percentage follows in hundredths, so a skill takes four bytes here instead of one.
        if (version < 1281) {
            percent = msg->getU8();
        } else {
            msg->getU16();
            percent = msg->getU16() / 100;
        }
        if (player) {
            player->setSkill(skill(number), level, percent);
            player->setBaseSkill(skill(number), baseLevel);
        }
    }
    // Reads the skills that come without a percentage: two u16, whatever the width features say,
    // and a percentage of 0. It reads even when there is no player to update.
    const auto readLevels = [&](int number) {
        const uint16_t level = msg->getU16();
        const uint16_t baseLevel = msg->getU16();
        if (player) {
            player->setSkill(skill(number), level, 0);
            player->setBaseSkill(skill(number), baseLevel);
        }
    };
    if (has(FeatureAdditionalSkills)) {
        for (int number = 7; number <= 12; ++number) {
            // Numbers 10 and 12 are absent from the message without feature 109, so they are
            // passed over without reading: 7, 8, 9 and 11 make 16 bytes, the full six make 24.
            if (!has(FeatureAllAdditionalSkills) && (number == 10 || number == 12))
                continue;
            readLevels(number);
        }
    }
    if (has(FeatureSkillsTrailingByte))
        msg->getU8();
    if (has(FeatureExtraSkills)) {
        // Version 1332 added number 16. Reading three pairs where four are sent would take the
        // last pair for the capacity that follows.
        const int last = version >= 1332 ? 16 : 15;
        for (int number = 13; number <= last; ++number)
            readLevels(number);
        const uint32_t totalCapacity = msg->getU32();
        msg->getU32();
        if (player)
            player->setTotalCapacity(totalCapacity);
    }
    if (has(FeatureCombatValues))
        readCombatValues(msg);
}

// Continues the skills message where parsePlayerSkills stopped, so it has to be called last there.
// The values are handed to the player in groups between the reads; the order of the reads is the
// format and must stay.
void ProtocolGame::readCombatValues(const InputMessagePtr& msg)
{
    const auto& player = localPlayer();
    const uint32_t totalCapacity = msg->getU32();
    msg->getU32();
    if (player)
        player->setTotalCapacity(totalCapacity);
    const uint16_t flat = msg->getU16();
    if (player)
        player->setFlatDamageHealing(flat);
    const uint16_t attack = msg->getU16();
    const uint8_t attackElement = msg->getU8();
    if (player)
        player->setAttackInfo(attack, attackElement);
    const double converted = msg->getDouble();
    const uint8_t convertedElement = msg->getU8();
    if (player)
        player->setConvertedDamage(converted, convertedElement);
    std::array<double, 5> imbuements{};
    for (double& value : imbuements)
        value = msg->getDouble();
    if (player)
        player->setImbuements(imbuements);
    const uint16_t defense = msg->getU16();
    const uint16_t armor = msg->getU16();
    // From version 1500 an unused u16 stands between armor and mitigation; without this read the
    // doubles after it would be shifted by two bytes.
    if (g_game.getClientVersion() > 1499)
        msg->getU16();
    const double mitigation = msg->getDouble();
    const double dodge = msg->getDouble();
    const uint16_t reflection = msg->getU16();
    if (player)
        player->setDefenseInfo(defense, armor, mitigation, dodge, reflection);
    // Collected in full and handed over as one map. An element listed twice keeps its last value,
    // and a count of 0 passes an empty map.
    std::map<uint8_t, double> absorbs;
    const uint8_t count = msg->getU8();
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t element = msg->getU8();
        absorbs[element] = msg->getDouble();
    }
    if (player)
        player->setCombatAbsorbValues(absorbs);
    std::array<double, 3> forge{};
    for (double& value : forge)
        value = msg->getDouble();
    if (player)
        player->setForgeBonuses(forge);
}

void ProtocolGame::parsePlayerState(const InputMessagePtr& msg)
{
    const uint16_t version = clientVersion();
    // Wide enough for the largest form. The field grew from one or two bytes, by feature, to four
    // bytes from 1281 to 1404 and eight after that; the narrower forms leave the upper bits 0.
    uint64_t states = 0;
    if (version <= 1280)
        states = has(FeatureDoublePlayerStates) ? msg->getU16() : msg->getU8();
    else if (version <= 1404)
        states = msg->getU32();
    else
        states = msg->getU64();
    if (version > 1280 && has(FeaturePlayerStateTrailingByte))
        msg->getU8();
    if (const auto& player = localPlayer())
        player->setStates(states);
}

void ProtocolGame::parseSpellCooldown(const InputMessagePtr& msg)
{
    // Only the spell id changes width with feature 91; the group id in the next message is one
    // byte in either case.
    const uint16_t spellId = has(FeatureWideSpellIds) ? msg->getU16() : msg->getU8();
    const uint32_t time = msg->getU32();
    raise("onSpellCooldown", spellId, time);
}

void ProtocolGame::parseSpellGroupCooldown(const InputMessagePtr& msg)
{
    const uint8_t group = msg->getU8();
    const uint32_t time = msg->getU32();
    raise("onSpellGroupCooldown", group, time);
}

void ProtocolGame::parsePlayerModes(const InputMessagePtr& msg)
{
    const uint8_t fightMode = msg->getU8();
    const uint8_t chaseMode = msg->getU8();
    const bool safeFight = msg->getU8() != 0;
    // Without the feature the byte is not sent, and 0 is passed as the mode.
    const uint8_t pvpMode = has(FeaturePvpMode) ? msg->getU8() : 0;
    g_game.processPlayerModes(fightMode, chaseMode, safeFight, pvpMode);
}

void ProtocolGame::parseRestingAreaState(const InputMessagePtr& msg)
{
    const uint8_t zone = msg->getU8();
    const uint8_t state = msg->getU8();
    const std::string text = msg->getString();
    raise("onRestingAreaState", zone, state, text);
}

void ProtocolGame::parseWalkWait(const InputMessagePtr& msg)
{
    const uint16_t millis = msg->getU16();
    if (const auto& player = localPlayer())
        player->lockWalk(millis);
}

void ProtocolGame::parseUnjustifiedStats(const InputMessagePtr& msg)
{
    UnjustifiedPoints points;
    points.killsDay = msg->getU8();
    points.killsDayRemaining = msg->getU8();
    points.killsWeek = msg->getU8();
    points.killsWeekRemaining = msg->getU8();
    points.killsMonth = msg->getU8();
    points.killsMonthRemaining = msg->getU8();
    points.skullTime = msg->getU8();
    // The feature is tested after the seven bytes are read, so a client without it ignores the
    // points but still stays in step with the message.
    if (has(FeatureUnjustifiedStats))
        g_game.processUnjustifiedPointsChange(points);
}

void ProtocolGame::parseOpenPvpSituations(const InputMessagePtr& msg)
{
    g_game.processOpenPvpSituationsChange(msg->getU8());
}

void ProtocolGame::parseResourceBalance(const InputMessagePtr& msg)
{
    const uint8_t type = msg->getU8();
    // Types 30 to 33 carry four bytes, the others eight: with the type byte that is 5 in all for
    // type 31 and 9 for type 29. A new type must be put on the right side of this test.
    const uint64_t value = type >= 30 && type <= 33 ? msg->getU32() : msg->getU64();
    if (const auto& player = localPlayer())
        player->setResourceBalance(static_cast<Kvn::ResourceTypes_t>(type), value);
}

void ProtocolGame::parsePlayerInventory(const InputMessagePtr& msg)
{
    const uint16_t count = msg->getU16();
    // An oversized list is refused as a whole: the player's previous counts stay and no event is
    // raised.
    if (count > MaxInventoryEntries) {
        g_logger.warning("[game_actionBar][parsePlayerInventory]: inventory size {} exceeds maximum allowed {}", count,
                         MaxInventoryEntries);
        // The entries would otherwise be read as further messages.
        msg->skipBytes(msg->getUnreadSize());
        return;
    }
    const bool compact = g_game.getProtocolVersion() > 1499;
    LocalPlayer::InventoryCounts counts;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = msg->getU16();
        uint8_t tier = msg->getU8();
        const uint32_t amount = compact ? readCompactCount(msg) : msg->getU16();
        // Clears the tier of an item without classification so that its rows meet under one key: 5
        // of tier 0 and 7 of tier 2 become 12 under tier 0.
        if (!hasClassification(itemId))
            tier = 0;
        // A new key starts at 0, and repeated rows add up. The sum is formed in 64 bits and
        // capped, so 4294967290 plus 10 gives 4294967295 instead of wrapping to 4.
        uint32_t& sum = counts[{itemId, tier}];
        sum = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{sum} + amount, std::numeric_limits<uint32_t>::max()));
    }
    const auto& player = localPlayer();
    if (!player)
        return;
    // The map replaces the player's counts as a whole and is moved, so it must not be used below.
    // The event comes after it, so that its listeners find the new counts.
    player->setInventoryCounts(std::move(counts));
    raise("updateInventoryItems");
}
