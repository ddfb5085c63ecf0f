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
    // Asks for the lines the draws lie in, ahead of their addition, when
    // they lie outside the capture.
    void prefetch() const
    {
        if (m_draws.size() <= InlineDraws)
            return;
        const auto* at = reinterpret_cast<const char*>(m_draws.data());
        for (size_t line = 0; line < m_draws.size() * sizeof(Draw); line += 64)
            __builtin_prefetch(at + line);
    }

private:
    friend class DrawPool;

    struct Draw
    {
        // The draw's state hash and the hash it folds into the frame's.
        uint64_t stateHash;
        uint64_t entryHash;
        Rect dest;
        // In the texture drawn from (an atlas page's place of it).
        Rect src;
        // Not held: a capture left unused keeps no texture alive.
        std::weak_ptr<Texture> texture;
        const Texture* page;
        Color color;
        uint8_t order;
        // Drawn from `texture` (not a fill, nor from an atlas page).
        bool fromTexture;
    };

    // Inside the capture for a tile's few draws: one block to read.
    static constexpr size_t InlineDraws = 3;
    absl::InlinedVector<Draw, InlineDraws> m_draws;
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
