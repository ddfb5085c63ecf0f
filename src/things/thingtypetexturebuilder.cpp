/*
 * Turns one animation phase of a thing into a single grid image and a texture made from it.
 * build() first has prepareImage() settle the grid and the image, then visits each pattern and
 * pass: drawFrame() works out the sprites, drawSprite() blits them and measureFrame() records the
 * visible bounds of the cell. The pixel origin of a cell links drawing to measuring, and m_image
 * carries the result from step to step. One sprite that has to be waited for ends the whole build
 * without a record.
 */
#include "things/thingtypetexturebuilder.h"

#include "core/logger.h"
#include "features/gameconfig.h"
#include "features/gamefeatures.h"
#include "graphics/image.h"
#include "graphics/texture.h"
#include "things/spritemanager.h"
#include "things/thingtype.h"
#include "things/thingtypetexture.h"

namespace {

// The mask colours of a creature's template layer, in frame-layer order.
const Color MaskColors[] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255), Color(255, 255, 0, 255)};

} // namespace

// The initialisers build on each other in the order the class declares the members, so
// m_creatureMasks must stay before m_colourLayers and both before m_cells. A masked creature with
// patterns 4 x 2 x 1 gets 4 * 2 * 1 * 5 = 40 cells; without masks it gets 8.
ThingTypeTextureBuilder::ThingTypeTextureBuilder(ThingType& type, int phase)
    : m_type(type),
      m_phase(phase),
      m_spriteSize(g_gameConfig.getSpriteSize()),
      m_creatureMasks(type.m_category == ThingCategoryCreature && type.m_layers > 1),
      m_colourLayers(m_creatureMasks ? 5 : 1),
      m_cells(type.m_numPatternX * type.m_numPatternY * type.m_numPatternZ * m_colourLayers),
      m_customImage(phase == 0 && !type.m_image.empty())
{
}

bool ThingTypeTextureBuilder::prepareImage()
{
    const int width = m_type.m_size.width();
    const int height = m_type.m_size.height();
    // The sizes are divisors below, so zero has to be turned away first.
    if (width <= 0 || height <= 0 || m_cells <= 0 || m_type.m_layers == 0)
        return false;
    m_grid = getTextureGridSize(width, height, m_cells, m_spriteSize);
    m_columns = m_grid.width() / width;
    const int rows = m_grid.height() / height;
    // Both divisions round down, so a grid can hold fewer whole cells than its area suggests: 8 x
    // 8 tiles with 3 x 3 cells give 2 columns and 2 rows, room for 4. The product is taken in 64
    // bits so that it cannot overflow.
    if (int64_t{m_columns} * rows < m_cells) {
        g_logger.error("Thing {} ({}, {}) has {} frames, more than a texture grid of {}x{} tiles holds", m_type.m_name,
                       m_type.m_id, thingCategoryName(m_type.m_category), m_cells, m_grid.width(), m_grid.height());
        return false;
    }
    const Size pixels(m_grid.width() * m_spriteSize, m_grid.height() * m_spriteSize);
    if (!m_customImage) {
        m_image = std::make_shared<Image>(pixels);
        return true;
    }
    m_image = Image::load(m_type.m_image);
    // measureFrame() steps through the pixels four bytes at a time and reads the whole grid, so
    // another depth or a smaller image would take it out of bounds. A larger image is accepted;
    // what lies beyond the grid is not measured.
    if (!m_image || m_image->getBpp() != 4 || m_image->getWidth() < pixels.width() || m_image->getHeight() < pixels.height()) {
        g_logger.error("The image '{}' of thing {} ({}) is smaller than its texture grid of {}x{} pixels",
                       m_type.m_image, m_type.m_id, thingCategoryName(m_type.m_category), pixels.width(), pixels.height());
        return false;
    }
    return true;
}

std::shared_ptr<ThingTextureData> ThingTypeTextureBuilder::build()
{
    if (!prepareImage())
        return nullptr;

    auto data = std::make_shared<ThingTextureData>();
    data->frames.resize(m_cells);
    // With masks, pass 0 is the plain creature and passes 1 to 4 are its four masks, each in a
    // cell of its own. Otherwise the passes are the type's layers, and since pass % 1 is 0 they
    // are all painted over one another in the same cell.
    const int passes = m_creatureMasks ? 5 : m_type.m_layers;
    const int width = m_type.m_size.width();
    const int height = m_type.m_size.height();
    for (int z = 0; z < m_type.m_numPatternZ; ++z) {
        for (int y = 0; y < m_type.m_numPatternY; ++y) {
            for (int x = 0; x < m_type.m_numPatternX; ++x) {
                for (int pass = 0; pass < passes; ++pass) {
                    const int cell = m_type.getTextureIndex(pass % m_colourLayers, x, y, z);
                    // Cells run row by row. With 4 columns, 32-pixel sprites and cells of 2 x 1
                    // tiles, cell 5 is column 1, row 1, at pixel (64, 32).
                    const Point origin(width * (cell % m_columns) * m_spriteSize, height * (cell / m_columns) * m_spriteSize);
                    if (!m_customImage && !drawFrame(pass, x, y, z, origin))
                        return nullptr;
                    // Stacked layers measure the same cell again after each pass; the record is
                    // reset every time, so the last pass leaves the bounds of all layers together.
                    measureFrame(data->frames[cell], origin);
                }
            }
        }
    }

    if (m_type.m_opacity < 1.0f)
        m_image->setTransparent(true);
    // -1 means not yet decided. The answer is taken from the image only after the sprites and the
    // opacity have had their chance to mark it transparent.
    if (m_type.m_opaque == -1)
        m_type.m_opaque = m_image->isTransparent() ? 0 : 1;
    data->texture = std::make_shared<Texture>(m_image, true, false);
    data->texture->allowAtlasCache();
    return data;
}

bool ThingTypeTextureBuilder::drawFrame(int pass, int x, int y, int z, const Point& origin)
{
    // The four mask passes all read the sprites of layer 1; only the colour picked in drawSprite()
    // differs.
    const int layer = m_creatureMasks && pass > 0 ? 1 : pass;
    const int width = m_type.m_size.width();
    const int height = m_type.m_size.height();
    // From the sheets one sprite covers the cell; legacy files give one per tile.
    if (g_gameFeatures.isUsingProtobuf()) {
        const int index = m_type.getSpriteIndex(-1, -1, layer, x, y, z, m_phase);
        return drawSprite(index, pass, x, y, z, origin, true, true) != Fetch::Abandon;
    }
    for (int h = 0; h < height; ++h) {
        for (int w = 0; w < width; ++w) {
            const int index = m_type.getSpriteIndex(w, h, layer, x, y, z, m_phase);
            // Tile (0, 0) is the bottom-right one.
            const Point at(origin.x + (width - w - 1) * m_spriteSize, origin.y + (height - h - 1) * m_spriteSize);
            if (drawSprite(index, pass, x, y, z, at, false, w == 0 && h == 0) == Fetch::Abandon)
                return false;
        }
    }
    return true;
}

ThingTypeTextureBuilder::Fetch ThingTypeTextureBuilder::drawSprite(int index, int pass, int x, int y, int z, const Point& at,
                                                                   bool fromSheets, bool passTransparency)
{
    // A skipped sprite leaves its part of the cell as it was and does not stop the build.
    if (index < 0 || index >= static_cast<int>(m_type.m_sprites.size()))
        return Fetch::Skipped;
    const uint32_t id = m_type.m_sprites[index];
    bool isLoading = false;
    const ImagePtr sprite = g_sprites.getSpriteImage(static_cast<int>(id), isLoading);
    if (isLoading)
        return Fetch::Abandon;
    if (!sprite) {
        if (!fromSheets)
            return Fetch::Skipped;
        g_logger.error("Failed to fetch sprite id {} for thing {} ({}, {}), layer {}, pattern {}x{}x{}, frame {}", id,
                       m_type.m_name, m_type.m_id, thingCategoryName(m_type.m_category), pass, x, y, z, m_phase);
        return Fetch::Abandon;
    }
    if (passTransparency && sprite->isTransparent())
        m_image->setTransparent(true);
    if (m_creatureMasks && pass > 0)
        sprite->overwriteMask(MaskColors[pass - 1]);
    Point dest = at;
    if (fromSheets) {
        // A sheet sprite sits at the bottom right of its cell.
        dest.x += (m_type.m_size.width() - sprite->getWidth() / m_spriteSize) * m_spriteSize;
        dest.y += (m_type.m_size.height() - sprite->getHeight() / m_spriteSize) * m_spriteSize;
    }
    m_image->blit(dest, *sprite);
    return Fetch::Drawn;
}

void ThingTypeTextureBuilder::measureFrame(ThingFrameRect& frame, const Point& origin) const
{
    frame.cellLeft = origin.x;
    frame.cellTop = origin.y;
    frame.cellRight = origin.x + m_type.m_size.width() * m_spriteSize - 1;
    frame.cellBottom = origin.y + m_type.m_size.height() * m_spriteSize - 1;
    // The bounds start inside out so that the first visible pixel sets all four. A cell with no
    // visible pixel keeps them that way: for a 32-pixel cell at 0, left stays 31, right stays 0
    // and offsetX becomes 31.
    frame.left = frame.cellRight;
    frame.top = frame.cellBottom;
    frame.right = frame.cellLeft;
    frame.bottom = frame.cellTop;
    const uint8_t* pixels = m_image->getPixels().data();
    const int imageWidth = m_image->getWidth();
    for (int row = frame.cellTop; row <= frame.cellBottom; ++row) {
        // The row stride is the image's own width, not the grid's, because a custom image may be
        // wider. The + 3 picks the alpha byte of a four-byte pixel.
        const uint8_t* alpha = pixels + (size_t(row) * imageWidth + frame.cellLeft) * 4 + 3;
        for (int col = frame.cellLeft; col <= frame.cellRight; ++col, alpha += 4) {
            if (*alpha == 0)
                continue;
            frame.left = std::min(frame.left, col);
            frame.top = std::min(frame.top, row);
            frame.right = std::max(frame.right, col);
            frame.bottom = std::max(frame.bottom, row);
        }
    }
    frame.offsetX = frame.left - frame.cellLeft;
    frame.offsetY = frame.top - frame.cellTop;
}
