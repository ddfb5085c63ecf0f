#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/declarations.h"
#include "stdext/geometry.h"

// The texture cache by path and the list of animated textures, both under
// one reader-writer lock.
class TextureManager
{
public:
    static constexpr int64_t ANIMATION_STEP_MILLIS = 16;
    // Textures held by nothing but the manager and unused this long go.
    static constexpr int64_t IDLE_RELEASE_MILLIS = 1500000;

    void terminate();

    // Main thread: advances the animated textures every 16 ms of program time.
    void poll();
    // Drops cached and animated textures only the manager holds and that
    // were not used for IDLE_RELEASE_MILLIS.
    void releaseIdleTextures();

    void addCached(const std::string& path, TexturePtr texture);
    void addAnimated(TexturePtr texture);
    TexturePtr getCached(const std::string& path) const;
    size_t getCachedCount() const;
    size_t getAnimatedCount() const;

    // The identifier of the texture-coordinate matrix for a size and
    // orientation, made on first use; any thread.
    uint16_t getMatrixId(const Size& size, bool upsideDown);
    // Null for an identifier never handed out. A matrix stays where it is
    // until terminate.
    const Matrix3* getMatrix(uint16_t id) const;

private:
    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, TexturePtr> m_textures;
    std::vector<TexturePtr> m_animatedTextures;

    mutable std::mutex m_matrixMutex;
    std::unordered_map<uint64_t, uint16_t> m_matrixIds;
    std::vector<std::unique_ptr<Matrix3>> m_matrices;
};

extern TextureManager& g_textures;
