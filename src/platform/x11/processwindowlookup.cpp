/*
 * Finds another program by the class of its X11 window and can end its process. Each public call
 * opens a display connection of its own, which the smart pointer closes on every return. Ending a
 * process goes from window to host name to process id, and any step that fails stops it before a
 * signal is sent.
 */
#include "platform/platform.h"

#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform/x11/x11util.h"

namespace {

struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// Compares with the class part of WM_CLASS, not the instance name. Xlib allocates both strings, so
// both are freed whether or not they match.
bool hasClass(Display* display, Window window, std::string_view name)
{
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    const bool match = hint.res_class && name == hint.res_class;
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return match;
}

// Top-level windows are children of the root, or one level deeper when a
// window manager has reparented them into frames.
std::optional<Window> findWindowByClass(Display* display, std::string_view name)
{
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return std::nullopt;

    std::optional<Window> found;
    // Searches a child of the root before that child's own children, and the first match ends both
    // loops. Since the inner `break` leaves only the inner loop, the outer condition tests `found`
    // as well.
    for (unsigned int i = 0; i < count && !found; ++i) {
        if (hasClass(display, children[i], name)) {
            found = children[i];
            break;
        }
        Window* inner = nullptr;
        unsigned int innerCount = 0;
        if (XQueryTree(display, children[i], &rootReturn, &parent, &inner, &innerCount)) {
            for (unsigned int j = 0; j < innerCount; ++j) {
                if (hasClass(display, inner[j], name)) {
                    found = inner[j];
                    break;
                }
            }
            if (inner)
                XFree(inner);
        }
    }
    if (children)
        XFree(children);
    return found;
}

std::optional<pid_t> windowPid(Display* display, Window window)
{
    const auto pid = x11::readProperty(display, window, XInternAtom(display, "_NET_WM_PID", True), XA_CARDINAL);
    // Xlib hands out format 32 items as C longs, so the format and the count must be right before
    // longs()[0] is read.
    if (!pid || pid->format != 32 || pid->items != 1)
        return std::nullopt;
    return static_cast<pid_t>(pid->longs()[0]);
}

// The pid is the window's own claim: only trust it for a window of this
// machine, and only when such a process exists.
bool isLocalWindow(Display* display, Window window)
{
    XTextProperty machine{};
    if (!XGetWMClientMachine(display, window, &machine))
        return true;
    // The buffer starts zeroed and its last byte is kept out of the call, so even a cut-off host
    // name ends in a NUL.
    char host[256] = {};
    ::gethostname(host, sizeof(host) - 1);
    const bool local = machine.value && std::string_view(reinterpret_cast<char*>(machine.value), machine.nitems) == host;
    if (machine.value)
        XFree(machine.value);
    return local;
}

} // namespace

bool Platform::isProcessRunning(std::string_view name) const
{
    DisplayPtr display(x11::openDisplay());
    return display && findWindowByClass(display.get(), name).has_value();
}

bool Platform::killProcess(std::string_view name)
{
    DisplayPtr display(x11::openDisplay());
    if (!display)
        return false;
    const auto window = findWindowByClass(display.get(), name);
    if (!window || !isLocalWindow(display.get(), *window))
        return false;
    const auto pid = windowPid(display.get(), *window);
    // Zero or a negative number must not reach kill: 0 would signal the caller's whole process
    // group and -1 every process it may signal.
    if (!pid || *pid <= 0 || !std::filesystem::exists(fmt::format("/proc/{}", *pid)))
        return false;
    return ::kill(*pid, SIGKILL) == 0;
}
