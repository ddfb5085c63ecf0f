// A frame of 1,000 textured quads through the painter into a frame buffer:
// all under one state, against the same quads with a texture and colour
// change for every quad, and against the same-state quads drawn with every
// bind and upload made each time (what the painter's shadow state saves).
// The counters give the GL calls per frame.

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "benchwindow.h"
#include "core/clock.h"
#include "events/eventdispatcher.h"
#include "graphics/coordsbuffer.h"
#include "graphics/framebuffer.h"
#include "graphics/glcallcounter.h"
#include "graphics/graphics.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "graphics/texturematrices.h"
#include "platform/platformwindow.h"

namespace {

// Every benchmark gives runFrames a lambda that draws one quad; runFrames supplies the window, the
// Scene, the timed loop and the counters, so the benchmarks differ only in how a quad reaches GL.
// The coordinates are built once in Scene, outside the timing. Clock, painter and call counter are
// globals, so whatever one benchmark leaves set is there for the next.
constexpr int Quads = 1000;

TexturePtr solidTexture(uint8_t red)
{
    // The value fills all four channels, alpha included: 100 gives 64 pixels of (100, 100, 100,
    // 100), so the quads are translucent.
    const std::vector<uint8_t> rgba(8 * 8 * 4, red);
    auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(8, 8), 4, rgba));
    texture->create();
    return texture;
}

// Construct it only after openBenchWindow has succeeded, as runFrames does: its members create
// textures and a frame buffer, which need a current GL context.
struct Scene
{
    FrameBuffer target;
    TexturePtr first = solidTexture(100);
    TexturePtr second = solidTexture(200);
    std::vector<CoordsBuffer> quads;

    Scene()
    {
        target.resize(Size(256, 256));
        for (int i = 0; i < Quads; ++i) {
            CoordsBuffer quad;
            // Offsets stay below 240, so a 16-pixel quad ends inside the 256-pixel target. Quad 35
            // lies at (245 % 240, 455 % 240) = (5, 215).
            quad.addRect(Rect((i * 7) % 240, (i * 13) % 240, 16, 16), Rect(0, 0, 8, 8));
            quads.push_back(std::move(quad));
        }
    }
};

template<typename DrawQuad>
void runFrames(benchmark::State& state, DrawQuad drawQuad)
{
    if (!openBenchWindow()) {
        state.SkipWithError("no X display");
        return;
    }
    Scene scene;
    uint64_t calls = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        g_clock.update();
        scene.target.bind();
        g_painter.resetState();
        // Reset after the bind and the painter's reset, so that the count starts with the first
        // quad.
        g_glCalls.reset();
        for (int i = 0; i < Quads; ++i)
            drawQuad(scene, i);
        // The draws are taken out because their number is the same whatever is shadowed; what
        // remains is binds, uploads and other state calls. Read before release() so that its calls
        // stay out too.
        calls += g_glCalls.total() - g_glCalls.drawCalls;
        scene.target.release();
        // GL may queue commands; waiting here charges each frame's rendering to its own iteration.
        glFinish();
        ++frames;
    }
    state.counters["state_calls_per_frame"] = benchmark::Counter(double(calls) / double(frames));
    state.SetItemsProcessed(int64_t(frames) * Quads);
}

void BM_SameStateFrame(benchmark::State& state)
{
    runFrames(state, [](Scene& scene, int i) {
        // From the second quad on, texture and colour equal the ones already set.
        g_painter.setTexture(scene.first);
        g_painter.setColor(Color::white);
        g_painter.drawCoords(scene.quads[i]);
    });
}
BENCHMARK(BM_SameStateFrame)->Unit(benchmark::kMicrosecond);

void BM_DistinctStateFrame(benchmark::State& state)
{
    runFrames(state, [](Scene& scene, int i) {
        // Neighbouring quads always differ in both: the texture alternates, and the blue byte,
        // though it wraps from 255 to 0 at quad 256, never repeats from one quad to the next.
        g_painter.setTexture(i % 2 ? scene.second : scene.first);
        g_painter.setColor(Color(255, 255, static_cast<uint8_t>(i), 255));
        g_painter.drawCoords(scene.quads[i]);
    });
}
BENCHMARK(BM_DistinctStateFrame)->Unit(benchmark::kMicrosecond);

// Reference: the same-state frame with nothing shadowed.
void BM_SameStateFrameUnshadowed(benchmark::State& state)
{
    runFrames(state, [](Scene& scene, int i) {
        PainterShaderProgram& program = *g_painter.getTexturedProgram();
        if (!program.isLinked())
            program.link();
        glUseProgram(program.getProgramId());
        glBindTexture(GL_TEXTURE_2D, scene.first->getId());
        program.setUniformValue(PainterShaderProgram::TransformMatrixUniform, g_painter.getTransformMatrix());
        program.setUniformValue(PainterShaderProgram::ProjectionMatrixUniform, g_painter.getProjectionMatrix());
        program.setUniformValue(PainterShaderProgram::TextureMatrixUniform,
                                *g_textureMatrices.getMatrix(scene.first->getTransformMatrixId()));
        program.setUniformValue(PainterShaderProgram::ColorUniform, Color::white);
        program.setUniformValue(PainterShaderProgram::OpacityUniform, 1.0f);
        // The two raw binds above are made directly through GL, so they are added to the counter
        // by hand.
        g_glCalls.programBinds += 1;
        g_glCalls.textureBinds += 1;
        const CoordsBuffer& quad = scene.quads[i];
        // The arrays are passed by address, so the quad's buffers must stay alive and unchanged
        // until the draw below has read them.
        glVertexAttribPointer(PainterShaderProgram::TexcoordAttr, 2, GL_FLOAT, GL_FALSE, 0,
                              quad.getTextureCoordArray().data());
        glVertexAttribPointer(PainterShaderProgram::VertexAttr, 2, GL_FLOAT, GL_FALSE, 0,
                              quad.getVertexArray().data());
        glDrawArrays(GL_TRIANGLES, 0, quad.getVertexCount());
    });
    // The painter's record of the current program is stale now.
    ShaderProgram::release();
    glUseProgram(0);
}
BENCHMARK(BM_SameStateFrameUnshadowed)->Unit(benchmark::kMicrosecond);

} // namespace
