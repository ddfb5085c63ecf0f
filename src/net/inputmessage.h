#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lua/luaobject.h"
#include "net/messagebuffer.h"

// One incoming message: the bytes of a frame are filled in behind its
// header position, unframed in place, then read field by field. Reads never
// pass the message's end or the buffer's; positions are 16-bit.
class InputMessage : public LuaObject
{
public:
    static constexpr int BufferSize = messagebuffer::BufferSize;

    InputMessage();

    void reset();
    // The next frame's header of `size` bytes will end at the body start.
    void setHeaderSize(uint16_t size);
    // Adds bytes at the read position, which stays.
    void fillBuffer(const uint8_t* bytes, size_t size);
    void setBuffer(const std::string& bytes);

    uint8_t getU8() { return get<uint8_t>(); }
    uint16_t getU16() { return get<uint16_t>(); }
    uint32_t getU32() { return get<uint32_t>(); }
    uint64_t getU64() { return get<uint64_t>(); }
    std::string getString();
    // A precision byte and a u32 offset by 0x7FFFFFFF.
    double getDouble();
    uint8_t peekU8() { return peek<uint8_t>(); }
    uint16_t peekU16() { return peek<uint16_t>(); }
    uint32_t peekU32() { return peek<uint32_t>(); }
    uint64_t peekU64() { return peek<uint64_t>(); }

    // Unchecked; a negative count moves back. The next read checks again.
    void skipBytes(int count) { m_readPos = static_cast<uint16_t>(m_readPos + count); }

    std::string getBuffer() const;
    int getReadSize() const { return m_readPos - m_headerPos; }
    int getUnreadSize() const { return m_messageSize - (m_readPos - m_headerPos); }
    uint16_t getMessageSize() const { return m_messageSize; }
    bool eof() const { return m_readPos - m_headerPos >= m_messageSize; }

    // Reads a u32 and compares it with the Adler-32 of the rest.
    bool readChecksum();
    // Raw RSA in place; true when the first decrypted byte is 0.
    bool decryptRsa(int size);
    // Makes the data end with 00 00 FF FF (a sync-flush point).
    void addZlibFooter();

    bool canRead(int bytes) const;
    void checkRead(int bytes) const;

    uint8_t getBodyStart() const { return m_bodyStart; }
    uint16_t getHeaderPos() const { return m_headerPos; }
    uint16_t getReadPos() const { return m_readPos; }
    uint16_t getHeaderSize() const { return static_cast<uint16_t>(m_bodyStart - m_headerPos); }
    uint8_t* getReadBuffer() { return m_buffer.get() + m_readPos; }
    const uint8_t* getHeaderBuffer() const { return m_buffer.get() + m_headerPos; }
    // For the unframing, which cuts the padding and replaces the payload.
    void setMessageSize(uint16_t size) { m_messageSize = size; }

private:
    template<typename T>
    T get()
    {
        const T value = peek<T>();
        m_readPos = static_cast<uint16_t>(m_readPos + sizeof(T));
        return value;
    }
    template<typename T>
    T peek() const
    {
        checkRead(sizeof(T));
        return messagebuffer::load<T>(m_buffer.get() + m_readPos);
    }
    void checkFill(size_t size) const;

    uint8_t m_bodyStart{8};
    uint16_t m_headerPos{8};
    uint16_t m_readPos{8};
    uint16_t m_messageSize{0};
    std::unique_ptr<uint8_t[]> m_buffer;
};
