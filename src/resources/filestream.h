#pragma once

// Binary reader and writer of one file of the virtual file system. Numbers
// are little-endian. Uncached, every call goes to the archive layer; cached,
// the whole file (reading) or everything written (writing) lives in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PHYSFS_File;

class FileStream
{
public:
    // Takes ownership of the handle.
    FileStream(std::string name, PHYSFS_File* handle, bool writeable);
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    void cache();
    void close();
    void flush();
    // Uncached: the bytes read; cached: the whole elements copied.
    uint32_t read(void* buffer, uint32_t size, uint32_t nmemb = 1);
    void write(const void* data, uint32_t count);
    void seek(uint32_t pos);
    void skip(uint32_t count);
    uint32_t size();
    uint32_t tell();
    bool eof();
    const std::string& name() const { return m_name; }
    bool isWriteable() const { return m_writeable; }
    bool isCaching() const { return m_caching; }

    // The cached reads are inline: assets are parsed value by value.
    uint8_t getU8() { return m_caching ? getCachedValue<uint8_t>() : getUncachedU8(); }
    uint16_t getU16() { return m_caching ? getCachedValue<uint16_t>() : getUncachedU16(); }
    uint32_t getU32() { return m_caching ? getCachedValue<uint32_t>() : getUncachedU32(); }
    std::string getString();

    void addU8(uint8_t value);
    void addU16(uint16_t value);
    void addU32(uint32_t value);
    void addString(std::string_view text);

    [[noreturn]] void throwError(std::string_view message, bool withArchiveError = false) const;

    // Longest text getString accepts.
    static constexpr uint16_t MaxStringLength = 8191;

private:
    template<typename T>
    T getCachedValue()
    {
        if (static_cast<size_t>(m_pos) + sizeof(T) > m_buffer.size())
            throwError("read failed");
        T value = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<T>(static_cast<T>(m_buffer[m_pos + i]) << (8 * i));
        m_pos += sizeof(T);
        return value;
    }
    uint8_t getUncachedU8();
    uint16_t getUncachedU16();
    uint32_t getUncachedU32();
    template<typename T>
    void putCachedValue(T value);
    void requireHandle(std::string_view message) const;

    std::vector<uint8_t> m_buffer;
    std::string m_name;
    PHYSFS_File* m_fileHandle;
    uint32_t m_pos = 0;
    bool m_writeable;
    bool m_caching = false;
};

using FileStreamPtr = std::shared_ptr<FileStream>;
