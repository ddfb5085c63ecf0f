#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "graphics/atlasregistry.h"
#include "graphics/declarations.h"
#include "graphics/drawpool.h"
#include "stdext/color.h"
#include "stdext/geometry.h"

struct AtlasRegion;

// Owns the five pools of a frame. Every thread has its own current pool
// (LAST while it records none), so several threads record different pools
// through this one object; the main thread replays them all once a frame.
class DrawPoolManager
{
public:
    static constexpr size_t PoolCount = static_cast<size_t>(DrawPoolType::LAST);

    // Main thread, after the graphics: makes the atlases and the pools.
    void init(uint16_t spriteSize);
    void terminate();

    // Null before init and after terminate.
    DrawPool* get(DrawPoolType type) const;

    void select(DrawPoolType type);
    DrawPoolType getCurrentType() const;
    // Only while the calling thread has selected a pool.
    DrawPool* getCurrentPool() const { return get(getCurrentType()); }
    bool isPreDrawing() const { return getCurrentType() != DrawPoolType::LAST; }

    // The whole recording of one pool on the calling thread: reset, the
    // callbacks, the place of its frame buffer on the screen, hand-over.
    void preDraw(DrawPoolType type, const std::function<void()>& draw, const std::function<void()>& beforeRelease,
                 const Rect& dest, const Rect& src, const Color& color = Color::alpha);
    void preDraw(DrawPoolType type, const std::function<void()>& draw, const Rect& dest = Rect(),
                 const Rect& src = Rect(), const Color& color = Color::alpha)
    {
        preDraw(type, draw, nullptr, dest, src, color);
    }
    void flush();

    // Recording into the calling thread's current pool.
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color = Color::white);
    void addTexturedRect(const Rect& dest, const TexturePtr& texture, const Color& color = Color::white);
    void addTexturedPos(const TexturePtr& texture, int x, int y, const Color& color = Color::white);
    void addTexturedCoordsBuffer(const TexturePtr& texture, const std::shared_ptr<CoordsBuffer>& coords,
                                 const Color& color = Color::white);
    void addFilledRect(const Rect& dest, const Color& color = Color::white);
    void addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color = Color::white);
    void addBoundingRect(const Rect& dest, const Color& color = Color::white, uint16_t innerLineWidth = 1);
    void addAction(std::function<void()> action);

    void setOpacity(float opacity, bool onlyOnce = false) { getCurrentPool()->setOpacity(opacity, onlyOnce); }
    float getOpacity() const { return getCurrentPool()->getOpacity(); }
    void setClipRect(const Rect& rect, bool onlyOnce = false) { getCurrentPool()->setClipRect(rect, onlyOnce); }
    void setCompositionMode(CompositionMode mode, bool onlyOnce = false) { getCurrentPool()->setCompositionMode(mode, onlyOnce); }
    void resetCompositionMode() { setCompositionMode(CompositionMode::Normal); }
    void setBlendEquation(uint32_t equation, bool onlyOnce = false) { getCurrentPool()->setBlendEquation(equation, onlyOnce); }
    void setShaderProgram(const PainterShaderProgramPtr& program, bool onlyOnce = false,
                          const std::function<void()>& action = nullptr)
    {
        getCurrentPool()->setShaderProgram(program, onlyOnce, action);
    }
    void resetShaderProgram() { getCurrentPool()->resetShaderProgram(); }
    bool shaderNeedsFramebuffer() const;
    void setDrawOrder(uint8_t order) { getCurrentPool()->setDrawOrder(order); }
    void resetDrawOrder() { setDrawOrder(0); }
    void translate(float x, float y) { getCurrentPool()->translate(x, y); }
    void rotate(float angle) { getCurrentPool()->rotate(angle); }
    void scale(float factor) { getCurrentPool()->scale(factor); }
    void pushTransformMatrix() { getCurrentPool()->pushTransformMatrix(); }
    void popTransformMatrix() { getCurrentPool()->popTransformMatrix(); }
    void pushState() { getCurrentPool()->pushState(); }
    void popState() { getCurrentPool()->popState(); }
    void bindFrameBuffer(const Size& size, const Color& color = Color::white) { getCurrentPool()->bindFrameBuffer(size, color); }
    void releaseFrameBuffer(const Rect& dest, uint8_t flipMode = 0) { getCurrentPool()->releaseFrameBuffer(dest, flipMode); }
    float getScaleFactor() const { return getCurrentPool()->getScaleFactor(); }
    void setScaleFactor(float factor) { getCurrentPool()->setScaleFactor(factor); }
    // The current pool's atlas, or null.
    TextureAtlas* getAtlas() const;
    // Recording threads: the texture's region in the current pool's atlas
    // once the atlas has drawn it; null otherwise.
    const AtlasRegion* getAtlasRegion(const Texture& texture) const;
    void repaint(DrawPoolType type);

    // Main thread, once per frame.
    void draw();
    void drawPool(DrawPoolType type);

    // Main thread: a texture that is gone (or changes its filter) leaves
    // every pool's atlas.
    void removeTextureFromAtlases(uint32_t textureId) { m_atlases.removeTexture(textureId); }
    const AtlasRegistry& getAtlases() const { return m_atlases; }

    // The map's and the user interface's atlas statistics.
    std::string getStats() const;

    uint16_t getSpriteSize() const { return m_spriteSize; }

private:
    // The main thread's view of a frame-buffer pool's last taken frame.
    struct Layer
    {
        // Its draws may go straight onto the screen instead of through the buffer.
        bool straight{false};
        // The buffer does not hold that frame yet.
        bool stale{false};
        // The texture the buffer held when the frame was rendered into it.
        uint32_t renderedTexture{0};
        // Where the frame puts the buffer.
        Rect dest;
        Rect src;
    };

    // A frame-buffer pool takes its ready frame and renders it into its
    // buffer where that does not hold it yet, then puts it on the screen.
    void renderLayer(DrawPool& pool, Layer& layer);
    void composeLayer(DrawPool& pool, Layer& layer);
    static bool drawsStraight(const DrawPool& pool, Layer& layer);
    static bool coversScreen(const DrawPool& pool, const Layer& layer);

    std::array<std::unique_ptr<DrawPool>, PoolCount> m_pools;
    std::array<Layer, PoolCount> m_layers;
    AtlasRegistry m_atlases;
    Size m_size{-1, -1};
    Matrix3 m_projectionMatrix;
    uint16_t m_spriteSize{32};
};

extern DrawPoolManager& g_drawPool;
