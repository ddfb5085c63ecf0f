/*
 * Polls the CLIPBOARD selection over a display connection of its own until its owner is neither
 * None nor `own`; without a display it answers false.
 */
#include "ui/clipboardowner.h"

#include <X11/Xlib.h>

#include "common/waitfor.h"

bool waitForOtherClipboardOwner(unsigned long own)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const bool taken = waitFor([&] {
        const Window current = XGetSelectionOwner(display, clipboard);
        return current != None && current != own;
    });
    XCloseDisplay(display);
    return taken;
}
