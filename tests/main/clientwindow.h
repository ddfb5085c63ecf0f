#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

// Last: Xlib defines None and friends as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

// The client's window read back from the test's own X server.

using Rgb = std::array<int, 3>;

inline bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

inline std::string describe(const Rgb& c)
{
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// How many pixels of an area are within the tolerance of the colour.
inline size_t countNear(const std::vector<Rgb>& pixels, const Rgb& colour, int tolerance = 12)
{
    size_t n = 0;
    for (const Rgb& pixel : pixels)
        n += near(pixel, colour, tolerance) ? 1 : 0;
    return n;
}

// The client's window (the only one on the test's own server) and its pixels.
class ClientWindow
{
public:
    ClientWindow() : m_display(XOpenDisplay(nullptr)) {}
    ~ClientWindow()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    ClientWindow(const ClientWindow&) = delete;
    ClientWindow& operator=(const ClientWindow&) = delete;

    bool isOpen() const { return m_display != nullptr; }

    bool find()
    {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!m_display || !XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count))
            return false;
        for (unsigned i = 0; i < count && !m_window; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
                m_window = children[i];
        }
        if (children)
            XFree(children);
        return m_window != 0;
    }

    // The pixels of a rectangle, rows from the top.
    std::vector<Rgb> pixels(int x, int y, int width, int height)
    {
        std::vector<Rgb> result;
        XImage* image = XGetImage(m_display, m_window, x, y, width, height, AllPlanes, ZPixmap);
        if (!image)
            return result;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                result.push_back(colourAt(image, column, row));
        XDestroyImage(image);
        return result;
    }
    // The pixels at the points, read in one image of the whole window so
    // that they all come from one frame.
    std::vector<Rgb> pixelsAt(const std::vector<std::array<int, 2>>& points)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, m_window, &attributes))
            return {};
        XImage* image = XGetImage(m_display, m_window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::vector<Rgb> result;
        for (const auto& [x, y] : points)
            result.push_back(colourAt(image, x, y));
        XDestroyImage(image);
        return result;
    }
    // Width and height; 0 and 0 when the window is gone.
    std::array<int, 2> size()
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(m_display, m_window, &attributes))
            return {0, 0};
        return {attributes.width, attributes.height};
    }
    Rgb pixel(int x, int y)
    {
        const std::vector<Rgb> one = pixels(x, y, 1, 1);
        return one.empty() ? Rgb{-1, -1, -1} : one[0];
    }

    void movePointer(int x, int y)
    {
        XWarpPointer(m_display, 0, m_window, 0, 0, 0, 0, x, y);
        XSync(m_display, False);
    }

    // The pointer's cursor as the server shows it (through XFixes).
    struct Cursor
    {
        int width{0};
        int height{0};
        int xhot{0};
        int yhot{0};
        std::vector<uint32_t> argb;
    };
    std::optional<Cursor> cursor()
    {
        XFixesCursorImage* image = XFixesGetCursorImage(m_display);
        if (!image)
            return std::nullopt;
        Cursor shown{image->width, image->height, image->xhot, image->yhot, {}};
        for (int i = 0; i < image->width * image->height; ++i)
            shown.argb.push_back(static_cast<uint32_t>(image->pixels[i]));
        XFree(image);
        return shown;
    }

private:
    static Rgb colourAt(XImage* image, int x, int y)
    {
        const unsigned long pixel = XGetPixel(image, x, y);
        return {int((pixel & image->red_mask) >> 16), int((pixel & image->green_mask) >> 8),
                int(pixel & image->blue_mask)};
    }

    Display* m_display;
    Window m_window{0};
};

