#include "graphics/drawpoolmanager.h"

#include <cmath>

#include <GL/glew.h>

#include "core/global.h"
#include "core/readsections.h"
#include "graphics/coordsbuffer.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/texture.h"
#include "graphics/textureatlas.h"
#include "resources/resourcemanager.h"

namespace {

constinit Global<DrawPoolManager> s_drawPool;
constinit thread_local DrawPoolType t_currentType = DrawPoolType::LAST;

// At most this many draws of a frame go straight onto the screen, every
// frame, in place of composing the layer once.
constexpr size_t MaxStraightDraws = 32;
// Composing a window-sized layer costs about a window of blended textured
// pixels (2.6 solid ones in a software rasteriser); draws straight on the
// screen stay under two windows of solid pixels, a textured one counting
// three.
constexpr double StraightCostWindows = 2.0;
constexpr double TexturedPixelCost = 3.0;

// The recorded placement of a pool's frame buffer on the screen, which the
// main thread recognises among a frame's actions.
struct FrameBufferPlacement
{
    FrameBuffer* frameBuffer;
    Rect dest;
    Rect src;
    Color color;

    void operator()() const { frameBuffer->prepare(dest, src, color, 0); }
};

// The pixels the triangles cover; a pixel under two of them counts twice.
double coveredArea(const VertexArray& vertices)
{
    const float* v = vertices.data();
    double area = 0;
    for (size_t i = 0; i + 6 <= vertices.size(); i += 6)
        area += std::abs((v[i + 2] - v[i]) * (v[i + 5] - v[i + 1]) - (v[i + 4] - v[i]) * (v[i + 3] - v[i + 1])) / 2;
    return area;
}

} // namespace

constinit DrawPoolManager& g_drawPool = s_drawPool.object;

void DrawPoolManager::init(uint16_t spriteSize)
{
    if (spriteSize != 0)
        m_spriteSize = spriteSize;
    m_atlases.init();
    for (size_t i = 0; i < PoolCount; ++i) {
        const auto type = static_cast<DrawPoolType>(i);
        m_pools[i] = DrawPool::create(type);
        if (type == DrawPoolType::MAP)
            m_pools[i]->setAtlas(m_atlases.getMapAtlas());
        else if (type != DrawPoolType::LIGHT)
            m_pools[i]->setAtlas(m_atlases.getForegroundAtlas());
    }
    g_resources.setPreDrawingTest([this] { return isPreDrawing(); });
}

void DrawPoolManager::terminate()
{
    g_resources.setPreDrawingTest(nullptr);
    for (auto& pool : m_pools)
        pool.reset();
    m_atlases.terminate();
    m_size = Size(-1, -1);
}

DrawPool* DrawPoolManager::get(DrawPoolType type) const
{
    const auto index = static_cast<size_t>(type);
    return index < PoolCount ? m_pools[index].get() : nullptr;
}

void DrawPoolManager::select(DrawPoolType type)
{
    t_currentType = type;
}

DrawPoolType DrawPoolManager::getCurrentType() const
{
    return t_currentType;
}

void DrawPoolManager::preDraw(DrawPoolType type, const std::function<void()>& draw,
                              const std::function<void()>& beforeRelease, const Rect& dest, const Rect& src,
                              const Color& color)
{
    DrawPool* pool = get(type);
    if (!pool)
        return;
    // The thread is back to no pool also when a callback throws.
    struct Deselect
    {
        ~Deselect() { t_currentType = DrawPoolType::LAST; }
    } deselect;
    // What the recording reads through plain pointers stays until it ends.
    const ReadSections::Scope reading(g_readSections);
    select(type);
    pool->resetState();
    if (draw)
        draw();
    if (beforeRelease)
        beforeRelease();
    if (pool->hasFrameBuffer())
        pool->addAction(FrameBufferPlacement{pool->getFrameBuffer().get(), dest, src, color});
    pool->release();
}

void DrawPoolManager::flush()
{
    if (DrawPool* pool = getCurrentPool())
        pool->flush();
}

void DrawPoolManager::addTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!dest.isValid() || !src.isValid()) {
        pool->resetOnlyOnceParameters();
        return;
    }
    pool->add(color, texture, {DrawPool::RECT, dest, src, {}, {}, {}, 0});
}

void DrawPoolManager::addTexturedRect(const Rect& dest, const TexturePtr& texture, const Color& color)
{
    const Size size = texture ? texture->getSize() : Size(-1, -1);
    addTexturedRect(dest, texture, Rect(0, 0, size.width(), size.height()), color);
}

void DrawPoolManager::addTexturedPos(const TexturePtr& texture, int x, int y, const Color& color)
{
    const Size size = texture ? texture->getSize() : Size(-1, -1);
    addTexturedRect(Rect(x, y, size.width(), size.height()), texture, Rect(0, 0, size.width(), size.height()), color);
}

void DrawPoolManager::addTexturedCoordsBuffer(const TexturePtr& texture, const std::shared_ptr<CoordsBuffer>& coords,
                                              const Color& color)
{
    getCurrentPool()->add(color, texture, {DrawPool::RECT, Rect(), Rect(), {}, {}, {}, 0}, coords);
}

void DrawPoolManager::addFilledRect(const Rect& dest, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (!dest.isValid()) {
        pool->resetOnlyOnceParameters();
        return;
    }
    pool->add(color, nullptr, {DrawPool::RECT, dest, Rect(), {}, {}, {}, 0});
}

void DrawPoolManager::addFilledTriangle(const Point& a, const Point& b, const Point& c, const Color& color)
{
    DrawPool* pool = getCurrentPool();
    if (a == b || a == c || b == c) {
        pool->resetOnlyOnceParameters();
        return;
    }
    pool->add(color, nullptr, {DrawPool::TRIANGLE, Rect(), Rect(), a, b, c, 0});
}

void DrawPoolManager::addBoundingRect(const Rect& dest, const Color& color, uint16_t innerLineWidth)
{
    DrawPool* pool = getCurrentPool();
    if (!dest.isValid() || innerLineWidth == 0) {
        pool->resetOnlyOnceParameters();
        return;
    }
    pool->add(color, nullptr, {DrawPool::BOUNDING_RECT, dest, Rect(), {}, {}, {}, innerLineWidth});
}

void DrawPoolManager::addAction(std::function<void()> action)
{
    getCurrentPool()->addAction(std::move(action), 0);
}

bool DrawPoolManager::shaderNeedsFramebuffer() const
{
    const PainterShaderProgram* program = getCurrentPool()->getShaderProgram();
    return program && program->useFramebuffer();
}

TextureAtlas* DrawPoolManager::getAtlas() const
{
    const DrawPool* pool = getCurrentPool();
    return pool ? pool->getAtlas().get() : nullptr;
}

const AtlasRegion* DrawPoolManager::getAtlasRegion(const Texture& texture) const
{
    const TextureAtlas* atlas = getAtlas();
    if (!atlas || !texture.canCacheInAtlas())
        return nullptr;
    const AtlasRegion* region = atlas->findRegion(texture.getId());
    return region && region->isReady() ? region : nullptr;
}

void DrawPoolManager::repaint(DrawPoolType type)
{
    if (DrawPool* pool = get(type))
        pool->repaint();
}

void DrawPoolManager::draw()
{
    // Nothing to draw with before the graphics are set up.
    if (!g_painter.isInitialized())
        return;
    const Size viewport = g_graphics.getViewportSize();
    if (viewport != m_size) {
        m_size = viewport;
        m_projectionMatrix = Painter::calculateProjectionMatrix(viewport);
        g_painter.setResolution(viewport, m_projectionMatrix);
    }
    // The layers are rendered into their buffers before the window is
    // cleared: binding a buffer makes a software rasteriser finish what the
    // window holds so far, one more pass of its threads a frame.
    for (size_t i = 0; i < PoolCount; ++i) {
        DrawPool* pool = m_pools[i].get();
        if (pool && pool->isEnabled() && pool->hasFrameBuffer())
            renderLayer(*pool, m_layers[i]);
    }
    // Blended layers would pile up on the last frame's pixels. The alpha
    // channel is cleared too: a clear that keeps a channel writes every
    // pixel in a software rasteriser instead of filling memory.
    g_painter.resetClipRect();
    g_painter.setAlphaWriting(true);
    g_painter.clear(Color::black);
    g_painter.setAlphaWriting(false);
    // A frame handed over meanwhile waits for the next one.
    for (size_t i = 0; i < PoolCount; ++i) {
        DrawPool* pool = m_pools[i].get();
        if (!pool || !pool->isEnabled())
            continue;
        if (pool->hasFrameBuffer())
            composeLayer(*pool, m_layers[i]);
        else
            pool->replay();
    }
}

void DrawPoolManager::drawPool(DrawPoolType type)
{
    DrawPool* pool = get(type);
    if (!pool || !pool->isEnabled())
        return;
    if (!pool->hasFrameBuffer()) {
        pool->replay();
        return;
    }
    Layer& layer = m_layers[static_cast<size_t>(type)];
    renderLayer(*pool, layer);
    composeLayer(*pool, layer);
}

void DrawPoolManager::renderLayer(DrawPool& pool, Layer& layer)
{
    if (pool.takeReadyFrame()) {
        layer.straight = drawsStraight(pool, layer);
        layer.stale = true;
    }
    if (!pool.m_showing || (layer.straight && coversScreen(pool, layer)))
        return;
    // A resized buffer has a new texture, whose pixels are undefined until
    // the frame taken last is rendered into it again.
    const TexturePtr& texture = pool.getFrameBuffer()->getTexture();
    const uint32_t textureId = texture ? texture->getUniqueId() : 0;
    if (layer.stale || textureId != layer.renderedTexture) {
        pool.renderFrameBuffer();
        layer.stale = false;
        layer.renderedTexture = textureId;
    }
}

void DrawPoolManager::composeLayer(DrawPool& pool, Layer& layer)
{
    if (!pool.m_showing)
        return;
    // Drawn straight onto the screen, a few plain draws give the pixels the
    // layer would, for less than a window-sized textured quad each frame.
    if (layer.straight && coversScreen(pool, layer)) {
        g_painter.resetState();
        pool.replayObjects();
        return;
    }
    g_painter.resetState();
    const FrameBuffer& frameBuffer = *pool.getFrameBuffer();
    // A transparent layer blended over the frame would leave every pixel as
    // it is: an idle user interface costs no window-sized textured quad.
    if (!frameBuffer.holdsPixels() && frameBuffer.composesNormally() && !pool.m_beforeDraw && !pool.m_afterDraw)
        return;
    if (pool.m_beforeDraw)
        pool.m_beforeDraw();
    pool.getFrameBuffer()->draw();
    if (pool.m_afterDraw)
        pool.m_afterDraw();
}

// Whether the frame laid straight onto the screen shows what its layer
// would: the layer holds its draws blended over each other from
// transparent and is composed as such, so plain blended draws give the
// same pixels on the screen; a composition mode, a blend equation, a
// shader or an action of their own would meet other pixels there.
bool DrawPoolManager::drawsStraight(const DrawPool& pool, Layer& layer)
{
    const FrameBuffer& frameBuffer = *pool.getFrameBuffer();
    if (pool.m_beforeDraw || pool.m_afterDraw || !frameBuffer.composesNormally() ||
        frameBuffer.getCompositionMode() != CompositionMode::Premultiplied)
        return false;
    const FrameBufferPlacement* placement = nullptr;
    size_t draws = 0;
    double cost = 0;
    for (const DrawObject& object : pool.getDrawObjects()) {
        if (object.action) {
            const auto* found = object.action.target<FrameBufferPlacement>();
            if (!found || placement)
                return false;
            placement = found;
            continue;
        }
        if (!object.coords)
            continue;
        const PoolState& state = object.state;
        if (state.compositionMode != CompositionMode::Normal || state.blendEquation != Painter::BlendEquationAdd ||
            state.shaderProgram || state.action || ++draws > MaxStraightDraws)
            return false;
        const bool textured = object.coords->getTextureCoordCount() > 0;
        cost += coveredArea(object.coords->getVertexArray()) * (textured ? TexturedPixelCost : 1.0);
    }
    // Bound, the buffer clears to the placement's colour of the frame before.
    if (!placement || placement->color != Color::alpha || frameBuffer.getColor() != Color::alpha)
        return false;
    layer.dest = placement->dest;
    layer.src = placement->src;
    const Size size = frameBuffer.getSize();
    return cost <= StraightCostWindows * size.width() * size.height();
}

// Whether the buffer lies over the whole screen pixel for pixel.
bool DrawPoolManager::coversScreen(const DrawPool& pool, const Layer& layer)
{
    const FrameBuffer& frameBuffer = *pool.getFrameBuffer();
    const Size size = frameBuffer.getSize();
    if (!frameBuffer.isValid() || size != g_graphics.getViewportSize())
        return false;
    const Rect whole(0, 0, size.width(), size.height());
    return (!layer.dest.isValid() || layer.dest == whole) && (!layer.src.isValid() || layer.src == whole);
}

std::string DrawPoolManager::getStats() const
{
    return m_atlases.getStats();
}
