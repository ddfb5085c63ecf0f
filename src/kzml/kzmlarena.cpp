/*
 * Adds chunks to a ChunkChain and gives them back.
 */
#include "kzml/kzmlarena.h"

#include <algorithm>
#include <new>

#include "kzml/kzmlchunks.h"

namespace kzml {

ChunkChain::~ChunkChain()
{
    while (Chunk* chunk = m_last) {
        // Read first: the link lies inside the chunk being given back.
        m_last = chunk->previous;
        giveChunk(reinterpret_cast<std::byte*>(chunk), chunk->size);
    }
}

void ChunkChain::addChunk(size_t size)
{
    // Small files stay small; large ones take few chunks.
    size_t chunkSize = m_last ? std::min(m_last->size * 2, MaxChunk) : MinChunk;
    // Counts the chunk's own header; a large block may push the size past MaxChunk.
    while (chunkSize < size + sizeof(Chunk))
        chunkSize *= 2;
    m_last = new (takeChunk(chunkSize)) Chunk{m_last, chunkSize};
    m_used = sizeof(Chunk);
}

} // namespace kzml
