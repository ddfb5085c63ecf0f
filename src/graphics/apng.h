#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// What the PNG / animated-PNG reader returns: every frame composited on
// the canvas, as RGBA rows from the top, back to back.
struct ApngData
{
    std::vector<uint8_t> pixels;
    uint32_t width{0};
    uint32_t height{0};
    uint32_t firstFrame{0};
    // fcTL chunks met.
    uint32_t framesRead{0};
    uint32_t channels{0};
    uint32_t colorType{0};
    // Declared by acTL; 1 without it.
    uint32_t frameCount{0};
    // acTL's play count; 0 plays forever.
    uint32_t loopCount{0};
    // Milliseconds per declared frame; empty without acTL.
    std::vector<uint16_t> delays;
    // Why the image was refused (with ApngRefused).
    std::string error;

    size_t frameBytes() const { return static_cast<size_t>(width) * height * 4; }
};

// Images come from outside (downloads, widget data, cursor and icon files),
// so the reader refuses what would take unbounded memory.
struct ApngLimits
{
    uint32_t maxSide{16384};
    // All frames of the store together (one frame more than declared).
    uint64_t maxStoreBytes{uint64_t(1) << 30};
};

inline constexpr int ApngDecoded = 0;
inline constexpr int ApngNotPng = -1;
inline constexpr int ApngRefused = -2;

// Reads a PNG or APNG. Chunk CRCs are not verified; data cut short (or
// data that does not inflate) ends reading, and what was decoded before
// stands. ApngNotPng without a message for data that is no PNG at all,
// ApngRefused with `error` set for a PNG beyond the limits or with an
// illegal header.
int decodeAPNG(std::string_view data, ApngData& result, const ApngLimits& limits = {});
int decodeAPNG(std::istream& in, ApngData& result);

// Writes an 8-bit RGBA PNG of `channels` == 4 pixels; false, writing
// nothing, for other channel counts or an empty size.
bool encodePNG(std::ostream& out, int width, int height, int channels, const uint8_t* pixels);
