#pragma once

// The pictures the launcher carries: the banner JPEG and the window icon's
// images (width, height and ARGB pixels, as 32-bit little-endian numbers),
// both written by the tool vask-launcher-art at build time.

#include <string_view>

namespace vask {

std::string_view bannerJpeg();
std::string_view iconImages();

} // namespace vask
