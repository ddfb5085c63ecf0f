/*
 * Reads and writes one PhysFS file in two modes. Uncached calls use the handle and its position;
 * after cache() they work on m_data, m_size and m_pos instead. For a readable stream cache() loads
 * the whole file and closes the handle, while a writeable one starts with an empty buffer and
 * keeps the handle for flush(). Cached writes go through a growable vector, and m_data and m_size
 * must be refreshed whenever it changes. Failed reads, writes and seeks leave through throwError,
 * which names the file.
 */
#include "resources/filestream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

#include <fmt/format.h>
#include <physfs.h>

#include "resources/archivelayer.h"
#include "stdext/exception.h"

namespace {

constexpr size_t HugePageSize = size_t{2} << 20;

// Uninitialised: the read fills every byte. A large buffer gets huge pages,
// which saves most of the page faults of a fresh allocation.
void* allocateReadBuffer(size_t size)
{
    void* data = nullptr;
    if (size >= HugePageSize) {
        // Rounded up to whole huge pages, because aligned_alloc expects a multiple of the
        // alignment: 3 MiB becomes 4 MiB. The madvise result is ignored, as it is only a hint.
        const size_t rounded = (size + HugePageSize - 1) & ~(HugePageSize - 1);
        data = std::aligned_alloc(HugePageSize, rounded);
        if (data)
            madvise(data, rounded, MADV_HUGEPAGE);
    } else {
        // At least one byte is requested, since malloc(0) may return null and would then look like
        // a lack of memory.
        data = std::malloc(std::max<size_t>(size, 1));
    }
    if (!data)
        throw std::bad_alloc();
    return data;
}

} // namespace

// Both malloc and aligned_alloc memory is released with free; the default delete[] would be wrong
// here.
void FileStream::FreeBuffer::operator()(StoredByte* data) const
{
    std::free(data);
}

FileStream::FileStream(std::string name, PHYSFS_File* handle, bool writeable)
    : m_name(std::move(name)), m_fileHandle(handle), m_writeable(writeable)
{
}

FileStream::~FileStream()
{
    // Once the archive layer is shut down its handles are gone with it.
    if (!PHYSFS_isInit())
        return;
    // A destructor must not throw, so a failed close is dropped here. Call close() directly to
    // learn of it.
    try {
        close();
    } catch (const stdext::exception&) {
    }
}

void FileStream::cache()
{
    // Caching again changes nothing: the cached bytes and position stay.
    if (m_caching)
        return;
    // Nothing is loaded in this case: the stream starts from the write buffer, and the handle, if
    // there is one, stays open for flush().
    if (m_writeable || !m_fileHandle) {
        m_caching = true;
        useWriteBuffer();
        return;
    }

    // On failure the stream stays uncached, at its position.
    const PHYSFS_sint64 pos = PHYSFS_tell(m_fileHandle);
    const PHYSFS_sint64 length = PHYSFS_fileLength(m_fileHandle);
    if (pos < 0 || length < 0)
        throwError("unable to read file data", true);
    if (length > resources::MaxFileLength)
        throwError(fmt::format("unable to read file data: file is too large ({} bytes, the limit is {})", length, resources::MaxFileLength));

    std::unique_ptr<StoredByte[], FreeBuffer> buffer(static_cast<StoredByte*>(allocateReadBuffer(static_cast<size_t>(length))));
    if (!PHYSFS_seek(m_fileHandle, 0) || PHYSFS_readBytes(m_fileHandle, buffer.get(), static_cast<PHYSFS_uint64>(length)) != length) {
        // Saved first, because the seek that restores the position is another archive call and
        // could replace the error.
        const std::string error = resources::lastArchiveError();
        PHYSFS_seek(m_fileHandle, static_cast<PHYSFS_uint64>(pos));
        throwError("unable to read file data: " + error);
    }

    // The handle is given up only after the whole read has succeeded; from here on the stream
    // lives in memory alone.
    PHYSFS_close(m_fileHandle);
    m_fileHandle = nullptr;
    m_readBuffer = std::move(buffer);
    m_writeBuffer = {};
    m_data = m_readBuffer.get();
    m_size = static_cast<size_t>(length);
    // Clamped to keep m_pos <= m_size, on which the subtractions in the cached reads depend.
    m_pos = static_cast<size_t>(std::min<PHYSFS_sint64>(pos, length));
    m_caching = true;
}

// Does not write cached bytes out: call flush() first, or they are discarded with the buffer. The
// caching flag stays set, so later reads of a cached stream fail on the empty buffer.
void FileStream::close()
{
    if (m_fileHandle && PHYSFS_isInit()) {
        // The throw comes before any member is cleared, so after a failure the handle and the
        // buffers are still held.
        if (!PHYSFS_close(m_fileHandle))
            throwError("close failed", true);
    }
    m_fileHandle = nullptr;
    m_readBuffer.reset();
    m_writeBuffer = {};
    m_data = nullptr;
    m_size = 0;
    m_pos = 0;
}

void FileStream::flush()
{
    if (!m_writeable)
        throwError("filestream is not writeable");
    if (!m_fileHandle)
        return;

    // The whole buffer is written again from the start of the file on each flush, whatever m_pos
    // is; the cached position does not move.
    if (m_caching) {
        if (!PHYSFS_seek(m_fileHandle, 0))
            throwError("flush seek failed", true);
        if (PHYSFS_writeBytes(m_fileHandle, m_data, m_size) != static_cast<PHYSFS_sint64>(m_size))
            throwError("flush write failed", true);
    }
    if (!PHYSFS_flush(m_fileHandle))
        throwError("flush failed", true);
}

uint32_t FileStream::read(void* buffer, uint32_t size, uint32_t nmemb)
{
    if (!m_caching) {
        requireHandle("read failed");
        const PHYSFS_sint64 count = PHYSFS_readBytes(m_fileHandle, buffer, static_cast<PHYSFS_uint64>(size) * nmemb);
        if (count < 0)
            throwError("read failed", true);
        return static_cast<uint32_t>(count);
    }

    // Also keeps the division below from dividing by zero.
    if (size == 0)
        return nmemb;
    // Only whole elements are taken: with 10 bytes left, size 4 and nmemb 3, two elements (8
    // bytes) are copied and the last 2 bytes stay unread.
    const uint32_t whole = static_cast<uint32_t>(std::min<size_t>(nmemb, (m_size - m_pos) / size));
    const size_t bytes = static_cast<size_t>(whole) * size;
    if (bytes > 0)
        std::memcpy(buffer, m_data + m_pos, bytes);
    m_pos += bytes;
    return whole;
}

void FileStream::write(const void* data, uint32_t count)
{
    if (!m_caching) {
        requireHandle("write failed");
        if (PHYSFS_writeBytes(m_fileHandle, data, count) != static_cast<PHYSFS_sint64>(count))
            throwError("write failed", true);
        return;
    }

    // Overwrites from the current position and grows the buffer only past its end.
    StoredByte* target = reserveWrite(count);
    if (count > 0)
        std::memcpy(target, data, count);
}

void FileStream::seek(uint32_t pos)
{
    if (!m_caching) {
        requireHandle("seek failed");
        if (!PHYSFS_seek(m_fileHandle, pos))
            throwError("seek failed", true);
        return;
    }

    // The end itself is a valid position, where eof() is true; anything beyond would break m_pos
    // <= m_size.
    if (pos > m_size)
        throwError("seek failed");
    m_pos = pos;
}

void FileStream::skip(uint32_t count)
{
    // Summed wide: a count from a damaged file must not wrap the position
    // round to an earlier one.
    const uint64_t target = uint64_t{tell()} + count;
    if (target > UINT32_MAX)
        throwError("seek failed");
    seek(static_cast<uint32_t>(target));
}

uint32_t FileStream::size()
{
    if (m_caching)
        return static_cast<uint32_t>(m_size);
    if (!m_fileHandle)
        return 0;
    // An unknown length is reported as 0, just like a closed or an empty file.
    const PHYSFS_sint64 length = PHYSFS_fileLength(m_fileHandle);
    return length < 0 ? 0 : static_cast<uint32_t>(length);
}

uint32_t FileStream::tell()
{
    if (m_caching)
        return static_cast<uint32_t>(m_pos);
    if (!m_fileHandle)
        return 0;
    const PHYSFS_sint64 pos = PHYSFS_tell(m_fileHandle);
    return pos < 0 ? 0 : static_cast<uint32_t>(pos);
}

bool FileStream::eof()
{
    if (m_caching)
        return m_pos >= m_size;
    // A closed stream counts as ended, so a loop that runs until eof() stops.
    return !m_fileHandle || PHYSFS_eof(m_fileHandle);
}

template<typename T>
void FileStream::putCachedValue(T value)
{
    // memcpy copes with an unaligned target, and the little-endian host required by the header
    // makes the native bytes the file format.
    std::memcpy(reserveWrite(sizeof(T)), &value, sizeof(T));
}

std::vector<FileStream::StoredByte>& FileStream::editableBuffer()
{
    // A cached readable stream takes writes in memory too; its bytes move
    // to the growable buffer first.
    if (m_readBuffer) {
        // Must come before the reset, as m_data still points into the read buffer. Afterwards
        // m_data dangles until useWriteBuffer() runs, so whoever calls this must call that too.
        m_writeBuffer.assign(m_data, m_data + m_size);
        m_readBuffer.reset();
    }
    return m_writeBuffer;
}

FileStream::StoredByte* FileStream::reserveWrite(size_t count)
{
    editableBuffer();
    // With 10 bytes stored and the position at 8, reserving 4 grows the buffer to 12: two bytes
    // are overwritten and two are new.
    if (m_writeBuffer.size() < m_pos + count)
        m_writeBuffer.resize(m_pos + count);
    // The resize may have moved the vector's storage. For the same reason the returned pointer
    // holds only until the next write.
    useWriteBuffer();
    StoredByte* target = m_writeBuffer.data() + m_pos;
    m_pos += count;
    return target;
}

void FileStream::useWriteBuffer()
{
    m_data = m_writeBuffer.data();
    m_size = m_writeBuffer.size();
}

template<typename T>
void FileStream::getValues(T* out, uint32_t count)
{
    // Widened before multiplying, so a large count cannot wrap at 32 bits.
    const size_t bytes = static_cast<size_t>(count) * sizeof(T);
    if (!m_caching) {
        requireHandle("read failed");
        if (PHYSFS_readBytes(m_fileHandle, out, bytes) != static_cast<PHYSFS_sint64>(bytes))
            throwError("read failed", true);
        return;
    }
    // Checked before copying, so a failed cached read leaves both the output and the position
    // alone; a short uncached read may already have changed both.
    if (m_size - m_pos < bytes)
        throwError("read failed");
    if (bytes > 0)
        std::memcpy(out, m_data + m_pos, bytes);
    m_pos += bytes;
}

// The template body is visible only here, while the inline getters in the header call it from
// other sources. Another element type needs its own line, or linking fails.
template void FileStream::getValues(uint8_t*, uint32_t);
template void FileStream::getValues(uint16_t*, uint32_t);
template void FileStream::getValues(uint32_t*, uint32_t);

uint8_t FileStream::getUncachedU8()
{
    requireHandle("read failed");
    uint8_t value = 0;
    if (PHYSFS_readBytes(m_fileHandle, &value, 1) != 1)
        throwError("read failed", true);
    return value;
}

uint16_t FileStream::getUncachedU16()
{
    requireHandle("read failed");
    uint16_t value = 0;
    // PhysFS converts from little-endian itself, which matches what the cached path reads.
    if (!PHYSFS_readULE16(m_fileHandle, &value))
        throwError("read failed", true);
    return value;
}

uint32_t FileStream::getUncachedU32()
{
    requireHandle("read failed");
    uint32_t value = 0;
    if (!PHYSFS_readULE32(m_fileHandle, &value))
        throwError("read failed", true);
    return value;
}

std::string FileStream::getString()
{
    const uint16_t length = getU16();
    if (length == 0)
        return {};
    // Refused before any text is read, which also keeps the uncached read within its stack buffer.
    // The two length bytes are already consumed by then.
    if (length > MaxStringLength)
        throwError("[FileStream::getString] - Read failed because string is too big");

    if (!m_caching) {
        requireHandle("read failed");
        char buffer[MaxStringLength + 1];
        // A short read would leave part of the text undefined.
        if (PHYSFS_readBytes(m_fileHandle, buffer, length) != length)
            throwError("read failed", true);
        return std::string(buffer, length);
    }

    if (m_size - m_pos < length)
        throwError("[FileStream::getString] - Read failed");
    std::string text(reinterpret_cast<const char*>(m_data + m_pos), length);
    m_pos += length;
    return text;
}

void FileStream::addU8(uint8_t value)
{
    if (m_caching) {
        // Kept as it always was: a cached byte goes to the end.
        editableBuffer().push_back(StoredByte{value});
        useWriteBuffer();
        ++m_pos;
        return;
    }
    requireHandle("write failed");
    if (PHYSFS_writeBytes(m_fileHandle, &value, 1) != 1)
        throwError("write failed", true);
}

void FileStream::addU16(uint16_t value)
{
    if (m_caching)
        return putCachedValue(value);
    requireHandle("write failed");
    if (!PHYSFS_writeULE16(m_fileHandle, value))
        throwError("write failed", true);
}

void FileStream::addU32(uint32_t value)
{
    if (m_caching)
        return putCachedValue(value);
    requireHandle("write failed");
    if (!PHYSFS_writeULE32(m_fileHandle, value))
        throwError("write failed", true);
}

void FileStream::addString(std::string_view text)
{
    // The length field has 16 bits; a longer text would be cut silently.
    if (text.size() > UINT16_MAX)
        throwError(fmt::format("[FileStream::addString] - Write failed because string is too big ({} bytes)", text.size()));
    // Length first, then the bytes without a terminator: "abc" is stored as 03 00 61 62 63.
    addU16(static_cast<uint16_t>(text.size()));
    write(text.data(), static_cast<uint32_t>(text.size()));
}

void FileStream::requireHandle(std::string_view message) const
{
    // A closed uncached stream has nothing left to read, write or seek.
    if (!m_fileHandle)
        throwError(message);
}

void FileStream::throwError(std::string_view message, bool withArchiveError) const
{
    std::string text = fmt::format("in file '{}': {}", m_name, message);
    // Reads the archive layer's most recent error, so a caller asking for it must not make another
    // archive call between the failure and this one.
    if (withArchiveError)
        text += ": " + resources::lastArchiveError();
    throw stdext::exception(std::string_view(text));
}
