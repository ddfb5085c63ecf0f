#include "graphics/drawpool.h"

void DrawPool::setFrameBufferSize(const Size& size)
{
    std::lock_guard lock(m_mutex);
    m_hasFrameBuffer = true;
    m_frameBufferSize = size;
}

Size DrawPool::getFrameBufferSize() const
{
    std::lock_guard lock(m_mutex);
    return m_frameBufferSize;
}

bool DrawPool::hasFrameBuffer() const
{
    std::lock_guard lock(m_mutex);
    return m_hasFrameBuffer;
}
