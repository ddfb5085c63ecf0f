#include "view/uigamewidget.h"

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
