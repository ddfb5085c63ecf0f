/*
 * Records a view's map frame and prepares its replay. drawMap walks the floors from the deepest up
 * and records tiles, missiles and the shadow into the current pool; registerEvents then adds an
 * action that, when run, installs the hooks around the drawing of the map pool. The hook before
 * it, beforeMapDraw, advances the shader fade under m_shaderMutex and sets the uniforms.
 * s_shownView remembers which view installed the hooks last, and releaseMapPools clears the pools
 * only if that is still the leaving view.
 */
#include <cstdlib>

#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolhash.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "platform/platformwindow.h"
#include "view/mapview.h"
#include "world/map.h"
#include "world/missile.h"
#include "world/thing.h"
#include "world/tile.h"

namespace {

constexpr float OpaqueBelowTransparentRange = 0.7f;
constexpr float InsideTransparentRange = 0.16f;
constexpr uint8_t ShadowDrawOrder = 4;
constexpr float DrawnAsFaded = 0.99f;

// Main thread: the view whose frames the map pools show, its hooks set.
std::weak_ptr<MapView> s_shownView;

} // namespace

// Frame buffer pixels, before any stretch. With tile size 32, a centre offset of (7, 5) and a
// position 2 right and 1 down of the reference, the point is (9 * 32, 6 * 32) = (288, 192); one
// floor higher, dz is -1 and it becomes (256, 160).
Point MapView::toFramePoint(const Position& position, const Position& reference) const
{
    const int dz = int{position.z} - reference.z;
    return Point((position.x - reference.x + m_virtualCenterOffset.x + dz) * m_tileSize,
                 (position.y - reference.y + m_virtualCenterOffset.y + dz) * m_tileSize);
}

void MapView::drawMap()
{
    const Tile::LocalPlayerScope localPlayer;
    DrawPool* pool = g_drawPool.getCurrentPool();
    const Position camera = m_placement.camera;
    const bool fading = isFloorFading();
    const int transparentRange = g_gameConfig.getTileTransparentFloorViewRange();
    // Signed counting lets the loop end when m_floorMin is 0: z reaches -1, which an unsigned
    // counter could not hold.
    for (int z = static_cast<int8_t>(m_floorMax); z >= static_cast<int8_t>(m_floorMin); --z) {
        if (z < 0 || z >= static_cast<int>(m_floors.size()))
            continue;
        if (fading) {
            const float level = getFadeLevel(static_cast<uint8_t>(z));
            // The floors after this one lie higher: they are gone too.
            if (level == 0.0f)
                break;
            if (level < DrawnAsFaded)
                pool->setOpacity(level);
        }
        Position shifted = camera;
        // The camera is moved up to floor z, so that the distances below are measured around the
        // spot the camera has on that floor. This mode and fading exclude each other, so their
        // opacities never mix.
        const bool alwaysTransparent = m_floorViewMode == Kvn::FloorViewModeAlwaysTransparent &&
                                       z < m_cachedFirstVisibleFloor && shifted.perspectiveUp(camera.z - z);

        const std::vector<TilePtr>& tiles = m_floors[z].tiles;
        for (size_t i = 0; i < tiles.size(); ++i) {
            Tile::prefetchForDraw(tiles, i);
            const TilePtr& tile = tiles[i];
            uint32_t flags = TileDrawThings;
            if (!m_drawViewportEdge && !tile->canRender(flags, camera, m_viewport))
                continue;
            const Position& at = tile->getPosition();
            if (alwaysTransparent) {
                Position near = shifted;
                if (near.z != at.z)
                    near.perspectiveUp(near.z - at.z);
                const bool inside = std::abs(at.x - near.x) <= transparentRange &&
                                    std::abs(at.y - near.y) <= transparentRange && at.z == shifted.z;
                pool->setOpacity(inside ? InsideTransparentRange : OpaqueBelowTransparentRange);
                tile->draw(toFramePoint(at), flags, nullptr);
                // Restored after each tile, so the floor's missiles and the next floor start
                // opaque.
                pool->setOpacity(1.0f);
            } else {
                tile->draw(toFramePoint(at), flags, nullptr);
            }
        }

        for (const MissilePtr& missile : g_map.getFloorMissiles(static_cast<uint8_t>(z)))
            missile->draw(toFramePoint(missile->getPosition()), true, nullptr);

        // Deeper floors are already recorded when the floor just below the camera is done, so one
        // rectangle darkens them all and leaves the camera's floor untouched.
        if (m_shadowFloorIntensity > 0.0f && z == camera.z + 1) {
            pool->setOpacity(m_shadowFloorIntensity, true);
            pool->setDrawOrder(ShadowDrawOrder);
            g_drawPool.addFilledRect(m_frameBufferRect, Color::black);
            pool->setDrawOrder(0);
        }
        if (fading)
            pool->setOpacity(1.0f);
        // A higher floor always covers a deeper one.
        pool->flush();
    }

    const Point mouse = g_window.getMousePosition();
    // The crosshair needs the mouse over the map. Once the mouse has left, a remaining highlight
    // is dropped together with the hover position.
    if (m_placement.rect.contains(mouse)) {
        if (m_crosshairTexture && m_hoverPosition.isMapPosition()) {
            const Point at = toFramePoint(m_hoverPosition);
            g_drawPool.addTexturedRect(Rect(at.x, at.y, m_tileSize, m_tileSize), m_crosshairTexture);
        }
    } else if (m_highlightedTile) {
        m_hoverPosition = Position();
        resetHighlight();
    }
}

void MapView::registerEvents()
{
    // The part of the frame buffer shown moves without the frame's draws
    // while the camera walks or scrolls: the pool must hand such a frame
    // over too.
    uint64_t placement = drawpoolhash::rect(m_placement.sourceRect);
    drawpoolhash::combine(placement, drawpoolhash::rect(m_placement.rect));
    drawpoolhash::combine(placement, drawpoolhash::point(Point(m_placement.camera.x, m_placement.camera.y)));
    drawpoolhash::combine(placement, drawpoolhash::number(m_placement.camera.z));
    // Camera and source are captured by value because m_placement may already belong to a later
    // frame when the action runs. The captured shared pointer keeps the view alive until the hooks
    // are replaced or cleared.
    g_drawPool.getCurrentPool()->addAction([view = shared_from_this(), camera = m_placement.camera,
                                            source = m_placement.sourceRect] {
        DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
        if (!pool)
            return;
        s_shownView = view;
        pool->setOnBeforeDraw([view, camera, source] { view->beforeMapDraw(camera, source); });
        // The shader and opacity set before the draw would otherwise stay on for whatever is
        // painted next.
        pool->setOnAfterDraw([] {
            g_painter.resetShaderProgram();
            g_painter.resetOpacity();
        });
    }, placement | 1);
}

void MapView::releaseMapPools()
{
    // A weak pointer, so the waiting task does not prolong the view's life; if the view is gone by
    // then, there is nothing to do.
    g_mainDispatcher.post([leaving = weak_from_this()] {
        const MapViewPtr view = leaving.lock();
        if (!view || s_shownView.lock() != view)
            return;
        s_shownView.reset();
        for (const DrawPoolType type : {DrawPoolType::MAP, DrawPoolType::CREATURE_INFORMATION, DrawPoolType::LIGHT,
                                        DrawPoolType::FOREGROUND_MAP}) {
            if (DrawPool* pool = g_drawPool.get(type))
                pool->clearShown();
        }
    });
}

void MapView::beforeMapDraw(const Position& camera, const Rect& source)
{
    float opacity = 1.0f;
    PainterShaderProgramPtr shader;
    Position start;
    {
        // The lock covers only the fade state. Shader and start position are copied out, so
        // binding and uniforms run without it.
        std::lock_guard lock(m_shaderMutex);
        ShaderState& state = m_shaderState;
        if (!state.switchDone && state.fadeOut > 0.0f) {
            // fadeOut is in seconds: with 0.5, after 250 ms the opacity is 1 - 0.25 / 0.5 = 0.5.
            // Below zero the next shader takes over and the restarted timer begins its fade-in.
            opacity = 1.0f - state.fadeTimer.ticksElapsed() / 1000.0f / state.fadeOut;
            if (opacity < 0.0f) {
                state.shader = state.nextShader;
                state.nextShader = nullptr;
                state.switchDone = true;
                state.fadeTimer.restart();
            }
        }
        // The timer keeps running after the fade-in, so the cap holds the opacity at 1 from then
        // on.
        if (state.switchDone && state.shader && state.fadeIn > 0.0f)
            opacity = std::min(1.0f, state.fadeTimer.ticksElapsed() / 1000.0f / state.fadeIn);
        shader = state.shader;
        start = state.startPosition;
    }
    if (shader) {
        const DrawPool* pool = g_drawPool.get(DrawPoolType::MAP);
        const Size buffer = pool ? pool->getFrameBufferSize() : Size(1, 1);
        // At least 1, since the uniforms below divide by both sides.
        const float width = std::max(1, buffer.width());
        const float height = std::max(1, buffer.height());
        const Point centre = source.center();
        shader->bind();
        // The y axis is flipped: a centre a quarter down the buffer becomes 0.75.
        shader->setUniformValue(PainterShaderProgram::MapCenterCoordUniform, centre.x / width, 1.0f - centre.y / height);
        // Both parts are divided by the height, so a step of one tile changes either by the same
        // amount.
        shader->setUniformValue(PainterShaderProgram::MapGlobalCoordUniform,
                                (camera.x - m_drawDimension.width() / 2) * static_cast<float>(m_tileSize) / height,
                                (m_drawDimension.height() / 2 - camera.y) * static_cast<float>(m_tileSize) / height);
        shader->setUniformValue(PainterShaderProgram::MapZoomUniform, pool ? pool->getScaleFactor() : 1.0f);
        // The camera's way since the start position, with each floor changed counted as one tile
        // on both axes, as in toFramePoint.
        const int dz = int{camera.z} - start.z;
        shader->setUniformValue(PainterShaderProgram::MapWalkoffsetUniform,
                                (camera.x - start.x + m_virtualCenterOffset.x + dz) * static_cast<float>(m_tileSize) / width,
                                -(camera.y - start.y + m_virtualCenterOffset.y + dz) * static_cast<float>(m_tileSize) / height);
        g_painter.setShaderProgram(shader);
    }
    g_painter.setOpacity(opacity);
}

void MapView::onTileUpdate(const Position& position, const ThingPtr& thing, TileChange change)
{
    // Taking away something opaque may uncover other tiles, which needs a new check of what is
    // covered; a cleaned tile asks for a whole rebuild, and the highlight must not hold on to it.
    if (thing && thing->isOpaque() && change == TileChange::Removed) {
        m_recheckCovered = true;
    } else if (change == TileChange::Cleaned) {
        if (m_highlightedTile && m_highlightedTile->getPosition() == position)
            m_highlightedTile = nullptr;
        m_rebuildVisibleTiles = true;
    }
}
