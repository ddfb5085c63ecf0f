#include "graphics/drawpoolmanager.h"

#include <mutex>

#include <GL/glew.h>

#include "core/global.h"
#include "graphics/drawpool.h"
#include "graphics/graphics.h"
#include "resources/resourcemanager.h"

namespace
{
    Global<DrawPoolManager> s_drawPool;
}

constinit DrawPoolManager& g_drawPool = s_drawPool.object;

namespace {

constinit thread_local DrawPoolType t_currentPool = DrawPoolType::LAST;

// Restores the thread's previous pool, also when the recorder throws.
class CurrentPoolScope
{
public:
    explicit CurrentPoolScope(DrawPoolType type) : m_previous(t_currentPool) { t_currentPool = type; }
    ~CurrentPoolScope() { t_currentPool = m_previous; }
    CurrentPoolScope(const CurrentPoolScope&) = delete;
    CurrentPoolScope& operator=(const CurrentPoolScope&) = delete;

private:
    DrawPoolType m_previous;
};

}

void DrawPoolManager::init(uint8_t spriteSize)
{
    m_spriteSize = spriteSize;
    for (size_t i = 0; i < POOL_COUNT; ++i)
        m_pools[i] = std::make_unique<DrawPool>(static_cast<DrawPoolType>(i));
    g_resources.setPreDrawingTest([this] { return isPreDrawing(); });
}

void DrawPoolManager::terminate()
{
    g_resources.setPreDrawingTest(nullptr);
    for (auto& pool : m_pools)
        pool.reset();
    m_size = Size();
}

DrawPool* DrawPoolManager::get(DrawPoolType type) const
{
    const auto index = static_cast<size_t>(type);
    return index < POOL_COUNT ? m_pools[index].get() : nullptr;
}

DrawPoolType DrawPoolManager::getCurrentType() const
{
    return t_currentPool;
}

void DrawPoolManager::record(DrawPoolType type, const std::function<void()>& recorder)
{
    DrawPool* pool = get(type);
    if (!pool)
        return;
    {
        CurrentPoolScope scope(type);
        std::lock_guard lock(pool->m_mutex);
        if (recorder)
            recorder();
    }
    pool->m_hasChanges.store(true, std::memory_order_release);
}

void DrawPoolManager::draw()
{
    const bool withGl = g_graphics.isInitialized();
    const Size viewport = g_graphics.getViewportSize();
    if (viewport != m_size) {
        m_size = viewport;
        if (withGl && viewport.isValid())
            glViewport(0, 0, viewport.width(), viewport.height());
    }
    if (withGl)
        glClear(GL_COLOR_BUFFER_BIT);

    for (auto& pool : m_pools) {
        if (!pool || !pool->isEnabled())
            continue;
        if (pool->hasChanges()) {
            std::lock_guard lock(pool->m_mutex);
            pool->m_hasChanges.store(false, std::memory_order_release);
        }
    }
}
