/*
 * Shows a text with an OK button in a plain Xlib window and blocks until it is answered. The text
 * is wrapped into lines, layoutFor sizes the box and places the button from them, and the event
 * loop uses that same layout for drawing and for hit tests. Without a font the sizes rest on
 * estimates. The connection, window, GC and font belong to one call of showMessageBox and are
 * released at its end.
 */
#include "platform/x11/x11messagebox.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/x11/x11util.h"

namespace x11 {

namespace {

constexpr int Padding = 16;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 26;
constexpr size_t WrapColumns = 72;

// Splits at newlines, then breaks long lines at a space where it can. Empty text gives one empty
// line, and a trailing newline adds an empty last line.
std::vector<std::string> wrapLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        while (line.size() > WrapColumns) {
            // The search includes index 72, so a line of exactly 72 characters before a space is
            // kept whole. With the last space at index 70, 70 characters are pushed and 71 erased,
            // the space being dropped.
            size_t cut = line.rfind(' ', WrapColumns);
            // With no space, or just a leading one, the word is cut at 72 characters; a cut at 0
            // would push an empty piece.
            if (cut == std::string::npos || cut == 0)
                cut = WrapColumns;
            lines.push_back(line.substr(0, cut));
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

struct Layout
{
    int width;
    int height;
    int lineHeight;
    int buttonX;
    int buttonY;
};

// With no font and one line of 10 characters, the text width stays at its minimum of 200. The box
// is then 200 + 32 = 232 wide, with the button at x = (232 - 80) / 2 = 76 and y = 16 + 14 + 16 =
// 46, and is 46 + 26 + 16 = 88 high.
Layout layoutFor(XFontStruct* font, const std::vector<std::string>& lines)
{
    const int lineHeight = font ? font->ascent + font->descent : 14;
    int textWidth = 200;
    for (const std::string& line : lines) {
        const int width = font ? XTextWidth(font, line.data(), static_cast<int>(line.size())) : static_cast<int>(line.size()) * 7;
        textWidth = std::max(textWidth, width);
    }
    Layout layout{};
    layout.width = textWidth + 2 * Padding;
    layout.lineHeight = lineHeight;
    layout.buttonX = (layout.width - ButtonWidth) / 2;
    layout.buttonY = Padding + lineHeight * static_cast<int>(lines.size()) + Padding;
    layout.height = layout.buttonY + ButtonHeight + Padding;
    return layout;
}

void draw(Display* display, Window window, GC gc, XFontStruct* font, const std::vector<std::string>& lines, const Layout& layout)
{
    const unsigned long black = BlackPixel(display, DefaultScreen(display));
    const unsigned long white = WhitePixel(display, DefaultScreen(display));
    XSetForeground(display, gc, white);
    XFillRectangle(display, window, gc, 0, 0, layout.width, layout.height);
    XSetForeground(display, gc, black);
    const int ascent = font ? font->ascent : 11;
    // XDrawString places the baseline, not the top, hence the added ascent.
    for (size_t i = 0; i < lines.size(); ++i)
        XDrawString(display, window, gc, Padding, Padding + ascent + layout.lineHeight * static_cast<int>(i),
                    lines[i].data(), static_cast<int>(lines[i].size()));
    XDrawRectangle(display, window, gc, layout.buttonX, layout.buttonY, ButtonWidth, ButtonHeight);
    const char ok[] = "OK";
    const int okWidth = font ? XTextWidth(font, ok, 2) : 14;
    XDrawString(display, window, gc, layout.buttonX + (ButtonWidth - okWidth) / 2,
                layout.buttonY + (ButtonHeight + ascent) / 2 - 1, ok, 2);
}

} // namespace

// An empty DISPLAY counts as unset, whereas CI forbids the box by being present, whatever its
// value.
bool messageBoxesAllowed()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display && !std::getenv("CI");
}

void showMessageBox(const std::string& caption, const std::string& latin1Text, unsigned long ownerWindow)
{
    Display* display = openDisplay();
    if (!display)
        return;

    const int screen = DefaultScreen(display);
    XFontStruct* font = XLoadQueryFont(display, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso8859-1");
    if (!font)
        font = XLoadQueryFont(display, "fixed");
    const std::vector<std::string> lines = wrapLines(latin1Text);
    const Layout layout = layoutFor(font, lines);

    // A box larger than the screen starts at the edge, so its beginning stays visible.
    const int x = std::max(0, (DisplayWidth(display, screen) - layout.width) / 2);
    const int y = std::max(0, (DisplayHeight(display, screen) - layout.height) / 2);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), x, y, layout.width, layout.height, 1,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, caption.c_str());
    XClassHint classHint{const_cast<char*>("message-box"), const_cast<char*>(caption.c_str())};
    XSetClassHint(display, window, &classHint);
    XSizeHints* sizeHints = XAllocSizeHints();
    sizeHints->flags = PPosition | PMinSize | PMaxSize;
    sizeHints->x = x;
    sizeHints->y = y;
    // Equal minimum and maximum ask the window manager to keep the size fixed, which the layout
    // relies on: it is computed once.
    sizeHints->min_width = sizeHints->max_width = layout.width;
    sizeHints->min_height = sizeHints->max_height = layout.height;
    XSetWMNormalHints(display, window, sizeHints);
    XFree(sizeHints);
    // Window ids are valid across connections to the same server, so the owner may belong to
    // another one.
    if (ownerWindow)
        XSetTransientForHint(display, window, ownerWindow);
    // Closing the box from its frame then arrives as a ClientMessage instead of ending the
    // connection.
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    // Selected before mapping; otherwise the MapNotify and the first Expose could be missed and
    // the box would stay blank.
    XSelectInput(display, window, ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    GC gc = XCreateGC(display, window, 0, nullptr);
    if (font)
        XSetFont(display, gc, font->fid);
    XMapRaised(display, window);

    const bool managed = hasWindowManager(display);
    bool done = false;
    bool pressedAnswer = false;
    bool pressedButton = false;
    while (!done) {
        XEvent event;
        XNextEvent(display, &event);
        switch (event.type) {
        case MapNotify:
            // Without a window manager nobody else gives the box the keyboard.
            if (!managed)
                XSetInputFocus(display, window, RevertToParent, CurrentTime);
            break;
        case Expose:
            // A count above 0 announces more exposures, and since draw repaints the whole box, the
            // last one suffices.
            if (event.xexpose.count == 0)
                draw(display, window, gc, font, lines, layout);
            break;
        case KeyPress:
        case KeyRelease: {
            // Answered on the release of a key pressed here: the release of
            // the key that caused the error must not close the box unseen.
            const KeySym sym = XLookupKeysym(&event.xkey, 0);
            const bool answers = sym == XK_Return || sym == XK_KP_Enter || sym == XK_Escape || sym == XK_space;
            if (event.type == KeyPress)
                pressedAnswer = answers;
            else
                done = answers && pressedAnswer;
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            // Half-open ranges: with the button at x = 76, columns 76 to 155 count.
            const bool onButton = event.xbutton.button == Button1 && event.xbutton.x >= layout.buttonX &&
                                  event.xbutton.x < layout.buttonX + ButtonWidth && event.xbutton.y >= layout.buttonY &&
                                  event.xbutton.y < layout.buttonY + ButtonHeight;
            // Both press and release must hit the button, so dragging off it before letting go
            // cancels the click.
            if (event.type == ButtonPress)
                pressedButton = onButton;
            else
                done = onButton && pressedButton;
            break;
        }
        case ClientMessage:
            done = static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
            break;
        default:
            break;
        }
    }

    XFreeGC(display, gc);
    if (font)
        XFreeFont(display, font);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}

} // namespace x11
