/*
 * Holds the window logic that does not depend on the windowing system. Most requests are queued to
 * the main thread, where the backend's internal functions carry them out. In the other direction,
 * key and mouse changes update atomic state that the query functions read, and key changes also
 * fill the one reused event and pass it to the input callback. Key repeats are produced here from
 * the clock rather than taken from the system.
 */
#include "platform/platformwindow.h"

#include <algorithm>
#include <exception>

#include "core/clock.h"
#include "core/global.h"
#include "core/logger.h"
#include "events/eventdispatcher.h"
#include "platform/x11/x11windowbackend.h"

namespace {

// The button must be from 0 to 31, as a larger shift is undefined. The left button (1) gives 2 and
// the right (2) gives 4.
constexpr uint32_t buttonBit(int button) { return 1u << button; }

Global<PlatformWindowBackend> s_window;

} // namespace

constinit PlatformWindow& g_window = s_window.object;

// Work runs later, so the callers capture their arguments by value; a reference could be dangling
// by then.
void PlatformWindow::postToMainThread(std::function<void()> work)
{
    g_mainDispatcher.post(std::move(work));
}

void PlatformWindow::move(const Point& pos)
{
    postToMainThread([this, pos] { internalMove(pos); });
}

void PlatformWindow::resize(const Size& size)
{
    postToMainThread([this, size] { internalResize(size); });
}

void PlatformWindow::show()
{
    postToMainThread([this] { internalShow(); });
}

void PlatformWindow::hide()
{
    postToMainThread([this] { internalHide(); });
}

void PlatformWindow::maximize()
{
    postToMainThread([this] { internalMaximize(); });
}

void PlatformWindow::setTitle(const std::string& title)
{
    postToMainThread([this, title] { internalSetTitle(title); });
}

void PlatformWindow::setMinimumSize(const Size& minimumSize)
{
    postToMainThread([this, minimumSize] {
        // Stored inside the posted work, so the member and the backend change together on the main
        // thread.
        m_minimumSize = minimumSize;
        internalSetMinimumSize(minimumSize);
    });
}

void PlatformWindow::setFullscreen(bool fullscreen)
{
    if (fullscreen == isFullscreen())
        return;
    // Recorded at once, while the native change still waits in the queue.
    m_fullscreen = fullscreen;
    postToMainThread([this, fullscreen] { internalSetFullscreen(fullscreen); });
}

void PlatformWindow::setVerticalSync(bool enable)
{
    m_verticalSync = enable;
    postToMainThread([this, enable] { internalSetVerticalSync(enable); });
}

void PlatformWindow::setIcon(const std::string& iconFile)
{
    postToMainThread([this, iconFile] {
        std::optional<IconImage> image;
        // A read failure the file layer throws is reported as any other:
        // the work runs inside the main thread's dispatcher.
        try {
            if (m_iconLoader)
                image = m_iconLoader(iconFile);
        } catch (const std::exception&) {
            image.reset();
        }
        // The buffer must cover the claimed dimensions: 32 by 32 with 4 channels needs 4096 bytes.
        // A channel count below 1 is counted as 1 here, so it gets past the size test to the
        // channel error below.
        if (!image || image->width <= 0 || image->height <= 0 ||
            image->pixels.size() < static_cast<size_t>(image->width) * image->height * std::max(image->channels, 1)) {
            g_logger.traceError("unable to load icon file {}", iconFile);
            return;
        }
        if (image->channels != 4) {
            g_logger.error("the app icon must have 4 channels");
            return;
        }
        internalSetIcon(*image);
    });
}

void PlatformWindow::setClipboardText(const std::string& text)
{
    postToMainThread([this, text] { internalSetClipboardText(text); });
}

void PlatformWindow::setTitleBarColor(const Color& color)
{
    postToMainThread([this, color] { internalSetTitleBarColor(color); });
}

void PlatformWindow::setMouseCursor(int cursorId)
{
    postToMainThread([this, cursorId] { internalSetMouseCursor(cursorId); });
}

void PlatformWindow::restoreMouseCursor()
{
    postToMainThread([this] { internalRestoreMouseCursor(); });
}

void PlatformWindow::setSystemCursor(const std::string& name)
{
    postToMainThread([this, name] { internalSetSystemCursor(name); });
}

// Runs on the calling thread, unlike the setters, because the caller needs the cursor id back.
// Every frame is checked before the backend sees the first, so one bad frame rejects the whole
// cursor with -1.
int PlatformWindow::loadMouseCursor(const std::string& file, const Point& hotSpot)
{
    const std::optional<std::vector<CursorFrame>> frames =
        m_cursorLoader ? m_cursorLoader(file) : std::optional<std::vector<CursorFrame>>();
    if (!frames || frames->empty()) {
        g_logger.traceError("unable to load cursor image file {}", file);
        return -1;
    }
    for (const CursorFrame& frame : *frames) {
        const IconImage& image = frame.image;
        if (image.channels != 4) {
            g_logger.error("the cursor image must have 4 channels");
            return -1;
        }
        if (image.width <= 0 || image.height <= 0 ||
            image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) {
            g_logger.traceError("unable to load cursor image file {}", file);
            return -1;
        }
    }
    return internalLoadMouseCursor(*frames, hotSpot);
}

void PlatformWindow::displayLost(const std::string& displayName)
{
    // The exchange makes the message and the callback happen once, however many callers notice the
    // loss.
    if (m_displayLost.exchange(true, std::memory_order_acq_rel))
        return;
    g_logger.error("Lost the connection to the X display {}; closing", displayName);
    if (m_onDisplayLost)
        m_onDisplayLost();
}

bool PlatformWindow::isKeyPressed(int keyCode) const
{
    if (keyCode < 0 || keyCode >= KeyStateCount)
        return false;
    return m_keyStates[keyCode].pressed.load(std::memory_order_relaxed);
}

bool PlatformWindow::isMouseButtonPressed(int button) const
{
    const uint32_t states = m_mouseButtonStates.load(std::memory_order_relaxed);
    // MouseNoButton asks whether any button is down. With left and right held the mask is 6, so
    // this gives true.
    if (button == Fw::MouseNoButton)
        return states != 0;
    if (button < 0 || button >= 32)
        return false;
    return (states & buttonBit(button)) != 0;
}

void PlatformWindow::setKeyDelay(int keyCode, uint8_t delay)
{
    if (keyCode < 0 || keyCode >= KeyStateCount)
        return;
    // The delay is in milliseconds, as processKeyRepeat compares it with clock differences, and
    // its type caps it at 255.
    m_keyStates[keyCode].delay.store(delay, std::memory_order_relaxed);
}

void PlatformWindow::processKeyDown(Fw::Key keyCode)
{
    if (keyCode == Fw::KeyUnknown || keyCode >= KeyStateCount)
        return;
    KeyState& key = m_keyStates[keyCode];
    // The system's own repeats are ignored: repeats come from processKeyRepeat.
    if (key.pressed.load(std::memory_order_relaxed))
        return;
    // Set before the callback runs, so a receiver asking isKeyPressed sees the key down. It is set
    // without a callback too.
    key.pressed.store(true, std::memory_order_relaxed);
    if (!m_onInputEvent)
        return;

    m_inputEvent.reset(Fw::KeyDownInputEvent);
    m_inputEvent.keyCode = keyCode;
    fireInputEvent();

    // A new press yields two events, down and then press. The second reset starts from a clean
    // event, with autoRepeatTicks at 0 to mark a first press.
    m_inputEvent.reset(Fw::KeyPressInputEvent);
    m_inputEvent.keyCode = keyCode;
    key.firstPress = key.lastPress = g_clock.millis();
    fireInputEvent();
}

void PlatformWindow::processKeyUp(Fw::Key keyCode)
{
    if (keyCode == Fw::KeyUnknown || keyCode >= KeyStateCount)
        return;
    // The keypad's translation depends on Num Lock, so its held keys could
    // never see their own key-up.
    if (keyCode == Fw::KeyNumLock) {
        // Done before Num Lock's own state is looked at, so the keypad keys are released even if
        // Num Lock was not recorded as pressed. The calls go one level deep, as no keypad code is
        // Num Lock.
        for (int code = Fw::KeyNumpad0; code <= Fw::KeyNumpad9; ++code)
            if (m_keyStates[code].pressed.load(std::memory_order_relaxed))
                processKeyUp(static_cast<Fw::Key>(code));
    }

    KeyState& key = m_keyStates[keyCode];
    if (!key.pressed.load(std::memory_order_relaxed))
        return;
    // Cleared before the event, so a receiver already sees the key as up.
    key.pressed.store(false, std::memory_order_relaxed);
    if (!m_onInputEvent)
        return;
    m_inputEvent.reset(Fw::KeyUpInputEvent);
    m_inputEvent.keyCode = keyCode;
    fireInputEvent();
}

void PlatformWindow::processKeyRepeat()
{
    // Limits the scan of the key table to once per two timer ticks, however often this is called.
    if (m_keyRepeatTimer.ticksElapsed() < 2)
        return;
    m_keyRepeatTimer.restart();

    const int64_t now = g_clock.millis();
    for (int code = 0; code < KeyStateCount; ++code) {
        KeyState& key = m_keyStates[code];
        // With a delay of 30, a key pressed at 1000 repeats at 1030 with autoRepeatTicks 30, then
        // at 1060 with 60.
        if (!key.pressed.load(std::memory_order_relaxed) || now - key.lastPress < key.delay.load(std::memory_order_relaxed))
            continue;
        if (m_onInputEvent) {
            m_inputEvent.reset(Fw::KeyPressInputEvent);
            m_inputEvent.keyCode = static_cast<Fw::Key>(code);
            m_inputEvent.autoRepeatTicks = static_cast<int>(now - key.firstPress);
            fireInputEvent();
        }
        // Counted from now rather than from when the repeat was due, so a late pass gives one
        // repeat and no burst to catch up.
        key.lastPress = now;
    }
}

// Goes through processKeyUp so that receivers get a key-up for each held key. These events still
// carry the old modifiers, which are cleared afterwards; mouse buttons are cleared without an
// event.
void PlatformWindow::releaseAllKeys()
{
    for (int code = 0; code < KeyStateCount; ++code)
        if (m_keyStates[code].pressed.load(std::memory_order_relaxed))
            processKeyUp(static_cast<Fw::Key>(code));
    setKeyboardModifiers(0);
    m_mouseButtonStates.store(0, std::memory_order_relaxed);
}

void PlatformWindow::updateUnmaximizedCoords()
{
    // Keeps the last normal position and size while the window is maximized or fullscreen.
    if (isMaximized() || isFullscreen())
        return;
    m_unmaximizedPos.store(getPosition(), std::memory_order_relaxed);
    m_unmaximizedSize.store(getSize(), std::memory_order_relaxed);
}

void PlatformWindow::setKeyboardModifiers(uint32_t modifiers)
{
    // Kept twice: in the event for its receivers, and in an atomic for queries.
    m_inputEvent.keyboardModifiers = modifiers;
    m_keyboardModifiers.store(modifiers, std::memory_order_relaxed);
}

void PlatformWindow::setMousePos(const Point& pos)
{
    // Taken before the old position is overwritten: from (100, 50) to (103, 48) gives (3, -2).
    // InputEvent::reset clears mouseMoved, so a reset has to come before this call, not after.
    m_inputEvent.mouseMoved = pos - m_inputEvent.mousePos;
    m_inputEvent.mousePos = pos;
    m_mousePos.store(pos, std::memory_order_relaxed);
}

void PlatformWindow::pressMouseButton(Fw::MouseButton button)
{
    m_mouseButtonStates.fetch_or(buttonBit(button), std::memory_order_relaxed);
}

void PlatformWindow::postMouseButtonRelease(Fw::MouseButton button)
{
    // The bit is cleared when g_dispatcher runs this event; until then isMouseButtonPressed still
    // reports the button as held.
    g_dispatcher.addEvent([this, button] {
        m_mouseButtonStates.fetch_and(~buttonBit(button), std::memory_order_relaxed);
    });
}

void PlatformWindow::fireInputEvent()
{
    if (m_onInputEvent)
        m_onInputEvent(m_inputEvent);
}

// Passes the current event to the registered listeners, which are separate from the single
// callback that fireInputEvent calls.
void PlatformWindow::notifyInputListeners()
{
    for (const OnInputEventCallback& listener : m_inputListeners)
        listener(m_inputEvent);
}
