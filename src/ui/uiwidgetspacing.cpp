/*
 * Spreads the shorthand margin and padding setters over the setters of the single sides, so
 * setting all four sides makes four separate calls, vertical sides first, each with its own side
 * effects.
 */
#include "ui/uiwidget.h"

void UIWidget::setMargin(int margin)
{
    setMarginVertical(margin);
    setMarginHorizontal(margin);
}

void UIWidget::setMarginHorizontal(int margin)
{
    setMarginRight(margin);
    setMarginLeft(margin);
}

void UIWidget::setMarginVertical(int margin)
{
    setMarginTop(margin);
    setMarginBottom(margin);
}

void UIWidget::setPadding(int padding)
{
    setPaddingVertical(padding);
    setPaddingHorizontal(padding);
}

void UIWidget::setPaddingHorizontal(int padding)
{
    setPaddingRight(padding);
    setPaddingLeft(padding);
}

void UIWidget::setPaddingVertical(int padding)
{
    setPaddingTop(padding);
    setPaddingBottom(padding);
}
