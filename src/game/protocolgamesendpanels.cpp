// The messages of the game's panels: outfit, quests, prey, imbuing, forge,
// wheel, bestiary, bosstiary, cyclopedia, highscores, blessings, rewards
// and Exiva options.
#include "core/logger.h"
#include "game/protocolgame.h"
#include "game/protocolgamesendmessage.h"
#include "world/outfit.h"

using namespace sendmessage;

namespace {

// Writes the requests a player makes in the game's panels, with the fields in the exact order they
// go on the wire. Where a layout varies, it does so by client version, by feature flag, or by an
// action, type or search value written at the start of the message. The methods keep no state
// between calls: they work from their arguments and from what the game reports about version,
// features and permissions. Since the fields carry no tags, adding, dropping or resizing one
// shifts the meaning of everything after it.
constexpr int FeatureLookTypeU16 = 42;
// First client version with the extra zero bytes and the mount padding in the outfit message; 1280
// still gets the plain layout.
constexpr uint16_t OutfitZeroByteVersion = 1281;
constexpr uint16_t MountActiveVersion = 1334;
constexpr uint16_t TrackerNamesVersion = 1410;
// Compared inclusively: client 1509 still gets the protection charm byte, 1510 does not.
constexpr uint16_t ProtectionCharmLastVersion = 1509;
// sendApplyWheelPoints writes this many two-byte values whatever the size of its input, so the
// points take 72 bytes.
constexpr size_t WheelSlots = 36;

}

void ProtocolGame::sendRequestOutfit() { send(withOpcode(0xD2)); }

void ProtocolGame::sendChangeOutfit(const Outfit& outfit)
{
    // One test drives three places in the layout: the zero byte before the look type, the padding
    // after the mount and the zero byte before the wings block. Change them together or the fields
    // in between move.
    const bool wideFrame = clientVersion() >= OutfitZeroByteVersion;
    const OutputMessagePtr message = withOpcode(0xD3);
    if (wideFrame)
        message->addU8(0);
    // The feature sets the width of the look type, not its value: a type such as 130 takes two
    // bytes when the feature is on and one when it is off.
    if (has(FeatureLookTypeU16))
        message->addU16(outfit.getLookType());
    else
        message->addU8(static_cast<uint8_t>(outfit.getLookType()));
    message->addU8(outfit.getHead());
    message->addU8(outfit.getBody());
    message->addU8(outfit.getLegs());
    message->addU8(outfit.getFeet());
    if (has(GameFeatures::FeaturePlayerAddons))
        message->addU8(outfit.getAddons());
    if (has(GameFeatures::FeaturePlayerMounts)) {
        message->addU16(outfit.getMount());
        // The padding belongs to the mount field, so a wide client without the mounts feature gets
        // neither the mount id nor these four bytes.
        if (wideFrame)
            message->addPaddingBytes(4);
    }
    // Derived from the mount id: 0 gives 0 and any other id gives 1. The test is on the version,
    // separate from the mounts feature above.
    if (clientVersion() >= MountActiveVersion)
        message->addU8(outfit.getMount() > 0 ? 1 : 0);
    if (has(GameFeatures::FeatureFamiliars))
        message->addU16(outfit.getFamiliar());
    // Worked size: client 1334 with two-byte look types, addons, mounts and familiars takes
    // 1+2+4+1+2+4+1+2+1 = 18 bytes after the opcode, this byte included.
    if (wideFrame)
        message->addU8(0);
    if (has(GameFeatures::FeatureWingsAurasEffectsShader)) {
        message->addU16(outfit.getWings());
        message->addU16(outfit.getAura());
        message->addU16(outfit.getEffect());
        message->addString(outfit.getShader());
    }
    send(message);
}

void ProtocolGame::sendRequestQuestLog() { send(withOpcode(0xF0)); }

void ProtocolGame::sendRequestQuestLine(uint16_t questId)
{
    send(withU16(0xF1, questId));
}

void ProtocolGame::sendRequestTrackerQuestLog(const std::map<uint16_t, std::string>& quests)
{
    const OutputMessagePtr message = withOpcode(0xD0);
    message->addU8(static_cast<uint8_t>(quests.size()));
    // The map yields its ids in ascending order, without duplicates. Client 1409 gets bare ids,
    // while 1410 and later get each id followed by its name.
    for (const auto& [id, name] : quests) {
        message->addU16(id);
        if (clientVersion() >= TrackerNamesVersion)
            message->addString(name);
    }
    send(message);
}

void ProtocolGame::sendPreyAction(uint8_t slot, uint8_t actionType, uint16_t index)
{
    const OutputMessagePtr message = withOpcode(0xEB);
    message->addU8(slot);
    message->addU8(actionType);
    // The action decides how index travels: one byte for 2 and 5, two bytes for 4. With any other
    // action the message ends here and index is ignored.
    if (actionType == 2 || actionType == 5)
        message->addU8(static_cast<uint8_t>(index));
    else if (actionType == 4)
        message->addU16(index);
    send(message);
}

void ProtocolGame::sendPreyRequest() { send(withOpcode(0xED)); }

void ProtocolGame::sendApplyImbuement(uint8_t slot, uint32_t imbuementId, bool protectionCharm)
{
    const OutputMessagePtr message = withOpcode(0xD5);
    message->addU8(slot);
    message->addU32(imbuementId);
    if (clientVersion() <= ProtectionCharmLastVersion)
        message->addU8(protectionCharm ? 1 : 0);
    send(message);
}

void ProtocolGame::sendClearImbuement(uint8_t slot) { send(withU8(0xD6, slot)); }
void ProtocolGame::sendCloseImbuingWindow() { send(withOpcode(0xD7)); }
void ProtocolGame::sendImbuementDurations(bool isOpen) { send(withU8(0x60, isOpen ? 1 : 0)); }
void ProtocolGame::sendOpenPortableForge() { send(withOpcode(0xED)); }

void ProtocolGame::sendForgeRequest(uint8_t action, bool convergence, uint16_t firstItem, uint8_t firstTier,
                                    uint16_t secondItem, bool improveChance, bool tierLoss)
{
    const OutputMessagePtr message = withOpcode(0xBF);
    message->addU8(action);
    // Fusion and transfer name their items.
    if (action == 0 || action == 1) {
        // Every other action ends after the action byte, and the item, tier and flag arguments are
        // ignored.
        message->addU8(convergence ? 1 : 0);
        message->addU16(firstItem);
        message->addU8(firstTier);
        message->addU16(secondItem);
        message->addU8(improveChance ? 1 : 0);
        message->addU8(tierLoss ? 1 : 0);
    }
    send(message);
}

void ProtocolGame::sendForgeBrowseHistoryRequest(uint16_t page)
{
    send(withU8(0xC0, static_cast<uint8_t>(page)));
}

void ProtocolGame::sendOpenWheel(uint32_t playerId)
{
    send(withU32(0x61, playerId));
}

// Logs the request and delegates to sendOpenWheel, so both methods send the same 0x61 message.
void ProtocolGame::sendOpenWheelOfDestiny(uint32_t playerId)
{
    g_logger.info("Sending Wheel of Destiny request for player ID {}", playerId);
    sendOpenWheel(playerId);
}

void ProtocolGame::sendApplyWheelOfDestiny(const std::vector<uint16_t>& points, const std::vector<uint16_t>& gems)
{
    const OutputMessagePtr message = withOpcode(0x62);
    // The points are written as given, with neither a count nor padding, so the length of the
    // caller's vector decides where the gems begin. sendApplyWheelPoints fixes that length itself.
    for (const uint16_t point : points)
        message->addU16(point);
    for (const uint16_t gem : gems)
        addOptionalU16(*message, gem);
    send(message);
}

void ProtocolGame::sendApplyWheelPoints(const std::vector<uint16_t>& points, uint16_t greenGem, uint16_t redGem,
                                        uint16_t acquaGem, uint16_t purpleGem)
{
    const OutputMessagePtr message = withOpcode(0x62);
    // Loops over the slots rather than the vector, which keeps the gems at a fixed offset. With 30
    // points, slots 30 to 35 are sent as 0; with 40, the last four are ignored.
    for (size_t slot = 0; slot < WheelSlots; ++slot) {
        const uint16_t value = slot < points.size() ? points[slot] : 0;
        g_logger.debug("Wheel slot {}: {}", slot, value);
        message->addU16(value);
    }
    // The gems have no labels on the wire, so the order green, red, acqua, purple is what tells
    // them apart.
    for (const uint16_t gem : {greenGem, redGem, acquaGem, purpleGem})
        addOptionalU16(*message, gem);
    message->addU8(0);
    send(message);
}

void ProtocolGame::sendWheelGemAction(uint8_t action, uint8_t param, uint8_t pos)
{
    g_logger.debug("Wheel gem action {} ({}, {})", action, param, pos);
    const OutputMessagePtr message = withOpcode(0xE7);
    message->addU8(action);
    message->addU8(param);
    // The position is sent for action 4 alone; other actions end after param.
    if (action == 4)
        message->addU8(pos);
    send(message);
}

void ProtocolGame::sendRequestBestiary() { send(withOpcode(0xE1)); }

void ProtocolGame::sendRequestBestiaryOverview(const std::string& category, bool search,
                                               const std::vector<uint16_t>& raceIds)
{
    const OutputMessagePtr message = withOpcode(0xE2);
    message->addU8(search ? 1 : 0);
    // The flag just written tells the reader which layout follows: a search sends a count and race
    // ids and ignores category, while browsing sends the category and ignores raceIds. An empty
    // search list still sends a count of 0.
    if (search) {
        message->addU16(static_cast<uint16_t>(raceIds.size()));
        for (const uint16_t raceId : raceIds)
            message->addU16(raceId);
    } else {
        message->addString(category);
    }
    send(message);
}

void ProtocolGame::sendRequestBestiarySearch(uint16_t raceId)
{
    send(withU16(0xE3, raceId));
}

void ProtocolGame::sendBuyCharmRune(uint8_t action, uint8_t runeId, uint16_t raceId)
{
    const OutputMessagePtr message = withOpcode(0xE4);
    message->addU8(action);
    message->addU8(runeId);
    message->addU16(raceId);
    send(message);
}

void ProtocolGame::sendStatusTrackerBestiary(uint16_t raceId, bool status)
{
    const OutputMessagePtr message = withOpcode(0x2A);
    message->addU16(raceId);
    message->addU8(status ? 1 : 0);
    send(message);
}

void ProtocolGame::sendRequestBosstiaryInfo() { send(withOpcode(0xAE)); }
void ProtocolGame::sendRequestBossSlootInfo() { send(withOpcode(0xAF)); }

void ProtocolGame::sendRequestBossSlotAction(uint8_t action, uint32_t raceId)
{
    const OutputMessagePtr message = withOpcode(0xB0);
    message->addU8(action);
    message->addU32(raceId);
    send(message);
}

void ProtocolGame::sendCyclopediaRequestCharacterInfo(uint32_t playerId, uint8_t infoType, uint16_t entriesPerPage,
                                                      uint16_t page)
{
    const OutputMessagePtr message = withOpcode(0xE5);
    message->addU32(playerId);
    message->addU8(infoType);
    // The recent deaths and kills come in pages.
    if (infoType == 3 || infoType == 4) {
        // Other info types end after the type byte, and both paging arguments are ignored.
        message->addU16(entriesPerPage);
        message->addU16(page);
    }
    send(message);
}

void ProtocolGame::sendInspectCharacter(uint32_t creatureId, uint8_t inspectionType)
{
    const OutputMessagePtr message = withOpcode(0xCE);
    // The inspection type goes before the creature id, the reverse of the parameter order.
    message->addU8(inspectionType);
    message->addU32(creatureId);
    send(message);
}

void ProtocolGame::sendCyclopediaHouseAuction(uint8_t type, uint32_t houseId, uint32_t timestamp, uint64_t bidValue,
                                              const std::string& name)
{
    const OutputMessagePtr message = withOpcode(0xAD);
    message->addU8(type);
    // The type selects which arguments are sent; the rest are dropped without notice. Type 1 with
    // house 12 and bid 5000 writes 1, then 12 in four bytes, then 5000 in eight.
    switch (type) {
        case 0: message->addString(name); break;
        case 1:
            message->addU32(houseId);
            message->addU64(bidValue);
            break;
        case 2:
            message->addU32(houseId);
            message->addU32(timestamp);
            break;
        case 3:
            message->addU32(houseId);
            message->addU32(timestamp);
            // The name comes before the bid here, although the parameters list them the other way
            // round.
            message->addString(name);
            message->addU64(bidValue);
            break;
        case 4:
        case 5:
        case 6:
        case 7: message->addU32(houseId); break;
        // An unlisted type is still sent, as the type byte alone.
        default: break;
    }
    send(message);
}

void ProtocolGame::sendHighscoreInfo(uint8_t action, uint8_t category, uint32_t vocation, const std::string& world,
                                     uint8_t worldType, uint8_t battlEye, uint16_t page, uint8_t totalPages)
{
    const OutputMessagePtr message = withOpcode(0xB1);
    message->addU8(action);
    message->addU8(category);
    message->addU32(vocation);
    message->addString(world);
    message->addU8(worldType);
    message->addU8(battlEye);
    message->addU16(page);
    message->addU8(totalPages);
    send(message);
}

void ProtocolGame::sendRequestBless() { send(withOpcode(0xCF)); }
void ProtocolGame::sendOpenRewardWall() { send(withOpcode(0xD8)); }
void ProtocolGame::sendOpenRewardHistory() { send(withOpcode(0xD9)); }

void ProtocolGame::sendGetRewardDaily(uint8_t bonusShrine, const std::map<uint16_t, uint8_t>& items)
{
    const OutputMessagePtr message = withOpcode(0xDA);
    message->addU8(bonusShrine);
    // The count covers entries of three bytes each, a two-byte item id and a one-byte amount. Two
    // entries therefore take 6 bytes after it.
    message->addU8(static_cast<uint8_t>(items.size()));
    for (const auto& [itemId, count] : items) {
        message->addU16(itemId);
        message->addU8(count);
    }
    send(message);
}

void ProtocolGame::sendExivaOptions(bool allowAll, bool allowGuild, bool allowParty, bool allowVip,
                                    bool allowBlockedAll, bool allowBlockedGuild,
                                    const std::vector<std::string>& allowedPlayers,
                                    const std::vector<std::string>& allowedGuilds,
                                    const std::vector<std::string>& blockedPlayers,
                                    const std::vector<std::string>& blockedGuilds)
{
    // When the game does not allow the options, nothing is sent and nothing is logged.
    if (!g_game.canExivaOptions())
        return;
    const OutputMessagePtr message = withOpcode(0xCA);
    // Six separate bytes, not a bit mask; their order is the only thing that identifies each flag.
    for (const bool flag : {allowAll, allowGuild, allowParty, allowVip, allowBlockedAll, allowBlockedGuild})
        message->addU8(flag ? 1 : 0);
    // Iterates over pointers because a braced list of the vectors themselves would copy every
    // string. The four lists are written in this order, even when empty.
    for (const auto* list : {&allowedPlayers, &allowedGuilds, &blockedPlayers, &blockedGuilds})
        addStrings(*message, *list);
    send(message);
}
