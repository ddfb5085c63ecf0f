#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The messages between the client and its proxy servers: u16 length, then
// a body of u32 session id, u32 packet id and what the kind adds, all
// little-endian. Session id 0 is the connection's own (ping and pong);
// packet id 0xFFFFFFFF closes a session.
namespace proxywire {

using Packet = std::shared_ptr<std::vector<uint8_t>>;

constexpr size_t LengthSize = 2;
constexpr size_t MinBodySize = 12;
// Length, session id, packet id, acknowledgement.
constexpr size_t DataHeaderSize = 14;
constexpr uint32_t ClosePacketId = 0xFFFFFFFF;

Packet ping(uint32_t instanceId, uint32_t ping);
Packet openSession(uint32_t sessionId, uint16_t port);
Packet closeSession(uint32_t sessionId);
// `frame` is one framed game message, its own size field first.
Packet data(uint32_t sessionId, uint32_t packetId, uint32_t acknowledged, const std::vector<uint8_t>& frame);

uint32_t readU32(const uint8_t* bytes);
uint16_t readU16(const uint8_t* bytes);

} // namespace proxywire
