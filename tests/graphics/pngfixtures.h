#pragma once

// PNG fixtures made on the spot: files written through libpng (the
// reference), the reference's own decoding to RGBA, and a small writer of
// animated PNGs chunk by chunk.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace pngfixtures {

struct PngKind
{
    uint32_t width{13};
    uint32_t height{11};
    int colorType{6};
    int depth{8};
    bool interlaced{false};
    bool transparency{false};
    uint32_t seed{1};
};

// Readable name of a kind, for test names.
std::string name(const PngKind& kind);
inline void PrintTo(const PngKind& kind, std::ostream* out) { *out << name(kind); }

// Every legal colour type and depth, plain and interlaced, with and
// without a transparency chunk where the colour type takes one.
std::vector<PngKind> allKinds();

// A file of random samples (palette images use a random palette, and the
// transparency chunk marks samples the image really holds).
std::string writeWithLibpng(const PngKind& kind);

// Raw rows of `bytesPerRow` bytes (packed samples) as a libpng file.
std::string writeRowsWithLibpng(uint32_t width, uint32_t height, int colorType, int depth, bool interlaced,
                                const std::vector<uint8_t>& rows, const std::vector<uint8_t>& palette = {},
                                const std::vector<uint8_t>& transparency = {}, int compressionLevel = -1);

struct Decoded
{
    uint32_t width{0};
    uint32_t height{0};
    std::vector<uint8_t> rgba;
};
// libpng's RGBA with 8 bits a channel (16-bit samples by their high byte);
// nothing when libpng refuses the data.
std::optional<Decoded> decodeWithLibpng(const std::string& png);

// Chunk by chunk, with real CRCs.
class PngWriter
{
public:
    PngWriter(uint32_t width, uint32_t height, int colorType = 6, int depth = 8);
    PngWriter& chunk(const std::string& type, const std::string& data);
    PngWriter& palette(const std::vector<uint8_t>& rgb);
    PngWriter& transparency(const std::vector<uint8_t>& bytes);
    PngWriter& animation(uint32_t frames, uint32_t loops);
    // fcTL; the sequence number is counted here.
    PngWriter& frameControl(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNumerator,
                            uint16_t delayDenominator, uint8_t dispose, uint8_t blend);
    // RGBA pixels of width × height, filter 0, deflated.
    PngWriter& imageData(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels);
    PngWriter& frameData(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels);
    // Already filtered rows, deflated as they are.
    PngWriter& rawImageData(const std::string& filteredRows);
    std::string end();
    // Without IEND.
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    uint32_t m_sequence{0};
};

std::string deflate(const std::string& data);
std::string u32(uint32_t value);
// A solid RGBA picture.
std::vector<uint8_t> solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// An opaque side × side PNG of one colour.
std::string solidPng(uint32_t side, uint8_t r, uint8_t g, uint8_t b);
struct SolidFrame
{
    uint8_t r, g, b;
    uint16_t delayMillis;
};
// An animated PNG of opaque side × side frames, played forever.
std::string solidFramesPng(uint32_t side, const std::vector<SolidFrame>& frames);

} // namespace pngfixtures
