#pragma once

#include <cstddef>

// The blocks the node arenas are made of. Blocks of a size from MinChunk to
// MaxChunk (powers of two) that an arena frees are kept, up to KeptBytes in
// all, for the next parse: glibc hands large blocks back to the kernel when
// they are freed, and a parse that then reads every node would spend more
// time faulting the same pages in again than making its nodes. Any thread
// may take or give a block.
namespace kzml {

constexpr size_t MinChunk = 4096;
constexpr size_t MaxChunk = 256 * 1024;
constexpr size_t KeptBytes = 4 * 1024 * 1024;

// A block of `size` bytes, aligned for any fundamental type.
std::byte* takeChunk(size_t size);
void giveChunk(std::byte* chunk, size_t size);
// The bytes kept for reuse now.
size_t keptChunkBytes();

} // namespace kzml
