#include "view/mapview.h"

#include <algorithm>
#include <cstdlib>

#include "features/gameconfig.h"
#include "world/map.h"
#include "world/tile.h"

MapView::MapView() : m_floors(g_gameConfig.getMapMaxZ() + 1u) {}

void MapView::setCameraPosition(const Position& position)
{
    m_cameraPosition = position;
    m_updateTilesPos = true;
}

void MapView::setVisibleDimension(const Size& dimension)
{
    m_drawDimension = Size(dimension.width() + 3, dimension.height() + 3);
    m_virtualCenterOffset = Point(~static_cast<int>(-m_drawDimension.width() * 0.5),
                                  ~static_cast<int>(-m_drawDimension.height() * 0.5));
    m_updateTilesPos = true;
}

uint8_t MapView::calcFirstVisibleFloor(bool checkFloorsView) const
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    if (m_lockedFirstVisibleFloor != NoLockedFloor)
        return static_cast<uint8_t>(std::min<int>(m_lockedFirstVisibleFloor, maxZ));

    const int seaFloor = g_gameConfig.getMapSeaFloor();
    int z = seaFloor;
    const Position& camera = m_cameraPosition;
    if (camera.isMapPosition()) {
        z = camera.z > seaFloor ? std::max<int>(camera.z - g_gameConfig.getMapAwareUndergroundFloorRange(),
                                                g_gameConfig.getMapUndergroundFloor())
                                : 0;
        if (checkFloorsView) {
            for (int i = -1; i <= 1 && z < camera.z; ++i) {
                for (int j = -1; j <= 1 && z < camera.z; ++j) {
                    const Position cell(camera.x + i, camera.y + j, camera.z);
                    const bool lookPossible = g_map.isLookPossible(cell);
                    if (!(i == 0 && j == 0) && !(std::abs(i) != std::abs(j) && lookPossible))
                        continue;
                    Position upper = cell;
                    Position covering = cell;
                    while (covering.perspectiveUp(1) && upper.up(1) && upper.z >= z) {
                        if (const TilePtr& tile = g_map.getTile(upper); tile && tile->limitsFloorsView(!lookPossible)) {
                            z = upper.z + 1;
                            break;
                        }
                        if (const TilePtr& tile = g_map.getTile(covering); tile && tile->limitsFloorsView(lookPossible)) {
                            z = covering.z + 1;
                            break;
                        }
                    }
                }
            }
        }
    }
    return static_cast<uint8_t>(std::min(z, maxZ));
}

uint8_t MapView::calcLastVisibleFloor() const
{
    int z = g_gameConfig.getMapSeaFloor();
    if (m_cameraPosition.isMapPosition() && m_cameraPosition.z > z)
        z = static_cast<uint8_t>(m_cameraPosition.z + g_gameConfig.getMapAwareUndergroundFloorRange());
    if (m_lockedFirstVisibleFloor != NoLockedFloor)
        z = std::max<int>(z, static_cast<int8_t>(m_lockedFirstVisibleFloor));
    return static_cast<uint8_t>(std::min<int>(z, g_gameConfig.getMapMaxZ()));
}
