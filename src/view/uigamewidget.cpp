/*
 * Draws a widget's decorations in two layers, leaving room for a picture between them, and renders
 * a thing through an off-screen square that is then fitted into the padding rectangle.
 */
#include "view/uigamewidget.h"

#include "core/logger.h"
#include "features/gameconfig.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/graphics.h"
#include "world/thing.h"

namespace {

constexpr float TransparentBelow = 0.003f;

} // namespace

void UIGameWidget::drawDecorationsBelow(const Rect& rect)
{
    if (getBackgroundColor().a() > TransparentBelow)
        drawBackground(rect);
    drawImage(rect);
}

void UIGameWidget::drawDecorationsAbove(const Rect& rect)
{
    drawBorder(rect);
    drawIcon(rect);
    drawText(rect);
}

void UIGameWidget::drawThingPicture(Thing& thing, int exact, uint8_t flip)
{
    const int maxSize = g_graphics.getMaxTextureSize();
    // A maximum of 0 or less turns this check off.
    if (maxSize > 0 && exact > maxSize) {
        if (!m_warnedOversize)
            g_logger.error("{}: thing {} is {} pixels wide, more than a texture holds ({})", getClassName(), thing.getId(),
                           exact, maxSize);
        m_warnedOversize = true;
        return;
    }
    const int spriteSize = g_gameConfig.getSpriteSize();
    g_drawPool.bindFrameBuffer(Size(exact, exact), Color::white);
    // The origin sits one sprite in from the bottom-right corner: with exact 64 and sprites of 32
    // it is (32, 32) plus the displacement.
    thing.draw(Point(exact - spriteSize, exact - spriteSize) + thing.getDisplacement(), true, nullptr);
    g_drawPool.releaseFrameBuffer(getPaddingRect(), flip);
}
