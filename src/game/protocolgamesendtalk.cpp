// The messages of talk and channels, the party, the VIP list, reports and
// dialogs.
#include "core/logger.h"
#include "features/messagemodes.h"
#include "game/protocolgame.h"
#include "game/protocolgamesendmessage.h"

using namespace sendmessage;

namespace {

// Builds the messages for chat, channels, the party, the VIP list, reports and modal dialogs.
// Simple requests consist of an opcode and one value, made with a helper such as withString or
// withU32, while the longer ones add their fields one after another before send. Talk and VIP
// group edits check their arguments first and send nothing when these are out of range. Other
// variations come from the version or a feature.
constexpr size_t MaxTalkLength = 255;
constexpr int FeatureVipGroups = 96;
// First version without the additional zero byte in the share experience message; 909 and earlier
// still get it.
constexpr uint16_t ShareExperienceFlagVersion = 910;
// Compared with a strict greater-than, so version 1000 itself sends no category and 1001 does.
constexpr uint16_t BugReportCategoryVersion = 1000;
constexpr uint8_t BugReportCategoryOther = 3;

enum TalkTarget { NoTarget, ToReceiver, ToChannel };

// Tells sendTalk which address field a mode needs: a receiver name, a channel id or none. It
// expects the client's own mode number, before translation for the server. A new mode that needs
// an address must be listed here, or its message goes out without one.
TalkTarget talkTarget(uint8_t mode)
{
    switch (mode) {
        case 5:
        case 15:
        case 48: return ToReceiver;
        case 6:
        case 7:
        case 8:
        case 13: return ToChannel;
        default: return NoTarget;
    }
}


}

void ProtocolGame::sendTalk(uint8_t mode, uint16_t channelId, const std::string& receiver, const std::string& message)
{
    if (message.empty())
        return;
    // The length is counted in bytes, so multi-byte characters use up the limit faster. A text of
    // 255 bytes is sent; one of 256 is logged and dropped, not cut.
    if (message.size() > MaxTalkLength) {
        g_logger.error("message too large");
        return;
    }
    const OutputMessagePtr out = withOpcode(0x96);
    // The translated mode goes on the wire, while the switch below keeps using the untranslated
    // one, because talkTarget is written in client numbers.
    out->addU8(messagemodes::translateMessageModeToServer(mode));
    // At most one address field is written, between the mode and the text. Mode 5 sends the
    // receiver and ignores channelId; mode 7 does the opposite.
    switch (talkTarget(mode)) {
        case ToReceiver: out->addString(receiver); break;
        case ToChannel: out->addU16(channelId); break;
        case NoTarget: break;
    }
    out->addString(message);
    send(out);
}

void ProtocolGame::sendRequestChannels() { send(withOpcode(0x97)); }

void ProtocolGame::sendJoinChannel(uint16_t channelId)
{
    send(withU16(0x98, channelId));
}

void ProtocolGame::sendLeaveChannel(uint16_t channelId)
{
    send(withU16(0x99, channelId));
}

void ProtocolGame::sendOpenPrivateChannel(const std::string& receiver)
{
    send(withString(0x9A, receiver));
}

void ProtocolGame::sendOpenRuleViolation(const std::string& reporter)
{
    send(withString(0x9B, reporter));
}

void ProtocolGame::sendCloseRuleViolation(const std::string& reporter)
{
    send(withString(0x9C, reporter));
}

void ProtocolGame::sendCancelRuleViolation() { send(withOpcode(0x9D)); }
void ProtocolGame::sendCloseNpcChannel() { send(withOpcode(0x9E)); }
void ProtocolGame::sendOpenOwnChannel() { send(withOpcode(0xAA)); }

void ProtocolGame::sendInviteToOwnChannel(const std::string& name)
{
    send(withString(0xAB, name));
}

void ProtocolGame::sendExcludeFromOwnChannel(const std::string& name)
{
    send(withString(0xAC, name));
}

void ProtocolGame::sendInviteToParty(uint32_t creatureId)
{
    send(withU32(0xA3, creatureId));
}

void ProtocolGame::sendJoinParty(uint32_t creatureId)
{
    send(withU32(0xA4, creatureId));
}

void ProtocolGame::sendRevokeInvitation(uint32_t creatureId)
{
    send(withU32(0xA5, creatureId));
}

void ProtocolGame::sendPassLeadership(uint32_t creatureId)
{
    send(withU32(0xA6, creatureId));
}

void ProtocolGame::sendLeaveParty() { send(withOpcode(0xA7)); }

void ProtocolGame::sendShareExperience(bool active)
{
    const OutputMessagePtr message = withOpcode(0xA8);
    message->addU8(active ? 1 : 0);
    // Older versions expect a second byte, sent as a constant 0 regardless of active.
    if (clientVersion() < ShareExperienceFlagVersion)
        message->addU8(0);
    send(message);
}

void ProtocolGame::sendPartyAnalyzerAction(uint8_t action)
{
    send(withU8(0x2B, action));
}

void ProtocolGame::sendAddVip(const std::string& name)
{
    send(withString(0xDC, name));
}

void ProtocolGame::sendRemoveVip(uint32_t playerId)
{
    send(withU32(0xDD, playerId));
}

void ProtocolGame::sendEditVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notify,
                               const std::vector<uint8_t>& groupIds)
{
    const OutputMessagePtr message = withOpcode(0xDE);
    message->addU32(playerId);
    message->addString(description);
    message->addU32(iconId);
    message->addU8(notify ? 1 : 0);
    // Without the feature the message ends after the notify byte and the groups are dropped. With
    // it, an empty list still sends its count of 0.
    if (has(FeatureVipGroups)) {
        message->addU8(static_cast<uint8_t>(groupIds.size()));
        for (const uint8_t groupId : groupIds)
            message->addU8(groupId);
    }
    send(message);
}

void ProtocolGame::sendEditVipGroups(uint8_t action, uint8_t groupId, const std::string& groupName)
{
    // Rejects actions outside 1 to 3 before a message is created, which lets the final else below
    // stand for action 3 alone.
    if (action < 1 || action > 3)
        return;
    const OutputMessagePtr message = withOpcode(0xDF);
    message->addU8(action);
    // Action 1 sends just a name, 2 sends an id and a name, and 3 sends just an id. For example,
    // action 2 with group 4 writes 2, 4 and the new name.
    if (action == 1) {
        message->addString(groupName);
    } else if (action == 2) {
        message->addU8(groupId);
        message->addString(groupName);
    } else {
        message->addU8(groupId);
    }
    send(message);
}

void ProtocolGame::sendBugReport(const std::string& comment)
{
    const OutputMessagePtr message = withOpcode(0xE6);
    // This test uses the protocol version, whereas sendShareExperience uses clientVersion(). The
    // category is always the same constant, since callers have no argument for it.
    if (g_game.getProtocolVersion() > BugReportCategoryVersion)
        message->addU8(BugReportCategoryOther);
    message->addString(comment);
    send(message);
}

void ProtocolGame::sendRuleViolation(const std::string& target, uint8_t reason, uint8_t action,
                                     const std::string& comment, const std::string& statement, uint16_t statementId,
                                     bool ipBanishment)
{
    const OutputMessagePtr message = withOpcode(0xE7);
    message->addString(target);
    message->addU8(reason);
    message->addU8(action);
    message->addString(comment);
    message->addString(statement);
    message->addU16(statementId);
    message->addU8(ipBanishment ? 1 : 0);
    send(message);
}

void ProtocolGame::sendDebugReport(const std::string& a, const std::string& b, const std::string& c,
                                   const std::string& d)
{
    const OutputMessagePtr message = withOpcode(0xE8);
    message->addString(a);
    message->addString(b);
    message->addString(c);
    message->addString(d);
    send(message);
}

void ProtocolGame::sendAnswerModalDialog(uint32_t dialogId, uint8_t button, uint8_t choice)
{
    const OutputMessagePtr message = withOpcode(0xF9);
    message->addU32(dialogId);
    message->addU8(button);
    message->addU8(choice);
    send(message);
}
