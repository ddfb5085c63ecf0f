#pragma once

#include "core/timer.h"
#include "graphics/declarations.h"

// A texture as the cache and the periodic sweeps see it: something shared
// with a timer of its last use.
class Texture
{
public:
    Texture();
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Plain textures have a single frame; animated ones advance here.
    virtual void updateAnimation() {}

    Timer& getUseTimer() { return m_useTimer; }

private:
    Timer m_useTimer;
};
