#include "graphics/windowicon.h"

#include <optional>
#include <string>

#include "graphics/image.h"
#include "platform/x11window.h"

void installWindowIconLoader()
{
    static_cast<X11Window&>(g_window).setIconLoader([](const std::string& file) -> std::optional<X11Window::IconImage> {
        // A file that cannot be read throws; the window reports both alike.
        const ImagePtr image = Image::load(file);
        if (!image)
            return std::nullopt;
        return X11Window::IconImage{image->getWidth(), image->getHeight(), image->getBpp(), image->getPixels()};
    });
}
