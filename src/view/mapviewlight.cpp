/*
 * Decides whether lights are drawn and how dark the surroundings are, and feeds a frame's light
 * sources and blockers to the light view. updateLight joins the map's light, the camera's depth
 * and the view's minimum, then switches the light pool to match. drawLights follows the floor
 * order of drawMap, entering each floor's blockers before its own lights.
 */
#include <algorithm>
#include <cstdlib>

#include "features/gameconfig.h"
#include "things/thingtype.h"
#include "view/lightview.h"
#include "view/mapview.h"
#include "world/map.h"
#include "world/missile.h"
#include "world/tile.h"

namespace {

// Below the sea floor no daylight reaches: darkness of white light.
constexpr Light Underground{0, 215};

} // namespace

void MapView::updateLight()
{
    Light light = g_map.getLight();
    if (getCameraPosition().z > g_gameConfig.getMapSeaFloor())
        light = Underground;
    // A minimum of 0.1 gives 25 of 255. It acts as a floor underground too, where the intensity is
    // otherwise 0.
    const auto ambient = static_cast<uint8_t>(m_minimumAmbientLight * 255);
    light.intensity = std::max(ambient, light.intensity);
    // Has to be read before the new ambient light is set, because isDrawingLights depends on the
    // light view's state.
    const bool wasDrawing = isDrawingLights();
    m_lightView->setAmbientLight(light);
    // The light blockers are collected only while lights are drawn.
    if (!wasDrawing && isDrawingLights())
        m_rebuildVisibleTiles = true;
    m_lightView->setPoolEnabled(isDrawingLights());
}

bool MapView::isDrawingLights() const
{
    return m_drawLights.load(std::memory_order_relaxed) && m_lightView->isActive();
}

void MapView::setDrawLights(bool draw)
{
    m_drawLights.store(draw, std::memory_order_relaxed);
    if (draw) {
        resizeLightView();
        // The light blockers are collected only while lights are drawn.
        m_rebuildVisibleTiles = true;
    }
    updateLight();
}

void MapView::resizeLightView()
{
    const AwareRange& aware = g_map.getAwareRange();
    // With an aware range of left 8 and top 6 this is 17 x 13. If the draw area exceeds either
    // side, its size replaces both.
    Size size(2 * aware.left + 1, 2 * aware.top + 1);
    if (m_drawDimension.width() > size.width() || m_drawDimension.height() > size.height())
        size = m_drawDimension;
    m_lightView->resize(size, m_tileSize);
}

void MapView::drawLights()
{
    const Tile::LocalPlayerScope localPlayer;
    LightView& lights = *m_lightView;
    const Position camera = m_placement.camera;
    const int transparentRange = g_gameConfig.getTileTransparentFloorViewRange();
    // Deeper floors first: a higher floor's blocker hides what lies below it.
    for (int z = static_cast<int8_t>(m_floorMax); z >= static_cast<int8_t>(m_floorMin); --z) {
        if (z < 0 || z >= static_cast<int>(m_floors.size()))
            continue;
        const float level = isFloorFading() ? getFadeLevel(static_cast<uint8_t>(z)) : 1.0f;
        // As in drawMap, a fully faded floor ends the loop, since those after it lie higher.
        if (level == 0.0f)
            break;
        Position shifted = camera;
        const bool alwaysTransparent = m_floorViewMode == Kvn::FloorViewModeAlwaysTransparent &&
                                       z < m_cachedFirstVisibleFloor && shifted.perspectiveUp(camera.z - z);
        // A floor fading out blocks nothing.
        if (!(m_floorFadeDirection == FadeDisappearing && level != 1.0f)) {
            for (const TilePtr& tile : m_floors[z].lightBlocking) {
                const Position& at = tile->getPosition();
                // Tiles that drawMap shows see-through around the camera let light pass as well.
                if (alwaysTransparent && at.z == shifted.z && std::abs(at.x - shifted.x) <= transparentRange &&
                    std::abs(at.y - shifted.y) <= transparentRange)
                    continue;
                lights.blockLightAt(toFramePoint(at));
            }
        }
        for (const TilePtr& tile : m_floors[z].tiles)
            tile->drawLight(toFramePoint(tile->getPosition()), &lights);
        for (const MissilePtr& missile : g_map.getFloorMissiles(static_cast<uint8_t>(z)))
            missile->draw(toFramePoint(missile->getPosition()), false, &lights);
    }
}
