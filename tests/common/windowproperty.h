#pragma once

#include <vector>

// Last: Xlib defines None and friends as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// A window's property of 32-bit cardinals (such as _NET_WM_ICON: width,
// height, then one ARGB value a pixel); empty when the window has none.
inline std::vector<unsigned long> cardinalProperty(Display* display, Window window, const char* name)
{
    std::vector<unsigned long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 16, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        // Xlib hands 32-bit items over as longs, sign-extended.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            values.push_back(longs[i] & 0xFFFFFFFFul);
        XFree(data);
    }
    return values;
}
