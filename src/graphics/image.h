#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "stdext/geometry.h"

// Pixels in memory, rows top to bottom.
class Image
{
public:
    Image(const Size& size, int bpp, std::vector<uint8_t> pixels);

    const Size& getSize() const { return m_size; }
    int getBpp() const { return m_bpp; }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }

    void flipVertically();
    // Writes the value into every fourth byte.
    void setAlpha(uint8_t alpha);

    // Into the write directory; throws stdext::exception when the file cannot be made.
    void savePNG(const std::string& fileName);

    // An 8-bit RGB or RGBA PNG of the pixels.
    static std::string encodePNG(const Size& size, int bpp, const std::vector<uint8_t>& pixels);

private:
    Size m_size;
    int m_bpp;
    std::vector<uint8_t> m_pixels;
};
