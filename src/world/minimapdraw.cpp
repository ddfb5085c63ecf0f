#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "graphics/drawpoolmanager.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "world/minimap.h"
#include "world/minimaptransforms.h"

namespace {

constexpr uint8_t Unexplored = 255;
constexpr uint32_t Side = MinimapBlock::Side;
constexpr double LastBlockCoordinate = 65535;

// RGBA bytes of every tile colour: the palette cube for 1..215, unexplored
// as opaque black, the rest transparent.
const std::array<std::array<uint8_t, 4>, 256>& tilePixels()
{
    static const auto s_pixels = [] {
        std::array<std::array<uint8_t, 4>, 256> pixels{};
        for (int c = 1; c <= 215; ++c)
            pixels[c] = {uint8_t((c / 36) % 6 * 51), uint8_t((c / 6) % 6 * 51), uint8_t(c % 6 * 51), 255};
        pixels[Unexplored] = {0, 0, 0, 255};
        return pixels;
    }();
    return s_pixels;
}

} // namespace

void MinimapBlock::updateImage()
{
    if (!m_mustUpdate)
        return;
    const auto& pixels = tilePixels();
    const auto image = std::make_shared<Image>(getSize());
    uint8_t* out = image->getPixelData();
    bool explored = false;
    // Tiles are row-major like the image's pixels.
    for (const MinimapTile& tile : m_tiles) {
        std::memcpy(out, pixels[tile.color].data(), 4);
        out += 4;
        explored |= tile.color != Unexplored;
    }
    if (explored)
        m_texture = std::make_shared<Texture>(image, true, false);
    else
        m_texture.reset();
    m_mustUpdate = false;
}

void MinimapBlock::clean()
{
    m_tiles.fill(MinimapTile{});
    m_texture.reset();
    m_mustUpdate = false;
}

void MinimapBlock::fill(const MinimapTile& tile)
{
    m_tiles.fill(tile);
}

void Minimap::draw(const Rect& screenRect, const Position& camera, float scale, const Color& color)
{
    if (!screenRect.isValid())
        return;
    const Rect savedClip = g_drawPool.getCurrentPool()->getClipRect();
    g_drawPool.setClipRect(screenRect);
    const MinimapView view(screenRect, camera, scale);
    g_drawPool.addFilledRect(screenRect, color);

    const double blockSide = view.scale * MinimapBlock::Side;
    if (blockSide > 1 && camera.isMapPosition()) {
        // One hold of the lock for the whole view: workers only read.
        std::lock_guard lock(m_lock);
        const Floor* floor = camera.z < m_floors.size() ? &m_floors[camera.z] : nullptr;
        const double side = MinimapView::truncate(blockSide);
        const Rect source(0, 0, MinimapBlock::Side, MinimapBlock::Side);
        const auto advance = [blockSide](double pixel) { return MinimapView::truncate(pixel + blockSide); };
        // The first block starts at or before the rect: a pixel loop of
        // at most one block more than the rect holds.
        const double rowInBlock = std::fmod(view.top, MinimapBlock::Side);
        const double columnInBlock = std::fmod(view.left, MinimapBlock::Side);
        double blockY = view.top - rowInBlock;
        double pixelY = view.screenTop - view.offsetY - MinimapView::truncate(rowInBlock * view.scale);
        for (; floor && pixelY < view.screenBottom; blockY += MinimapBlock::Side, pixelY = advance(pixelY)) {
            if (blockY < 0 || blockY > LastBlockCoordinate)
                continue;
            double blockX = view.left - columnInBlock;
            double pixelX = view.screenLeft - view.offsetX - MinimapView::truncate(columnInBlock * view.scale);
            for (; pixelX < view.screenRight; blockX += MinimapBlock::Side, pixelX = advance(pixelX)) {
                if (blockX < 0 || blockX > LastBlockCoordinate)
                    continue;
                const auto found = floor->find(uint32_t(blockY) / Side * 1024u + uint32_t(blockX) / Side);
                if (found == floor->end() || !found->second)
                    continue;
                MinimapBlock& block = *found->second;
                if (block.mustUpdate())
                    block.updateImage();
                if (const TexturePtr& texture = block.getTexture())
                    g_drawPool.addTexturedRect(
                        Rect::fromEdges(MinimapView::saturate(pixelX), MinimapView::saturate(pixelY),
                                        MinimapView::saturate(pixelX + side - 1),
                                        MinimapView::saturate(pixelY + side - 1)),
                        texture, source);
            }
        }
    }
    g_drawPool.setClipRect(savedClip);
}
