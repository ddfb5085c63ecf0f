// The server's cancels of the local player's attack and step.
#include "game/game.h"
#include "game/protocolgame.h"
#include "net/inputmessage.h"

namespace {

// The attack cancel names the attack it ends.
constexpr int FeatureAttackSequence = 32;

} // namespace

bool ProtocolGame::dispatchWalkMessage(uint8_t opcode, const InputMessagePtr& message)
{
    switch (opcode) {
        case 0xA3: parsePlayerCancelAttack(message); return true;
        case 0xB5: parsePlayerCancelWalk(message); return true;
        default: return false;
    }
}

void ProtocolGame::parsePlayerCancelAttack(const InputMessagePtr& message)
{
    const uint32_t sequence = g_game.getFeature(FeatureAttackSequence) ? message->getU32() : 0;
    g_game.processAttackCancel(sequence);
}

void ProtocolGame::parsePlayerCancelWalk(const InputMessagePtr& message)
{
    g_game.processWalkCancel(static_cast<Kvn::Direction>(message->getU8()));
}
