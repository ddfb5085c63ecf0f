// The player's talk, channels, party and VIP list.
#include "game/gameactionforward.h"

namespace {

// The mode talk() uses for plain speech, together with channel 0.
constexpr uint8_t SayMode = 1;
// Decides whether editVip() tells the server at all; the local entry is changed either way.
constexpr int FeatureVipEdit = 52;
constexpr int FeatureVipGroups = 96;

}

void Game::talk(const std::string& message)
{
    if (!message.empty())
        talkChannel(SayMode, 0, message);
}

// sendTalk serves channel and private talk alike. Here the receiver is left empty and the channel
// id counts; talkPrivate() does the reverse, with channel 0 and a receiver. Empty messages are
// dropped.
void Game::talkChannel(uint8_t mode, uint16_t channelId, const std::string& message)
{
    if (!message.empty())
        whenAble(&ProtocolGame::sendTalk, mode, channelId, std::string(), message);
}

// Both receiver and text must be non-empty. Without a receiver the message would have the same
// shape as channel talk on channel 0.
void Game::talkPrivate(uint8_t mode, const std::string& receiver, const std::string& message)
{
    if (!receiver.empty() && !message.empty())
        whenAble(&ProtocolGame::sendTalk, mode, uint16_t{0}, receiver, message);
}

void Game::openPrivateChannel(const std::string& receiver)
{
    if (!receiver.empty())
        whenAble(&ProtocolGame::sendOpenPrivateChannel, receiver);
}

// The list comes back through processChannelList(), which raises onChannelList.
void Game::requestChannels() { whenAble(&ProtocolGame::sendRequestChannels); }
void Game::joinChannel(uint16_t channelId) { whenAble(&ProtocolGame::sendJoinChannel, channelId); }
void Game::leaveChannel(uint16_t channelId) { whenAble(&ProtocolGame::sendLeaveChannel, channelId); }
void Game::closeNpcChannel() { whenAble(&ProtocolGame::sendCloseNpcChannel); }
void Game::openOwnChannel() { whenAble(&ProtocolGame::sendOpenOwnChannel); }

void Game::inviteToOwnChannel(const std::string& name)
{
    if (!name.empty())
        whenAble(&ProtocolGame::sendInviteToOwnChannel, name);
}

void Game::excludeFromOwnChannel(const std::string& name)
{
    if (!name.empty())
        whenAble(&ProtocolGame::sendExcludeFromOwnChannel, name);
}

void Game::partyInvite(uint32_t creatureId) { whenAble(&ProtocolGame::sendInviteToParty, creatureId); }
void Game::partyJoin(uint32_t creatureId) { whenAble(&ProtocolGame::sendJoinParty, creatureId); }
void Game::partyRevokeInvitation(uint32_t creatureId) { whenAble(&ProtocolGame::sendRevokeInvitation, creatureId); }
void Game::partyPassLeadership(uint32_t creatureId) { whenAble(&ProtocolGame::sendPassLeadership, creatureId); }
void Game::partyLeave() { whenAble(&ProtocolGame::sendLeaveParty); }
void Game::partyShareExperience(bool active) { whenAble(&ProtocolGame::sendShareExperience, active); }
// The three analyzer requests share one message and differ in its action byte: 0 resets, 1 is for
// the price type, 2 for the price value.
void Game::sendPartyAnalyzerReset() { whenAble(&ProtocolGame::sendPartyAnalyzerAction, uint8_t{0}); }
void Game::sendPartyAnalyzerPriceType() { whenAble(&ProtocolGame::sendPartyAnalyzerAction, uint8_t{1}); }
void Game::sendPartyAnalyzerPriceValue() { whenAble(&ProtocolGame::sendPartyAnalyzerAction, uint8_t{2}); }

// Leaves m_vips untouched, as the player's id isn't known here, just the name.
void Game::addVip(const std::string& name)
{
    if (!name.empty())
        whenAble(&ProtocolGame::sendAddVip, name);
}

void Game::removeVip(uint32_t playerId)
{
    // Must come before the erase; otherwise the entry would vanish locally while the server keeps
    // it.
    if (!canPerformGameAction())
        return;
    // erase() returns how many entries went, so an id that isn't in the list sends nothing, and
    // neither does a second removal of the same id.
    if (m_vips.erase(playerId) > 0)
        m_protocolGame->sendRemoveVip(playerId);
}

void Game::editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                   const std::vector<uint8_t>& groupIds)
{
    if (!canPerformGameAction())
        return;
    const auto it = m_vips.find(playerId);
    // An unknown id is ignored rather than inserted, so editing can't create a VIP entry.
    if (it == m_vips.end())
        return;
    // A reference into the map, so the assignments below change the stored entry itself. They take
    // effect at once, before any message is sent.
    Vip& vip = it->second;
    vip.description = description;
    vip.iconId = iconId;
    vip.notifyAtLogin = notifyLogin;
    vip.groups = groupIds;
    // Without the groups feature an empty list is sent, though the groups given were stored above:
    // with groups 1 and 3, the local entry keeps both and the server gets none.
    if (getFeature(FeatureVipEdit))
        m_protocolGame->sendEditVip(playerId, description, iconId, notifyLogin,
                                    getFeature(FeatureVipGroups) ? groupIds : std::vector<uint8_t>());
}

void Game::editVipGroups(uint8_t action, uint8_t groupId, const std::string& groupName)
{
    whenAble(&ProtocolGame::sendEditVipGroups, action, groupId, groupName);
}

void Game::sendTyping(bool typing) { whenAble(&ProtocolGame::sendTyping, typing); }
