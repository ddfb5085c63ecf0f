/*
 * Runs the client window on Xlib and GLX. init opens the display, creates the window from a GL
 * config and makes its context current; terminate releases these again. poll drains the event
 * queue into handleEvent, whose handlers turn X events into input events, close callbacks and size
 * reports. Requests such as internalResize merely ask the server, and the outcome returns as an
 * event that ends in reportSize. Native holds the X handles, where a null display or a window of 0
 * makes many calls return early. Clipboard text is shared with other threads under
 * m_clipboardMutex.
 */
#include "platform/x11/x11window.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include "core/logger.h"
#include "core/stats.h"
#include "platform/x11/x11clipboard.h"
#include "platform/x11/x11cursors.h"
#include "platform/x11/x11glcontext.h"
#include "platform/x11/x11keys.h"
#include "platform/x11/x11messagebox.h"
#include "platform/x11/x11util.h"
#include "stdext/encoding.h"

// The X side of the window. The display is null before init, after a failed open and after
// terminate; the window is also 0 once it was destroyed from outside.
struct X11Window::Native
{
    Display* display{nullptr};
    int screen{0};
    Window root{0};
    Window window{0};
    Colormap colormap{0};
    // The visual is freed as soon as the window exists; fbConfig is kept because the context must
    // be created from the same config.
    x11gl::FrameConfig frameConfig;
    void* glContext{nullptr};
    XIM inputMethod{nullptr};
    XIC inputContext{nullptr};
    X11Cursors cursors;
    // When false, handleKeyRelease has to recognise auto-repeat pairs itself.
    bool detectableAutoRepeat{false};
    // Follows MapNotify and UnmapNotify, not our own requests, and decides how setNetWmState
    // passes a state on.
    bool mapped{false};
    x11keys::KeyMap keyMap;

    Atom wmProtocols{None};
    Atom wmDeleteWindow{None};
    Atom netWmState{None};
    Atom netWmStateMaximizedVert{None};
    Atom netWmStateMaximizedHorz{None};
    Atom netWmName{None};
    Atom netWmIcon{None};
    Atom netWmPid{None};
    Atom utf8String{None};
    Atom clipboard{None};

    // Creates the atom when the server does not know it yet. Needs an open display.
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }
};

namespace {

// Xlib's default ends the process with exit(1) when the server connection
// breaks: no shutdown, settings lost, and other threads running on into
// destroyed statics. Returning lets the program end in order; Xlib makes every
// later call on the display a no-op.
void onDisplayConnectionLost(Display* display, void* window)
{
    // The pointer is the `this` that init registered, so the object must live as long as the
    // connection.
    static_cast<X11Window*>(window)->displayLost(DisplayString(display));
}

// Sizes passed on by reportSize lie within these bounds, and internalResize holds its requests to
// them as well.
constexpr int MinReportedWidth = 32;
constexpr int MaxReportedWidth = 7680;
constexpr int MinReportedHeight = 32;
constexpr int MaxReportedHeight = 4320;
constexpr auto ClipboardTimeout = std::chrono::milliseconds(2000);
// E_NOTIMPL: X11 has no caption colour of its own.
constexpr uint32_t TitleBarColorUnsupported = 0x80004001;

// Sets `bit` just when it returns true. NoSymbol falls to the default, so mouse events can go
// through updateModifiers without naming a key.
bool isModifierSym(KeySym sym, uint32_t& bit)
{
    switch (sym) {
    case XK_Control_L:
    case XK_Control_R:
        bit = Fw::KeyboardCtrlModifier;
        return true;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
        bit = Fw::KeyboardAltModifier;
        return true;
    case XK_Shift_L:
    case XK_Shift_R:
        bit = Fw::KeyboardShiftModifier;
        return true;
    default:
        return false;
    }
}

// X numbers the wheel as buttons 4 and 5; they give MouseNoButton here and are handled separately.
// 8 and 9 are the side buttons by convention.
Fw::MouseButton buttonOf(unsigned int xButton)
{
    switch (xButton) {
    case Button1: return Fw::MouseLeftButton;
    case Button2: return Fw::MouseMidButton;
    case Button3: return Fw::MouseRightButton;
    case 8: return Fw::MouseXButton1;
    case 9: return Fw::MouseXButton2;
    default: return Fw::MouseNoButton;
    }
}

// The clipped coordinate of a captured pointer, as Windows reports it:
// positions left of or above the window read 0.
int clampPointer(int value, int limit)
{
    if (value < 0 || value >= 0x7FFF)
        return 0;
    // The limit itself is allowed: with a width of 600, 700 reads 600 and 599 stays, while -5 has
    // already become 0.
    return std::min(value, limit);
}

} // namespace


// Native exists from here on, so members may be used before init. The sizes are starting values
// that internalCreateWindow reads.
X11Window::X11Window() : m_native(std::make_unique<Native>())
{
    m_native->keyMap = x11keys::buildKeyMap();
    m_size = Size(600, 480);
    m_minimumSize = Size(600, 480);
    m_configuredSize = Size(600, 480);
    // Set now, not at init: a failing init must still show its fatal box.
    g_logger.setFatalBoxHandler([this](const std::string& message) { displayFatalError(message); });
}

// Defined here because unique_ptr can delete Native only where the type is complete. Native does
// not close its X handles itself; terminate does that.
X11Window::~X11Window() = default;

unsigned long X11Window::getNativeWindow() const
{
    return m_native->window;
}

void X11Window::init()
{
    m_native->display = x11::openDisplay();
    if (!m_native->display) {
        // The variable is what a user sets or fixes.
        const char* name = std::getenv("DISPLAY");
        if (name && *name)
            g_logger.fatal("Unable to open the X11 display \"{}\" that DISPLAY names: the client needs a running X11 session", name);
        else
            g_logger.fatal("Unable to open the X11 display: DISPLAY is not set, and the client needs an X11 session");
        return;
    }
    // Registered right after opening, so that a connection lost while the window is being created
    // is covered too.
    XSetIOErrorExitHandler(m_native->display, onDisplayConnectionLost, this);
    internalCreateWindow();
    // Each step checks what the one before left: without a window no context is made, and without
    // a context none is bound.
    internalCreateGLContext();
    makeContextCurrent();
}

// Needs the open display. The config comes first, then the window, then the properties a window
// manager reads, and last the input method and cursors, which need the window id.
void X11Window::internalCreateWindow()
{
    Native& n = *m_native;
    Display* display = n.display;
    n.screen = DefaultScreen(display);
    n.root = RootWindow(display, n.screen);
    n.wmProtocols = n.atom("WM_PROTOCOLS");
    n.wmDeleteWindow = n.atom("WM_DELETE_WINDOW");
    n.netWmState = n.atom("_NET_WM_STATE");
    n.netWmStateMaximizedVert = n.atom("_NET_WM_STATE_MAXIMIZED_VERT");
    n.netWmStateMaximizedHorz = n.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    n.netWmName = n.atom("_NET_WM_NAME");
    n.netWmIcon = n.atom("_NET_WM_ICON");
    n.netWmPid = n.atom("_NET_WM_PID");
    n.utf8String = n.atom("UTF8_STRING");
    n.clipboard = n.atom("CLIPBOARD");

    // The window's visual must come from the GL config, so it is chosen first.
    if (!x11gl::hasGlx(display)) {
        g_logger.fatal("Could not find a suitable pixel format: the X11 display has no OpenGL (its server lacks the GLX extension)");
        return;
    }
    n.frameConfig = x11gl::chooseFrameConfig(display, n.screen);
    if (!n.frameConfig.visual) {
        g_logger.fatal("Could not find a suitable pixel format: the display's OpenGL (GLX) offers no double-buffered RGBA window of 8 bits a channel");
        return;
    }

    const Size size = getSize();
    const Size screen = getDisplaySize();
    // Half the spare room on either side: a 600x480 window on a 1920x1080 display goes to (660,
    // 300).
    const Point position(static_cast<int>((screen.width() - size.width()) * 0.5f),
                         static_cast<int>((screen.height() - size.height()) * 0.5f));
    m_position = position;
    updateUnmaximizedCoords();

    // The GL visual may differ from the root's. The window then needs a colormap of that visual
    // and an explicit border pixel, or the server refuses it with BadMatch.
    n.colormap = XCreateColormap(display, n.root, n.frameConfig.visual->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = n.colormap;
    attributes.border_pixel = 0;
    // StructureNotifyMask brings the configure, map, unmap and destroy events, PropertyChangeMask
    // the changes of _NET_WM_STATE. Selection requests and client messages arrive without being
    // selected.
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            StructureNotifyMask | FocusChangeMask | PropertyChangeMask | ExposureMask;
    n.window = XCreateWindow(display, n.root, position.x, position.y, size.width(), size.height(), 0,
                             n.frameConfig.visual->depth, InputOutput, n.frameConfig.visual->visual,
                             CWColormap | CWBorderPixel | CWEventMask, &attributes);
    // The visual was needed for the window alone.
    XFree(n.frameConfig.visual);
    // Cleared so that the freed visual cannot be used through frameConfig later.
    n.frameConfig.visual = nullptr;
    if (!n.window) {
        g_logger.fatal("Unable to create window");
        return;
    }

    XSizeHints* sizeHints = XAllocSizeHints();
    sizeHints->flags = PPosition | USPosition | PMinSize | PWinGravity;
    sizeHints->x = position.x;
    sizeHints->y = position.y;
    sizeHints->min_width = getMinimumSize().width();
    sizeHints->min_height = getMinimumSize().height();
    // Positions given to move() are those of the client area, not of a frame.
    sizeHints->win_gravity = StaticGravity;
    XWMHints* wmHints = XAllocWMHints();
    wmHints->flags = InputHint | StateHint;
    wmHints->input = True;
    wmHints->initial_state = NormalState;
    XClassHint* classHint = XAllocClassHint();
    classHint->res_name = const_cast<char*>(WindowClass);
    classHint->res_class = const_cast<char*>(WindowClass);
    // Also sets WM_CLIENT_MACHINE, which tells others that _NET_WM_PID is ours.
    XSetWMProperties(display, n.window, nullptr, nullptr, nullptr, 0, sizeHints, wmHints, classHint);
    XFree(sizeHints);
    XFree(wmHints);
    XFree(classHint);

    // A long even though the property is 32 bits wide: Xlib takes format 32 data as an array of
    // longs.
    const long pid = ::getpid();
    XChangeProperty(display, n.window, n.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    // Asks the window manager to send a close request, which handleEvent passes to m_onClose,
    // instead of cutting the connection.
    XSetWMProtocols(display, n.window, &n.wmDeleteWindow, 1);

    // Held keys then repeat as presses alone, without a release between.
    Bool supported = False;
    n.detectableAutoRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

    // Must precede XOpenIM: it takes the user's choice of input method from the environment.
    XSetLocaleModifiers("");
    n.inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    // An input method is optional. Without one, inputContext stays null and handleKeyPress falls
    // back to XLookupString.
    if (n.inputMethod) {
        n.inputContext = XCreateIC(n.inputMethod, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                                   n.window, XNFocusWindow, n.window, nullptr);
    }
    if (n.inputContext) {
        // The input method may need further events. XSelectInput replaces the mask, so the
        // window's own bits are passed again; XGetICValues returns null on success, hence the
        // negation.
        long filterEvents = 0;
        if (!XGetICValues(n.inputContext, XNFilterEvents, &filterEvents, nullptr) && filterEvents)
            XSelectInput(display, n.window, attributes.event_mask | filterEvents);
        XSetICFocus(n.inputContext);
    }

    n.cursors.init(display, n.window);
    XFlush(display);

    // Windows reports a restored size while it creates the window; the main
    // loop relies on the visible state that report leaves.
    reportSize(SizeReport::Restored, size);
}

void X11Window::internalCreateGLContext()
{
    Native& n = *m_native;
    if (!n.window)
        return;
    n.glContext = x11gl::createContext(n.display, n.frameConfig);
    if (!n.glContext)
        g_logger.fatal("Unable to create GL context");
}

// Called by init and again for size reports that leave the window visible. The first report comes
// during window creation, before there is a context, and returns at the check below.
void X11Window::makeContextCurrent()
{
    Native& n = *m_native;
    if (!n.glContext || !n.window)
        return;
    if (!x11gl::makeCurrent(n.display, n.window, n.glContext))
        g_logger.fatal("Unable to make current GLX context");
}

// The context is released before it is destroyed, as GLX would otherwise put the destruction off
// while it is current.
void X11Window::internalDestroyGLContext()
{
    Native& n = *m_native;
    if (!n.glContext)
        return;
    if (!x11gl::releaseCurrent(n.display))
        g_logger.error("Release of dc and rc failed.");
    x11gl::destroyContext(n.display, n.glContext);
    n.glContext = nullptr;
}

// Frees dependents before what they depend on: cursors and context before the window, the input
// context before its input method, and the display last. A second call returns at the display
// check.
void X11Window::terminate()
{
    Native& n = *m_native;
    if (!n.display)
        return;

    n.cursors.terminate();
    internalDestroyGLContext();
    if (n.inputContext) {
        XDestroyIC(n.inputContext);
        n.inputContext = nullptr;
    }
    if (n.inputMethod) {
        XCloseIM(n.inputMethod);
        n.inputMethod = nullptr;
    }
    if (n.window) {
        // XDestroyWindow gives no usable result. The trap waits for the server and tells whether
        // the request failed; it must end before the display is closed.
        x11::ErrorTrap trap(n.display);
        XDestroyWindow(n.display, n.window);
        if (trap.failed())
            g_logger.error("ERROR: Destroy window failed.");
        n.window = 0;
    }
    if (n.colormap) {
        XFreeColormap(n.display, n.colormap);
        n.colormap = 0;
    }
    n.frameConfig = {};
    {
        // Other threads may be reading the text through getClipboardText.
        std::lock_guard lock(m_clipboardMutex);
        m_clipboardText.clear();
    }
    XCloseDisplay(n.display);
    n.display = nullptr;
    n.mapped = false;
}

void X11Window::internalMove(const Point& pos)
{
    Native& n = *m_native;
    if (!n.window)
        return;
    XMoveWindow(n.display, n.window, pos.x, pos.y);
    // Xlib buffers requests; the flush sends this one now instead of at the next read of events.
    XFlush(n.display);
}

// A request below the minimum in either direction is dropped whole, not raised: with a minimum of
// 600x480, 500x900 changes nothing.
void X11Window::internalResize(const Size& size)
{
    Native& n = *m_native;
    const Size minimum = getMinimumSize();
    if (!n.window || size.width() < minimum.width() || size.height() < minimum.height())
        return;
    // The GL driver fails on a window larger than it can draw into: the
    // request is held to the sizes a report may give and to the viewport.
    int maxWidth = MaxReportedWidth, maxHeight = MaxReportedHeight;
    x11gl::limitToViewport(maxWidth, maxHeight);
    // For a request of 9000x5000, a viewport limit of 4096 both ways gives 4096x4096; with a limit
    // of 16384 the report bounds decide, giving 7680x4320.
    const int width = std::clamp(size.width(), MinReportedWidth, maxWidth);
    const int height = std::clamp(size.height(), MinReportedHeight, maxHeight);
    // An explicit size ends an emulated maximize.
    m_coveringForMaximize = false;
    XResizeWindow(n.display, n.window, width, height);
    XFlush(n.display);
}

// With a window manager the maximized state is set before mapping, so the window appears
// maximized. Without one the window is mapped and then stretched over the screen.
void X11Window::internalShow()
{
    Native& n = *m_native;
    m_hidden = false;
    if (!n.window)
        return;
    const bool managed = hasWindowManager();
    if (isMaximized() && managed)
        setNetWmState(true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    XMapWindow(n.display, n.window);
    if (isMaximized() && !managed) {
        m_coveringForMaximize = true;
        coverScreen();
    }
    XFlush(n.display);
}

void X11Window::internalHide()
{
    Native& n = *m_native;
    // Set before the window is withdrawn, so that the UnmapNotify that follows is not taken for a
    // minimise.
    m_hidden = true;
    if (!n.window)
        return;
    // Beyond unmapping, this sends the root the notice by which a window manager also drops an
    // iconified window.
    XWithdrawWindow(n.display, n.window, n.screen);
    XFlush(n.display);
}

void X11Window::internalMaximize()
{
    Native& n = *m_native;
    // A hidden window just remembers the wish, and internalShow carries it out. For a shown one
    // m_maximized is left alone here and changes when reportSize learns the outcome.
    if (isHidden() || !n.window) {
        m_maximized = true;
        return;
    }
    if (hasWindowManager()) {
        setNetWmState(true, "_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ");
    } else {
        m_coveringForMaximize = true;
        coverScreen();
    }
    XFlush(n.display);
}

// Stands in for a window manager when maximizing or going fullscreen. The callers flush.
void X11Window::coverScreen()
{
    Native& n = *m_native;
    const Size screen = getDisplaySize();
    XMoveResizeWindow(n.display, n.window, 0, 0, screen.width(), screen.height());
    XRaiseWindow(n.display, n.window);
}

void X11Window::internalSetFullscreen(bool fullscreen)
{
    Native& n = *m_native;
    if (!n.window)
        return;
    if (hasWindowManager()) {
        setNetWmState(fullscreen, "_NET_WM_STATE_FULLSCREEN");
    } else if (fullscreen) {
        // Kept for the way back; with a window manager, restoring the old geometry is its task.
        m_savedPosition = getPosition();
        m_savedSize = getSize();
        coverScreen();
    } else {
        XMoveResizeWindow(n.display, n.window, m_savedPosition.x, m_savedPosition.y, m_savedSize.width(),
                          m_savedSize.height());
    }
    XFlush(n.display);
}

// Asks the server at each call, so a window manager that starts or quits while the client runs is
// noticed.
bool X11Window::hasWindowManager()
{
    return m_native->display && x11::hasWindowManager(m_native->display);
}

// Adds or removes one or two states. Once the window is mapped, the state belongs to the window
// manager, which is asked by message; before that the property is written directly.
void X11Window::setNetWmState(bool add, const char* first, const char* second)
{
    Native& n = *m_native;
    const Atom firstAtom = n.atom(first);
    const Atom secondAtom = second ? n.atom(second) : None;
    if (n.mapped) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = n.window;
        event.xclient.message_type = n.netWmState;
        event.xclient.format = 32;
        // In this protocol 1 adds and 0 removes. The last value, 1, marks the request as coming
        // from a normal application; an absent second state is None, which is 0.
        event.xclient.data.l[0] = add ? 1 : 0;
        event.xclient.data.l[1] = static_cast<long>(firstAtom);
        event.xclient.data.l[2] = static_cast<long>(secondAtom);
        event.xclient.data.l[3] = 1;
        // Sent to the root with both substructure masks, since the window manager listens there
        // and not on our window.
        XSendEvent(n.display, n.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        return;
    }
    // Before mapping, the window manager reads the state from the property.
    std::vector<long> states;
    // Starts from the states already set, so that unrelated ones survive the replacement below.
    if (const auto current = x11::readProperty(n.display, n.window, n.netWmState, XA_ATOM); current && current->format == 32)
        states.assign(current->longs(), current->longs() + current->items);
    for (const Atom atom : {firstAtom, secondAtom}) {
        if (atom == None)
            continue;
        // Erasing before adding keeps a state from being listed twice: adding it again leaves one
        // entry.
        std::erase(states, static_cast<long>(atom));
        if (add)
            states.push_back(static_cast<long>(atom));
    }
    XChangeProperty(n.display, n.window, n.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
}

// With a window manager its property decides, and both directions must be set: a window stretched
// just vertically is not maximized. Without one, our own flag answers.
bool X11Window::readMaximizedState()
{
    Native& n = *m_native;
    if (!hasWindowManager())
        return m_coveringForMaximize;
    const auto states = x11::readProperty(n.display, n.window, n.netWmState, XA_ATOM);
    if (!states || states->format != 32)
        return false;
    const long* begin = states->longs();
    const long* end = begin + states->items;
    return std::find(begin, end, static_cast<long>(n.netWmStateMaximizedVert)) != end &&
           std::find(begin, end, static_cast<long>(n.netWmStateMaximizedHorz)) != end;
}

void X11Window::internalSetMinimumSize(const Size& minimumSize)
{
    Native& n = *m_native;
    if (!n.window)
        return;
    // Reads the present hints and changes the minimum alone; fresh ones would lose the static
    // gravity that internalMove relies on. XAllocSizeHints zeroes the structure, so there is no
    // garbage if there are none to read.
    XSizeHints* hints = XAllocSizeHints();
    long supplied = 0;
    XGetWMNormalHints(n.display, n.window, hints, &supplied);
    hints->flags |= PMinSize;
    hints->min_width = minimumSize.width();
    hints->min_height = minimumSize.height();
    XSetWMNormalHints(n.display, n.window, hints);
    XFree(hints);
    XFlush(n.display);
}

// Does nothing before the context exists. Whether the driver took the interval is not reported to
// the caller.
void X11Window::internalSetVerticalSync(bool enable)
{
    Native& n = *m_native;
    if (n.glContext)
        x11gl::setSwapInterval(n.display, n.screen, n.window, enable ? 1 : 0);
}

void X11Window::internalSetTitle(const std::string& title)
{
    Native& n = *m_native;
    if (!n.window)
        return;
    // WM_NAME as STRING is Latin-1 already; _NET_WM_NAME wants UTF-8.
    XStoreName(n.display, n.window, title.c_str());
    const std::string utf8 = stdext::latin1_to_utf8(title);
    XChangeProperty(n.display, n.window, n.netWmName, n.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    XFlush(n.display);
}

// Unlike the cursor images, the colours are not multiplied by alpha. The bytes 0x11, 0x22, 0x33,
// 0xFF become 0xFF112233.
void X11Window::internalSetIcon(const IconImage& image)
{
    Native& n = *m_native;
    if (!n.window)
        return;

    // Width, height, then one ARGB value per pixel, each in a long.
    std::vector<long> data;
    data.reserve(2 + static_cast<size_t>(image.width) * image.height);
    data.push_back(image.width);
    data.push_back(image.height);
    // Stops at the end of the pixel bytes, leaving out an incomplete last pixel, or when the
    // reserved room is used up.
    for (size_t i = 0; i + 3 < image.pixels.size() && data.size() < data.capacity(); i += 4) {
        const auto* p = &image.pixels[i];
        data.push_back(static_cast<long>(static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                                         static_cast<uint32_t>(p[1]) << 8 | p[2]));
    }
    XChangeProperty(n.display, n.window, n.netWmIcon, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    XFlush(n.display);
}

void X11Window::internalSetClipboardText(const std::string& text)
{
    Native& n = *m_native;
    if (!n.window)
        return;
    {
        std::lock_guard lock(m_clipboardMutex);
        // Stored before ownership is claimed: another thread that finds us as owner must already
        // get the new text.
        m_clipboardText = text;
    }
    XSetSelectionOwner(n.display, n.clipboard, n.window, CurrentTime);
    XFlush(n.display);
}

// The mutex is taken inside the callback and so is not held while read waits for another client,
// which would block poll when it serves or clears the text.
std::string X11Window::getClipboardText()
{
    return x11clipboard::read(ClipboardTimeout, m_native->window, [this] {
        std::lock_guard lock(m_clipboardMutex);
        return m_clipboardText;
    });
}

void X11Window::internalSetTitleBarColor(const Color& color)
{
    if (!m_native->window) {
        g_logger.warning("Window not created yet, cannot set title bar color");
        return;
    }
    g_logger.debug("Failed to set title bar color: HRESULT = 0x{:08X}", TitleBarColorUnsupported);
}

// Works before init too, by opening a connection for this one call. The result is 0x0 when no
// display can be opened.
Size X11Window::getDisplaySize()
{
    Display* display = m_native->display;
    const bool own = !display;
    if (own)
        display = x11::openDisplay();
    if (!display)
        return Size(0, 0);

    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    // The whole screen is the starting value. If a query below gives nothing, such as no primary
    // output or one that is switched off, it stays.
    Size size(DisplayWidth(display, screen), DisplayHeight(display, screen));
    int eventBase = 0;
    int errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        // The primary output when one is set; otherwise the whole screen.
        if (XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root)) {
            if (const RROutput primary = XRRGetOutputPrimary(display, root)) {
                if (XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary)) {
                    if (output->crtc) {
                        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc)) {
                            if (crtc->width > 0 && crtc->height > 0)
                                size = Size(static_cast<int>(crtc->width), static_cast<int>(crtc->height));
                            XRRFreeCrtcInfo(crtc);
                        }
                    }
                    XRRFreeOutputInfo(output);
                }
            }
            XRRFreeScreenResources(resources);
        }
    }
    if (own)
        XCloseDisplay(display);
    return size;
}

void X11Window::swapBuffers()
{
    Native& n = *m_native;
    // Guarded against a lost display too, because glContext and window keep their values when the
    // connection breaks.
    if (n.glContext && n.window && !isDisplayLost())
        x11gl::swapBuffers(n.display, n.window);
}

void X11Window::showMouse()
{
    m_mouseHidden = false;
    m_native->cursors.show();
}

void X11Window::hideMouse()
{
    m_mouseHidden = true;
    m_native->cursors.hide();
}

int X11Window::internalLoadMouseCursor(const std::vector<CursorFrame>& frames, const Point& hotSpot)
{
    // The id is the one internalSetMouseCursor takes. After a failed load it is -1, for which
    // setCurrent leaves the cursor as it is.
    return m_native->cursors.load(frames, hotSpot);
}

void X11Window::internalSetMouseCursor(int cursorId)
{
    m_mouseHidden = false;
    m_native->cursors.setCurrent(cursorId);
}

void X11Window::internalRestoreMouseCursor()
{
    m_native->cursors.restore();
}

void X11Window::internalSetSystemCursor(const std::string& name)
{
    m_mouseHidden = false;
    m_native->cursors.setSystem(name);
}

// May run before init, when the window is 0 and the box has no owner. The message goes to stderr
// first, so it is out even when no box can be shown, and then this blocks until the box is
// answered.
void X11Window::displayFatalError(const std::string& message)
{
    std::fprintf(stderr, "FATAL ERROR: %s\n", message.c_str());
    std::fflush(stderr);
    if (!x11::messageBoxesAllowed())
        return;
    // The box's font is Latin-1; log texts are usually UTF-8.
    const std::string text = stdext::is_valid_utf8(message) ? stdext::utf8_to_latin1(message) : message;
    x11::showMessageBox("FATAL ERROR", text, m_native->window);
}

Rect X11Window::getClientRect()
{
    Native& n = *m_native;
    // The last known values are the fallback when there is no window or either request fails.
    Point position = getPosition();
    Size size = getSize();
    if (n.window) {
        XWindowAttributes attributes{};
        Window child = 0;
        int x = 0;
        int y = 0;
        // The window's own attributes are relative to its parent, which may be a frame;
        // translating its corner gives root coordinates.
        if (XGetWindowAttributes(n.display, n.window, &attributes) &&
            XTranslateCoordinates(n.display, n.window, n.root, 0, 0, &x, &y, &child)) {
            position = Point(x, y);
            size = Size(attributes.width, attributes.height);
        }
    }
    return Rect(position.x, position.y, size.width(), size.height());
}

void* X11Window::getExtensionProcAddress(const char* name)
{
    return x11gl::getProcAddress(name);
}

bool X11Window::isExtensionSupported(const char* name)
{
    Native& n = *m_native;
    return n.display && x11gl::isExtensionSupported(n.display, n.screen, name);
}

// Due repeats are handled first, then the waiting events, and last the cursor animation. It does
// not wait for events: the loop ends when XPending finds none.
void X11Window::poll()
{
    AutoStat stat(2, "PollWindow");
    Native& n = *m_native;
    processKeyRepeat();
    // A lost display has no events; reading on would find an empty queue.
    if (n.display && !isDisplayLost()) {
        while (XPending(n.display) && !isDisplayLost()) {
            XEvent event;
            XNextEvent(n.display, &event);
            // The input method sees events first. One that it consumes, such as part of a composed
            // character, must not be handled again as a key.
            if (XFilterEvent(&event, None))
                continue;
            handleEvent(&event);
        }
    }
    updateUnmaximizedCoords();
    n.cursors.animate();
}

// Key handlers notify the listeners themselves and return. The other cases end below, where
// listeners are told while a modifier is held and the event was of use.
void X11Window::handleEvent(void* rawEvent)
{
    Native& n = *m_native;
    XEvent& event = *static_cast<XEvent*>(rawEvent);
    if (event.type == MappingNotify) {
        // Keep Xlib's copy of the keyboard map in step with the server's.
        if (event.xmapping.request == MappingKeyboard || event.xmapping.request == MappingModifier)
            XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    // Keyboard map changes are handled before this check because they concern the client and not
    // one window.
    if (event.xany.window != n.window)
        return;

    bool handled = true;
    switch (event.type) {
    case KeyPress:
        handleKeyPress(&event);
        return;
    case KeyRelease:
        handleKeyRelease(&event);
        return;
    case ButtonPress:
    case ButtonRelease:
        updateModifiers(event.xbutton.state, NoSymbol, false);
        // A wheel step comes as a press and a release; dropping the release keeps it from counting
        // twice.
        handled = buttonOf(event.xbutton.button) != Fw::MouseNoButton ||
                  (event.type == ButtonPress && (event.xbutton.button == Button4 || event.xbutton.button == Button5));
        if (handled)
            handleButton(&event, event.type == ButtonPress);
        break;
    case MotionNotify:
        updateModifiers(event.xmotion.state, NoSymbol, false);
        handleMotion(&event);
        break;
    case ConfigureNotify:
        handleConfigure(&event);
        break;
    case MapNotify:
        n.mapped = true;
        // Without a window manager nobody else hands out the keyboard, and
        // the server refuses focus before the window is viewable.
        if (!hasWindowManager())
            XSetInputFocus(n.display, n.window, RevertToParent, CurrentTime);
        // m_configuredSize holds the last size the server gave, before reportSize clamps it.
        reportSize(readMaximizedState() ? SizeReport::Maximized : SizeReport::Restored, m_configuredSize);
        break;
    case UnmapNotify:
        n.mapped = false;
        // Our own hide is no minimise: Windows keeps the window visible then.
        if (!isHidden())
            reportSize(SizeReport::Minimized, m_configuredSize);
        break;
    case FocusIn:
    case FocusOut:
        // These two details do not mean that this window gained or lost the keyboard: one follows
        // the pointer, the other is a move to or from a child window.
        handled = event.xfocus.detail != NotifyPointer && event.xfocus.detail != NotifyInferior;
        if (handled) {
            m_focused = event.type == FocusIn;
            // Keys released while another window has the focus send us no release, and would seem
            // held on return.
            releaseAllKeys();
        }
        break;
    case DestroyNotify:
        // Destroyed from outside, without a close request (our own destroy
        // comes only after the last poll): nothing is left to draw into or
        // to destroy again, and the client ends as on a close request.
        handled = event.xdestroywindow.window == n.window;
        if (handled) {
            // With 0 here, terminate skips destroying the window and drawing calls return early.
            n.window = 0;
            n.mapped = false;
            m_visible = false;
            m_destroyed.store(true, std::memory_order_release);
            if (m_onClose)
                m_onClose();
        }
        break;
    case ClientMessage:
        handled = event.xclient.message_type == n.wmProtocols &&
                  static_cast<Atom>(event.xclient.data.l[0]) == n.wmDeleteWindow;
        if (handled && m_onClose)
            m_onClose();
        break;
    case SelectionRequest: {
        std::string text;
        {
            std::lock_guard lock(m_clipboardMutex);
            // A copy, so that the lock is not held while serve talks to the server.
            text = m_clipboardText;
        }
        x11clipboard::serve(n.display, event.xselectionrequest, text);
        break;
    }
    case SelectionClear: {
        std::lock_guard lock(m_clipboardMutex);
        // Another client took the selection, so our text is no longer the clipboard's.
        m_clipboardText.clear();
        break;
    }
    case PropertyNotify:
        handled = event.xproperty.atom == n.netWmState;
        if (handled && n.mapped) {
            const bool maximized = readMaximizedState();
            // Compared first because reportSize calls m_onResize for a restored or maximized
            // report even when the size is unchanged.
            if (maximized != isMaximized())
                reportSize(maximized ? SizeReport::Maximized : SizeReport::Restored, m_configuredSize);
        }
        break;
    default:
        handled = false;
        break;
    }

    if (handled && getKeyboardModifiers() != 0)
        notifyInputListeners();
}

// Rebuilds the modifiers from the event's state mask and then corrects for the key itself.
// Pressing Ctrl alone arrives with an empty mask and gives Ctrl; releasing it arrives with
// ControlMask set and gives none.
void X11Window::updateModifiers(unsigned int state, unsigned long keySym, bool press)
{
    uint32_t modifiers = 0;
    if (state & ControlMask)
        modifiers |= Fw::KeyboardCtrlModifier;
    if (state & Mod1Mask)
        modifiers |= Fw::KeyboardAltModifier;
    if (state & ShiftMask)
        modifiers |= Fw::KeyboardShiftModifier;
    // The state is the one before this event; a modifier key's own change
    // counts at once, as Windows reports it.
    uint32_t bit = 0;
    if (isModifierSym(keySym, bit))
        modifiers = press ? (modifiers | bit) : (modifiers & ~bit);
    setKeyboardModifiers(modifiers);
}

// Order matters: modifiers, then the close shortcut, then the key event, then the typed text, so
// listeners hear of the key before its characters.
void X11Window::handleKeyPress(void* rawEvent)
{
    Native& n = *m_native;
    XKeyEvent& event = static_cast<XEvent*>(rawEvent)->xkey;
    // Index 0 is the unshifted symbol, which names the key whatever modifiers are held.
    const KeySym baseSym = XLookupKeysym(&event, 0);
    updateModifiers(event.state, baseSym, true);

    // The symbol as Num Lock and Shift make it, for the keypad.
    KeySym lookedUpSym = NoSymbol;
    XLookupString(&event, nullptr, 0, &lookedUpSym, nullptr);

    const uint32_t modifiers = getKeyboardModifiers();
    if ((modifiers & Fw::KeyboardAltModifier) && baseSym == XK_F4) {
        // The system's close shortcut: no key event, only the close request.
        if (m_onClose)
            m_onClose();
        return;
    }

    processKeyDown(x11keys::translateKey(n.keyMap, baseSym, lookedUpSym));
    notifyInputListeners();

    std::string text;
    if (n.inputContext) {
        char buffer[64];
        Status status = 0;
        KeySym ignored = NoSymbol;
        int length = Xutf8LookupString(n.inputContext, &event, buffer, sizeof(buffer), &ignored, &status);
        // The text did not fit and `length` is the size needed, so the lookup is repeated with a
        // buffer that large.
        if (status == XBufferOverflow) {
            std::string large(static_cast<size_t>(length), '\0');
            length = Xutf8LookupString(n.inputContext, &event, large.data(), length, &ignored, &status);
            text = large.substr(0, static_cast<size_t>(std::max(length, 0)));
        } else if (status == XLookupChars || status == XLookupBoth) {
            text.assign(buffer, static_cast<size_t>(std::max(length, 0)));
        }
        // Text events carry one Latin-1 byte a character, so the UTF-8 is converted before the
        // loop below splits it.
        text = stdext::utf8_to_latin1(text);
    } else {
        char buffer[64];
        const int length = XLookupString(&event, buffer, sizeof(buffer), nullptr, nullptr);
        text.assign(buffer, static_cast<size_t>(std::max(length, 0)));
    }
    // Alt combinations are system keys on Windows and type nothing.
    if (modifiers & Fw::KeyboardAltModifier)
        return;

    for (const char byte : text) {
        // char may be signed: the byte 0xE4 would then be -28 and be dropped as a control code
        // below 32. Ctrl with a letter gives such codes, 1 for A, and types nothing.
        const auto code = static_cast<unsigned char>(byte);
        // Delete's 127 is a control code, not a character.
        if (code < 32 || code == 127)
            continue;
        m_inputEvent.reset(Fw::KeyTextInputEvent);
        m_inputEvent.keyText.assign(1, byte);
        fireInputEvent();
        if (getKeyboardModifiers() != 0)
            notifyInputListeners();
    }
}

// Returns early for the release half of an auto-repeat pair, so the key stays down and the press
// that follows counts as a repeat.
void X11Window::handleKeyRelease(void* rawEvent)
{
    Native& n = *m_native;
    XKeyEvent& event = static_cast<XEvent*>(rawEvent)->xkey;
    // XPeekEvent would block on an empty queue, so it is called just when an event has already
    // arrived.
    if (!n.detectableAutoRepeat && XEventsQueued(n.display, QueuedAfterReading)) {
        // Without detectable repeat, a held key sends a release and a press
        // with the same time stamp: that pair is a repeat, not a release.
        XEvent next;
        XPeekEvent(n.display, &next);
        if (next.type == KeyPress && next.xkey.time == event.time && next.xkey.keycode == event.keycode)
            return;
    }

    const KeySym baseSym = XLookupKeysym(&event, 0);
    updateModifiers(event.state, baseSym, false);
    KeySym lookedUpSym = NoSymbol;
    XLookupString(&event, nullptr, 0, &lookedUpSym, nullptr);
    processKeyUp(x11keys::translateKey(n.keyMap, baseSym, lookedUpSym));
    notifyInputListeners();
}

// Reached for the wheel with presses alone, as handleEvent drops the releases, so a step gives one
// wheel event.
void X11Window::handleButton(void* rawEvent, bool press)
{
    const XButtonEvent& event = static_cast<XEvent*>(rawEvent)->xbutton;
    if (event.button == Button4 || event.button == Button5) {
        m_inputEvent.reset(Fw::MouseWheelInputEvent);
        m_inputEvent.wheelDirection = event.button == Button4 ? Fw::MouseWheelUp : Fw::MouseWheelDown;
        m_inputEvent.mouseButton = Fw::MouseMidButton;
        fireInputEvent();
        return;
    }

    // The server grabs the pointer while a button is down, so moves outside
    // the window keep coming, as with a captured mouse.
    const Fw::MouseButton button = buttonOf(event.button);
    if (press) {
        m_inputEvent.reset(Fw::MousePressInputEvent);
        m_inputEvent.mouseButton = button;
        pressMouseButton(button);
    } else {
        m_inputEvent.reset(Fw::MouseReleaseInputEvent);
        m_inputEvent.mouseButton = button;
        postMouseButtonRelease(button);
    }
    fireInputEvent();
}

void X11Window::handleMotion(void* rawEvent)
{
    const XMotionEvent& event = static_cast<XEvent*>(rawEvent)->xmotion;
    m_inputEvent.reset(Fw::MouseMoveInputEvent);
    const Size size = getSize();
    const float density = getDisplayDensity();
    const int x = clampPointer(event.x, size.width());
    const int y = clampPointer(event.y, size.height());
    // Clamped in window pixels first, then scaled: x = 301 at density 2 gives 150, the fraction
    // being cut off.
    setMousePos(Point(static_cast<int>(x / density), static_cast<int>(y / density)));
    fireInputEvent();
}

// Records the position at every notice but reports a size just when it or the maximized state
// changed, so dragging the window does not trigger resizes.
void X11Window::handleConfigure(void* rawEvent)
{
    Native& n = *m_native;
    const XConfigureEvent& event = static_cast<XEvent*>(rawEvent)->xconfigure;
    // A window manager's synthetic notice is in root coordinates already;
    // a real one is relative to its frame.
    Point position(event.x, event.y);
    if (!event.send_event) {
        Window child = 0;
        int x = 0;
        int y = 0;
        if (XTranslateCoordinates(n.display, n.window, n.root, 0, 0, &x, &y, &child))
            position = Point(x, y);
    }
    m_position = position;

    const Size reported(event.width, event.height);
    const bool maximized = readMaximizedState();
    if (reported != m_configuredSize || maximized != isMaximized()) {
        // The size as the server gave it, not the clamped one: a 20x20 window is reported as
        // 32x32, and comparing with that would make every later notice look like a change.
        m_configuredSize = reported;
        reportSize(maximized ? SizeReport::Maximized : SizeReport::Restored, reported);
    }
}

// The one place where a size from the server becomes the window's size. Restored and maximized
// reports make the window visible and call m_onResize even for an equal size; a minimized one
// clears the visible flag and leaves the size as it was.
void X11Window::reportSize(SizeReport report, const Size& reported)
{
    bool notify = false;
    switch (report) {
    case SizeReport::Restored:
        m_maximized = false;
        m_visible = true;
        notify = true;
        break;
    case SizeReport::Minimized:
        m_visible = false;
        break;
    case SizeReport::Maximized:
        m_maximized = true;
        m_visible = true;
        notify = true;
        break;
    }
    if (isVisible())
        makeContextCurrent();
    if (!isVisible())
        return;

    // Keeps the size usable whatever the server says: 10x5000 becomes 32x4320.
    const Size clamped(std::clamp(reported.width(), MinReportedWidth, MaxReportedWidth),
                       std::clamp(reported.height(), MinReportedHeight, MaxReportedHeight));
    if (notify || clamped != getSize()) {
        m_size = clamped;
        if (m_onResize)
            m_onResize(clamped);
    }
}
