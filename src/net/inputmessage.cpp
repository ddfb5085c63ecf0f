/*
 * Fills, checks and reads one message inside a fixed buffer. setHeaderSize() places the header so
 * that it ends at the body start, fillBuffer() adds bytes at the read position, and the getters
 * move that position on. The message size counts from the header position, so both bounds and the
 * unread rest are derived from it. A read or fill that does not fit throws.
 */
#include "net/inputmessage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "settings/crypt.h"
#include "stdext/checksum.h"
#include "stdext/exception.h"

namespace {

constexpr uint8_t ZlibFooter[4] = {0x00, 0x00, 0xFF, 0xFF};

}

InputMessage::InputMessage() : m_buffer(std::make_unique<uint8_t[]>(BufferSize))
{
    reset();
}

void InputMessage::reset()
{
    m_messageSize = 0;
    m_bodyStart = messagebuffer::bodyStart();
    m_headerPos = m_bodyStart;
    m_readPos = m_bodyStart;
}

void InputMessage::setHeaderSize(uint16_t size)
{
    // With the body at 8, a 6-byte header starts at 2; a header larger than the room in front
    // starts at 0.
    m_headerPos = static_cast<uint16_t>(std::max(0, m_bodyStart - size));
    m_readPos = m_headerPos;
}

void InputMessage::checkFill(size_t size) const
{
    if (m_readPos + size > size_t(BufferSize) || m_messageSize + size > size_t(std::min(BufferSize - m_headerPos, 0xFFFF)))
        throw stdext::exception("InputMessage max buffer size reached");
}

// The header has to be read before the body is filled in, as a second fill at an unmoved position
// overwrites the first.
void InputMessage::fillBuffer(const uint8_t* bytes, size_t size)
{
    checkFill(size);
    std::memcpy(m_buffer.get() + m_readPos, bytes, size);
    m_messageSize = static_cast<uint16_t>(m_messageSize + size);
}

void InputMessage::setBuffer(const std::string& bytes)
{
    reset();
    fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    m_readPos = static_cast<uint16_t>(m_readPos + bytes.size());
}

std::string InputMessage::getString()
{
    const uint16_t length = peekU16();
    // Checks length and text together before moving, so a string cut short throws with the read
    // position unchanged.
    checkRead(2 + length);
    m_readPos = static_cast<uint16_t>(m_readPos + 2);
    std::string text(reinterpret_cast<const char*>(m_buffer.get() + m_readPos), length);
    m_readPos = static_cast<uint16_t>(m_readPos + length);
    return text;
}

double InputMessage::getDouble()
{
    checkRead(5);
    const uint8_t precision = getU8();
    // Precision 2 and the raw value 0x80000095 give 150, hence 1.5.
    const auto value = static_cast<int32_t>(getU32() - 0x7FFFFFFFu);
    return value / std::pow(10.0, precision);
}

std::string InputMessage::getBuffer() const
{
    const int end = std::min<int>(m_headerPos + m_messageSize, BufferSize);
    return std::string(reinterpret_cast<const char*>(m_buffer.get() + m_headerPos), end - m_headerPos);
}

bool InputMessage::readChecksum()
{
    const uint32_t received = getU32();
    const int end = std::min<int>(m_headerPos + m_messageSize, BufferSize);
    // skipBytes() can move past the end, which would make the size negative.
    const int size = std::max(0, end - m_readPos);
    return received == stdext::adler32(m_buffer.get() + m_readPos, static_cast<size_t>(size));
}

bool InputMessage::decryptRsa(int size)
{
    checkRead(size);
    if (!g_crypt.rsaDecrypt(m_buffer.get() + m_readPos, static_cast<size_t>(size)))
        return false;
    return getU8() == 0;
}

void InputMessage::addZlibFooter()
{
    // The footer goes behind the whole message, wherever the read position stands, and is not
    // added twice.
    const int end = m_headerPos + m_messageSize;
    if (m_messageSize >= 4 && end <= BufferSize && std::memcmp(m_buffer.get() + end - 4, ZlibFooter, 4) == 0)
        return;
    if (end + 4 > BufferSize)
        throw stdext::exception("InputMessage max buffer size reached");
    std::memcpy(m_buffer.get() + end, ZlibFooter, 4);
    m_messageSize = static_cast<uint16_t>(m_messageSize + 4);
}

bool InputMessage::canRead(int bytes) const
{
    return bytes >= 0 && m_readPos - m_headerPos + bytes <= m_messageSize && m_readPos + bytes <= BufferSize;
}

void InputMessage::checkRead(int bytes) const
{
    if (!canRead(bytes))
        throw stdext::exception("InputMessage eof reached");
}
