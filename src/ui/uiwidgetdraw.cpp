/*
 * Draws a widget and its subtree into the current draw pool, and holds the setters that change its
 * look. draw sets the clip and the rotation, then calls drawSelf for the widget's own layers and
 * drawChildren, which calls draw again on the children that can show. The pool's clip rectangle
 * and opacity are shared state: draw and drawChildren put the old values back after changing them,
 * so a sibling starts from what its parent set. The layers are recorded in the foreground pass,
 * while a call for another pass still walks the tree.
 */
#include <algorithm>

#include "events/eventdispatcher.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "graphics/texture.h"
#include "graphics/texturemanager.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

namespace
{
    // Below this a colour or a widget counts as fully transparent.
    constexpr float TransparentBelow = 0.003f;
    constexpr double RadiansPerDegree = 0.017453293f;

    const Color FocusedDebugBoxColor{255, 255, 0, 255};
    const Color DebugBoxColor{0, 255, 0, 255};

    // One layer recorded into its own draw order; the pool returns to
    // order 0 after it.
    template<typename Draw>
    void inDrawOrder(uint8_t order, const Draw& draw)
    {
        // Order 0 needs no set and reset. Layers must follow one another, not nest: the reset of
        // an inner call would put the rest of the outer layer into order 0.
        if (order == 0) {
            draw();
            return;
        }
        g_drawPool.setDrawOrder(order);
        draw();
        g_drawPool.resetDrawOrder();
    }
}

// visibleRect is what the ancestors leave open for this widget. Below an HTML box with visible
// overflow it can reach beyond the widget's own rectangle.
void UIWidget::draw(const Rect& visibleRect, DrawPoolType drawPane)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;

    const bool clipping = clipsChildren();
    // Setting a clip replaces the one before it, so the caller's clip is kept here and set again
    // at the end.
    const Rect oldClipRect = pool->getClipRect();
    if (clipping)
        pool->setClipRect(visibleRect);

    // Pushed before the widget's own layers and popped after the children, so the whole subtree
    // turns around the centre of m_rect.
    if (m_rotation != 0.0f) {
        pool->pushTransformMatrix();
        const Point center = m_rect.center();
        // m_rotation is in degrees: 90 becomes about 1.5708 radians.
        pool->rotateAround(static_cast<float>(center.x), static_cast<float>(center.y),
                           static_cast<float>(static_cast<double>(m_rotation) * RadiansPerDegree));
    }

    drawSelf(drawPane);

    if (!m_children.empty()) {
        // The widget's own layers may cover its padding, its children may not: with a rectangle
        // from 0 to 99 and a padding of 10, children show from 10 to 89.
        if (clipping) {
            // An empty intersection would read as no clipping at all: the
            // children have nothing to show then.
            const Rect childrenClip = visibleRect.intersection(getPaddingRect());
            pool->setClipRect(childrenClip);
            if (childrenClip.isValid())
                drawChildren(visibleRect, drawPane);
        } else {
            drawChildren(visibleRect, drawPane);
        }
    }

    if (m_rotation != 0.0f)
        pool->popTransformMatrix();
    if (clipping)
        pool->setClipRect(oldClipRect);
}

void UIWidget::drawSelf(DrawPoolType drawPane)
{
    if (drawPane != DrawPoolType::FOREGROUND)
        return;

    // The shader holds for all the layers below, text and border included. It is reset before the
    // children are drawn, so they don't inherit it.
    const bool shaded = hasShader();
    if (shaded)
        g_drawPool.setShaderProgram(m_shader);

    if (m_backgroundColor.a() > TransparentBelow)
        inDrawOrder(getDrawOrder(Fw::BackgroundLayer), [&] { drawBackground(m_rect); });
    inDrawOrder(getDrawOrder(Fw::ImageLayer), [&] { drawImage(m_rect); });
    inDrawOrder(getDrawOrder(Fw::IconLayer), [&] { drawIcon(m_rect); });
    // The text keeps its own draw order.
    drawText(m_rect);
    inDrawOrder(getDrawOrder(Fw::BorderLayer), [&] { drawBorder(m_rect); });

    if (shaded)
        g_drawPool.resetShaderProgram();
}

void UIWidget::drawChildren(const Rect& visibleRect, DrawPoolType drawPane)
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    // By index, each child held while it draws: placing a text resizes its
    // widget, and the layout handlers that runs may change these children.
    for (size_t i = 0; i < m_children.size(); ++i) {
        const UIWidgetPtr child = m_children[i];
        // An HTML child passes even with an invalid rectangle; the overflow test below then
        // decides about it.
        if (!child->isExplicitlyVisible() || child->getOpacity() <= TransparentBelow ||
            child->getDisplay() == DisplayType::None || (!child->isOnHtml() && !child->getRect().isValid()))
            continue;

        Rect childVisibleRect = visibleRect.intersection(child->getRect());
        if (!childVisibleRect.isValid()) {
            // An HTML box whose overflow is visible lets its children show
            // outside it; other widgets cull them.
            if (!isOnHtml() || css().overflow != OverflowType::Visible)
                continue;
            childVisibleRect = visibleRect;
        }

        const float oldOpacity = pool->getOpacity();
        // The smallest opacity on the path from the root holds, not the product.
        const bool fainter = oldOpacity > child->getOpacity();
        // With the pool at 0.5, a child of 0.8 is still drawn at 0.5, while a child of 0.3 lowers
        // the pool to 0.3 until its subtree is done.
        if (fainter)
            pool->setOpacity(child->getOpacity());

        child->draw(childVisibleRect, drawPane);

        // Added after the child's subtree, so the box is not covered by what it outlines.
        if (g_ui.isDrawingDebugBoxes() && drawPane == DrawPoolType::FOREGROUND)
            g_drawPool.addBoundingRect(child->getRect(), child->isFocused() ? FocusedDebugBoxColor : DebugBoxColor);

        if (fainter)
            pool->setOpacity(oldOpacity);
    }
}

void UIWidget::drawBackground(const Rect& screenCoords)
{
    if (m_backgroundColor.a() <= 0.0f)
        return;
    Rect dest = screenCoords;
    // A background rectangle without a valid size only shifts the fill, which keeps the widget's
    // size. With a size, its far edges count from the widget's corner: at left 100, a rectangle
    // from 10 to 29 fills 110 to 129.
    dest.translate(m_backgroundRect.topLeft());
    if (m_backgroundRect.isValid()) {
        dest.setRight(screenCoords.left() + m_backgroundRect.right());
        dest.setBottom(screenCoords.top() + m_backgroundRect.bottom());
    }
    g_drawPool.addFilledRect(dest, m_backgroundColor);
}

void UIWidget::drawBorder(const Rect& r)
{
    const int32_t* width = m_borderPart.get().width;
    // Edges are inclusive, hence the ones added and taken away: a top border of 2 on a widget
    // whose top is 50 fills rows 50 and 51. All four strips grow inwards from r.
    const Rect edges[] = {
        Rect::fromEdges(r.left(), r.top(), r.right(), r.top() + width[Fw::SideTop] - 1),
        Rect::fromEdges(r.right() - width[Fw::SideRight] + 1, r.top(), r.right(), r.bottom()),
        Rect::fromEdges(r.left(), r.bottom() - width[Fw::SideBottom] + 1, r.right(), r.bottom()),
        Rect::fromEdges(r.left(), r.top(), r.left() + width[Fw::SideLeft] - 1, r.bottom()),
    };
    // In side order: later edges cover earlier ones at the corners.
    for (const Fw::Side side : {Fw::SideTop, Fw::SideRight, Fw::SideBottom, Fw::SideLeft})
        if (width[side] > 0)
            g_drawPool.addFilledRect(edges[side], m_borderPart.get().color[side]);
}

void UIWidget::drawIcon(const Rect& screenCoords)
{
    if (!m_iconPart.get().texture)
        return;
    Rect dest;
    if (m_iconPart.get().rect.isValid()) {
        dest = m_iconPart.get().rect;
        dest.translate(screenCoords.topLeft());
    } else {
        // Without a rectangle of its own the icon takes the size of its clip. It is then aligned
        // in the widget or, with no alignment set, centred: 16 pixels around a centre of 50 run
        // from 43 to 58.
        dest = Rect(screenCoords.topLeft(), m_iconPart.get().clip.size());
        if (m_iconPart.get().align != 0)
            dest.alignIn(screenCoords, m_iconPart.get().align);
        else
            dest.moveTo(screenCoords.center().x - (m_iconPart.get().clip.width() - 1) / 2,
                        screenCoords.center().y - (m_iconPart.get().clip.height() - 1) / 2);
    }
    // The offset comes last, so it shifts the icon whichever way it was placed.
    dest.translate(m_iconPart.get().offset);
    g_drawPool.addTexturedRect(dest, m_iconPart.get().texture, m_iconPart.get().clip, m_iconPart.get().color);
}

void UIWidget::repaint()
{
    g_drawPool.repaint(DrawPoolType::FOREGROUND);
}

void UIWidget::setColor(const Color& color)
{
    if (color.rgba() == m_color.rgba())
        return;
    // Runs while m_color still holds the old colour; keep this order.
    recolorTextRuns(color);
    m_color = color;
    repaint();
}

void UIWidget::setBackgroundColor(const Color& color)
{
    m_backgroundColor = color;
    repaint();
}

void UIWidget::setShader(const std::string& name)
{
    if (name.empty()) {
        m_shader = nullptr;
        return;
    }
    // The lookup waits for the dispatcher, so the previous shader stays in use until then. The
    // event holds the widget and its own copy of the name, as the caller's string may be gone by
    // that time.
    g_dispatcher.addEvent([self = static_self_cast(), name] { self->m_shader = g_shaders.getShader(name); });
}
