/*
 * Loads textures from files or bytes and shares those from files through a map keyed by resolved
 * path. getTexture() looks there first, then reads, decodes and stores; loadTexture() does the
 * decoding and lists animated results for poll(). One shared mutex guards the map and the animated
 * list, and is taken only around access to them, so threads can decode side by side.
 * reloadChangedTextures() compares each texture's time with its file's and replaces the pixels
 * inside the same object, so holders need not ask again.
 */
#include "graphics/texturemanager.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <utility>

#include "core/clock.h"
#include "core/global.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "events/scheduledevent.h"
#include "graphics/animatedtexture.h"
#include "graphics/apng.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "graphics/texturematrices.h"
#include "resources/downloadcache.h"
#include "resources/resourcemanager.h"
#include "stdext/string.h"

namespace
{
    Global<TextureManager> s_textures;
}

constinit TextureManager& g_textures = s_textures.object;

namespace {

constexpr std::string_view DownloadsPrefix = "/downloads/";

std::atomic<int64_t> s_lastAnimationStep{0};

// Requests for one path share one texture, so the latest request decides the filter for every
// holder. setSmooth() is called only on a real change.
void markUsed(const TexturePtr& texture, bool smooth)
{
    texture->getLastUseTimer().restart();
    if (texture->isSmooth() != smooth)
        texture->setSmooth(smooth);
}

}

void TextureManager::init()
{
    m_emptyTexture = std::make_shared<Texture>();
}

void TextureManager::terminate()
{
    // Cancelled first, as the event's callback captures this manager and walks the map cleared
    // below.
    if (m_liveReloadEvent) {
        m_liveReloadEvent->cancel();
        m_liveReloadEvent.reset();
    }
    {
        std::unique_lock lock(m_mutex);
        m_textures.clear();
        m_animatedTextures.clear();
    }
    m_emptyTexture.reset();
    g_textureMatrices.clear();
}

TexturePtr TextureManager::getTexture(const std::string& fileName, bool smooth)
{
    const std::string path = g_resources.resolvePath(fileName);
    TexturePtr texture;
    {
        std::shared_lock lock(m_mutex);
        if (const auto it = m_textures.find(path); it != m_textures.end())
            texture = it->second;
    }
    // A finished download that decodes takes precedence over a cached texture; if it does not
    // decode, the cached one or the file is used.
    if (path.starts_with(DownloadsPrefix)) {
        // The download cache holds only downloads that finished without error.
        if (const auto body = g_downloads.getDownloadedFile(path.substr(DownloadsPrefix.size()))) {
            if (TexturePtr downloaded = loadTexture(*body))
                texture = std::move(downloaded);
        }
    }
    if (texture) {
        markUsed(texture, smooth);
        return texture;
    }

    // No lock is held here, so two threads missing the same path may both load it. Each gets a
    // working texture, and the later store() keeps its own in the map.
    texture = loadFromFile(fileName);
    if (!texture)
        return nullptr;
    // reloadChangedTextures() measures the file's time against this one.
    texture->setTime(stdext::time());
    texture->allowAtlasCache();
    store(path, texture);
    markUsed(texture, smooth);
    return texture;
}

// A read that throws is logged and gives null; bytes that do not decode give null without a log
// entry.
TexturePtr TextureManager::loadFromFile(const std::string& fileName)
{
    try {
        const std::string data = g_resources.readFileContents(ResourceManager::guessFilePath(fileName, "png"));
        return loadTexture(data);
    } catch (const std::exception& e) {
        g_logger.error("Unable to load texture '{}': {}", fileName, e.what());
        return nullptr;
    }
}

void TextureManager::store(const std::string& path, const TexturePtr& texture)
{
    std::unique_lock lock(m_mutex);
    m_textures[path] = texture;
}

TexturePtr TextureManager::loadTexture(std::string_view data)
{
    ApngData apng;
    if (decodeAPNG(data, apng) != ApngDecoded)
        return nullptr;
    const Size size(static_cast<int>(apng.width), static_cast<int>(apng.height));
    const size_t frameBytes = apng.frameBytes();
    if (apng.frameCount < 2) {
        // Cut to one frame, so that the buffer matches the image size before it is moved into the
        // image.
        apng.pixels.resize(frameBytes);
        return std::make_shared<Texture>(std::make_shared<Image>(size, 4, std::move(apng.pixels)));
    }

    // Only the frames the data holds: the declared count is outside data,
    // and a few bytes may declare millions. A picture before any frame
    // control is the one frame then.
    const size_t held = std::max<uint32_t>(apng.framesRead, 1);
    // Data declaring 1000000 frames but holding 3, with their delays and pixels, gives 3.
    const size_t count =
        std::min<size_t>({held, apng.frameCount, apng.delays.size(), apng.pixels.size() / frameBytes});
    std::vector<ImagePtr> frames;
    frames.reserve(count);
    for (size_t i = 0; i < count; ++i)
        frames.push_back(std::make_shared<Image>(size, 4, apng.pixels.data() + i * frameBytes));
    // Keeps one delay for each frame passed on.
    apng.delays.resize(count);
    auto texture = std::make_shared<AnimatedTexture>(size, frames, std::move(apng.delays), apng.loopCount);
    std::unique_lock lock(m_mutex);
    m_animatedTextures.push_back(texture);
    return texture;
}

void TextureManager::clearCache()
{
    std::unique_lock lock(m_mutex);
    m_animatedTextures.clear();
    m_textures.clear();
}

void TextureManager::liveReload()
{
    if (m_liveReloadEvent)
        return;
    m_liveReloadEvent = g_mainDispatcher.cycleEvent([this] { reloadChangedTextures(); }, LiveReloadPeriodMillis);
}

void TextureManager::reloadChangedTextures()
{
    // A snapshot, so files are read without the lock; its references also keep the textures alive
    // should the cache be cleared meanwhile.
    std::vector<std::pair<std::string, TexturePtr>> entries;
    {
        std::shared_lock lock(m_mutex);
        entries.assign(m_textures.begin(), m_textures.end());
    }
    for (const auto& [path, texture] : entries) {
        // An animated texture's name shows one of its frames; new pixels
        // would land in that frame alone.
        if (texture->isAnimatedTexture())
            continue;
        try {
            if (texture->getTime() >= g_resources.getFileTime(ResourceManager::guessFilePath(path, "png")))
                continue;
            const ImagePtr image = Image::load(path);
            if (!image)
                continue;
            // Without a GL object there is nothing to upload into: the image just replaces the
            // pending one, and create() uploads it.
            if (texture->getId() == 0) {
                texture->updateImage(image);
            } else {
                texture->setupPixels(*image, texture->hasMipmaps(), false);
                // An atlas would go on drawing its copy of the old pixels.
                texture->notifyChanged();
            }
            // Otherwise the same change would be loaded again on the next round.
            texture->setTime(stdext::time());
        } catch (const std::exception& e) {
            // A file gone meanwhile leaves the texture as it was.
            g_logger.error("Unable to reload texture '{}': {}", path, e.what());
        }
    }
}

void TextureManager::poll()
{
    const int64_t now = g_clock.millis();
    // Time missed is not made up: after a step at 1000, a call at 1010 returns, and one at 1050
    // makes a single step and counts from 1050.
    if (now - s_lastAnimationStep.load(std::memory_order_relaxed) < AnimationStepMillis)
        return;
    s_lastAnimationStep.store(now, std::memory_order_relaxed);

    // Held during the updates, so updateAnimation() must not call back into anything here that
    // locks exclusively, such as loadTexture().
    std::shared_lock lock(m_mutex);
    for (const TexturePtr& texture : m_animatedTextures)
        texture->updateAnimation();
}

size_t TextureManager::clean()
{
    std::unique_lock lock(m_mutex);
    const size_t removed = std::erase_if(m_textures, [](const auto& entry) {
        const TexturePtr& texture = entry.second;
        // A count of 1 is the map's own reference. Under the exclusive lock getTexture() cannot
        // hand out another between this test and the erase.
        return texture.use_count() == 1 && texture->getLastUseTimer().ticksElapsed() > IdleReleaseMillis;
    });
    // Animated textures of inline data that nobody shows any more would
    // otherwise be advanced for the rest of the run.
    std::erase_if(m_animatedTextures, [](const TexturePtr& texture) { return texture.use_count() == 1; });
    return removed;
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
