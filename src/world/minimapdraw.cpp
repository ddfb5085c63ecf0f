#include <algorithm>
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

namespace {

// From a zoom of 25 on a block is wider than 32 bits hold.
int32_t blockEdge(double pixel)
{
    constexpr double Limit = Minimap::EdgeLimit;
    return MinimapView::saturate(std::clamp(pixel, -Limit, Limit));
}

// Where one block column or row of the view lies on the screen.
struct BlockSpan
{
    uint32_t block;
    int32_t first, last;
};

// The blocks of one axis that the map holds, in order, from the view's first
// tile, which lies at `pixel`: the first block starts at or before it (a
// pixel loop of at most one block more than the rect holds), each next one
// `blockSide` pixels on. Returns how many were written into `spans`, which
// has room for every block of the axis.
size_t blockSpans(double firstTile, double pixel, double screenEnd, double scale, double blockSide,
                  BlockSpan* spans)
{
    const double inBlock = std::fmod(firstTile, Side);
    double tile = firstTile - inBlock;
    pixel -= MinimapView::truncate(inBlock * scale);
    const double side = MinimapView::truncate(blockSide);
    size_t count = 0;
    for (; pixel < screenEnd; tile += Side, pixel = MinimapView::truncate(pixel + blockSide)) {
        if (tile < 0 || tile > LastBlockCoordinate)
            continue;
        spans[count++] = {uint32_t(tile) / Side, blockEdge(pixel), blockEdge(pixel + side - 1)};
    }
    return count;
}

} // namespace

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
        // The columns are the same for every row: placed once per view.
        std::array<BlockSpan, BlocksPerRow> columns;
        const size_t columnCount = blockSpans(view.left, view.screenLeft - view.offsetX, view.screenRight, view.scale,
                                              blockSide, columns.data());
        std::array<BlockSpan, BlocksPerRow> rows;
        const size_t rowCount = columnCount == 0 ? 0
                                                 : blockSpans(view.top, view.screenTop - view.offsetY,
                                                              view.screenBottom, view.scale, blockSide, rows.data());
        const Rect source(0, 0, MinimapBlock::Side, MinimapBlock::Side);
        // One hold of the lock for the whole view: workers only read.
        std::lock_guard lock(m_lock);
        const Floor* floor = camera.z < m_floors.size() ? &m_floors[camera.z] : nullptr;
        for (size_t r = 0; floor && r < rowCount; ++r) {
            const BlockSpan& row = rows[r];
            const Floor::Row* blocks = floor->findRow(row.block);
            for (size_t c = 0; blocks && c < columnCount; ++c) {
                const BlockSpan& column = columns[c];
                const MinimapBlockPtr& found = (*blocks)[column.block];
                if (!found)
                    continue;
                MinimapBlock& block = *found;
                if (block.mustUpdate())
                    block.updateImage();
                if (const TexturePtr& texture = block.getTexture())
                    g_drawPool.addTexturedRect(Rect::fromEdges(column.first, row.first, column.last, row.last),
                                               texture, source);
            }
        }
    }
    g_drawPool.setClipRect(savedClip);
}
