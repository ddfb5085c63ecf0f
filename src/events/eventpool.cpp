#include "events/eventpool.h"

#include <cstdint>
#include <new>

namespace eventpool {

namespace {

// Enough for the bursts a frame posts; more go back to malloc.
constexpr uint32_t MaxKeptBlocks = 1024;

struct FreeBlock
{
    FreeBlock* next;
};

// Trivially destructible, so it stays readable while the thread's other
// objects are destroyed and free their events.
struct ThreadBlocks
{
    FreeBlock* head{nullptr};
    uint32_t count{0};
    bool closed{false};
};

thread_local ThreadBlocks t_blocks;

// Gives the thread's kept blocks back when the thread ends.
struct ThreadBlocksRelease
{
    ~ThreadBlocksRelease()
    {
        t_blocks.closed = true;
        while (FreeBlock* block = t_blocks.head) {
            t_blocks.head = block->next;
            ::operator delete(block, std::align_val_t{BlockAlignment});
        }
        t_blocks.count = 0;
    }
};

thread_local ThreadBlocksRelease t_release;

} // namespace

void* takeBlock()
{
    ThreadBlocks& blocks = t_blocks;
    if (FreeBlock* block = blocks.head) {
        blocks.head = block->next;
        --blocks.count;
        return block;
    }
    return ::operator new(BlockSize, std::align_val_t{BlockAlignment});
}

void giveBlock(void* block)
{
    ThreadBlocks& blocks = t_blocks;
    if (blocks.closed || blocks.count >= MaxKeptBlocks) {
        ::operator delete(block, std::align_val_t{BlockAlignment});
        return;
    }
    // Touched here so that the release is registered before the first kept block.
    (void)&t_release;
    auto* free = static_cast<FreeBlock*>(block);
    free->next = blocks.head;
    blocks.head = free;
    ++blocks.count;
}

} // namespace eventpool
