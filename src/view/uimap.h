/*
 * Puts a map view behind a widget's interface. Calls about the camera, floors, shaders and lights
 * pass straight to the view, while zoom, ratio and rectangles are kept here because they also
 * depend on the widget's size. There are two drawing paths: draw records the view into the pool it
 * is asked for, and drawSelf outlines the map and clears the interface over it. The scaled
 * rectangle reaches the view in a separate step, updateMapRect.
 */
#pragma once

#include <cstdint>
#include <string>

#include "graphics/declarations.h"
#include "ui/uiwidget.h"
#include "view/mapview.h"

// The widget that shows the game world: it owns one map view, fits the
// map's rectangle into its padding rectangle, keeps the zoom (the number
// of visible rows) and hands the view to the draw pools.
class UIMap : public UIWidget
{
public:
    // Both defaults are odd, so steps of two from an odd zoom land exactly on them.
    static constexpr uint16_t DefaultMaxZoomIn = 3;
    static constexpr uint16_t DefaultMaxZoomOut = 513;

    UIMap();
    ~UIMap() override;

    // Records the view into one pool (map, creature information, light,
    // foreground map); other pools record nothing.
    void draw(DrawPoolType type);
    // updateMapSize only stores the scaled rectangle, so the view keeps its old placement until
    // this is called after a resize.
    void updateMapRect() { m_mapView->updateRect(m_scaledMapRect); }
    const MapViewPtr& getMapView() const { return m_mapView; }
    const Rect& getMapRect() const { return m_mapRect; }
    const Rect& getScaledMapRect() const { return m_scaledMapRect; }

    // -- zoom and size ----------------------------------------------------
    bool setZoom(int64_t zoom);
    // Zooming in lowers the number of rows. Both steps return false and send no event once the
    // limit is reached.
    bool zoomIn();
    bool zoomOut();
    uint16_t getZoom() const { return m_zoom; }
    // The smallest number of rows allowed. It is kept in 16 bits, so it must lie within 0 to
    // 65535, and the current zoom stays as it is until the next zoom call.
    void setMaxZoomIn(int zoom) { m_maxZoomIn = static_cast<uint16_t>(zoom); }
    uint16_t getMaxZoomIn() const { return m_maxZoomIn; }
    // The largest number of rows allowed, under the same rules as the limit above.
    void setMaxZoomOut(int zoom) { m_maxZoomOut = static_cast<uint16_t>(zoom); }
    uint16_t getMaxZoomOut() const { return m_maxZoomOut; }
    void setVisibleDimension(const Size& dimension);
    Size getVisibleDimension() const { return m_mapView->getVisibleDimension(); }
    void setKeepAspectRatio(bool enable);
    bool isKeepAspectRatioEnabled() const { return m_keepAspectRatio; }
    // When on, the visible width follows the stored ratio even if the aspect ratio is not kept;
    // the rectangle itself still fills the padding.
    void setLimitVisibleRange(bool limit);
    bool isLimitVisibleRangeEnabled() const { return m_limitVisibleRange; }
    // Unlike the visible range setting, this flag lives in the view.
    void setLimitVisibleDimension(bool limit);
    bool isLimitedVisibleDimension() const { return m_mapView->isLimitedVisibleDimension(); }

    // -- camera and floors ------------------------------------------------
    void movePixels(int32_t x, int32_t y) { m_mapView->move(x, y); }
    void followCreature(const CreaturePtr& creature) { m_mapView->followCreature(creature); }
    CreaturePtr getFollowingCreature() const { return m_mapView->getFollowingCreature(); }
    void setCameraPosition(const Position& position) { m_mapView->setCameraPosition(position); }
    Position getCameraPosition() const { return m_mapView->getCameraPosition(); }
    void lockVisibleFloor(int floor) { m_mapView->lockVisibleFloor(floor); }
    void unlockVisibleFloor() { m_mapView->unlockVisibleFloor(); }
    void setFloorViewMode(Kvn::FloorViewMode mode) { m_mapView->setFloorViewMode(mode); }
    Kvn::FloorViewMode getFloorViewMode() const { return m_mapView->getFloorViewMode(); }
    void setFloorFading(uint16_t millis) { m_mapView->setFloorFading(millis); }

    // -- queries ----------------------------------------------------------
    bool isInRange(const Position& position) const;
    Position getPosition(const Point& point) const { return m_mapView->getPosition(point); }
    // Goes through the position under the point, then asks the view for the topmost tile there.
    TilePtr getTile(const Point& point) const { return m_mapView->getTopmostTile(getPosition(point)); }
    CreatureList getSpectators(bool multiFloor) const { return m_mapView->getSpectators(multiFloor); }
    CreatureList getSightSpectators(bool multiFloor) const { return m_mapView->getSightSpectators(multiFloor); }
    void clearTiles() { m_mapView->clearForegroundTiles(); }

    // -- drawing settings -------------------------------------------------
    void setDrawNames(bool draw) { m_mapView->setDrawNames(draw); }
    bool isDrawingNames() const { return m_mapView->isDrawingNames(); }
    void setDrawHealthBars(bool draw) { m_mapView->setDrawHealthBars(draw); }
    bool isDrawingHealthBars() const { return m_mapView->isDrawingHealthBars(); }
    void setDrawManaBar(bool draw) { m_mapView->setDrawManaBar(draw); }
    bool isDrawingManaBar() const { return m_mapView->isDrawingManaBar(); }
    void setDrawHarmony(bool draw) { m_mapView->setDrawHarmony(draw); }
    void setDrawHighlightTarget(bool draw) { m_mapView->setDrawHighlightTarget(draw); }
    void setCursorAnimations(bool enabled) { m_mapView->setCursorAnimations(enabled); }
    void setDrawLights(bool draw) { m_mapView->setDrawLights(draw); }
    bool isDrawingLights() const { return m_mapView->isDrawingLights(); }
    // Not a plain pass-through like its neighbours, because the visible dimension must be worked
    // out again once the view has the flag.
    void setDrawViewportEdge(bool force);
    void setCrosshairTexture(const std::string& path) { m_mapView->setCrosshairTexture(path); }
    void setAntiAliasingMode(Kvn::AntialiasingMode mode) { m_mapView->setAntiAliasingMode(mode); }
    void setShader(const std::string& name, float fadeIn, float fadeOut) { m_mapView->setShader(name, fadeIn, fadeOut); }
    PainterShaderProgramPtr getShader() const { return m_mapView->getShader(); }
    PainterShaderProgramPtr getNextShader() const { return m_mapView->getNextShader(); }
    bool isSwitchingShader() const { return m_mapView->isSwitchingShader(); }
    void setMinimumAmbientLight(float intensity) { m_mapView->setMinimumAmbientLight(intensity); }
    float getMinimumAmbientLight() const { return m_mapView->getMinimumAmbientLight(); }
    void setShadowFloorIntensity(float intensity) { m_mapView->setShadowFloorIntensity(intensity); }

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onHoverChange(bool hovered) override;
    bool onMouseMove(const Point& mousePos, const Point& mouseMoved) override;

private:
    bool stepZoom(int direction);
    void updateVisibleDimension();
    void updateMapSize();

    // Made in the constructor and not replaced afterwards, so the methods above use it without a
    // null check.
    MapViewPtr m_mapView;
    // Starts as 1 by 1, so a ratio taken from it before the first fit is 1.
    Rect m_mapRect{0, 0, 1, 1};
    // The map rectangle times the display density, set together with it in updateMapSize.
    Rect m_scaledMapRect;
    // Width over height.
    float m_aspectRatio{1.0f};
    bool m_keepAspectRatio{true};
    bool m_limitVisibleRange{false};
    uint16_t m_maxZoomIn{DefaultMaxZoomIn};
    uint16_t m_maxZoomOut{DefaultMaxZoomOut};
    // The rows asked for, before rounding up to an odd number: a zoom of 12 shows 13. The
    // constructor replaces the 0 with the view's height.
    uint16_t m_zoom{0};
};

using UIMapPtr = std::shared_ptr<UIMap>;
