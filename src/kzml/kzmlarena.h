#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kzml/kzmlcount.h"
#include "kzml/kzmltable.h"

namespace kzml {

// Room taken in chunks (kzmlchunks.h) that grow from small to large and are
// given back all at once: many small blocks for the price of a few. Not
// thread-safe.
class ChunkChain
{
public:
    ChunkChain() = default;
    ChunkChain(const ChunkChain&) = delete;
    ChunkChain& operator=(const ChunkChain&) = delete;
    ~ChunkChain();

    void* allocate(size_t size, size_t alignment)
    {
        size_t at = (m_used + alignment - 1) & ~(alignment - 1);
        if (!m_last || at + size > m_last->size) {
            addChunk(size);
            at = m_used;
        }
        m_used = at + size;
        return reinterpret_cast<std::byte*>(m_last) + at;
    }

private:
    // At the start of every chunk; the rest of it holds the blocks.
    struct alignas(std::max_align_t) Chunk
    {
        Chunk* previous;
        size_t size;
    };

    void addChunk(size_t size);

    Chunk* m_last = nullptr;
    size_t m_used = 0;
};

// One parse: its records, the file's text that their tags and values view,
// and room for the nodes made from them and their child lists. The parse,
// every node block and every other node that refers to the file hold the
// arena, so it lives until the last node of that file is gone and is then
// freed as a whole: a file's nodes cost a handful of allocations instead of
// a few each, and freeing them costs none. The records go once no node has
// children still to make from them. The price: a node kept after its
// document keeps that file's text and node blocks allocated. Nodes of one
// file may be made on several threads, so allocating takes a lock; the
// holds are atomic, so the last node may go on any thread.
class NodeArena
{
public:
    NodeArena() = default;
    NodeArena(const NodeArena&) = delete;
    NodeArena& operator=(const NodeArena&) = delete;

    // One hold per node block, per other node that refers to the file and
    // one for the parse; the last release frees it.
    void hold(size_t count = 1) { addToCount(m_holds, count, std::memory_order_relaxed); }
    void release(size_t count = 1)
    {
        if (takeFromCount(m_holds, count, std::memory_order_acq_rel) == count)
            delete this;
    }

    void* allocate(size_t size, size_t alignment)
    {
        // A flag, not a mutex: one atomic exchange a node where a mutex takes
        // two, and another thread making nodes of the same file at the same
        // moment is rare and waits only for a pointer bump. With no other
        // thread there is none to wait for (see kzmlcount.h).
        if (__libc_single_threaded)
            return m_chunks.allocate(size, alignment);
        while (m_busy.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
        void* block = m_chunks.allocate(size, alignment);
        m_busy.clear(std::memory_order_release);
        return block;
    }

    // The name of the parsed file, for the sources of its nodes; set once,
    // before any node is made.
    const std::string& sourceFile() const { return m_sourceFile; }
    void setSourceFile(std::string file) { m_sourceFile = std::move(file); }

    // The parsed text; written only before any node is made.
    std::string& text() { return m_text; }
    NodeTable& table() { return m_table; }

    // Nodes whose children are still to be made from the records: each one
    // added counts, each one made or gone is taken off.
    void addPendingParents(uint32_t count)
    {
        if (count > 0)
            addToCount(m_pendingParents, count, std::memory_order_relaxed);
    }
    void dropPendingParent()
    {
        if (takeFromCount(m_pendingParents, uint32_t{1}, std::memory_order_acq_rel) == 1)
            std::vector<NodeRecord>().swap(m_table.records);
    }
    // A pending node made its children, `count` of them pending: one step
    // where adding them and dropping it would take two.
    void replacePendingParent(uint32_t count)
    {
        if (count == 0)
            dropPendingParent();
        else if (count > 1)
            addToCount(m_pendingParents, count - 1, std::memory_order_relaxed);
    }
    // A copy of a text that is not a part of text() (a multi-line value);
    // it never moves. Only while parsing.
    std::string_view keep(std::string_view value)
    {
        if (value.empty())
            return {};
        auto* copy = static_cast<char*>(m_ownTexts.allocate(value.size(), 1));
        std::memcpy(copy, value.data(), value.size());
        return {copy, value.size()};
    }

private:
    ~NodeArena() = default;

    std::string m_sourceFile;
    std::string m_text;
    ChunkChain m_ownTexts;
    NodeTable m_table;
    std::atomic<uint32_t> m_pendingParents{0};
    std::atomic<size_t> m_holds{1};
    std::atomic_flag m_busy;
    ChunkChain m_chunks;
};

// Room and holds for the blocks of a known number of nodes (the children of
// one node) and the list of them, taken from the arena at once: one
// exchange of the arena's flag and one addition to its holds for all of
// them instead of one each. The room is reserved at the first block, whose
// size it takes for all; holds of blocks never taken are given back at the
// end.
class NodeBatch
{
public:
    // `listBytes`: room for the list, at list() once a block is taken.
    NodeBatch(NodeArena* arena, size_t count, size_t listBytes) : m_arena(arena), m_left(count), m_listBytes(listBytes) {}
    NodeBatch(const NodeBatch&) = delete;
    NodeBatch& operator=(const NodeBatch&) = delete;
    ~NodeBatch()
    {
        if (m_next && m_left > 0)
            m_arena->release(m_left);
    }

    // A held block of `size` bytes, aligned to `alignment`.
    void* take(size_t size, size_t alignment)
    {
        size = (size + alignment - 1) & ~(alignment - 1);
        if (m_left == 0 || (m_next && size != m_size)) {
            void* block = m_arena->allocate(size, alignment);
            m_arena->hold();
            return block;
        }
        if (!m_next) {
            m_size = size;
            const size_t listBytes = (m_listBytes + alignment - 1) & ~(alignment - 1);
            m_list = static_cast<std::byte*>(m_arena->allocate(listBytes + size * m_left, alignment));
            m_next = m_list + listBytes;
            m_arena->hold(m_left);
        }
        void* block = m_next;
        m_next += size;
        --m_left;
        return block;
    }

    // The list's room, from the first block taken on; aligned as that block.
    void* list() const { return m_list; }

private:
    NodeArena* m_arena;
    std::byte* m_list = nullptr;
    std::byte* m_next = nullptr;
    size_t m_size = 0;
    size_t m_left;
    size_t m_listBytes;
};

// For std::allocate_shared: the node and its count come from the arena and
// are never given back one by one. Copies of the allocator do not hold the
// arena (they live only inside allocate_shared and the count's release);
// each allocated block does. With a batch, the block comes from it: the
// batch is used only while allocate_shared allocates, never after.
template<typename T>
class ArenaAllocator
{
public:
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t));

    explicit ArenaAllocator(NodeArena* arena, NodeBatch* batch = nullptr) : m_arena(arena), m_batch(batch) {}
    template<typename U>
    ArenaAllocator(const ArenaAllocator<U>& other) : m_arena(other.arena()), m_batch(other.batch())
    {
    }

    T* allocate(size_t count)
    {
        if (m_batch)
            return static_cast<T*>(m_batch->take(count * sizeof(T), alignof(T)));
        void* block = m_arena->allocate(count * sizeof(T), alignof(T));
        m_arena->hold();
        return static_cast<T*>(block);
    }
    void deallocate(T*, size_t) { m_arena->release(); }
    // The block holds exactly a U: no virtual call to its destructor.
    template<typename U>
    void destroy(U* object)
    {
        object->U::~U();
    }

    NodeArena* arena() const { return m_arena; }
    NodeBatch* batch() const { return m_batch; }

    template<typename U>
    bool operator==(const ArenaAllocator<U>& other) const
    {
        return m_arena == other.arena();
    }

private:
    NodeArena* m_arena;
    NodeBatch* m_batch;
};

} // namespace kzml
