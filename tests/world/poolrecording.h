#pragma once

#include <functional>
#include <vector>

#include "graphics/coordsbuffer.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"

// One rectangle the foreground pool recorded, with the state it is drawn in.
struct Recorded
{
    Rect rect;
    CompositionMode mode;
    float opacity;
    Color color;
    TexturePtr texture;
    Rect clip;
};

// Records `draw` into the foreground pool at a scale and reads back the
// rectangles the main thread takes over. The first frame builds the
// textures; the second is read.
inline std::vector<Recorded> recordForeground(const std::function<void()>& draw, float scale = 1.f)
{
    for (int frame = 0; frame < 2; ++frame) {
        g_drawPool.preDraw(DrawPoolType::FOREGROUND, [&] {
            g_drawPool.setScaleFactor(scale);
            draw();
            g_drawPool.setScaleFactor(1.f);
        });
        g_drawPool.drawPool(DrawPoolType::FOREGROUND);
    }
    std::vector<Recorded> result;
    for (const DrawObject& object : g_drawPool.get(DrawPoolType::FOREGROUND)->getDrawObjects()) {
        if (!object.coords)
            continue;
        const VertexArray& vertices = object.coords->getVertexArray();
        for (size_t at = 0; at + 12 <= vertices.size(); at += 12) {
            const float* v = vertices.data() + at;
            result.push_back({Rect::fromEdges(int(v[0]), int(v[1]), int(v[2]) - 1, int(v[5]) - 1),
                              object.state.compositionMode, object.state.opacity, object.state.color,
                              object.state.texture, object.state.clipRect});
        }
    }
    return result;
}

// The recorded bodies: what is drawn in the normal composition.
inline std::vector<Recorded> recordedBodies(const std::vector<Recorded>& recorded)
{
    std::vector<Recorded> result;
    for (const auto& r : recorded) {
        if (r.mode == CompositionMode::Normal)
            result.push_back(r);
    }
    return result;
}
