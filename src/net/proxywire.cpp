/*
 * Builds the client's outgoing packets as shared byte buffers and reads little-endian integers
 * back. The builders take a buffer with its header from one helper, then store their own fields
 * from byte 10 on, right after the length, session id and packet id.
 */
#include "net/proxywire.h"

#include <algorithm>

#include "net/messagebuffer.h"

namespace proxywire {

namespace {

// The length field leaves out its own two bytes: a body of 16 gives an 18-byte packet whose first
// field says 16.
Packet message(size_t bodySize, uint32_t sessionId, uint32_t packetId)
{
    auto packet = std::make_shared<std::vector<uint8_t>>(LengthSize + bodySize);
    uint8_t* bytes = packet->data();
    messagebuffer::store<uint16_t>(bytes, static_cast<uint16_t>(bodySize));
    messagebuffer::store<uint32_t>(bytes + 2, sessionId);
    messagebuffer::store<uint32_t>(bytes + 6, packetId);
    return packet;
}

} // namespace

Packet ping(uint32_t instanceId, uint32_t ping)
{
    Packet packet = message(16, 0, 0);
    messagebuffer::store<uint32_t>(packet->data() + 10, instanceId);
    messagebuffer::store<uint32_t>(packet->data() + 14, ping);
    return packet;
}

Packet openSession(uint32_t sessionId, uint16_t port)
{
    Packet packet = message(12, sessionId, 0);
    messagebuffer::store<uint32_t>(packet->data() + 10, port);
    return packet;
}

Packet closeSession(uint32_t sessionId)
{
    Packet packet = message(12, sessionId, ClosePacketId);
    messagebuffer::store<uint32_t>(packet->data() + 10, 0);
    return packet;
}

Packet data(uint32_t sessionId, uint32_t packetId, uint32_t acknowledged, const std::vector<uint8_t>& frame)
{
    // The body is the 12 header bytes after the length plus the frame: a 100-byte frame gives a
    // length of 112 in a 114-byte packet.
    Packet packet = message(DataHeaderSize - LengthSize + frame.size(), sessionId, packetId);
    messagebuffer::store<uint32_t>(packet->data() + 10, acknowledged);
    std::copy(frame.begin(), frame.end(), packet->begin() + DataHeaderSize);
    return packet;
}

uint32_t readU32(const uint8_t* bytes)
{
    return messagebuffer::load<uint32_t>(bytes);
}

uint16_t readU16(const uint8_t* bytes)
{
    return messagebuffer::load<uint16_t>(bytes);
}

} // namespace proxywire
