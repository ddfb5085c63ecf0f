/*
 * Flattens what a pool has recorded into plain values, so that two recordings can be compared with
 * ==. recordedPool walks the orders from the lowest up and turns each object with geometry into
 * one Draw, then adds the frame hash. Since the sequence counts too, the same draws in another
 * order compare unequal.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"

// Everything a pool's recording holds before its hand-over: each order's
// draws with their geometry, state and texture, and the frame's hash.
struct RecordedPool
{
    struct Draw
    {
        size_t order;
        std::vector<float> vertices;
        std::vector<float> textureCoords;
        uint64_t hash;
        uint32_t color;
        // Compared by address and not owned: equal pictures in two texture objects differ, and the
        // record does not keep the texture alive.
        const Texture* texture;
        uint32_t textureId;
        float opacity;
        const PainterShaderProgram* program;

        bool operator==(const Draw&) const = default;
    };
    std::vector<Draw> draws;
    uint64_t frameHash{0};

    bool operator==(const RecordedPool&) const = default;
};

// Called inside the pool's recording.
inline RecordedPool recordedPool(const DrawPool& pool)
{
    RecordedPool recorded;
    for (size_t order = 0; order < DrawPool::DrawOrders; ++order) {
        for (const DrawObject& object : pool.getObjects(order)) {
            // An object without a coordinate buffer leaves no Draw.
            if (!object.coords)
                continue;
            // The floats are copied, so the record stays valid once the pool reuses its buffers.
            const VertexArray& vertices = object.coords->getVertexArray();
            const VertexArray& coords = object.coords->getTextureCoordArray();
            recorded.draws.push_back({order, std::vector<float>(vertices.data(), vertices.data() + vertices.size()),
                                      std::vector<float>(coords.data(), coords.data() + coords.size()),
                                      object.state.hash, object.state.color.rgba(), object.state.texture.get(),
                                      object.state.textureId, object.state.opacity, object.state.shaderProgram});
        }
    }
    recorded.frameHash = pool.getFrameHash();
    return recorded;
}
