#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/spinlock.h"
#include "graphics/declarations.h"
#include "stdext/color.h"
#include "stdext/geometry.h"
#include "world/declarations.h"
#include "world/position.h"

enum MinimapTileFlags : uint8_t
{
    MinimapTileWasSeen = 1,
    MinimapTileNotPathable = 2,
    MinimapTileNotWalkable = 4
};

// What the minimap knows of one map tile: flags, a colour of the 6 x 6 x 6
// cube (255 for none) and the ground speed in tens.
struct MinimapTile
{
    uint8_t flags{0};
    uint8_t color{255};
    uint8_t speed{10};

    bool hasFlag(uint8_t flag) const { return (flags & flag) != 0; }
    int getSpeed() const { return speed * 10; }
    bool operator==(const MinimapTile&) const = default;
};
static_assert(sizeof(MinimapTile) == 3, "the cache file stores tiles as three bytes");

// 64 x 64 tiles, saved and compressed as one unit.
class MinimapBlock
{
public:
    static constexpr int Side = 64;
    static constexpr int TileCount = Side * Side;
    static constexpr size_t Bytes = TileCount * sizeof(MinimapTile);

    static int getTileIndex(int x, int y) { return (y % Side) * Side + x % Side; }
    MinimapTile& getTile(int x, int y) { return m_tiles[getTileIndex(x, y)]; }
    const MinimapTile& getTile(int x, int y) const { return m_tiles[getTileIndex(x, y)]; }
    void updateTile(int x, int y, const MinimapTile& tile);
    std::array<MinimapTile, TileCount>& getTiles() { return m_tiles; }
    const std::array<MinimapTile, TileCount>& getTiles() const { return m_tiles; }

    Size getSize() const { return Size(Side, Side); }
    // Colours changed since the drawing built the block's picture.
    bool mustUpdate() const { return m_mustUpdate; }
    void setMustUpdate(bool mustUpdate) { m_mustUpdate = mustUpdate; }
    void requestImage() { m_mustUpdate = true; }
    // When asked to: the tiles' colours as a picture (minimapdraw.cpp). The
    // texture is made here, on the drawing thread, and uploaded by the main
    // thread when it is first drawn; a block of unexplored tiles only has none.
    void updateImage();
    // Null while no tile has a colour other than unexplored.
    const TexturePtr& getTexture() const { return m_texture; }
    // Every tile clean, no picture, nothing to rebuild.
    void clean();
    void fill(const MinimapTile& tile);
    // Holds data from play or from the cache file: only such blocks are saved.
    bool wasSeen() const { return m_wasSeen; }
    void justSaw() { m_wasSeen = true; }

private:
    std::array<MinimapTile, TileCount> m_tiles{};
    TexturePtr m_texture;
    bool m_mustUpdate{true};
    bool m_wasSeen{false};
};
using MinimapBlockPtr = std::shared_ptr<MinimapBlock>;

// `g_minimap`: per floor a sparse record of the tiles seen in play, which
// the map keeps current, path finding reads and Lua keeps in a KZMM cache
// file. One spin lock guards the floors: workers read them while the logic
// thread writes.
class Minimap
{
public:
    static constexpr uint16_t KzmmVersion = 1;
    // Zlib's bound for one block's bytes: no record written holds more.
    static constexpr size_t MaxBlockRecordSize = 12304;

    // Makes the floors up to "max-z"; positions above hold nothing.
    void init();
    void terminate();
    void clean();

    // The state of a map tile, or of its absence when `tile` is null.
    void updateTile(const Position& position, const TilePtr& tile);
    // The default tile where no block holds the position.
    MinimapTile getTile(const Position& position) const;
    std::pair<MinimapBlockPtr, MinimapTile> getTileEx(const Position& position) const;
    // Null for a floor above "max-z".
    MinimapBlockPtr getOrCreateBlock(const Position& position);
    bool hasBlock(const Position& position) const;

    // Paints a PNG's colours into the tiles that hold no seen data; false
    // for a file that is no PNG. Throws when the file cannot be read.
    bool loadImage(const std::string& file, const Position& topLeft, float colorFactor);
    void saveImage(const std::string& /*file*/, const Rect& /*rect*/) {}
    bool loadKzmm(const std::string& file);
    void saveKzmm(const std::string& file);

    // Blocks in a row of the map (and rows in a floor).
    static constexpr uint32_t BlocksPerRow = 1024;

    static uint32_t getBlockIndex(const Position& position)
    {
        return (position.y / MinimapBlock::Side) * BlocksPerRow + position.x / MinimapBlock::Side;
    }
    static Position blockIndexToPosition(uint32_t index, uint8_t z)
    {
        return Position((index % BlocksPerRow) * MinimapBlock::Side, (index / BlocksPerRow) * MinimapBlock::Side, z);
    }
    // The position of the block's first tile.
    static Position blockOrigin(const Position& position)
    {
        return Position(position.x - position.x % MinimapBlock::Side, position.y - position.y % MinimapBlock::Side,
                        position.z);
    }
    static int tileIndex(const Position& position) { return MinimapBlock::getTileIndex(position.x, position.y); }

    // The drawing keeps a block's edges within this of 0, and the position
    // anchors a widget's: there a rect's size and the edge after its last
    // pixel (a quad's far corner) fit in 32 bits.
    static constexpr int32_t EdgeLimit = (1 << 30) - 1;

    // Into the current pool, clipped to `screenRect`: the background, then
    // the picture of every block there is around `camera`, a tile being
    // `scale` pixels wide (minimapdraw.cpp).
    void draw(const Rect& screenRect, const Position& camera, float scale, const Color& color);

    // Between pixels of a view of `screenRect` around `camera` and map
    // positions (minimaptransforms.cpp). Each computes in 64 bits and
    // saturates to 32: scales far from 1 stay defined.
    // The tiles the view shows; the width truncated, the height rounded up.
    static Rect calcTileRect(const Rect& screenRect, const Position& camera, float scale);
    // The pixel of the tile's centre; (-1, -1) off the camera's floor.
    static Point getTilePoint(const Position& position, const Rect& screenRect, const Position& camera, float scale);
    // The invalid position for an empty rect.
    static Position getTilePosition(const Point& point, const Rect& screenRect, const Position& camera, float scale);
    // A sprite's size at the scale around the tile's point; (0, 0, -1, -1)
    // off the camera's floor.
    static Rect getTileRect(const Position& position, const Rect& screenRect, const Position& camera, float scale);

private:
    // A floor's blocks row by row: a row's slots are made with its first
    // block, so that the drawing finds a row once and its blocks in place.
    class Floor
    {
    public:
        using Row = std::array<MinimapBlockPtr, BlocksPerRow>;

        // Null while the row holds no block.
        const Row* findRow(uint32_t row) const { return row < m_rows.size() ? m_rows[row].get() : nullptr; }
        const MinimapBlockPtr* find(uint32_t index) const
        {
            const Row* row = findRow(index / BlocksPerRow);
            return row ? &(*row)[index % BlocksPerRow] : nullptr;
        }
        MinimapBlockPtr& operator[](uint32_t index);
        // Every block, in the order of their indices.
        template<typename Visit>
        void forEach(Visit&& visit) const
        {
            for (uint32_t row = 0; row < m_rows.size(); ++row)
                for (uint32_t column = 0; m_rows[row] && column < BlocksPerRow; ++column)
                    if (const MinimapBlockPtr& block = (*m_rows[row])[column])
                        visit(row * BlocksPerRow + column, block);
        }
        void clear() { m_rows.clear(); }

    private:
        std::vector<std::unique_ptr<Row>> m_rows;
    };

    // The caller holds the lock.
    MinimapBlockPtr& blockAt(uint8_t z, uint32_t index);
    void readKzmm(const std::string& file);
    std::string writeKzmm();

    std::vector<Floor> m_floors;
    mutable SpinLock m_lock;
};

extern Minimap& g_minimap;
