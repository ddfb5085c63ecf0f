#include "graphics/image.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>
#include <zlib.h>

#include "resources/resourcemanager.h"
#include "stdext/checksum.h"
#include "stdext/exception.h"

Image::Image(const Size& size, int bpp, std::vector<uint8_t> pixels) :
    m_size(size), m_bpp(bpp), m_pixels(std::move(pixels))
{
    const size_t expected = static_cast<size_t>(std::max(0, size.width())) * std::max(0, size.height()) * std::max(0, bpp);
    m_pixels.resize(expected);
}

void Image::flipVertically()
{
    const size_t rowBytes = static_cast<size_t>(m_size.width()) * m_bpp;
    if (rowBytes == 0)
        return;
    for (int top = 0, bottom = m_size.height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(m_pixels.begin() + top * rowBytes, m_pixels.begin() + (top + 1) * rowBytes,
                         m_pixels.begin() + bottom * rowBytes);
}

void Image::setAlpha(uint8_t alpha)
{
    for (size_t i = 3; i < m_pixels.size(); i += 4)
        m_pixels[i] = alpha;
}

void Image::savePNG(const std::string& fileName)
{
    // Saved whole or not at all; the reason is logged by the save.
    const std::string png = encodePNG(m_size, m_bpp, m_pixels);
    if (!g_resources.writeFileContents(fileName, png.data(), png.size(), false))
        throw stdext::exception(fmt::format("failed to save file '{}'", fileName));
}

namespace {

void putU32(std::string& out, uint32_t value)
{
    out += static_cast<char>(value >> 24);
    out += static_cast<char>(value >> 16);
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value);
}

void putChunk(std::string& out, const char type[4], const std::string& data)
{
    putU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.append(type, 4);
    out += data;
    putU32(out, stdext::crc32(std::string_view(out).substr(start)));
}

}

std::string Image::encodePNG(const Size& size, int bpp, const std::vector<uint8_t>& pixels)
{
    if (size.isEmpty() || (bpp != 3 && bpp != 4))
        throw stdext::exception(fmt::format("cannot encode a {}x{} image of {} bytes per pixel as PNG",
                                            size.width(), size.height(), bpp));
    const size_t rowBytes = static_cast<size_t>(size.width()) * bpp;
    if (pixels.size() < rowBytes * size.height())
        throw stdext::exception("image pixels are fewer than its size needs");

    // Every row starts with filter type 0 (none).
    std::string raw;
    raw.reserve((rowBytes + 1) * size.height());
    for (int y = 0; y < size.height(); ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(pixels.data()) + y * rowBytes, rowBytes);
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        throw stdext::exception("failed to compress image data");
    packed.resize(packedSize);

    std::string header;
    putU32(header, static_cast<uint32_t>(size.width()));
    putU32(header, static_cast<uint32_t>(size.height()));
    header += static_cast<char>(8);               // bit depth
    header += static_cast<char>(bpp == 4 ? 6 : 2); // colour type RGBA / RGB
    header.append(3, '\0');                       // deflate, adaptive filters, no interlace

    std::string out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}
