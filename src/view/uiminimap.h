#pragma once

#include <cstdint>

#include "ui/uiwidget.h"
#include "world/position.h"

class UIMapAnchorLayout;

// The minimap round a camera of its own at the scale 2^zoom, drawn in the
// padding rect over the widget's colour. Children can be pinned to map
// positions through its map anchor layout, made at its first UI draw.
class UIMinimap : public UIWidget
{
public:
    bool zoomIn() { return setZoom(static_cast<int8_t>(m_zoom + 1)); }
    bool zoomOut() { return setZoom(static_cast<int8_t>(m_zoom - 1)); }
    // True for the current zoom (no event) and for one within the limits.
    bool setZoom(int8_t zoom);
    // Neither limit moves the current zoom.
    void setMinZoom(int8_t minZoom) { m_minZoom = minZoom; }
    void setMaxZoom(int8_t maxZoom) { m_maxZoom = maxZoom; }
    int8_t getMinZoom() const { return m_minZoom; }
    int8_t getMaxZoom() const { return m_maxZoom; }
    int8_t getZoom() const { return m_zoom; }
    float getScale() const { return m_scale; }

    void setCameraPosition(const Position& position);
    const Position& getCameraPosition() const { return m_cameraPosition; }
    // False, keeping the camera, when the floor would leave the map.
    bool floorUp() { return changeFloor(true); }
    bool floorDown() { return changeFloor(false); }

    // The transforms of the padding rect round the camera.
    Point getTilePoint(const Position& position) const;
    Position getTilePosition(const Point& point) const;
    Rect getTileRect(const Position& position) const;

    // Only once the first UI draw made the layout: nothing before.
    void anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge, const Position& position,
                        Fw::AnchorEdge hookedEdge);
    void fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position);
    void centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position);

    void drawSelf(DrawPoolType drawPane) override;

protected:
    void onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode) override;
    virtual void onZoomChange(int zoom, int oldZoom);
    virtual void onCameraPositionChange(const Position& position, const Position& oldPosition);

private:
    // The layout as a map anchor layout, or null.
    std::shared_ptr<UIMapAnchorLayout> mapAnchorLayout() const;
    void makeMapAnchorLayout();
    bool changeFloor(bool up);

    Position m_cameraPosition;
    float m_scale{1};
    int8_t m_zoom{0};
    int8_t m_minZoom{-5};
    int8_t m_maxZoom{5};
};
