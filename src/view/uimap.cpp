/*
 * Fits the map picture into the widget and records the view's drawing one pool at a time. The
 * zoom, a number of rows, and an aspect ratio give the dimension passed to the map view.
 * updateVisibleDimension and updateMapSize call each other, but under opposite values of
 * m_keepAspectRatio, so a change travels from one to the other and stops there. The resulting
 * rectangle is kept twice: in widget coordinates for the interface and multiplied by the display
 * density for the view.
 */
#include "view/uimap.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "kzml/kzmlnode.h"
#include "lua/luacalls.h"
#include "platform/platformwindow.h"
#include "ui/mouse.h"
#include "world/map.h"

namespace
{
    // zoom x ratio truncated; a ratio Lua set from any visible dimension
    // may take it past what an int holds, where the conversion is undefined.
    int zoomTimesRatio(uint16_t zoom, float ratio)
    {
        const float product = zoom * ratio;
        // The largest int becomes 2^31 as a float, so the comparison already catches the first
        // float that an int cannot hold.
        constexpr auto Largest = static_cast<float>(std::numeric_limits<int>::max());
        return product >= Largest ? std::numeric_limits<int>::max() : static_cast<int>(product);
    }
}

UIMap::UIMap()
{
    setProp(PropDraggable, true, false);
    m_mapView = std::make_shared<MapView>();
    const Size& visible = m_mapView->getVisibleDimension();
    // Zoom and ratio start from the view's own size: 15 by 11 would give zoom 11 and a ratio of
    // about 1.36.
    m_zoom = static_cast<uint16_t>(visible.height());
    m_aspectRatio = static_cast<float>(visible.width()) / visible.height();
    g_map.addMapView(m_mapView);
    // A destroyed widget (a game's end) takes its picture off the screen.
    addOnDestroyCallback("releaseMapPools", [view = std::weak_ptr<MapView>(m_mapView)] {
        if (const MapViewPtr leaving = view.lock())
            leaving->releaseMapPools();
    });
}

UIMap::~UIMap()
{
    // A widget that was destroyed first has already released the pools through its callback, so
    // releaseMapPools has to bear a second call.
    g_map.removeMapView(m_mapView);
    m_mapView->releaseMapPools();
}

void UIMap::draw(DrawPoolType type)
{
    // The lambdas below capture this local pointer by reference, so preDraw must run them before
    // draw returns.
    const MapViewPtr view = m_mapView;
    switch (type) {
    case DrawPoolType::MAP:
        g_drawPool.preDraw(type, [&view] { view->drawMap(); }, [&view] { view->registerEvents(); },
                           view->getPlacement().rect, view->getPlacement().sourceRect, Color::black);
        break;
    case DrawPoolType::CREATURE_INFORMATION:
        g_drawPool.preDraw(type, [&view] { view->drawCreatureInformation(); });
        break;
    case DrawPoolType::LIGHT:
        // The frame's sources, then the light map over the widget's map rect.
        g_drawPool.preDraw(type, [&view] {
            const LightViewPtr& lights = view->getLightView();
            lights->resetSources();
            view->drawLights();
            lights->draw(view->getPlacement().rect, view->getPlacement().sourceRect);
        });
        break;
    case DrawPoolType::FOREGROUND_MAP:
        g_drawPool.preDraw(type, [&view, rect = m_scaledMapRect] { view->drawForeground(rect); });
        break;
    default:
        break;
    }
}

// -- zoom and size --------------------------------------------------------------

bool UIMap::setZoom(int64_t zoom)
{
    // Clamped before it is narrowed: -1 must not become 65535.
    if (zoom > m_maxZoomOut)
        zoom = m_maxZoomOut;
    // Tested last, so this limit wins if the two are ever set crosswise.
    if (zoom < m_maxZoomIn)
        zoom = m_maxZoomIn;
    // Unlike stepZoom, this path sends no onZoomChange to Lua.
    m_zoom = static_cast<uint16_t>(zoom);
    updateVisibleDimension();
    return false;
}

bool UIMap::zoomIn() { return stepZoom(-1); }
bool UIMap::zoomOut() { return stepZoom(1); }

bool UIMap::stepZoom(int direction)
{
    const int zoom = m_zoom;
    int next;
    if (direction < 0) {
        // Steps are of two rows, or one where two would pass the limit: with a limit of 3, zoom 5
        // goes to 3 and zoom 4 also goes to 3. At 3 the step fails and nothing changes.
        const int step = zoom - 2 >= m_maxZoomIn ? 2 : 1;
        next = zoom - step;
        if (next < m_maxZoomIn)
            return false;
    } else {
        const int step = zoom + 2 <= m_maxZoomOut ? 2 : 1;
        next = zoom + step;
        if (next > m_maxZoomOut)
            return false;
    }
    m_zoom = static_cast<uint16_t>(next);
    updateVisibleDimension();
    callLuaField("onZoomChange", next, zoom);
    return true;
}

void UIMap::setVisibleDimension(const Size& dimension)
{
    // The view takes the size as given while m_zoom stays, so the next updateVisibleDimension
    // replaces it with one worked out from the zoom.
    m_mapView->setVisibleDimension(dimension);
    // A side of 0 or less has no ratio to keep.
    if (dimension.width() > 0 && dimension.height() > 0)
        m_aspectRatio = static_cast<float>(dimension.width()) / dimension.height();
    if (m_keepAspectRatio)
        updateMapSize();
}

void UIMap::setKeepAspectRatio(bool enable)
{
    // Turning this on freezes the ratio visible at this moment. Turning it off lets updateMapSize
    // fill the padding and then derive the visible width anew.
    m_keepAspectRatio = enable;
    if (enable) {
        const Size& visible = m_mapView->getVisibleDimension();
        if (visible.width() > 0 && visible.height() > 0)
            m_aspectRatio = static_cast<float>(visible.width()) / visible.height();
    }
    updateMapSize();
}

void UIMap::setLimitVisibleRange(bool limit)
{
    m_limitVisibleRange = limit;
    updateVisibleDimension();
}

void UIMap::setLimitVisibleDimension(bool limit)
{
    m_mapView->setLimitVisibleDimension(limit);
    updateVisibleDimension();
}

void UIMap::setDrawViewportEdge(bool force)
{
    m_mapView->setDrawViewportEdge(force);
    updateVisibleDimension();
}

void UIMap::updateVisibleDimension()
{
    // With both settings off, the rectangle's own shape decides the width: zoom 11 in an 800 by
    // 400 rectangle gives 22 columns, raised to 23 below.
    float ratio = m_aspectRatio;
    if (!m_limitVisibleRange && !m_keepAspectRatio && m_mapRect.isValid())
        ratio = static_cast<float>(m_mapRect.width()) / m_mapRect.height();
    int width = zoomTimesRatio(m_zoom, ratio);
    // Odd sides have a middle column and row. The cap in zoomTimesRatio is itself odd, so this
    // increment cannot overflow.
    if (width % 2 == 0)
        ++width;
    int height = m_zoom;
    if (height % 2 == 0)
        ++height;
    m_mapView->setVisibleDimension(Size(width, height));
    if (m_keepAspectRatio)
        updateMapSize();
}

void UIMap::updateMapSize()
{
    const Rect padding = getPaddingRect();
    const int availableWidth = padding.right() - padding.left() - 1;
    const int availableHeight = padding.bottom() - padding.top() - 1;
    int w = availableWidth;
    int h = availableHeight;
    if (m_keepAspectRatio) {
        // In 64 bits: the products pass 32 bits at a huge ratio.
        const int64_t v = zoomTimesRatio(m_zoom, m_aspectRatio);
        // Both values serve as divisors below; if either is 0 the map takes the whole available
        // area.
        if (v != 0 && m_zoom != 0) {
            // The width that goes with the full height. With v 15 and zoom 11, a height of 110
            // asks for 150; if just 100 is available, the width becomes 100 and the height 11 *
            // 100 / 15 = 73.
            const int64_t fit = int64_t{availableHeight} * v / m_zoom;
            if (fit <= availableWidth) {
                w = static_cast<int>(fit);
            } else {
                h = static_cast<int>(int64_t{m_zoom} * availableWidth / v);
            }
        }
    }
    const int cx = (padding.left() + padding.right()) / 2;
    const int cy = (padding.top() + padding.bottom()) / 2;
    const int x1 = cx - (w - 1) / 2;
    const int y1 = cy - (h - 1) / 2;
    m_mapRect = Rect(x1, y1, w, h);

    const float density = g_window.getDisplayDensity();
    // Each value is truncated on its own: at density 1.5, a left edge of 5 becomes 7 and a width
    // of 101 becomes 151.
    const auto sx = static_cast<int>(x1 * density);
    const auto sy = static_cast<int>(y1 * density);
    m_scaledMapRect = Rect(sx, sy, static_cast<int>(w * density), static_cast<int>(h * density));
    if (!m_keepAspectRatio)
        updateVisibleDimension();
}

bool UIMap::isInRange(const Position& position) const
{
    const Position camera = m_mapView->getCameraPosition();
    // The box is narrower than the aware range, by one on the left and top and by two on the right
    // and bottom: with left 8, right 9 and the camera at x 100, it accepts 93 to 107.
    const ViewRange& range = m_mapView->getPlacement().awareRange;
    if (position.z != camera.z)
        return false;
    // In 64 bits: a camera at the edge of 32 bits must not wrap the box.
    const int64_t x = position.x;
    const int64_t y = position.y;
    return int64_t{camera.x} - (range.left - 1) <= x && x <= int64_t{camera.x} + (range.right - 2) &&
           int64_t{camera.y} - (range.top - 1) <= y && y <= int64_t{camera.y} + (range.bottom - 2);
}

// -- the widget -----------------------------------------------------------------

void UIMap::drawSelf(DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != DrawPoolType::FOREGROUND)
        return;
    // One pixel outside the map rectangle on each side, so the clearing fill below does not wipe
    // it out.
    const Rect outline(m_mapRect.left() - 1, m_mapRect.top() - 1, m_mapRect.width() + 2, m_mapRect.height() + 2);
    g_drawPool.addBoundingRect(outline, Color::black, 1);
    // Written as it is (blending off), the transparent rect clears the
    // interface over the map so that the map pools beneath show through.
    g_drawPool.setCompositionMode(CompositionMode::Replace, true);
    g_drawPool.addFilledRect(m_mapRect, Color::alpha);
}

void UIMap::onStyleApply(const std::string& styleName, const KZMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const KZMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "draw-lights")
            setDrawLights(node->value<bool>());
    }
}

void UIMap::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    UIWidget::onGeometryChange(oldRect, newRect);
    updateMapSize();
}

void UIMap::onHoverChange(bool hovered)
{
    UIWidget::onHoverChange(hovered);
    // A cursor that g_mouse has changed is left in place.
    if (!hovered && m_mapView->hasCursorAnimations() && !g_mouse.isCursorChanged())
        g_window.restoreMouseCursor();
}

bool UIMap::onMouseMove(const Point& mousePos, const Point& mouseMoved)
{
    const Position position = getPosition(mousePos);
    // A default position means there is no tile to hover, and the base class does not get the
    // event.
    if (position == Position())
        return false;
    // The view hears of a move only when the tile changes, and during onCursorChange its hover
    // position is still the previous one.
    if (position != m_mapView->getHoverPosition()) {
        m_mapView->onCursorChange(position);
        m_mapView->setHoverPosition(position);
    }
    return UIWidget::onMouseMove(mousePos, mouseMoved);
}
