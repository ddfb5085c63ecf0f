/*
 * Recycles the power-of-two blocks that arenas are built from. One process-wide cache holds a free
 * list per size and a running byte total under a single mutex; the free functions at the end
 * forward to it. A request that finds no kept block goes to malloc, and a returned block that does
 * not fit goes to free.
 */
#include "kzml/kzmlchunks.h"

#include <bit>
#include <cstdlib>
#include <mutex>
#include <new>

#include "core/global.h"

namespace kzml {

namespace {

// One list per power of two: 256 KiB / 4 KiB is 64, whose 6 trailing zeros give 7 lists.
constexpr size_t Classes = std::countr_zero(MaxChunk / MinChunk) + 1;

// Kept blocks link through their first bytes.
struct FreeChunk
{
    FreeChunk* next;
};

class ChunkCache
{
public:
    std::byte* take(size_t size)
    {
        if (const int kind = classOf(size); kind >= 0) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (FreeChunk* chunk = m_free[kind]) {
                m_free[kind] = chunk->next;
                m_kept -= size;
                return reinterpret_cast<std::byte*>(chunk);
            }
        }
        void* block = std::malloc(size);
        if (!block)
            throw std::bad_alloc();
        return static_cast<std::byte*>(block);
    }

    // The size must be the one the block was taken with, as it alone picks the list: a wrong one
    // would later hand out a block of another length.
    void give(std::byte* block, size_t size)
    {
        if (const int kind = classOf(size); kind >= 0) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_kept + size <= KeptBytes) {
                m_free[kind] = new (block) FreeChunk{m_free[kind]};
                m_kept += size;
                return;
            }
        }
        std::free(block);
    }

    size_t kept()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_kept;
    }

private:
    static int classOf(size_t size)
    {
        if (size < MinChunk || size > MaxChunk || !std::has_single_bit(size))
            return -1;
        // 4096 gives 0, 8192 gives 1.
        return std::countr_zero(size / MinChunk);
    }

    std::mutex m_mutex;
    FreeChunk* m_free[Classes] = {};
    size_t m_kept = 0;
};

// Never destroyed, like every process-wide object: the last node of a file
// may go while the process exits. The blocks it keeps stay reachable.
constinit Global<ChunkCache> s_chunkCache;

} // namespace

std::byte* takeChunk(size_t size)
{
    return s_chunkCache.object.take(size);
}

void giveChunk(std::byte* chunk, size_t size)
{
    s_chunkCache.object.give(chunk, size);
}

size_t keptChunkBytes()
{
    return s_chunkCache.object.kept();
}

} // namespace kzml
