#pragma once

#include "platform/inputevent.h"
#include "ui/uimanager.h"

// A mouse event of the left button at the point, handed straight to the UI
// manager as the window would.
inline void sendMouseEvent(Fw::InputEventType type, const Point& point)
{
    InputEvent event;
    event.type = type;
    event.mouseButton = Fw::MouseLeftButton;
    event.mousePos = point;
    g_ui.inputEvent(event);
}
