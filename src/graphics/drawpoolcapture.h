#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "graphics/declarations.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

class DrawPool;
class TextureAtlas;

// The textured rectangles a run of draws added to a pool, with what their
// states and hashes were made of, so that the same run can be added again
// without being drawn again while nothing that fed it changed. Filled by
// DrawPool::beginCapture ... endCapture; added by DrawPool::addCaptured.
class DrawPoolCapture
{
public:
    bool isEmpty() const { return m_draws.empty(); }
    size_t size() const { return m_draws.size(); }
    // Asks for the lines the draws and their batch starts lie in, ahead of
    // their addition, when they lie outside the capture.
    void prefetch() const
    {
        if (!m_batchStarts.empty())
            prefetchLines(m_batchStarts.data(), m_batchStarts.size() * sizeof(BatchStart));
        if (m_draws.size() > InlineDraws)
            prefetchLines(m_draws.data(), m_draws.size() * sizeof(Draw));
    }

private:
    friend class DrawPool;

    static void prefetchLines(const void* data, size_t bytes)
    {
        const auto* at = static_cast<const char*>(data);
        for (size_t line = 0; line < bytes; line += 64)
            __builtin_prefetch(at + line);
    }

    // What each addition of a draw reads: a line.
    struct Draw
    {
        // The draw's state hash and the hash it folds into the frame's.
        uint64_t stateHash;
        uint64_t entryHash;
        Rect dest;
        // In the texture drawn from (an atlas page's place of it).
        Rect src;
        // The atlas page drawn from, if any.
        const Texture* page;
        // In m_batchStarts, or NoBatchStart for a draw in white from a page
        // or a fill in white.
        uint32_t batchStart;
        uint8_t order;
    };
    // What a draw that starts a batch needs besides its page: the texture
    // of a draw from a texture (not from an atlas page) or a colour other
    // than white; kept apart, as most draws have neither.
    struct BatchStart
    {
        // Not held: a capture left unused keeps no texture alive.
        std::weak_ptr<Texture> texture;
        Color color;
        // Drawn from `texture` (not a fill, nor from an atlas page).
        bool fromTexture;
    };
    static constexpr uint32_t NoBatchStart = UINT32_MAX;

    // Inside the capture for a tile's few draws: one block to read.
    static constexpr size_t InlineDraws = 3;
    absl::InlinedVector<Draw, InlineDraws> m_draws;
    std::vector<BatchStart> m_batchStarts;
    // What the states and hashes of the draws were made of besides their
    // own colours, textures and rectangles.
    const DrawPool* m_pool{nullptr};
    uint64_t m_baseHash{0};
    float m_scale{1.0f};
    const TextureAtlas* m_atlas{nullptr};
    uint64_t m_atlasRevision{0};
    uint64_t m_textureRevision{0};
    bool m_hasFrameBuffer{false};
    uint8_t m_startOrder{0};
    uint8_t m_endOrder{0};
    bool m_valid{false};
};
