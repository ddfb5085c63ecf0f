/*
 * Keeps X server cursors for the pointer shapes the window can take and puts the chosen one on the
 * window. Image frames are premultiplied and uploaded by load, glyph cursors are made on first
 * request, and the choice is kept in m_current. Public methods take the lock; define and
 * showCurrent run under it and must not lock again, because std::mutex is not recursive. Cursors
 * can be made between init and terminate, and a hidden pointer keeps its choice for the next show.
 */
#include "platform/x11/x11cursors.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>

#include "core/logger.h"

namespace {

// The cursor-font glyph of a system cursor name; the arrow for any other.
unsigned systemCursorShape(std::string_view name)
{
    // Names match exactly, case included. Two rows may share a glyph, as wait and appstarting
    // share XC_watch; they then share one cursor too, since setSystem caches by glyph.
    static const std::pair<std::vector<std::string_view>, unsigned> table[] = {
        {{"horizontal", "sizewe"}, XC_sb_h_double_arrow},
        {{"vertical", "sizens"}, XC_sb_v_double_arrow},
        {{"diagonal1", "sizenwse"}, XC_top_left_corner},
        {{"diagonal2", "sizenesw"}, XC_top_right_corner},
        {{"move", "sizeall"}, XC_fleur},
        {{"text", "ibeam", "textselect"}, XC_xterm},
        {{"hand", "pointer", "link", "linkselect"}, XC_hand2},
        {{"cross", "precision", "precisionselect"}, XC_crosshair},
        {{"wait", "hourglass"}, XC_watch},
        {{"no", "forbidden", "unavailable"}, XC_X_cursor},
        {{"help"}, XC_question_arrow},
        {{"appstarting"}, XC_watch},
        {{"uparrow"}, XC_sb_up_arrow},
    };
    for (const auto& [names, shape] : table)
        if (std::find(names.begin(), names.end(), name) != names.end())
            return shape;
    return XC_left_ptr;
}

// Xcursor wants colours already multiplied by alpha. Adding 127 before dividing rounds to nearest:
// 200 at alpha 128 gives (25600 + 127) / 255 = 100, and pure red at alpha 128 becomes 0x80800000.
uint32_t premultipliedArgb(const uint8_t* rgba)
{
    const uint32_t alpha = rgba[3];
    const auto scaled = [alpha](uint8_t channel) { return (channel * alpha + 127) / 255; };
    return alpha << 24 | scaled(rgba[0]) << 16 | scaled(rgba[1]) << 8 | scaled(rgba[2]);
}

// Expects four bytes a pixel in the order red, green, blue, alpha. Returns 0 on failure; the
// client-side image is destroyed once the cursor has been made from it.
Cursor makeCursor(Display* display, const PlatformWindow::IconImage& image, const Point& hotSpot)
{
    XcursorImage* cursorImage = XcursorImageCreate(image.width, image.height);
    if (!cursorImage)
        return 0;
    // XcursorDim is unsigned, so the clamp must come before the cast: on an image 32 pixels wide,
    // -3 becomes 0 and 40 becomes 31.
    cursorImage->xhot = static_cast<XcursorDim>(std::clamp(hotSpot.x, 0, image.width - 1));
    cursorImage->yhot = static_cast<XcursorDim>(std::clamp(hotSpot.y, 0, image.height - 1));
    const size_t count = static_cast<size_t>(image.width) * image.height;
    for (size_t i = 0; i < count; ++i)
        cursorImage->pixels[i] = premultipliedArgb(&image.pixels[i * 4]);
    const Cursor cursor = XcursorImageLoadCursor(display, cursorImage);
    XcursorImageDestroy(cursorImage);
    return cursor;
}

} // namespace

void X11Cursors::init(Display* display, Window window)
{
    std::lock_guard lock(m_mutex);
    m_display = display;
    m_window = window;
    m_arrow = XCreateFontCursor(display, XC_left_ptr);
    const char blank = 0;
    const Pixmap pixmap = XCreateBitmapFromData(display, window, &blank, 1, 1);
    XColor black{};
    // The single bit is 0 in the mask as well, so no pixel is drawn. The cursor does not depend on
    // the pixmap afterwards, which can be freed at once.
    m_blank = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    define(m_arrow);
}

void X11Cursors::terminate()
{
    std::lock_guard lock(m_mutex);
    // No display means init has not run or terminate already has, so a second call does nothing.
    if (!m_display)
        return;
    if (m_window)
        XUndefineCursor(m_display, m_window);
    for (const Entry& entry : m_entries)
        for (const Cursor cursor : entry.frames)
            XFreeCursor(m_display, cursor);
    for (const auto& [shape, cursor] : m_systemCursors)
        XFreeCursor(m_display, cursor);
    for (const Cursor cursor : {m_arrow, m_blank})
        if (cursor)
            XFreeCursor(m_display, cursor);
    m_entries.clear();
    m_systemCursors.clear();
    m_arrow = m_blank = m_current = 0;
    m_currentIndex = -1;
    m_display = nullptr;
    m_window = 0;
}

// All frames or none: one failure frees those made before it. The id is an index into m_entries
// and stays valid until terminate, as entries are not removed singly.
int X11Cursors::load(const std::vector<PlatformWindow::CursorFrame>& frames, const Point& hotSpot)
{
    std::lock_guard lock(m_mutex);
    Entry entry;
    for (const PlatformWindow::CursorFrame& frame : frames) {
        // Without a display the first frame already fails, while entry.frames is still empty, so
        // XFreeCursor is not called with a null display.
        const Cursor cursor = m_display ? makeCursor(m_display, frame.image, hotSpot) : 0;
        if (!cursor) {
            g_logger.error("Failed to create colored cursor");
            for (const Cursor made : entry.frames)
                XFreeCursor(m_display, made);
            return -1;
        }
        entry.frames.push_back(cursor);
        entry.durations.push_back(frame.durationMillis);
    }
    m_entries.push_back(std::move(entry));
    return static_cast<int>(m_entries.size() - 1);
}

void X11Cursors::setCurrent(int id)
{
    std::lock_guard lock(m_mutex);
    if (id < 0 || static_cast<size_t>(id) >= m_entries.size())
        return;
    const Entry& entry = m_entries[id];
    m_currentIndex = id;
    m_frame = 0;
    m_current = entry.frames.front();
    if (entry.frames.size() >= 2)
        m_animationTimer.restart();
    showCurrent();
}

void X11Cursors::restore()
{
    std::lock_guard lock(m_mutex);
    // With the arrow already current this skips showCurrent, so a hidden pointer stays hidden.
    if (!m_current)
        return;
    m_current = 0;
    m_currentIndex = -1;
    showCurrent();
}

void X11Cursors::setSystem(const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (!m_display)
        return;
    const unsigned shape = systemCursorShape(name);
    // operator[] adds a 0 for a new glyph. If the cursor cannot be made, the entry is erased
    // again, so terminate finds no 0 to free.
    Cursor& cursor = m_systemCursors[shape];
    if (!cursor)
        cursor = XCreateFontCursor(m_display, shape);
    if (!cursor) {
        m_systemCursors.erase(shape);
        return;
    }
    // No image cursor is current now, which stops animate from replacing the glyph.
    m_currentIndex = -1;
    m_current = cursor;
    showCurrent();
}

void X11Cursors::show()
{
    std::lock_guard lock(m_mutex);
    showCurrent();
}

void X11Cursors::hide()
{
    std::lock_guard lock(m_mutex);
    m_hidden = true;
    define(m_blank);
}

void X11Cursors::animate()
{
    std::lock_guard lock(m_mutex);
    if (m_currentIndex < 0 || static_cast<size_t>(m_currentIndex) >= m_entries.size())
        return;
    const Entry& entry = m_entries[m_currentIndex];
    if (entry.frames.size() < 2 || m_animationTimer.ticksElapsed() < entry.durations[m_frame])
        return;
    m_animationTimer.restart();
    // One frame at most per call, wrapping at the end: with durations 100 and 200, frame 0 gives
    // way after 100, then frame 1 after 200 more, (1 + 1) % 2 = 0.
    m_frame = (m_frame + 1) % entry.frames.size();
    m_current = entry.frames[m_frame];
    // A hidden pointer stays hidden; it shows the frame it is on when shown.
    if (!m_hidden)
        define(m_current);
}

void X11Cursors::showCurrent()
{
    m_hidden = false;
    define(m_current ? m_current : m_arrow);
}

void X11Cursors::define(Cursor cursor)
{
    // To X, cursor 0 means the parent window's cursor, so it is refused, as are calls before init
    // or after terminate.
    if (!m_display || !m_window || !cursor)
        return;
    XDefineCursor(m_display, m_window, cursor);
    // Done when this returns, so what any client asks next sees the change.
    XSync(m_display, False);
}
