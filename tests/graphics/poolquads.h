#pragma once

#include <functional>
#include <vector>

#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

// What a pool replays, read back rectangle by rectangle.
namespace poolquads {

// One rectangle with its colour and whether it is textured.
struct Quad
{
    Rect rect;
    Color color;
    bool textured;
};

// The quads the pool replays after `draw` recorded into it; the first
// frame builds the textures, the second is read.
inline std::vector<Quad> record(DrawPoolType type, const std::function<void()>& draw)
{
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.preDraw(type, draw);
        g_drawPool.drawPool(type);
    }
    std::vector<Quad> quads;
    for (const DrawObject& object : g_drawPool.get(type)->getDrawObjects()) {
        if (!object.coords)
            continue;
        const VertexArray& vertices = object.coords->getVertexArray();
        const bool textured = object.state.texture || object.state.textureId != 0;
        for (size_t at = 0; at + 12 <= vertices.size(); at += 12) {
            const float* v = vertices.data() + at;
            quads.push_back(
                {Rect::fromEdges(int(v[0]), int(v[1]), int(v[2]) - 1, int(v[5]) - 1), object.state.color, textured});
        }
    }
    return quads;
}

// The untextured quads of one colour.
inline std::vector<Quad> filled(const std::vector<Quad>& quads, const Color& color)
{
    std::vector<Quad> result;
    for (const Quad& quad : quads) {
        if (!quad.textured && quad.color == color)
            result.push_back(quad);
    }
    return result;
}

inline std::vector<Quad> textured(const std::vector<Quad>& quads)
{
    std::vector<Quad> result;
    for (const Quad& quad : quads) {
        if (quad.textured)
            result.push_back(quad);
    }
    return result;
}

// The box around the textured quads (the glyphs) of one colour; null when
// there are none.
inline Rect glyphBox(const std::vector<Quad>& quads, const Color& color)
{
    Rect box;
    for (const Quad& quad : quads) {
        if (quad.textured && quad.color == color)
            box = box.isValid() ? box.united(quad.rect) : quad.rect;
    }
    return box;
}

} // namespace poolquads
