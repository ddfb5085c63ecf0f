#include "graphics/particlemanager.h"

#include "core/global.h"

namespace
{
    Global<ParticleManager> s_particles;
}

constinit ParticleManager& g_particles = s_particles.object;
