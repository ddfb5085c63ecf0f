/*
 * Builds the session messages, each starting from its opcode and handed to Protocol::send.
 * Features shape two of them: a ping goes out as a bare opcode or as an extended message, and the
 * fight modes may gain a PvP byte. Extended messages also need m_extendedOpcodes to be set; until
 * then they are logged as an error and dropped.
 */
#include "game/protocolgame.h"

#include "core/logger.h"
#include "game/game.h"
#include "game/protocolgamesendmessage.h"

namespace {

// The opcodes the client sends.
constexpr uint8_t EnterGameOpcode = 0x0F;
constexpr uint8_t LogoutOpcode = 0x14;
constexpr uint8_t PingOpcode = 0x1D;
constexpr uint8_t PingBackOpcode = 0x1E;
constexpr uint8_t ExtendedOpcode = 0x32;
constexpr uint8_t FightModesOpcode = 0xA0;
// The extended opcode that carries a ping.
constexpr uint8_t ExtendedPing = 2;
// Servers that know PvP modes.
constexpr int FeaturePvpMode = 50;

using sendmessage::withOpcode;

}

void ProtocolGame::sendEnterGame()
{
    Protocol::send(withOpcode(EnterGameOpcode));
}

void ProtocolGame::sendLogout()
{
    Protocol::send(withOpcode(LogoutOpcode));
}

void ProtocolGame::sendPing()
{
    if (g_game.getFeature(GameFeatures::FeatureExtendedClientPing))
        sendExtendedOpcode(ExtendedPing, {});
    else
        Protocol::send(withOpcode(PingOpcode));
}

void ProtocolGame::sendPingBack()
{
    Protocol::send(withOpcode(PingBackOpcode));
}

void ProtocolGame::sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    const OutputMessagePtr message = withOpcode(FightModesOpcode);
    message->addU8(fightMode);
    message->addU8(chaseMode);
    message->addU8(safeFight ? 1 : 0);
    // The optional byte comes last, so the fields before it keep their places: four bytes in all
    // without it, five with it.
    if (g_game.getFeature(FeaturePvpMode))
        message->addU8(pvpMode);
    Protocol::send(message);
}

void ProtocolGame::sendExtendedOpcode(uint8_t opcode, const std::string& buffer)
{
    if (!m_extendedOpcodes) {
        g_logger.error("Unable to send extended opcode {}, extended opcodes are not enabled", opcode);
        return;
    }
    const OutputMessagePtr message = withOpcode(ExtendedOpcode);
    message->addU8(opcode);
    message->addString(buffer);
    Protocol::send(message);
}
