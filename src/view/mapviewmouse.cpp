/*
 * Turns mouse pixels into map positions and keeps the highlighted tile and the cursor shape in
 * step with them. updateRect refreshes the map's placement in its widget, sends the mouse through
 * getPosition and calls onCursorChange when the hovered position differs. A change of the modifier
 * enters at the same point with the stored m_hoverPosition. The cursor choice, and the highlight
 * while the modifier is held, search the floors with getTopmostTile, which relies on the floor
 * range left by the last rebuild.
 */
#include <cstdlib>

#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "platform/inputevent.h"
#include "platform/platformwindow.h"
#include "ui/mouse.h"
#include "view/mapview.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/thing.h"
#include "world/tile.h"

namespace {

constexpr uint32_t HighlightModifier = 4;
constexpr uint8_t SelectExact = 1;
constexpr uint8_t SelectTopmost = 2;
constexpr int QuickLootFeature = 19;

// The window's pixels per UI pixel; X11 has no scaled output.
constexpr int PixelScale = 1;

float poolScale()
{
    const DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
    return pool ? pool->getScaleFactor() : 1.0f;
}

} // namespace

// Picks the part of the drawn map that a widget of this size shows. The margin around the visible
// tiles counts in whole tiles: 18 drawn and 15 visible give (18 - 15 - 1) * 0.5 = 1, so ox starts
// at 32 with 32-pixel tiles.
Rect MapView::calcSourceRect(const Size& size) const
{
    const int visibleWidth = m_visibleDimension.width();
    const int visibleHeight = m_visibleDimension.height();
    int ox = static_cast<int>(static_cast<int>((m_drawDimension.width() - visibleWidth - 1) * 0.5) * m_tileSize);
    int oy = static_cast<int>(static_cast<int>((m_drawDimension.height() - visibleHeight - 1) * 0.5) * m_tileSize);
    const float scale = poolScale();
    // A followed creature's walk offset takes precedence over m_pixelOffset; either is scaled as
    // the map pool is and cut to whole pixels.
    if (isFollowingCreature()) {
        const Point& walk = m_followingCreature->getWalkOffset();
        ox += static_cast<int>(walk.x * scale);
        oy += static_cast<int>(walk.y * scale);
    } else if (m_pixelOffset != Point(0, 0)) {
        ox += static_cast<int>(m_pixelOffset.x * scale);
        oy += static_cast<int>(m_pixelOffset.y * scale);
    }
    const int w = visibleWidth * m_tileSize;
    const int h = visibleHeight * m_tileSize;
    int fitW = w;
    int fitH = h;
    // Crops one side to the widget's proportions. With w = 480, h = 352 and an 800 x 600 widget,
    // wide is 469, so the width shrinks and the height stays. An empty size skips the division and
    // keeps the full area.
    if (size.width() != 0 && size.height() != 0) {
        const int wide = size.width() * h / size.height();
        if (wide <= w)
            fitW = wide;
        else
            fitH = size.height() * w / size.width();
    }
    // The crop stays centred: 11 spare pixels move the left edge by 5.
    const int x1 = ox + (w - fitW) / 2;
    const int y1 = oy + (h - fitH) / 2;
    return Rect(x1, y1, fitW, fitH);
}

void MapView::updateRect(const Rect& rect)
{
    // A moved camera needs new tile lists, which preLoad builds, and a new layout even in an
    // unchanged rectangle; m_layoutDirty gets it past the return below.
    if (const Position camera = getCameraPosition(); camera != m_placement.camera) {
        m_placement.camera = camera;
        m_rebuildVisibleTiles = true;
        m_layoutDirty = true;
    }
    if (rect == m_placement.rect && !m_layoutDirty)
        return;
    m_layoutDirty = false;
    m_placement.rect = rect;
    m_placement.sourceRect = calcSourceRect(rect.size());
    m_placement.drawOffset = m_placement.sourceRect.topLeft();
    m_placement.horizontalStretch = static_cast<float>(rect.width()) / m_placement.sourceRect.width();
    m_placement.verticalStretch = static_cast<float>(rect.height()) / m_placement.sourceRect.height();

    Point mouse = g_window.getMousePosition();
    // Amounts to dividing by the density: at 2.0, x = 300 becomes 300 - 300 * 0.5 = 150.
    if (const float density = g_window.getDisplayDensity(); density != 1.0f) {
        mouse = Point(static_cast<int>(mouse.x - mouse.x * (1.0f - 1.0f / density)),
                      static_cast<int>(mouse.y - mouse.y * (1.0f - 1.0f / density)));
    }
    mouse = mouse * PixelScale;
    if (const Position position = getPosition(mouse); position != m_hoverPosition) {
        // Kept because onKeyboardModifiers and the tile rebuild use it again without asking for
        // the mouse.
        m_hoverPosition = position;
        onCursorChange(position);
    }
}

// Position() is the answer for a point outside the map's rectangle, a tile size of zero or a
// camera that is off the map.
Position MapView::getPosition(const Point& point) const
{
    const Point q = point * PixelScale;
    const Rect& rect = m_placement.rect;
    if (!rect.contains(q) || m_tileSize == 0)
        return Position();
    const Point rel = q - rect.topLeft();
    const Position camera = getCameraPosition();
    if (!camera.isMapPosition())
        return Position();
    const Rect source = calcSourceRect(rect.size());
    // Widget pixels become source pixels, then tiles: 480 source pixels over a 960-pixel widget
    // turn rel.x = 500 into 250, and with source.left() = 32 and 32-pixel tiles, tx = 282 / 32 =
    // 8.
    const auto fx = static_cast<int>(static_cast<float>(source.width()) / rect.width() * rel.x);
    const auto fy = static_cast<int>(static_cast<float>(source.height()) / rect.height() * rel.y);
    const int tx = (fx + source.left()) / m_tileSize;
    const int ty = (fy + source.top()) / m_tileSize;
    const int x = camera.x + m_virtualCenterOffset.x + 2 - m_drawDimension.width() + tx;
    const int y = camera.y + m_virtualCenterOffset.y + 2 - m_drawDimension.height() + ty;
    if (x < 0 && y < 0)
        return Position();
    const Position result(x, y, camera.z);
    return result == Position() ? Position() : result;
}

// Takes its position by value because the search moves it from floor to floor.
TilePtr MapView::getTopmostTile(Position position) const
{
    if (position == Position())
        return nullptr;
    const Position& last = m_lastRebuildCameraPosition;
    // Near the camera in this mode, the camera floor's own tile wins over anything drawn above it.
    if (m_floorViewMode == Kvn::FloorViewModeAlwaysTransparent && position.z == last.z) {
        const int range = g_gameConfig.getTileTransparentFloorViewRange();
        if (std::abs(position.x - last.x) <= range && std::abs(position.y - last.y) <= range)
            return g_map.getTile(position);
    }
    // Starts at the highest visible floor and steps down along the line of sight: for z = 7 and a
    // first visible floor of 5 it moves up 2, then tries 5, 6, 7 and on to m_floorMax.
    position.perspectiveUp(position.z - m_cachedFirstVisibleFloor);
    for (int floor = m_cachedFirstVisibleFloor; floor <= m_floorMax; ++floor) {
        // On the camera's floor any existing tile will do; on the others it must be clickable, or
        // the search goes on below.
        if (const TilePtr& tile = g_map.getTile(position); tile && (position.z == last.z || tile->isClickable()))
            return tile;
        position.perspectiveDown(1);
    }
    return nullptr;
}

void MapView::updateHighlightTile(const Position& position)
{
    if (!m_drawHighlightTarget)
        return;
    m_highlightedTile = m_modifierHeld ? getTopmostTile(position) : g_map.getTile(position);
    if (m_highlightedTile)
        m_highlightedTile->select(m_modifierHeld ? SelectTopmost : SelectExact);
}

void MapView::resetHighlight()
{
    if (m_highlightedTile)
        m_highlightedTile->unselect();
    m_highlightedTile = nullptr;
}

void MapView::onCursorChange(const Position& position)
{
    // The old tile has to be unselected before m_highlightedTile is overwritten, or its selection
    // would stay.
    resetHighlight();
    updateHighlightTile(position);
    if (g_mouse.isCursorChanged())
        return;
    // False for a name without a cursor lets the caller try its next choice: a monster without an
    // "attack" cursor can still end up with "walk".
    const auto apply = [](const char* name) {
        const int id = g_mouse.getCursorId(name);
        if (id < 0)
            return false;
        g_window.setMouseCursor(id);
        return true;
    };
    if (m_cursorAnimations) {
        if (const TilePtr tile = getTopmostTile(position)) {
            const ThingPtr creature = tile->getTopCreature();
            if (creature && creature->isMonster() && apply("attack"))
                return;
            if (creature && creature->isNpc() && apply("talk"))
                return;
            const ThingPtr use = tile->getTopUseThing();
            if (use && (use->isContainer() || use->isLyingCorpse())) {
                const bool quickLoot = use->isLyingCorpse() && g_gameFeatures.getFeature(QuickLootFeature);
                if (apply(quickLoot ? "quicklootcursor" : "containercursor"))
                    return;
            }
            if (use && use->isUsable() && apply("pointinghand"))
                return;
            if (tile->isWalkable() && apply("walk"))
                return;
        }
    }
    if (const int id = g_mouse.getCursorId("default"); id >= 0)
        g_window.setMouseCursor(id);
    else
        g_window.restoreMouseCursor();
}

void MapView::onKeyboardModifiers(const InputEvent& event)
{
    const bool held = (event.keyboardModifiers & HighlightModifier) != 0;
    if (held == m_modifierHeld)
        return;
    // The position is the same, but the modifier decides which tile is highlighted, so the
    // highlight is redone.
    m_modifierHeld = held;
    onCursorChange(m_hoverPosition);
}
