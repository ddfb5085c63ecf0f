#pragma once

// Binary reader and writer of one file of the virtual file system. Numbers
// are little-endian. Uncached, every call goes to the archive layer; cached,
// the whole file (reading) or everything written (writing) lives in memory.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PHYSFS_File;

// The cached reads copy the stored bytes as they are.
static_assert(std::endian::native == std::endian::little, "FileStream assumes a little-endian host");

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
    // Fills out with count little-endian values; throws unless all are there.
    void getU8s(uint8_t* out, uint32_t count) { getValues(out, count); }
    void getU16s(uint16_t* out, uint32_t count) { getValues(out, count); }
    void getU32s(uint32_t* out, uint32_t count) { getValues(out, count); }

    void addU8(uint8_t value);
    void addU16(uint16_t value);
    void addU32(uint32_t value);
    void addString(std::string_view text);

    [[noreturn]] void throwError(std::string_view message, bool withArchiveError = false) const;

    // Longest text getString accepts.
    static constexpr uint16_t MaxStringLength = 8191;

private:
    // The cached bytes are StoredByte, not char: a char load may alias
    // anything, so the compiler would reload m_pos from memory after every
    // value. One typed load per value keeps the position in a register.
    enum class StoredByte : uint8_t {};
    typedef uint16_t __attribute__((aligned(1))) UnalignedU16;
    typedef uint32_t __attribute__((aligned(1))) UnalignedU32;

    // m_pos <= m_size always holds, so the next position cannot overflow;
    // checking it (not the bytes left) costs no subtraction per value. The
    // position is stored before the check, on every path: g++ then keeps it
    // in a register across a caller's loop of reads and stores it once at
    // the loop's end. Stored after the check, it is written back per value.
    template<typename T>
    T getCachedValue()
    {
        const StoredByte* data = m_data;
        const size_t at = m_pos;
        const size_t next = at + sizeof(T);
        m_pos = next;
        if (next > m_size) [[unlikely]] {
            m_pos = at;
            throwError("read failed");
        }
        if constexpr (sizeof(T) == 1)
            return static_cast<T>(data[at]);
        else if constexpr (sizeof(T) == 2)
            return *reinterpret_cast<const UnalignedU16*>(data + at);
        else
            return *reinterpret_cast<const UnalignedU32*>(data + at);
    }
    template<typename T>
    void getValues(T* out, uint32_t count);
    uint8_t getUncachedU8();
    uint16_t getUncachedU16();
    uint32_t getUncachedU32();
    template<typename T>
    void putCachedValue(T value);
    void requireHandle(std::string_view message) const;
    std::vector<StoredByte>& editableBuffer();
    StoredByte* reserveWrite(size_t count);
    void useWriteBuffer();

    struct FreeBuffer
    {
        void operator()(StoredByte* data) const;
    };

    // The cached bytes: m_readBuffer after cache() of a readable stream,
    // m_writeBuffer for a writeable one.
    const StoredByte* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    std::unique_ptr<StoredByte[], FreeBuffer> m_readBuffer;
    std::vector<StoredByte> m_writeBuffer;
    std::string m_name;
    PHYSFS_File* m_fileHandle;
    bool m_writeable;
    bool m_caching = false;
};

using FileStreamPtr = std::shared_ptr<FileStream>;
