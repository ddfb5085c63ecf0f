/*
 * Declares the window type for X11, which other code can drive through the PlatformWindow
 * interface. The public overrides cover start-up, polling, buffer swaps and clipboard reads, while
 * the protected internal overrides can be reached through the base class but not by users of this
 * type. Xlib and GLX types stay out of the header: events travel as void pointers, the window id
 * as an unsigned long, and Native is only declared.
 */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "platform/platformwindow.h"

// The window on X11 with a GLX context. Without a window manager (as under
// Xvfb) maximize and fullscreen are emulated by covering the screen.
class X11Window : public PlatformWindow
{
public:
    static constexpr const char* WindowClass = "BASED_ON_MORVA_GAME_ENGINE";

    X11Window();
    ~X11Window();

    void init() override;
    void terminate() override;
    void poll() override;
    void swapBuffers() override;
    void showMouse() override;
    void hideMouse() override;
    void displayFatalError(const std::string& message) override;

    Size getDisplaySize() override;
    std::string getClipboardText() override;
    std::string getPlatformType() override { return "X11-GLX"; }

    // The address comes back untyped, so the caller must cast it to the exact function type. Under
    // GLX a non-null address does not prove that the driver has the function; ask
    // isExtensionSupported first.
    void* getExtensionProcAddress(const char* name);
    bool isExtensionSupported(const char* name);
    // The client area in root coordinates, inclusive.
    Rect getClientRect();
    // The X11 window id, 0 before init.
    unsigned long getNativeWindow() const;
    // Relaxed order suits a lone flag: a reader on another thread gets a whole value, but must not
    // conclude from it that other members are up to date.
    bool isHidden() const { return m_hidden.load(std::memory_order_relaxed); }

protected:
    void internalMove(const Point& pos) override;
    void internalResize(const Size& size) override;
    void internalShow() override;
    void internalHide() override;
    void internalMaximize() override;
    void internalSetTitle(const std::string& title) override;
    void internalSetMinimumSize(const Size& minimumSize) override;
    void internalSetFullscreen(bool fullscreen) override;
    void internalSetVerticalSync(bool enable) override;
    void internalSetIcon(const IconImage& image) override;
    void internalSetClipboardText(const std::string& text) override;
    void internalSetTitleBarColor(const Color& color) override;
    int internalLoadMouseCursor(const std::vector<CursorFrame>& frames, const Point& hotSpot) override;
    void internalSetMouseCursor(int cursorId) override;
    void internalRestoreMouseCursor() override;
    void internalSetSystemCursor(const std::string& name) override;

private:
    // Incomplete here, so the constructor and destructor must be defined where Native is complete;
    // std::unique_ptr needs the full type to delete it.
    struct Native;
    enum class SizeReport { Restored, Minimized, Maximized };

    void internalCreateWindow();
    void internalCreateGLContext();
    void makeContextCurrent();
    void internalDestroyGLContext();

    // Nothing checks what the pointer refers to, so a handler must be given the event kind it
    // casts to.
    void handleEvent(void* event);
    void handleKeyPress(void* event);
    void handleKeyRelease(void* event);
    void handleButton(void* event, bool press);
    void handleMotion(void* event);
    void handleConfigure(void* event);
    void reportSize(SizeReport report, const Size& reported);
    void updateModifiers(unsigned int state, unsigned long keySym, bool press);

    bool hasWindowManager();
    // One EWMH state request can carry two properties, which maximizing needs (horizontal and
    // vertical); a single state leaves the second null.
    void setNetWmState(bool add, const char* first, const char* second = nullptr);
    bool readMaximizedState();
    void coverScreen();

    std::unique_ptr<Native> m_native;
    std::atomic<bool> m_hidden{true};
    std::atomic<bool> m_mouseHidden{false};
    // What the last ConfigureNotify said, before clamping.
    Size m_configuredSize;
    // Emulated states without a window manager.
    bool m_coveringForMaximize{false};
    Point m_savedPosition;
    Size m_savedSize;
    std::mutex m_clipboardMutex;
    std::string m_clipboardText;
};
