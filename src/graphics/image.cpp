/*
 * Builds pixel buffers from PNG data, QR text or raw bytes and edits them in place on the CPU.
 * load leads to loadFile and on to loadPNG, which decodes once and splits an animation into
 * separate frame images. The pixel methods index straight into one vector and rely on the size the
 * constructor gives it, width × height × bytes per pixel. Code that resizes that vector through
 * getPixels breaks them. Most editing methods return without a change when the pixel format does
 * not suit them.
 */
#include "graphics/image.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>
#include <utility>

#include <fmt/format.h>
#include <qrcodegen/qrcodegen.hpp>

#include "core/logger.h"
#include "graphics/apng.h"
#include "resources/resourcemanager.h"
#include "stdext/exception.h"

namespace {

// Negative sides count as 0, so an invalid size gives an empty buffer. The cast comes first to
// make the product size_t rather than int: 32 × 32 × 4 gives 4096.
size_t byteCount(const Size& size, int bpp)
{
    return static_cast<size_t>(std::max(0, size.width())) * std::max(0, size.height()) * std::max(0, bpp);
}

// Red lands in the lowest byte whatever the machine's byte order: (255, 0, 0, 255) becomes
// 0xFF0000FF. The result is compared with Color::rgba(), so both need the same layout.
uint32_t packedAt(const uint8_t* pixel)
{
    return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16 | uint32_t(pixel[3]) << 24;
}

// The inverse of packedAt; a change to the byte order of one has to be made in the other.
void storePacked(uint8_t* pixel, uint32_t rgba)
{
    pixel[0] = static_cast<uint8_t>(rgba);
    pixel[1] = static_cast<uint8_t>(rgba >> 8);
    pixel[2] = static_cast<uint8_t>(rgba >> 16);
    pixel[3] = static_cast<uint8_t>(rgba >> 24);
}

// Zeros are counted across the whole buffer and need not be adjacent or share a pixel: (0, 0, 0,
// 255) followed by (255, 0, 0, 255) reaches four at the second pixel's green.
bool hasFourZeroBytes(const uint8_t* bytes, size_t count)
{
    int zeros = 0;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] == 0 && ++zeros == 4)
            return true;
    }
    return false;
}

} // namespace

Image::Image(const Size& size, int bpp, std::vector<uint8_t> pixels) :
    m_pixels(std::move(pixels)), m_size(size), m_bpp(bpp)
{
    m_pixels.resize(byteCount(size, bpp));
}

// The caller's data must hold at least width × height × bpp bytes, as that many are read. Null
// leaves the pixels zero.
Image::Image(const Size& size, int bpp, const uint8_t* data) : Image(size, bpp)
{
    if (data)
        std::memcpy(m_pixels.data(), data, m_pixels.size());
}

ImagePtr Image::load(const std::string& fileName)
{
    return loadFile(ResourceManager::guessFilePath(fileName, "png"));
}

ImagePtr Image::loadFile(const std::string& path)
{
    return loadPNG(g_resources.readFileContents(path), path);
}

ImagePtr Image::loadPNG(std::string_view data, std::string_view source)
{
    ApngData apng;
    const int status = decodeAPNG(data, apng);
    // Only a refusal is logged; any other status but ApngDecoded returns null silently.
    if (status == ApngRefused)
        g_logger.error("Unable to load image '{}': {}", source.empty() ? "(data)" : source, apng.error);
    if (status != ApngDecoded)
        return nullptr;

    const Size size(static_cast<int>(apng.width), static_cast<int>(apng.height));
    const size_t frameBytes = apng.frameBytes();
    std::vector<Frame> frames;
    if (apng.frameCount > 1 && !apng.delays.empty()) {
        // An animation may hold fewer frames than it announces, so only those really read are
        // taken.
        const uint32_t count = std::min(apng.framesRead, apng.frameCount);
        frames.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            frames.push_back({std::make_shared<Image>(size, 4, apng.pixels.data() + size_t(i) * frameBytes),
                              apng.delays[i]});
    }
    // The frames had to be copied out before this cut, which keeps the first picture alone. With
    // 4096 bytes per frame, frame 3 was copied from byte 12288, which no longer exists afterwards.
    apng.pixels.resize(frameBytes);
    apng.pixels.shrink_to_fit();
    auto image = std::make_shared<Image>(size, 4, std::move(apng.pixels));
    image->m_frames = std::move(frames);
    // Judged from the first picture only; the images in m_frames keep the default false.
    image->m_transparent = hasFourZeroBytes(image->m_pixels.data(), image->m_pixels.size());
    return image;
}

ImagePtr Image::fromQrCode(const std::string& text, int border)
{
    try {
        const qrcodegen::QrCode code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
        const int modules = code.getSize();
        // A negative border would make the image smaller than the symbol.
        const int maxSide = static_cast<int>(ApngLimits{}.maxSide);
        // The upper limit bounds the border before it is doubled. A border clamped to it still
        // fails the size check below, since the modules come on top.
        border = std::clamp(border, 0, maxSide);
        // A symbol of 21 modules with a border of 4 gives a side of 29.
        const int side = modules + 2 * border;
        if (side > maxSide)
            throw stdext::exception(
                fmt::format("a border of {} makes the image larger than the {} pixels allowed", border, maxSide));
        auto image = std::make_shared<Image>(Size(side, side), 4);
        uint8_t* pixel = image->getPixelData();
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x, pixel += 4) {
                // In the border the module coordinates fall outside the symbol, where getModule
                // returns false, so those pixels come out white without a case of their own.
                const uint8_t value = code.getModule(x - border, y - border) ? 0 : 255;
                pixel[0] = pixel[1] = pixel[2] = value;
                pixel[3] = 255;
            }
        }
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to encode qr-code: '{}': {}", text, e.what());
        return nullptr;
    }
}

void Image::savePNG(const std::string& fileName)
{
    // The encoder is told 4 bytes per pixel, so it would read past the end of a buffer with fewer.
    if (m_bpp != 4)
        throw stdext::exception(
            fmt::format("cannot save '{}': a PNG is written from 4 bytes per pixel, not {}", fileName, m_bpp));
    std::ostringstream png;
    if (!encodePNG(png, m_size.width(), m_size.height(), 4, m_pixels.data()))
        throw stdext::exception(fmt::format("failed to encode '{}' as PNG", fileName));
    // Saved whole or not at all; the reason is logged by the save.
    const std::string bytes = std::move(png).str();
    if (!g_resources.writeFileContents(fileName, bytes.data(), bytes.size(), false))
        throw stdext::exception(fmt::format("failed to open file '{}' for write", fileName));
}

// Meant to be called until it returns false: 8 × 8 goes to 4 × 4, 2 × 2 and 1 × 1. Only the pixels
// and the size change; m_frames keeps its images at full size.
bool Image::nextMipmap()
{
    const int width = m_size.width();
    const int height = m_size.height();
    if (m_bpp != 4 || m_size.isEmpty() || (width == 1 && height == 1))
        return false;
    // Odd sides round down and their last column or row is left out: 5 × 3 becomes 2 × 1, made
    // from columns 0 to 3 and rows 0 and 1.
    const int newWidth = std::max(1, width / 2);
    const int newHeight = std::max(1, height / 2);
    // A side of 1 is averaged along the other side only, from two pixels.
    const int stepX = width >= 2 ? 2 : 1;
    const int stepY = height >= 2 ? 2 : 1;
    const uint32_t sources = uint32_t(stepX * stepY);
    std::vector<uint8_t> level(static_cast<size_t>(newWidth) * newHeight * 4);
    uint8_t* out = level.data();
    for (int j = 0; j < newHeight; ++j) {
        for (int i = 0; i < newWidth; ++i, out += 4) {
            uint32_t color[3] = {0, 0, 0};
            uint32_t alpha = 0;
            uint32_t counted = 0;
            for (int dy = 0; dy < stepY; ++dy) {
                for (int dx = 0; dx < stepX; ++dx) {
                    const uint8_t* p = &m_pixels[(static_cast<size_t>(j * stepY + dy) * width + i * stepX + dx) * 4];
                    // Nearly transparent pixels are skipped so that their hidden colour does not
                    // bleed into the edges of the smaller level.
                    if (p[3] <= 15)
                        continue;
                    ++counted;
                    for (int k = 0; k < 3; ++k)
                        color[k] += p[k];
                    alpha += p[3];
                }
            }
            for (int k = 0; k < 3; ++k)
                out[k] = static_cast<uint8_t>(counted ? color[k] / counted : 0);
            // Colour is averaged over the counted pixels but alpha over all sources. Two opaque
            // red pixels beside two clear ones give full red with alpha 510 / 4 = 127.
            out[3] = static_cast<uint8_t>(alpha / sources);
        }
    }
    m_pixels = std::move(level);
    m_size = Size(newWidth, newHeight);
    return true;
}

void Image::blit(const Point& dest, const Image& other)
{
    if (m_bpp != 4 || other.m_bpp != 4)
        return;
    // The four bounds are in the other image's coordinates. With dest.x = -3, another image 10
    // wide and this one 5 wide, columns 3 to 7 are read and land in columns 0 to 4.
    const int left = std::max(0, -dest.x);
    const int top = std::max(0, -dest.y);
    const int right = std::min(other.getWidth(), getWidth() - dest.x);
    const int bottom = std::min(other.getHeight(), getHeight() - dest.y);
    if (left >= right || top >= bottom)
        return;
    for (int row = top; row < bottom; ++row) {
        const uint8_t* source = &other.m_pixels[(static_cast<size_t>(row) * other.getWidth() + left) * 4];
        uint8_t* target = &m_pixels[(static_cast<size_t>(row + dest.y) * getWidth() + left + dest.x) * 4];
        for (int column = left; column < right; ++column, source += 4, target += 4) {
            // The pixel is replaced, not blended: a half-transparent source pixel brings its own
            // alpha along.
            if (source[3] != 0)
                std::memcpy(target, source, 4);
        }
    }
}

void Image::paste(const Image& other)
{
    if (m_bpp != other.m_bpp)
        return;
    // Each image is stepped by its own width, but only the shared width is copied, so pixels
    // beyond the other image stay as they were.
    const size_t rowBytes = static_cast<size_t>(std::min(getWidth(), other.getWidth())) * m_bpp;
    const int rows = std::min(getHeight(), other.getHeight());
    for (int row = 0; row < rows; ++row)
        std::memcpy(&m_pixels[static_cast<size_t>(row) * getWidth() * m_bpp],
                    &other.m_pixels[static_cast<size_t>(row) * other.getWidth() * m_bpp], rowBytes);
}

void Image::overwriteMask(const Color& maskColor, const Color& insideColor, const Color& outsideColor)
{
    if (m_bpp != 4)
        return;
    // The match is exact over all four channels, alpha included.
    for (size_t i = 0; i + 4 <= m_pixels.size(); i += 4)
        storePacked(&m_pixels[i], packedAt(&m_pixels[i]) == maskColor.rgba() ? insideColor.rgba() : outsideColor.rgba());
}

void Image::overwrite(const Color& color)
{
    if (m_bpp != 4)
        return;
    for (size_t i = 0; i + 4 <= m_pixels.size(); i += 4) {
        // Unlike blit this looks at the whole pixel, so (10, 0, 0, 0) is overwritten although its
        // alpha is 0.
        if (packedAt(&m_pixels[i]) != 0)
            storePacked(&m_pixels[i], color.rgba());
    }
}

void Image::swapRedBlue()
{
    if (m_bpp < 3)
        return;
    // Stepping by m_bpp serves 3 and 4 bytes per pixel alike. A second call restores the original
    // order.
    for (size_t i = 0; i + m_bpp <= m_pixels.size(); i += m_bpp)
        std::swap(m_pixels[i], m_pixels[i + 2]);
}

void Image::flipVertically()
{
    const size_t rowBytes = static_cast<size_t>(std::max(0, m_size.width())) * m_bpp;
    if (rowBytes == 0)
        return;
    // Rows are swapped in pairs from the outside in. With a height of 5, rows 0 and 4 and rows 1
    // and 3 trade places and row 2 stays.
    for (int top = 0, bottom = m_size.height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pixels.begin() + top * rowBytes, m_pixels.begin() + (top + 1) * rowBytes,
                         m_pixels.begin() + bottom * rowBytes);
}

void Image::setAlpha(uint8_t alpha)
{
    for (size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = alpha;
}
