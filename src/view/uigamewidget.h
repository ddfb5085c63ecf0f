#pragma once

#include "ui/uiwidget.h"

// The base of the widgets that show one game graphic between the widget's
// own decorations: background and image below it, then border, icon and
// text above.
class UIGameWidget : public UIWidget
{
protected:
    // The background, when not transparent, then the image.
    void drawDecorationsBelow(const Rect& rect);
    void drawDecorationsAbove(const Rect& rect);
};
