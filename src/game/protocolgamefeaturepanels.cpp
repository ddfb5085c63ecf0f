// The dispatch of the forge, imbuement, wheel, blessing, reward, tracker,
// analyzer and helper messages, and the notices that are read and dropped.
#include "game/game.h"
#include "game/protocolgame.h"
#include "game/wirecount.h"
#include "net/inputmessage.h"

namespace {

// Routes opcodes to their parse methods and answers whether one was taken. Where an opcode depends
// on a version or feature, the test comes before any read, so a refusal leaves the message
// untouched for another dispatcher. The parse methods defined below keep nothing of what they
// read: their whole task is to move past exactly the bytes their message holds, so that whatever
// comes next starts at the right place.
constexpr int FeatureKindIdNotice = 95;
constexpr uint16_t ForgeVersion = 1281;
constexpr uint16_t DoublePairNoticeVersion = 1200;
constexpr uint16_t LastUntieredItemListVersion = 1280;

} // namespace

bool ProtocolGame::dispatchFeaturePanelMessage(uint8_t opcode, const InputMessagePtr& message)
{
    const uint16_t version = g_game.getClientVersion();
    const bool forge = version >= ForgeVersion;
    switch (opcode) {
    case 0x2B:
        parsePartyAnalyzer(message);
        return true;
    case 0x5D:
        parseImbuementTracker(message);
        return true;
    case 0x5E:
        parsePassiveData(message);
        return true;
    case 0x5F:
        parseOpenWheelWindow(message);
        return true;
    case 0x63:
        parseByteListNotice(message);
        return true;
    case 0x85:
        // The mirror image of the test in dispatchEffectMessage, which takes 0x85 as a missile
        // when this feature is off. Exactly one of the two accepts the opcode.
        if (!g_game.getFeature(FeatureKindIdNotice))
            return false;
        parseKindIdNotice(message);
        return true;
    case 0x86:
        // Below 1281 this opcode and 0x87 are refused here. The other forge opcodes, 0x88 to 0x8A,
        // are taken without a version test.
        if (!forge)
            return false;
        parseForgeData(message);
        return true;
    case 0x87:
        if (!forge)
            return false;
        parseOpenForge(message);
        return true;
    case 0x88:
        parseBrowseForgeHistory(message);
        return true;
    case 0x89:
        parseCloseForgeWindow(message);
        return true;
    // Before the forge the main dispatch takes 0x8A.
    case 0x8A:
        parseForgeResult(message);
        return true;
    case 0x94:
        parsePlayerHelpers(message);
        return true;
    case 0x98:
        parseIdFlagNotice(message);
        return true;
    case 0x9B:
        parseBlessDialog(message);
        return true;
    case 0x9C:
        parseBlessings(message);
        return true;
    case 0xAF:
        // Version 1200 itself is accepted; anything lower is left to another handler.
        if (version < DoublePairNoticeVersion)
            return false;
        parseDoublePairNotice(message);
        return true;
    case 0xC0:
        parseLootContainers(message);
        return true;
    case 0xC1:
        parseHarmonyState(message);
        return true;
    case 0xCA:
        parseExivaOptions(message);
        return true;
    case 0xCD:
        parseItemList(message);
        return true;
    case 0xD1:
        parseKillTracker(message);
        return true;
    case 0xDE:
        parseDailyRewardCollectionState(message);
        return true;
    case 0xE2:
        parseOpenRewardWall(message);
        return true;
    case 0xE4:
        parseDailyReward(message);
        return true;
    case 0xEB:
        parseImbuementWindow(message);
        return true;
    case 0xEC:
        parseCloseImbuementWindow(message);
        return true;
    case 0xF4:
        parseItemInfo(message);
        return true;
    default:
        return false;
    }
}

void ProtocolGame::parseItemList(const InputMessagePtr& message)
{
    InputMessage& msg = *message;
    const uint16_t count = msg.getU16();
    // Up to 1280 an entry is an id and a u32, six bytes in all. Above that it is an id, sometimes
    // one more byte, and a u64, so ten or eleven bytes.
    const bool tiered = g_game.getClientVersion() > LastUntieredItemListVersion;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t id = msg.getU16();
        if (!tiered) {
            msg.getU32();
            continue;
        }
        // The extra byte is present only for items with a classification, so the length of an
        // entry depends on the item data. Two entries at 1281, one of them classified, take 10 +
        // 11 bytes after the count. Id 0 is ruled out first and is never looked up.
        if (id != 0 && hasClassification(id))
            msg.getU8();
        msg.getU64();
    }
}

void ProtocolGame::parseKindIdNotice(const InputMessagePtr& message)
{
    // A first byte of 0, 1 or 2 is followed by a u16; with 3 or more the message ends there.
    if (message->getU8() <= 2)
        message->getU16();
}

void ProtocolGame::parseByteListNotice(const InputMessagePtr& message)
{
    // The u32 is the number of single bytes that follow, so it serves directly as the length to
    // skip.
    wirecount::skip(*message, message->getU32());
}

void ProtocolGame::parseDoublePairNotice(const InputMessagePtr& message)
{
    message->getU64();
    message->getU64();
}

void ProtocolGame::parseIdFlagNotice(const InputMessagePtr& message)
{
    message->getU32();
    message->getU8();
}
