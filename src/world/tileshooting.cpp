// Whether the local player can shoot at a tile: from where its walk will
// have taken it, within the distance, along a clear line of sight.
#include <algorithm>
#include <cstdlib>

#include "world/creature.h"
#include "world/localplayer.h"
#include "world/map.h"
#include "world/tile.h"
#include "world/worldlookups.h"

bool Tile::canShoot(int distance) const
{
    const LocalPlayerPtr player = g_worldLookups.findLocalPlayer();
    if (!player)
        return false;
    const Position from = player->getLastPredictedPosition();
    const int reach = std::max(std::abs(from.x - m_position.x), std::abs(from.y - m_position.y));
    if (distance > 0 && distance < reach)
        return false;
    return g_map.isSightClear(from, m_position);
}

bool Creature::canShoot(int distance) const
{
    const TilePtr tile = getTile();
    return tile && tile->canShoot(distance);
}
