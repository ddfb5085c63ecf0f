/*
 * Makes PNG files for the tests and decodes them with libpng as a reference. writeWithLibpng
 * derives repeatable pixels, palette and transparency from a PngKind and passes them to
 * writeRowsWithLibpng, while decodeWithLibpng turns what it reads into 8-bit RGBA. PngWriter
 * instead appends chunks by hand to one growing string, in the order of the calls and without
 * checking that they make sense, so tests can build illegal files too. Its frame chunks share one
 * sequence counter, and end() closes the file and returns it.
 */
#include "pngfixtures.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <random>
#include <stdexcept>

#include <fmt/format.h>
#include <png.h>
#include <zlib.h>

namespace pngfixtures {

namespace {

// Samples per pixel. Grey and palette images both store one, the latter as an index.
int channelsOf(int colorType)
{
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// The read position in a string that it only refers to, so the string must outlive the reading.
struct Reader
{
    const std::string& data;
    size_t pos{0};
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in decodeWithLibpng, so data that ends
    // early yields nullopt and the copy below stays inside the string.
    if (reader->pos + length > reader->data.size())
        png_error(png, "read past the end");
    std::memcpy(out, reader->data.data() + reader->pos, length);
    reader->pos += length;
}

// The io pointer is the output string that writeRowsWithLibpng registers.
void writeToMemory(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Nothing to flush in a string, but given a null function libpng would use its own, which treats
// the io pointer as a FILE.
void flushMemory(png_structp) {}

// Packs samples of `depth` bits from the top bit down.
class BitWriter
{
public:
    explicit BitWriter(std::vector<uint8_t>& out) : m_out(out) {}
    // Appends one sample, which must fit in depth bits. The 2-bit samples 0, 1, 2, 3 are shifted
    // by 6, 4, 2 and 0 and give the single byte 0x1B. Depths below 8 divide 8 evenly, so a sample
    // never straddles two bytes.
    void put(uint32_t value, int depth)
    {
        if (depth >= 8) {
            // Whole bytes go out high byte first, as PNG orders them: depth 16 shifts by 8, then
            // by 0.
            for (int shift = depth - 8; shift >= 0; shift -= 8)
                m_out.push_back(static_cast<uint8_t>(value >> shift));
            return;
        }
        if (m_bits == 0)
            m_out.push_back(0);
        m_out.back() |= static_cast<uint8_t>(value << (8 - depth - m_bits));
        m_bits = (m_bits + depth) % 8;
    }
    // PNG rows start on a byte boundary, so the unused bits of the last byte stay zero: 13 samples
    // of 1 bit take two bytes and leave three bits over.
    void endRow() { m_bits = 0; }

private:
    std::vector<uint8_t>& m_out;
    // Bits used in the last byte; 0 means that the next small sample opens a new one.
    int m_bits{0};
};

} // namespace

// Gives names such as grey16_interlaced_trns. The colour type indexes the table directly and must
// lie within 0 to 6; the empty entries are the numbers PNG does not define.
std::string name(const PngKind& kind)
{
    static const char* const kinds[] = {"grey", "", "rgb", "palette", "greyalpha", "", "rgba"};
    return fmt::format("{}{}{}{}", kinds[kind.colorType], kind.depth, kind.interlaced ? "_interlaced" : "",
                       kind.transparency ? "_trns" : "");
}

// Lists each legal pair of colour type and depth, plain and interlaced, with and without
// transparency where tRNS is allowed. That makes 11 * 4 + 4 * 2 = 52 kinds, each with its own
// seed. The odd size of 13x11 leaves partly filled bytes and uneven interlace passes.
std::vector<PngKind> allKinds()
{
    const std::vector<std::pair<int, std::vector<int>>> legal = {
        {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
    std::vector<PngKind> kinds;
    uint32_t seed = 1;
    for (const auto& [colorType, depths] : legal) {
        for (const int depth : depths) {
            for (const bool interlaced : {false, true}) {
                // The types with an alpha channel, 4 and 6, may not carry tRNS.
                const bool keyed = colorType == 0 || colorType == 2 || colorType == 3;
                for (const bool transparency : {false, true}) {
                    if (transparency && !keyed)
                        continue;
                    kinds.push_back({13, 11, colorType, depth, interlaced, transparency, seed++});
                }
            }
        }
    }
    return kinds;
}

// Builds the packed rows, then a palette or a key colour to go with them. Everything random comes
// from one generator seeded by the kind, so repeated calls in one build give the same file, and
// moving a draw changes all that follow it.
std::string writeWithLibpng(const PngKind& kind)
{
    std::mt19937 random(kind.seed);
    const int channels = channelsOf(kind.colorType);
    const uint32_t maxSample = kind.depth == 16 ? 0xFFFF : (1u << kind.depth) - 1;
    std::uniform_int_distribution<uint32_t> sample(0, maxSample);

    // Every fifth pixel repeats the first, so a transparency key matches
    // several; the second differs from the first only in its low byte.
    std::vector<uint32_t> first(channels);
    for (auto& value : first)
        value = sample(random);
    std::vector<uint8_t> rows;
    BitWriter bits(rows);
    for (uint32_t y = 0; y < kind.height; ++y) {
        for (uint32_t x = 0; x < kind.width; ++x) {
            const uint32_t index = y * kind.width + x;
            for (int c = 0; c < channels; ++c) {
                uint32_t value = sample(random);
                if (index % 5 == 0)
                    value = first[c];
                else if (index == 1 && kind.depth == 16)
                    value = first[c] ^ 0x01;
                bits.put(value, kind.depth);
            }
        }
        bits.endRow();
    }

    std::vector<uint8_t> palette;
    std::vector<uint8_t> transparency;
    if (kind.colorType == 3) {
        // Fills all 2^depth entries, because the samples are indices that can take any value up to
        // maxSample.
        for (uint32_t i = 0; i < (1u << kind.depth) * 3; ++i)
            palette.push_back(static_cast<uint8_t>(random()));
        if (kind.transparency) {
            transparency = {0, 128, static_cast<uint8_t>(random())};
            // The alpha list may not be longer than the palette: at 1 bit there are two colours,
            // so the third alpha is dropped.
            transparency.resize(std::min<size_t>(transparency.size(), palette.size() / 3));
        }
    } else if (kind.transparency) {
        // A key takes two bytes per channel, high byte first, even at low depths: the 4-bit grey 9
        // becomes 0, 9.
        for (int c = 0; c < channels; ++c) {
            transparency.push_back(static_cast<uint8_t>(first[c] >> 8));
            transparency.push_back(static_cast<uint8_t>(first[c]));
        }
    }
    return writeRowsWithLibpng(kind.width, kind.height, kind.colorType, kind.depth, kind.interlaced, rows, palette,
                               transparency);
}

// Takes rows packed as by BitWriter, without filter bytes, and needs height times rowBytes of
// them. Palette bytes come in threes, transparency is laid out as in tRNS, and a negative
// compression level keeps libpng's default.
std::string writeRowsWithLibpng(uint32_t width, uint32_t height, int colorType, int depth, bool interlaced,
                                const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette,
                                const std::vector<uint8_t>& transparency, int compressionLevel)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Errors inside libpng jump back here with a nonzero value, and leave as an exception once its
    // structures are freed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, writeToMemory, flushMemory);
    png_set_IHDR(png, info, width, height, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Lets libpng choose among all filter types for each row, so that decoders meet more than
    // unfiltered rows.
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    if (compressionLevel >= 0)
        png_set_compression_level(png, compressionLevel);
    std::vector<png_color> colors;
    for (size_t i = 0; i + 2 < palette.size(); i += 3)
        colors.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!colors.empty())
        png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
    if (!transparency.empty()) {
        if (colorType == 3) {
            png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()), nullptr);
        } else {
            // Joins two bytes into a sample, high byte first. An RGB key has its channels at
            // offsets 0, 2 and 4.
            auto u16 = [&](size_t at) {
                return static_cast<png_uint_16>(transparency[at] << 8 | transparency[at + 1]);
            };
            png_color_16 key{};
            if (colorType == 0)
                key.gray = u16(0);
            else
                key.red = u16(0), key.green = u16(2), key.blue = u16(4);
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    // Writes the chunks that precede the image data, so palette and transparency have to be set by
    // now.
    png_write_info(png, info);
    // Rounds up to whole bytes, matching BitWriter::endRow: 13 pixels of 1 bit give (13 + 7) / 8 =
    // 2.
    const size_t rowBytes = (size_t(width) * channelsOf(colorType) * depth + 7) / 8;
    std::vector<png_bytep> pointers(height);
    for (uint32_t y = 0; y < height; ++y)
        pointers[y] = const_cast<png_bytep>(rows.data() + y * rowBytes);
    // Runs the interlace passes itself, so interlaced images are passed as the same full rows.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Asks libpng for the conversions that bring each kind to four 8-bit channels. Any libpng error,
// including data that ends too soon, gives nullopt.
std::optional<Decoded> decodeWithLibpng(const std::string& data)
{
    Reader reader{data};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Decoded decoded;
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return std::nullopt;
    }
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (keyed)
        png_set_tRNS_to_alpha(png);
    // Keeps the high byte of each sample, so 0xAB01 becomes 0xAB.
    if (depth == 16)
        png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Adds an opaque alpha only where neither the colour type nor tRNS supplies one; otherwise
    // pixels would have three bytes or an extra one.
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !keyed)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Brings the info up to date with the conversions requested above. Without it png_get_rowbytes
    // would still describe the stored format and the check below would fail.
    png_read_update_info(png, info);
    decoded.width = png_get_image_width(png, info);
    decoded.height = png_get_image_height(png, info);
    // The row pointers below are spaced four bytes a pixel, so a different row size would make
    // libpng write across rows.
    if (png_get_rowbytes(png, info) != decoded.width * 4)
        png_error(png, "not 4 bytes a pixel");
    decoded.rgba.resize(size_t(decoded.width) * decoded.height * 4);
    pointers.resize(decoded.height);
    for (uint32_t y = 0; y < decoded.height; ++y)
        pointers[y] = decoded.rgba.data() + size_t(y) * decoded.width * 4;
    png_read_image(png, pointers.data());
    // Reads on to IEND, so a file that lacks its end also counts as a failure.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded;
}

// Big-endian, as PNG stores its numbers: 300 becomes 00 00 01 2C.
std::string u32(uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    return std::string(bytes, 4);
}

// Produces a zlib stream with header and checksum, which is what IDAT holds, rather than bare
// deflate data. The buffer starts at the upper bound, and compress2 sets size to the length really
// used.
std::string deflate(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), 9);
    out.resize(size);
    return out;
}

std::vector<uint8_t> solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(size_t(width) * height * 4);
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, a});
    return pixels;
}

std::string solidPng(uint32_t side, uint8_t r, uint8_t g, uint8_t b)
{
    return PngWriter(side, side).imageData(side, side, solid(side, side, r, g, b, 255)).end();
}

// Each frame covers the whole image and replaces what was there. Delays are fractions of a second,
// so a denominator of 1000 makes the numerator milliseconds. The first frame goes into IDAT and
// doubles as the still image; later ones go into fdAT, after their own frame control.
std::string solidFramesPng(uint32_t side, const std::vector<SolidFrame>& frames)
{
    constexpr uint8_t DisposeNone = 0;
    constexpr uint8_t BlendSource = 0;
    PngWriter writer(side, side);
    writer.animation(static_cast<uint32_t>(frames.size()), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        const SolidFrame& frame = frames[i];
        writer.frameControl(side, side, 0, 0, frame.delayMillis, 1000, DisposeNone, BlendSource);
        const std::vector<uint8_t> pixels = solid(side, side, frame.r, frame.g, frame.b, 255);
        if (i == 0)
            writer.imageData(side, side, pixels);
        else
            writer.frameData(side, side, pixels);
    }
    return writer.end();
}

namespace {

// Puts filter type 0 before each row of RGBA bytes: 3x2 pixels become 2 * (1 + 12) = 26 bytes. The
// pixels must hold width * height * 4 bytes.
std::string filteredRows(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels)
{
    std::string rows;
    for (uint32_t y = 0; y < height; ++y) {
        rows += '\0';
        rows.append(reinterpret_cast<const char*>(pixels.data()) + size_t(y) * width * 4, size_t(width) * 4);
    }
    return rows;
}

} // namespace

// Writes the signature and the header at once. Size, colour type and depth go in unchecked, so
// illegal headers can be made; the three zeros are compression, filter and interlace method, so
// these images are not interlaced.
PngWriter::PngWriter(uint32_t width, uint32_t height, int colorType, int depth) :
    m_bytes("\x89PNG\r\n\x1a\n", 8)
{
    std::string header = u32(width) + u32(height);
    header += static_cast<char>(depth);
    header += static_cast<char>(colorType);
    header.append(3, '\0');
    chunk("IHDR", header);
}

// The length counts the data alone, while the CRC covers type and data. The type should have four
// characters, or readers would take the following bytes wrongly. Returns the writer so that calls
// can be chained.
PngWriter& PngWriter::chunk(const std::string& type, const std::string& data)
{
    const std::string body = type + data;
    m_bytes += u32(static_cast<uint32_t>(data.size()));
    m_bytes += body;
    m_bytes += u32(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return *this;
}

PngWriter& PngWriter::palette(const std::vector<uint8_t>& rgb)
{
    return chunk("PLTE", std::string(rgb.begin(), rgb.end()));
}

PngWriter& PngWriter::transparency(const std::vector<uint8_t>& bytes)
{
    return chunk("tRNS", std::string(bytes.begin(), bytes.end()));
}

// The count is written as given and not compared with the frames that follow, which lets tests
// declare too few.
PngWriter& PngWriter::animation(uint32_t frames, uint32_t loops)
{
    return chunk("acTL", u32(frames) + u32(loops));
}

// Fills the 26 bytes of an fcTL. Its sequence number comes from the counter that frameData also
// uses, so calls must be made in file order.
PngWriter& PngWriter::frameControl(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNumerator,
                                   uint16_t delayDenominator, uint8_t dispose, uint8_t blend)
{
    std::string data = u32(m_sequence++) + u32(width) + u32(height) + u32(x) + u32(y);
    data += static_cast<char>(delayNumerator >> 8);
    data += static_cast<char>(delayNumerator);
    data += static_cast<char>(delayDenominator >> 8);
    data += static_cast<char>(delayDenominator);
    data += static_cast<char>(dispose);
    data += static_cast<char>(blend);
    return chunk("fcTL", data);
}

// Expects RGBA bytes, which suits colour type 6 at depth 8; other formats go through rawImageData
// with rows already packed.
PngWriter& PngWriter::imageData(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels)
{
    return rawImageData(filteredRows(width, height, pixels));
}

// The rows include their filter bytes. Each call compresses a complete stream of its own, so one
// image needs a single call with all its rows.
PngWriter& PngWriter::rawImageData(const std::string& rows)
{
    return chunk("IDAT", deflate(rows));
}

// Like IDAT, but with a sequence number ahead of the compressed data.
PngWriter& PngWriter::frameData(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels)
{
    return chunk("fdAT", u32(m_sequence++) + deflate(filteredRows(width, height, pixels)));
}

// Meant as the last call: it appends IEND to the stored bytes each time and returns a copy of
// them.
std::string PngWriter::end()
{
    chunk("IEND", "");
    return m_bytes;
}

} // namespace pngfixtures
