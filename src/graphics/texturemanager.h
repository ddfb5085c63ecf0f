#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/declarations.h"

class ScheduledEvent;

// Textures by file name: a cache keyed by the resolved path, the animated
// textures it advances, the live reload of changed files and the registry
// of texture-coordinate matrices. Any thread may ask for textures; the lock
// is never held while a file is read or decoded.
class TextureManager
{
public:
    static constexpr int64_t AnimationStepMillis = 16;
    // Cached textures held by nothing but the cache and unused this long go.
    static constexpr int64_t IdleReleaseMillis = 1500000;
    static constexpr int32_t LiveReloadPeriodMillis = 1000;

    // Makes the empty texture; graphics set-up.
    void init();
    // Stops the live reload and drops every texture and matrix.
    void terminate();

    // The cached texture of the file, loaded (default extension "png") on
    // the first request; null, logged when the file cannot be read, when it
    // cannot be had. A path under "/downloads/" that the download cache
    // holds is decoded anew on every request and never cached.
    TexturePtr getTexture(const std::string& fileName, bool smooth = false);
    // Decodes PNG or animated-PNG bytes; null when they are neither. Not
    // cached; an animated result joins the textures poll() advances.
    TexturePtr loadTexture(std::string_view data);
    void preload(const std::string& fileName, bool smooth) { getTexture(fileName, smooth); }
    // Textures still held elsewhere live on; the next request loads anew.
    void clearCache();
    // From now on the main thread re-uploads, once a second, every cached
    // texture whose file changed since it was loaded. Once is enough.
    void liveReload();
    // Main thread.
    void reloadChangedTextures();

    // Main thread: advances the animated textures every 16 ms of program time.
    void poll();
    // Drops cached textures only the cache holds and unused for
    // IdleReleaseMillis, and animated ones nothing else holds any more;
    // returns how many cached ones went.
    size_t clean();

    TexturePtr getEmptyTexture() const { return m_emptyTexture; }
    size_t getCachedCount() const;
    size_t getAnimatedCount() const;

private:
    TexturePtr loadFromFile(const std::string& fileName);
    void store(const std::string& path, const TexturePtr& texture);

    mutable std::shared_mutex m_mutex;
    std::unordered_map<std::string, TexturePtr> m_textures;
    std::vector<TexturePtr> m_animatedTextures;
    TexturePtr m_emptyTexture;
    std::shared_ptr<ScheduledEvent> m_liveReloadEvent;
};

extern TextureManager& g_textures;
