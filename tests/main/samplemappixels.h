#pragma once

#include <array>
#include <string>
#include <vector>

#include "clientwindow.h"

// The sample world's map widget as the window shows it: the map rect is
// 480 x 352 at (9, 9), 15 x 11 tiles of 32 pixels, the camera's tile at
// (233, 169); the field's colours at dusk.

// The grass (40, 160, 60) and the red items (220, 30, 30) at dusk, darker
// but of the same hue.
inline bool isGrass(const Rgb& c)
{
    return c[1] > 16 && c[1] > 2 * c[0] && c[1] > 2 * c[2];
}

inline bool isItem(const Rgb& c)
{
    return c[0] > 16 && c[0] > 3 * c[1] && c[0] > 3 * c[2];
}

// The window pixel `inset` pixels into the tile (dx, dy) from the camera's.
inline std::array<int, 2> tilePoint(int dx, int dy, int inset = 12)
{
    return {233 + 32 * dx + inset, 169 + 32 * dy + inset};
}

// The piles at (97, 98) and (103, 103) seen from the player at (x, 100):
// red on their tiles, grass a tile east of each; the player on the
// camera's tile. `seen` says what the pixels were.
inline bool showsPlayerAt(ClientWindow& window, int x, std::string& seen)
{
    const int dx = 100 - x;
    const std::vector<Rgb> pixels =
        window.pixelsAt({tilePoint(dx - 3, -2), tilePoint(dx + 3, 3), tilePoint(dx - 2, -2), tilePoint(dx + 4, 3),
                         tilePoint(0, 0, 16)});
    seen.clear();
    for (const Rgb& pixel : pixels)
        seen += describe(pixel) + " ";
    return pixels.size() == 5 && isItem(pixels[0]) && isItem(pixels[1]) && isGrass(pixels[2]) && isGrass(pixels[3]) &&
           !isGrass(pixels[4]);
}
