/*
 * Paints one glyph sheet in memory, encodes it as a PNG and writes two font descriptions beside it
 * that both use it as their texture. Glyph widths come from a formula, so a test can compute the
 * advance it expects for a byte.
 */
#include "fontfixtures.h"

#include <vector>

#include "common/files.h"
#include "pngfixtures.h"

namespace fontfixtures {

int cellsWidth(int byte)
{
    // The result runs from 1 to 6, so a glyph never spills out of its 8-pixel cell: 'A' is 65, 65
    // % 6 is 5, which gives 6 columns.
    return 1 + byte % 6;
}

void writeFonts(const std::filesystem::path& dir)
{
    constexpr int Columns = 16;
    // Bytes 32 to 255 make 224 glyphs, exactly 14 rows of 16; a lower first byte or more glyphs
    // would need more rows.
    constexpr int Rows = 14;
    const int width = Columns * CellWidth;
    const int height = Rows * CellHeight;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0);
    for (int byte = 32; byte < 256; ++byte) {
        if (byte == 'Z')
            continue;
        const int n = byte - 32;
        // For 'A', n is 33: column 1, row 2, so its cell starts at pixel (8, 20).
        const int cellX = (n % Columns) * CellWidth;
        const int cellY = (n / Columns) * CellHeight;
        for (int y = 0; y < CellHeight; ++y) {
            for (int x = 0; x < cellsWidth(byte); ++x) {
                uint8_t* pixel = &rgba[(static_cast<size_t>(cellY + y) * width + cellX + x) * 4];
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 255;
            }
        }
    }
    writeFile(dir / "cells.png", pngfixtures::writeRowsWithLibpng(width, height, 6, 8, false, rgba));
    writeFile(dir / "cells.kzfont", "Font\n"
                                    "  name: cells\n"
                                    "  texture: cells.png\n"
                                    "  glyph-size: 8 10\n"
                                    "  height: 10\n"
                                    "  y-offset: 1\n"
                                    "  spacing: 1 1\n"
                                    "  space-width: 3\n");
    writeFile(dir / "fixed.kzfont", "Font\n"
                                    "  name: fixed\n"
                                    "  texture: cells.png\n"
                                    "  glyph-size: 8 10\n"
                                    "  height: 10\n"
                                    "  fixed-glyph-width: 4\n"
                                    "  space-width: 2\n");
}

const std::filesystem::path& dejaVuDirectory()
{
    static const std::filesystem::path dir = "/usr/share/fonts/truetype/dejavu";
    return dir;
}

} // namespace fontfixtures
