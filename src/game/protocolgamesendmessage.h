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

// A message of its opcode and one field.
inline OutputMessagePtr withU8(uint8_t opcode, uint8_t value)
{
    auto message = withOpcode(opcode);
    message->addU8(value);
    return message;
}

inline OutputMessagePtr withU16(uint8_t opcode, uint16_t value)
{
    auto message = withOpcode(opcode);
    message->addU16(value);
    return message;
}

inline OutputMessagePtr withU32(uint8_t opcode, uint32_t value)
{
    auto message = withOpcode(opcode);
    message->addU32(value);
    return message;
}

inline OutputMessagePtr withString(uint8_t opcode, const std::string& value)
{
    auto message = withOpcode(opcode);
    message->addString(value);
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

// Two bytes when the feature widens the field, else one.
inline void addU8OrU16(OutputMessage& message, bool wide, uint16_t value)
{
    if (wide)
        message.addU16(value);
    else
        message.addU8(static_cast<uint8_t>(value));
}

// An item count, two bytes with the double-count feature.
inline void addCount(OutputMessage& message, uint16_t count)
{
    addU8OrU16(message, has(GameFeatures::FeatureDoubleCounts), count);
}

inline uint16_t clientVersion()
{
    return g_game.getClientVersion();
}

} // namespace sendmessage
