#pragma once

#include <array>
#include <cstdlib>
#include <vector>

// Last: Xlib defines None and friends as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The client's window read back from the test's own X server.

using Rgb = std::array<int, 3>;

inline bool near(const Rgb& a, const Rgb& b, int tolerance)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance)
            return false;
    return true;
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
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                result.push_back({int((pixel & image->red_mask) >> 16), int((pixel & image->green_mask) >> 8),
                                  int(pixel & image->blue_mask)});
            }
        }
        XDestroyImage(image);
        return result;
    }
    Rgb pixel(int x, int y)
    {
        const std::vector<Rgb> one = pixels(x, y, 1, 1);
        return one.empty() ? Rgb{-1, -1, -1} : one[0];
    }

private:
    Display* m_display;
    Window m_window{0};
};

