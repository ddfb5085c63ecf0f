#pragma once

// The drawing side of the launcher's small window toolkit: colours,
// rectangles, fonts of the system's DejaVu Sans through the X font
// extension, and a back buffer per window that is copied to the screen
// whole, so a repaint never flickers.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct _XDisplay;
struct _XftDraw;
struct _XftFont;
struct _XGC;

namespace vask {

struct Rgb
{
    uint8_t r, g, b;
};

struct Rect
{
    int x{0}, y{0}, w{0}, h{0};
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

class Font
{
public:
    // `pixels` is the character height.
    Font(_XDisplay* display, int screen, int pixels, bool bold);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    int pixels() const { return m_pixels; }
    bool bold() const { return m_bold; }
    int ascent() const;
    int lineHeight() const;
    int width(std::string_view text) const;
    // The text broken into lines that fit the width: at its line breaks
    // ("\n", "\r\n") and between words, a word wider than the line alone.
    std::vector<std::string> wrap(std::string_view text, int width) const;
    _XftFont* handle() const { return m_font; }

private:
    _XDisplay* m_display;
    _XftFont* m_font;
    int m_pixels;
    bool m_bold;
};

class Canvas
{
public:
    Canvas(_XDisplay* display, int screen, unsigned long window, int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    unsigned long pixel(Rgb colour) const;
    void fill(const Rect& rect, Rgb colour);
    // A one-pixel outline inside the rectangle.
    void outline(const Rect& rect, Rgb colour);
    // One line with its top at `y`.
    void text(const Font& font, Rgb colour, int x, int y, std::string_view line);
    // Wrapped lines from the rectangle's top left, cut at its bottom.
    void paragraph(const Font& font, Rgb colour, const Rect& rect, std::string_view text);
    // One line centred in the rectangle.
    void centred(const Font& font, Rgb colour, const Rect& rect, std::string_view line);
    void picture(unsigned long pixmap, int width, int height, int x, int y);
    // Copies the back buffer to the window.
    void present();

private:
    _XDisplay* m_display;
    int m_screen;
    unsigned long m_window;
    int m_width, m_height;
    unsigned long m_buffer;
    _XGC* m_gc;
    _XftDraw* m_draw;
};

} // namespace vask
