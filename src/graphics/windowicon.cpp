#include "graphics/windowicon.h"

#include <optional>
#include <string>

#include "graphics/image.h"
#include "platform/platformwindow.h"

void installWindowIconLoader()
{
    g_window.setIconLoader([](const std::string& file) -> std::optional<PlatformWindow::IconImage> {
        // A file that cannot be read throws; the window reports both alike.
        const ImagePtr image = Image::load(file);
        if (!image)
            return std::nullopt;
        return PlatformWindow::IconImage{image->getWidth(), image->getHeight(), image->getBpp(), image->getPixels()};
    });
}
