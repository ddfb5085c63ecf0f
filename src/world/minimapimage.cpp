/*
 * Paints a picture into the minimap, one pixel per tile from a top left position on. Each pixel is
 * scaled, reduced to the colour cube and stored unless the tile holds seen data. The blocks are
 * not marked as seen, so painting alone does not get them saved.
 */
#include "graphics/image.h"
#include "world/minimap.h"

namespace {

// The index in the 6 x 6 x 6 colour cube.
uint8_t cubeIndex(uint8_t r, uint8_t g, uint8_t b)
{
    // Each channel becomes a step from 0 to 5: white gives 5 * 36 + 5 * 6 + 5 = 215.
    return static_cast<uint8_t>(r / 51 * 36 + g / 51 * 6 + b / 51);
}

// A channel scaled by the factor, wrapping as a byte does.
uint8_t scaled(uint8_t value, float factor)
{
    return static_cast<uint8_t>(static_cast<int>(value / 255.0f * factor * 255));
}

} // namespace

bool Minimap::loadImage(const std::string& file, const Position& topLeft, float colorFactor)
{
    const ImagePtr image = Image::load(file);
    if (!image)
        return false;
    // A factor of 0 or close to it means unchanged colours, not a black picture.
    if (colorFactor <= 0.01f)
        colorFactor = 1.0f;
    // Index 1 * 36 + 0 * 6 + 4 = 40. The comparison is made after scaling and reduction, so every
    // shade that lands on 40 is skipped.
    const uint8_t skipColor = cubeIndex(0x33, 0x00, 0xcc);
    const int bpp = image->getBpp();
    const uint8_t* pixels = image->getPixels().data();
    const Size size = image->getSize();
    for (int row = 0; row < size.height(); ++row) {
        for (int column = 0; column < size.width(); ++column) {
            const uint8_t* pixel = pixels + (size_t(row) * size.width() + column) * bpp;
            const uint8_t color =
                cubeIndex(scaled(pixel[0], colorFactor), scaled(pixel[1], colorFactor), scaled(pixel[2], colorFactor));
            if (color == skipColor || (bpp == 4 && pixel[3] == 0))
                continue;
            const Position position(topLeft.x + column, topLeft.y + row, topLeft.z);
            if (!position.isMapPosition())
                continue;
            const MinimapBlockPtr block = getOrCreateBlock(position);
            // The position is on the map, so null means the floor does not exist. That holds for
            // all other pixels as well, and the loop can stop.
            if (!block)
                return true;
            MinimapTile& tile = block->getTile(position.x, position.y);
            if (tile.hasFlag(MinimapTileWasSeen))
                continue;
            tile.color = color;
            tile.flags = 0;
            block->setMustUpdate(true);
        }
    }
    return true;
}
