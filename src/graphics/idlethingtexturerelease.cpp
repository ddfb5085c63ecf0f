/*
 * Releases idle textures in small slices: each step() resumes at the stored category and index,
 * offers a few entries for release, and wraps around after the last category.
 */
#include "graphics/idlethingtexturerelease.h"

#include <algorithm>

void IdleThingTextureRelease::step()
{
    if (m_category >= CATEGORY_COUNT)
        m_category = 0;
    const size_t count = m_catalogue.count ? m_catalogue.count(m_category) : 0;
    const size_t end = std::min(count, m_index + TYPES_PER_STEP);
    for (; m_index < end; ++m_index) {
        if (m_catalogue.releaseIfIdle)
            m_catalogue.releaseIfIdle(m_category, m_index, IDLE_MILLIS);
    }
    if (end == count) {
        m_index = 0;
        ++m_category;
    }
}
