#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lua/luaobject.h"
#include "net/messagebuffer.h"

// One outgoing message: filled field by field behind the body start, then
// framed in place (header fields prepended, padding appended) so the frame
// is one contiguous range. No write, and no range the framing or getBuffer
// touches, ever leaves the buffer, even after the unchecked setters.
class OutputMessage : public LuaObject
{
public:
    static constexpr int BufferSize = messagebuffer::BufferSize;
    static constexpr size_t MaxStringLength = 65536;

    OutputMessage();

    void reset();
    void addU8(uint8_t value) { add(value); }
    void addU16(uint16_t value) { add(value); }
    void addU32(uint32_t value) { add(value); }
    void addU64(uint64_t value) { add(value); }
    void addString(const std::string& text);
    void addBytes(const std::string& bytes);
    void addPaddingBytes(int count, uint8_t byte = 0);
    void setBuffer(const std::string& bytes);
    std::string getBuffer() const;

    uint16_t getMessageSize() const { return m_messageSize; }
    void setMessageSize(uint16_t size) { m_messageSize = size; }
    uint16_t getWritePos() const { return m_writePos; }
    void setWritePos(uint16_t position) { m_writePos = position; }

    // Raw RSA in place over the key-size bytes before the write position.
    void encryptRsa();

    bool canWrite(int bytes) const { return bytes >= 0 && m_writePos + bytes <= BufferSize; }
    void checkWrite(int bytes) const;

    // The frame header writers: each prepends its field.
    void writeChecksum();
    void writeSequence(uint32_t sequence);
    void writeMessageSize();
    void writeBlockCount();
    // Pads to a multiple of 8 and prepends the padding count.
    void addXteaPadding();

    uint8_t getBodyStart() const { return m_bodyStart; }
    uint16_t getHeaderPos() const { return m_headerPos; }
    uint8_t* getHeaderBuffer() { return m_buffer.get() + m_headerPos; }
    uint8_t* getBodyBuffer() { return m_buffer.get() + m_bodyStart; }
    // Throws unless [header position, + message size) lies in the buffer.
    void checkMessageRange() const;

private:
    template<typename T>
    void add(T value)
    {
        checkWrite(sizeof(T));
        messagebuffer::store<T>(m_buffer.get() + m_writePos, value);
        advance(sizeof(T));
    }
    void advance(int bytes);
    void prepend(const uint8_t* bytes, int size);

    uint8_t m_bodyStart{8};
    uint16_t m_headerPos{8};
    uint16_t m_writePos{8};
    uint16_t m_messageSize{0};
    std::unique_ptr<uint8_t[]> m_buffer;
};
