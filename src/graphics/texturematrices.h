#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "stdext/geometry.h"

// The texture-coordinate matrices, one per size and orientation: a texture
// keeps the identifier of its own, the painter reads the matrix. Any thread.
class TextureMatrices
{
public:
    // The identifier for a size and orientation, made on first use.
    uint16_t getMatrixId(const Size& size, bool upsideDown);
    // Null for an identifier never handed out. A matrix stays where it is
    // until clear.
    const Matrix3* getMatrix(uint16_t id) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::unordered_map<uint64_t, uint16_t> m_ids;
    std::vector<std::unique_ptr<Matrix3>> m_matrices;
};

extern TextureMatrices& g_textureMatrices;
