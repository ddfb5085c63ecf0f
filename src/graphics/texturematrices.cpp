/*
 * Gives each pair of texture size and orientation one matrix and a small id for it. An id is the
 * matrix's index, so entries are only appended, until clear() voids all ids at once.
 */
#include "graphics/texturematrices.h"

#include "core/global.h"

namespace {

Global<TextureMatrices> s_textureMatrices;

} // namespace

constinit TextureMatrices& g_textureMatrices = s_textureMatrices.object;

uint16_t TextureMatrices::getMatrixId(const Size& size, bool upsideDown)
{
    // Height, width and orientation occupy separate bits, so different pairs never share a key.
    const uint64_t key = ((uint64_t(uint32_t(size.height())) << 32) | uint32_t(size.width())) * 2 + (upsideDown ? 1 : 0);
    std::lock_guard lock(m_mutex);
    if (const auto it = m_ids.find(key); it != m_ids.end())
        return it->second;
    const auto id = static_cast<uint16_t>(m_matrices.size());
    m_ids.emplace(key, id);
    // Maps pixels to 0..1; upside down, rows count from the bottom.
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    // For 64x32 upside down, pixel (16,8) maps to (0.25, 1 - 0.25 = 0.75).
    m_matrices.push_back(upsideDown ? std::make_unique<Matrix3>(1 / w, 0, 0, 0, -1 / h, 0, 0, 1, 1)
                                    : std::make_unique<Matrix3>(1 / w, 0, 0, 0, 1 / h, 0, 0, 0, 1));
    return id;
}

const Matrix3* TextureMatrices::getMatrix(uint16_t id) const
{
    std::lock_guard lock(m_mutex);
    return id < m_matrices.size() ? m_matrices[id].get() : nullptr;
}

void TextureMatrices::clear()
{
    std::lock_guard lock(m_mutex);
    m_ids.clear();
    m_matrices.clear();
}
