/*
 * Lights arrive in recording order, and each cell remembers the index of the first source that may
 * light it, so a cell can shut out the sources added before it. The ambient light has to be set
 * before sources are added, because addLightSource drops them while the view is inactive, and draw
 * comes last since it compares the hash those calls built up. A changed hash leads to a new light
 * map in the back buffer and a swap; otherwise the texture already uploaded is drawn again. The
 * two pixel buffers, the front size and the pending flag are what the recording side and the
 * replayed actions share, guarded by the light pool's lock.
 */
#include "view/lightview.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>

#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolhash.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "things/thingtype.h"

namespace {

// One light pool for the process, so one flag: a swapped front buffer
// waits for the main thread.
std::atomic<bool> s_uploadPending{false};

// Ambient intensity from here up counts as full light and makes the view inactive.
constexpr uint8_t FullLight = 250;
constexpr uint64_t SourceSeed = 1575;
// A source loses a fifth of full strength per tile, so it is at full strength until five tiles
// before the end of its reach.
constexpr double LevelPerTile = 0.2;
constexpr float MinLevel = 0.01f;

DrawPool* lightPool()
{
    return g_drawPool.get(DrawPoolType::LIGHT);
}

// The caller caps the level at 1, so a channel within 0 to 1 fits the byte. The fraction is cut
// off: 0.5 at level 1 gives 127.
uint8_t channelByte(float channel, float level)
{
    return static_cast<uint8_t>(channel * level * 255.f);
}

} // namespace

// What only the main thread touches, created there after the view.
struct LightView::Gpu
{
    TexturePtr texture;
    std::atomic<bool> created{false};
};

LightView::LightView(const Size& size) : m_gpu(std::make_shared<Gpu>())
{
    // The event holds the Gpu and not the view, so it can still run after the view is gone.
    g_mainDispatcher.addEvent([gpu = m_gpu, size] {
        gpu->texture = std::make_shared<Texture>(size.isValid() ? size : Size(1, 1));
        gpu->texture->setSmooth(true);
        // Pairs with the acquire in resize: whoever reads true also sees the finished texture.
        gpu->created.store(true, std::memory_order_release);
    });
}

LightView::~LightView() = default;

const TexturePtr& LightView::getTexture() const
{
    return m_gpu->texture;
}

void LightView::resize(const Size& tiles, uint16_t tileSize)
{
    // A call that comes before the texture is dropped, not queued, so the size must be passed
    // again later.
    if (!m_gpu->created.load(std::memory_order_acquire) || tileSize == 0 ||
        (tiles == m_mapSize && tileSize == m_tileSize))
        return;
    m_mapSize = tiles;
    m_tileSize = tileSize;
    if (DrawPool* pool = lightPool())
        pool->setScaleFactor(static_cast<float>(tileSize) / static_cast<float>(g_gameConfig.getSpriteSize()));
    const size_t cells = tiles.isValid() ? static_cast<size_t>(tiles.width()) * static_cast<size_t>(tiles.height()) : 0;
    // Old start indices and sources belong to the old grid and tile size, so both go.
    m_cellStart.assign(cells, 0);
    m_sources.clear();
    // The main thread reads the front buffer under the same lock.
    DrawPool* pool = lightPool();
    if (pool)
        pool->getLock().lock();
    // Growing a vector may move its memory, which must not happen while upload reads from it.
    for (auto& buffer : m_pixels)
        buffer.resize(cells * 4, 0);
    m_frontSize = tiles;
    if (pool)
        pool->getLock().unlock();
}

void LightView::setAmbientLight(const Light& light)
{
    m_active.store(light.intensity < FullLight, std::memory_order_relaxed);
    m_ambientColor = Color::from8bit(light.color, static_cast<float>(light.intensity) / 255.f);
}

bool LightView::isPoolEnabled() const
{
    const DrawPool* pool = lightPool();
    return pool && pool->isEnabled();
}

void LightView::setPoolEnabled(bool enabled)
{
    if (DrawPool* pool = lightPool())
        pool->setEnable(enabled);
}

// Both must be reset together: a start index left from a frame with more sources would hide the
// new ones from its cell.
void LightView::resetSources()
{
    m_sources.clear();
    std::fill(m_cellStart.begin(), m_cellStart.end(), 0);
}

void LightView::addLightSource(const Point& center, const Light& light, float brightness)
{
    if (!isActive() || light.intensity == 0)
        return;
    // Only the source added last is compared. Intensity 4 followed by 6 at the same place and
    // colour leaves one source of 6.
    if (!m_sources.empty()) {
        LightSource& last = m_sources.back();
        if (last.x == center.x && last.y == center.y && last.color == light.color) {
            last.intensity = std::max(last.intensity, light.intensity);
            return;
        }
    }
    DrawPool* pool = lightPool();
    const float opacity = pool ? pool->getOpacity() : 1.f;
    // Widened to 64 bits before the multiplication, so a large coordinate cannot overflow an int.
    uint64_t seed = static_cast<uint64_t>(static_cast<int64_t>(center.x) * 15 + center.y) + SourceSeed;
    drawpoolhash::combine(seed, light.intensity);
    drawpoolhash::combine(seed, light.color);
    if (opacity < 1.f)
        drawpoolhash::combine(seed, std::hash<float>{}(opacity));
    // The seed goes into the hash that draw compares, so a moved, recoloured or fading light leads
    // to a new map. A false result drops the source.
    if (pool && !pool->updateHash(seed))
        return;
    m_sources.push_back({light.intensity, light.color, center.x, center.y, std::min(opacity, brightness)});
}

// Stores the current source count as the cell's start. After three sources the cell begins at
// index 3, so only the fourth and later ones light it.
void LightView::blockLightAt(const Point& point)
{
    // Negative points must go before the division, which rounds toward zero: -5 / 32 would land in
    // column 0.
    if (!m_mapSize.isValid() || point.x < 0 || point.y < 0)
        return;
    const int column = point.x / m_tileSize;
    const int row = point.y / m_tileSize;
    // A column past the width would spill into the next row.
    if (column >= m_mapSize.width() || row >= m_mapSize.height())
        return;
    m_cellStart[static_cast<size_t>(row) * static_cast<size_t>(m_mapSize.width()) + static_cast<size_t>(column)] =
        m_sources.size();
}

void LightView::updateLightMap()
{
    if (!m_mapSize.isValid())
        return;
    const int width = m_mapSize.width();
    const int height = m_mapSize.height();
    const int tile = m_tileSize;
    // Distances are measured from the middle of each cell.
    const int half = tile / 2;
    const auto ambientR = static_cast<uint8_t>(m_ambientColor.r() * 255.f);
    const auto ambientG = static_cast<uint8_t>(m_ambientColor.g() * 255.f);
    const auto ambientB = static_cast<uint8_t>(m_ambientColor.b() * 255.f);
    uint8_t* out = m_pixels[m_back].data();
    // Locals: the byte writes below could alias the members for the compiler.
    const LightSource* const sources = m_sources.data();
    const size_t* const cellStart = m_cellStart.data();
    const size_t count = m_sources.size();
    m_sourceColors.resize(count);
    for (size_t j = 0; j < count; ++j)
        m_sourceColors[j] = Color::from8bit(sources[j].color);
    const Color* const colors = m_sourceColors.data();
    for (int y = 0; y < height; ++y) {
        const int cy = y * tile + half;
        for (int x = 0; x < width; ++x) {
            const int cx = x * tile + half;
            const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
            uint8_t r = ambientR;
            uint8_t g = ambientG;
            uint8_t b = ambientB;
            // Starting at the count itself, as a cell blocked after the last source does, leaves
            // pure ambient light.
            for (size_t j = cellStart[cell]; j < count; ++j) {
                const LightSource& source = sources[j];
                const int dx = cx - source.x;
                const int dy = cy - source.y;
                const int64_t distance2 = static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
                const int64_t reach = static_cast<int64_t>(tile) * source.intensity;
                // Comparing squares spares the square root for sources out of reach.
                if (distance2 > reach * reach)
                    continue;
                // With intensity 7, a cell two tiles away gets (7 - 2) * 0.2 = 1, and one six
                // tiles away gets 0.2.
                auto level = static_cast<float>(
                    (source.intensity - std::sqrt(static_cast<double>(distance2)) / tile) * LevelPerTile);
                if (level < MinLevel)
                    continue;
                level = std::min(level, 1.f);
                const Color& color = colors[j];
                // The strongest light wins per channel; overlapping sources do not add up, and
                // none can darken the ambient colour.
                r = std::max(r, channelByte(color.r(), level));
                g = std::max(g, channelByte(color.g(), level));
                b = std::max(b, channelByte(color.b(), level));
            }
            uint8_t* pixel = out + cell * 4;
            pixel[0] = r;
            pixel[1] = g;
            pixel[2] = b;
            pixel[3] = 255;
        }
    }
}

void LightView::draw(const Rect& dest, const Rect& src)
{
    DrawPool* pool = lightPool();
    // Before the first effective resize there is no map to compute or show.
    if (!pool || !m_mapSize.isValid())
        return;
    // Scrolling or a new ambient colour changes the map even when the sources stay the same, so
    // both join the hash.
    pool->updateHash(drawpoolhash::point(src.topLeft()));
    pool->updateHash(m_ambientColor.rgba());
    if (pool->getFrameHash() != pool->getLastFrameHash()) {
        // Computed without the lock, as the main thread reads the front buffer only; the lock
        // covers just the swap.
        updateLightMap();
        ++m_updates;
        std::lock_guard lock(pool->getLock());
        m_back ^= 1;
        // Set under the lock that upload holds while it clears the flag, so a newer swap is not
        // lost.
        s_uploadPending.store(true, std::memory_order_release);
    }
    pool->addAction([self = std::static_pointer_cast<LightView>(shared_from_this()), dest, src, tile = m_tileSize] {
        self->upload();
        self->updateCoords(dest, src, tile);
        self->drawQuad();
    });
}

void LightView::upload()
{
    const TexturePtr& texture = m_gpu->texture;
    DrawPool* pool = lightPool();
    // Without a texture the flag stays set, so a later replay tries again.
    if (!texture || !pool || !s_uploadPending.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(pool->getLock());
    const std::vector<uint8_t>& front = m_pixels[m_back ^ 1];
    if (m_frontSize.isValid() && front.size() == static_cast<size_t>(m_frontSize.area()) * 4) {
        if (texture->getSize() != m_frontSize)
            texture->setupSize(m_frontSize);
        texture->uploadPixels(front.data(), 0, 4, false);
    }
    s_uploadPending.store(false, std::memory_order_release);
}

void LightView::updateCoords(const Rect& dest, const Rect& src, uint16_t tileSize)
{
    if (dest == m_destRect && src == m_srcRect && tileSize == m_coordsTileSize)
        return;
    m_destRect = dest;
    m_srcRect = src;
    m_coordsTileSize = tileSize;
    const int tile = tileSize;
    m_coords.clear();
    // One texel stands for one tile, so source pixels become tiles: 480x352 at 32 pixels per tile
    // gives 15x11. The divisor is not zero, because resize refuses a tile size of 0.
    m_coords.addRect(dest, Rect(src.x() / tile, src.y() / tile, src.width() / tile, src.height() / tile));
}

void LightView::drawQuad()
{
    const TexturePtr& texture = m_gpu->texture;
    if (!texture)
        return;
    g_painter.setCompositionMode(CompositionMode::Multiply);
    // The quad is already in destination coordinates; a transform left by earlier drawing would
    // shift it off the map.
    if (g_painter.getTransformMatrix() != Matrix3())
        g_painter.resetTransformMatrix();
    g_painter.resetColor();
    g_painter.setTexture(texture);
    g_painter.drawCoords(m_coords);
}
