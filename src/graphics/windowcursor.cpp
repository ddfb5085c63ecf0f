/*
 * Registers a loader with the window that decodes a cursor file through Image and returns its
 * frames, each with pixels and a delay.
 */
#include "graphics/windowcursor.h"

#include <optional>
#include <string>
#include <vector>

#include "graphics/image.h"
#include "platform/platformwindow.h"

namespace {

PlatformWindow::IconImage windowPixels(const Image& image)
{
    return {image.getWidth(), image.getHeight(), image.getBpp(), image.getPixels()};
}

} // namespace

void installWindowCursorLoader()
{
    using Frames = std::vector<PlatformWindow::CursorFrame>;
    g_window.setCursorLoader([](const std::string& file) -> std::optional<Frames> {
        // A file that cannot be read throws, and the caller gets the error.
        const ImagePtr image = Image::load(file);
        if (!image)
            return std::nullopt;
        Frames frames;
        // A still image becomes one frame with delay 0, so the window gets a list either way.
        if (!image->hasFrames())
            frames.push_back({windowPixels(*image), 0});
        for (const Image::Frame& frame : image->getFrames())
            frames.push_back({windowPixels(*frame.image), frame.delay});
        return frames;
    });
}
