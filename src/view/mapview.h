#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/timer.h"
#include "graphics/declarations.h"
#include "stdext/geometry.h"
#include "view/lightview.h"
#include "world/declarations.h"
#include "world/map.h"
#include "world/maplistener.h"
#include "world/position.h"

namespace Kvn
{
    enum FloorViewMode : uint8_t
    {
        FloorViewModeNormal = 0,
        FloorViewModeFade,
        FloorViewModeLocked,
        FloorViewModeAlways,
        FloorViewModeAlwaysTransparent
    };

    enum AntialiasingMode : uint8_t
    {
        AntialiasingDisabled = 0,
        AntialiasingEnabled,
        AntialiasingSmoothRetro
    };
}

class DrawPool;
class PainterShaderProgram;
struct PassTimings;
using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;

// Tiles around a camera: left, top, right, bottom (the map's aware range
// has the same layout).
using ViewRange = AwareRange;

// The tiles of one floor a view draws, those of them that block light,
// and the clock of the floor's fade.
struct FloorTiles
{
    std::vector<TilePtr> tiles;
    std::vector<TilePtr> lightBlocking;
    Timer fadeTimer;
};

// What one shard of the visible-tile collection gathers, floor after floor
// from the last visible floor down: the map's slots of the tiles it draws
// and of those that block light (the map holds still during a rebuild, and
// a slot costs no reference count), how many of each per floor and where
// they land in the view's lists, and the drawn lying corpses, which clear
// their neighbours once every shard has set its tiles' flags. `released`
// keeps what the view's lists held before, to let go of after the shards
// ended. A cache line of its own: a shard writes it with every tile.
struct alignas(64) VisibleTileShard
{
    struct FloorRun
    {
        uint32_t tiles{0};
        uint32_t lightBlocking{0};
        uint32_t tilesAt{0};
        uint32_t lightBlockingAt{0};
    };
    std::vector<const TilePtr*> tiles;
    std::vector<const TilePtr*> lightBlocking;
    std::vector<const TilePtr*> corpses;
    std::vector<FloorRun> floors;
    std::vector<TilePtr> released;
};

// Where a view's frame buffer lands in its widget.
struct ViewPlacement
{
    Rect rect;
    Rect sourceRect;
    Point drawOffset;
    float horizontalStretch{1.0f};
    float verticalStretch{1.0f};
    float scaleFactor{1.0f};
    Position camera;
    ViewRange awareRange;
};

// A view of the map that one map widget shows: the camera (a followed
// creature or a fixed position), the visible and drawn tiles, the zoom,
// the floors drawn, the map shader and its fade, per floor the tiles it
// draws, and the mapping of window points back to map positions.
class MapView : public MapListener, public std::enable_shared_from_this<MapView>
{
public:
    static constexpr uint8_t NoLockedFloor = 255;
    // A shard holds this many diagonals at least.
    static constexpr int MinDiagonalsPerShard = 16;
    // Larger visible sides rebuild on the worker pool and drop covered tiles.
    static constexpr int ParallelRebuildSide = 115;
    static constexpr int MaxUnscaledSide = 100;
    static constexpr uint32_t FadeNone = 0;
    static constexpr uint32_t FadeAppearing = 1;
    static constexpr uint32_t FadeDisappearing = 2;

    MapView();

    // -- geometry and zoom (mapview.cpp) ----------------------------------
    void setVisibleDimension(const Size& dimension);
    void updateGeometry(const Size& visibleDimension);
    void setAntiAliasingMode(Kvn::AntialiasingMode mode);
    const Size& getVisibleDimension() const { return m_visibleDimension; }
    const Size& getDrawDimension() const { return m_drawDimension; }
    const Point& getVirtualCenterOffset() const { return m_virtualCenterOffset; }
    uint16_t getTileSize() const { return m_tileSize; }
    const Rect& getFrameBufferRect() const { return m_frameBufferRect; }
    bool isParallelRebuild() const { return m_parallelRebuild; }
    bool isKeepingCoveredTiles() const { return m_keepCoveredTiles; }
    bool isDrawingViewportEdge() const { return m_drawViewportEdge; }
    const ViewRange& getViewport() const { return m_viewport; }
    const ViewPlacement& getPlacement() const { return m_placement; }

    // -- camera -----------------------------------------------------------
    Position getCameraPosition() const;
    void followCreature(const CreaturePtr& creature) override;
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    bool isFollowingCreature() const { return m_following && m_followingCreature; }
    void setCameraPosition(const Position& position);
    // Scrolls the fixed camera by sprite pixels.
    void move(int32_t x, int32_t y);
    const Point& getPixelOffset() const { return m_pixelOffset; }
    void onCameraMove();

    // -- floors -----------------------------------------------------------
    void lockVisibleFloor(int floor);
    void unlockVisibleFloor();
    void setFloorViewMode(Kvn::FloorViewMode mode);
    Kvn::FloorViewMode getFloorViewMode() const { return m_floorViewMode; }
    uint8_t calcFirstVisibleFloor(bool checkFloorsView) const;
    uint8_t calcLastVisibleFloor() const;
    uint8_t getCachedFirstVisibleFloor() const { return m_cachedFirstVisibleFloor; }
    uint8_t getCachedLastVisibleFloor() const { return m_cachedLastVisibleFloor; }
    float getFadeLevel(uint8_t z) const;
    bool isFloorFading() const { return m_floorViewMode == Kvn::FloorViewModeFade && m_floorFading != 0; }
    void setFloorFading(uint16_t millis) { m_floorFading = millis; }
    uint16_t getFloorFading() const { return m_floorFading; }
    uint32_t getFloorFadeDirection() const { return m_floorFadeDirection; }

    // -- the map shader (its fields change on the main thread) ------------
    void setShader(const std::string& name, float fadeIn, float fadeOut) override;
    PainterShaderProgramPtr getShader() const;
    PainterShaderProgramPtr getNextShader() const;
    bool isSwitchingShader() const;

    // -- settings ---------------------------------------------------------
    // -- lights (mapviewlight.cpp) ----------------------------------------
    void setDrawLights(bool draw);
    // Lights are drawn and the ambient light is below full.
    bool isDrawingLights() const;
    const LightViewPtr& getLightView() const { return m_lightView; }
    void setMinimumAmbientLight(float intensity);
    float getMinimumAmbientLight() const { return m_minimumAmbientLight; }
    void setShadowFloorIntensity(float intensity);
    float getShadowFloorIntensity() const { return m_shadowFloorIntensity; }
    void setDrawNames(bool draw) { m_drawNames = draw; }
    bool isDrawingNames() const { return m_drawNames; }
    void setDrawHealthBars(bool draw) { m_drawHealthBars = draw; }
    bool isDrawingHealthBars() const { return m_drawHealthBars; }
    void setDrawManaBar(bool draw) { m_drawManaBar = draw; }
    bool isDrawingManaBar() const { return m_drawManaBar; }
    void setDrawHarmony(bool draw) { m_drawHarmony = draw; }
    bool isDrawingHarmony() const { return m_drawHarmony; }
    void setDrawHighlightTarget(bool draw) { m_drawHighlightTarget = draw; }
    void setCursorAnimations(bool enabled) { m_cursorAnimations = enabled; }
    bool hasCursorAnimations() const { return m_cursorAnimations; }
    void setLimitVisibleDimension(bool limit) { m_limitVisibleDimension = limit; }
    bool isLimitedVisibleDimension() const { return m_limitVisibleDimension; }
    void setDrawViewportEdge(bool force);
    void setCrosshairTexture(const std::string& path);
    void setShardCount(unsigned count) { m_shardCount = count; }
    // For benchmarks: each rebuild writes there how long its passes took.
    void setRebuildTimings(PassTimings* timings) { m_rebuildTimings = timings; }

    std::vector<CreaturePtr> getSpectators(bool multiFloor) const;
    std::vector<CreaturePtr> getSightSpectators(bool multiFloor) const;
    // -- the tiles with texts (mapviewforeground.cpp); changed on the logic
    // thread, read by the foreground pass through a copy ------------------
    void addForegroundTile(const TilePtr& tile);
    void removeForegroundTile(const TilePtr& tile);
    void clearForegroundTiles();
    std::vector<TilePtr> getForegroundTiles() const;
    // The point of a position in the widget whose map rect is `rect`.
    Point toWidgetPoint(const Position& position, const Rect& rect) const;

    // -- visible tiles and the frame (mapviewtiles.cpp, mapviewframe.cpp) --
    // Per frame, after updateRect: rebuilds when asked, finishes a fade.
    void preLoad();
    // Gathers the tiles of the diagonals [startDiagonal, endDiagonal) from
    // the last visible floor down to `firstFloor` into `shard`, setting
    // their draw-top-and-creatures flags.
    void collectVisibleTiles(VisibleTileShard& shard, int startDiagonal, int endDiagonal, uint8_t firstFloor,
                             bool skipCovered);
    void updateVisibleTiles();
    bool isRebuildRequested() const { return m_rebuildVisibleTiles; }
    const std::vector<FloorTiles>& getFloors() const { return m_floors; }
    uint8_t getFloorMin() const { return m_floorMin; }
    uint8_t getFloorMax() const { return m_floorMax; }
    // The map pool is current: records the frame, then its replay hooks.
    void drawMap();
    void registerEvents();
    // Any thread, when the view leaves its widget: the map pools stop
    // showing its last frames and let go of it, unless another view's
    // frames took over meanwhile.
    void releaseMapPools();
    Point toFramePoint(const Position& position) const { return toFramePoint(position, m_placement.camera); }
    Point toFramePoint(const Position& position, const Position& reference) const;

    // The pools of creature information, lights and foreground texts.
    void drawCreatureInformation();
    void drawForeground(const Rect& rect);
    void drawLights();

    // -- the map's notifications ------------------------------------------
    void onTileUpdate(const Position& position, const ThingPtr& thing, TileChange change) override;
    void centralPositionChanged() override { m_rebuildVisibleTiles = true; }
    void requestUpdateVisibleTiles() override { onCameraMove(); }
    void updateLight() override;
    // Only the view of the game interface's map widget takes the tile.
    void onForegroundTile(const TilePtr& tile) override;
    void onInputEvent(const InputEvent& event) override { onKeyboardModifiers(event); }

    // -- the mouse (mapviewmouse.cpp) -------------------------------------
    // The widget's map rect in window pixels, once a frame before preLoad.
    void updateRect(const Rect& rect);
    Rect calcSourceRect(const Size& size) const;
    Position getPosition(const Point& point) const;
    TilePtr getTopmostTile(Position position) const;
    void updateHighlightTile(const Position& position);
    void resetHighlight();
    void onCursorChange(const Position& position);
    void onKeyboardModifiers(const InputEvent& event);
    const Position& getHoverPosition() const { return m_hoverPosition; }
    void setHoverPosition(const Position& position) { m_hoverPosition = position; }
    const TilePtr& getHighlightedTile() const { return m_highlightedTile; }

private:
    struct ShaderState
    {
        PainterShaderProgramPtr shader;
        PainterShaderProgramPtr nextShader;
        bool switchDone{true};
        float fadeIn{0.0f};
        float fadeOut{0.0f};
        Timer fadeTimer;
        Position startPosition;
    };

    // Calls `visit` with every tile on the cells of the diagonals there are
    // on `floor`, in diagonal order.
    template<typename Visit>
    void forEachTile(uint8_t floor, int startDiagonal, int endDiagonal, Visit&& visit) const;
    void collectAll(uint8_t firstFloor, bool checkCovered);
    // The steps of collectAll after the shards collected: where each
    // shard's tiles land, placing them, letting go of what was there.
    void layOutShards(unsigned shards);
    void placeShard(unsigned shard, unsigned shards);
    void releaseShard(unsigned shard);
    void finishShards(unsigned shards);
    void startFloorFades(uint8_t oldFirst, uint8_t first);
    void updateViewportByDirection();
    void fitFloorsToMaxZ();
    // Main thread, before the map pool's frame buffer is drawn.
    void beforeMapDraw(const Position& camera, const Rect& source);
    const ViewRange& getAwareRange() const { return m_placement.awareRange; }
    DrawPool* mapPool() const;
    void resizeLightView();

    uint8_t m_lockedFirstVisibleFloor{NoLockedFloor};
    uint8_t m_cachedFirstVisibleFloor{0};
    uint8_t m_cachedLastVisibleFloor{0};
    uint8_t m_floorMin{0};
    uint8_t m_floorMax{0};
    uint16_t m_tileSize{0};
    uint16_t m_floorFading{500};
    float m_minimumAmbientLight{0.0f};
    float m_shadowFloorIntensity{0.0f};
    Rect m_frameBufferRect;
    Size m_drawDimension{-1, -1};
    Size m_visibleDimension{-1, -1};
    Point m_virtualCenterOffset{0, 0};
    Point m_pixelOffset{0, 0};
    Position m_fixedCameraPosition;
    Position m_lastRebuildCameraPosition;
    Position m_hoverPosition;
    std::array<ViewRange, 9> m_viewportByDirection{};
    ViewRange m_viewport;
    bool m_limitVisibleDimension{true};
    bool m_rebuildVisibleTiles{true};
    bool m_layoutDirty{true};
    bool m_recheckCovered{true};
    bool m_drawHealthBars{true};
    bool m_drawManaBar{true};
    bool m_drawNames{true};
    bool m_following{true};
    // Read by the tile collection's workers while the logic thread sets it.
    std::atomic<bool> m_drawLights{true};
    bool m_drawHarmony{true};
    bool m_fadeSettled{false};
    bool m_drawViewportEdge{false};
    bool m_forceDrawViewportEdge{false};
    bool m_drawHighlightTarget{false};
    bool m_modifierHeld{false};
    bool m_parallelRebuild{false};
    bool m_keepCoveredTiles{false};
    bool m_cursorAnimations{true};
    uint32_t m_floorFadeDirection{FadeNone};
    Kvn::AntialiasingMode m_antialiasingMode{Kvn::AntialiasingDisabled};
    std::vector<FloorTiles> m_floors;
    std::vector<VisibleTileShard> m_workerFloors;
    // Per floor the lengths of its two lists before and after a rebuild.
    struct FloorListSizes
    {
        uint32_t oldTiles{0};
        uint32_t newTiles{0};
        uint32_t oldLightBlocking{0};
        uint32_t newLightBlocking{0};
    };
    std::vector<FloorListSizes> m_floorListSizes;
    // The shards in the order the rebuild's threads take them, for a draw
    // area of this size cut into shards of this many diagonals.
    std::vector<unsigned> m_shardOrder;
    Size m_shardOrderDimension;
    int m_shardOrderPer{0};
    std::vector<TilePtr> m_foregroundTiles;
    mutable std::mutex m_foregroundTilesMutex;
    LightViewPtr m_lightView;
    CreaturePtr m_followingCreature;
    ViewPlacement m_placement;
    Kvn::FloorViewMode m_floorViewMode{Kvn::FloorViewModeNormal};
    TilePtr m_highlightedTile;
    TexturePtr m_crosshairTexture;
    unsigned m_shardCount{0};
    PassTimings* m_rebuildTimings{nullptr};
    // Written by the main thread's switch, read by Lua on the logic thread.
    mutable std::mutex m_shaderMutex;
    ShaderState m_shaderState;
};

using MapViewPtr = std::shared_ptr<MapView>;
