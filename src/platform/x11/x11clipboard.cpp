/*
 * Transfers clipboard text between X11 clients, as the asking side and as the owner. Reading opens
 * a separate connection with a small hidden window, so its event loop cannot swallow events meant
 * for the caller's own connection. It asks the owner for UTF-8 first and for STRING second, and
 * collects the answer from a property on that window, whole or in pieces. Serving writes the
 * requested form into the requestor's property and then notifies it. Text is Latin-1 on the
 * program's side in both directions.
 */
#include "platform/x11/x11clipboard.h"

#include <optional>
#include <utility>

#include <poll.h>

#include <X11/Xatom.h>

#include "platform/x11/x11util.h"
#include "stdext/encoding.h"

namespace x11clipboard {

namespace {

using Clock = std::chrono::steady_clock;

// State of one read. The deadline is a fixed point in time shared by all waits, so a second
// conversion or a long piecewise transfer gets only the time that is left.
struct Reader
{
    Display* display;
    Window window;
    Atom clipboard;
    Atom utf8;
    Atom incr;
    Atom property;
    Clock::time_point deadline;

    // Waits for the next event matching `match`; false on time-out.
    template<typename Match>
    bool waitFor(XEvent& event, Match match)
    {
        for (;;) {
            // Queued events are handled before the clock is looked at, and those that do not match
            // are dropped. This also discards the PropertyNotify for an INCR announcement, which
            // precedes its SelectionNotify and would otherwise pass for the first piece.
            while (XPending(display)) {
                XNextEvent(display, &event);
                if (match(event))
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            // The result of poll does not matter: after data, a time-out or an interruption the
            // loop checks the queue and the remaining time again.
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(left));
        }
    }

    // The converted bytes and their type, or nothing when refused.
    std::optional<std::pair<Atom, std::string>> convert(Atom target)
    {
        XConvertSelection(display, clipboard, target, property, window, CurrentTime);
        XFlush(display);
        XEvent event;
        const bool answered = waitFor(event, [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == window;
        });
        // An owner that cannot supply the target answers with the property None.
        if (!answered || event.xselection.property == None)
            return std::nullopt;

        auto value = x11::readProperty(display, window, property, AnyPropertyType, true);
        if (!value)
            return std::nullopt;
        // Any type other than INCR means that the property already held the complete value.
        if (value->type != incr)
            return std::pair{value->type, std::string(value->data.begin(), value->data.end())};

        // Large texts come in pieces; each deletion asks for the next, and
        // an empty piece ends the transfer.
        std::string text;
        Atom type = None;
        for (;;) {
            const bool more = waitFor(event, [&](const XEvent& e) {
                return e.type == PropertyNotify && e.xproperty.window == window && e.xproperty.atom == property &&
                       e.xproperty.state == PropertyNewValue;
            });
            if (!more)
                return std::nullopt;
            auto piece = x11::readProperty(display, window, property, AnyPropertyType, true);
            if (!piece || piece->data.empty())
                break;
            type = piece->type;
            text.append(piece->data.begin(), piece->data.end());
        }
        return std::pair{type, text};
    }
};

} // namespace

std::string read(std::chrono::milliseconds timeout, Window ownWindow, const std::function<std::string()>& ownText)
{
    Display* display = x11::openDisplay();
    if (!display)
        return {};

    Reader reader{};
    reader.display = display;
    reader.clipboard = XInternAtom(display, "CLIPBOARD", False);
    reader.utf8 = XInternAtom(display, "UTF8_STRING", False);
    reader.incr = XInternAtom(display, "INCR", False);
    reader.property = XInternAtom(display, "KVN_CLIPBOARD", False);
    reader.deadline = Clock::now() + timeout;

    std::string result;
    const Window owner = XGetSelectionOwner(display, reader.clipboard);
    // Our own text is fetched directly, so this process need not answer a selection request while
    // it waits here. It gets the same conversion as a STRING answer from another client.
    if (owner != None && owner == ownWindow) {
        result = stdext::utf8_to_latin1(stdext::latin1_to_utf8(ownText()));
    } else if (owner != None) {
        XSetWindowAttributes attributes{};
        // Without this mask the server would report no property changes, and a piecewise transfer
        // would run into the deadline.
        attributes.event_mask = PropertyChangeMask;
        reader.window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                                      CopyFromParent, CWEventMask, &attributes);
        // UTF-8 comes first because STRING cannot carry characters outside Latin-1; STRING is the
        // fallback for owners that refuse UTF-8.
        auto value = reader.convert(reader.utf8);
        if (!value)
            value = reader.convert(XA_STRING);
        if (value) {
            // STRING is Latin-1 by definition; everything else is taken as UTF-8.
            result = value->first == XA_STRING ? stdext::utf8_to_latin1(stdext::latin1_to_utf8(value->second))
                                               : stdext::utf8_to_latin1(value->second);
        }
        XDestroyWindow(display, reader.window);
    }
    XCloseDisplay(display);
    return result;
}

void serve(Display* display, const XSelectionRequestEvent& request, const std::string& latin1Text)
{
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom text = XInternAtom(display, "TEXT", False);
    // Obsolete clients leave the property out and mean the target.
    const Atom property = request.property != None ? request.property : request.target;

    // Beyond one request the text would need an incremental transfer; refuse it instead.
    long maxRequest = XExtendedMaxRequestSize(display);
    // XExtendedMaxRequestSize gives 0 when the server lacks large requests. Sizes count 4-byte
    // units, so 65535 allows 65535 * 4 - 256 = 261884 bytes of text, the 256 leaving room for the
    // request's own fields.
    if (maxRequest == 0)
        maxRequest = XMaxRequestSize(display);
    const size_t maxBytes = static_cast<size_t>(maxRequest) * 4 - 256;

    bool served = true;
    if (request.target == targets) {
        // For format 32 Xlib expects an array of C longs even where these have 64 bits, and Atom
        // has that width.
        const Atom offered[] = {targets, utf8, XA_STRING, text};
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (request.target == utf8 || request.target == text) {
        // TEXT leaves the encoding to the owner; the property's type tells the requestor that it
        // got UTF-8.
        const std::string value = stdext::latin1_to_utf8(latin1Text);
        served = value.size() <= maxBytes;
        if (served)
            XChangeProperty(display, request.requestor, property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
    } else if (request.target == XA_STRING) {
        served = latin1Text.size() <= maxBytes;
        if (served)
            XChangeProperty(display, request.requestor, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(latin1Text.data()), static_cast<int>(latin1Text.size()));
    } else {
        served = false;
    }

    // The reply goes out after the property is written, because the requestor reads it on this
    // event. A refusal is answered too, with None, so the other side need not wait for its
    // time-out.
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = display;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = served ? property : None;
    reply.xselection.time = request.time;
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

} // namespace x11clipboard
