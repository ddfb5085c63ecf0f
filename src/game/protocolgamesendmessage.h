#pragma once

// What every builder of ProtocolGame starts from: a message that holds its
// opcode, and the fields that many messages share.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "net/outputmessage.h"
#include "world/position.h"

namespace sendmessage {

inline OutputMessagePtr withOpcode(uint8_t opcode)
{
    const auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

inline void addPosition(OutputMessage& message, const Position& position)
{
    message.addU16(static_cast<uint16_t>(position.x));
    message.addU16(static_cast<uint16_t>(position.y));
    message.addU8(position.z);
}

// A thing on a tile, or in the inventory.
inline void addThing(OutputMessage& message, const Position& position, uint16_t thingId, uint8_t stackPos)
{
    addPosition(message, position);
    message.addU16(thingId);
    message.addU8(stackPos);
}

inline void addStrings(OutputMessage& message, const std::vector<std::string>& texts)
{
    message.addU16(static_cast<uint16_t>(texts.size()));
    for (const std::string& text : texts)
        message.addString(text);
}

// A value that may be 0: a flag byte, and the value only when it is not.
inline void addOptionalU16(OutputMessage& message, uint16_t value)
{
    message.addU8(value != 0 ? 1 : 0);
    if (value != 0)
        message.addU16(value);
}

inline bool has(int feature)
{
    return g_game.getFeature(feature);
}

inline uint16_t clientVersion()
{
    return g_game.getClientVersion();
}

} // namespace sendmessage
