/*
 * Shows the minimap around a camera and zoom of the widget's own, leaving the drawing and the
 * conversions between tiles and points to Minimap. A change of zoom or camera is stored first,
 * then the layout is updated so that pinned children can follow, and Lua is told last, when the
 * getters already give the new value.
 */
#include "view/uiminimap.h"

#include <cmath>
#include <typeinfo>

#include "graphics/drawpoolmanager.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "view/uimapanchorlayout.h"
#include "world/luapositioncasts.h"
#include "world/minimap.h"

bool UIMinimap::setZoom(int8_t zoom)
{
    // Tested before the limits, so the current zoom is accepted even if a limit set later excludes
    // it.
    if (zoom == m_zoom)
        return true;
    if (zoom < m_minZoom || zoom > m_maxZoom)
        return false;
    const int8_t oldZoom = m_zoom;
    // Zoom 3 gives the scale 8 and zoom -2 gives 0.25.
    m_zoom = zoom;
    // 2^zoom exactly; at -128 the inverse of 2^128, which overflows a
    // float, would give 0.
    m_scale = std::ldexp(1.f, zoom);
    if (const UILayoutPtr& layout = getLayout())
        layout->update();
    onZoomChange(zoom, oldZoom);
    return true;
}

void UIMinimap::setCameraPosition(const Position& position)
{
    if (position == m_cameraPosition)
        return;
    const Position oldPosition = m_cameraPosition;
    m_cameraPosition = position;
    if (const UILayoutPtr& layout = getLayout())
        layout->update();
    onCameraPositionChange(position, oldPosition);
}

bool UIMinimap::changeFloor(bool up)
{
    // The step is tried on a copy, so a refused one leaves the camera untouched and sends no
    // event.
    Position position = m_cameraPosition;
    if (!(up ? position.up() : position.down()))
        return false;
    setCameraPosition(position);
    return true;
}

Point UIMinimap::getTilePoint(const Position& position) const
{
    // The same rectangle, camera and scale go to the drawing in drawSelf, so the conversions agree
    // with the picture on screen.
    return Minimap::getTilePoint(position, getPaddingRect(), m_cameraPosition, m_scale);
}

Position UIMinimap::getTilePosition(const Point& point) const
{
    return Minimap::getTilePosition(point, getPaddingRect(), m_cameraPosition, m_scale);
}

Rect UIMinimap::getTileRect(const Position& position) const
{
    return Minimap::getTileRect(position, getPaddingRect(), m_cameraPosition, m_scale);
}

std::shared_ptr<UIMapAnchorLayout> UIMinimap::mapAnchorLayout() const
{
    // The cast gives null for a missing layout and for one of another kind; the three pinning
    // methods then do nothing.
    return std::dynamic_pointer_cast<UIMapAnchorLayout>(getLayout());
}

void UIMinimap::anchorPosition(const UIWidgetPtr& anchoredWidget, Fw::AnchorEdge anchoredEdge,
                               const Position& position, Fw::AnchorEdge hookedEdge)
{
    if (const auto layout = mapAnchorLayout())
        layout->addPositionAnchor(anchoredWidget, anchoredEdge, position, hookedEdge);
}

void UIMinimap::fillPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    if (const auto layout = mapAnchorLayout())
        layout->fillPosition(anchoredWidget, position);
}

void UIMinimap::centerInPosition(const UIWidgetPtr& anchoredWidget, const Position& position)
{
    if (const auto layout = mapAnchorLayout())
        layout->centerInPosition(anchoredWidget, position);
}

void UIMinimap::makeMapAnchorLayout()
{
    // This runs at each foreground draw but swaps the layout once: afterwards the exact type is no
    // longer UIAnchorLayout, and the typeid test below returns. That test also leaves other
    // layouts derived from UIAnchorLayout alone.
    const UILayoutPtr& current = getLayout();
    if (!current) {
        setLayout(std::make_shared<UIMapAnchorLayout>(static_self_cast()));
        return;
    }
    // Children added before the first draw gave the widget a plain anchor
    // layout: the map one takes over their anchors, so that positions can
    // be hooked for them too.
    if (typeid(*current) != typeid(UIAnchorLayout))
        return;
    const auto layout = std::make_shared<UIMapAnchorLayout>(static_self_cast());
    // The anchors move across before setLayout replaces the layout that holds them.
    layout->takeOver(static_cast<UIAnchorLayout&>(*current));
    setLayout(layout);
}

void UIMinimap::drawSelf(DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    makeMapAnchorLayout();
    g_minimap.draw(getPaddingRect(), m_cameraPosition, m_scale, getColor());
}

void UIMinimap::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    // Tags apply in the order written, and a zoom is checked against the limits of that moment:
    // with the default maximum of 5, a zoom of 6 is refused unless a higher max-zoom stands above
    // it.
    for (const KZMLNodePtr& node : styleNode->children()) {
        const std::string_view tag = node->tag();
        if (tag == "zoom")
            setZoom(static_cast<int8_t>(node->value<int>()));
        else if (tag == "max-zoom")
            setMaxZoom(static_cast<int8_t>(node->value<int>()));
        else if (tag == "min-zoom")
            setMinZoom(static_cast<int8_t>(node->value<int>()));
    }
}

// An override that does not call this version keeps the event from Lua.
void UIMinimap::onZoomChange(int zoom, int oldZoom)
{
    callLuaField("onZoomChange", zoom, oldZoom);
}

void UIMinimap::onCameraPositionChange(const Position& position, const Position& oldPosition)
{
    callLuaField("onCameraPositionChange", position, oldPosition);
}
