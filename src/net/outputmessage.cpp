/*
 * Builds an outgoing message in a fixed buffer that grows both ways from the body start: fields
 * are appended at the write position, frame headers are prepended at the header position. The
 * message size counts both, so each header writer sees what earlier ones added and their order
 * decides what a field covers. Bounds are checked before bytes are copied, and a violation throws.
 */
#include "net/outputmessage.h"

#include <cstring>

#include "settings/crypt.h"
#include "stdext/checksum.h"
#include "stdext/exception.h"

namespace {

[[noreturn]] void bufferFull()
{
    throw stdext::exception("OutputMessage max buffer size reached");
}

}

// Left uninitialised: every byte that leaves was written first.
OutputMessage::OutputMessage() : m_buffer(new uint8_t[BufferSize])
{
    reset();
}

void OutputMessage::reset()
{
    m_messageSize = 0;
    m_bodyStart = messagebuffer::bodyStart();
    m_headerPos = m_bodyStart;
    m_writePos = m_bodyStart;
}

void OutputMessage::checkWrite(int bytes) const
{
    if (!canWrite(bytes))
        bufferFull();
}

void OutputMessage::checkMessageRange() const
{
    // setMessageSize accepts any value, so the range is checked again before the bytes are read.
    if (m_headerPos + m_messageSize > BufferSize)
        bufferFull();
}

void OutputMessage::advance(int bytes)
{
    m_writePos = static_cast<uint16_t>(m_writePos + bytes);
    m_messageSize = static_cast<uint16_t>(m_messageSize + bytes);
}

void OutputMessage::addString(const std::string& text)
{
    if (text.size() > MaxStringLength)
        throw stdext::exception("string length > {}", MaxStringLength);
    // Room for length and text is checked together, so a string that does not fit throws before
    // its length is written.
    checkWrite(static_cast<int>(text.size()) + 2);
    addU16(static_cast<uint16_t>(text.size()));
    std::memcpy(m_buffer.get() + m_writePos, text.data(), text.size());
    advance(static_cast<int>(text.size()));
}

void OutputMessage::addBytes(const std::string& bytes)
{
    // Compared as size_t first, because the cast to int below could turn a huge size into a small
    // or negative one.
    if (bytes.size() > BufferSize)
        bufferFull();
    checkWrite(static_cast<int>(bytes.size()));
    std::memcpy(m_buffer.get() + m_writePos, bytes.data(), bytes.size());
    advance(static_cast<int>(bytes.size()));
}

void OutputMessage::addPaddingBytes(int count, uint8_t byte)
{
    if (count <= 0)
        return;
    checkWrite(count);
    std::memset(m_buffer.get() + m_writePos, byte, static_cast<size_t>(count));
    advance(count);
}

void OutputMessage::setBuffer(const std::string& bytes)
{
    reset();
    addBytes(bytes);
}

std::string OutputMessage::getBuffer() const
{
    checkMessageRange();
    return std::string(reinterpret_cast<const char*>(m_buffer.get() + m_headerPos), m_messageSize);
}

void OutputMessage::encryptRsa()
{
    const int size = g_crypt.rsaGetSize();
    if (m_messageSize < size)
        throw stdext::exception("insufficient bytes in buffer to encrypt");
    // The write position is tested apart from the message size, since the setters can make the two
    // disagree and the block would then start before the buffer.
    if (size <= 0 || m_writePos < size || !g_crypt.rsaEncrypt(m_buffer.get() + m_writePos - size, static_cast<size_t>(size)))
        throw stdext::exception("rsa encryption failed");
}

void OutputMessage::prepend(const uint8_t* bytes, int size)
{
    // Header room is limited to what lies in front of the header position, and the total must
    // still fit the 16-bit size.
    if (m_headerPos < size || m_messageSize + size > 0xFFFF)
        bufferFull();
    m_headerPos = static_cast<uint16_t>(m_headerPos - size);
    std::memcpy(m_buffer.get() + m_headerPos, bytes, static_cast<size_t>(size));
    m_messageSize = static_cast<uint16_t>(m_messageSize + size);
}

void OutputMessage::writeChecksum()
{
    checkMessageRange();
    uint8_t field[4];
    // Computed before the field is prepended, so the checksum covers everything behind itself but
    // not its own four bytes.
    messagebuffer::store<uint32_t>(field, stdext::adler32(m_buffer.get() + m_headerPos, m_messageSize));
    prepend(field, 4);
}

void OutputMessage::writeSequence(uint32_t sequence)
{
    uint8_t field[4];
    messagebuffer::store<uint32_t>(field, sequence);
    prepend(field, 4);
}

void OutputMessage::writeMessageSize()
{
    uint8_t field[2];
    // The stored size leaves out these two bytes: a message of 28 bytes gets the value 28 and
    // becomes 30 long.
    messagebuffer::store<uint16_t>(field, m_messageSize);
    prepend(field, 2);
}

void OutputMessage::writeBlockCount()
{
    uint8_t field[2];
    // Four bytes, the length of a checksum or sequence field, are left out of the count: 28 bytes
    // give (28 - 4) / 8 = 3 blocks.
    messagebuffer::store<uint16_t>(field, static_cast<uint16_t>((m_messageSize - 4) / 8));
    prepend(field, 2);
}

void OutputMessage::addXteaPadding()
{
    // The 7 leaves room for the count byte: 10 bytes get 5 of padding, and 10 + 5 + 1 = 16; 15
    // bytes get none.
    const uint8_t padding = static_cast<uint8_t>(7 - m_messageSize % 8);
    addPaddingBytes(padding);
    prepend(&padding, 1);
}
