#pragma once

#include <memory>

#include "graphics/declarations.h"
#include "stdext/geometry.h"

class ThingType;
struct ThingFrameRect;
struct ThingTextureData;

// Composes the sprites of one animation phase of a thing type into one
// image with a cell per frame, measures the frames, and makes the texture.
// Runs on a worker or the logic thread; touches only its own image and
// record, and the type's opaque state.
class ThingTypeTextureBuilder
{
public:
    ThingTypeTextureBuilder(ThingType& type, int phase);

    // The finished record, or none when the phase was abandoned (a sprite
    // still loading or missing from the sheets) or refused.
    std::shared_ptr<ThingTextureData> build();

private:
    enum class Fetch { Drawn, Skipped, Abandon };

    bool prepareImage();
    bool drawFrame(int pass, int x, int y, int z, const Point& origin);
    Fetch drawSprite(int index, int pass, int x, int y, int z, const Point& at, bool fromSheets, bool passTransparency);
    void measureFrame(ThingFrameRect& frame, const Point& origin) const;

    ThingType& m_type;
    int m_phase;
    int m_spriteSize;
    bool m_creatureMasks;
    int m_colourLayers;
    int m_cells;
    Size m_grid;
    int m_columns{0};
    bool m_customImage;
    ImagePtr m_image;
};
