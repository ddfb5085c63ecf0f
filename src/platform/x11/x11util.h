#pragma once

#include <optional>
#include <vector>

#include <X11/Xlib.h>

namespace x11 {

struct Property
{
    Atom type{None};
    int format{0};
    unsigned long items{0};
    // Format 32 items are longs, as Xlib hands them out.
    std::vector<unsigned char> data;

    const long* longs() const { return reinterpret_cast<const long*>(data.data()); }
};

// The whole property, or nothing when the window does not have it.
std::optional<Property> readProperty(Display* display, Window window, Atom property, Atom type = AnyPropertyType,
                                     bool remove = false);

// A window manager announces itself with _NET_SUPPORTING_WM_CHECK on the root.
bool hasWindowManager(Display* display);

} // namespace x11

namespace x11 {

// XOpenDisplay with the program's error handler in place: a request on a
// window that vanished meanwhile is logged as a debug line instead of
// ending the process, as Xlib's default handler would.
Display* openDisplay();

// Collects the errors of the requests made during its lifetime.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    // Waits for the server, then tells whether any request failed.
    bool failed();

private:
    Display* m_display;
    unsigned long m_firstSerial;
};

} // namespace x11
