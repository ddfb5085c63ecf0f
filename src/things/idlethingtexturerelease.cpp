/*
 * Each step resumes where the last one stopped, and a finished category hands over to the next.
 */
#include "things/idlethingtexturerelease.h"

#include <algorithm>

void IdleThingTextureRelease::step()
{
    if (m_category >= CategoryCount)
        m_category = 0;
    const size_t count = m_catalogue.count ? m_catalogue.count(m_category) : 0;
    // 1200 types take three steps, the last covering 1000 to 1199. A list that shrank below the
    // index ends its category at once.
    const size_t end = std::min(count, m_index + TypesPerStep);
    for (; m_index < end; ++m_index) {
        if (m_catalogue.releaseIfIdle)
            m_catalogue.releaseIfIdle(m_category, m_index, IdleMillis);
    }
    if (end == count) {
        m_index = 0;
        ++m_category;
    }
}
