// Writes the sample modules' pictures into the sample work directory, all
// drawn here from plain colours and encoded with the client's own PNG
// writer: the gallery's nine-patch frame, icon, animated spinner and mouse
// cursor (sample_gallery/), the layouts' window icon and the picture its
// shader draws (sample_layouts/), and the map's cursors over a monster, a
// person to talk to and the ground (sample_world/).
//   kvn-sample-images <work directory>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "graphics/apng.h"

namespace
{
    struct Rgba
    {
        uint8_t r, g, b, a;
    };

    using Painter = std::function<Rgba(int x, int y)>;

    std::string encode(int width, int height, const Painter& paint)
    {
        std::vector<uint8_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgba c = paint(x, y);
                pixels.insert(pixels.end(), {c.r, c.g, c.b, c.a});
            }
        }
        std::ostringstream png;
        if (!encodePNG(png, width, height, 4, pixels.data()))
            throw std::runtime_error("the PNG writer refused the picture");
        return png.str();
    }

    std::string u32(uint32_t value)
    {
        return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                static_cast<char>(value)};
    }

    std::string u16(uint16_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }

    std::string chunk(const std::string& type, const std::string& data)
    {
        const std::string body = type + data;
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return u32(static_cast<uint32_t>(data.size())) + body + u32(crc);
    }

    // The data of every chunk of one type, joined, from a PNG file.
    std::string chunkData(const std::string& png, const std::string& type)
    {
        std::string joined;
        for (size_t at = 8; at + 12 <= png.size();) {
            const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(png[at]) << 24 |
                                                          static_cast<uint8_t>(png[at + 1]) << 16 |
                                                          static_cast<uint8_t>(png[at + 2]) << 8 |
                                                          static_cast<uint8_t>(png[at + 3]));
            if (png.compare(at + 4, 4, type) == 0)
                joined += png.substr(at + 8, length);
            at += 12 + length;
        }
        return joined;
    }

    // An animated PNG of the frames, each shown `delayMillis`, played forever.
    std::string animate(int width, int height, const std::vector<Painter>& frames, uint16_t delayMillis)
    {
        std::vector<std::string> pngs;
        for (const Painter& frame : frames)
            pngs.push_back(encode(width, height, frame));
        std::string out = pngs[0].substr(0, 8) + chunk("IHDR", chunkData(pngs[0], "IHDR"));
        out += chunk("acTL", u32(static_cast<uint32_t>(frames.size())) + u32(0));
        uint32_t sequence = 0;
        for (size_t i = 0; i < pngs.size(); ++i) {
            out += chunk("fcTL", u32(sequence++) + u32(width) + u32(height) + u32(0) + u32(0) + u16(delayMillis) +
                                     u16(1000) + std::string(2, '\0'));
            if (i == 0)
                out += chunk("IDAT", chunkData(pngs[i], "IDAT"));
            else
                out += chunk("fdAT", u32(sequence++) + chunkData(pngs[i], "IDAT"));
        }
        return out + chunk("IEND", "");
    }

    void save(const std::filesystem::path& file, const std::string& bytes)
    {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush())
            throw std::runtime_error("cannot write " + file.string());
        std::cout << "wrote " << file.string() << "\n";
    }

    // The colours the end-to-end test looks for.
    constexpr Rgba FrameCorner{40, 60, 160, 255};
    constexpr Rgba FrameEdge{90, 140, 230, 255};
    constexpr Rgba FrameCentre{235, 240, 250, 255};
    constexpr Rgba IconFill{255, 160, 0, 255};
    constexpr Rgba Clear{0, 0, 0, 0};
    constexpr Rgba SpinnerFrames[] = {{220, 40, 40, 255}, {40, 200, 60, 255}, {50, 90, 230, 255}, {240, 210, 30, 255}};
    constexpr Rgba CursorInk{20, 20, 20, 255};
    constexpr Rgba CursorFill{250, 250, 250, 255};
    constexpr Rgba WindowIconQuarters[] = {
        {220, 60, 60, 255}, {60, 180, 90, 255}, {60, 110, 220, 255}, {240, 200, 50, 255}};
    constexpr Rgba ShadedLeft{40, 80, 200, 255};
    constexpr Rgba ShadedRight{240, 200, 40, 255};
    constexpr Rgba AttackFill{230, 40, 40, 255};
    constexpr Rgba TalkFill{250, 250, 250, 255};
    constexpr Rgba WalkFill{60, 210, 90, 255};

    void writeGallery(const std::filesystem::path& folder)
    {
        // 24 × 24 with borders of 8: corners, edges and centre in three blues.
        save(folder / "frame.png", encode(24, 24, [](int x, int y) {
                 const bool edgeX = x < 8 || x >= 16;
                 const bool edgeY = y < 8 || y >= 16;
                 return edgeX && edgeY ? FrameCorner : edgeX || edgeY ? FrameEdge : FrameCentre;
             }));
        // A 16 × 16 diamond.
        save(folder / "icon.png", encode(16, 16, [](int x, int y) {
                 return std::abs(2 * x - 15) + std::abs(2 * y - 15) <= 16 ? IconFill : Clear;
             }));
        // Four solid 16 × 16 frames, 200 ms each.
        std::vector<Painter> frames;
        for (const Rgba& colour : SpinnerFrames)
            frames.push_back([colour](int, int) { return colour; });
        save(folder / "spinner.png", animate(16, 16, frames, 200));
        // A 12 × 12 arrow pointing up-left, its hot spot at the tip.
        save(folder / "cursor.png", encode(12, 12, [](int x, int y) {
                 if (x > y)
                     return Clear;
                 return x == 0 || x == y || y == 11 ? CursorInk : CursorFill;
             }));
    }

    void writeLayouts(const std::filesystem::path& folder)
    {
        // 32 × 32: four 14 × 14 squares, a clear pixel around each, like a
        // small grid.
        save(folder / "icon.png", encode(32, 32, [](int x, int y) {
                 const bool inside = x % 16 >= 1 && x % 16 <= 14 && y % 16 >= 1 && y % 16 <= 14;
                 return inside ? WindowIconQuarters[(x >= 16 ? 1 : 0) + (y >= 16 ? 2 : 0)] : Clear;
             }));
        // 32 × 16, its halves in two colours that the shader inverts.
        save(folder / "picture.png", encode(32, 16, [](int x, int) { return x < 16 ? ShadedLeft : ShadedRight; }));
    }

    void writeWorld(const std::filesystem::path& folder)
    {
        // 16 × 16 each, outlined in ink. Attack: a cross of two diagonal
        // bars, its hot spot in the middle.
        save(folder / "attack.png", encode(16, 16, [](int x, int y) {
                 const int d = std::min(std::abs(x - y), std::abs(x + y - 15));
                 return d <= 1 ? AttackFill : d == 2 ? CursorInk : Clear;
             }));
        // Talk: a speech bubble with its tail at the bottom left, the hot
        // spot at the tail's tip.
        save(folder / "talk.png", encode(16, 16, [](int x, int y) {
                 if (y <= 10) {
                     const bool edge = x == 0 || x == 15 || y == 0 || y == 10;
                     const bool corner = (x == 0 || x == 15) && (y == 0 || y == 10);
                     return corner ? Clear : edge ? CursorInk : TalkFill;
                 }
                 if (x >= 1 && x <= 5 - (y - 10))
                     return x == 1 || x == 5 - (y - 10) ? CursorInk : TalkFill;
                 return Clear;
             }));
        // Walk: an arrow pointing up-left like the gallery's, filled green.
        save(folder / "walk.png", encode(16, 16, [](int x, int y) {
                 if (x > y)
                     return Clear;
                 return x == 0 || x == y || y == 15 ? CursorInk : WalkFill;
             }));
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: kvn-sample-images <work directory>\n";
        return 2;
    }
    const std::filesystem::path work = argv[1];
    try {
        writeGallery(work / "sample_gallery");
        writeLayouts(work / "sample_layouts");
        writeWorld(work / "sample_world");
    } catch (const std::exception& e) {
        std::cerr << "kvn-sample-images: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
