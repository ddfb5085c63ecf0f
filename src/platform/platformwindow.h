#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/timer.h"
#include "platform/inputevent.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// The program's one top-level window with its OpenGL context. The main
// thread owns it: it creates it, polls its events once per turn and swaps its
// buffers. Requests from other threads are posted to g_mainDispatcher; a
// request made on the main thread runs at once. Texts crossing the window
// (title, clipboard, key text, the fatal box) are Latin-1 byte strings.
class PlatformWindow
{
public:
    using OnCloseCallback = std::function<void()>;
    using OnResizeCallback = std::function<void(const Size&)>;
    using OnInputEventCallback = std::function<void(const InputEvent&)>;

    static constexpr int KeyStateCount = Fw::KeyLast + 1;
    static constexpr uint8_t DefaultKeyDelay = 30;

    // Pixels of an icon image: rows of width pixels of `channels` bytes each.
    struct IconImage
    {
        int width{0};
        int height{0};
        int channels{0};
        std::vector<uint8_t> pixels;
    };
    // Decodes an image file for setIcon; the graphics layer provides it.
    // Returns nothing when the file cannot be read or decoded.
    using IconLoader = std::function<std::optional<IconImage>(const std::string& file)>;
    // One picture of a cursor and how long it shows (0 for a still cursor).
    struct CursorFrame
    {
        IconImage image;
        int durationMillis{0};
    };
    // Decodes a cursor image file into its frames in order; the graphics
    // layer provides it. Nothing when the data cannot be decoded; throws
    // when the file cannot be read.
    using CursorLoader = std::function<std::optional<std::vector<CursorFrame>>(const std::string& file)>;

    // Run at once, on the main thread.
    virtual void init() = 0;
    virtual void terminate() = 0;
    virtual void poll() = 0;
    virtual void swapBuffers() = 0;
    virtual void showMouse() = 0;
    virtual void hideMouse() = 0;
    // The base class writes nothing and shows nothing.
    virtual void displayFatalError(const std::string& message) {}

    // Requests: each posts its work to the main thread once (where it runs at
    // once when asked there) and the backend's hook of the same name does it.
    void move(const Point& pos);
    void resize(const Size& size);
    void show();
    void hide();
    void maximize();
    void setTitle(const std::string& title);
    // The minimum size is stored by the posted work.
    void setMinimumSize(const Size& minimumSize);
    // The flag is set at once, the work posted; the same value again does nothing.
    void setFullscreen(bool fullscreen);
    // The flag is set at once, the work posted.
    void setVerticalSync(bool enable);
    // The posted work decodes the file through the icon loader; an icon that
    // does not load, or has other than 4 channels, is logged and left out.
    void setIcon(const std::string& iconFile);
    void setClipboardText(const std::string& text);
    void setTitleBarColor(const Color& color);
    // Shows a cursor of loadMouseCursor, restarting its animation; an id
    // never handed out does nothing.
    void setMouseCursor(int cursorId);
    // Back to the window's own arrow, when an image or system cursor shows.
    void restoreMouseCursor();
    // A named system cursor ("text", "hand", "wait", ...); a name it does
    // not know, compared case by case, gives the arrow.
    void setSystemCursor(const std::string& name);

    // On the caller's thread: decodes the image through the cursor loader
    // and makes a cursor of its frames with the hot spot in image pixels.
    // The cursor's id (0, 1, ... in loading order, kept until terminate), or
    // -1, logged, when the image does not decode or has other than 4
    // channels. A file that cannot be read throws the file layer's error.
    int loadMouseCursor(const std::string& file, const Point& hotSpot);

    // Run at once, on the caller's thread.
    virtual Size getDisplaySize() = 0;
    virtual std::string getClipboardText() = 0;
    virtual std::string getPlatformType() = 0;

    virtual void onDisplayDensityChange(float) {}

    void setIconLoader(IconLoader loader) { m_iconLoader = std::move(loader); }
    void setCursorLoader(CursorLoader loader) { m_cursorLoader = std::move(loader); }

    void setOnClose(OnCloseCallback onClose) { m_onClose = std::move(onClose); }
    // Called once, on the thread that found it, when the connection to the
    // display is gone for good; the window does no more work then.
    void setOnDisplayLost(OnCloseCallback onDisplayLost) { m_onDisplayLost = std::move(onDisplayLost); }
    bool isDisplayLost() const { return m_displayLost.load(std::memory_order_acquire); }
    // Set before the close callback when the window was destroyed from
    // outside: it is gone for good, so a refused close keeps nothing.
    bool isDestroyed() const { return m_destroyed.load(std::memory_order_acquire); }
    // For the backend: logs the loss, marks the window and calls the callback, once.
    void displayLost(const std::string& displayName);
    void setOnResize(OnResizeCallback onResize) { m_onResize = std::move(onResize); }
    void setOnInputEvent(OnInputEventCallback onInputEvent) { m_onInputEvent = std::move(onInputEvent); }
    // Listeners are called on the main thread, in the order of addition.
    void addInputListener(OnInputEventCallback listener) { m_inputListeners.push_back(std::move(listener)); }

    Size getSize() const { return m_size.load(std::memory_order_relaxed); }
    int getWidth() const { return getSize().width(); }
    int getHeight() const { return getSize().height(); }
    Size getMinimumSize() const { return m_minimumSize.load(std::memory_order_relaxed); }
    Point getPosition() const { return m_position.load(std::memory_order_relaxed); }
    int getX() const { return getPosition().x; }
    int getY() const { return getPosition().y; }
    Size getUnmaximizedSize() const { return m_unmaximizedSize.load(std::memory_order_relaxed); }
    Point getUnmaximizedPos() const { return m_unmaximizedPos.load(std::memory_order_relaxed); }
    int getDisplayWidth() { return getDisplaySize().width(); }
    int getDisplayHeight() { return getDisplaySize().height(); }
    float getDisplayDensity() const { return m_displayDensity.load(std::memory_order_relaxed); }
    void setDisplayDensity(float density) { m_displayDensity.store(density, std::memory_order_relaxed); }

    bool isVisible() const { return m_visible.load(std::memory_order_relaxed); }
    bool isFullscreen() const { return m_fullscreen.load(std::memory_order_relaxed); }
    bool isMaximized() const { return m_maximized.load(std::memory_order_relaxed); }
    bool hasFocus() const { return m_focused.load(std::memory_order_relaxed); }
    bool isVerticalSync() const { return m_verticalSync.load(std::memory_order_relaxed); }

    Point getMousePosition() const { return m_mousePos.load(std::memory_order_relaxed); }
    uint32_t getKeyboardModifiers() const { return m_keyboardModifiers.load(std::memory_order_relaxed); }
    bool isKeyPressed(int keyCode) const;
    bool isMouseButtonPressed(int button) const;
    void setKeyDelay(int keyCode, uint8_t delay);

protected:
    // Only the backend's own object exists, made by its factory.
    PlatformWindow() = default;
    ~PlatformWindow() = default;
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // The backend's side of the requests, run on the main thread.
    virtual void internalMove(const Point& pos) = 0;
    virtual void internalResize(const Size& size) = 0;
    virtual void internalShow() = 0;
    virtual void internalHide() = 0;
    virtual void internalMaximize() = 0;
    virtual void internalSetTitle(const std::string& title) = 0;
    virtual void internalSetMinimumSize(const Size& minimumSize) = 0;
    virtual void internalSetFullscreen(bool fullscreen) = 0;
    virtual void internalSetVerticalSync(bool enable) = 0;
    // A decoded icon of 4 channels with all its pixels.
    virtual void internalSetIcon(const IconImage& image) = 0;
    virtual void internalSetClipboardText(const std::string& text) = 0;
    // The base class does nothing.
    virtual void internalSetTitleBarColor(const Color& color) {}
    // Any thread: frames of 4 channels with all their pixels. The new
    // cursor's id, or -1 (logged) when the system makes no cursor of them.
    virtual int internalLoadMouseCursor(const std::vector<CursorFrame>& frames, const Point& hotSpot) = 0;
    virtual void internalSetMouseCursor(int cursorId) = 0;
    virtual void internalRestoreMouseCursor() = 0;
    virtual void internalSetSystemCursor(const std::string& name) = 0;

    struct KeyState
    {
        int64_t firstPress{0};
        int64_t lastPress{0};
        std::atomic<bool> pressed{false};
        std::atomic<uint8_t> delay{DefaultKeyDelay};
    };

    void processKeyDown(Fw::Key keyCode);
    void processKeyUp(Fw::Key keyCode);
    void processKeyRepeat();
    void releaseAllKeys();

    void updateUnmaximizedCoords();

    // Shared state written by the main thread and read elsewhere.
    void setKeyboardModifiers(uint32_t modifiers);
    void setMousePos(const Point& pos);
    void pressMouseButton(Fw::MouseButton button);
    // Runs on the logic thread, after the events queued before it.
    void postMouseButtonRelease(Fw::MouseButton button);

    void fireInputEvent();
    void notifyInputListeners();

    std::array<KeyState, KeyStateCount> m_keyStates;
    Timer m_keyRepeatTimer;

    std::atomic<Size> m_size{Size(-1, -1)};
    std::atomic<Size> m_minimumSize{Size(-1, -1)};
    std::atomic<Point> m_position{Point()};
    std::atomic<Size> m_unmaximizedSize{Size(-1, -1)};
    std::atomic<Point> m_unmaximizedPos{Point()};
    InputEvent m_inputEvent;
    std::atomic<uint32_t> m_mouseButtonStates{0};
    std::atomic<Point> m_mousePos{Point()};
    std::atomic<uint32_t> m_keyboardModifiers{0};

    std::atomic<bool> m_visible{false};
    std::atomic<bool> m_focused{false};
    std::atomic<bool> m_fullscreen{false};
    std::atomic<bool> m_maximized{false};
    std::atomic<bool> m_verticalSync{false};
    std::atomic<float> m_displayDensity{1.0f};

    OnCloseCallback m_onClose;
    OnCloseCallback m_onDisplayLost;
    std::atomic<bool> m_displayLost{false};
    std::atomic<bool> m_destroyed{false};
    OnResizeCallback m_onResize;
    OnInputEventCallback m_onInputEvent;
    std::vector<OnInputEventCallback> m_inputListeners;
    IconLoader m_iconLoader;
    CursorLoader m_cursorLoader;

private:
    // Runs the work on the main thread: queued from others, at once there.
    static void postToMainThread(std::function<void()> work);
};

extern PlatformWindow& g_window;
