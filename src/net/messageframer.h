#pragma once

#include <cstdint>
#include <vector>

#include "net/messageinflater.h"
#include "net/xtea.h"

class InputMessage;
class OutputMessage;

// The game frame of one protocol, in both directions: size field, checksum
// or sequence number, XTEA and compression, by the client version of the
// moment. Flags are only ever switched on.
class MessageFramer
{
public:
    static constexpr uint32_t CompressedFlag = 0x80000000;

    void enableChecksum() { m_checksum = true; }
    void enableSequencedPackets() { m_sequenced = true; }
    void enableXtea() { m_xtea = true; }
    bool isChecksumEnabled() const { return m_checksum; }
    bool isSequenced() const { return m_sequenced; }
    bool isXteaEnabled() const { return m_xtea; }
    void setXteaKey(const xtea::Key& key) { m_key = key; }
    const xtea::Key& getXteaKey() const { return m_key; }
    uint32_t getPacketCounter() const { return m_packetCounter; }

    // Frames the body in place; the frame is then the message's buffer.
    void frame(OutputMessage& message);

    // Bytes of a received frame in front of the body.
    uint16_t receiveHeaderSize() const;
    // Bytes that follow a received size field of this value.
    static uint32_t frameDataSize(uint16_t sizeField);
    // Checks, decrypts and inflates a received frame in place; false, with
    // the reason logged, when the frame is to be dropped.
    bool unframe(InputMessage& message);
    // The next received message keeps its padding count unread for its
    // reader (the game protocol's first message reads it itself).
    void leaveNextPaddingCount() { m_leavePaddingCount = true; }

    MessageInflater::Mode getInflateMode() const { return m_inflater.getMode(); }

private:
    bool decrypt(InputMessage& message, bool blockFrames);
    bool inflate(InputMessage& message);

    bool m_checksum{false};
    bool m_sequenced{false};
    bool m_xtea{false};
    bool m_leavePaddingCount{false};
    xtea::Key m_key{};
    uint32_t m_packetCounter{0};
    MessageInflater m_inflater;
};
