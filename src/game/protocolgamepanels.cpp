// The server's VIP, supply stash, prey, quest, tracker, reward history and
// trappers messages: the VIP list lives in the game, the rest goes to Lua.
#include "core/logger.h"
#include "game/game.h"
#include "game/gameevent.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"
#include "world/item.h"
#include "world/map.h"
#include "world/outfit.h"
#include "world/outfitluacasts.h"

namespace {

constexpr int FeatureVipStatus = 35;
constexpr int FeatureVipEdit = 52;
constexpr int FeatureVipGroups = 96;
constexpr int FeaturePreyNotice = 97;
constexpr uint16_t LastTrappersVersion = 1280;
constexpr uint16_t LongPreyTimeVersion = 1150;
constexpr uint16_t MissionIdVersion = 1200;
constexpr uint16_t PreyRerollBytesVersion = 1230;
constexpr uint16_t TrackerQuestVersion = 1410;
constexpr uint16_t LastSupplyStashTailVersion = 1409;
constexpr size_t MaxTrappers = 8;

bool has(int feature)
{
    return g_game.getFeature(feature);
}

uint16_t version()
{
    return g_game.getClientVersion();
}

struct PreyTiming
{
    uint32_t time{0};
    uint8_t wildcards{0};
};

// Before 1150 the time is a u16 and no wildcard byte follows, so wildcards is given as 0; later it
// is a u32 and a byte. Prey states 0, 1 and 3 to 6 end with this pair.
PreyTiming readPreyTiming(InputMessage& message)
{
    if (version() < LongPreyTimeVersion)
        return {message.getU16(), 0};
    const uint32_t time = message.getU32();
    return {time, message.getU8()};
}

std::vector<uint16_t> readRaceIds(InputMessage& message)
{
    return wirecount::readList(message, message.getU16(), 2, [&] { return message.getU16(); });
}

using TrackedMission = std::tuple<uint16_t, uint16_t, std::string, std::string, std::string>;

}

// False means the opcode is not handled here, and in that case no byte has been read. 0x87 and
// 0xE6 depend on the version and on a feature as well.
bool ProtocolGame::dispatchPanelMessage(uint8_t opcode, const InputMessagePtr& message)
{
    switch (opcode) {
        case 0x29: parseSupplyStash(message); return true;
        case 0x87:
            if (version() > LastTrappersVersion)
                return false;
            parseTrappers(message);
            return true;
        case 0xCC: parseUpdateImpactTracker(message); return true;
        case 0xCE: parseUpdateSupplyTracker(message); return true;
        case 0xCF: parseUpdateLootTracker(message); return true;
        case 0xD0: parseQuestTracker(message); return true;
        case 0xD2: parseVipAdd(message); return true;
        case 0xD3: parseVipState(message); return true;
        case 0xD4: parseVipGroupData(message); return true;
        case 0xE5: parseRewardHistory(message); return true;
        case 0xE6:
            if (has(FeaturePreyNotice))
                return false;
            parsePreyFreeRerolls(message);
            return true;
        case 0xE7: parsePreyTimeLeft(message); return true;
        case 0xE8: parsePreyData(message); return true;
        case 0xE9: parsePreyRerollPrice(message); return true;
        case 0xF0: parseQuestLog(message); return true;
        case 0xF1: parseQuestLine(message); return true;
        default: return false;
    }
}

void ProtocolGame::parseSupplyStash(const InputMessagePtr& message)
{
    // Six bytes an entry: a u16 id and a u32 value. Both go into one vector of u32, so the id is
    // widened and Lua gets pairs.
    const auto items = wirecount::readList(*message, message->getU16(), 6, [&] {
        const uint16_t itemId = message->getU16();
        return std::vector<uint32_t>{itemId, message->getU32()};
    });
    // Asks for the protocol version, not the client version that version() gives. Up to 1409 a u16
    // follows the list and is skipped.
    if (g_game.getProtocolVersion() <= LastSupplyStashTailVersion)
        message->getU16();
    gameevent::raise("onSupplyStashEnter", items);
}

void ProtocolGame::parseVipAdd(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const std::string name = g_game.formatCreatureName(message->getString());
    std::string description;
    uint32_t iconId = 0;
    bool notifyAtLogin = false;
    // The edit fields sit between name and status on the wire and the groups come last; where a
    // feature is off, the empty defaults are passed on.
    if (has(FeatureVipEdit)) {
        description = message->getString();
        iconId = message->getU32();
        notifyAtLogin = message->getU8() != 0;
    }
    const uint8_t status = message->getU8();
    std::vector<uint8_t> groups;
    if (has(FeatureVipGroups)) {
        groups = wirecount::readList(*message, message->getU8(), 1, [&] { return message->getU8(); });
    }
    g_game.processAddVip(id, name, status, description, iconId, notifyAtLogin, groups);
}

void ProtocolGame::parseVipState(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // Without the status feature the message has no status byte and stands for going online, so 1
    // is used; its offline counterpart is in parseVipGroupData.
    const uint8_t status = has(FeatureVipStatus) ? message->getU8() : 1;
    g_game.processVipStateChange(id, status);
}

void ProtocolGame::parseVipGroupData(const InputMessagePtr& message)
{
    // Without groups the message tells that a VIP went offline.
    if (!has(FeatureVipGroups)) {
        g_game.processVipStateChange(message->getU32(), 0);
        return;
    }
    // Four bytes are one for the id, two for the string and one for the flag. The id and name are
    // read into locals first, so they leave the message in that order.
    const auto groups = wirecount::readList(*message, message->getU8(), 4, [&] {
        const uint8_t id = message->getU8();
        std::string name = message->getString();
        return std::tuple<uint8_t, std::string, bool>{id, std::move(name), message->getU8() != 0};
    });
    const uint8_t groupsLeft = message->getU8();
    g_game.processVipGroupChange(groups, groupsLeft);
}

void ProtocolGame::parseTrappers(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    // The count is not cut: ids beyond the limit are still read, so the message is consumed to its
    // end.
    if (count > MaxTrappers)
        g_logger.error("ProtocolGame::parseTrappers: too many trappers");
    for (uint8_t i = 0; i < count; ++i) {
        const uint32_t id = message->getU32();
        // The lookup serves the debug line only; no creature is changed and no event is raised.
        if (!g_map.getCreatureById(id))
            g_logger.debug("ProtocolGame::parseTrappers: could not get creature with id {}", id);
    }
}

void ProtocolGame::parseUpdateImpactTracker(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    const uint32_t value = message->getU32();
    uint8_t element = 0;
    std::string name;
    // Kinds 1 and 2 carry an element and kind 2 a name after it. For the others 0 and an empty
    // string are passed, so the event has the same arguments for each kind.
    if (kind == 1 || kind == 2)
        element = message->getU8();
    if (kind == 2)
        name = message->getString();
    gameevent::raise("onImpactTracker", kind, value, element, name);
}

void ProtocolGame::parseUpdateSupplyTracker(const InputMessagePtr& message)
{
    gameevent::raise("onSupplyTracker", message->getU16());
}

void ProtocolGame::parseUpdateLootTracker(const InputMessagePtr& message)
{
    const ItemPtr item = getItem(message);
    const std::string name = message->getString();
    gameevent::raise("onLootStats", item, name);
}

void ProtocolGame::parseQuestTracker(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    // From 1410 the quest id is sent along; before that it is given as 0.
    const bool withQuest = version() >= TrackerQuestVersion;
    // Kind 1 brings the whole list, kind 0 one changed mission; another kind raises nothing.
    if (kind == 1) {
        const uint8_t remainingSlots = message->getU8();
        // Two bytes for the mission id and two for each of the three strings make 8, and the quest
        // id brings it to 10.
        const auto missions = wirecount::readList(*message, message->getU8(), withQuest ? 10 : 8, [&] {
            const uint16_t questId = withQuest ? message->getU16() : 0;
            const uint16_t missionId = message->getU16();
            std::string questName = message->getString();
            std::string missionName = message->getString();
            // Braces evaluate from left to right, and the last string is the only read left in
            // them, so it follows the mission name.
            return TrackedMission{questId, missionId, std::move(questName), std::move(missionName),
                                  message->getString()};
        });
        gameevent::raise("onQuestTracker", remainingSlots, missions);
    } else if (kind == 0) {
        const uint16_t questId = withQuest ? message->getU16() : 0;
        const uint16_t missionId = message->getU16();
        // Unlike the list above, the single update has the quest name only from 1410; earlier it
        // is passed empty.
        const std::string questName = withQuest ? message->getString() : std::string();
        const std::string missionName = message->getString();
        const std::string description = message->getString();
        gameevent::raise("onUpdateQuestTracker", questId, missionId, questName, missionName, description);
    }
}

void ProtocolGame::parseRewardHistory(const InputMessagePtr& message)
{
    // Nine bytes: 4 for the time, 1 for the flag, 2 for the string and 2 for the closing u16.
    const auto entries = wirecount::readList(*message, message->getU8(), 9, [&] {
        const uint32_t time = message->getU32();
        const bool flag = message->getU8() != 0;
        std::string description = message->getString();
        return std::tuple<uint32_t, bool, std::string, uint16_t>{time, flag, std::move(description),
                                                                 message->getU16()};
    });
    gameevent::raise("onRewardHistory", entries);
}

void ProtocolGame::parsePreyFreeRerolls(const InputMessagePtr& message)
{
    // Kept in a local because the order in which call arguments are evaluated is not fixed; two
    // reads inside the call could swap slot and value. parsePreyTimeLeft does the same.
    const uint8_t slot = message->getU8();
    gameevent::raise("onPreyFreeRerolls", slot, message->getU16());
}

void ProtocolGame::parsePreyTimeLeft(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    gameevent::raise("onPreyTimeLeft", slot, message->getU16());
}

void ProtocolGame::parsePreyData(const InputMessagePtr& message)
{
    const uint8_t slot = message->getU8();
    const uint8_t state = message->getU8();
    // Fills both vectors in step, so names[i] and outfits[i] belong to the same monster. States 3
    // and 4 use it.
    const auto readMonsters = [&](std::vector<std::string>& names, std::vector<Outfit>& outfits) {
        const uint8_t count = message->getU8();
        for (uint8_t i = 0; i < count; ++i) {
            names.push_back(message->getString());
            outfits.push_back(getOutfit(message, false));
        }
    };
    // The state decides what follows on the wire. Each known one reads its fields in order and
    // raises its own event; an unknown one raises nothing.
    switch (state) {
        case 0: {
            const uint8_t unlockState = message->getU8();
            const PreyTiming timing = readPreyTiming(*message);
            gameevent::raise("onPreyLocked", slot, unlockState, timing.time, timing.wildcards);
            break;
        }
        case 1: {
            const PreyTiming timing = readPreyTiming(*message);
            gameevent::raise("onPreyInactive", slot, timing.time, timing.wildcards);
            break;
        }
        case 2: {
            const std::string name = message->getString();
            const Outfit outfit = getOutfit(message, false);
            const uint8_t bonusType = message->getU8();
            const uint16_t bonusValue = message->getU16();
            const uint8_t bonusGrade = message->getU8();
            const uint16_t timeLeft = message->getU16();
            uint32_t time = 0;
            uint8_t last = 0;
            // The same two forms as in readPreyTiming, read by hand: u16 before 1150, u32 and a
            // byte from then on. timeLeft is a separate field before it.
            if (version() < LongPreyTimeVersion) {
                time = message->getU16();
            } else {
                time = message->getU32();
                last = message->getU8();
            }
            // A fixed 0 goes between time and last, so the byte reaches the handler as the tenth
            // argument.
            gameevent::raise("onPreyActive", slot, name, outfit, bonusType, bonusValue, bonusGrade, timeLeft, time, 0,
                             last);
            break;
        }
        case 3: {
            std::vector<std::string> names;
            std::vector<Outfit> outfits;
            readMonsters(names, outfits);
            const PreyTiming timing = readPreyTiming(*message);
            gameevent::raise("onPreySelection", slot, names, outfits, timing.time, timing.wildcards);
            break;
        }
        case 4: {
            // The bonus comes before the monsters on the wire, but the event passes it after them.
            const uint8_t bonusType = message->getU8();
            const uint16_t bonusValue = message->getU16();
            const uint8_t bonusGrade = message->getU8();
            std::vector<std::string> names;
            std::vector<Outfit> outfits;
            readMonsters(names, outfits);
            const PreyTiming timing = readPreyTiming(*message);
            gameevent::raise("onPreySelectionChangeMonster", slot, names, outfits, bonusType, bonusValue, bonusGrade,
                             timing.time, timing.wildcards);
            break;
        }
        case 5: {
            const std::vector<uint16_t> raceIds = readRaceIds(*message);
            const PreyTiming timing = readPreyTiming(*message);
            gameevent::raise("onPreyListSelection", slot, raceIds, timing.time, timing.wildcards);
            break;
        }
        case 6: {
            // Four bytes are skipped, in the same widths as the bonus of state 4, to reach the
            // race ids.
            message->getU8();
            message->getU16();
            message->getU8();
            const std::vector<uint16_t> raceIds = readRaceIds(*message);
            const PreyTiming timing = readPreyTiming(*message);
            gameevent::raise("onPreyWildcardSelection", slot, raceIds, timing.time, timing.wildcards);
            break;
        }
        default: break;
    }
}

void ProtocolGame::parsePreyRerollPrice(const InputMessagePtr& message)
{
    const uint32_t price = message->getU32();
    uint8_t a = 0;
    uint8_t b = 0;
    if (g_game.getProtocolVersion() >= PreyRerollBytesVersion) {
        // Older protocols send the price alone, and the two bytes stay 0. Here 10 further bytes,
        // two u32 and two u8, are read and dropped.
        a = message->getU8();
        b = message->getU8();
        message->getU32();
        message->getU32();
        message->getU8();
        message->getU8();
    }
    gameevent::raise("onPreyRerollPrice", price, a, b);
}

void ProtocolGame::parseQuestLog(const InputMessagePtr& message)
{
    // Two bytes for the id, two for the name and one for the flag. The result goes to the game,
    // not straight to an event.
    const auto quests = wirecount::readList(*message, message->getU16(), 5, [&] {
        const uint16_t id = message->getU16();
        std::string name = message->getString();
        return std::tuple<uint16_t, std::string, bool>{id, std::move(name), message->getU8() != 0};
    });
    g_game.processQuestLog(quests);
}

void ProtocolGame::parseQuestLine(const InputMessagePtr& message)
{
    const uint16_t questId = message->getU16();
    const bool withId = version() >= MissionIdVersion;
    // Before 1200 an entry is two strings, counted as 4 bytes, and the id is reported as 0; the id
    // adds the other 2.
    const auto missions = wirecount::readList(*message, message->getU8(), withId ? 6 : 4, [&] {
        const uint16_t missionId = withId ? message->getU16() : 0;
        std::string name = message->getString();
        return std::tuple<uint16_t, std::string, std::string>{missionId, std::move(name), message->getString()};
    });
    gameevent::raise("onQuestLine", questId, missions);
}
