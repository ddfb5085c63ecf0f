/*
 * Turns a visible size in tiles into the scale, frame buffer size and tile ranges of a map view,
 * and decides where its camera stands and which floors it shows. Setters mostly record the new
 * state and raise the rebuild or layout flag, leaving the tile work for later. Changes to the
 * frame buffer and the shader state are posted to the main dispatcher, so they take effect when it
 * runs them and not when the setter returns. The camera is either a followed creature or a fixed
 * position, and the floor calculations start from whichever applies.
 */
#include "view/mapview.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "features/gameconfig.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "world/creature.h"
#include "world/map.h"
#include "world/tile.h"

MapView::MapView() : m_lightView(std::make_shared<LightView>(Size(-1, -1)))
{
    fitFloorsToMaxZ();
    setVisibleDimension(Size(15, 11));
}

// Floors are indexed by z up to and including the maximum, so a maximum of 15 needs 16 entries.
void MapView::fitFloorsToMaxZ()
{
    const size_t floors = size_t{g_gameConfig.getMapMaxZ()} + 1;
    if (m_floors.size() != floors)
        m_floors.resize(floors);
}

DrawPool* MapView::mapPool() const
{
    return g_drawPool.get(DrawPoolType::MAP);
}

// -- geometry and zoom --------------------------------------------------------

void MapView::setVisibleDimension(const Size& dimension)
{
    if (dimension == m_visibleDimension)
        return;
    // An odd size leaves one tile in the exact middle for the camera. Negative odd sizes fail too,
    // since their remainder is -1.
    if (dimension.width() % 2 != 1 || dimension.height() % 2 != 1) {
        g_logger.error("visible dimension must be odd");
        return;
    }
    if (dimension.width() < 3 || dimension.height() < 3) {
        g_logger.error("reach max zoom in");
        return;
    }
    // Kept so that a refused size can put the flag back.
    const bool oldEdge = m_drawViewportEdge;
    m_drawViewportEdge = m_forceDrawViewportEdge;
    const AwareRange& aware = g_map.getAwareRange();
    // Beyond twice the aware range the view would reach tiles the map does not cover. With an
    // aware left of 8, a width of 17 is either refused or drawn with the viewport edge.
    if (dimension.width() > 2 * aware.left || dimension.height() > 2 * aware.top) {
        if (m_limitVisibleDimension) {
            m_drawViewportEdge = oldEdge;
            return;
        }
        m_drawViewportEdge = true;
    }
    updateGeometry(dimension);
}

// Works on local values until the size checks have passed, so a refused zoom leaves the geometry
// and the pool's scale as they were.
void MapView::updateGeometry(const Size& visibleDimension)
{
    int side = std::max(visibleDimension.width(), visibleDimension.height());
    float scale = m_antialiasingMode == Kvn::AntialiasingSmoothRetro ? 2.0f : 1.0f;
    // Each halving of the side halves the scale, so zooming out shrinks the tiles instead of
    // growing the buffer without end. Two halvings from scale 1 turn a 32 pixel sprite into an 8
    // pixel tile.
    while (side > MaxUnscaledSide) {
        side /= 2;
        scale *= 0.5f;
    }
    const auto tileSize = static_cast<uint16_t>(g_gameConfig.getSpriteSize() * scale);
    // Three tiles more than visible on each axis: 15x11 becomes 18x14, or 576x448 pixels at 32 per
    // tile.
    const Size drawDimension(visibleDimension.width() + 3, visibleDimension.height() + 3);
    const Size bufferSize(static_cast<int>(tileSize * static_cast<float>(drawDimension.width())),
                          static_cast<int>(tileSize * static_cast<float>(drawDimension.height())));
    // A limit of 0 or less turns the texture check off.
    const int maxTexture = g_graphics.getMaxTextureSize();
    // A tile of no pixels would divide every point by zero.
    if (tileSize == 0 || (maxTexture > 0 && (bufferSize.width() > maxTexture || bufferSize.height() > maxTexture))) {
        g_logger.error("reached max zoom out");
        return;
    }

    const int larger = std::max(visibleDimension.width(), visibleDimension.height());
    m_parallelRebuild = larger > ParallelRebuildSide;
    m_keepCoveredTiles = !m_parallelRebuild;
    m_placement.scaleFactor = scale;
    if (DrawPool* pool = mapPool()) {
        pool->setScaleFactor(scale);
        pool->setAlwaysGroupDrawings(m_parallelRebuild);
    }
    m_visibleDimension = visibleDimension;
    m_drawDimension = drawDimension;
    m_tileSize = tileSize;
    // A draw dimension of 18x14 gives the offset (8, 6).
    m_virtualCenterOffset = Point(drawDimension.width() / 2 - 1, drawDimension.height() / 2 - 1);
    m_frameBufferRect = Rect(0, 0, bufferSize.width(), bufferSize.height());

    if (m_lightView->isPoolEnabled())
        resizeLightView();
    // The action copies the size and looks the pool up again when it runs, so it depends neither
    // on this view nor on a pool pointer taken now.
    g_mainDispatcher.post([bufferSize] {
        if (DrawPool* pool = g_drawPool.get(DrawPoolType::MAP))
            pool->setFrameBufferSize(bufferSize);
    });

    const AwareRange& aware = g_map.getAwareRange();
    ViewRange& range = m_placement.awareRange;
    // A draw dimension of 18x14 allows at most 8 to the left and 6 to the top, less if the map's
    // aware range is smaller. Right and bottom are one larger, giving 9 and 7.
    range.left = std::min<uint8_t>(static_cast<uint8_t>(drawDimension.width() / 2 - 1), aware.left);
    range.top = std::min<uint8_t>(static_cast<uint8_t>(drawDimension.height() / 2 - 1), aware.top);
    range.right = static_cast<uint8_t>(range.left + 1);
    range.bottom = static_cast<uint8_t>(range.top + 1);
    // Must follow the new aware range, from which the table is built; the current viewport is then
    // taken from the table.
    updateViewportByDirection();
    m_viewport = m_viewportByDirection[Kvn::InvalidDirection];
    m_rebuildVisibleTiles = true;
    m_layoutDirty = true;
}

// Fills one range per direction, with equal reach on opposite sides. From an aware right of 9 and
// top of 6, north and south get 9 by 7, east and west 10 by 6, diagonals 10 by 7 and standing
// still 8 by 6.
void MapView::updateViewportByDirection()
{
    const ViewRange& aware = m_placement.awareRange;
    for (size_t direction = 0; direction < m_viewportByDirection.size(); ++direction) {
        ViewRange& range = m_viewportByDirection[direction];
        range.left = range.right = aware.right;
        range.top = range.bottom = aware.top;
        switch (direction) {
        case Kvn::North:
        case Kvn::South:
            ++range.top, ++range.bottom;
            break;
        case Kvn::East:
        case Kvn::West:
            ++range.left, ++range.right;
            break;
        case Kvn::InvalidDirection:
            // Cannot wrap below zero, because updateGeometry sets right to left plus one.
            --range.left, --range.right;
            break;
        default:
            ++range.left, ++range.right, ++range.top, ++range.bottom;
            break;
        }
    }
}

void MapView::setAntiAliasingMode(Kvn::AntialiasingMode mode)
{
    m_antialiasingMode = mode;
    g_mainDispatcher.post([smooth = mode != Kvn::AntialiasingDisabled] {
        if (DrawPool* pool = g_drawPool.get(DrawPoolType::MAP); pool && pool->hasFrameBuffer())
            pool->getFrameBuffer()->setSmooth(smooth);
    });
    // The retro mode doubles the scale, so the tile size depends on the mode. setVisibleDimension
    // would return early here, as the dimension is unchanged.
    updateGeometry(m_visibleDimension);
}

// -- camera -------------------------------------------------------------------

Position MapView::getCameraPosition() const
{
    if (isFollowingCreature())
        return m_followingCreature->getPosition();
    return m_fixedCameraPosition;
}

void MapView::followCreature(const CreaturePtr& creature)
{
    // A null creature is let through while the following flag is set, so that following can still
    // be ended when no creature is held.
    if (creature == m_followingCreature && (creature || !m_following))
        return;
    // Null ends the following: the camera stays where the creature was or, if there was none, goes
    // to the map's central position.
    if (!creature) {
        if (m_followingCreature)
            setCameraPosition(m_followingCreature->getPosition());
        else if (m_following)
            setCameraPosition(g_map.getCentralPosition());
        return;
    }
    // The old creature loses its mark before the pointer is replaced; afterwards it could no
    // longer be reached from here.
    if (m_followingCreature)
        m_followingCreature->setCameraFollowing(false);
    m_followingCreature = creature;
    creature->setCameraFollowing(true);
    m_lastRebuildCameraPosition = Position();
    m_following = true;
    m_rebuildVisibleTiles = true;
}

void MapView::setCameraPosition(const Position& position)
{
    if (m_followingCreature)
        m_followingCreature->setCameraFollowing(false);
    m_following = false;
    // Copied before the creature is let go, so a position referring into that creature is still
    // valid when read.
    m_fixedCameraPosition = position;
    m_followingCreature = nullptr;
    m_rebuildVisibleTiles = true;
}

// Collects pixels and moves the fixed camera by whole tiles, keeping the rest. With 32 pixel
// sprites, an offset of 20 plus 50 moves two tiles and leaves 6. Division rounds toward zero, so
// -70 moves two tiles back and leaves -6.
void MapView::move(int32_t x, int32_t y)
{
    // In 64 bits: Lua may pass any 32-bit pair, and the sum must not wrap.
    const int64_t spriteSize = std::max<int64_t>(1, g_gameConfig.getSpriteSize());
    const auto clampToInt = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                        std::numeric_limits<int32_t>::max()));
    };
    const int64_t offsetX = int64_t{m_pixelOffset.x} + x;
    const int64_t offsetY = int64_t{m_pixelOffset.y} + y;
    const int64_t tilesX = offsetX / spriteSize;
    const int64_t tilesY = offsetY / spriteSize;
    m_pixelOffset = Point(static_cast<int>(offsetX % spriteSize), static_cast<int>(offsetY % spriteSize));
    // Without a whole tile crossed the same tiles stay in view, so only the layout is marked and
    // no rebuild is asked for.
    if (tilesX != 0)
        m_fixedCameraPosition.x = clampToInt(int64_t{m_fixedCameraPosition.x} + tilesX);
    if (tilesY != 0) {
        m_fixedCameraPosition.y = clampToInt(int64_t{m_fixedCameraPosition.y} + tilesY);
        m_rebuildVisibleTiles = true;
    } else if (tilesX != 0) {
        m_rebuildVisibleTiles = true;
    }
    m_layoutDirty = true;
    onCameraMove();
}

void MapView::onCameraMove()
{
    m_layoutDirty = true;
    if (!isFollowingCreature())
        return;
    // A creature that stands still uses the narrower entry, whatever way it faces.
    const Kvn::Direction direction =
        m_followingCreature->isWalking() ? m_followingCreature->getDirection() : Kvn::InvalidDirection;
    // Any direction past InvalidDirection falls back to that entry, which keeps the index inside
    // the table.
    m_viewport = m_viewportByDirection[std::min<size_t>(direction, Kvn::InvalidDirection)];
}

// -- floors -------------------------------------------------------------------

void MapView::lockVisibleFloor(int floor)
{
    // Just the low eight bits are kept, and a result equal to NoLockedFloor means no lock. The cap
    // to the map's deepest floor comes later, in calcFirstVisibleFloor.
    m_lockedFirstVisibleFloor = static_cast<uint8_t>(floor);
    m_rebuildVisibleTiles = true;
}

void MapView::unlockVisibleFloor()
{
    m_lockedFirstVisibleFloor = NoLockedFloor;
    m_rebuildVisibleTiles = true;
}

void MapView::setFloorViewMode(Kvn::FloorViewMode mode)
{
    m_floorViewMode = mode;
    m_lastRebuildCameraPosition = Position();
    m_rebuildVisibleTiles = true;
}

// Runs linearly over the fading time. A quarter of the way through, a floor in view is at 0.25,
// while one above the first visible floor is on its way out at 0.75.
float MapView::getFadeLevel(uint8_t z) const
{
    if (!isFloorFading() || z >= m_floors.size())
        return 1.0f;
    const float f = std::clamp(static_cast<float>(m_floors[z].fadeTimer.ticksElapsed()) / m_floorFading, 0.0f, 1.0f);
    return z < m_cachedFirstVisibleFloor ? 1.0f - f : f;
}

// Smaller z is higher up. A lock decides alone; otherwise the camera's depth gives the highest
// candidate, and tiles overhead can only push it further down.
uint8_t MapView::calcFirstVisibleFloor(bool checkFloorsView) const
{
    const int maxZ = g_gameConfig.getMapMaxZ();
    if (m_lockedFirstVisibleFloor != NoLockedFloor)
        return static_cast<uint8_t>(std::min<int>(m_lockedFirstVisibleFloor, maxZ));

    const int seaFloor = g_gameConfig.getMapSeaFloor();
    int z = seaFloor;
    const Position camera = getCameraPosition();
    if (camera.isMapPosition()) {
        // With a sea floor of 7, an underground floor of 8 and a range of 2, a camera on 11 starts
        // at 9 and one on 8 stays at 8. From the sea floor upwards it starts at 0.
        z = camera.z > seaFloor ? std::max<int>(camera.z - g_gameConfig.getMapAwareUndergroundFloorRange(),
                                                g_gameConfig.getMapUndergroundFloor())
                                : 0;
        if (checkFloorsView) {
            for (int i = -1; i <= 1 && z < camera.z; ++i) {
                for (int j = -1; j <= 1 && z < camera.z; ++j) {
                    const Position cell(camera.x + i, camera.y + j, camera.z);
                    const bool lookPossible = g_map.isLookPossible(cell);
                    // The camera's own cell counts in any case, its four straight neighbours only
                    // if one can look through them, and the corners not at all.
                    if (!(i == 0 && j == 0) && !(std::abs(i) != std::abs(j) && lookPossible))
                        continue;
                    Position upper = cell;
                    Position covering = cell;
                    // Climbs two columns together, the one straight above the cell and the one
                    // that covers it in perspective. Stopping at z means a cell cannot undo a
                    // lower limit found earlier. For a camera on 7, a limiting tile on 5 makes 6
                    // the first visible floor.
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
    const Position camera = getCameraPosition();
    if (camera.isMapPosition() && camera.z > z)
        z = static_cast<uint8_t>(camera.z + g_gameConfig.getMapAwareUndergroundFloorRange());
    // A locked floor below the usual range extends it, so that the last floor does not end up
    // above the locked one.
    if (m_lockedFirstVisibleFloor != NoLockedFloor)
        z = std::max<int>(z, static_cast<int8_t>(m_lockedFirstVisibleFloor));
    // A camera on 15 with a range of 2 would reach 17, which is capped at the map's deepest floor.
    return static_cast<uint8_t>(std::min<int>(z, g_gameConfig.getMapMaxZ()));
}

// -- the map shader -----------------------------------------------------------

void MapView::setShader(const std::string& name, float fadeIn, float fadeOut)
{
    PainterShaderProgramPtr shader = g_shaders.getShader(name);
    if (shader == getShader())
        return;
    // The action shares ownership of the view, so the view must already be held by a shared
    // pointer and lives until the action has run.
    g_mainDispatcher.post([view = shared_from_this(), shader = std::move(shader), fadeIn, fadeOut] {
        const Position camera = view->getCameraPosition();
        std::lock_guard lock(view->m_shaderMutex);
        ShaderState& state = view->m_shaderState;
        // With a fade-out the current shader stays in place and the new one waits as the next;
        // without one, or with no shader to fade, it is replaced at once.
        if (fadeOut > 0.0f && state.shader) {
            state.nextShader = shader;
            state.switchDone = false;
        } else {
            state.shader = shader;
            state.nextShader = nullptr;
            state.switchDone = true;
        }
        state.fadeTimer.restart();
        state.fadeIn = fadeIn;
        state.fadeOut = fadeOut;
        // Removing the shader leaves the start position of the previous one, which may still be
        // fading out.
        if (shader)
            state.startPosition = camera;
    });
}

PainterShaderProgramPtr MapView::getShader() const
{
    std::lock_guard lock(m_shaderMutex);
    return m_shaderState.shader;
}

PainterShaderProgramPtr MapView::getNextShader() const
{
    std::lock_guard lock(m_shaderMutex);
    return m_shaderState.nextShader;
}

bool MapView::isSwitchingShader() const
{
    std::lock_guard lock(m_shaderMutex);
    // The next shader cannot answer this, as it is also null while fading out to no shader at all.
    return !m_shaderState.switchDone;
}

// -- settings -----------------------------------------------------------------

void MapView::setMinimumAmbientLight(float intensity)
{
    m_minimumAmbientLight = intensity;
    updateLight();
}

void MapView::setShadowFloorIntensity(float intensity)
{
    m_shadowFloorIntensity = intensity;
    updateLight();
}

void MapView::setDrawViewportEdge(bool force)
{
    m_forceDrawViewportEdge = force;
    // No real size equals 0x0, so the next setVisibleDimension call does not return early and
    // picks up the new flag, even for the size used before.
    m_visibleDimension = Size(0, 0);
}

void MapView::setCrosshairTexture(const std::string& path)
{
    m_crosshairTexture = path.empty() ? nullptr : g_textures.getTexture(path, false);
}

CreatureList MapView::getSpectators(bool multiFloor) const
{
    const ViewRange& range = getAwareRange();
    return g_map.getSpectatorsInRangeEx(getCameraPosition(), multiFloor, range.left, range.right, range.top,
                                        range.bottom);
}

CreatureList MapView::getSightSpectators(bool multiFloor) const
{
    // Trims the aware range to what is visible around the camera: 8, 9, 6 and 7 become 7, 7, 5 and
    // 5, which is 15x11 tiles with the camera in the middle.
    const ViewRange& range = getAwareRange();
    return g_map.getSpectatorsInRangeEx(getCameraPosition(), multiFloor, range.left - 1, range.right - 2,
                                        range.top - 1, range.bottom - 2);
}

// Creature information, lights and foreground texts record nothing yet.
