#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "core/timer.h"
#include "platform/platformwindow.h"

// The window's pointer shapes: image cursors made with Xcursor from
// premultiplied ARGB (one X cursor a frame), the system cursors of the X
// cursor font, the arrow the window shows by itself, the blank cursor that
// hides the pointer, and the animation of the current image cursor. Every
// member may be called from any thread; one lock covers the state.
class X11Cursors
{
public:
    // Shows the arrow on the window.
    void init(Display* display, Window window);
    // Frees every cursor; ids start again at 0.
    void terminate();

    // The new cursor's id, or -1, logged, when Xcursor makes no cursor of a
    // frame. A hot spot outside the picture is moved to its nearest pixel.
    int load(const std::vector<PlatformWindow::CursorFrame>& frames, const Point& hotSpot);
    void setCurrent(int id);
    void restore();
    void setSystem(const std::string& name);
    void show();
    void hide();
    // Next frame of an animated current cursor once its duration is over.
    void animate();

private:
    struct Entry
    {
        std::vector<Cursor> frames;
        std::vector<int> durations;
    };

    // The lock is held.
    void define(Cursor cursor);
    void showCurrent();

    std::mutex m_mutex;
    Display* m_display{nullptr};
    Window m_window{0};
    std::vector<Entry> m_entries;
    // Font cursors by glyph, made on first use.
    std::map<unsigned, Cursor> m_systemCursors;
    Cursor m_arrow{0};
    Cursor m_blank{0};
    // 0: the arrow.
    Cursor m_current{0};
    int m_currentIndex{-1};
    size_t m_frame{0};
    Timer m_animationTimer;
    bool m_hidden{false};
};
