/*
 * Keeps the minimap's record of tiles, in blocks that are made when a position is first written.
 * updateTile boils a map tile down to flags, colour and speed and stores them in its block;
 * getTile and hasBlock read through getTileEx, which makes no block. The lock covers the floors'
 * tables, and the block is then used through a shared pointer.
 */
#include "world/minimap.h"

#include <algorithm>
#include <mutex>

#include "core/global.h"
#include "features/gameconfig.h"
#include "world/tile.h"

namespace {
Global<Minimap> s_minimap;
}
Minimap& g_minimap = s_minimap.object;

void MinimapBlock::updateTile(int x, int y, const MinimapTile& tile)
{
    MinimapTile& stored = getTile(x, y);
    // The block's picture shows colours only, so new flags or speed alone do not have it rebuilt.
    if (stored.color != tile.color)
        m_mustUpdate = true;
    stored = tile;
    m_wasSeen = true;
}

void Minimap::init()
{
    std::lock_guard lock(m_lock);
    m_floors.clear();
    m_floors.resize(g_gameConfig.getMapMaxZ() + 1u);
}

void Minimap::terminate()
{
    clean();
}

void Minimap::clean()
{
    std::lock_guard lock(m_lock);
    // The floors themselves stay, so new blocks can be made afterwards without another init.
    for (Floor& floor : m_floors)
        floor.clear();
}

// Makes the row on first use: index 2050 is column 2 of row 2. Growing `m_rows` moves only the
// pointers to rows, so slots handed out earlier stay where they are.
MinimapBlockPtr& Minimap::Floor::operator[](uint32_t index)
{
    const uint32_t row = index / BlocksPerRow;
    if (row >= m_rows.size())
        m_rows.resize(row + 1);
    if (!m_rows[row])
        m_rows[row] = std::make_unique<Row>();
    return (*m_rows[row])[index % BlocksPerRow];
}

MinimapBlockPtr& Minimap::blockAt(uint8_t z, uint32_t index)
{
    return m_floors[z][index];
}

MinimapBlockPtr Minimap::getOrCreateBlock(const Position& position)
{
    if (!position.isMapPosition())
        return nullptr;
    std::lock_guard lock(m_lock);
    if (position.z >= m_floors.size())
        return nullptr;
    MinimapBlockPtr& block = blockAt(position.z, getBlockIndex(position));
    if (!block)
        block = std::make_shared<MinimapBlock>();
    return block;
}

std::pair<MinimapBlockPtr, MinimapTile> Minimap::getTileEx(const Position& position) const
{
    MinimapBlockPtr block;
    if (position.isMapPosition()) {
        std::lock_guard lock(m_lock);
        if (position.z < m_floors.size()) {
            // find makes neither row nor block, so asking about unknown places costs no memory.
            if (const MinimapBlockPtr* found = m_floors[position.z].find(getBlockIndex(position)))
                block = *found;
        }
    }
    if (!block)
        return {nullptr, MinimapTile{}};
    const MinimapTile tile = block->getTile(position.x, position.y);
    return {std::move(block), tile};
}

MinimapTile Minimap::getTile(const Position& position) const
{
    return getTileEx(position).second;
}

bool Minimap::hasBlock(const Position& position) const
{
    return getTileEx(position).first != nullptr;
}

void Minimap::updateTile(const Position& position, const TilePtr& tile)
{
    // A tile that is gone blocks the way until it is seen again.
    MinimapTile state{MinimapTileNotPathable | MinimapTileNotWalkable, 255, 10};
    if (tile) {
        state.color = tile->getMinimapColor();
        // Assigned, not added: this drops the two blocking flags that stand for a missing tile.
        state.flags = MinimapTileWasSeen;
        if (!tile->isWalkable(true))
            state.flags |= MinimapTileNotWalkable;
        if (!tile->isPathable())
            state.flags |= MinimapTileNotPathable;
        // Rounded up to tens and capped to fit a byte: 101 is stored as 11 and read back as 110,
        // and 3000 is stored as 255.
        state.speed = static_cast<uint8_t>(std::min((tile->getGroundSpeed() + 9) / 10, 255));
    }
    if (const MinimapBlockPtr block = getOrCreateBlock(position))
        block->updateTile(position.x, position.y, state);
}
