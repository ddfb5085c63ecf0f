/*
 * Multiplies four coloured layers over what the pool already holds, so the base look must be drawn
 * first; the mode is reset afterwards so later draws blend normally.
 */
#include "world/colormasks.h"

#include "graphics/drawpoolmanager.h"
#include "things/thingtype.h"

void drawColorMasks(ThingType& type, const Point& dest, const FramePattern& pattern, const MaskColors& colors)
{
    g_drawPool.setCompositionMode(CompositionMode::Multiply);
    const auto mask = [&](int layer, const Color& color) {
        type.draw(dest, layer, pattern.x, pattern.y, pattern.z, pattern.phase, color);
    };
    mask(4, colors.head);
    mask(1, colors.body);
    mask(2, colors.legs);
    mask(3, colors.feet);
    g_drawPool.resetCompositionMode();
}
