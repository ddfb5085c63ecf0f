/*
 * Runs the launcher's X event loop and the modal boxes that nest inside it. Events go by window id
 * to the registered window, while posted integers pass through a locked queue and an eventfd to
 * the main window's callback. Both run() and msgBox() sit in pump(), so messages and repaints go
 * on while a box waits. Handlers mark windows dirty, and painting follows once the events and
 * messages at hand are done. Fonts, atoms and windows need a successful open() first; msgBox()
 * also works without a display.
 */
#include "launcher/window/toolkit.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "launcher/window/canvas.h"
#include "launcher/window/widgets.h"

namespace vask {

namespace {

// "Xft.dpi" from the resources the desktop set on the display, or 0.
double resourceDpi(Display* display)
{
    const char* resources = XResourceManagerString(display);
    if (!resources)
        return 0;
    const std::string_view text = resources;
    size_t at = text.find("Xft.dpi:");
    // A match counts at the very start or right after a newline, so a longer name that ends in
    // "Xft.dpi:" is passed over.
    while (at != std::string_view::npos && at > 0 && text[at - 1] != '\n')
        at = text.find("Xft.dpi:", at + 1);
    // The key is 8 characters long, so the value starts at + 8: "Xft.dpi:\t144" gives 144. Text
    // that is no number gives 0, which open() treats like a missing setting.
    if (at != std::string_view::npos)
        return std::atof(resources + at + 8);
    return 0;
}

// Drops carriage returns, so "\r\n" line ends reach the terminal as plain "\n".
std::string forTerminal(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c != '\r')
            out += c;
    }
    return out;
}

// A modal box: a picture of its kind, the text and one or two buttons.
class MessageBox : public TopWindow
{
public:
    MessageBox(Toolkit& toolkit, const std::string& text, BoxIcon icon, bool yesNo, unsigned long owner)
        : m_toolkit(toolkit), m_icon(icon), m_text(text)
    {
        m_font = toolkit.makeFont(10, false);
        const int margin = toolkit.scaled(16);
        const int iconSide = toolkit.scaled(32);
        const int textWidth = toolkit.scaled(380);
        const std::vector<std::string> lines = m_font->wrap(text, textWidth);
        int widest = 0;
        for (const std::string& line : lines)
            widest = std::max(widest, m_font->width(line));
        const int textHeight = static_cast<int>(lines.size()) * m_font->lineHeight();
        const int buttonWidth = toolkit.scaled(88);
        const int buttonHeight = toolkit.scaled(26);
        const int buttons = yesNo ? 2 : 1;
        // The wider of two rows decides. At scale 1, a text 100 wide needs 48 + 32 + 100 = 180,
        // but two buttons need 32 + 176 + 8 = 216, so the box is 216 wide.
        m_width = std::max(margin * 3 + iconSide + widest, margin * 2 + buttons * buttonWidth + (buttons - 1) * toolkit.scaled(8));
        const int body = std::max(iconSide, textHeight);
        m_height = margin * 3 + body + buttonHeight;
        m_textRect = {margin * 2 + iconSide, margin + (body - textHeight) / 2, widest + 1, textHeight};
        m_iconRect = {margin, margin + (body - iconSide) / 2, iconSide, iconSide};
        // Aligns the buttons to the right margin: in a box 216 wide, "Sim" starts at 16 and "Não"
        // at 112, ending at 200.
        int x = m_width - margin - buttons * buttonWidth - (buttons - 1) * toolkit.scaled(8);
        const int y = m_height - margin - buttonHeight;
        if (yesNo) {
            // The id carries the answer, which the input handlers cast back. The button borrows
            // the font, so m_font must outlive it.
            m_buttons.push_back({{x, y, buttonWidth, buttonHeight}, "Sim", static_cast<int>(BoxAnswer::Yes), m_font.get()});
            x += buttonWidth + toolkit.scaled(8);
            m_buttons.push_back({{x, y, buttonWidth, buttonHeight}, "Não", static_cast<int>(BoxAnswer::No), m_font.get()});
        } else {
            m_buttons.push_back({{x, y, buttonWidth, buttonHeight}, "OK", static_cast<int>(BoxAnswer::Ok), m_font.get()});
        }
        m_buttons.front().focused = true;
        m_cancel = yesNo ? BoxAnswer::No : BoxAnswer::Ok;

        Display* display = toolkit.display();
        const int screen = toolkit.screen();
        // Centres the box; the lower bound of 0 keeps the top left corner visible when the box is
        // larger than the screen.
        const int px = std::max(0, (DisplayWidth(display, screen) - m_width) / 2);
        const int py = std::max(0, (DisplayHeight(display, screen) - m_height) / 2);
        m_id = toolkit.createWindow(px, py, m_width, m_height, BoxTitle, owner);
        m_canvas = std::make_unique<Canvas>(display, screen, m_id, m_width, m_height);
        toolkit.add(this);
        XMapRaised(display, m_id);
    }
    // Unregisters first, so the loop keeps no pointer to a dead box, and drops the canvas before
    // the window it draws on. The flush makes the box vanish now, not at the loop's next round.
    ~MessageBox() override
    {
        m_toolkit.remove(this);
        m_canvas.reset();
        XDestroyWindow(m_toolkit.display(), m_id);
        XFlush(m_toolkit.display());
    }

    bool answered() const { return m_answered; }
    BoxAnswer answer() const { return m_answer; }

    void paint() override
    {
        Canvas& canvas = *m_canvas;
        canvas.fill({0, 0, m_width, m_height}, Background);
        const Rgb colours[] = {{40, 110, 220}, {40, 110, 220}, {212, 48, 48}};
        const char* glyphs[] = {"i", "?", "×"};
        // Indexes both tables, so their order must follow the values of BoxIcon.
        const int kind = static_cast<int>(m_icon);
        canvas.fill(m_iconRect, colours[kind]);
        canvas.centred(*m_font, White, m_iconRect, glyphs[kind]);
        canvas.paragraph(*m_font, White, m_textRect, m_text);
        for (const Button& button : m_buttons)
            button.draw(canvas);
        canvas.present();
    }

    void wndProc(XEvent& event) override
    {
        switch (event.type) {
        case Expose:
            invalidate();
            break;
        // X refuses the focus to a window that is not viewable, so the request waits for this
        // event.
        case MapNotify:
            XSetInputFocus(m_toolkit.display(), m_id, RevertToParent, CurrentTime);
            break;
        case ClientMessage:
            if (static_cast<Atom>(event.xclient.data.l[0]) == m_toolkit.atom("WM_DELETE_WINDOW"))
                finish(m_cancel);
            break;
        case MotionNotify:
            for (Button& button : m_buttons)
                button.hovered = button.rect.contains(event.xmotion.x, event.xmotion.y);
            invalidate();
            break;
        case ButtonPress:
            // A click needs its press and release on the same button; dragging off before the
            // release cancels it.
            for (Button& button : m_buttons)
                button.pressed = event.xbutton.button == Button1 && button.rect.contains(event.xbutton.x, event.xbutton.y);
            invalidate();
            break;
        case ButtonRelease:
            for (Button& button : m_buttons) {
                if (button.pressed && button.rect.contains(event.xbutton.x, event.xbutton.y))
                    finish(static_cast<BoxAnswer>(button.id));
                button.pressed = false;
            }
            invalidate();
            break;
        case KeyPress: {
            const KeySym key = XLookupKeysym(&event.xkey, 0);
            if (key == XK_Return || key == XK_KP_Enter || key == XK_space) {
                for (const Button& button : m_buttons) {
                    if (button.focused)
                        finish(static_cast<BoxAnswer>(button.id));
                }
            } else if (key == XK_Escape) {
                finish(m_cancel);
            } else if (key == XK_Tab || key == XK_ISO_Left_Tab || key == XK_Left || key == XK_Right) {
                // Flipping every flag moves the focus between two buttons in either direction. A
                // lone button would lose it, hence the reset below.
                for (Button& button : m_buttons)
                    button.focused = !button.focused;
                if (m_buttons.size() == 1)
                    m_buttons.front().focused = true;
                invalidate();
            }
            break;
        }
        default:
            break;
        }
    }

private:
    // Keeps the first answer. The box closes later, when pump() finds answered() true after the
    // event.
    void finish(BoxAnswer answer)
    {
        if (!m_answered) {
            m_answered = true;
            m_answer = answer;
        }
    }

    Toolkit& m_toolkit;
    BoxIcon m_icon;
    std::string m_text;
    std::unique_ptr<Font> m_font;
    std::unique_ptr<Canvas> m_canvas;
    std::vector<Button> m_buttons;
    Rect m_textRect, m_iconRect;
    int m_width{0}, m_height{0};
    BoxAnswer m_cancel{BoxAnswer::Ok};
    BoxAnswer m_answer{BoxAnswer::Ok};
    bool m_answered{false};
};

} // namespace

Toolkit::Toolkit()
{
    // Made here, so post() has its descriptor even before open(). Non-blocking mode keeps the
    // loop's read and a poster's write from stalling.
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

Toolkit::~Toolkit()
{
    if (m_display)
        XCloseDisplay(m_display);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

bool Toolkit::open()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return false;
    m_screen = DefaultScreen(m_display);
    const double dpi = resourceDpi(m_display);
    if (dpi > 0)
        m_scale = dpi / 96.0;
    return true;
}

int Toolkit::scaled(int units) const
{
    return static_cast<int>(std::lround(units * m_scale));
}

// A point is 1/72 inch: 10 points give 13 pixels at scale 1 and 20 at scale 1.5.
int Toolkit::fontPixels(double points) const
{
    return static_cast<int>(96.0 * points * m_scale / 72.0 + 0.5);
}

std::unique_ptr<Font> Toolkit::makeFont(double points, bool bold) const
{
    return std::make_unique<Font>(m_display, m_screen, fontPixels(points), bold);
}

unsigned long Toolkit::atom(const char* name)
{
    return XInternAtom(m_display, name, False);
}

unsigned long Toolkit::createWindow(int x, int y, int width, int height, const std::string& title, unsigned long owner)
{
    XSetWindowAttributes attributes{};
    // Serves only to turn the background colour into a pixel value of this display.
    Canvas probe(m_display, m_screen, RootWindow(m_display, m_screen), 1, 1);
    attributes.background_pixel = probe.pixel(Background);
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
        | PointerMotionMask | LeaveWindowMask | StructureNotifyMask | FocusChangeMask;
    const Window window = XCreateWindow(m_display, RootWindow(m_display, m_screen), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWBackPixel | CWEventMask, &attributes);
    // A fixed size at a chosen place.
    XSizeHints* hints = XAllocSizeHints();
    // Equal minimum and maximum sizes leave the window manager nothing to resize.
    hints->flags = PPosition | USPosition | PMinSize | PMaxSize;
    hints->x = x;
    hints->y = y;
    hints->min_width = hints->max_width = width;
    hints->min_height = hints->max_height = height;
    XSetWMNormalHints(m_display, window, hints);
    XFree(hints);
    XStoreName(m_display, window, title.c_str());
    XChangeProperty(m_display, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XClassHint classHint{const_cast<char*>("vask-launcher"), const_cast<char*>("VaskLauncherWnd")};
    XSetClassHint(m_display, window, &classHint);
    Atom protocols[] = {static_cast<Atom>(atom("WM_DELETE_WINDOW"))};
    XSetWMProtocols(m_display, window, protocols, 1);
    // Xlib reads properties of format 32 as an array of long, even where long has 64 bits, so a
    // narrower pid type would not do.
    const long pid = ::getpid();
    XChangeProperty(m_display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    if (owner)
        XSetTransientForHint(m_display, window, owner);
    return window;
}

// The list does not own its windows: each must call remove() before it dies.
void Toolkit::add(TopWindow* window)
{
    m_windows.push_back(window);
}

void Toolkit::remove(TopWindow* window)
{
    m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
    if (window == m_main)
        m_main = nullptr;
}

void Toolkit::setMain(TopWindow* window, std::function<void(int)> onMessage)
{
    m_main = window;
    m_onMessage = std::move(onMessage);
}

// Queues before waking, so the woken loop finds the message. The write's result can be dropped
// because a full counter already leaves the descriptor readable.
void Toolkit::post(int message)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_queue.push_back(message);
    }
    const uint64_t one = 1;
    const ssize_t wrote = ::write(m_wakeFd, &one, sizeof(one));
    (void)wrote;
}

// Ends an open message box too, as its loop also watches this flag. Setting it does not wake a
// sleeping poll.
void Toolkit::destroyMain()
{
    m_quit = true;
}

void Toolkit::run()
{
    pump([this] { return m_quit; }, nullptr);
}

void Toolkit::paintDirty()
{
    // Walks a copy, since a paint may change the list. The flag is cleared before painting, so an
    // invalidate() during the paint is kept for a later round.
    for (TopWindow* window : std::vector<TopWindow*>(m_windows)) {
        if (window->m_dirty) {
            window->m_dirty = false;
            window->paint();
        }
    }
}

void Toolkit::dispatch(XEvent& event, TopWindow* modal)
{
    for (TopWindow* window : m_windows) {
        if (window->id() != event.xany.window)
            continue;
        const bool input = event.type == KeyPress || event.type == KeyRelease || event.type == ButtonPress
            || event.type == ButtonRelease || event.type == MotionNotify || event.type == ClientMessage;
        // Input for other windows is discarded while a box is open, including the request to close
        // them; Expose still passes, so they keep repainting.
        if (modal && window != modal && input)
            return;
        // The handler may open a box or remove a window and so change the list; returning right
        // after it avoids using a stale iterator.
        window->wndProc(event);
        return;
    }
}

void Toolkit::pump(const std::function<bool()>& done, TopWindow* modal)
{
    while (!done()) {
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            dispatch(event, modal);
            if (done())
                return;
        }
        std::deque<int> messages;
        {
            // Takes the whole queue at once and runs the callbacks without the lock, so a callback
            // may itself call post().
            std::lock_guard lock(m_queueMutex);
            messages.swap(m_queue);
        }
        for (const int message : messages) {
            if (m_onMessage)
                m_onMessage(message);
            if (done())
                return;
        }
        paintDirty();
        XFlush(m_display);
        // Painting can pull events into Xlib's own queue, where poll() cannot see them; sleeping
        // now would leave them waiting.
        if (XPending(m_display) > 0)
            continue;
        {
            std::lock_guard lock(m_queueMutex);
            if (!m_queue.empty())
                continue;
        }
        pollfd waiting[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0 && errno != EINTR)
            return;
        // One read resets the counter however many posts it holds. Without it, poll() would keep
        // returning at once.
        if (waiting[1].revents & POLLIN) {
            uint64_t count;
            const ssize_t got = ::read(m_wakeFd, &count, sizeof(count));
            (void)got;
        }
    }
}

// Blocks in a nested loop until the box is answered. Without a display, or when the program quits
// first, a question counts as "No".
BoxAnswer Toolkit::msgBox(const std::string& text, BoxIcon icon, bool yesNo, bool owned)
{
    // The text is also there for a terminal, and for a desktop without a display.
    std::fprintf(stderr, "%s: %s\n", BoxTitle, forTerminal(text).c_str());
    std::fflush(stderr);
    if (!m_display)
        return yesNo ? BoxAnswer::No : BoxAnswer::Ok;
    MessageBox box(*this, text, icon, yesNo, owned && m_main ? m_main->id() : 0);
    pump([&] { return box.answered() || m_quit; }, &box);
    return box.answered() ? box.answer() : (yesNo ? BoxAnswer::No : BoxAnswer::Ok);
}

} // namespace vask
