#include "graphics/texturemanager.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "core/clock.h"
#include "core/global.h"
#include "graphics/texture.h"

namespace
{
    Global<TextureManager> s_textures;
}

constinit TextureManager& g_textures = s_textures.object;

namespace {

std::atomic<int64_t> s_lastAnimationStep{0};

bool isIdle(const TexturePtr& texture)
{
    return texture.use_count() == 1 && texture->getLastUseTimer().ticksElapsed() > TextureManager::IDLE_RELEASE_MILLIS;
}

}

void TextureManager::terminate()
{
    {
        std::unique_lock lock(m_mutex);
        m_textures.clear();
        m_animatedTextures.clear();
    }
    std::lock_guard lock(m_matrixMutex);
    m_matrixIds.clear();
    m_matrices.clear();
}

void TextureManager::poll()
{
    const int64_t now = g_clock.millis();
    if (now - s_lastAnimationStep.load(std::memory_order_relaxed) < ANIMATION_STEP_MILLIS)
        return;
    s_lastAnimationStep.store(now, std::memory_order_relaxed);

    std::shared_lock lock(m_mutex);
    for (const TexturePtr& texture : m_animatedTextures)
        texture->updateAnimation();
}

void TextureManager::releaseIdleTextures()
{
    std::unique_lock lock(m_mutex);
    std::erase_if(m_textures, [](const auto& entry) { return isIdle(entry.second); });
    std::erase_if(m_animatedTextures, isIdle);
}

void TextureManager::addCached(const std::string& path, TexturePtr texture)
{
    std::unique_lock lock(m_mutex);
    m_textures[path] = std::move(texture);
}

void TextureManager::addAnimated(TexturePtr texture)
{
    std::unique_lock lock(m_mutex);
    m_animatedTextures.push_back(std::move(texture));
}

TexturePtr TextureManager::getCached(const std::string& path) const
{
    std::shared_lock lock(m_mutex);
    const auto it = m_textures.find(path);
    return it == m_textures.end() ? nullptr : it->second;
}

size_t TextureManager::getCachedCount() const
{
    std::shared_lock lock(m_mutex);
    return m_textures.size();
}

size_t TextureManager::getAnimatedCount() const
{
    std::shared_lock lock(m_mutex);
    return m_animatedTextures.size();
}

uint16_t TextureManager::getMatrixId(const Size& size, bool upsideDown)
{
    const uint64_t key = ((uint64_t(uint32_t(size.height())) << 32) | uint32_t(size.width())) * 2 + (upsideDown ? 1 : 0);
    std::lock_guard lock(m_matrixMutex);
    if (const auto it = m_matrixIds.find(key); it != m_matrixIds.end())
        return it->second;
    const auto id = static_cast<uint16_t>(m_matrices.size());
    m_matrixIds.emplace(key, id);
    // Maps pixels to 0..1; upside down, rows count from the bottom.
    const float w = static_cast<float>(size.width());
    const float h = static_cast<float>(size.height());
    m_matrices.push_back(upsideDown ? std::make_unique<Matrix3>(1 / w, 0, 0, 0, -1 / h, 0, 0, 1, 1)
                                    : std::make_unique<Matrix3>(1 / w, 0, 0, 0, 1 / h, 0, 0, 0, 1));
    return id;
}

const Matrix3* TextureManager::getMatrix(uint16_t id) const
{
    std::lock_guard lock(m_matrixMutex);
    return id < m_matrices.size() ? m_matrices[id].get() : nullptr;
}
