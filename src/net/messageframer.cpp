/*
 * Wraps outgoing messages into frames and unwraps received ones in place, in one of two layouts
 * chosen by the client version. A receiver asks receiveHeaderSize() how much to read first, turns
 * the size field into a byte count with frameDataSize(), and passes the filled message to
 * unframe(). That checks or reads the 4-byte field, decrypts, cuts the padding and inflates, in
 * this order, and any failed step rejects the message.
 */
#include "net/messageframer.h"

#include <cstring>
#include <string>

#include "core/logger.h"
#include "net/gamewiresource.h"
#include "net/inputmessage.h"
#include "net/outputmessage.h"

namespace {

bool hasBlockFrames()
{
    return gamewire::clientVersion() >= gamewire::BlockFramesVersion;
}

// The received header bytes, each as two upper-case hex digits and a blank.
std::string headerText(const InputMessage& message)
{
    std::string text;
    const uint8_t* header = message.getHeaderBuffer();
    for (int i = 0; i < message.getHeaderSize(); ++i)
        text += fmt::format("{:02X} ", header[i]);
    return text;
}

// The padding count of a block frame: at most 7 and no more than what is
// left. The padding itself is cut off the message.
bool readPaddingCount(InputMessage& message)
{
    if (!message.canRead(1)) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    const uint8_t padding = message.getU8();
    // The count byte itself is already read, so the padding is compared with the bytes behind it.
    if (padding > 7 || padding > message.getUnreadSize()) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    message.setMessageSize(static_cast<uint16_t>(message.getMessageSize() - padding));
    return true;
}

}

// The order matters: length and padding must be in place before the encryption, the sequence or
// checksum is written after it, and the outer size comes last to count everything.
void MessageFramer::frame(OutputMessage& message)
{
    message.checkMessageRange();
    const bool blockFrames = hasBlockFrames();
    if (blockFrames)
        message.addXteaPadding();
    if (m_xtea) {
        if (!blockFrames) {
            message.writeMessageSize();
            // XTEA needs whole 8-byte blocks: 13 bytes get 3 more, while 16 get none because of
            // the outer remainder.
            message.addPaddingBytes((8 - message.getMessageSize() % 8) % 8);
        }
        message.checkMessageRange();
        xtea::encrypt(message.getHeaderBuffer(), message.getMessageSize(), m_key);
    }
    // Sequencing takes precedence over the checksum, and the counter advances once for each
    // message framed this way.
    if (m_sequenced)
        message.writeSequence(m_packetCounter++);
    else if (m_checksum)
        message.writeChecksum();
    if (blockFrames)
        message.writeBlockCount();
    else
        message.writeMessageSize();
}

uint16_t MessageFramer::receiveHeaderSize() const
{
    if (hasBlockFrames())
        return m_checksum ? 7 : 3;
    // With checksum and encryption this is 2 + 4 + 2 = 8 bytes, which just fills the room in front
    // of the body.
    return static_cast<uint16_t>(2 + (m_checksum ? 4 : 0) + (m_xtea ? 2 : 0));
}

uint32_t MessageFramer::frameDataSize(uint16_t sizeField)
{
    // A field of 10 means 84 bytes. The result is 32-bit because the largest field gives 524,284.
    return hasBlockFrames() ? uint32_t(sizeField) * 8 + 4 : sizeField;
}

bool MessageFramer::unframe(InputMessage& message)
{
    const bool blockFrames = hasBlockFrames();
    bool compressed = false;
    // Only the checksum flag puts the 4-byte field into received frames.
    if (m_checksum) {
        if (m_sequenced) {
            // Only noted here: the payload can be inflated no sooner than it is decrypted.
            compressed = (message.getU32() & CompressedFlag) != 0;
        } else if (!message.readChecksum()) {
            g_logger.traceError("got a network message with invalid checksum, header: {}, size: {}", headerText(message),
                                message.getMessageSize());
            return false;
        }
    }

    const bool leavePaddingCount = m_leavePaddingCount;
    // The request holds for one message, so it is cleared whether or not the branches below use
    // it.
    m_leavePaddingCount = false;
    if (m_xtea) {
        if (!decrypt(message, blockFrames)) {
            g_logger.traceError("failed to decrypt message");
            return false;
        }
    } else if (blockFrames && !leavePaddingCount && !readPaddingCount(message)) {
        return false;
    }

    return !compressed || inflate(message);
}

bool MessageFramer::decrypt(InputMessage& message, bool blockFrames)
{
    const int encrypted = message.getUnreadSize();
    // A rest that is no multiple of 8 cannot be whole cipher blocks.
    if (encrypted % 8 != 0) {
        g_logger.traceError("invalid encrypted network message");
        return false;
    }
    xtea::decrypt(message.getReadBuffer(), static_cast<size_t>(encrypted), m_key);
    if (blockFrames)
        return readPaddingCount(message);

    // The inner length must fit what was decrypted.
    if (!message.canRead(2) || message.peekU16() + 2 > encrypted) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    const int length = message.getU16();
    // Cuts the padding: of 24 decrypted bytes with an inner length of 17, 19 are used and 5 come
    // off the size.
    message.setMessageSize(static_cast<uint16_t>(message.getMessageSize() - (encrypted - (length + 2))));
    return true;
}

bool MessageFramer::inflate(InputMessage& message)
{
    const MessageInflater::Result result = m_inflater.inflate(message);
    if (!result.error.empty()) {
        g_logger.traceError(result.error);
        return false;
    }
    if (result.size == 0) {
        g_logger.traceError("invalid size of decompressed message");
        return false;
    }
    // The result has to fit both the buffer behind the read position and the 16-bit message size.
    if (message.getReadPos() + result.size > InputMessage::BufferSize || message.getReadSize() + result.size > 0xFFFF) {
        g_logger.error("invalid packet size = {}", result.size);
        return false;
    }
    std::memcpy(message.getReadBuffer(), result.data, result.size);
    // Counting the bytes already read keeps the size relative to the header, so the unread part is
    // exactly the inflated data.
    message.setMessageSize(static_cast<uint16_t>(message.getReadSize() + result.size));
    return true;
}
