#pragma once

// The launcher's small window toolkit on Xlib: the display connection,
// the scale from the desktop's dots per inch, top-level windows with
// their events, modal message boxes, and the message loop, which also
// wakes on an event file beside the X connection for the private messages
// other threads post to the main window.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "launcher/app/launcher.h"

struct _XDisplay;
union _XEvent;

namespace vask {

class Font;

class TopWindow
{
public:
    virtual ~TopWindow() = default;
    // The window procedure: one event of the window.
    virtual void wndProc(_XEvent& event) = 0;
    virtual void paint() = 0;
    unsigned long id() const { return m_id; }
    void invalidate() { m_dirty = true; }

protected:
    unsigned long m_id{0};
    bool m_dirty{true};
    friend class Toolkit;
};

class Toolkit : public Shell
{
public:
    Toolkit();
    ~Toolkit() override;
    Toolkit(const Toolkit&) = delete;
    Toolkit& operator=(const Toolkit&) = delete;

    // Connects to the display DISPLAY names; false without one.
    bool open();
    bool connected() const { return m_display != nullptr; }
    _XDisplay* display() const { return m_display; }
    int screen() const { return m_screen; }
    // The desktop's dots per inch ÷ 96 (its "Xft.dpi" setting; 1 without one).
    double scale() const { return m_scale; }
    // A length in units of 96 dots per inch, scaled and rounded.
    int scaled(int units) const;
    // The character height of a font of `points`.
    int fontPixels(double points) const;
    std::unique_ptr<Font> makeFont(double points, bool bold) const;

    unsigned long atom(const char* name);
    // A top-level window with the toolkit's background, title and protocols.
    unsigned long createWindow(int x, int y, int width, int height, const std::string& title, unsigned long owner);
    void add(TopWindow* window);
    void remove(TopWindow* window);

    // The main window: it gets the posted messages, and its destruction
    // ends the loop.
    void setMain(TopWindow* window, std::function<void(int)> onMessage);
    void run();

    BoxAnswer msgBox(const std::string& text, BoxIcon icon, bool yesNo, bool owned) override;
    void post(int message) override;
    void destroyMain() override;

private:
    // Handles events and messages until `done` holds; with a modal window
    // only it takes input.
    void pump(const std::function<bool()>& done, TopWindow* modal);
    void dispatch(_XEvent& event, TopWindow* modal);
    void paintDirty();

    _XDisplay* m_display{nullptr};
    int m_screen{0};
    double m_scale{1.0};
    int m_wakeFd{-1};
    std::mutex m_queueMutex;
    std::deque<int> m_queue;
    std::vector<TopWindow*> m_windows;
    TopWindow* m_main{nullptr};
    std::function<void(int)> m_onMessage;
    bool m_quit{false};
};

} // namespace vask
