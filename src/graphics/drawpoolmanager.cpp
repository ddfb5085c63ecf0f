#include "graphics/drawpoolmanager.h"

#include <GL/glew.h>

#include "core/global.h"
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
    select(type);
    pool->resetState();
    if (draw)
        draw();
    if (beforeRelease)
        beforeRelease();
    if (pool->hasFrameBuffer()) {
        pool->addAction([frameBuffer = pool->getFrameBuffer().get(), dest, src, color] {
            frameBuffer->prepare(dest, src, color, 0);
        });
    }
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
    // Blended layers would pile up on the last frame's pixels.
    g_painter.resetClipRect();
    g_painter.clear(Color::black);
    for (size_t i = 0; i < PoolCount; ++i)
        drawPool(static_cast<DrawPoolType>(i));
}

void DrawPoolManager::drawPool(DrawPoolType type)
{
    DrawPool* pool = get(type);
    if (!pool || !pool->isEnabled())
        return;
    pool->replay();
    if (!pool->hasFrameBuffer())
        return;
    g_painter.resetState();
    const FrameBuffer& frameBuffer = *pool->getFrameBuffer();
    // A transparent layer blended over the frame would leave every pixel as
    // it is: an idle user interface costs no window-sized textured quad.
    if (!frameBuffer.holdsPixels() && frameBuffer.composesNormally() && !pool->m_beforeDraw && !pool->m_afterDraw)
        return;
    if (pool->m_beforeDraw)
        pool->m_beforeDraw();
    pool->getFrameBuffer()->draw();
    if (pool->m_afterDraw)
        pool->m_afterDraw();
}

std::string DrawPoolManager::getStats() const
{
    return m_atlases.getStats();
}
