#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/declarations.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// Pixels in memory, rows from the top, channels R, G, B (, A). Belongs to
// one thread at a time; handed over through shared pointers.
class Image
{
public:
    struct Frame
    {
        ImagePtr image;
        uint16_t delay{0}; // milliseconds
    };

    // Zero-filled pixels of width × height × bpp bytes; given pixels are
    // taken over and cut or zero-padded to that size.
    explicit Image(const Size& size, int bpp = 4, std::vector<uint8_t> pixels = {});
    Image(const Size& size, int bpp, const uint8_t* data);

    // The file with the default extension "png" when it has none.
    static ImagePtr load(const std::string& fileName);
    // Throws the resource manager's exception when the file cannot be read;
    // null when it is no PNG or was refused (which logs why).
    static ImagePtr loadFile(const std::string& path);
    // `source` names the data in the message of a refused image.
    static ImagePtr loadPNG(std::string_view data, std::string_view source = {});
    // One pixel per module, black on white, with `border` light pixels
    // around; null (logged) when the text does not fit a symbol.
    static ImagePtr fromQrCode(const std::string& text, int border);

    // Into the write directory; throws stdext::exception when the file
    // cannot be made or the image has other than 4 bytes per pixel.
    void savePNG(const std::string& fileName);

    // Halves the image into its next mipmap level; false when it is 1 × 1
    // or empty. 4 bytes per pixel.
    bool nextMipmap();
    // Copies the other image's pixels whose alpha is not 0 to `dest` plus
    // their position; what falls outside this image is left out.
    void blit(const Point& dest, const Image& other);
    // Copies the other image's pixels, transparent ones too, from the top left.
    void paste(const Image& other);
    void overwriteMask(const Color& maskColor, const Color& insideColor = Color::white,
                       const Color& outsideColor = Color::alpha);
    // Every pixel but the fully transparent (0, 0, 0, 0) ones becomes the colour.
    void overwrite(const Color& color);
    void swapRedBlue();
    void flipVertically();
    // Writes the value into every fourth byte.
    void setAlpha(uint8_t alpha);

    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    int getBpp() const { return m_bpp; }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    std::vector<uint8_t>& getPixels() { return m_pixels; }
    uint8_t* getPixelData() { return m_pixels.data(); }
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent) { m_transparent = transparent; }
    const std::vector<Frame>& getFrames() const { return m_frames; }
    bool hasFrames() const { return !m_frames.empty(); }

private:
    std::vector<uint8_t> m_pixels;
    Size m_size;
    int m_bpp;
    bool m_transparent{false};
    std::vector<Frame> m_frames;
};
