#pragma once

#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"

// The light pool back as a fresh process has it: enabled, unscaled, with an
// empty frame replayed, so that no draw action holds a light view on.
inline void resetLightPool()
{
    DrawPool* pool = g_drawPool.get(DrawPoolType::LIGHT);
    pool->setEnable(true);
    pool->setScaleFactor(1.f);
    g_drawPool.preDraw(DrawPoolType::LIGHT, [] {});
    g_drawPool.drawPool(DrawPoolType::LIGHT);
}
