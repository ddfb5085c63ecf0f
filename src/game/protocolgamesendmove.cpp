// The messages that walk, turn and fight.
#include "core/logger.h"
#include "game/protocolgame.h"
#include "game/protocolgamesendmessage.h"

using namespace sendmessage;

namespace {

// Turns walking, turning, attacking and following into client messages, built with withOpcode or
// withU8 and handed to send. Single steps and turns carry their direction in the opcode itself,
// while a whole path travels as a list of step bytes. Feature-dependent fields are tested with has
// at the moment of sending, so the same call can produce a longer or shorter message depending on
// the features in force.
constexpr int FeatureAttackSequence = 32;
constexpr int FeatureMapAwareRange = 30;

// The auto-walk step byte of a direction.
uint8_t stepByte(Kvn::Direction direction)
{
    // Steps are numbered counterclockwise from East at 1 to SouthEast at 8. A value outside the
    // eight directions becomes 0.
    switch (direction) {
        case Kvn::North: return 3;
        case Kvn::East: return 1;
        case Kvn::South: return 7;
        case Kvn::West: return 5;
        case Kvn::NorthEast: return 2;
        case Kvn::SouthEast: return 8;
        case Kvn::SouthWest: return 6;
        case Kvn::NorthWest: return 4;
        default: return 0;
    }
}

}

void ProtocolGame::sendAutoWalk(const std::vector<Kvn::Direction>& path)
{
    const OutputMessagePtr message = withOpcode(0x64);
    // The count goes ahead of the steps so the reader knows where the list ends: East, East, North
    // is written as 3, 1, 1, 3.
    message->addU8(static_cast<uint8_t>(path.size()));
    for (const Kvn::Direction direction : path)
        message->addU8(stepByte(direction));
    send(message);
}

void ProtocolGame::sendWalkNorth() { send(withOpcode(0x65)); }
void ProtocolGame::sendWalkEast() { send(withOpcode(0x66)); }
void ProtocolGame::sendWalkSouth() { send(withOpcode(0x67)); }
void ProtocolGame::sendWalkWest() { send(withOpcode(0x68)); }
void ProtocolGame::sendStop() { send(withOpcode(0x69)); }
void ProtocolGame::sendWalkNorthEast() { send(withOpcode(0x6A)); }
void ProtocolGame::sendWalkSouthEast() { send(withOpcode(0x6B)); }
void ProtocolGame::sendWalkSouthWest() { send(withOpcode(0x6C)); }
void ProtocolGame::sendWalkNorthWest() { send(withOpcode(0x6D)); }
void ProtocolGame::sendTurnNorth() { send(withOpcode(0x6F)); }
void ProtocolGame::sendTurnEast() { send(withOpcode(0x70)); }
void ProtocolGame::sendTurnSouth() { send(withOpcode(0x71)); }
void ProtocolGame::sendTurnWest() { send(withOpcode(0x72)); }

void ProtocolGame::sendGmTeleport(const Position& position)
{
    const OutputMessagePtr message = withOpcode(0x73);
    addPosition(*message, position);
    send(message);
}

void ProtocolGame::sendAttack(uint32_t creatureId, uint32_t sequence)
{
    const OutputMessagePtr message = withOpcode(0xA1);
    message->addU32(creatureId);
    // Without the feature the message ends after the creature id and the sequence argument is
    // dropped.
    if (has(FeatureAttackSequence))
        message->addU32(sequence);
    send(message);
}

void ProtocolGame::sendFollow(uint32_t creatureId, uint32_t sequence)
{
    const OutputMessagePtr message = withOpcode(0xA2);
    message->addU32(creatureId);
    // Same condition as in sendAttack; the two messages differ in their opcode alone.
    if (has(FeatureAttackSequence))
        message->addU32(sequence);
    send(message);
}

void ProtocolGame::sendCancelAttackAndFollow() { send(withOpcode(0xBE)); }

void ProtocolGame::sendChangeMapAwareRange(uint8_t xrange, uint8_t yrange)
{
    // Returns without a log entry, unlike sendMountStatus, which reports an error when its feature
    // is off.
    if (!has(FeatureMapAwareRange))
        return;
    const OutputMessagePtr message = withOpcode(0x33);
    message->addU8(xrange);
    message->addU8(yrange);
    send(message);
}

void ProtocolGame::sendMountStatus(bool mount)
{
    if (!has(GameFeatures::FeaturePlayerMounts)) {
        g_logger.error("ProtocolGame::sendMountStatus does not support the current protocol.");
        return;
    }
    send(withU8(0xD4, mount ? 1 : 0));
}

void ProtocolGame::sendTyping(bool typing)
{
    send(withU8(0x38, typing ? 1 : 0));
}
