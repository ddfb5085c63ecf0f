#include "game/protocolgame.h"

#include "core/logger.h"
#include "game/game.h"
#include "net/outputmessage.h"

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

OutputMessagePtr opcodeMessage(uint8_t opcode)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

}

void ProtocolGame::sendEnterGame()
{
    Protocol::send(opcodeMessage(EnterGameOpcode));
}

void ProtocolGame::sendLogout()
{
    Protocol::send(opcodeMessage(LogoutOpcode));
}

void ProtocolGame::sendPing()
{
    if (g_game.getFeature(GameFeatures::FeatureExtendedClientPing))
        sendExtendedOpcode(ExtendedPing, {});
    else
        Protocol::send(opcodeMessage(PingOpcode));
}

void ProtocolGame::sendPingBack()
{
    Protocol::send(opcodeMessage(PingBackOpcode));
}

void ProtocolGame::sendChangeFightModes(uint8_t fightMode, uint8_t chaseMode, bool safeFight, uint8_t pvpMode)
{
    const OutputMessagePtr message = opcodeMessage(FightModesOpcode);
    message->addU8(fightMode);
    message->addU8(chaseMode);
    message->addU8(safeFight ? 1 : 0);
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
    const OutputMessagePtr message = opcodeMessage(ExtendedOpcode);
    message->addU8(opcode);
    message->addString(buffer);
    Protocol::send(message);
}
