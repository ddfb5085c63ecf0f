#include "platform/x11/x11util.h"

#include <climits>

#include <X11/Xatom.h>

namespace x11 {

std::optional<Property> readProperty(Display* display, Window window, Atom property, Atom type, bool remove)
{
    if (property == None)
        return std::nullopt;
    Property result;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, remove ? True : False, type, &result.type,
                           &result.format, &result.items, &after, &data) != Success) {
        return std::nullopt;
    }
    if (result.type == None) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    const size_t itemSize = result.format == 32 ? sizeof(long) : static_cast<size_t>(result.format / 8);
    if (data)
        result.data.assign(data, data + result.items * itemSize);
    if (data)
        XFree(data);
    return result;
}

bool hasWindowManager(Display* display)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    const auto root = readProperty(display, DefaultRootWindow(display), check, XA_WINDOW);
    if (!root || root->format != 32 || root->items != 1)
        return false;
    // A stale property of a window manager that died names a window that is gone.
    const Window child = static_cast<Window>(root->longs()[0]);
    const auto own = readProperty(display, child, check, XA_WINDOW);
    return own && own->format == 32 && own->items == 1 && static_cast<Window>(own->longs()[0]) == child;
}

} // namespace x11

#include <mutex>

#include "core/logger.h"

namespace x11 {

namespace {

struct RecordedError
{
    Display* display;
    unsigned long serial;
};

std::mutex& errorsMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<RecordedError>& recordedErrors()
{
    static std::vector<RecordedError> errors;
    return errors;
}

int onError(Display* display, XErrorEvent* error)
{
    {
        std::lock_guard lock(errorsMutex());
        auto& errors = recordedErrors();
        // Only traps read these; keep the list from growing without one.
        if (errors.size() > 256)
            errors.erase(errors.begin(), errors.begin() + 128);
        errors.push_back({display, error->serial});
    }
    g_logger.debug("X11 request {} failed with error code {}", static_cast<int>(error->request_code),
                   static_cast<int>(error->error_code));
    return 0;
}

// Xlib's default prints and ends the process; returning hands the loss to
// the display's exit handler, which the window sets to a normal shutdown
// (displays without one still end the process there).
int onConnectionLost(Display*)
{
    return 0;
}

} // namespace

Display* openDisplay()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XInitThreads();
        XSetErrorHandler(onError);
        XSetIOErrorHandler(onConnectionLost);
    });
    return XOpenDisplay(nullptr);
}

ErrorTrap::ErrorTrap(Display* display) : m_display(display), m_firstSerial(NextRequest(display)) {}

ErrorTrap::~ErrorTrap()
{
    std::lock_guard lock(errorsMutex());
    auto& errors = recordedErrors();
    std::erase_if(errors, [this](const RecordedError& e) { return e.display == m_display && e.serial >= m_firstSerial; });
}

bool ErrorTrap::failed()
{
    XSync(m_display, False);
    std::lock_guard lock(errorsMutex());
    for (const RecordedError& e : recordedErrors())
        if (e.display == m_display && e.serial >= m_firstSerial)
            return true;
    return false;
}

} // namespace x11
