/*
 * Measures, wraps and draws text with Xft and paints shapes into an off-screen pixmap. The drawing
 * calls of Canvas touch only that pixmap, and nothing reaches the window until present copies it.
 * paragraph and centred lay out their lines with Font's measurements and then draw through text. A
 * Font whose face could not be opened still reports usable heights, while its widths are 0 and its
 * text is skipped.
 */
#include "launcher/window/canvas.h"

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

namespace vask {

Font::Font(Display* display, int screen, int pixels, bool bold) : m_display(display), m_pixels(pixels), m_bold(bold)
{
    m_font = XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, "DejaVu Sans", XFT_PIXEL_SIZE, XftTypeDouble,
                         static_cast<double>(pixels), XFT_WEIGHT, XftTypeInteger, bold ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM,
                         XFT_ANTIALIAS, XftTypeBool, True, nullptr);
}

Font::~Font()
{
    if (m_font)
        XftFontClose(m_display, m_font);
}

int Font::ascent() const
{
    // The requested pixel size stands in for a missing font, so layouts still advance from line to
    // line.
    return m_font ? m_font->ascent : m_pixels;
}

int Font::lineHeight() const
{
    return m_font ? m_font->ascent + m_font->descent : m_pixels;
}

int Font::width(std::string_view text) const
{
    if (!m_font || text.empty())
        return 0;
    XGlyphInfo extents;
    XftTextExtentsUtf8(m_display, m_font, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()), &extents);
    // The advance, not the inked width, so trailing spaces count.
    return extents.xOff;
}

std::vector<std::string> Font::wrap(std::string_view text, int limit) const
{
    std::vector<std::string> lines;
    size_t at = 0;
    // The `<=` gives an empty text one empty line and keeps the empty line after a final break:
    // "a\n" becomes "a" and "".
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view paragraph = text.substr(at, end - at);
        if (!paragraph.empty() && paragraph.back() == '\r')
            paragraph.remove_suffix(1);
        at = end + 1;
        std::string line;
        size_t word = 0;
        while (word < paragraph.size()) {
            size_t next = paragraph.find(' ', word);
            if (next == std::string_view::npos)
                next = paragraph.size();
            const std::string_view piece = paragraph.substr(word, next - word);
            // Two spaces in a row produce an empty piece, so "a  b" keeps both, while spaces at
            // the start vanish because the line is still empty.
            const std::string candidate = line.empty() ? std::string(piece) : line + " " + std::string(piece);
            if (!line.empty() && width(candidate) > limit) {
                lines.push_back(line);
                line = std::string(piece);
            } else {
                line = candidate;
            }
            word = next + 1;
        }
        lines.push_back(line);
    }
    return lines;
}

Canvas::Canvas(Display* display, int screen, unsigned long window, int width, int height)
    : m_display(display), m_screen(screen), m_window(window), m_width(width), m_height(height)
{
    // XCopyArea requires source and target of the same depth, so the buffer is made with the
    // screen's default depth.
    m_buffer = XCreatePixmap(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             static_cast<unsigned>(DefaultDepth(display, screen)));
    m_gc = XCreateGC(display, m_buffer, 0, nullptr);
    m_draw = XftDrawCreate(display, m_buffer, DefaultVisual(display, screen), DefaultColormap(display, screen));
}

Canvas::~Canvas()
{
    // The Xft drawing refers to the pixmap, so it goes before the pixmap is freed.
    XftDrawDestroy(m_draw);
    XFreeGC(m_display, m_gc);
    XFreePixmap(m_display, m_buffer);
}

unsigned long Canvas::pixel(Rgb colour) const
{
    const Visual* visual = DefaultVisual(m_display, m_screen);
    // Fits an 8-bit value into the visual's mask. For a red mask of 0xF800 the shift is 11 and the
    // width 5 bits, so 255 becomes 31 and lands as 0xF800. An 8-bit mask keeps the value whole.
    const auto channel = [](unsigned long mask, uint8_t value) -> unsigned long {
        if (mask == 0)
            return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        int bits = 0;
        while ((mask >> (shift + bits)) & 1)
            ++bits;
        return (static_cast<unsigned long>(value) >> (8 - bits > 0 ? 8 - bits : 0)) << shift;
    };
    return channel(visual->red_mask, colour.r) | channel(visual->green_mask, colour.g) | channel(visual->blue_mask, colour.b);
}

void Canvas::fill(const Rect& rect, Rgb colour)
{
    // Xlib takes unsigned sizes, so a negative width would turn into a huge one.
    if (rect.w <= 0 || rect.h <= 0)
        return;
    XSetForeground(m_display, m_gc, pixel(colour));
    XFillRectangle(m_display, m_buffer, m_gc, rect.x, rect.y, static_cast<unsigned>(rect.w), static_cast<unsigned>(rect.h));
}

void Canvas::outline(const Rect& rect, Rgb colour)
{
    fill({rect.x, rect.y, rect.w, 1}, colour);
    fill({rect.x, rect.y + rect.h - 1, rect.w, 1}, colour);
    fill({rect.x, rect.y, 1, rect.h}, colour);
    fill({rect.x + rect.w - 1, rect.y, 1, rect.h}, colour);
}

void Canvas::text(const Font& font, Rgb colour, int x, int y, std::string_view line)
{
    if (!font.handle() || line.empty())
        return;
    // Multiplying by 257 spreads 0..255 over the full 16-bit range: 255 * 257 = 65535.
    XRenderColor render{static_cast<unsigned short>(colour.r * 257), static_cast<unsigned short>(colour.g * 257),
                        static_cast<unsigned short>(colour.b * 257), 0xffff};
    XftColor xft;
    XftColorAllocValue(m_display, DefaultVisual(m_display, m_screen), DefaultColormap(m_display, m_screen), &render, &xft);
    // Xft positions text by its baseline, while callers give the top of the line, hence the added
    // ascent.
    XftDrawStringUtf8(m_draw, &xft, font.handle(), x, y + font.ascent(), reinterpret_cast<const FcChar8*>(line.data()),
                      static_cast<int>(line.size()));
    XftColorFree(m_display, DefaultVisual(m_display, m_screen), DefaultColormap(m_display, m_screen), &xft);
}

void Canvas::paragraph(const Font& font, Rgb colour, const Rect& rect, std::string_view text)
{
    // The clip cuts a last line that starts inside the rectangle but reaches below it, and a
    // single word too wide for it.
    XRectangle clip{static_cast<short>(rect.x), static_cast<short>(rect.y), static_cast<unsigned short>(rect.w),
                    static_cast<unsigned short>(rect.h)};
    XftDrawSetClipRectangles(m_draw, 0, 0, &clip, 1);
    int y = rect.y;
    for (const std::string& line : font.wrap(text, rect.w)) {
        if (y >= rect.y + rect.h)
            break;
        this->text(font, colour, rect.x, y, line);
        y += font.lineHeight();
    }
    // The same Xft drawing serves later text calls, which would otherwise stay confined to this
    // rectangle.
    XftDrawSetClip(m_draw, nullptr);
}

void Canvas::centred(const Font& font, Rgb colour, const Rect& rect, std::string_view line)
{
    // A line wider than the rectangle gets a negative offset and sticks out about equally on both
    // sides.
    text(font, colour, rect.x + (rect.w - font.width(line)) / 2, rect.y + (rect.h - font.lineHeight()) / 2, line);
}

void Canvas::picture(unsigned long pixmap, int width, int height, int x, int y)
{
    XCopyArea(m_display, pixmap, m_buffer, m_gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), x, y);
}

void Canvas::present()
{
    XCopyArea(m_display, m_buffer, m_window, m_gc, 0, 0, static_cast<unsigned>(m_width), static_cast<unsigned>(m_height), 0, 0);
}

} // namespace vask
