/*
 * Draws what lies over the map in the widget: creature information, static and animated texts, and
 * the texts of tiles. Text positions go through toWidgetPoint, which reads m_placement, so the
 * frame's placement has to be set before these passes run. Tiles with texts arrive through
 * onForegroundTile, which takes them for one view only, and wait in a list behind a mutex that
 * drawForeground reads as a copy.
 */
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "features/gameconfig.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "ui/uimanager.h"
#include "view/mapview.h"
#include "view/uimap.h"
#include "world/animatedtext.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/mapviewinformation.h"
#include "world/statictext.h"
#include "world/textsources.h"
#include "world/tile.h"

namespace {

// The id of the game interface's map widget, whose view draws the tiles'
// texts.
constexpr const char* GameMapWidgetId = "gameMapPanel";
// A tile's texts hang a little below its corner.
constexpr int TileTextDrop = 5;

// A point as it is drawn at a scale: divided by it.
Point unscaled(const Point& point, float scale)
{
    if (scale == 1.0f)
        return point;
    // Works out to point / scale, truncated: at scale 2 a coordinate of 100 gives 100 - 0.5 * 100
    // = 50.
    return Point(static_cast<int>(point.x - (1 - 1 / scale) * point.x),
                 static_cast<int>(point.y - (1 - 1 / scale) * point.y));
}

// One tile tighter than the range at left and top, two at right and bottom: with left 8 and right
// 9, x runs from camera.x - 7 to camera.x + 7. The floor is left to the caller.
bool inInformationBox(const Position& at, const Position& camera, const ViewRange& range)
{
    return at.x >= camera.x - (range.left - 1) && at.x <= camera.x + (range.right - 2) &&
        at.y >= camera.y - (range.top - 1) && at.y <= camera.y + (range.bottom - 2);
}

} // namespace

// Each floor of difference shifts the point one tile diagonally: seen from floor 7, a tile on
// floor 6 has dz -1 and lands one tile further left and up. The draw offset counts unstretched
// pixels, so it comes off before the stretch; the widget's corner is added after it.
Point MapView::toWidgetPoint(const Position& position, const Rect& rect) const
{
    const Position& camera = m_placement.camera;
    const int dz = int{position.z} - camera.z;
    return Point(static_cast<int>(((position.x - camera.x + m_virtualCenterOffset.x + dz) * m_tileSize -
                                   m_placement.drawOffset.x) *
                                  m_placement.horizontalStretch) +
                     rect.left(),
                 static_cast<int>(((position.y - camera.y + m_virtualCenterOffset.y + dz) * m_tileSize -
                                   m_placement.drawOffset.y) *
                                  m_placement.verticalStretch) +
                     rect.top());
}

void MapView::drawCreatureInformation()
{
    g_drawPool.scale(g_textSources.getCreatureInformationScale());
    uint32_t flags = Creature::InformationAlways;
    if (m_drawNames)
        flags |= Creature::InformationName;
    if (m_drawHealthBars)
        flags |= Creature::InformationHealthBar;
    if (m_drawManaBar)
        flags |= Creature::InformationManaBar;
    if (m_drawHarmony)
        flags |= Creature::InformationHarmony;

    const Position camera = m_placement.camera;
    Position shifted = camera;
    const bool alwaysTransparent = m_floorViewMode == Kvn::FloorViewModeAlwaysTransparent &&
                                   shifted.perspectiveUp(camera.z - m_floorMin);
    const int transparentRange = g_gameConfig.getTileTransparentFloorViewRange();
    const MapViewInformation information{m_placement.rect,           m_placement.drawOffset,
                                         m_placement.horizontalStretch, m_placement.verticalStretch,
                                         m_placement.scaleFactor,    camera,
                                         m_placement.awareRange};
    for (const CreaturePtr& creature : g_map.knownCreatures()) {
        const TilePtr tile = creature->getTile();
        const Position& at = creature->getPosition();
        // Creatures skipped here do not reach setCovered and keep the covered state they had.
        if (!tile || at.z != camera.z || !inInformationBox(at, camera, m_placement.awareRange))
            continue;
        bool covered = tile->isCovered(alwaysTransparent ? m_floorMin : m_cachedFirstVisibleFloor);
        // The floors above are see-through near the camera, so a covered creature there counts as
        // uncovered: with a range of 2, one that is 2 tiles away on both axes is uncovered, one 3
        // away on either axis stays covered.
        if (alwaysTransparent && covered) {
            Position near = camera;
            if (near.z != at.z)
                near.perspectiveUp(camera.z - at.z);
            covered = !(std::abs(at.x - near.x) <= transparentRange && std::abs(at.y - near.y) <= transparentRange &&
                        at.z == camera.z);
        }
        creature->setCovered(covered);
        creature->drawInformation(information, toFramePoint(at), flags);
    }
}

void MapView::drawForeground(const Rect& rect)
{
    const float staticScale = g_textSources.getStaticTextScale();
    g_drawPool.scale(staticScale);
    // Copies: the texts live on until the pass ends even when taken off meanwhile.
    const std::vector<StaticTextPtr> statics = g_map.getStaticTexts();
    // Static texts are drawn whatever their floor, unlike the animated ones below.
    for (const StaticTextPtr& text : statics) {
        if (text->hasText())
            text->drawText(unscaled(toWidgetPoint(text->getPosition(), rect), staticScale), rect);
    }

    g_drawPool.scale(g_textSources.getAnimatedTextScale());
    const std::vector<AnimatedTextPtr> animated = g_map.getAnimatedTexts();
    for (const AnimatedTextPtr& text : animated) {
        if (text->getPosition().z == m_placement.camera.z)
            text->drawText(toWidgetPoint(text->getPosition(), rect), rect);
    }

    // Tile texts use plain widget points, so the scale of the animated texts must be undone first.
    g_drawPool.scale(1.0f);
    for (const TilePtr& tile : getForegroundTiles()) {
        const Point at = toWidgetPoint(tile->getPosition(), rect);
        tile->drawTexts(Point(at.x, at.y + TileTextDrop));
    }
}

void MapView::addForegroundTile(const TilePtr& tile)
{
    std::lock_guard lock(m_foregroundTilesMutex);
    // Null and tiles already listed are ignored, so one removal is enough to take a tile off.
    if (tile && std::find(m_foregroundTiles.begin(), m_foregroundTiles.end(), tile) == m_foregroundTiles.end())
        m_foregroundTiles.push_back(tile);
}

void MapView::removeForegroundTile(const TilePtr& tile)
{
    std::lock_guard lock(m_foregroundTilesMutex);
    if (const auto it = std::find(m_foregroundTiles.begin(), m_foregroundTiles.end(), tile);
        it != m_foregroundTiles.end())
        m_foregroundTiles.erase(it);
}

void MapView::clearForegroundTiles()
{
    std::lock_guard lock(m_foregroundTilesMutex);
    m_foregroundTiles.clear();
}

// Returning a copy ends the lock before any drawing starts, and the copied pointers keep their
// tiles alive if the list changes meanwhile.
std::vector<TilePtr> MapView::getForegroundTiles() const
{
    std::lock_guard lock(m_foregroundTilesMutex);
    return m_foregroundTiles;
}

void MapView::onForegroundTile(const TilePtr& tile)
{
    const UIWidgetPtr root = g_ui.getRootWidget();
    const UIWidgetPtr widget = root ? root->recursiveGetChildById(GameMapWidgetId) : nullptr;
    // Without a root or the widget, or with a widget of another type, this is null and the tile is
    // not added.
    const auto* map = dynamic_cast<const UIMap*>(widget.get());
    if (map && map->getMapView().get() == this)
        addForegroundTile(tile);
}
