#pragma once

#include <cstdint>

#include "ui/uiwidget.h"

class Thing;

// The base of the widgets that show one game graphic between the widget's
// own decorations: background and image below it, then border, icon and
// text above.
class UIGameWidget : public UIWidget
{
protected:
    // The background, when not transparent, then the image.
    void drawDecorationsBelow(const Rect& rect);
    void drawDecorationsAbove(const Rect& rect);
    // Draws the thing into an exact × exact buffer released into the
    // padding rectangle, mirrored as `flip` says. A picture larger than a
    // texture can hold draws nothing and is logged once per widget.
    void drawThingPicture(Thing& thing, int exact, uint8_t flip = 0);

private:
    bool m_warnedOversize{false};
};
